// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <vector>

#include "core/profiles/ProfileRecords.h"

namespace tavro {

class CBasicProfiledata;
class ProfileList;

// True when a key of the list is assigned to macro `index`.
bool UsesMacro(const std::vector<KeyListEntry>& keys, int index);

// Macro `deleted` left the macro list, and the macros after it moved up one place: keys on the
// deleted macro take their default code, keys on a later macro follow it. True when a key
// changed.
bool RepairMacroIndexes(std::vector<KeyListEntry>& keys, int deleted);

// Applies the repair to every profile of a device. The selected profile's keys are the device's
// own list (`deviceKeys`), repaired in place, handed to the profile document's SetKeyList and
// saved;
// every other profile is loaded as the side document, repaired and saved to its file. Returns
// the number of profiles whose keys changed.
int RepairProfilesAfterMacroDeletion(CBasicProfiledata& profile, ProfileList& profiles,
                                     std::vector<KeyListEntry>& deviceKeys, int deleted);

}  // namespace tavro
