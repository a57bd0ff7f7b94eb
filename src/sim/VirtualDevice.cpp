// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/VirtualDevice.h"

#include <cerrno>

#include <json/json.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "core/hid/HidPath.h"
#include "core/platform/Diagnostics.h"
#include "core/platform/Files.h"
#include "core/platform/WorkerThread.h"
#include "core/protocol/CommandReport.h"
#include "core/protocol/RecordLayout.h"
#include "sim/SimTables.h"

namespace tavro {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kReportSize = CommandReport::kSize;
constexpr uint8_t kStatusOk = 0x00;
constexpr uint8_t kNoLink = 0xAA;
constexpr int kProfiles = 16;
constexpr int kLightTableSlots = 8;
constexpr int kMacroUnits = 16;  // macro memory in 128-byte units

// These names are indexed by SimArea value and serve as keys in the state file and for
// SimAreaName, so their order must follow SimArea.
constexpr const char* kAreaNames[kSimAreaCount] = {
    "info",        "params",     "keyTable", "keyTable2", "lightMap",
    "lightTables", "lightFrame", "macros",   "fireKeys",  "status",
};

// What a device kind is made of.
struct Model {
    SimKind kind;
    uint16_t vendorId;
    uint16_t product[2];  // cable, receiver (0: none)
    uint16_t version;
    struct NodeSpec {
        int interfaceNumber;
        const std::vector<uint8_t>* descriptor;
        bool commands;  // the node with the command and event collections
    };
    std::vector<NodeSpec> nodes;
    // Byte size of each area. 0 means the kind has no such area, which Execute, SetArea and
    // LoadStateJson all treat as absent.
    std::array<size_t, kSimAreaCount> sizes;
    size_t recordStride;  // profile records in the parameter memory
    int valueByte;        // record byte set by a 0x11nn profile change; -1 none
    bool lightControl;    // accepts CMD_LIGHT_CONTROL
};

size_t& Size(std::array<size_t, kSimAreaCount>& sizes, SimArea area) {
    return sizes[static_cast<size_t>(area)];
}

Model MakeModel(SimKind kind) {
    // Model m{} zeroes every field, so product[1] stays 0 (no receiver) for the pad and the
    // headset. The headset also keeps every area size at 0 and lightControl false.
    Model m{};
    m.kind = kind;
    m.vendorId = 0x320F;
    m.version = 0x0105;
    m.valueByte = -1;
    auto& s = m.sizes;
    s.fill(0);
    switch (kind) {
        case SimKind::Keyboard:
            m.product[0] = 0x5055;
            m.product[1] = 0x5088;
            m.nodes = {{0, &kSimBootKeyboardDescriptor, false},
                       {1, &kSimCommandInterfaceDescriptor, true}};
            m.recordStride = keyboard_record::kStride;
            m.valueByte = keyboard_record::kValue;
            m.lightControl = true;
            Size(s, SimArea::Info) = 34;
            Size(s, SimArea::Params) = kProfiles * keyboard_record::kStride;
            Size(s, SimArea::KeyTable) = kSimKeyboardSlots * 3;
            Size(s, SimArea::KeyTable2) = kSimKeyboardSlots * 3;
            Size(s, SimArea::LightMap) = kSimKeyboardSlots;
            Size(s, SimArea::LightTables) = kLightTableSlots * 512;
            Size(s, SimArea::LightFrame) = kSimKeyboardSlots * 3;
            Size(s, SimArea::Macros) = kMacroUnits * 128;
            Size(s, SimArea::Status) = 6;
            break;
        case SimKind::Mouse:
            m.product[0] = 0x50EF;
            m.product[1] = 0x221D;
            m.nodes = {{0, &kSimMouseDescriptor, false},
                       {1, &kSimCommandInterfaceDescriptor, true}};
            m.recordStride = mouse_record::kStride;
            m.valueByte = mouse_record::kActiveStage;
            Size(s, SimArea::Info) = 34;
            Size(s, SimArea::Params) = kProfiles * mouse_record::kStride;
            Size(s, SimArea::KeyTable) = kSimMouseKeyCodes.size() * 3;
            Size(s, SimArea::Macros) = kMacroUnits * 128;
            Size(s, SimArea::FireKeys) = 4096;
            Size(s, SimArea::Status) = 6;
            break;
        case SimKind::MousePad:
            m.product[0] = 0x1004;
            m.nodes = {{0, &kSimBootKeyboardDescriptor, false},
                       {1, &kSimCommandInterfaceDescriptor, true}};
            m.recordStride = pad_record::kStride;
            Size(s, SimArea::Info) = 34;
            Size(s, SimArea::Params) = kProfiles * pad_record::kStride;
            Size(s, SimArea::Status) = 6;
            break;
        case SimKind::Headset:
            m.vendorId = 0x0C76;
            m.product[0] = 0x1630;
            m.version = 0x0100;
            m.nodes = {{3, &kSimHeadsetDescriptor, false}};
            break;
    }
    return m;
}

// A profile record's light part as the devices store it: mode code, brightness, speed as the
// device counts it, direction, multicolour, red, green, blue.
void PutLight(uint8_t* record, uint8_t mode, uint8_t red, uint8_t green, uint8_t blue) {
    // Brightness 4, speed 2, direction 0 and multicolour 1 are the same in every factory record;
    // only the mode and colour differ by kind.
    const uint8_t light[profile_record::kLightSize] = {mode, 4, 2, 0, 1, red, green, blue};
    std::memcpy(record + profile_record::kLight, light, sizeof light);
}

void FillFactory(const Model& m, std::array<std::vector<uint8_t>, kSimAreaCount>& areas) {
    auto area = [&](SimArea a) -> std::vector<uint8_t>& { return areas[size_t(a)]; };
    // Every area is zero-filled to its model size first, so areas a kind lacks end up empty. The
    // headset, with no information block, stops here.
    for (int i = 0; i < kSimAreaCount; ++i)
        areas[size_t(i)].assign(m.sizes[size_t(i)], 0);
    if (area(SimArea::Info).empty()) return;

    // Information block: device type, firmware version, profiles, key slots, macro memory,
    // protocol revision; the mouse adds its sensor and DPI scale.
    std::vector<uint8_t>& info = area(SimArea::Info);
    // The device type is the SimKind value plus one. The firmware version is stored low byte
    // first, so 0x0105 becomes 05 01.
    info[info_block::kDeviceType] = uint8_t(int(m.kind) + 1);
    info[info_block::kFirmware] = uint8_t(m.version & 0xFF);
    info[info_block::kFirmware + 1] = uint8_t(m.version >> 8);
    info[info_block::kProfiles] = kProfiles;
    info[info_block::kProtocolRevision] = 0x01;
    std::vector<uint8_t>& params = area(SimArea::Params);
    std::vector<uint8_t>& status = area(SimArea::Status);
    switch (m.kind) {
        case SimKind::Keyboard: {
            info[info_block::kKeySlots] = kSimKeyboardSlots;
            info[info_block::kMacroUnits] = kMacroUnits;
            info[info_block::kLightTables] = kLightTableSlots;
            for (int p = 0; p < kProfiles; ++p) {
                // Record p starts at p * recordStride and holds its own index in byte 0.
                uint8_t* r = params.data() + p * m.recordStride;
                r[profile_record::kByte0] = uint8_t(p);
                PutLight(r, 1, 0xFF, 0x00, 0x00);       // the wave
                r[keyboard_record::kSleepMinutes] = 5;  // sleep after 5 minutes
                r[keyboard_record::kPollingRate] = 3;   // polling rate option
            }
            // Byte 0 of the parameter memory is also the active profile that ActiveProfile and
            // SwitchProfile use; it is the same byte as record 0's index, so both read 0.
            params[0] = 0;  // active profile
            std::vector<uint8_t>& keys = area(SimArea::KeyTable);
            std::vector<uint8_t>& lightMap = area(SimArea::LightMap);
            for (int s = 0; s < kSimKeyboardSlots; ++s) {
                const int key = kSimKeyboardSlotKeys[size_t(s)];
                // An empty slot (-1) gets the placeholder code; every other slot gets the default
                // code of the key position wired to it.
                const std::array<uint8_t, 3> code = key >= 0 ? kSimKeyboardKeyCodes[size_t(key)]
                                                             : std::array<uint8_t, 3>{0x20, 0, 0};
                std::memcpy(keys.data() + 3 * s, code.data(), 3);
                // Each key its own light; Esc is light 17 and the volume-down key light 0.
                lightMap[size_t(s)] = key < 0 ? 0xFF : uint8_t(s == 0 ? 17 : s == 17 ? 0 : s);
            }
            // Level 85 and charge state 2 sit in the two bytes that SetBattery writes.
            status[0] = 85;
            status[1] = 2;
            break;
        }
        case SimKind::Mouse: {
            info[info_block::kKeySlots] = uint8_t(kSimMouseKeyCodes.size());
            info[info_block::kMacroUnits] = kMacroUnits;
            info[info_block::kSensor] = 0x25;  // sensor 0x3325: two-rate DPI scale
            info[info_block::kSensor + 1] = 0x33;
            info[info_block::kDpiStep] = 100;
            info[info_block::kMaxPosition] = 153;  // 26000 DPI
            info[info_block::kBaseDpi] = 200;
            const uint16_t stages[5] = {2, 6, 14, 30, 54};  // 400 ... 6400 DPI
            const uint8_t colours[5][3] = {
                {0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}, {0xFF, 0xFF, 0}, {0xFF, 0, 0xFF}};
            for (int p = 0; p < kProfiles; ++p) {
                using namespace mouse_record;
                uint8_t* r = params.data() + p * m.recordStride;
                r[profile_record::kByte0] = uint8_t(p);
                PutLight(r, 0, 0x00, 0xFF, 0x00);
                r[kPollingRate] = 3;  // polling rate option
                r[kActiveStage] = 1;
                for (int i = 0; i < 5; ++i) {
                    uint8_t* st = r + kStages + kStageSize * i;
                    st[kStageEnabled] = 1;
                    // Each stage value goes into both X and Y, low byte first: 54 becomes 36 00.
                    st[kStageX] = st[kStageY] = uint8_t(stages[i] & 0xFF);
                    st[kStageX + 1] = st[kStageY + 1] = uint8_t(stages[i] >> 8);
                    std::memcpy(st + kStageColour, colours[i], 3);
                }
                r[kByte59] = 1;
            }
            params[0] = 0;
            std::vector<uint8_t>& keys = area(SimArea::KeyTable);
            for (size_t s = 0; s < kSimMouseSlotKeys.size(); ++s)
                std::memcpy(keys.data() + 3 * s, kSimMouseKeyCodes[kSimMouseSlotKeys[s]].data(), 3);
            status[0] = 85;
            status[1] = 2;
            break;
        }
        case SimKind::MousePad:
            for (int p = 0; p < kProfiles; ++p) {
                uint8_t* r = params.data() + p * m.recordStride;
                r[profile_record::kByte0] = uint8_t(p);
                PutLight(r, 0, 0x00, 0x00, 0xFF);
            }
            params[0] = 0;
            status[0] = 100;  // powered by its cable
            break;
        case SimKind::Headset:
            break;
    }
}

// Each byte becomes two lowercase digits, high nibble first.
std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Odd lengths fail, and both letter cases are accepted. On failure `out` holds a partial result,
// which callers discard.
bool FromHex(const std::string& text, std::vector<uint8_t>& out) {
    if (text.size() % 2) return false;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.resize(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

struct Access {
    uint8_t command;
    SimArea area;
    bool write;
    bool framed;  // only between CMD_BEGIN and CMD_END
};
// Execute looks commands up here. Framed writes need an open CMD_BEGIN session, while light tables
// and light frames may be written at any time.
constexpr Access kAccess[] = {
    {kCmdReadInfo, SimArea::Info, false, false},
    {kCmdReadParams, SimArea::Params, false, false},
    {kCmdWriteParams, SimArea::Params, true, true},
    {kCmdReadKeymap, SimArea::KeyTable, false, false},
    {kCmdWriteKeymap, SimArea::KeyTable, true, true},
    {kCmdWriteKeymap2, SimArea::KeyTable2, true, true},
    {kCmdWriteLightTable, SimArea::LightTables, true, false},
    {kCmdLightFrame, SimArea::LightFrame, true, false},
    {kCmdWriteMacros, SimArea::Macros, true, true},
    {kCmdWriteShoot, SimArea::FireKeys, true, true},
    {kCmdReadStatus, SimArea::Status, false, false},
    {kCmdReadLightMap, SimArea::LightMap, false, false},
};

// The checksum goes into bytes 1 and 2, low byte first; any byte changed afterwards needs another
// Seal.
void Seal(uint8_t* report) {
    const uint16_t sum = CommandChecksum(report);
    report[1] = uint8_t(sum & 0xFF);
    report[2] = uint8_t(sum >> 8);
}

}  // namespace

// One HID node of the device. The backend may still hold it after an unplug; from then on it
// refuses connections.
class SimNode final : public VirtualHidNode {
  public:
    // owner_ is guarded by mutex_, not by the device mutex. Connect holds mutex_ while it takes
    // the device mutex, so Unplug must not hold the device mutex when it calls Detach.
    SimNode(VirtualDevice::Impl* owner, HidNode node, SimRoute route, bool commands)
        : node(std::move(node)), route(route), commands(commands), owner_(owner) {}
    HidNode Describe() const override { return node; }
    int Connect(bool wantRead, bool wantWrite) override;
    void Detach() {
        std::lock_guard lock(mutex_);
        owner_ = nullptr;
    }

    const HidNode node;
    const SimRoute route;
    const bool commands;

  private:
    std::mutex mutex_;
    VirtualDevice::Impl* owner_;
};

struct VirtualDevice::Impl {
    // Each connection is the device's end of a socket pair, tied to the node it was opened on.
    struct Connection {
        int fd;
        const SimNode* node;
        bool dead = false;      // unplugged or closed by the program; closed by the thread
        bool readShut = false;  // FailWrite: the program can no longer write on it
    };
    // A reply held back by a DelayReply fault until `due`, then sent by Serve.
    struct Delayed {
        Clock::time_point due;
        const SimNode* node;
        std::array<uint8_t, kReportSize> report;
    };
    struct Armed {
        SimFault fault;
        // The value requestCount must reach for the fault to apply.
        uint64_t at;
    };

    Model model;
    std::shared_ptr<VirtualHidBackend> backend;

    // Guards every field below, for both the serving thread and callers on other threads.
    mutable std::mutex mutex;
    mutable std::condition_variable requestArrived;
    std::array<std::vector<uint8_t>, kSimAreaCount> areas;
    // The key each slot is wired to: what CMD_READ_KEYMAP reports, whatever was written since.
    std::vector<uint8_t> keyLayout;
    // Indexed by SimRoute value: 0 is the cable and 1 the receiver, as in Model::product.
    bool plugged[2] = {false, false};
    std::vector<std::shared_ptr<SimNode>> nodes[2];
    bool poweredOn = true;
    bool answering = true;
    bool denied = false;  // the user may not open the device's nodes
    bool session = false;
    bool lightControl = false;
    std::vector<Connection> connections;
    std::vector<Delayed> delayed;
    std::vector<Armed> faults;
    // Counts only answered requests; fault positions are measured in it.
    uint64_t requestCount = 0;
    // Every command report received, answered or not, kept for tests to inspect.
    std::vector<SimRequest> requests;
    int protocolErrors = 0;
    std::string stateFile;

    // An eventfd that wakes Serve's poll when connections, delayed replies or `stopping` change.
    int wakeFd = -1;
    bool stopping = false;
    std::thread thread;

    std::vector<uint8_t>& AreaRef(SimArea a) { return areas[size_t(a)]; }

    void Wake() {
        // Adds 1 to the eventfd counter, which Serve drains; a failed write is ignored.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    int Connect(const SimNode* node) {
        // A node that the backend still holds after an unplug is no longer listed for its route,
        // so it gets -1. A denied device fails with EACCES, as a node without permission would.
        std::lock_guard lock(mutex);
        const auto& list = nodes[int(node->route)];
        const bool live =
            std::any_of(list.begin(), list.end(), [&](const auto& n) { return n.get() == node; });
        if (!live) return -1;
        if (denied) {
            errno = EACCES;
            return -1;
        }
        int pair[2];
        // SOCK_SEQPACKET keeps each report a separate message. The program gets pair[0]; Serve
        // keeps pair[1] and is woken to poll it.
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0)
            return -1;
        connections.push_back({pair[1], node});
        Wake();
        return pair[0];
    }

    void Broadcast(const SimNode* node, const uint8_t* report, size_t length) {
        // Every open connection on the node gets a copy, so several readers see the same replies
        // and events.
        for (const Connection& c : connections) {
            // A full queue drops the report, as hidraw's ring does for a reader that lags.
            if (!c.dead && c.node == node)
                ::send(c.fd, report, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    }

    const SimNode* CommandNode(SimRoute route) const {
        for (const auto& n : nodes[int(route)])
            if (n->commands) return n.get();
        return nullptr;
    }

    const SimNode* EventNode() const {
        // The cable wins when both routes are plugged. Over the receiver, events flow only while
        // the device is powered on; with neither route, events are refused.
        if (plugged[0]) return CommandNode(SimRoute::Cable);
        if (plugged[1] && poweredOn) return CommandNode(SimRoute::Receiver);
        return nullptr;
    }

    bool SendEventLocked(uint16_t code) {
        const SimNode* node = EventNode();
        if (!node) return false;
        // Report ID, then the code low byte first: code 0x1123 is sent as 03 23 11.
        const uint8_t report[3] = {kSimEventReportId, uint8_t(code & 0xFF), uint8_t(code >> 8)};
        Broadcast(node, report, sizeof report);
        return true;
    }

    uint8_t Execute(const uint8_t* request, uint8_t* reply) {
        // The command is at byte 3, the length at 4 and the offset at 5-6, low byte first; data
        // starts at byte 8 in requests and replies.
        const uint8_t command = request[3];
        const size_t length = request[4];
        const size_t offset = size_t(request[5] | request[6] << 8);
        switch (command) {
            case kCmdBegin:
                session = true;
                return kStatusOk;
            case kCmdEnd:
                // An END without BEGIN is a protocol error. A matching END closes the session and
                // saves the state file.
                if (!session) break;
                session = false;
                SaveLocked();
                return kStatusOk;
            case kCmdLinkQuery:
                // A link query answers 0xFF in the first data byte.
                reply[8] = 0xFF;
                return kStatusOk;
            case kCmdLightControl:
                // Only models with lightControl accept this. It sets a flag that is saved with the
                // state.
                if (!model.lightControl) break;
                lightControl = true;
                return kStatusOk;
            default: {
                const Access* access = nullptr;
                for (const Access& a : kAccess)
                    if (a.command == command) access = &a;
                if (!access) break;
                std::vector<uint8_t>& area = AreaRef(access->area);
                if (area.empty()) break;  // this device has no such area
                // The range is checked before the session, so an out-of-range framed write outside
                // a session fails with FE, not FF. Example: the keyboard key table holds 114 * 3 =
                // 342 bytes; offset 330 with length 20 reaches 350 and fails.
                if (length > CommandReport::kMaxData || offset + length > area.size())
                    return kStatusFailFE;
                if (access->write && access->framed && !session) break;
                if (access->write) {
                    std::memcpy(area.data() + offset, request + 8, length);
                    // Light-table writes are not framed, so no CMD_END follows to save them; they
                    // are saved at once.
                    if (access->area == SimArea::LightTables) SaveLocked();
                } else {
                    // The program finds each key's slot by its default code, so the firmware
                    // answers a key-table read with its layout, not with the table it was given.
                    const std::vector<uint8_t>& from =
                        access->area == SimArea::KeyTable ? keyLayout : area;
                    std::memcpy(reply + 8, from.data() + offset, length);
                }
                return kStatusOk;
            }
        }
        // Unknown commands, missing areas, refused light control and writes that need a session
        // all end here as protocol errors.
        ++protocolErrors;
        return kStatusFailFF;
    }

    // The reply to one command report.
    void Respond(SimRoute route, const uint8_t* request, const SimFault* fault, uint8_t* reply) {
        // The reply echoes the request's command, length and offset. Its data bytes stay zero
        // unless a read fills them.
        std::memset(reply, 0, kReportSize);
        reply[0] = kSimCommandReportId;
        std::memcpy(reply + 3, request + 3, 4);  // command, length, offset
        // A powered-off device behind its receiver gives kNoLink in place of the command, leaves
        // the status at 0 and runs nothing.
        if (route == SimRoute::Receiver && !poweredOn) {
            reply[3] = kNoLink;  // the receiver alone answers: its device is unreachable
        } else if (!ChecksumMatches(request)) {
            // A bad checksum counts as a protocol error. Status faults answer without running the
            // command.
            ++protocolErrors;
            reply[7] = kStatusFailFF;
        } else if (fault && fault->type == SimFault::Type::StatusFF) {
            reply[7] = kStatusFailFF;
        } else if (fault && fault->type == SimFault::Type::StatusFE) {
            reply[7] = kStatusFailFE;
        } else {
            reply[7] = Execute(request, reply);
        }
        Seal(reply);
    }

    void HandleReport(int fd, const uint8_t* data, size_t length) {
        // Serve calls this without the lock held; it takes the lock itself.
        std::lock_guard lock(mutex);
        auto it = std::find_if(connections.begin(), connections.end(),
                               [&](const Connection& c) { return c.fd == fd; });
        // Reports on a connection already marked dead are dropped.
        if (it == connections.end() || it->dead) return;
        const SimNode* node = it->node;
        // Output reports of other collections (keyboard LEDs) need no answer.
        if (!node->commands || length != kReportSize || data[0] != kSimCommandReportId) return;

        // The request is recorded before the answering check, so a hung device still lists every
        // request and wakes WaitForRequests.
        requests.push_back({node->route, std::vector<uint8_t>(data, data + length)});
        requestArrived.notify_all();
        if (!answering) return;  // a hung device takes the report and does nothing
        // Numbering starts at 1 and counts only answered requests; a fault's `at` is compared with
        // it.
        const uint64_t number = ++requestCount;
        std::optional<SimFault> fault;
        // FailWrite entries are left to ApplyWriteFailures. At most one fault is taken per
        // request.
        for (auto f = faults.begin(); f != faults.end(); ++f) {
            if (f->at == number && f->fault.type != SimFault::Type::FailWrite) {
                fault = f->fault;
                faults.erase(f);
                break;
            }
        }
        std::array<uint8_t, kReportSize> reply;
        Respond(node->route, data, fault ? &*fault : nullptr, reply.data());
        using T = SimFault::Type;
        // ForeignCommand rewrites the command byte after the command has run, then seals again so
        // the checksum still matches.
        if (fault && fault->type == T::ForeignCommand) {
            reply[3] = fault->command;
            Seal(reply.data());
        }
        // A delayed or dropped reply has still been executed; only its delivery is held back or
        // skipped.
        if (fault && fault->type == T::DelayReply) {
            delayed.push_back(
                {Clock::now() + std::chrono::milliseconds(fault->delayMs), node, reply});
        } else if (!fault || fault->type != T::DropReply) {
            Broadcast(node, reply.data(), reply.size());
        }
        // Runs right after requestCount has grown, so a FailWrite due with the following request
        // strikes before the program can send it.
        ApplyWriteFailures();
    }

    // FailWrite faults due with the next request take effect now, before it can be written.
    void ApplyWriteFailures() {
        for (auto f = faults.begin(); f != faults.end();) {
            // A FailWrite due at requestCount + 1 shuts the read side of every live command
            // connection not already shut, then is removed.
            if (f->fault.type != SimFault::Type::FailWrite || f->at != requestCount + 1) {
                ++f;
                continue;
            }
            for (Connection& c : connections) {
                if (c.dead || !c.node->commands || c.readShut) continue;
                ::shutdown(c.fd, SHUT_RD);  // the program's end now refuses to send
                c.readShut = true;
            }
            f = faults.erase(f);
        }
    }

    // Each pass runs under the lock: it closes dead connections, sends due delayed replies and
    // finds the nearest due time. It then polls without the lock and reads and handles the reports
    // that arrived.
    void Serve() {
        std::vector<pollfd> fds;
        std::array<uint8_t, 8192> packet;
        for (;;) {
            int timeout = -1;
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
                // Only this thread closes device ends, so the descriptors polled below stay
                // valid even when the device is unplugged meanwhile.
                for (auto c = connections.begin(); c != connections.end();) {
                    if (c->dead) {
                        ::close(c->fd);
                        c = connections.erase(c);
                    } else {
                        ++c;
                    }
                }
                const auto now = Clock::now();
                for (auto d = delayed.begin(); d != delayed.end();) {
                    if (d->due <= now) {
                        Broadcast(d->node, d->report.data(), d->report.size());
                        d = delayed.erase(d);
                    } else {
                        // Rounding up keeps the wait above 0 while a reply is still a fraction of
                        // a millisecond away: 0.3 ms left gives a 1 ms timeout instead of a busy
                        // loop.
                        const auto left =
                            std::chrono::ceil<std::chrono::milliseconds>(d->due - now).count();
                        timeout = timeout < 0 ? int(left) : std::min(timeout, int(left));
                        ++d;
                    }
                }
                fds.clear();
                // Connections with their read side shut are left out, since recv would return 0 at
                // once and mark them dead, which would close the program's replies too.
                for (const Connection& c : connections)
                    if (!c.readShut) fds.push_back({c.fd, POLLIN, 0});
                // The eventfd always comes last; the checks below rely on that.
                fds.push_back({wakeFd, POLLIN, 0});
            }
            // Any poll error other than EINTR ends the thread.
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
            if (fds.back().revents) {
                uint64_t count;
                [[maybe_unused]] ssize_t n = ::read(wakeFd, &count, sizeof count);
            }
            // i + 1 < size leaves out the eventfd at the end.
            for (size_t i = 0; i + 1 < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                for (;;) {
                    // Each readable connection is drained until EAGAIN, since one wake-up may
                    // cover several reports.
                    const ssize_t n = ::recv(fds[i].fd, packet.data(), packet.size(), MSG_DONTWAIT);
                    if (n > 0) {
                        HandleReport(fds[i].fd, packet.data(), size_t(n));
                        continue;
                    }
                    // 0 means the program closed its end. The connection is marked dead and closed
                    // on the next pass.
                    if (n == 0 || (errno != EAGAIN && errno != EINTR)) MarkDead(fds[i].fd);
                    break;
                }
            }
        }
    }

    void MarkDead(int fd) {
        std::lock_guard lock(mutex);
        for (Connection& c : connections)
            if (c.fd == fd) c.dead = true;
    }

    std::string StateJsonLocked() const {
        // Areas the model lacks are left out. Each stored area is written as lowercase hex under
        // its name from kAreaNames.
        Json::Value root(Json::objectValue);
        root["format"] = 1;
        root["kind"] = SimKindName(model.kind);
        root["lightControl"] = lightControl;
        Json::Value stored(Json::objectValue);
        for (int i = 0; i < kSimAreaCount; ++i) {
            if (!areas[size_t(i)].empty()) stored[kAreaNames[i]] = ToHex(areas[size_t(i)]);
        }
        root["areas"] = stored;
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "  ";
        return Json::writeString(writer, root) + "\n";
    }

    bool SaveLocked(std::string* error = nullptr) const {
        // Without a state file nothing is written and the result is true. A failed write is logged
        // and reported through `error` when one is given.
        if (stateFile.empty()) return true;
        if (WriteFileAtomic(stateFile, StateJsonLocked())) return true;
        if (error) *error = "cannot write " + stateFile;
        DebugLogf("virtual %s: cannot write %s", SimKindName(model.kind), stateFile.c_str());
        return false;
    }
};

int SimNode::Connect(bool, bool) {
    std::lock_guard lock(mutex_);
    // owner_ is null after Detach, so a node left in the backend after an unplug refuses.
    return owner_ ? owner_->Connect(this) : -1;
}

// ---------------------------------------------------------------------------------------------

const char* SimAreaName(SimArea area) {
    return kAreaNames[size_t(area)];
}

const char* SimKindName(SimKind kind) {
    switch (kind) {
        case SimKind::Keyboard:
            return "keyboard";
        case SimKind::Mouse:
            return "mouse";
        case SimKind::MousePad:
            return "pad";
        case SimKind::Headset:
            return "headset";
    }
    // Reached only for a value outside the enum.
    return "";
}

bool ParseSimKind(const std::string& name, SimKind& kind) {
    for (SimKind k : {SimKind::Keyboard, SimKind::Mouse, SimKind::MousePad, SimKind::Headset}) {
        if (name == SimKindName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

std::unique_ptr<VirtualDevice> VirtualDevice::Create(SimKind kind,
                                                     std::shared_ptr<VirtualHidBackend> backend) {
    // Null without a backend, or when the eventfd cannot be made; both happen before the thread
    // starts.
    if (!backend) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->model = MakeModel(kind);
    impl->backend = std::move(backend);
    FillFactory(impl->model, impl->areas);
    // Copied before any state is loaded, so key-table reads keep answering the factory layout
    // whatever is loaded or written later.
    impl->keyLayout = impl->areas[size_t(SimArea::KeyTable)];
    impl->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->wakeFd < 0) return nullptr;
    Impl* raw = impl.get();
    // The thread gets the raw Impl pointer. Impl stays owned by the device, whose destructor joins
    // the thread before Impl goes.
    impl->thread = std::thread([raw] {
        SetThreadName("virtual device");
        raw->Serve();
    });
    std::unique_ptr<VirtualDevice> device(new VirtualDevice(std::move(impl)));
    // A new device starts plugged by cable.
    device->Plug(SimRoute::Cable);
    return device;
}

VirtualDevice::VirtualDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

VirtualDevice::~VirtualDevice() {
    // Unplugging both routes marks every connection dead. `stopping` is set and the state saved
    // under the lock, then Serve is woken and joined. Remaining descriptors are closed only after
    // the thread has ended, since until then it alone closes them.
    Unplug(SimRoute::Cable);
    Unplug(SimRoute::Receiver);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->SaveLocked();
    }
    impl_->Wake();
    impl_->thread.join();
    for (const auto& c : impl_->connections)
        ::close(c.fd);
    ::close(impl_->wakeFd);
}

SimKind VirtualDevice::Kind() const {
    return impl_->model.kind;
}
uint16_t VirtualDevice::VendorId() const {
    return impl_->model.vendorId;
}
uint16_t VirtualDevice::ProductId(SimRoute route) const {
    return impl_->model.product[int(route)];
}
bool VirtualDevice::HasReceiver() const {
    return impl_->model.product[1] != 0;
}

void VirtualDevice::Plug(SimRoute route) {
    const Model& m = impl_->model;
    const int r = int(route);
    // A route whose product ID is 0 cannot be plugged: the pad and the headset have no receiver. A
    // route already plugged is left as it is.
    if (!m.product[r]) return;
    std::vector<std::shared_ptr<SimNode>> made;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->plugged[r]) return;
        for (const Model::NodeSpec& spec : m.nodes) {
            // Each plug makes fresh node names, so a re-plugged device shows up as new nodes.
            HidNode node{VirtualHidBackend::MakeNodeName(),
                         m.vendorId,
                         m.product[r],
                         m.version,
                         spec.interfaceNumber,
                         *spec.descriptor};
            made.push_back(
                std::make_shared<SimNode>(impl_.get(), std::move(node), route, spec.commands));
        }
        impl_->nodes[r] = made;
        impl_->plugged[r] = true;
    }
    // Nodes are added to the backend only after the device lock is released.
    for (const auto& node : made)
        impl_->backend->AddNode(node);
}

void VirtualDevice::Unplug(SimRoute route) {
    const int r = int(route);
    // Unplugging takes three steps. Under the lock, the nodes are taken off the route. Outside it,
    // they are removed from the backend and detached, because Detach takes the node lock that
    // Connect holds while it takes the device lock. Locked again, their connections are hung up
    // and their delayed replies dropped.
    std::vector<std::shared_ptr<SimNode>> gone;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->plugged[r]) return;
        gone = std::move(impl_->nodes[r]);
        impl_->nodes[r].clear();
        impl_->plugged[r] = false;
    }
    for (const auto& node : gone) {
        impl_->backend->RemoveNode(node.get());
        node->Detach();  // waits for a Connect in progress
    }
    {
        std::lock_guard lock(impl_->mutex);
        auto isGone = [&](const SimNode* n) {
            return std::any_of(gone.begin(), gone.end(),
                               [&](const auto& g) { return g.get() == n; });
        };
        for (auto& c : impl_->connections) {
            if (c.dead || !isGone(c.node)) continue;
            ::shutdown(c.fd, SHUT_RDWR);  // the program sees the hang-up at once
            c.dead = true;
        }
        std::erase_if(impl_->delayed, [&](const Impl::Delayed& d) { return isGone(d.node); });
    }
    impl_->Wake();
}

bool VirtualDevice::Plugged(SimRoute route) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->plugged[int(route)];
}

void VirtualDevice::SetPoweredOn(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->poweredOn = on;
}

void VirtualDevice::SetDenied(bool denied) {
    std::lock_guard lock(impl_->mutex);
    impl_->denied = denied;
}

void VirtualDevice::SetAnswering(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->answering = on;
}

bool VirtualDevice::PoweredOn() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->poweredOn;
}

namespace {
std::string PathOf(const std::vector<std::shared_ptr<SimNode>>& nodes, uint16_t usagePage,
                   bool anyCollection) {
    // The first collection on the usage page wins. Without anyCollection, only collections of the
    // command node count. The result is empty when nothing matches, as on an unplugged route.
    for (const auto& node : nodes) {
        for (const HidInterfaceInfo& info : SplitNode(node->node)) {
            if (info.collection.usagePage == usagePage && (node->commands || anyCollection))
                return info.path;
        }
    }
    return {};
}
}  // namespace

std::string VirtualDevice::CommandPath(SimRoute route) const {
    std::lock_guard lock(impl_->mutex);
    // The headset's command path is its consumer-page collection on any node. The other kinds use
    // the vendor collection of their command node.
    if (impl_->model.kind == SimKind::Headset)
        return PathOf(impl_->nodes[int(route)], 0x000C, true);
    return PathOf(impl_->nodes[int(route)], 0xFF1C, false);
}

std::string VirtualDevice::EventPath(SimRoute route) const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->model.kind == SimKind::Headset) return {};
    return PathOf(impl_->nodes[int(route)], 0x000C, false);
}

bool VirtualDevice::SendEvent(uint16_t code) {
    std::lock_guard lock(impl_->mutex);
    return impl_->SendEventLocked(code);
}

bool VirtualDevice::PressKey(int slot) {
    // Slots 0-255 give press codes 0x0500-0x05FF and release codes 0x0600-0x06FF, so the two
    // ranges never overlap. The result is false when the slot is out of range or no route carries
    // events.
    return slot >= 0 && slot < 256 && SendEvent(uint16_t(1280 + slot));
}

bool VirtualDevice::ReleaseKey(int slot) {
    return slot >= 0 && slot < 256 && SendEvent(uint16_t(1536 + slot));
}

bool VirtualDevice::SwitchProfile(int profile) {
    std::lock_guard lock(impl_->mutex);
    std::vector<uint8_t>& params = impl_->AreaRef(SimArea::Params);
    // Fails for a kind without parameter memory or for a profile outside 0-15. Otherwise the
    // active profile is set and 0x1000 | profile is sent.
    if (params.empty() || profile < 0 || profile >= kProfiles) return false;
    params[0] = uint8_t(profile);
    return impl_->SendEventLocked(uint16_t(0x1000 | profile));
}

bool VirtualDevice::SwitchProfileAndValue(int profile, int value) {
    std::lock_guard lock(impl_->mutex);
    const Model& m = impl_->model;
    std::vector<uint8_t>& params = impl_->AreaRef(SimArea::Params);
    // The value must be 0-15 so it fits one nibble: profile 3 with value 2 stores 2 in record 3's
    // value byte and sends 0x1123. The pad, with valueByte -1, refuses.
    if (params.empty() || m.valueByte < 0 || profile < 0 || profile >= kProfiles || value < 0 ||
        value > 15)
        return false;
    params[0] = uint8_t(profile);
    params[size_t(profile) * m.recordStride + size_t(m.valueByte)] = uint8_t(value);
    return impl_->SendEventLocked(uint16_t(0x1100 | value << 4 | profile));
}

void VirtualDevice::SetBattery(uint8_t level, uint8_t chargeState) {
    std::lock_guard lock(impl_->mutex);
    std::vector<uint8_t>& status = impl_->AreaRef(SimArea::Status);
    // A kind without status memory, the headset, ignores this.
    if (status.size() < 2) return;
    status[0] = level;
    status[1] = chargeState;
}

void VirtualDevice::SetPhone(uint8_t phone) {
    std::lock_guard lock(impl_->mutex);
    std::vector<uint8_t>& status = impl_->AreaRef(SimArea::Status);
    // Only the pad keeps a phone byte, at index 5 of its status.
    if (impl_->model.kind == SimKind::MousePad && status.size() == 6) status[5] = phone;
}

std::vector<uint8_t> VirtualDevice::Area(SimArea area) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->areas[size_t(area)];
}

size_t VirtualDevice::AreaSize(SimArea area) const {
    // No lock is taken, since the model never changes after Create.
    return impl_->model.sizes[size_t(area)];
}

bool VirtualDevice::SetArea(SimArea area, const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(impl_->mutex);
    std::vector<uint8_t>& stored = impl_->AreaRef(area);
    // Only a whole existing area can be replaced. The change is not saved, and keyLayout is not
    // touched.
    if (stored.empty() || bytes.size() != stored.size()) return false;
    stored = bytes;
    return true;
}

uint8_t VirtualDevice::ActiveProfile() const {
    std::lock_guard lock(impl_->mutex);
    const std::vector<uint8_t>& params = impl_->areas[size_t(SimArea::Params)];
    return params.empty() ? 0 : params[0];
}

bool VirtualDevice::LightControlTaken() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lightControl;
}

bool VirtualDevice::SessionOpen() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->session;
}

std::vector<SimRequest> VirtualDevice::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

bool VirtualDevice::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock lock(impl_->mutex);
    // Counts every request recorded since the last ClearRequests, answered or not. The result is
    // false on timeout.
    return impl_->requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [&] { return impl_->requests.size() >= count; });
}

void VirtualDevice::ClearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

int VirtualDevice::ProtocolErrors() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->protocolErrors;
}

void VirtualDevice::InjectFault(const SimFault& fault) {
    std::lock_guard lock(impl_->mutex);
    // Positions count from 1: 1 means the next answered request. A FailWrite at position 1 is
    // applied at once by ApplyWriteFailures.
    if (fault.request < 1) return;
    impl_->faults.push_back({fault, impl_->requestCount + uint64_t(fault.request)});
    impl_->ApplyWriteFailures();
}

void VirtualDevice::ClearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

std::string VirtualDevice::StateJson() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->StateJsonLocked();
}

bool VirtualDevice::LoadStateJson(const std::string& text, std::string* error) {
    // Everything is parsed and checked before the lock is taken, so a bad text changes nothing.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    Json::Value root;
    Json::CharReaderBuilder reader;
    std::string parseError;
    std::istringstream in(text);
    try {
        if (!Json::parseFromStream(reader, in, &root, &parseError))
            return fail("not JSON: " + parseError);
    } catch (const std::exception& e) {  // nested deeper than the reader's limit
        return fail(std::string("not JSON: ") + e.what());
    }
    if (!root.isObject()) return fail("not a JSON object");
    const Model& m = impl_->model;
    if (!root["kind"].isString() || root["kind"].asString() != SimKindName(m.kind))
        return fail(std::string("not the state of a ") + SimKindName(m.kind));
    const Json::Value& stored = root["areas"];
    // A missing "areas" is accepted and leaves every area as it is.
    if (!stored.isNull() && !stored.isObject()) return fail("\"areas\" is not an object");

    // Check everything before changing anything.
    std::array<std::optional<std::vector<uint8_t>>, kSimAreaCount> loaded;
    for (const std::string& name : stored.getMemberNames()) {
        const auto* it = std::find_if(std::begin(kAreaNames), std::end(kAreaNames),
                                      [&](const char* n) { return name == n; });
        const size_t index = size_t(it - std::begin(kAreaNames));
        // Unknown names and areas this kind lacks fail alike.
        if (it == std::end(kAreaNames) || m.sizes[index] == 0)
            return fail("unknown area \"" + name + "\"");
        std::vector<uint8_t> bytes;
        if (!stored[name].isString() || !FromHex(stored[name].asString(), bytes))
            return fail("area \"" + name + "\" is not a hex string");
        if (bytes.size() != m.sizes[index])
            return fail("area \"" + name + "\" has " + std::to_string(bytes.size()) +
                        " bytes instead of " + std::to_string(m.sizes[index]));
        loaded[index] = std::move(bytes);
    }
    const Json::Value& control = root["lightControl"];
    if (!control.isNull() && !control.isBool())
        return fail("\"lightControl\" is not true or false");

    std::lock_guard lock(impl_->mutex);
    // Areas absent from the text keep their current bytes, and keyLayout is not touched.
    for (size_t i = 0; i < loaded.size(); ++i)
        if (loaded[i]) impl_->areas[i] = std::move(*loaded[i]);
    if (control.isBool()) impl_->lightControl = control.asBool();
    return true;
}

void VirtualDevice::SetStateFile(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    // Later saves, at CMD_END, after light-table writes, in SaveState and in the destructor, write
    // to this path.
    impl_->stateFile = path;
}

bool VirtualDevice::SaveState(std::string* error) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->SaveLocked(error);
}

}  // namespace tavro
