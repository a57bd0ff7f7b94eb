// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "FakeHidNodes.h"
#include "core/hid/HidInterface.h"
#include "core/hid/VirtualHidBackend.h"
#include "sim/SimTables.h"
#include "sim/VirtualDevice.h"

using namespace tavro;
using tavro::test::FakeHidNodes;
using namespace std::chrono_literals;

namespace {

// A node on interface 1 carrying the command-interface descriptor, so it offers four collections.
HidNode KeyboardNode(const std::string& name, int interfaceNumber = 1) {
    return HidNode{name, 0x320F, 0x5055, 0x0105, interfaceNumber, kSimCommandInterfaceDescriptor};
}

// The fixture lists two nodes. hidraw3 has four collections; hidraw2, on interface 0, has the
// single-collection boot keyboard descriptor.
class HidrawFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        nodes = std::make_shared<FakeHidNodes>();
        backend = FakeHidNodes::MakeBackend(nodes);
        nodes->Add(KeyboardNode("/dev/hidraw3"));
        nodes->Add(HidNode{"/dev/hidraw2", 0x320F, 0x5055, 0x0105, 0, kSimBootKeyboardDescriptor});
    }
    std::shared_ptr<FakeHidNodes> nodes;
    std::shared_ptr<HidrawBackend> backend;
};

// Paths give the node, then the vendor and product in lower-case hex, the interface and the
// collection, as Enumerate lists them. col04 is the command collection and col03 the event
// collection.
const std::string kCommandPath = "/dev/hidraw3?vid_320f&pid_5055&mi_01&col04";
const std::string kEventPath = "/dev/hidraw3?vid_320f&pid_5055&mi_01&col03";

// Elapsed whole milliseconds, used to show that waits end well before their timeouts.
long long MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t)
        .count();
}

}  // namespace

// hidraw3 yields one path per collection, col01 to col04. A single-collection node gets no col
// part. hidraw5's truncated descriptor is refused, so it yields nothing. Interface -1 drops the mi
// part. The order follows the node table.
TEST_F(HidrawFixture, EnumerationOffersEachCollectionAsItsOwnInterface) {
    // A node whose descriptor is refused offers nothing; a node without a USB interface has no
    // "&mi_".
    nodes->Add(HidNode{"/dev/hidraw5", 0x320F, 0x5088, 0, 1, {0x05, 0x01, 0xA1}});
    nodes->Add(HidNode{"/dev/hidraw6", 0x046D, 0xC52B, 0, -1, kSimMouseDescriptor});
    HidInterface hid(backend);
    ASSERT_TRUE(hid.Enumerate());
    EXPECT_EQ(hid.PathList(), (std::vector<std::string>{
                                  "/dev/hidraw3?vid_320f&pid_5055&mi_01&col01",
                                  "/dev/hidraw3?vid_320f&pid_5055&mi_01&col02",
                                  kEventPath,
                                  kCommandPath,
                                  "/dev/hidraw2?vid_320f&pid_5055&mi_00",
                                  "/dev/hidraw6?vid_046d&pid_c52b",
                              }));
    // NextPath walks the same six paths once, then keeps returning nullptr.
    int count = 0;
    while (hid.NextPath())
        ++count;
    EXPECT_EQ(count, 6);
    EXPECT_EQ(hid.NextPath(), nullptr);
}

// Opening col04 fills attributes from the node and caps from the fourth collection: 64 bytes each
// way. Close zeroes the caps again.
TEST_F(HidrawFixture, OpenFillsAttributesCapsAndNumbersAndChecksThePathStillFits) {
    HidInterface hid(backend);
    ASSERT_EQ(hid.Open(kCommandPath, true, true), 1);
    EXPECT_EQ(hid.Attributes().vendorId, 0x320F);
    EXPECT_EQ(hid.Attributes().productId, 0x5055);
    EXPECT_EQ(hid.Attributes().versionNumber, 0x0105);
    EXPECT_EQ(hid.Caps().usagePage, 0xFF1C);
    EXPECT_EQ(hid.Caps().usage, 0x92);
    EXPECT_EQ(hid.Caps().inputReportByteLength, 64);
    EXPECT_EQ(hid.Caps().outputReportByteLength, 64);
    EXPECT_EQ(hid.InputReport().size(), 64u);
    EXPECT_EQ(hid.InterfaceNumber(), 1u);
    EXPECT_EQ(hid.CollectionNumber(), 4u);
    hid.Close();
    EXPECT_FALSE(hid.IsOpen());
    EXPECT_EQ(hid.Caps().usagePage, 0);

    // A presence check opens nothing on the node but still learns the interface.
    ASSERT_EQ(hid.Open(kEventPath, false, false), 1);
    EXPECT_EQ(hid.Caps().usagePage, 0x0C);
    EXPECT_EQ(nodes->opens, 1);
    uint8_t buffer[8];
    EXPECT_EQ(hid.Read(buffer, sizeof buffer, nullptr, 0), 0);

    // Node names are reused: a path whose ids no longer match the node does not open, nor does
    // a collection the node does not have, nor an over-long path.
    EXPECT_EQ(hid.Open("/dev/hidraw3?vid_320f&pid_5088&mi_01&col04", true, true), 0);
    EXPECT_EQ(hid.Open("/dev/hidraw3?vid_320f&pid_5055&mi_01&col05", true, true), 0);
    EXPECT_EQ(hid.Open("/dev/hidraw3?vid_320f&pid_5055&mi_02&col04", true, true), 0);
    EXPECT_EQ(hid.Open("/dev/hidraw9?vid_320f&pid_5055&mi_01&col04", true, true), 0);
    // A path 300 characters longer than a valid one is refused.
    EXPECT_EQ(hid.Open(kCommandPath + std::string(300, 'x'), true, true), 0);
    // A vhid path is not this hidraw backend's, so it does not open here.
    EXPECT_EQ(hid.Open("vhid/1?vid_320f&pid_5055&mi_01&col04", true, true), 0);
    EXPECT_FALSE(hid.IsOpen());
    // Upper-case markers as another program may write them still name the interface.
    EXPECT_EQ(hid.Open("/dev/hidraw3?VID_320F&PID_5055&MI_01&COL04", true, true), 1);
}

// Each Open adds its own device end, so a broadcast reaches both files. Each interface keeps only
// reports whose ID its collection owns. The event bytes 0x01 0x04 unpack little-endian to 0x0401.
TEST_F(HidrawFixture, ReadTimesOutAndReportsAreRoutedToTheCollectionOwningTheirId) {
    HidInterface commands(backend), events(backend);
    ASSERT_EQ(commands.Open(kCommandPath, true, true), 1);
    ASSERT_EQ(events.Open(kEventPath, true, true), 1);
    ASSERT_EQ(nodes->Ends("/dev/hidraw3").size(), 2u);

    uint8_t buffer[64] = {};
    uint32_t got = 99;
    // With nothing queued, Read returns 0 after 30 ms, sets got to 0 and records kHidIoTimeout.
    EXPECT_EQ(commands.Read(buffer, sizeof buffer, &got, 30), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(commands.LastError(), kHidIoTimeout);

    std::vector<uint8_t> reply(64, 0);
    reply[0] = 4;
    reply[3] = 0x01;
    nodes->Broadcast("/dev/hidraw3", {0x03, 0x01, 0x04});  // event first
    nodes->Broadcast("/dev/hidraw3", reply);
    nodes->Broadcast("/dev/hidraw3", {0x01, 0x00});  // a key report: nobody here reads it

    ASSERT_EQ(commands.Read(buffer, sizeof buffer, &got, 1000), 1);
    EXPECT_EQ(got, 64u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[3], 0x01);
    ASSERT_EQ(events.Read(buffer, 3, &got, 1000), 1);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(buffer[0], 3);
    ASSERT_TRUE(events.UnpackInputReport(buffer, got));
    EXPECT_EQ(events.InputData()[0].value, 0x0401u);
    // Neither sees the other's report, nor the key report.
    EXPECT_EQ(commands.Read(buffer, sizeof buffer, &got, 20), 0);
    EXPECT_EQ(events.Read(buffer, sizeof buffer, &got, 20), 0);
}

// A numbered write reaches the device byte for byte. The boot keyboard has no IDs: the device's
// 8-byte report is read as 9 bytes with a 0 in front. The 2-byte write starting with ID 0 arrives
// as those same 2 bytes.
TEST_F(HidrawFixture, WritesCarryTheReportIdAndUnnumberedReadsGetALeadingZero) {
    HidInterface commands(backend), boot(backend);
    ASSERT_EQ(commands.Open(kCommandPath, true, true), 1);
    std::vector<uint8_t> request(64, 0);
    request[0] = 4;
    request[3] = 0x03;
    uint32_t written = 0;
    ASSERT_EQ(commands.Write(request.data(), request.size(), &written, 1000), 1);
    EXPECT_EQ(written, 64u);
    EXPECT_EQ(FakeHidNodes::Receive(nodes->Ends("/dev/hidraw3")[0], 1000), request);

    ASSERT_EQ(boot.Open("/dev/hidraw2?vid_320f&pid_5055&mi_00", true, true), 1);
    EXPECT_EQ(boot.Caps().inputReportByteLength, 9);
    nodes->Broadcast("/dev/hidraw2", {0x02, 0x00, 0x04, 0, 0, 0, 0, 0});
    uint8_t buffer[9] = {};
    uint32_t got = 0;
    ASSERT_EQ(boot.Read(buffer, sizeof buffer, &got, 1000), 1);
    EXPECT_EQ(got, 9u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{0, 0x02, 0, 0x04}));
    const uint8_t leds[] = {0x00, 0x02};  // report ID 0, then the LED byte
    ASSERT_EQ(boot.Write(leds, sizeof leds, nullptr, 1000), 1);
    EXPECT_EQ(FakeHidNodes::Receive(nodes->Ends("/dev/hidraw2")[0], 1000),
              (std::vector<uint8_t>{0x00, 0x02}));
}

// A read with timeout -1 waits with no limit. Close from another thread must wake it, return only
// after it has left, and make it return 0, all within a second.
TEST_F(HidrawFixture, CloseFromAnotherThreadEndsAReadWithoutTimeOut) {
    HidInterface events(backend);
    ASSERT_EQ(events.Open(kEventPath, true, false), 1);
    int result = -5;
    std::thread reader([&] {
        uint8_t buffer[3];
        result = events.Read(buffer, sizeof buffer, nullptr, -1);
    });
    // Spins until the read is really waiting, so Close meets a pending read.
    while (!events.ReadPending())
        std::this_thread::yield();
    const auto t0 = std::chrono::steady_clock::now();
    events.Close();  // returns only once the read has left
    EXPECT_LT(MsSince(t0), 1000);
    EXPECT_FALSE(events.ReadPending());
    reader.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(events.IsOpen());
}

// The fake's hang-up makes write and read fail at once despite their 5000 ms timeouts. The error
// is kHidIoFailed, not a timeout. The node also left the listing, so the presence check fails.
TEST_F(HidrawFixture, UnpluggedNodeFailsWritesAndReadsAtOnce) {
    HidInterface commands(backend);
    ASSERT_EQ(commands.Open(kCommandPath, true, true), 1);
    nodes->Unplug("/dev/hidraw3");
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<uint8_t> request(64, 0);
    request[0] = 4;
    EXPECT_EQ(commands.Write(request.data(), request.size(), nullptr, 5000), 0);
    uint8_t buffer[64];
    EXPECT_EQ(commands.Read(buffer, sizeof buffer, nullptr, 5000), 0);
    EXPECT_EQ(commands.LastError(), kHidIoFailed);
    EXPECT_LT(MsSince(t0), 1000);
    // The presence check now fails too.
    HidInterface probe(backend);
    EXPECT_EQ(probe.Open(kCommandPath, false, false), 0);
}

// The virtual backend has no device yet, so all 5 paths come from the two fake nodes. The vhid
// path goes to the virtual backend, which has no device there, so Open returns 0. Owns takes the
// vhid/ path and refuses one that no backend claims.
TEST_F(HidrawFixture, CompositeBackendRoutesOpensByPathOwner) {
    auto virtualBackend = std::make_shared<VirtualHidBackend>();
    auto composite = std::make_shared<CompositeHidBackend>(
        std::vector<std::shared_ptr<HidBackend>>{backend, virtualBackend});
    HidInterface hid(composite);
    ASSERT_TRUE(hid.Enumerate());
    EXPECT_EQ(hid.PathList().size(), 5u);
    EXPECT_EQ(hid.Open(kCommandPath, true, true), 1);
    EXPECT_EQ(hid.Open("vhid/0?vid_320f&pid_5055&mi_01&col04", true, true), 0);
    EXPECT_TRUE(composite->Owns("vhid/0?vid_1"));
    EXPECT_FALSE(composite->Owns("relative?vid_1"));

    // The process-wide backend is what an interface without its own uses.
    SetHidBackend(composite);
    HidInterface global;
    EXPECT_EQ(global.Open(kEventPath, true, false), 1);
    // Clearing the process-wide backend keeps later tests from picking up this composite.
    SetHidBackend(nullptr);
}

// Enumerate must read the new device's descriptor rather than reuse the keyboard's split. The old
// col04 path fails on its ids, and the mouse's single-collection path on interface 0 opens.
TEST_F(HidrawFixture, ANodeNameReusedByAnotherDeviceIsReadAnew) {
    HidInterface hid(backend);
    ASSERT_TRUE(hid.Enumerate());
    ASSERT_EQ(hid.Open(kCommandPath, false, false), 1);
    // The keyboard goes and a mouse gets its node name: what was split of the keyboard's
    // descriptor is not used for it.
    nodes->Unplug("/dev/hidraw3");
    nodes->Add(HidNode{"/dev/hidraw3", 0x046D, 0xC52B, 0, 0, kSimMouseDescriptor});
    ASSERT_TRUE(hid.Enumerate());
    EXPECT_EQ(hid.PathList(), (std::vector<std::string>{"/dev/hidraw2?vid_320f&pid_5055&mi_00",
                                                        "/dev/hidraw3?vid_046d&pid_c52b&mi_00"}));
    EXPECT_EQ(hid.Open(kCommandPath, false, false), 0);
    EXPECT_EQ(hid.Open("/dev/hidraw3?vid_046d&pid_c52b&mi_00", false, false), 1);
}

// Every watch on the virtual backend turns readable when a virtual device appears or is unplugged.
// TakeChanges returns true once, then clears readability until the next change.
TEST(HidChangeWatch, VirtualNodesComingAndGoingAreToldToEveryWatch) {
    auto backend = std::make_shared<VirtualHidBackend>();
    auto first = backend->Watch();
    auto second = backend->Watch();
    ASSERT_TRUE(first && second);
    auto readable = [](const HidChangeWatch& w) {
        pollfd p{w.Fd(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    EXPECT_FALSE(readable(*first));
    EXPECT_FALSE(first->TakeChanges());

    auto device = VirtualDevice::Create(SimKind::Keyboard, backend);
    EXPECT_TRUE(readable(*first));
    EXPECT_TRUE(readable(*second));
    EXPECT_TRUE(first->TakeChanges());
    EXPECT_FALSE(readable(*first));
    EXPECT_FALSE(first->TakeChanges());
    device->Unplug(SimRoute::Cable);
    EXPECT_TRUE(first->TakeChanges());
    EXPECT_TRUE(second->TakeChanges());

    // One composite watch stands for its backends only when each of them can be watched.
    CompositeHidBackend both({backend, std::make_shared<VirtualHidBackend>()});
    // The composite watch exists because both backends are virtual and watchable. Plugging the
    // device back in makes it readable, and TakeChanges clears it.
    auto composite = both.Watch();
    ASSERT_TRUE(composite);
    device->Plug(SimRoute::Cable);
    EXPECT_TRUE(readable(*composite));
    EXPECT_TRUE(composite->TakeChanges());
    EXPECT_FALSE(readable(*composite));
    // The fake hidraw backend offers no watch, so a composite including it returns nullptr.
    auto fake = FakeHidNodes::MakeBackend(std::make_shared<FakeHidNodes>());
    EXPECT_EQ(CompositeHidBackend({backend, fake}).Watch(), nullptr);

    // A watch may outlive its backend; the device's last unplug still reached it.
    first->TakeChanges();
    // first was cleared, then device, backend and composite are dropped. The unplug made as the
    // device goes still marks first, so the watch must stay usable after its backend is gone.
    device.reset();
    backend.reset();
    composite.reset();
    EXPECT_TRUE(first->TakeChanges());
    first.reset();
    second.reset();
}
