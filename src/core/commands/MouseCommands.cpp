// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl dpi, pointer, polling-rate and fire-keys: the mouse's own settings.

#include <cstdio>
#include <ostream>

#include "core/commands/Session.h"

namespace tavro::commands {

namespace {

// Writes the JSON value in JSON mode and the prepared text otherwise, so callers build both forms
// before calling.
void Print(Context& context, const Json::Value& json, const std::string& text) {
    if (context.json)
        context.PrintJson(json);
    else
        context.out << text;
}

// Accepts stages 0 to kDpiStages - 1; on failure it leaves the usage exit code from Fail in
// exitCode and returns false, so callers return that code.
bool ParseStage(Context& context, const std::string& text, int& stage, int& exitCode) {
    long value = 0;
    if (!ParseNumber(text, 0, kDpiStages - 1, value)) {
        exitCode =
            context.Fail(kExitUsage, "a DPI stage is a number from 0 to " +
                                         std::to_string(kDpiStages - 1) + ", not \"" + text + "\"");
        return false;
    }
    stage = int(value);
    return true;
}

// The mouse for a command on its settings: read when it is connected (refused when it cannot
// be reached), its profile loaded otherwise.
DeviceModel* OpenMouse(Session& session, const char* command, bool& connected, int& exitCode) {
    DeviceModel* mouse = session.DeviceFor(command, Needs::Mouse, exitCode);
    // A device that is found but has no DPI capability is also treated as no mouse.
    if (!mouse || !FindCapability<DpiCapability>(*mouse)) return nullptr;
    // IsOpen chooses the source: a connected mouse is read with ReadDevice, so its DPI scale is
    // known, while a disconnected one only has its selected profile loaded.
    connected = mouse->IsOpen();
    if (connected) {
        if ((exitCode = session.ReadDevice(*mouse))) return nullptr;
    } else {
        mouse->UseSelectedProfile();
    }
    return mouse;
}

// "RRGGBB", with or without a leading '#'.
bool ParseRgb(std::string text, uint8_t rgb[3]) {
    // "#ff8000" and "ff8000" both give 255, 128, 0.
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    // Exactly six hex digits are required, so the stoul below gets only valid input and the value
    // fits in 24 bits.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(text, nullptr, 16);
    // The shifts pick the red, green and blue bytes from high to low, and the uint8_t casts drop
    // the higher bits.
    rgb[0] = uint8_t(value >> 16), rgb[1] = uint8_t(value >> 8), rgb[2] = uint8_t(value);
    return true;
}

// Gives the lowercase six-digit form of a colour, which DpiJson and the messages use.
std::string Hex6(uint8_t r, uint8_t g, uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", r, g, b);
    return text;
}

}  // namespace

// Builds the DPI report shared by info and dpi list; when scaleKnown is false, the sensor, step,
// base and maxima are left out and every stage's dpi is JSON null.
Json::Value DpiJson(const DpiCapability& mouse, bool scaleKnown) {
    const DpiScale scale = mouse.GetDpiScale();
    Json::Value v(Json::objectValue);
    v["activeStage"] = mouse.ActiveDpiStage();
    if (scaleKnown) {
        char sensor[8];
        // The sensor id is shown as four hex digits.
        std::snprintf(sensor, sizeof sensor, "%04x", scale.sensor);
        v["sensor"] = sensor;
        v["step"] = scale.step;
        v["base"] = scale.base;
        v["sliderMax"] = scale.SliderMax();
        v["editMax"] = scale.EditMax();
    }
    Json::Value stages(Json::arrayValue);
    const std::vector<DpiStage> list = mouse.GetStageList();
    for (size_t i = 0; i < list.size(); ++i) {
        const DpiStage& s = list[i];
        Json::Value stage(Json::objectValue);
        stage["stage"] = Json::UInt(i);
        // "enabled" comes from the stage's Active field, while "active" marks the stage whose
        // index equals ActiveDpiStage; the two are separate.
        stage["enabled"] = s.Active != 0;
        stage["active"] = int(i) == mouse.ActiveDpiStage();
        stage["position"] = s.DpiX;
        // "position" is the stored value DpiX, and the DPI is derived from it through the scale
        // only when the scale is known.
        stage["dpi"] = scaleKnown ? Json::Value(scale.DpiOf(s.DpiX)) : Json::Value();
        stage["separateY"] = s.XY != 0;
        stage["positionY"] = s.DpiY;
        stage["color"] = Hex6(s.Red, s.Green, s.Blue);
        stages.append(stage);
    }
    v["stages"] = stages;
    return v;
}

// Renders the stages as comma-separated "stage: value" items, with "*" on the active one, the
// position where the DPI is unknown and " (off)" on disabled stages, e.g. "*0: 800 DPI, 1: 1600
// DPI (off)"; with no stages it gives "none".
std::string DpiText(const Json::Value& dpi) {
    std::string text;
    for (const Json::Value& s : dpi["stages"]) {
        text += text.empty() ? "" : ", ";
        text += (s["active"].asBool() ? "*" : "") + std::to_string(s["stage"].asInt()) + ": ";
        text += s["dpi"].isNull() ? "position " + std::to_string(s["position"].asInt())
                                  : std::to_string(s["dpi"].asInt()) + " DPI";
        if (!s["enabled"].asBool()) text += " (off)";
    }
    return text.empty() ? "none" : text;
}

// Checks every argument before opening the mouse, so usage errors never reach the device; list
// prints the stages, and each other action changes one stage and reports through ReportSent.
int RunDpi(Context& context, const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    // --position is the only flag taken, and it makes dpi set read its number as a slider
    // position.
    if (!ParseArguments(args, {}, {"position"}, a, error)) return context.Fail(kExitUsage, error);
    const std::string action = a.words.empty() ? "" : a.words[0];
    const size_t n = a.words.size();
    // Each action has a fixed word count: list stands alone, select takes a stage, and set, enable
    // and color take a stage and a value.
    const bool ok = (action == "list" && n == 1) || (action == "set" && n == 3) ||
                    (action == "enable" && n == 3) || (action == "select" && n == 2) ||
                    (action == "color" && n == 3);
    if (!ok || (a.Has("position") && action != "set"))
        return context.Fail(kExitUsage,
                            "usage: dpi list | dpi set STAGE DPI | dpi set STAGE POSITION "
                            "--position | dpi enable STAGE on|off | dpi select STAGE | dpi color "
                            "STAGE RRGGBB");
    int code = kExitOk, stage = 0;
    long value = 0;
    uint8_t rgb[3] = {};
    // Every action except list has a stage as its second word.
    if (n > 1 && !ParseStage(context, a.words[1], stage, code)) return code;
    // The range 0 to 0xFFFF covers both readings of the number; the tighter limits are checked
    // once the mouse's scale is known.
    if (action == "set" && !ParseNumber(a.words[2], 0, 0xFFFF, value))
        return context.Fail(kExitUsage,
                            "\"" + a.words[2] + "\" is no DPI value or slider position");
    if (action == "enable" && a.words[2] != "on" && a.words[2] != "off")
        return context.Fail(kExitUsage, "dpi enable takes on or off");
    if (action == "color" && !ParseRgb(a.words[2], rgb))
        return context.Fail(kExitUsage, "a stage colour is six hex digits, RRGGBB");

    Session session(context);
    bool connected = false;
    DeviceModel* device = OpenMouse(session, "dpi", connected, code);
    if (!device) return code;
    DpiCapability* mouse = FindCapability<DpiCapability>(*device);
    if (action == "list") {
        // The scale, and so the DPI column, is known only for a connected mouse.
        const Json::Value dpi = DpiJson(*mouse, connected);
        std::string text;
        for (const Json::Value& s : dpi["stages"]) {
            char line[96];
            // The temporary string from to_string lives until the end of the full expression, so
            // its c_str stays valid through the snprintf call.
            std::snprintf(line, sizeof line, "%s %-5d  %-3s  %8d  %6s  %s\n",
                          s["active"].asBool() ? "*" : " ", s["stage"].asInt(),
                          s["enabled"].asBool() ? "on" : "off", s["position"].asInt(),
                          s["dpi"].isNull() ? "-" : std::to_string(s["dpi"].asInt()).c_str(),
                          s["color"].asCString());
            text += line;
        }
        // Output for a connected mouse ends with the scale limits; otherwise a note says the DPI
        // values are not known.
        Print(context, dpi,
              "  STAGE  ON   POSITION     DPI  COLOUR\n" + text +
                  (connected ? "slider positions 0-" + std::to_string(dpi["sliderMax"].asInt()) +
                                   ", up to " + std::to_string(dpi["editMax"].asInt()) + " DPI\n"
                             : std::string("no mouse connected: the DPI values are not known\n")));
        return kExitOk;
    }

    const std::vector<DpiStage> stages = mouse->GetStageList();
    // ParseStage checked the stage number, but the profile's list may hold fewer stages; present
    // says whether this one exists.
    const bool present = size_t(stage) < stages.size();
    const std::string name = "DPI stage " + std::to_string(stage);
    if (action == "color")
        return ReportSent(context, *device, connected,
                          mouse->SetDpiStageColour(stage, rgb[0], rgb[1], rgb[2]),
                          name + " colour " + Hex6(rgb[0], rgb[1], rgb[2]));
    if (action == "set") {
        // Turning a DPI value into a slider position needs the mouse's scale, which only a
        // connected mouse provides; a raw position needs no scale.
        if (!a.Has("position") && !connected)
            return context.Fail(kExitNoDevice,
                                "the DPI scale comes from the mouse: connect it, or give the "
                                "slider position with --position");
        // A value the mouse cannot take is refused, not cut to the nearest it can.
        const DpiScale scale = mouse->GetDpiScale();
        if (!a.Has("position") && (value < scale.EditMin() || value > scale.EditMax()))
            return context.Fail(kExitUsage, "the mouse takes " + std::to_string(scale.EditMin()) +
                                                " to " + std::to_string(scale.EditMax()) + " DPI");
        // Without a connected mouse, a position is checked only against the parse range of 0 to
        // 0xFFFF.
        if (a.Has("position") && connected && value > scale.SliderMax())
            return context.Fail(kExitUsage, "the mouse's slider positions are 0 to " +
                                                std::to_string(scale.SliderMax()));
        const int sent = a.Has("position") ? mouse->SetDpiStagePosition(stage, int(value))
                                           : mouse->SetDpiStageValue(stage, int(value));
        // The position is read back after the change, so the message reports what the profile now
        // holds.
        const int position = mouse->GetStageList()[size_t(stage)].DpiX;
        return ReportSent(
            context, *device, connected, sent,
            name + " (" +
                (connected ? std::to_string(mouse->DpiOfStage(stage)) + " DPI, " : std::string()) +
                "position " + std::to_string(position) + ")");
    }
    if (action == "select") {
        // Only an existing, enabled stage can be selected.
        if (!present || !stages[size_t(stage)].Active)
            return context.Fail(kExitFailed, name + " is switched off");
        return ReportSent(context, *device, connected, mouse->SelectDpiStage(stage),
                          name + " selected");
    }
    // enable
    const bool on = a.words[2] == "on";
    if (!present) return context.Fail(kExitFailed, "the profile has no " + name);
    // CanDisableDpiStage decides; the message then gives the active stage as the reason when this
    // stage is the active one, and otherwise the last enabled stage.
    if (!on && !mouse->CanDisableDpiStage(stage))
        return context.Fail(kExitFailed,
                            name + " cannot be switched off: " +
                                (stage == mouse->ActiveDpiStage() ? "it is the active stage"
                                                                  : "it is the last one on"));
    return ReportSent(context, *device, connected, mouse->EnableDpiStage(stage, on),
                      name + (on ? " on" : " off"));
}

// With no arguments it shows every pointer setting; "set NAME VALUE" changes one in the profile
// and then shows them all.
int RunPointer(Context& context, const std::vector<std::string>& args) {
    const std::string action = args.empty() ? "show" : args[0];
    const size_t n = args.size();
    std::string names;
    // The usage text lists the setting names joined by "|".
    for (PointerSetting s : kPointerSettings)
        names += std::string(names.empty() ? "" : "|") + NameOf(s);
    const PointerSetting* setting = nullptr;
    // A setting is found only for "set" with exactly three words and a name from kPointerSettings;
    // anything else fails as usage unless it is a plain show.
    if (action == "set" && n == 3)
        for (const PointerSetting& s : kPointerSettings)
            if (args[1] == NameOf(s)) setting = &s;
    if (!((action == "show" && n <= 1) || setting))
        return context.Fail(kExitUsage, "usage: pointer [show] | pointer set " + names + " VALUE");
    long value = 0;
    if (setting) {
        // Each setting has its own range from RangeOf, checked before the mouse is opened.
        const PointerRange range = RangeOf(*setting);
        if (!ParseNumber(args[2], range.min, range.max, value))
            return context.Fail(kExitUsage, std::string(NameOf(*setting)) + " is a number from " +
                                                std::to_string(range.min) + " to " +
                                                std::to_string(range.max));
    }
    Session session(context);
    int code = kExitOk;
    bool connected = false;
    DeviceModel* device = OpenMouse(session, "pointer", connected, code);
    if (!device) return code;
    DpiCapability* mouse = FindCapability<DpiCapability>(*device);
    // A result other than 1 means the profile refused the value, and nothing is printed.
    if (setting && mouse->SetPointerSetting(*setting, int(value)) != 1)
        return context.Fail(kExitFailed, "the profile did not take the value");
    Json::Value v(Json::objectValue);
    std::string text;
    for (PointerSetting s : kPointerSettings) {
        v[NameOf(s)] = mouse->GetPointerSetting(s);
        text += std::string(NameOf(s)) + " " + std::to_string(mouse->GetPointerSetting(s)) + "\n";
    }
    Print(context, v, setting ? text + "saved in the profile\n" : text);
    return kExitOk;
}

// With no argument it shows the profile's polling rate option and, for a connected mouse, the
// option the mouse runs; with one argument it selects that option.
int RunPollingRate(Context& context, const std::vector<std::string>& args) {
    if (args.size() > 1) return context.Fail(kExitUsage, "usage: polling-rate [OPTION]");
    // -1 means show, since any parsed option is 0 or more.
    long rate = -1;
    if (!args.empty() && !ParseNumber(args[0], 0, kPollingRates - 1, rate))
        return context.Fail(kExitUsage, "a polling rate is an option from 0 to " +
                                            std::to_string(kPollingRates - 1));
    Session session(context);
    int code = kExitOk;
    bool connected = false;
    DeviceModel* device = OpenMouse(session, "polling-rate", connected, code);
    if (!device) return code;
    DpiCapability* mouse = FindCapability<DpiCapability>(*device);
    if (rate >= 0)
        return ReportSent(context, *device, connected, mouse->SelectPollingRate(int(rate)),
                          "polling rate option " + std::to_string(rate));
    Json::Value v(Json::objectValue);
    v["pollingRate"] = mouse->PollingRate();
    // The running option is asked only of a connected mouse; -1, whether set here or returned by
    // DevicePollingRate, becomes JSON null and no parenthesised note.
    const int running = connected ? mouse->DevicePollingRate() : -1;
    v["device"] = running >= 0 ? Json::Value(running) : Json::Value();
    Print(context, v,
          "polling rate option " + std::to_string(mouse->PollingRate()) +
              (running >= 0 ? " (the mouse runs option " + std::to_string(running) + ")"
                            : std::string()) +
              "\n");
    return kExitOk;
}

// Edits the per-gun fire-key files of the mouse; only download talks to the device, and the other
// changes write files and then list what they hold.
int RunFireKeys(Context& context, const std::vector<std::string>& args) {
    const std::string action = args.empty() ? "" : args[0];
    const size_t n = args.size();
    // show takes an optional gun; set needs gun, bullet, X, Y and delay; reset takes a gun, and
    // import and export take a gun and a file.
    const bool ok = (action == "show" && n <= 2) || (action == "set" && n == 6) ||
                    (action == "reset" && n == 2) || (action == "import" && n == 3) ||
                    (action == "export" && n == 3) || (action == "download" && n == 1);
    if (!ok)
        return context.Fail(kExitUsage,
                            "usage: fire-keys show [GUN] | fire-keys set GUN BULLET X Y DELAY | "
                            "fire-keys reset GUN | fire-keys import GUN FILE | fire-keys export "
                            "GUN FILE | fire-keys download");
    long gun = -1, bullet = 0, x = 0, y = 0, delay = 0;
    // The gun is parsed for every action but download; show without a gun leaves it at -1, which
    // lists all guns.
    if (n > 1 && action != "download" && !ParseNumber(args[1], 0, FireKeyFiles::kGuns - 1, gun))
        return context.Fail(kExitUsage, "a gun is a number from 0 to 3");
    if (action == "set") {
        if (!ParseNumber(args[2], 0, FireKeyFiles::kBullets - 1, bullet))
            return context.Fail(kExitUsage, "a bullet is a number from 0 to 29");
        const long d = FireKeyFiles::kMaxDistance;
        // X and Y are both checked against the symmetric bound kMaxDistance.
        if (!ParseNumber(args[3], -d, d, x) || !ParseNumber(args[4], -d, d, y))
            return context.Fail(kExitUsage,
                                "X and Y are moves from -255 to 255 (negative: left, up)");
        if (!ParseNumber(args[5], 0, FireKeyFiles::kMaxDelay, delay))
            return context.Fail(kExitUsage, "the delay is a number of ms from 0 to 65535");
    }

    Session session(context);
    int code = kExitOk;
    DeviceModel* device = session.DeviceFor("fire-keys", Needs::Mouse, code);
    if (!device) return code;
    auto* mouse = FindCapability<FireKeyCapability>(*device);
    if (!mouse) return context.Fail(kExitUsage, "fire-keys works on the mouse only");
    if (action == "download") {
        // Only download needs a linked mouse; the file actions work without one.
        if ((code = session.RequireLinked(*device))) return code;
        if (mouse->DownloadShootData() != 1)
            return context.Fail(kExitFailed, "the mouse did not take the fire keys");
        Json::Value v(Json::objectValue);
        v["sent"] = true;
        Print(context, v, "fire keys sent\n");
        return kExitOk;
    }
    FireKeyFiles files = mouse->FireKeys();
    // EnsureGuns runs before any gun file is read or written.
    files.EnsureGuns();
    const int g = int(gun);
    if (action == "set") {
        // Signed moves are stored as a direction flag and a magnitude: x = -12 gives left true and
        // x 12, and y = 30 gives up false and y 30.
        const Bullet b{x < 0, int(x < 0 ? -x : x), y < 0, int(y < 0 ? -y : y), int(delay)};
        if (files.WriteBullet(g, int(bullet), b) != 1)
            return context.Fail(kExitFailed, files.GunPath(g) + " could not be written");
    } else if (action == "reset") {
        if (files.ResetGun(g) != 1)
            return context.Fail(kExitFailed, "the default of gun " + args[1] + " cannot be read");
    } else if (action == "import") {
        if (files.ImportGun(g, args[2]) != 1)
            return context.Fail(kExitFailed, args[2] + ": not a fire-key file");
    } else if (action == "export") {
        if (files.ExportGun(g, args[2]) != 1)
            return context.Fail(kExitFailed, args[2] + ": could not be written");
        Json::Value v(Json::objectValue);
        v["exported"] = args[2];
        Print(context, v, "gun " + args[1] + " exported to " + args[2] + "\n");
        // export returns here with its own reply; set, reset and import fall through to list the
        // gun they changed.
        return kExitOk;
    }

    // show, and what the others leave.
    Json::Value list(Json::arrayValue);
    std::string text;
    for (int shown = 0; shown < FireKeyFiles::kGuns; ++shown) {
        // When a gun is given, only that gun is listed; g is -1 for a plain show.
        if (g >= 0 && shown != g) continue;
        Json::Value bullets(Json::arrayValue);
        text += "gun " + std::to_string(shown) + "\n";
        Bullet b;
        // A gun's bullets are read in order until kBullets is reached or ReadBullet first fails,
        // so a short file lists fewer bullets.
        for (int i = 0; i < FireKeyFiles::kBullets && files.ReadBullet(shown, i, b); ++i) {
            Json::Value one(Json::objectValue);
            // The flags turn back into signs, so left and up give negative x and y.
            one["x"] = b.left ? -b.x : b.x;
            one["y"] = b.up ? -b.y : b.y;
            one["delay"] = b.delay;
            bullets.append(one);
            char line[64];
            // %+4d always prints the sign, so moves read as +12 or -12.
            std::snprintf(line, sizeof line, "  %2d  x %+4d  y %+4d  %5d ms\n", i, one["x"].asInt(),
                          one["y"].asInt(), b.delay);
            text += line;
        }
        Json::Value gunJson(Json::objectValue);
        gunJson["gun"] = shown;
        gunJson["bullets"] = bullets;
        list.append(gunJson);
    }
    // After a change, the text says the files are saved and that download sends them.
    if (action != "show") text += "saved; \"tavroctl fire-keys download\" sends the fire keys\n";
    Print(context, list, text);
    return kExitOk;
}

}  // namespace tavro::commands
