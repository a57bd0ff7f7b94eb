// SPDX-License-Identifier: GPL-2.0-or-later
// Profile documents, custom light lists and effects as a user may have edited them: loaded by
// every kind of profile, read through every getter, turned into device records and saved.

#include "core/devices/KeyboardData.h"
#include "core/devices/MouseData.h"
#include "core/macros/MacroEvent.h"
#include "core/platform/Files.h"
#include "core/profiles/DefaultData.h"
#include "core/profiles/JsonFile.h"
#include "core/profiles/Profiledata.h"
#include "fuzz/FuzzSupport.h"

using namespace tavro;

namespace {

fuzz::Scratch scratch;

// Loads the document (and the light list) into one kind of profile and reads everything.
template <typename Profile>
Profile& LoadAll(Profile& p, const std::string& folder) {
    p.SetDefaultPath(folder + "default.Json");
    p.SetDocumentPath(folder + "profile.Json");
    p.SetLightListPath(folder + "kesto_light.config");
    p.LoadDocument(p.GetDocumentPath());
    p.LoadSideDocument(folder + "side.Json");
    p.LoadLightList(p.GetLightListPath());
    p.GetLightInfo();
    p.GetAudioLightInfo();
    p.GetLightList();
    p.GetCustomEffect();
    p.GetKeyList();
    p.GetSideKeyList();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = scratch.Fresh("profile");
    const std::string_view text = fuzz::Text(data, size);
    // The input is every document of the folder; its effects are named "E".
    for (const char* name :
         {"default.Json", "profile.Json", "side.Json", "kesto_light.config", "E.light"})
        fuzz::PutFile(folder + name, text);

    CKeyboardProfiledata keyboard;
    LoadAll(keyboard, folder);
    const KeyboardSettings settings = KeyboardSettings::FromWords(keyboard.GetSystemStages());
    const int group = keyboard.GetCustomGroup();
    FUZZ_CHECK(group >= 0 && group < CKeyboardProfiledata::kCustomGroups);
    FUZZ_CHECK(keyboard.GetCustomColors(group, 170).size() == 170);
    keyboard.SetKeyList(keyboard.GetKeyList());
    EncodeKeyboardRecord(KeyboardRecord{}, 0, keyboard.GetLightInfo(), settings, {1, 2, 3});
    keyboard.Save();

    CMouseProfiledata mouse;
    LoadAll(mouse, folder);
    MouseRecordInput in;
    in.light = mouse.GetLightInfo();
    in.stages = mouse.GetDpiStages();
    in.activeStage = mouse.GetActiveStage();
    in.words = mouse.GetMouseSystemStages();
    in.presets = mouse.GetCorrectInfo();
    EncodeMouseRecord(in);
    mouse.SetDpiStages(in.stages);
    mouse.Save();

    CHs6533Profiledata headset;
    LoadAll(headset, folder);
    headset.GetSystemSetStages();
    EqBands bands{};
    for (int type = -1; type <= kCustomEqType + 1; ++type)
        headset.GetEqValues(type, bands);
    for (int index = -1; index < 8; ++index)
        headset.GetCustomEqValues(index);
    headset.GetCustomEqNames();
    headset.Save();

    // The parts of the default documents that are read from a parsed value.
    Json::Value root;
    if (JsonFile::Parse(std::string(text), root)) {
        for (int index = 0; index < 4; ++index) {
            std::vector<LightMode> modes;
            std::vector<std::string> names;
            ReadLightModes(root, index, modes);
            ReadAreaLightNames(root, index, names);
            LightModeIndexOfCode(modes, 19);
        }
        for (const MacroEvent& e : EventsOf(root))
            e.DelayMs();
    }
    return 0;
}
