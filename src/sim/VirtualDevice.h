// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/hid/VirtualHidBackend.h"

namespace tavro {

enum class SimKind { Keyboard, Mouse, MousePad, Headset };
enum class SimRoute { Cable = 0, Receiver = 1 };

// The storage areas of a device, each addressed by the offsets of its commands.
enum class SimArea {
    Info,         // 34 bytes, CMD_READ_INFO
    Params,       // active profile byte at 0 and the profile records, CMD_READ/WRITE_PARAMS
    KeyTable,     // CMD_READ_KEYMAP, CMD_WRITE_KEYMAP
    KeyTable2,    // CMD_WRITE_KEYMAP2
    LightMap,     // one byte per key-table slot: its light-frame position, CMD_READ_LIGHT_MAP
    LightTables,  // per-slot light tables at slot x 512, CMD_WRITE_LIGHT_TABLE
    LightFrame,   // the last live frame, CMD_LIGHT_FRAME
    Macros,       // macro memory, CMD_WRITE_MACROS
    FireKeys,     // fire-key data, CMD_WRITE_SHOOT
    Status,       // 6 bytes: battery, charge state, -, -, -, phone (pad), CMD_READ_STATUS
};
inline constexpr int kSimAreaCount = 10;
const char* SimAreaName(SimArea area);  // the key of the area in the state file
const char* SimKindName(SimKind kind);  // "keyboard", "mouse", "pad", "headset"
bool ParseSimKind(const std::string& name, SimKind& kind);

// One report the device received on its command collection.
struct SimRequest {
    SimRoute route = SimRoute::Cable;
    std::vector<uint8_t> bytes;
};

// Faults for tests, counted in requests from the moment they are injected (1 = the next).
struct SimFault {
    enum class Type {
        DropReply,       // carried out, never answered
        DelayReply,      // carried out, answered after delayMs
        FailWrite,       // the request cannot be written: the connections open at that moment
                         // refuse every write from then on (reopening the interface helps)
        StatusFF,        // answered with status 0xFF, not carried out
        StatusFE,        // answered with status 0xFE, not carried out
        ForeignCommand,  // carried out, answered with command byte `command`
    };
    Type type = Type::DropReply;
    int request = 1;
    int delayMs = 0;
    uint8_t command = 0x55;
};

// A virtual keyboard, mouse, mouse pad or headset behind the virtual HID backend. It serves its
// HID nodes exactly as a real device is seen through hidraw: the same interfaces, report
// descriptors and reports, one thread answering the command reports of every connection, and
// input reports sent to every open connection of a node.
//
// Requests are checked as the firmware does: report ID 4 and 64 bytes (anything else is
// ignored), the checksum (status 0xFF), writes of tables, records, macros and fire-key data only
// between CMD_BEGIN and CMD_END (status 0xFF), and offset plus length within the area (status
// 0xFE). A refused chunk writes nothing. Nothing is ever sent without a request, except the
// event reports asked for through the event functions.
class VirtualDevice {
  public:
    // A device with its cable plugged in (and its receiver, if it has one, not).
    static std::unique_ptr<VirtualDevice> Create(SimKind kind,
                                                 std::shared_ptr<VirtualHidBackend> backend);
    ~VirtualDevice();
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

    SimKind Kind() const;
    uint16_t VendorId() const;
    uint16_t ProductId(SimRoute route) const;  // 0 for a route the device does not have
    bool HasReceiver() const;

    // Hot-plug: the route's HID nodes appear in or vanish from enumeration; open connections of
    // a vanished node fail at once.
    void Plug(SimRoute route);
    void Unplug(SimRoute route);
    bool Plugged(SimRoute route) const;
    // Switching the wireless device off: the receiver stays, answers every command with 0xAA
    // and reports the device not linked.
    void SetPoweredOn(bool on);
    bool PoweredOn() const;
    // A device that hangs: it takes every command report and never answers one (nor carries
    // it out), until answering is switched on again.
    void SetAnswering(bool on);
    // Nodes the user may not open (no udev rule): they are listed and described, and every
    // open for reading or writing fails with EACCES.
    void SetDenied(bool denied);
    // The interface paths of a plugged route (empty otherwise).
    std::string CommandPath(SimRoute route) const;
    std::string EventPath(SimRoute route) const;

    // Event reports on the event collection, over the cable when plugged, else over the
    // receiver while the device is on. False when no route carries them.
    bool SendEvent(uint16_t code);
    bool PressKey(int slot);    // 1280 + slot
    bool ReleaseKey(int slot);  // 1536 + slot
    // Profile switched on the device: the active-profile byte changes, then 0x1000 | profile.
    bool SwitchProfile(int profile);
    // Profile and a record value switched together (0x1100 | value << 4 | profile): the
    // keyboard's record byte 17, the mouse's active DPI stage (record byte 12).
    bool SwitchProfileAndValue(int profile, int value);

    void SetBattery(uint8_t level, uint8_t chargeState);
    void SetPhone(uint8_t phone);  // mouse pad: 1 iPhone, 2 Samsung, 3 other

    // Storage, as the wire wrote it.
    std::vector<uint8_t> Area(SimArea area) const;
    size_t AreaSize(SimArea area) const;  // 0 when the device has no such area
    bool SetArea(SimArea area, const std::vector<uint8_t>& bytes);  // sizes must match
    uint8_t ActiveProfile() const;
    bool LightControlTaken() const;  // CMD_LIGHT_CONTROL received
    bool SessionOpen() const;        // between CMD_BEGIN and CMD_END

    // Every command report received, in order, and how many were refused as malformed or out
    // of protocol (bad checksum, unknown command, write outside a session, END without BEGIN).
    std::vector<SimRequest> Requests() const;
    void ClearRequests();
    // Waits until at least `count` requests were received (since the last ClearRequests).
    bool WaitForRequests(size_t count, int timeoutMs) const;
    int ProtocolErrors() const;

    void InjectFault(const SimFault& fault);
    void ClearFaults();

    // The device's memory as a JSON document (see src/sim/README.md), and back. Loading checks
    // the whole document before changing anything.
    std::string StateJson() const;
    bool LoadStateJson(const std::string& text, std::string* error = nullptr);
    // When set, the state is written there (atomically) after every CMD_END, every light
    // table write and when the device is destroyed.
    void SetStateFile(const std::string& path);
    bool SaveState(std::string* error = nullptr) const;

    struct Impl;

  private:
    explicit VirtualDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavro
