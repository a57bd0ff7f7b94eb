// SPDX-License-Identifier: GPL-2.0-or-later
// A device's macro folder as it may be found: the input is macro.config, then (after a NUL
// byte) the file of macro "M" and of an import, then the four fire-key guns. The macro list is
// read, edited and built into the macro block; the guns are read, written and built into the
// fire-key block.

#include "core/devices/FireKeys.h"
#include "core/macros/MacroBlocks.h"
#include "core/macros/MacroStore.h"
#include "core/platform/Files.h"
#include "fuzz/FuzzSupport.h"

using namespace tavro;

namespace {
fuzz::Scratch scratch;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = scratch.Fresh("macros");
    const std::string defaults = scratch.Fresh("defaults");
    const std::string other = scratch.Fresh("other");
    const std::vector<std::string_view> parts = fuzz::Parts(data, size, 3);
    fuzz::PutFile(folder + "macro.config", parts[0]);
    fuzz::PutFile(folder + "M.mac", parts[1]);
    fuzz::PutFile(other + "import.mac", parts[1]);
    for (int gun = 0; gun < FireKeyFiles::kGuns; ++gun) {
        fuzz::PutFile(folder + FireKeyFileName(gun), parts[2]);
        fuzz::PutFile(defaults + FireKeyFileName(gun), parts[2]);
    }

    const std::vector<MacroInfo> macros = ReadMacroList(folder);
    for (const MacroInfo& m : macros)
        FUZZ_CHECK(m.guid.empty() || IsPlainFileName(m.guid));
    std::vector<int> all;
    for (size_t i = 0; i < macros.size() && i < 64; ++i)
        all.push_back(int(i));
    std::vector<uint8_t> block;
    if (BuildMacroBlock(folder, all, 4096, block) == 0 && !block.empty())
        FUZZ_CHECK(block.size() <= 4096);

    MacroStore store;
    store.SetDataFolder(folder);
    store.LoadMacroList();
    for (int i = 0; i < int(store.Macros().size()) && i < 64; ++i) {
        const std::string path = store.MacroPath(i);
        FUZZ_CHECK(path.empty() || path.rfind(folder, 0) == 0);
        for (const MacroEvent& e : store.LoadEvents(i)) {
            uint8_t encoded[4];
            EncodeEvent(e, encoded);
        }
    }
    store.SelectMacro(0);
    const std::vector<MacroEvent> events = store.LoadEvents(0);
    store.SaveMacro(events);
    store.ExportMacro(other + "export.mac");
    store.AddMacro();
    store.ImportMacro(other + "import.mac");
    int index = -1;
    store.RenameMacro("Burst", index);
    store.DeleteMacro();

    FireKeyFiles guns(folder, defaults);
    guns.EnsureGuns();
    Bullet bullet;
    for (int gun = 0; gun < FireKeyFiles::kGuns; ++gun) {
        for (int b = 0; b < FireKeyFiles::kBullets && guns.ReadBullet(gun, b, bullet); ++b) {
            FUZZ_CHECK(bullet.x >= 0 && bullet.y >= 0);
        }
        guns.BulletCount(gun);
    }
    guns.WriteBullet(1, 3, Bullet{true, 7, false, 9, 40});
    BuildFireKeyBlock(folder, block);
    return 0;
}
