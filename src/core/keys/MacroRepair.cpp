// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/keys/MacroRepair.h"

#include "core/keys/AssignmentCode.h"
#include "core/profiles/ProfileList.h"
#include "core/profiles/Profiledata.h"

namespace tavro {

bool UsesMacro(const std::vector<KeyListEntry>& keys, int index) {
    // True when any entry is a macro code whose high byte is `index`.
    for (const KeyListEntry& e : keys)
        if (IsMacroCode(e.Type) && e.High == index) return true;
    return false;
}

bool RepairMacroIndexes(std::vector<KeyListEntry>& keys, int deleted) {
    // With `deleted` = 2: a key on macro 2 returns to its default, a key on macro 4 moves to 3,
    // and a key on macro 1 is untouched.
    bool changed = false;
    for (KeyListEntry& e : keys) {
        if (!IsMacroCode(e.Type)) continue;
        if (e.High == deleted) {
            e.RestoreDefault();
            changed = true;
        } else if (e.High > deleted) {
            --e.High;
            changed = true;
        }
    }
    return changed;
}

int RepairProfilesAfterMacroDeletion(CBasicProfiledata& profile, ProfileList& profiles,
                                     std::vector<KeyListEntry>& deviceKeys, int deleted) {
    int changed = 0;
    const int selected = profiles.GetSelectedIndex();
    const int count = profiles.GetProfileCount();
    for (int i = 0; i < count; ++i) {
        const std::string path = profiles.GetProfilePath(i);
        // The selected profile is skipped because its keys are `deviceKeys`, handled below.
        // Profiles without a path are skipped too.
        if (i == selected || path.empty()) continue;
        // One profile object is reused as the side document for each file. Only files whose keys
        // changed are saved.
        profile.LoadSideDocument(path);
        std::vector<KeyListEntry> keys = profile.GetSideKeyList();
        if (!RepairMacroIndexes(keys, deleted)) continue;
        profile.SetSideKeyList(keys);
        profile.SaveSideDocument(path);
        ++changed;
    }
    if (RepairMacroIndexes(deviceKeys, deleted)) {
        // Saved at once: the macro list has already changed on disk.
        profile.SetKeyList(deviceKeys);
        profile.Save();
        ++changed;
    }
    return changed;
}

}  // namespace tavro
