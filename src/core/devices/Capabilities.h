// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/devices/FireKeys.h"
#include "core/devices/KeyboardData.h"
#include "core/devices/MouseData.h"
#include "core/profiles/ProfileRecords.h"

// What only some device kinds can do, as small interfaces the kinds implement. An owner finds
// one with FindCapability and does without when the device has none. Like every model
// operation, those that send something run on the device's command worker; the others read or
// change the model's state under its state lock.

namespace tavro {

class DeviceModel;

// A table of key assignments (keyboard, mouse).
class KeyTableCapability {
  public:
    // A key position's code into the key list and the profile, saved. 1 done.
    virtual int SetKeyCode(int position, uint32_t code) = 0;
    virtual int RestoreKeyDefault(int position) = 0;
    virtual std::vector<KeyListEntry> GetKeyListCopy() const = 0;
    // The key table built from `keys` (the current list: DownloadCurrentKeyTable) sent as
    // table `tableIndex`. 1 sent.
    virtual int DownloadKeyTable(int tableIndex, std::vector<KeyListEntry> keys) = 0;
    virtual int DownloadCurrentKeyTable(int tableIndex) = 0;
    // The key position of a slot of the device's key table (the first one), or -1.
    virtual int PositionOfSlot(int slot) const = 0;

  protected:
    ~KeyTableCapability() = default;
};

// Macros kept on the device (keyboard, mouse).
class MacroCapability {
  public:
    // The macros the key list uses, in the order the device's block holds them.
    virtual std::vector<int> GetUsedMacros() = 0;
    // 0 sent or nothing to send, -1 not built or not sent, k > 0 the block is k - 1 units of
    // 4 bytes too long for the device.
    virtual int DownloadMacros(std::vector<int> macros) = 0;
    // The macro list of the device's folder changed: keys of vanished macros go back to their
    // defaults.
    virtual void OnMacroListChanged() = 0;
    // Macro `deleted` left the list and the later ones moved up: the keys of every profile
    // follow (keys on the deleted macro take their defaults), the selected profile's through
    // the device's own key list. The number of profiles whose keys changed.
    virtual int RepairKeysAfterMacroDeletion(int deleted) = 0;

  protected:
    ~MacroCapability() = default;
};

// DPI stages, polling rate and pointer settings (mouse).
class DpiCapability {
  public:
    virtual std::vector<DpiStage> GetStageList() const = 0;
    virtual int ActiveDpiStage() const = 0;
    virtual int SelectDpiStage(int stage) = 0;
    virtual int SetDpiStagePosition(int stage, int position) = 0;
    virtual int SetDpiStageValue(int stage, int dpi) = 0;
    virtual int EnableDpiStage(int stage, bool on) = 0;
    virtual bool CanDisableDpiStage(int stage) const = 0;
    // Stage i's colour (the stage list grows to reach it). 1 sent.
    virtual int SetDpiStageColour(int stage, uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual DpiScale GetDpiScale() const = 0;
    virtual int DpiOfStage(int stage) const = 0;
    virtual int PollingRate() const = 0;
    virtual int SelectPollingRate(int rate) = 0;
    virtual MouseSystemWords GetMouseWords() const = 0;
    virtual void SetMouseWords(uint32_t word0, uint32_t word1, uint32_t word2) = 0;
    // The pointer settings of the profile. They are kept and saved, not sent: the mouse's
    // record has no place for them. The setter refuses (0) a value outside RangeOf.
    virtual int GetPointerSetting(PointerSetting setting) const = 0;
    virtual int SetPointerSetting(PointerSetting setting, int value) = 0;
    // The desktop's size, which the settings record carries.
    virtual void SetScreenSize(int width, int height) = 0;
    // A tool has no desktop to measure: the size the mouse's record holds stays.
    virtual void KeepDeviceScreenSize() = 0;
    // The polling rate option the mouse runs, -1 before its record was read.
    virtual int DevicePollingRate() const = 0;

  protected:
    ~DpiCapability() = default;
};

// The four fire-key guns (mouse).
class FireKeyCapability {
  public:
    virtual FireKeyFiles FireKeys() const = 0;
    // 1 sent.
    virtual int DownloadShootData() = 0;

  protected:
    ~FireKeyCapability() = default;
};

// The keyboard's switches and rates (polling rate, sleep, key locks, repeat).
class SystemSettingsCapability {
  public:
    virtual KeyboardSettings GetSystemSettings() const = 0;
    // Into the model and the profile (not saved, not sent).
    virtual void SetSystemSettings(const KeyboardSettings& settings) = 0;
    // Into the model and the profile, saved, and sent when the device is connected: 1 sent, 0
    // kept in the profile only (not connected, or the device's record was not read yet).
    virtual int ChangeSystemSettings(const KeyboardSettings& settings) = 0;

  protected:
    ~SystemSettingsCapability() = default;
};

// Colours of single keys in the per-key colour mode (keyboard). The keyboard keeps one table of
// per-key colours for each custom group; the profile keeps the groups' colours. On the keyboard
// a key shows one of the palette's swatch colours, or none: a colour that is no swatch's shows
// as the first swatch.
class PerKeyColourCapability {
  public:
    // Which swatch of the lighting editor's palette a colour is (0-12, 0 also when none). It
    // is called on the command worker. Without one the keyboard's swatches (kSwatchColours).
    using SwatchFinder = std::function<int(uint8_t red, uint8_t green, uint8_t blue)>;
    virtual void SetSwatchFinder(SwatchFinder finder) = 0;
    // The profile's current custom group (saved).
    virtual void SelectCustomGroup(int group) = 0;
    // The current group's colours become the lights' and, in the per-key colour mode, the
    // keyboard's table of the group. 1 sent.
    virtual int LoadCustomGroupColors() = 0;
    // The custom group chosen in the editor: the profile's and the light record's (saved, the
    // record sent), and its colours the lights' and the keyboard's. 1 sent.
    virtual int ChooseCustomGroup(int group) = 0;
    // Every key light takes the light record's colour (on) or goes dark (off); a selected
    // group (not -1) keeps the colours (saved), and in the per-key colour mode the keyboard
    // shows them.
    virtual void FillCustomColors(bool on, int selectedGroup) = 0;
    // In the per-key colour mode: the lights' colours as the keyboard's table of the record's
    // group. 1 sent, 0 in another mode or not taken.
    virtual int FillSwatchTable() = 0;
    // Key lights clicked on the picture in the per-key colour mode take the light record's
    // colour; a selected group (not -1) keeps them (saved) and the keyboard shows them. 1
    // done, 0 in another mode (nothing changes) or when the keyboard did not take the table.
    virtual int ClickCustomKeys(const std::vector<int>& lights, int selectedGroup) = 0;
    int ClickCustomKey(int light, int selectedGroup) {
        return ClickCustomKeys({light}, selectedGroup);
    }
    // In custom group `group` of the profile (saved), in any mode, the lights take `colour`
    // (black: dark); the keyboard's table of the group is sent, and the lights show them when
    // the keyboard shows the group. 1 sent, 0 not connected or not taken, -1 bad group.
    virtual int PaintCustomKeys(const std::vector<int>& lights, LightColor colour, int group) = 0;
    // The record's group's colours as a colour frame into the keyboard's table. 1 sent.
    virtual int DownloadCustomColors() = 0;

  protected:
    ~PerKeyColourCapability() = default;
};

// The capability `C` of a device, or null when its kind has none.
template <class C>
C* FindCapability(DeviceModel& device) {
    return dynamic_cast<C*>(&device);
}
template <class C>
const C* FindCapability(const DeviceModel& device) {
    return dynamic_cast<const C*>(&device);
}

}  // namespace tavro
