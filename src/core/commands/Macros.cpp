// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl macro show, add, rename, delete, export and record: the macro list of the device's
// folder, as the macro editor changes it.

#include <chrono>
#include <ostream>

#include "core/commands/Session.h"
#include "core/keys/KeyTables.h"
#include "core/macros/EvdevInput.h"
#include "core/macros/MacroActionList.h"
#include "core/macros/MacroRecorder.h"
#include "core/macros/MacroStore.h"
#include "core/platform/Text.h"

namespace tavro::commands {

// Looks a macro up by exact name first, then as an index from 0 to the list size minus one, so a
// macro whose name is a number wins over the macro at that index; returns -1 when neither matches.
int FindMacro(const MacroStore& store, const std::string& word) {
    const std::vector<MacroInfo>& macros = store.Macros();
    for (size_t i = 0; i < macros.size(); ++i)
        if (macros[i].name == word) return int(i);
    long index = 0;
    if (ParseNumber(word, 0, long(macros.size()) - 1, index)) return int(index);
    return -1;
}

namespace {

constexpr const char* kUsage =
    "usage: macro show MACRO | macro add NAME | macro rename MACRO NAME | macro delete MACRO | "
    "macro export MACRO FILE | macro record MACRO [--seconds N | --until KEY] "
    "[--delays measured|fixed|none] [--fixed MS]";

// index must be a valid position in the store's macro list; the events are loaded from the store
// on each call.
Json::Value MacroJson(const MacroStore& store, int index) {
    Json::Value v(Json::objectValue);
    v["index"] = index;
    v["name"] = store.Macros()[size_t(index)].name;
    v["events"] = EventsToJson(store.LoadEvents(index));
    return v;
}

std::string MacroText(const MacroStore& store, int index) {
    std::string text = std::to_string(index) + "  " + store.Macros()[size_t(index)].name + "\n";
    for (const MacroEvent& e : store.LoadEvents(index)) {
        const MacroEventView view = DescribeEvent(e);
        // "keyboard_key_A" -> "A", "mouse_key_left" -> "left button", "mouse_move_to_up_text"
        // -> "move up".
        std::string name = view.nameId;
        // The prefix lengths are 13 for "keyboard_key_" and 10 for "mouse_key_".
        if (name.rfind("keyboard_key_", 0) == 0) name = name.substr(13);
        if (name.rfind("mouse_key_", 0) == 0) name = name.substr(10) + " button";
        if (name.rfind("mouse_move_to_", 0) == 0)
            name = "move " + name.substr(14, name.size() - 19);
        // An event with no name id is shown by its numeric type.
        if (name.empty()) name = "type " + std::to_string(e.Type);
        // Falls back to the event's raw action when the view gives no action text.
        const std::string action = view.actionText.empty() ? e.Action : view.actionText;
        text += "    " + name + " " + action + ", " + std::to_string(e.DelayMs()) + " ms\n";
    }
    return text;
}

// The capture row of a key name ("A", "keyboard_key_Esc"), for --until.
int KeyRowByName(const std::string& word) {
    // Only the first kScanCodeRows rows with a non-zero scan code are candidates; the word matches
    // the full name or the name with keyboard_key_ added, ignoring case, so "esc" finds
    // "keyboard_key_Esc".
    for (int row = 0; row < kScanCodeRows; ++row) {
        const std::string name = kKeyTable[row].name;
        if (kKeyTable[row].scan != 0 &&
            (EqualsIgnoreCase(name, word) || EqualsIgnoreCase(name, "keyboard_key_" + word)))
            return row;
    }
    return -1;
}

// Records from the input devices into the selected macro's actions (appended) until the time
// is up or the key is released. The stop key itself is not recorded.
int Record(Context& context, MacroStore& store, const Arguments& a) {
    long seconds = 0;
    int untilRow = -1;
    // Every option is checked before any input device is opened, so a usage error leaves the macro
    // untouched.
    if (a.Has("seconds") && !ParseNumber(a.options.at("seconds"), 1, 3600, seconds))
        return context.Fail(kExitUsage, "--seconds is a number of seconds from 1 to 3600");
    if (a.Has("until") && (untilRow = KeyRowByName(a.options.at("until"))) < 0)
        return context.Fail(kExitUsage, "--until takes a key name (A, Esc, F12; \"key names\")");
    // Both limits may be given, and recording then ends at whichever comes first.
    if (!a.Has("seconds") && untilRow < 0)
        return context.Fail(kExitUsage, "macro record needs --seconds N or --until KEY");
    const std::string delays = a.Has("delays") ? a.options.at("delays") : "measured";
    // Any delays word other than these three leaves timeMode at 0, which is refused below.
    const int timeMode = delays == "measured" ? kTimeMeasured
                         : delays == "fixed"  ? kTimeFixed
                         : delays == "none"   ? kTimeZero
                                              : 0;
    if (!timeMode) return context.Fail(kExitUsage, "--delays is measured, fixed or none");
    // When --fixed is not given, 50 ms is passed to the recorder.
    long fixed = 50;
    if (a.Has("fixed") && !ParseNumber(a.options.at("fixed"), 0, kMaxMacroDelay, fixed))
        return context.Fail(kExitUsage, "--fixed is a delay in ms from 0 to 65535");

    EvdevInput input;
    // Open returning 0 means no input device could be opened.
    if (input.Open(true) == 0)
        return context.Fail(kExitNoDevice,
                            "no input device can be read (/dev/input/event*): recording needs "
                            "read access to them, e.g. membership of the \"input\" group");
    MacroActionList list;
    // The selected macro's current events are loaded first, so the recording is appended to them.
    list.Load(store.LoadEvents(store.GetSelectedMacro()));
    MacroRecorder recorder;
    recorder.Start(timeMode, uint32_t(fixed));
    // With only --until, seconds is 0 and this deadline is never checked.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool stop = false;
    while (!stop) {
        // A wait of -1 is passed when there is no time limit; otherwise the wait is the
        // milliseconds left, and the loop ends once none are left or Wait fails.
        int wait = -1;
        if (seconds > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            wait = int(left.count());
        }
        std::vector<HookEvent> events;
        if (input.Wait(wait, events) < 0) break;
        for (const HookEvent& e : events) {
            // Every event of the stop key is dropped, only its release ends the loop, and the rest
            // of the same batch is still recorded.
            if (!e.mouse && untilRow >= 0 && FindKeyRowByScan(e.scan, e.extended) == untilRow) {
                stop = e.message == kMsgKeyUp;
                continue;
            }
            if (e.mouse)
                recorder.RecordMouse(list, RecordPlacement::Append, e.message, e.x, e.y,
                                     e.mouseData);
            else
                recorder.RecordKey(list, RecordPlacement::Append, e.message, e.scan, e.extended);
        }
    }
    // Input is closed before the file is written; the delays of the whole list are normalised
    // before saving.
    input.Close();
    if (store.SaveMacro(list.NormaliseDelays()) != 1)
        return context.Fail(kExitFailed, "the macro file could not be written");
    return kExitOk;
}

}  // namespace

// The six action words that RunMacroEdit handles.
bool IsMacroEditAction(const std::string& action) {
    for (const char* a : {"show", "add", "rename", "delete", "export", "record"})
        if (action == a) return true;
    return false;
}

int RunMacroEdit(Context& context, const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    if (args.empty() || !ParseArguments({args.begin() + 1, args.end()},
                                        {"seconds", "until", "delays", "fixed"}, {}, a, error))
        return context.Fail(kExitUsage, error.empty() ? kUsage : error);
    const std::string& action = args[0];
    // add, show, delete and record take one word after the action, either the macro or the new
    // name; rename and export take two.
    const size_t words = action == "add" || action == "show" || action == "delete" ? 1
                         : action == "record"                                      ? 1
                                                                                   : 2;
    // Only record accepts options.
    if (a.words.size() != words || (action != "record" && !a.options.empty()))
        return context.Fail(kExitUsage, kUsage);

    Session session(context);
    int code = kExitOk;
    MacroStore store;
    DeviceModel* device = session.MacroDevice("macro", store, code);
    if (!device) return code;
    auto* macros = FindCapability<MacroCapability>(*device);

    if (action == "add") {
        // AddMacro returns the new macro's name, or an empty string when the list already holds
        // kMaxMacros; the new macro becomes the selected one.
        const std::string added = store.AddMacro();
        if (added.empty())
            return context.Fail(
                kExitFailed,
                "the list of " + std::to_string(MacroStore::kMaxMacros) + " macros is full");
        int index = store.GetSelectedMacro();
        // A new macro is "macro_N" first; the name asked for follows.
        if (added != a.words[0] && store.RenameMacro(a.words[0], index) != a.words[0]) {
            // After a failed rename the macro just added is still selected, so DeleteMacro removes
            // it rather than leaving a stray default-named macro.
            store.DeleteMacro();
            return context.Fail(kExitFailed,
                                "\"" + a.words[0] + "\" is blank or the name of another macro");
        }
        if (macros) macros->OnMacroListChanged();
        // Casting the stream to void gives this branch of the conditional the same void type as
        // PrintJson.
        context.json ? context.PrintJson(MacroJson(store, index))
                     : void(context.out << MacroText(store, index));
        return kExitOk;
    }

    const int index = FindMacro(store, a.words[0]);
    if (index < 0) return context.Fail(kExitFailed, "no macro \"" + a.words[0] + "\"");
    // rename, delete, export and record all act on the selected macro, so it is selected first.
    store.SelectMacro(index);
    if (action == "rename") {
        int renamed = -1;
        const std::string result = store.RenameMacro(a.words[1], renamed);
        // The store refused the name when the result is empty or "IsEmpty".
        if (result.empty() || result == "IsEmpty")
            return context.Fail(kExitFailed,
                                "\"" + a.words[1] + "\" is blank or the name of a macro already");
        if (macros) macros->OnMacroListChanged();
    } else if (action == "delete") {
        // Keys on the macro, in every profile, go back to their defaults; later macros move
        // up one place and their keys follow.
        const int repaired = macros ? macros->RepairKeysAfterMacroDeletion(index) : 0;
        // DeleteMacro runs after the repair, which still needs index to name the macro being
        // removed; without a macro capability, 0 repaired profiles are reported.
        store.DeleteMacro();
        if (macros) macros->OnMacroListChanged();
        Json::Value v(Json::objectValue);
        v["deleted"] = index;
        v["profilesRepaired"] = repaired;
        if (context.json) {
            context.PrintJson(v);
        } else {
            context.out << "macro " << index << " deleted";
            if (repaired)
                context.out << "; keys repaired in " << repaired << " profile"
                            << (repaired == 1 ? "" : "s");
            context.out << "\n";
        }
        return kExitOk;
    } else if (action == "export") {
        if (store.ExportMacro(a.words[1]) != 1)
            return context.Fail(kExitFailed, a.words[1] + ": could not be written");
    } else if (action == "record") {
        if ((code = Record(context, store, a)) != kExitOk) return code;
    }
    context.json ? context.PrintJson(MacroJson(store, index))
                 : void(context.out << MacroText(store, index));
    return kExitOk;
}

}  // namespace tavro::commands
