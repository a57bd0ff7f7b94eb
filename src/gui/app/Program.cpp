// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/Program.h"

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "core/ipc/PortClient.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Folders.h"
#include "gui/app/AppDeviceHub.h"
#include "gui/app/CommandHost.h"
#include "gui/app/CustomControls.h"
#include "gui/app/MainWnd.h"
#include "gui/app/MessagePort.h"
#include "gui/app/PowerEvents.h"
#include "gui/app/SingleInstance.h"
#include "gui/app/UiRequests.h"
#include "gui/ui/Resources.h"
#include "gui/ui/Theme.h"
#include "sim/Simulation.h"

namespace tavro {

namespace {

// The private fonts beside the program; a missing one is skipped.
constexpr const char* kFonts[] = {"Simplified_Chinese.ttf", "Stroud-Regular.otf",
                                  "NotoSansThai-Regular.ttf", "NotoSansCJKtc-Regular.otf"};

// SIGTERM and SIGINT close the main window like its tray menu's "exit" does.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

// Qt's remarks are diagnostics like ours; only a fatal error (no display, say) is told.
void RouteQtMessages() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        DebugLog(text.toStdString());
        if (type == QtFatalMsg) std::fprintf(stderr, "tavro-qlx40: %s\n", qPrintable(text));
    });
}

// The virtual devices of --simulate (or TAVRO_SIMULATE: "1" for the usual set, or a list such
// as "keyboard:receiver,mouse,pad"), with their memory in the --sim-state folder. They join the
// system's own devices. 0 when started (or none was asked for); 2 for a wrong option, 1 when the
// devices cannot start (a damaged state file), with the reason.
int StartSimulation(bool simulate, const QString& stateDir, std::unique_ptr<Simulation>& out,
                    std::string& error) {
    std::string list;
    if (!simulate) {
        const char* env = std::getenv("TAVRO_SIMULATE");
        if (env && *env && std::string(env) != "0") {
            simulate = true;
            if (std::string(env) != "1") list = env;
        }
    }
    if (!simulate) {
        if (stateDir.isEmpty()) return 0;
        error = "--sim-state needs --simulate (or TAVRO_SIMULATE)";
        return 2;
    }
    std::vector<SimDeviceSpec> specs;
    if (!ParseSimulationList(list, specs, error)) {
        error = "TAVRO_SIMULATE: " + error;
        return 2;
    }
    auto simulation = std::make_unique<Simulation>();
    if (!simulation->Start(specs, stateDir.toStdString(), error)) {
        error = "virtual devices: " + error;
        return 1;
    }
    simulation->Install();
    out = std::move(simulation);
    return 0;
}

}  // namespace

int RunProgram(int argc, char** argv) {
    // One heap for every thread: the workers allocate little and seldom, and an arena of
    // their own each kept some 0.7 MiB more resident for the lifetime of the program.
    mallopt(M_ARENA_MAX, 1);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("tavro-qlx40: configures TAVRO QLX40 keyboards, mice and mouse pads "
                       "(key assignment, lighting, macros, settings, profiles)."));
    const QCommandLineOption help = options.addHelpOption();
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    const QCommandLineOption verbose({QStringLiteral("v"), QStringLiteral("verbose")},
                                     QStringLiteral("Print the diagnostics on the error stream."));
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Work with virtual devices."));
    const QCommandLineOption simState(QStringLiteral("sim-state"),
                                      QStringLiteral("Keep the virtual devices' memory in DIR."),
                                      QStringLiteral("DIR"));
    for (const QCommandLineOption& o : {version, verbose, simulate, simState})
        options.addOption(o);
    if (!options.parse(arguments)) {
        std::fprintf(stderr, "tavro-qlx40: %s\n", qPrintable(options.errorText()));
        return 2;
    }
    if (options.isSet(help)) {
        // The parser names the program after argv[0]; the program has one name.
        QString text = options.helpText();
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        const qsizetype options0 = text.indexOf(QStringLiteral(" ["));
        if (end > 0 && options0 > 0 && options0 < end)
            text.replace(0, options0, QStringLiteral("Usage: tavro-qlx40"));
        std::fputs(qPrintable(text), stdout);
        return 0;
    }
    if (options.isSet(version)) {
        std::printf("tavro-qlx40 %s\n", TAVRO_VERSION);
        return 0;
    }
    if (options.isSet(verbose)) EnableDebugOutput();

    RouteQtMessages();
    // The lock and the message port live in the runtime folder: one that another user could
    // have made would hand them both the program's place and what is sent to it.
    std::string runtimeError;
    if (RuntimeDir(&runtimeError).empty()) {
        std::fprintf(stderr, "tavro-qlx40: no private runtime folder: %s\n", runtimeError.c_str());
        return 1;
    }
    SingleInstance instance;
    if (!instance.IsFirst()) {
        NotifyFirstInstance(3000);
        return 0;
    }

    std::unique_ptr<Simulation> simulation;
    std::string simError;
    if (const int failed = StartSimulation(options.isSet(simulate), options.value(simState),
                                           simulation, simError)) {
        std::fprintf(stderr, "tavro-qlx40: %s\n", simError.c_str());
        return failed;
    }

    QApplication app(argc, argv);
    // The window class (X11) and the application id (Wayland) by which the desktop matches
    // the window with tavro-qlx40.desktop.
    app.setApplicationName(QStringLiteral("tavro-qlx40"));
    app.setDesktopFileName(QStringLiteral("tavro-qlx40"));
    app.setQuitOnLastWindowClosed(false);  // the window hides to the tray; "exit" ends us
    ApplyTheme(app);

    std::vector<int> fonts;
    for (const char* font : kFonts) {
        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(FontDir() + font));
        if (id >= 0) fonts.push_back(id);
    }

    auto& resources = CResourceManager::Instance();
    resources.SetResourcePath(QString::fromStdString(SkinDir()));
    resources.LoadResource(QStringLiteral("res.xml"));
    RegisterCustomControls();

    MessagePort port;
    QString portError;
    if (!port.Listen(QString::fromStdString(MessagePortPath()), &portError))
        DebugLogf("message port: %s", qPrintable(portError));
    RegisterUiRequests(port);

    auto hub = std::make_unique<AppDeviceHub>();
    int result = 0;
    {
        CMainWnd wnd(*hub, &port);
        if (!wnd.Create()) {
            std::fprintf(stderr, "tavro-qlx40: the skin cannot be built:\n%s\n",
                         qPrintable(wnd.BuildErrors().join('\n')));
            return 1;
        }
        port.SetHandlers(
            [&wnd](const PortMessage& m, const std::string&) { wnd.OnRegisteredMessage(m); },
            [&wnd](const std::string& title) { wnd.OnClientRegistered(title); });
        PowerEvents power([&wnd](bool sleeping) { wnd.OnPrepareForSleep(sleeping); });
        // tavroctl's commands, carried out here while the program owns the devices.
        CommandHost commands(port, hub->SharedCore());

        std::unique_ptr<QSocketNotifier> stopSignals;
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
            stopSignals = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
            QObject::connect(stopSignals.get(), &QSocketNotifier::activated, &wnd, [&wnd] {
                char byte;
                (void)!::read(signalPipe[0], &byte, 1);
                wnd.close();
            });
            std::signal(SIGTERM, OnSignal);
            std::signal(SIGINT, OnSignal);
        }

        wnd.resize(800, 572);
        wnd.CenterWindow();  // shown by the scan's first pass
        result = app.exec();
        port.Close();
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    }
    // The devices (and their threads) end before the virtual ones they talk to.
    hub.reset();
    if (simulation && !simulation->Save(simError)) {
        std::fprintf(stderr, "tavro-qlx40: virtual devices: %s\n", simError.c_str());
        result = result ? result : 1;
    }
    simulation.reset();
    resources.Release();
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
        QFontDatabase::removeApplicationFont(*it);
    return result;
}

}  // namespace tavro
