// SPDX-License-Identifier: GPL-2.0-or-later
// ProfileList.ini as it may be found: read, repaired, and driven through every operation.
// Whatever the list holds, the files it names stay in the device's folder.

#include "core/platform/Files.h"
#include "core/profiles/ProfileList.h"
#include "fuzz/FuzzSupport.h"

using namespace tavro;

namespace {

fuzz::Scratch scratch;

void CheckSelection(const ProfileList& list, const std::string& folder) {
    const std::string& uuid = list.GetCurrentUuid();
    FUZZ_CHECK(uuid.empty() || IsPlainFileName(uuid));
    FUZZ_CHECK(uuid.empty() || list.DocumentPath(uuid).rfind(folder, 0) == 0);
    FUZZ_CHECK(list.GetSelectedIndex() < int(list.GetNames().size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = scratch.Fresh("list");
    const std::string other = scratch.Fresh("other");
    fuzz::PutFile(folder + "ProfileList.ini", fuzz::Text(data, size));
    fuzz::PutFile(other + "import.json", fuzz::Text(data, size));
    fuzz::PutFile(other + "default.Json", R"({"Device":[{"LightInfo":{"SelectItem":1}}]})");

    ProfileList list;
    list.SetDeviceKind(size ? (data[0] & 1 ? 7 : 1) : 1);  // the headset keeps its equalisers
    list.SetPaths(folder, other + "default.Json");
    list.InitProfiles();
    CheckSelection(list, folder);
    const int count = list.GetProfileCount();
    for (int i = 0; i < count && i < 64; ++i) {
        const std::string path = list.GetProfilePath(i);
        FUZZ_CHECK(path.empty() || path.rfind(folder, 0) == 0);
    }
    list.AddProfile();
    list.CopyProfile();
    list.RenameProfile("Arena");
    list.SelectProfile(1);
    list.ResetProfile();
    list.ExportProfile(other + "export.json");
    list.ImportProfile(other + "import.json");
    list.DeleteProfile();
    CheckSelection(list, folder);
    return 0;
}
