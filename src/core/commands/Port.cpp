// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl send, listen and ui: a client of the running program's message port.

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "core/commands/Session.h"
#include "core/ipc/PortClient.h"
#include "core/platform/Files.h"
#include "core/platform/Time.h"
#include "core/profiles/JsonFile.h"

namespace tavro::commands {

namespace {

// A whole number in decimal or, with 0x, hexadecimal; negative values are allowed.
bool ParseInt64(const std::string& text, int64_t& value) {
    // The 24-byte cap keeps absurdly long text out before strtoll runs. Base 0 lets strtoll take
    // "0x" as hexadecimal (and a leading 0 as octal). The text counts only when it is used up
    // entirely (*end is the terminator) and does not overflow a long long, so "12abc" and
    // "99999999999999999999" both fail.
    if (text.empty() || text.size() > 24) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end || errno == ERANGE) return false;
    value = v;
    return true;
}

// The leading '-' is refused by hand because strtoull would otherwise accept "-1" and wrap it to
// the largest unsigned value instead of failing.
bool ParseUInt64(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 24 || text[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end || errno == ERANGE) return false;
    value = v;
    return true;
}

// Turns a message into the JSON object that both send and listen print. dwData and data appear
// only when the message carries data, and the data bytes become lowercase hex with two digits per
// byte through Hex2, so the bytes 0x0a 0xff give "0aff".
Json::Value MessageJson(const PortMessage& m) {
    Json::Value v(Json::objectValue);
    v["name"] = m.name;
    v["wParam"] = Json::Int64(m.wParam);
    v["lParam"] = Json::Int64(m.lParam);
    if (m.hasData) {
        v["dwData"] = Json::UInt64(m.dwData);
        std::string hex;
        hex.reserve(m.data.size() * 2);
        for (unsigned char c : m.data)
            hex += Hex2(c);
        v["data"] = hex;
    }
    return v;
}

}  // namespace

// Takes exactly three words, NAME WPARAM LPARAM, plus --data FILE and an optional --dwdata N. Bad
// arguments exit with kExitUsage, while an unreadable or oversized file and an unreachable program
// exit with kExitFailed. On success it prints the message it sent, as JSON with "sent": true or as
// one line of text.
int RunSend(Context& context, const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    if (!ParseArguments(args, {"data", "dwdata"}, {}, a, error))
        return context.Fail(kExitUsage, error);
    if (a.words.size() != 3)
        return context.Fail(kExitUsage, "send takes NAME WPARAM LPARAM [--data FILE --dwdata N]");
    PortMessage message;
    message.name = a.words[0];
    if (message.name.empty() || message.name.size() > kMaxPortName)
        return context.Fail(kExitUsage, "the message name must have 1 to 256 bytes");
    if (!ParseInt64(a.words[1], message.wParam))
        return context.Fail(kExitUsage, "WPARAM must be a whole number");
    if (!ParseInt64(a.words[2], message.lParam))
        return context.Fail(kExitUsage, "LPARAM must be a whole number");
    // --dwdata on its own is refused, because dwData is only sent alongside a data block. When
    // --data is given without --dwdata, dwData stays as PortMessage sets it.
    if (a.Has("dwdata") && !a.Has("data"))
        return context.Fail(kExitUsage, "--dwdata goes with --data");
    if (a.Has("data")) {
        message.hasData = true;
        if (a.Has("dwdata") && !ParseUInt64(a.options["dwdata"], message.dwData))
            return context.Fail(kExitUsage, "--dwdata must be a whole number of 0 or more");
        if (!ReadFileBytes(a.options["data"], message.data, &error))
            return context.Fail(kExitFailed, "cannot read \"" + a.options["data"] + "\": " + error);
        // The size can only be checked after the whole file has been read into message.data.
        if (message.data.size() > kMaxPortData)
            return context.Fail(kExitFailed, "the data file is larger than 1 MiB");
    }
    if (!SendToProgram(message, &error))
        return context.Fail(kExitFailed,
                            "the program is not running or cannot be reached: " + error);
    if (context.json) {
        Json::Value v = MessageJson(message);
        v["sent"] = true;
        context.PrintJson(v);
    } else {
        context.out << "sent " << DescribeMessage(message) << "\n";
    }
    return kExitOk;
}

// --for sets a time limit in seconds and --count sets a message limit, each from 1 to 1000000. A
// value of 0 for either means no limit, and with neither option set only a stop signal ends
// listening.
int RunListen(Context& context, const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    if (!ParseArguments(args, {"as", "for", "count"}, {}, a, error))
        return context.Fail(kExitUsage, error);
    if (!a.words.empty()) return context.Fail(kExitUsage, "listen takes only options");
    long seconds = 0, count = 0;
    if (a.Has("for") && !ParseNumber(a.options["for"], 1, 1000000, seconds))
        return context.Fail(kExitUsage, "--for is a whole number of seconds");
    if (a.Has("count") && !ParseNumber(a.options["count"], 1, 1000000, count))
        return context.Fail(kExitUsage, "--count is a number of messages");

    MessagePortClient client;
    if (!client.Connect())
        return context.Fail(kExitFailed, "the program is not running: " + client.Error());
    // A title lets the program address this client, e.g. "VuroZoze" for the device report.
    if (a.Has("as") && !client.Register(a.options["as"]))
        return context.Fail(kExitFailed, "cannot register: " + client.Error());

    // Ctrl-C, SIGTERM and the time limit end the listening (RunTavroctl blocked the signals in
    // every thread; this one takes them).
    BlockedStopSignals blocked;
    // The thread waits on the stop signals and aborts the client, which makes ListenToProgram
    // return. SIGUSR1 is the wake-up the main thread sends below once listening has ended, so that
    // signal must not abort. With --for, sigtimedwait returns -1 when the limit passes, which
    // differs from SIGUSR1 and therefore aborts too.
    std::thread signals([&client, seconds] {
        const sigset_t set = BlockedStopSignals::Set();
        int signal = 0;
        if (seconds > 0) {
            timespec limit{seconds, 0};
            signal = sigtimedwait(&set, nullptr, &limit);
            if (signal != SIGUSR1) client.Abort();
        } else if (sigwait(&set, &signal) == 0 && signal != SIGUSR1) {
            client.Abort();
        }
    });

    if (!context.json) context.out << "listening (Ctrl-C to stop)" << std::endl;
    long received = 0;
    const int result = ListenToProgram(client, [&](const PortMessage& m) {
        // Messages that arrive after the count is reached, before Abort takes effect, are dropped.
        // This keeps the output at exactly --count messages.
        if (count > 0 && received >= count) return;
        if (context.json) {
            Json::StreamWriterBuilder writer;
            writer["indentation"] = "";
            // In JSON mode each message is one compact JSON object per line, flushed by endl so
            // that a reader piping the output sees each message at once.
            context.out << Json::writeString(writer, MessageJson(m)) << std::endl;
        } else {
            context.out << DescribeMessage(m) << std::endl;
        }
        if (count > 0 && ++received >= count) client.Abort();
    });

    // Wakes the signal thread, which may still be blocked in sigwait when listening ended through
    // the count or because the program went away, so that join does not hang.
    pthread_kill(signals.native_handle(), SIGUSR1);
    signals.join();
    // A negative result from ListenToProgram is treated as losing the program. An abort through a
    // signal, the time limit or the count still exits with kExitOk.
    if (result < 0) return context.Fail(kExitFailed, "the program went away");
    return kExitOk;
}

// Accepts only the single word "tree". It sends a compact JSON request, with "window" added when
// --window is given, and prints the tree the program answers with.
int RunUi(Context& context, const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    if (!ParseArguments(args, {"window"}, {}, a, error)) return context.Fail(kExitUsage, error);
    if (a.words != std::vector<std::string>{"tree"})
        return context.Fail(kExitUsage, "ui takes: tree [--window NAME]");
    Json::Value request(Json::objectValue);
    if (a.Has("window")) request["window"] = a.options["window"];
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    PortReply reply;
    if (!RequestFromProgram("ui.tree", Json::writeString(writer, request), &reply, &error, 10000))
        return context.Fail(kExitFailed, "the program is not running or did not answer: " + error);
    Json::Value tree;
    // A reply whose status is not kPortOk, or whose body does not parse as JSON, counts as a
    // refusal, and its body is shown as the reason.
    if (reply.status != kPortOk || !JsonFile::Parse(reply.body, tree))
        return context.Fail(kExitFailed, "the program refused: " + reply.body);
    context.PrintJson(tree);
    return kExitOk;
}

}  // namespace tavro::commands
