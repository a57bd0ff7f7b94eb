// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "SimFixture.h"
#include "core/devices/KeyboardData.h"
#include "core/discovery/Catalogue.h"
#include "core/hid/HidInterface.h"
#include "core/keys/KeyTables.h"
#include "core/platform/Files.h"
#include "sim/SimTables.h"
#include "sim/Simulation.h"
#include "test_support/TempDir.h"

using namespace tavro;
using tavro::test::Request;
using tavro::test::SimFixture;

namespace {

// The catalogue slot an enumerated path claims, as the scan would find it: -1 for none.
int CatalogueSlot(const std::shared_ptr<VirtualHidBackend>& backend,
                  std::vector<InterfaceSlot>& slots, const std::string& path) {
    // PreMatch weighs the numbers parsed from the path against the remaining slots, so a path that
    // cannot fit any of them is turned down before a handle is opened.
    if (!PreMatch(slots, ParsePathNumbers(path))) return -1;
    HidInterface probe(backend);
    if (!probe.Open(path, true, false)) return -1;
    // These six facts are what ClaimSlot matches against a slot. Because slots is passed by
    // reference, whatever PreMatch and ClaimSlot change in it carries over to the next path of the
    // same scan.
    InterfaceFacts facts{probe.Attributes().vendorId, probe.Attributes().productId,
                         probe.InterfaceNumber(),     probe.CollectionNumber(),
                         probe.Caps().usagePage,      probe.Caps().usage};
    return ClaimSlot(slots, facts, path);
}

// Turns a simulator table's three bytes into the program's AssignmentCode, so that the two tables
// can be compared entry by entry.
AssignmentCode Code(const std::array<uint8_t, 3>& bytes) {
    return {bytes[0], bytes[1], bytes[2]};
}

// Counts up from first and wraps through the uint8_t cast. Bytes(4096, 3) gives 3, 4, 5 … 255, 0,
// 1 …, which is why the state JSON's fireKeys begins "030405".
std::vector<uint8_t> Bytes(size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(first + i);
    return v;
}

}  // namespace

// Adds nothing to SimFixture. The tests use its backend, device and channel members and its Make,
// Connect and Status helpers.
class VirtualDevices : public SimFixture {};

TEST_F(VirtualDevices, EveryKindEnumeratesWithTheCatalogueInterfaces) {
    // A fresh backend, so that only the four devices made here enumerate.
    backend = std::make_shared<VirtualHidBackend>();
    auto keyboard = VirtualDevice::Create(SimKind::Keyboard, backend);
    auto mouse = VirtualDevice::Create(SimKind::Mouse, backend);
    auto pad = VirtualDevice::Create(SimKind::MousePad, backend);
    auto headset = VirtualDevice::Create(SimKind::Headset, backend);
    // Devices start on their cable, as the expected count shows. The keyboard adds its receiver,
    // and the mouse moves from cable to receiver.
    keyboard->Plug(SimRoute::Receiver);
    mouse->Unplug(SimRoute::Cable);
    mouse->Plug(SimRoute::Receiver);

    std::vector<std::string> paths;
    ASSERT_TRUE(backend->Enumerate(paths));
    // Keyboard: interface 0 and the four collections of interface 1, twice (cable, receiver);
    // mouse by receiver: five; pad: five; headset: one.
    EXPECT_EQ(paths.size(), 5u + 5 + 5 + 5 + 1);
    // One slot list for the whole scan, as the program's own discovery would use.
    std::vector<InterfaceSlot> slots = MakeSlotList();
    std::set<int> claimed;
    for (const std::string& path : paths) {
        // Paths that claim no slot return -1 and are left out.
        const int slot = CatalogueSlot(backend, slots, path);
        if (slot >= 0) claimed.insert(slot);
    }
    // Every slot but the mouse's cable pair (4, 5) is found.
    EXPECT_EQ(claimed, (std::set<int>{0, 1, 2, 3, 6, 7, 8, 9, 10}));
    // The headset's command path has no collection part, unlike the keyboard's paths. The
    // keyboard's receiver and cable paths carry different product ids.
    EXPECT_EQ(headset->CommandPath(SimRoute::Cable).find("&col"), std::string::npos);
    EXPECT_NE(keyboard->CommandPath(SimRoute::Receiver).find("pid_5088&mi_01&col04"),
              std::string::npos);
    EXPECT_NE(keyboard->EventPath(SimRoute::Cable).find("pid_5055&mi_01&col03"), std::string::npos);
}

// The virtual devices are built from tables of their own; every route of every kind must be the
// catalogue's, interface for interface, and carry the key counts the models work with.
TEST_F(VirtualDevices, EveryRouteIsTheCataloguesAndHasItsKeyCounts) {
    // Pairs a kind and route with the catalogue kind code that its interface rows must carry.
    struct Route {
        SimKind kind;
        SimRoute route;
        uint16_t kindCode;
    };
    const Route routes[] = {
        {SimKind::Keyboard, SimRoute::Cable, kKindKeyboard},
        {SimKind::Keyboard, SimRoute::Receiver, kKindKeyboardReceiver},
        {SimKind::Mouse, SimRoute::Cable, kKindMouse},
        {SimKind::Mouse, SimRoute::Receiver, kKindMouseReceiver},
        {SimKind::MousePad, SimRoute::Cable, kKindMousePad},
        {SimKind::Headset, SimRoute::Cable, kKindHeadset},
    };
    std::set<int> claimedByAll;
    for (const Route& r : routes) {
        // Failures are labelled with the kind code's name, so a mismatch shows which route it came
        // from.
        SCOPED_TRACE(KindCodeName(r.kindCode));
        // A new backend for each route keeps the enumeration to that one device's interfaces.
        backend = std::make_shared<VirtualHidBackend>();
        auto sim = VirtualDevice::Create(r.kind, backend);
        // For the receiver route the cable is removed, leaving only the receiver's interfaces to
        // be found.
        if (r.route == SimRoute::Receiver) {
            sim->Plug(SimRoute::Receiver);
            sim->Unplug(SimRoute::Cable);
        }
        std::vector<std::string> paths;
        ASSERT_TRUE(backend->Enumerate(paths));
        std::vector<InterfaceSlot> slots = MakeSlotList();
        std::set<int> claimed, expected;
        for (const std::string& path : paths)
            if (const int slot = CatalogueSlot(backend, slots, path); slot >= 0)
                claimed.insert(slot);
        // Slot numbers are row indices, so the expected set is every index of kInterfaceRows whose
        // kindCode is this route's.
        for (size_t i = 0; i < kInterfaceRows.size(); ++i)
            if (kInterfaceRows[i].kindCode == r.kindCode) expected.insert(int(i));
        EXPECT_EQ(claimed, expected);
        claimedByAll.insert(claimed.begin(), claimed.end());
    }
    // The claimed slots are row indices, so a union as large as the table means every catalogue
    // row was claimed by some route.
    EXPECT_EQ(claimedByAll.size(), kInterfaceRows.size());

    Make(SimKind::Keyboard);
    // Byte 5 of the Info area is the key count the program reads.
    EXPECT_EQ(device->Area(SimArea::Info)[5], kKeyboardSlots);
    EXPECT_EQ(kSimKeyboardSlots, kKeyboardSlots);
    for (size_t k = 0; k < kSimKeyboardKeyCodes.size(); ++k)
        EXPECT_EQ(Code(kSimKeyboardKeyCodes[k]), DefaultKeyCodes[k]) << "key " << k;
    Make(SimKind::Mouse);
    EXPECT_EQ(device->Area(SimArea::Info)[5], kDevicePages[0].keyCount);  // the mouse's row
    // Asserted rather than expected, so that the loop below cannot index MouseKeyCodes past its
    // end when the sizes differ.
    ASSERT_EQ(kSimMouseKeyCodes.size(), size_t(kMouseKeyCount));
    for (size_t k = 0; k < kSimMouseKeyCodes.size(); ++k)
        EXPECT_EQ(Code(kSimMouseKeyCodes[k]), MouseKeyCodes[k]) << "key " << k;
}

TEST_F(VirtualDevices, RequestsAreValidatedAndRefusedChunksWriteNothing) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    // Snapshot taken so that refused requests can be shown to leave the area untouched.
    const std::vector<uint8_t> params = device->Area(SimArea::Params);

    // A write outside CMD_BEGIN/CMD_END is refused.
    EXPECT_EQ(Status(Request(0x06, 4, 42, {9, 9, 9, 9})), 0xFF);
    // A bad checksum is refused.
    auto corrupt = Request(0x01, 0, 0);
    // Flipping one bit of byte 1 breaks the checksum, so the BEGIN is refused and no session
    // opens.
    corrupt[1] ^= 1;
    EXPECT_EQ(Status(corrupt), 0xFF);
    EXPECT_FALSE(device->SessionOpen());
    EXPECT_EQ(Status(Request(0x01, 0, 0)), 0x00);
    EXPECT_TRUE(device->SessionOpen());
    // A chunk reaching past the end of the area, or longer than a report carries: 0xFE.
    const uint16_t last = uint16_t(params.size() - 4);
    // With params of size N, last is N − 4, so five bytes from there would cover N − 4 to N, one
    // byte past the end.
    EXPECT_EQ(Status(Request(0x06, 5, last, {1, 2, 3, 4, 5})), 0xFE);
    EXPECT_EQ(Status(Request(0x06, 57, 0)), 0xFE);
    // Neither 0xFE refusal wrote anything.
    EXPECT_EQ(device->Area(SimArea::Params), params);
    // A command the keyboard does not have (fire keys are the mouse's).
    EXPECT_EQ(Status(Request(0x17, 4, 0, {1, 2, 3, 4})), 0xFF);
    // Within bounds it is written exactly.
    EXPECT_EQ(Status(Request(0x06, 4, last, {1, 2, 3, 4})), 0x00);
    EXPECT_EQ(Status(Request(0x02, 0, 0)), 0x00);
    // The first END closed the session, so a second one is refused.
    EXPECT_EQ(Status(Request(0x02, 0, 0)), 0xFF);  // END without BEGIN
    std::vector<uint8_t> expected = params;
    const std::vector<uint8_t> written = {1, 2, 3, 4};
    // The four bytes written at last replace the final four bytes of the snapshot.
    std::copy(written.begin(), written.end(), expected.end() - 4);
    EXPECT_EQ(device->Area(SimArea::Params), expected);
    // Four requests were answered 0xFF: the write outside a session, the bad checksum, the unknown
    // command and the END without BEGIN. The two 0xFE answers are not counted.
    EXPECT_EQ(device->ProtocolErrors(), 4);

    // Reads reply with the stored bytes and echo the request's fields.
    std::vector<uint8_t> reply;
    // The session was closed by END, yet the read is answered with status 0.
    EXPECT_EQ(Status(Request(0x05, 4, last), &reply), 0x00);
    // Bytes 3 to 11 of the reply hold the command, the length, the offset low byte then high byte,
    // a zero byte, then the four stored bytes. For example, last = 300 would echo 44, 1.
    EXPECT_EQ(
        std::vector<uint8_t>(reply.begin() + 3, reply.begin() + 12),
        (std::vector<uint8_t>{0x05, 4, uint8_t(last & 0xFF), uint8_t(last >> 8), 0, 1, 2, 3, 4}));
    // The byte after the data is zero.
    EXPECT_EQ(reply[12], 0);

    // Reports that are not command reports are not answered at all.
    HidInterface& hid = channel->cable;
    std::vector<uint8_t> notCommand(64, 0);
    // A report whose first byte is 1, and a request cut to 20 bytes, are both accepted by Write
    // but never answered: the 100 ms read gets 0.
    notCommand[0] = 1;
    ASSERT_EQ(hid.Write(notCommand.data(), notCommand.size(), nullptr, 300), 1);
    std::vector<uint8_t> shortRequest = Request(0x01, 0, 0);
    shortRequest.resize(20);
    ASSERT_EQ(hid.Write(shortRequest.data(), shortRequest.size(), nullptr, 300), 1);
    uint8_t buffer[64];
    EXPECT_EQ(hid.Read(buffer, sizeof buffer, nullptr, 100), 0);
}

TEST_F(VirtualDevices, KeyboardFactoryTablesAreConsistent) {
    Make(SimKind::Keyboard);
    const std::vector<uint8_t> info = device->Area(SimArea::Info);
    const std::vector<uint8_t> keys = device->Area(SimArea::KeyTable);
    const std::vector<uint8_t> lights = device->Area(SimArea::LightMap);
    // 342 is 114 slots of three bytes each, and the light map has one byte per slot.
    ASSERT_EQ(info.size(), 34u);
    ASSERT_EQ(keys.size(), 342u);
    ASSERT_EQ(lights.size(), 114u);
    // The macro area's size follows Info byte 6, at 128 bytes per unit.
    EXPECT_EQ(device->AreaSize(SimArea::Macros), info[6] * 128u);

    // Returns the first slot whose three bytes equal the key's code, or -1 when none does.
    auto slotOf = [&](int key) {
        for (int s = 0; s < 114; ++s)
            if (std::equal(keys.begin() + 3 * s, keys.begin() + 3 * s + 3,
                           kSimKeyboardKeyCodes[size_t(key)].begin()))
                return s;
        return -1;
    };
    // Right Alt, Fn, menu and right Ctrl sit at the slots the program fixes for them.
    EXPECT_EQ(slotOf(109), 95);
    EXPECT_EQ(slotOf(110), 98);
    EXPECT_EQ(slotOf(111), 96);
    EXPECT_EQ(slotOf(112), 97);
    // Every key of the keyboard has one slot and its own light; Esc is light 17.
    std::set<int> keysFound, lightsUsed;
    int emptySlots = 0;
    for (int s = 0; s < 114; ++s) {
        // kSimKeyboardSlotKeys gives the key of each slot, -1 for an empty slot. An empty slot's
        // light must be 0xFF.
        const int key = kSimKeyboardSlotKeys[size_t(s)];
        if (key < 0) {
            ++emptySlots;
            EXPECT_EQ(lights[size_t(s)], 0xFF);
            continue;
        }
        // Each key is found first at its own slot, no key appears twice, and each light index is
        // below 114 and used once.
        EXPECT_EQ(slotOf(key), s) << "key " << key;
        EXPECT_TRUE(keysFound.insert(key).second);
        EXPECT_LT(lights[size_t(s)], 114);
        EXPECT_TRUE(lightsUsed.insert(lights[size_t(s)]).second) << "slot " << s;
    }
    EXPECT_EQ(emptySlots, 2);
    EXPECT_EQ(lights[size_t(slotOf(0))], 17);
    EXPECT_EQ(slotOf(104), 112);  // the unassigned code names the first empty slot
}

TEST_F(VirtualDevices, MouseKeyTableHoldsEveryDefaultCode) {
    Make(SimKind::Mouse);
    const std::vector<uint8_t> info = device->Area(SimArea::Info);
    const std::vector<uint8_t> keys = device->Area(SimArea::KeyTable);
    // The key table holds info[5] slots of three bytes each.
    ASSERT_EQ(keys.size(), info[5] * 3u);
    std::set<int> slots;
    for (const auto& code : kSimMouseKeyCodes) {
        int found = -1;
        for (size_t s = 0; s < info[5] && found < 0; ++s)
            if (std::equal(code.begin(), code.end(), keys.begin() + std::ptrdiff_t(3 * s)))
                found = int(s);
        EXPECT_GE(found, 0);
        slots.insert(found);
    }
    // Eleven distinct slots, one for each default code.
    EXPECT_EQ(slots.size(), 11u);
    // Info bytes 9 and 10 are read as a 16-bit value, low byte first.
    EXPECT_EQ(info[9] | info[10] << 8, 0x3325);
    // The mouse's params area is 16 blocks of 128 bytes.
    EXPECT_EQ(device->AreaSize(SimArea::Params), 16u * 128);
}

TEST_F(VirtualDevices, ReceiverAnswersAAWhileTheDeviceIsOff) {
    Make(SimKind::Keyboard);
    device->Plug(SimRoute::Receiver);
    ASSERT_TRUE(Connect(SimRoute::Receiver));
    std::vector<uint8_t> reply;
    EXPECT_EQ(Status(Request(0xAA, 0, 0), &reply), 0);
    // Byte 8 of the 0xAA reply carries the link state.
    EXPECT_EQ(reply[8], 0xFF);  // linked

    device->SetPoweredOn(false);
    uint8_t buffer[64];
    int transferred = 0;
    const auto begin = Request(0x01, 0, 0);
    // With the device off, a BEGIN through the receiver returns -101 and opens no session, while
    // the receiver still answers 0xAA.
    EXPECT_EQ(channel->Transact(begin.data(), 64, buffer, 64, &transferred), -101);
    EXPECT_FALSE(device->SessionOpen());
    EXPECT_EQ(Status(Request(0xAA, 0, 0), &reply), 0);
    EXPECT_EQ(reply[3], 0xAA);
    EXPECT_EQ(reply[8], 0x00);  // not linked
    // No events through a receiver whose device is off.
    device->Unplug(SimRoute::Cable);
    // With the cable gone only the receiver route remains, so events depend on the power state
    // alone.
    EXPECT_FALSE(device->SendEvent(1025));
    device->SetPoweredOn(true);
    EXPECT_TRUE(device->SendEvent(1025));
}

TEST_F(VirtualDevices, EventsReachEveryOpenEventInterfaceButNotTheCommandOne) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    HidInterface events1(backend), events2(backend);
    // One handle is opened with its third argument true and the other with it false; both must get
    // every event.
    ASSERT_EQ(events1.Open(device->EventPath(SimRoute::Cable), true, true), 1);
    ASSERT_EQ(events2.Open(device->EventPath(SimRoute::Cable), true, false), 1);
    // Each input report is three bytes and carries one value.
    ASSERT_EQ(events1.Caps().inputReportByteLength, 3);

    EXPECT_TRUE(device->PressKey(5));
    EXPECT_TRUE(device->SwitchProfileAndValue(3, 2));
    const uint16_t expected[] = {1285, 0x1123};
    // Each handle reads both events in order: the key press first, then the profile switch.
    for (HidInterface* hid : {&events1, &events2}) {
        for (uint16_t code : expected) {
            uint8_t report[3];
            uint32_t got = 0;
            ASSERT_EQ(hid->Read(report, sizeof report, &got, 1000), 1);
            ASSERT_TRUE(hid->UnpackInputReport(report, got));
            EXPECT_EQ(hid->InputData()[0].value, code);
        }
    }
    EXPECT_EQ(device->ActiveProfile(), 3);
    // The switch also stores its value 2 at params byte 3 × 42 + 17 = 143.
    EXPECT_EQ(device->Area(SimArea::Params)[3 * 42 + 17], 2);
    uint8_t buffer[64];
    // The command interface gets no event: a 50 ms read returns 0.
    EXPECT_EQ(channel->cable.Read(buffer, sizeof buffer, nullptr, 50), 0);
    EXPECT_TRUE(device->Requests().empty());  // nothing was asked, nothing answered
}

TEST_F(VirtualDevices, UnpluggingMakesInterfacesVanishAndOpenOnesFailAtOnce) {
    Make(SimKind::Mouse);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    const std::string path = device->CommandPath(SimRoute::Cable);
    HidInterface events(backend);
    ASSERT_EQ(events.Open(device->EventPath(SimRoute::Cable), true, false), 1);
    // -5 marks a read that never returned. The timeout of -1 makes the read block until something
    // ends it.
    int readResult = -5;
    std::thread reader([&] {
        uint8_t report[3];
        readResult = events.Read(report, sizeof report, nullptr, -1);
    });
    device->Unplug(SimRoute::Cable);
    reader.join();  // the blocked read ends with the unplug
    EXPECT_EQ(readResult, 0);

    const auto t0 = std::chrono::steady_clock::now();
    // A write on a vanished interface fails within 250 ms instead of waiting out a reply timeout.
    EXPECT_EQ(Status(Request(0x01, 0, 0)), -1);  // the write fails at once
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    std::vector<std::string> paths;
    backend->Enumerate(paths);
    EXPECT_TRUE(paths.empty());
    HidInterface probe(backend);
    // The old path cannot be opened any more; opening returns 0.
    EXPECT_EQ(probe.Open(path, false, false), 0);

    device->Plug(SimRoute::Cable);
    // Replugging gives a new path, so the old handle is useless and Connect must run again.
    EXPECT_NE(device->CommandPath(SimRoute::Cable), path);  // a new node, as hidraw numbers it
    ASSERT_TRUE(Connect(SimRoute::Cable));
    EXPECT_EQ(Status(Request(0x01, 0, 0)), 0);
}

TEST_F(VirtualDevices, InjectedFaults) {
    Make(SimKind::Keyboard);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    std::vector<uint8_t> reply;
    // A delayed reply within the time-out still arrives; a dropped one never does.
    device->InjectFault({SimFault::Type::DelayReply, 1, 100});
    EXPECT_EQ(Status(Request(0x01, 0, 0)), 0);
    device->InjectFault({SimFault::Type::DropReply, 1});
    // The dropped reply makes Status return -1, but the BEGIN has still taken effect.
    EXPECT_EQ(Status(Request(0x01, 0, 0)), -1);
    EXPECT_TRUE(device->SessionOpen());  // carried out all the same
    // Status faults refuse the request.
    device->InjectFault({SimFault::Type::StatusFE, 2});
    // With 2 here, the next request still succeeds and the one after it is refused, so byte 51
    // holds 7 and byte 52 stays 0.
    EXPECT_EQ(Status(Request(0x06, 1, 51, {7})), 0);
    EXPECT_EQ(Status(Request(0x06, 1, 52, {7})), 0xFE);
    EXPECT_EQ(device->Area(SimArea::Params)[51], 7);
    EXPECT_EQ(device->Area(SimArea::Params)[52], 0);
    // A foreign command byte: the channel reads twice and keeps the second foreign reply.
    device->InjectFault({SimFault::Type::ForeignCommand, 1, 0, 0x33});
    EXPECT_EQ(Status(Request(0x05, 1, 51), &reply), -1);
    // A failed write: -1 at once, and the interface must be opened again.
    device->InjectFault({SimFault::Type::FailWrite, 1});
    uint8_t buffer[64];
    int transferred = 0;
    const auto end = Request(0x02, 0, 0);
    // After the failed write, the BEGIN's session is still open, so the END succeeds once the
    // interface is reopened.
    EXPECT_EQ(channel->Transact(end.data(), 64, buffer, 64, &transferred), -1);
    ASSERT_TRUE(Connect(SimRoute::Cable));
    EXPECT_EQ(Status(end), 0);
}

TEST(VirtualDeviceState, DumpAndLoadRoundTripAndDamagedStateIsRefused) {
    auto backend = std::make_shared<VirtualHidBackend>();
    auto mouse = VirtualDevice::Create(SimKind::Mouse, backend);
    std::vector<uint8_t> fire = Bytes(4096, 3);
    // The whole 4096-byte fire-key area is replaced.
    ASSERT_TRUE(mouse->SetArea(SimArea::FireKeys, fire));
    // SetBattery's first argument, 42, becomes Status byte 0, which survives the round trip below.
    mouse->SetBattery(42, 1);
    const std::string json = mouse->StateJson();
    EXPECT_NE(json.find("\"kind\" : \"mouse\""), std::string::npos);
    EXPECT_NE(json.find("\"fireKeys\" : \"030405"), std::string::npos);
    EXPECT_EQ(json.find("lightMap"), std::string::npos);  // the mouse has none

    // A second mouse on the same backend takes the dumped state.
    auto other = VirtualDevice::Create(SimKind::Mouse, backend);
    ASSERT_TRUE(other->LoadStateJson(json));
    EXPECT_EQ(other->Area(SimArea::FireKeys), fire);
    EXPECT_EQ(other->Area(SimArea::Status)[0], 42);

    auto keyboard = VirtualDevice::Create(SimKind::Keyboard, backend);
    const std::vector<uint8_t> before = keyboard->Area(SimArea::Params);
    // In order: not JSON, a mouse's kind, a status of 2 bytes instead of 6, a non-hex digit, an
    // area the keyboard lacks, and a short params beside a valid status.
    const std::string damaged[] = {
        "not json",
        json,  // a mouse's state
        R"({"kind":"keyboard","areas":{"status":"0102"}})",
        R"({"kind":"keyboard","areas":{"status":"01020304050g"}})",
        R"({"kind":"keyboard","areas":{"fireKeys":"00"}})",
        R"({"kind":"keyboard","areas":{"params":"00","status":"010203040506"}})",
    };
    for (const std::string& text : damaged) {
        std::string error;
        EXPECT_FALSE(keyboard->LoadStateJson(text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    // A refused load changes no area: even the last damaged entry's valid status was not taken, so
    // Status byte 0 keeps its 85.
    EXPECT_EQ(keyboard->Area(SimArea::Params), before);
    EXPECT_EQ(keyboard->Area(SimArea::Status)[0], 85);
    EXPECT_TRUE(
        keyboard->LoadStateJson(R"({"kind":"keyboard","areas":{"status":"010203040506"}})"));
    // A six-byte status of hex digits is taken exactly.
    EXPECT_EQ(keyboard->Area(SimArea::Status), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(Simulation, ListsStateFolderAndSavingAfterEachDownload) {
    std::vector<SimDeviceSpec> specs;
    std::string error;
    // An empty list yields three default specs.
    ASSERT_TRUE(ParseSimulationList("", specs, error));
    EXPECT_EQ(specs.size(), 3u);
    // Spaces around items are allowed; ":both" sets both routes and ":receiver" only the receiver.
    ASSERT_TRUE(ParseSimulationList(" keyboard:both, mouse:receiver ,headset", specs, error));
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_TRUE(specs[0].cable && specs[0].receiver);
    EXPECT_TRUE(!specs[1].cable && specs[1].receiver);
    EXPECT_EQ(specs[2].kind, SimKind::Headset);
    // Refused: an unknown kind, a route the pad lacks, an unknown route, and empty items.
    for (const char* bad : {"keyboard,toaster", "pad:receiver", "mouse:air", ","}) {
        EXPECT_FALSE(ParseSimulationList(bad, specs, error)) << bad;
        EXPECT_FALSE(error.empty());
    }

    tavro::test::TempDir dir;
    {
        Simulation sim;
        ASSERT_TRUE(ParseSimulationList("keyboard,keyboard", specs, error));
        ASSERT_TRUE(sim.Start(specs, dir.Path(), error)) << error;
        // Index 1 is the second keyboard of the list.
        VirtualDevice* second = sim.Find(SimKind::Keyboard, 1);
        ASSERT_NE(second, nullptr);
        // The channel is set up by hand on the second keyboard's cable command path, setting its
        // open flag and link mode directly.
        DeviceChannel channel(sim.Backend());
        ASSERT_EQ(channel.cable.Open(second->CommandPath(SimRoute::Cable), true, true), 1);
        channel.open = true;
        channel.SetLinkMode(1);
        const std::vector<uint8_t> begin = Request(0x01, 0, 0);
        // Writes the two bytes 5 and 0x66 at params offset 0.
        const std::vector<uint8_t> write = Request(0x06, 2, 0, {5, 0x66});
        const std::vector<uint8_t> end = Request(0x02, 0, 0);
        uint8_t reply[64];
        int n = 0;
        for (const auto* r : {&begin, &write, &end})
            ASSERT_EQ(channel.Transact(r->data(), 64, reply, 64, &n), 1);
        // Saved at CMD_END, while the simulation still runs.
        std::string text;
        // The second keyboard saves to keyboard-2.json, the first to keyboard.json.
        ASSERT_TRUE(ReadFileBytes(dir.Path() + "keyboard-2.json", text));
        EXPECT_NE(text.find("\"params\" : \"0566"), std::string::npos);
    }
    EXPECT_TRUE(FileExists(dir.Path() + "keyboard.json"));
    {
        Simulation sim;
        ASSERT_TRUE(sim.Start(specs, dir.Path(), error)) << error;
        // The restarted simulation loads each saved file, so the byte 5 written at params 0 reads
        // back as the second keyboard's active profile.
        EXPECT_EQ(sim.Find(SimKind::Keyboard, 1)->ActiveProfile(), 5);
        EXPECT_EQ(sim.Find(SimKind::Keyboard, 0)->ActiveProfile(), 0);
    }
    // A damaged state file makes Start fail with an error naming the file.
    ASSERT_TRUE(WriteFileAtomic(dir.Path() + "keyboard.json", "{ damaged"));
    Simulation sim;
    EXPECT_FALSE(sim.Start(specs, dir.Path(), error));
    EXPECT_NE(error.find("keyboard.json"), std::string::npos);
    std::string text;
    ASSERT_TRUE(ReadFileBytes(dir.Path() + "keyboard.json", text));
    EXPECT_EQ(text, "{ damaged");  // left for the user to look at, not overwritten
}
