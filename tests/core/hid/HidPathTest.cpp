// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/hid/HidPath.h"
#include "core/hid/HidrawBackend.h"

using namespace tavro;

// Vendor and product print as four lowercase hex digits, interface and collection as two; an
// interface of -1 drops the mi part and collection 0 drops col, so collection 12 becomes col0c.
TEST(HidPath, SynthesizedPathsCarryIdsInterfaceAndCollection) {
    EXPECT_EQ(MakeHidPath("/dev/hidraw3", 0x320F, 0x5055, 1, 4),
              "/dev/hidraw3?vid_320f&pid_5055&mi_01&col04");
    EXPECT_EQ(MakeHidPath("/dev/hidraw0", 0x0C76, 0x1630, 3, 0),
              "/dev/hidraw0?vid_0c76&pid_1630&mi_03");
    EXPECT_EQ(MakeHidPath("vhid/7", 0x320F, 0x1004, -1, 12), "vhid/7?vid_320f&pid_1004&col0c");
}

// Markers match in either case, so "&mi_" finds "&MI_01"; a missing marker or one with no digits
// after it gives 0, and nine f digits still read as 0xFFFFFFFF.
TEST(HidPath, NumbersAfterMarkersAreHexadecimalAndCaseInsensitive) {
    struct Case {
        const char* path;
        const char* marker;
        uint32_t expected;
    };
    const Case cases[] = {
        {"/dev/hidraw3?vid_320f&pid_5055&mi_01&col04", "&mi_", 1},
        {"/dev/hidraw3?vid_320f&pid_5055&mi_01&col04", "&col", 4},
        {"/dev/hidraw3?vid_320f&pid_5055&mi_01&col04", "vid_", 0x320F},
        {"\\\\?\\HID#VID_320F&PID_5055&MI_01&COL0A#7&1", "&mi_", 1},
        {"\\\\?\\HID#VID_320F&PID_5055&MI_01&COL0A#7&1", "&col", 0x0A},
        {"\\\\?\\HID#VID_320F&PID_5055&MI_01&COL0A#7&1", "pid_", 0x5055},
        {"/dev/hidraw0?vid_0c76&pid_1630&mi_03", "&col", 0},
        {"/dev/hidraw0", "&mi_", 0},
        {"x&mi_", "&mi_", 0},
        {"x&mi_fffffffff", "&mi_", 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePathNumber(c.path, c.marker), c.expected) << c.path;

    // PathNode keeps what comes before the '?', or the whole path when there is none.
    EXPECT_EQ(PathNode("vhid/3?vid_320f&pid_5055&mi_01&col04"), "vhid/3");
    EXPECT_EQ(PathNode("/dev/hidraw0"), "/dev/hidraw0");
}

TEST(HidPath, HidIdOfUdev) {
    uint16_t vendor = 0, product = 0;
    // The fields are bus, vendor and product in hex, separated by colons.
    EXPECT_TRUE(ParseHidId("0003:0000320F:00005055", vendor, product));
    EXPECT_EQ(vendor, 0x320F);
    EXPECT_EQ(product, 0x5055);
    // Refused: a vendor field with bits set above the low 16, a missing product field, and digits
    // that are not hex.
    EXPECT_FALSE(ParseHidId("0003:0001320F:00005055", vendor, product));
    EXPECT_FALSE(ParseHidId("0003:320F", vendor, product));
    EXPECT_FALSE(ParseHidId("0003:zz:0001", vendor, product));
}
