// SPDX-License-Identifier: GPL-2.0-or-later
// The real program, started as a process: single instance, the message port, the end.

#include <QProcess>
#include <fstream>
#include <sstream>

#include "gui/app/AppTestSupport.h"

using namespace tavro;
using namespace tavro::test;

namespace {

const QString kProgram = QStringLiteral(TAVRO_RUNTIME_DIR "/tavro-qlx40");

// A start of the program in the test's environment, offscreen, logging to a file.
class ProgramRun {
  public:
    ProgramRun(const ShellEnvironment& env, QStringList args, const std::string& log,
               const QString& simulate = {}) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("TAVRO_DEBUG"), QString::fromStdString(env.Path() + log));
        e.remove(QStringLiteral("TAVRO_SIMULATE"));
        if (!simulate.isEmpty()) e.insert(QStringLiteral("TAVRO_SIMULATE"), simulate);
        // The program finds its skin beside itself; its settings and port go to the test's
        // folders.
        process_.setProcessEnvironment(e);
        process_.start(kProgram, args);
    }
    ~ProgramRun() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(15000);
        }
    }
    bool Started() { return process_.waitForStarted(15000); }
    // Waits for the end (the test's event loop keeps running meanwhile).
    bool Ended(int ms = 10000) {
        return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, ms);
    }
    void Terminate() { process_.terminate(); }
    int ExitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus ExitStatus() const { return process_.exitStatus(); }
    bool Running() const { return process_.state() == QProcess::Running; }
    QString Output() { return QString::fromUtf8(process_.readAllStandardOutput()); }

  private:
    QProcess process_;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WaitForPort() {
    return QTest::qWaitFor([] { return std::filesystem::exists(MessagePortPath()); }, 10000);
}

}  // namespace

TEST(Program, SecondStartHandsOverToTheRunningOneAndEndsWithZero) {
    ShellEnvironment env;
    ProgramRun first(env, {QStringLiteral("--simulate")}, "first.log");
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitForPort());
    // The port is the user's only.
    struct stat st {};
    ASSERT_EQ(::stat(MessagePortPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ProgramRun second(env, {}, "second.log");
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(second.Ended());
    EXPECT_EQ(second.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(first.Running());
    // The running program received the product message with lParam 1.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ReadAll(env.Path() + "first.log").find("软件标示 1，") != std::string::npos; },
        15000));
    EXPECT_EQ(ReadAll(env.Path() + "second.log").find("InitWindow"), std::string::npos);

    // It answers on its port: a lighting-control switch is announced to every client.
    MessagePortClient listener;
    ASSERT_TRUE(listener.Connect());
    std::string error;
    ASSERT_TRUE(SendToProgram(Message(kLightControlSwitchMessage, 1, 0), &error)) << error;
    PortMessage m;
    ASSERT_EQ(listener.Receive(&m, 15000), 1);
    EXPECT_EQ(m.name, kLightControlAnnounceMessage);
    EXPECT_EQ(m.lParam, 0);

    // Told to end, it stops its workers and ends with 0; the port goes with it.
    first.Terminate();
    ASSERT_TRUE(first.Ended());
    EXPECT_EQ(first.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.ExitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(MessagePortPath()));
    const std::string log = ReadAll(env.Path() + "first.log");
    EXPECT_NE(log.find("AudioDaemonThreadPrc stop"), std::string::npos);
    EXPECT_EQ(log.find("超时"), std::string::npos);  // no worker missed its bound
}

TEST(Program, OnVirtualDevicesListsThemAnswersAndKeepsTheirMemory) {
    ShellEnvironment env;
    const std::string state = env.Path() + "state";
    ProgramRun run(env,
                   {QStringLiteral("--simulate"), QStringLiteral("--sim-state"),
                    QString::fromStdString(state)},
                   "run.log");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitForPort());
    // Keyboard, mouse and mouse pad each get their entry in the device list.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ReadAll(env.Path() + "run.log").find(", 3 shown") != std::string::npos; },
        10000));
    QTest::qWait(500);
    EXPECT_TRUE(run.Running());

    // It answers on its port: the device report goes to the client titled VuroZoze.
    MessagePortClient vuro;
    ASSERT_TRUE(vuro.Connect());
    ASSERT_TRUE(vuro.Register(kDeviceReportTitle));
    PortMessage report;
    std::string error;
    for (int i = 0; i < 50 && report.data.empty(); ++i) {
        ASSERT_TRUE(SendToProgram(Message(kDeviceReportRequestMessage, 0, 0), &error)) << error;
        if (vuro.Receive(&report, 100) != 1) report = PortMessage();
    }
    EXPECT_EQ(report.data.size(), 1024u);

    run.Terminate();
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.ExitCode(), 0);
    const std::string log = ReadAll(env.Path() + "run.log");
    EXPECT_EQ(log.find("超时"), std::string::npos);  // every worker ended within its bound
    // The virtual devices' memory is kept for the next start, and the profiles made for them
    // beside it, not among the user's real ones.
    for (const char* file : {"keyboard.json", "mouse.json", "pad.json"})
        EXPECT_TRUE(std::filesystem::exists(state + "/" + file)) << file;
    EXPECT_TRUE(std::filesystem::exists(state + "/data/keyboard/ProfileList.ini"));
    EXPECT_FALSE(std::filesystem::exists(env.Path() + "data/TAVRO QLX40 Driver"));
}

// tavroctl as a client of the running program: "send" delivers, "listen" prints broadcasts.
TEST(Program, TavroctlSendAndListenTalkToTheRunningProgram) {
    const QString tavroctl = QStringLiteral(TAVRO_RUNTIME_DIR "/tavroctl");
    ShellEnvironment env;
    ProgramRun run(env, {}, "run.log");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitForPort());

    QProcess listen;
    listen.start(tavroctl, {QStringLiteral("listen"), QStringLiteral("--count"),
                            QStringLiteral("1"), QStringLiteral("--for"), QStringLiteral("30")});
    ASSERT_TRUE(listen.waitForStarted(15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listen.peek(64).startsWith("listening"); }, 10000));

    auto send = [&](const QStringList& args) {
        QProcess p;
        p.start(tavroctl, QStringList{QStringLiteral("send")} + args);
        if (!p.waitForFinished(10000)) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    // Switching lighting control is announced to every client.
    EXPECT_EQ(send({QString::fromLatin1(kLightControlSwitchMessage), QStringLiteral("1"),
                    QStringLiteral("0")}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listen.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(listen.exitCode(), 0);
    const QString heard = QString::fromUtf8(listen.readAllStandardOutput());
    EXPECT_TRUE(heard.contains(QString::fromLatin1(kLightControlAnnounceMessage)))
        << heard.toStdString();

    // A game event reaches the main window.
    EXPECT_EQ(
        send({QStringLiteral("Game_Start"), QStringLiteral("0"), QStringLiteral("0x0A030205")}), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return ReadAll(env.Path() + "run.log").find("game event 0 0xa030205") !=
                   std::string::npos;
        },
        15000));
    // Bad arguments are refused before anything is sent.
    EXPECT_EQ(send({QStringLiteral("Game_Start"), QStringLiteral("zero"), QStringLiteral("0")}), 2);
    run.Terminate();
    ASSERT_TRUE(run.Ended());
    // Without the program there is nobody to send to.
    EXPECT_EQ(send({QStringLiteral("Game_End"), QStringLiteral("0"), QStringLiteral("0")}), 1);
}

TEST(Program, RefusesWrongOptionsAndDamagedDeviceMemory) {
    ShellEnvironment env;
    std::filesystem::create_directories(env.Path() + "bad");
    std::ofstream(env.Path() + "bad/keyboard.json") << "{ not json";
    const struct {
        QStringList args;
        QString simulate;
        int exitCode;
    } cases[] = {
        {{QStringLiteral("--no-such-option")}, {}, 2},
        {{QStringLiteral("--sim-state"), QString::fromStdString(env.Path() + "s")}, {}, 2},
        {{}, QStringLiteral("keyboard,toaster"), 2},
        {{QStringLiteral("--simulate"), QStringLiteral("--sim-state"),
          QString::fromStdString(env.Path() + "bad")},
         {},
         1},
    };
    for (const auto& c : cases) {
        ProgramRun run(env, c.args, "bad.log", c.simulate);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.Ended());
        EXPECT_EQ(run.ExitCode(), c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_FALSE(std::filesystem::exists(MessagePortPath()));
    }
    // The damaged memory is left as it was.
    EXPECT_EQ(ReadAll(env.Path() + "bad/keyboard.json"), "{ not json");
}

TEST(Program, HelpAndVersionNameTheProgram) {
    ShellEnvironment env;
    ProgramRun help(env, {QStringLiteral("--help")}, "help.log");
    ASSERT_TRUE(help.Started());
    ASSERT_TRUE(help.Ended());
    EXPECT_EQ(help.ExitCode(), 0);
    const QString text = help.Output();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Usage: tavro-qlx40 [options]")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--version")));
    ProgramRun version(env, {QStringLiteral("-V")}, "version.log");
    ASSERT_TRUE(version.Started());
    ASSERT_TRUE(version.Ended());
    EXPECT_EQ(version.ExitCode(), 0);
    EXPECT_EQ(version.Output(), QStringLiteral("tavro-qlx40 " TAVRO_VERSION "\n"));
    EXPECT_FALSE(std::filesystem::exists(MessagePortPath()));  // neither started the program
}
