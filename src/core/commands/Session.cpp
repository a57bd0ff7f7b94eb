// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/commands/Session.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "core/macros/MacroStore.h"
#include "core/platform/Text.h"

namespace tavro::commands {

// Matches the word case-insensitively against the KindWord of each of the four kinds, so "Mouse"
// and "MOUSE" both give kKindMouse. kind is written only when a match is found.
bool ParseKindWord(const std::string& word, int& kind) {
    for (int k : {kKindKeyboard, kKindMouse, kKindMousePad, kKindHeadset}) {
        if (EqualsIgnoreCase(word, KindWord(k))) {
            kind = k;
            return true;
        }
    }
    return false;
}

const char* RouteWord(const DeviceModel& device) {
    return device.commandChannel.receiverMode.load() ? "receiver" : "cable";
}

// A device on a cable counts as linked as soon as its channel is open. In receiver mode the
// receiver must also confirm the link through the link query.
bool Linked(DeviceModel& device) {
    DeviceChannel& ch = device.commandChannel;
    return ch.open.load() && (!ch.receiverMode.load() || CMD_LINK_QUERY(ch));
}

// When the command runs inside the program, the program's hub is borrowed. Otherwise the Session
// owns a new hub in own_, which keeps hub_ valid for the Session's lifetime, creates the startup
// devices and opens whatever one scan pass finds.
Session::Session(Context& context) : context_(context) {
    if (context.program) {
        hub_ = &context.program->Hub();
        return;
    }
    own_ = std::make_unique<DeviceHub>();
    hub_ = own_.get();
    hub_->CreateStartupDevices();
    hub_->ScanPass();
}

DeviceModel* Session::Device(int& exitCode) {
    DeviceModel* device = hub_->FindDevice(context_.kind);
    if (!device)
        exitCode = context_.Fail(kExitNoDevice,
                                 std::string("no ") + KindWord(context_.kind) + " is connected");
    return device;
}

DeviceModel* Session::MacroDevice(const char* command, MacroStore& store, int& exitCode) {
    DeviceModel* device = DeviceFor(command, Needs::Keys, exitCode);
    if (!device) return nullptr;
    device->UseSelectedProfile();
    store.SetDataFolder(device->GetUserDataDir());
    store.LoadMacroList();
    return device;
}

DeviceModel* Session::DeviceFor(const char* command, Needs needs, int& exitCode) {
    // A mouse-only command switches to the mouse unless --device was given explicitly. A kind
    // named explicitly is then checked and refused if it does not fit.
    if (needs == Needs::Mouse && !context_.kindGiven) context_.kind = kKindMouse;
    const int kind = CableKind(uint16_t(context_.kind));
    const bool keys = kind == kKindKeyboard || kind == kKindMouse;
    // The last branch of the chain covers Needs::Mouse.
    const bool ok = needs == Needs::Keys       ? keys
                    : needs == Needs::Settings ? keys || kind == kKindMousePad
                    : needs == Needs::Keyboard ? kind == kKindKeyboard
                                               : kind == kKindMouse;
    if (!ok) {
        const char* which = needs == Needs::Keys       ? "the keyboard and the mouse"
                            : needs == Needs::Settings ? "the keyboard, the mouse and the pad"
                            : needs == Needs::Keyboard ? "the keyboard"
                                                       : "the mouse";
        exitCode = context_.Fail(kExitUsage, std::string(command) + " works on " + which + " only");
        return nullptr;
    }
    return Device(exitCode);
}

int Session::ReportDenied(int kindCode) {
    int code = kExitOk;
    // Writes one refusal per matching denied interface and returns kExitNoDevice if any matched. A
    // kindCode of 0 matches every interface, and kinds are compared after CableKind maps them.
    for (const DeviceHub::DeniedInterface& d : hub_->DeniedInterfaces()) {
        if (kindCode && CableKind(uint16_t(d.kindCode)) != CableKind(uint16_t(kindCode))) continue;
        code = context_.Fail(kExitNoDevice, DeniedText(d.kindCode, d.path));
    }
    return code;
}

int Session::RequireLinked(DeviceModel& device) {
    const std::string kind = KindWord(device.GetDeviceKind());
    // For a closed device, a permission denial is reported in preference to the plain "not
    // connected" message, since it tells the user what to do.
    if (!device.IsOpen()) {
        if (const int denied = ReportDenied(device.GetDeviceKind())) return denied;
        return context_.Fail(kExitNoDevice, "no " + kind + " is connected");
    }
    if (!Linked(device))
        return context_.Fail(kExitNoDevice, "the " + kind +
                                                " is not linked: its receiver cannot reach it "
                                                "(switched off or out of range)");
    return kExitOk;
}

int Session::ReadDevice(DeviceModel& device) {
    if (const int code = RequireLinked(device)) return code;
    // The device model's ReadDevice reports success as 1, and every other result counts as no
    // answer.
    if (device.ReadDevice() != 1)
        return context_.Fail(kExitFailed, std::string("the ") + KindWord(device.GetDeviceKind()) +
                                              " did not answer");
    // A tool has no desktop to measure: the mouse keeps the size its record holds. The program
    // has told it the real one.
    if (auto* mouse = FindCapability<DpiCapability>(device); mouse && !context_.program)
        mouse->KeepDeviceScreenSize();
    return kExitOk;
}

bool ParseArguments(const std::vector<std::string>& args, const std::set<std::string>& withValue,
                    const std::set<std::string>& flags, Arguments& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Arguments shorter than three characters or not starting with "--" are positional words,
        // so "-", "--" and "-x" all land in words.
        if (a.size() < 3 || a.rfind("--", 0) != 0) {
            out.words.push_back(a);
            continue;
        }
        const size_t eq = a.find('=');
        // The name is the text between "--" and the first "=", so "--for=5" gives the name "for"
        // and the value "5".
        const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        // A flag followed by "=value" does not match here. It is accepted only if the same name
        // also takes a value, and is refused as unknown otherwise.
        if (flags.count(name) && eq == std::string::npos) {
            out.options[name] = "";
        } else if (withValue.count(name)) {
            if (eq != std::string::npos) {
                out.options[name] = a.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                // "--for 5" takes the next argument as the value, even if that argument starts
                // with "--". A repeated option keeps its last value.
                out.options[name] = args[++i];
            } else {
                error = "--" + name + " needs a value";
                return false;
            }
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    return true;
}

// Decimal only, at most 12 characters, and the whole text must be used. For example "7" fits [1,
// 10], while "7s" and "11" fail. value is written only on success.
bool ParseNumber(const std::string& text, long min, long max, long& value) {
    if (text.empty() || text.size() > 12) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || v < min || v > max) return false;
    value = v;
    return true;
}

std::string Hex2(unsigned value) {
    char text[8];
    // Only the low byte is printed, so 0x1234 gives "34".
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

std::string DeniedText(int kindCode, const std::string& path) {
    return std::string("a ") + KindWord(kindCode) + " was found (" + path +
           ") but cannot be opened: permission denied. Install the udev rule (\"tavroctl "
           "udev-rules\" prints it; see the README), then run \"udevadm control --reload\" and "
           "\"udevadm trigger\" as root, or plug the device in again";
}

std::string CodeText(uint32_t code) {
    // Each shift followed by Hex2's mask picks out one byte, so 0x200004 gives "20 00 04". Bits
    // above the low 24 are dropped.
    return Hex2(code >> 16) + " " + Hex2(code >> 8) + " " + Hex2(code);
}

std::string CodeWord(uint32_t code) {
    return Hex2(code >> 16) + Hex2(code >> 8) + Hex2(code);
}

std::string StableModeName(const std::string& textId) {
    const std::string prefix = "light_mode_";
    // The prefix is stripped only at the start of the id. An id without the prefix is returned
    // unchanged.
    return textId.rfind(prefix, 0) == 0 ? textId.substr(prefix.size()) : textId;
}

}  // namespace tavro::commands
