// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/discovery/Catalogue.h"

using namespace tavro;

TEST(Catalogue, TablesAreConsistent) {
    const auto& table = InterfaceTable();
    ASSERT_EQ(table.size(), 11u);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        const InterfaceSlot& s = table[i];
        EXPECT_EQ(s.present, 0);
        EXPECT_TRUE(s.path.empty());
        EXPECT_TRUE(s.role == kRoleCommand || s.role == kRoleEvent);
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(SameIdentity(s, table[j])) << "row " << j;
        if (!s.hasPartner) {
            EXPECT_EQ(s.partnerIndex, 0);
            EXPECT_FALSE(IsReceiverKind(s.kindCode));
            continue;
        }
        // Partners point at each other and differ only in product and route.
        ASSERT_LT(s.partnerIndex, table.size());
        const InterfaceSlot& p = table[s.partnerIndex];
        EXPECT_TRUE(p.hasPartner);
        EXPECT_EQ(p.partnerIndex, i);
        EXPECT_EQ(p.vendorId, s.vendorId);
        EXPECT_NE(p.productId, s.productId);
        EXPECT_EQ(p.role, s.role);
        EXPECT_EQ(p.interfaceNumber, s.interfaceNumber);
        EXPECT_EQ(p.collectionNumber, s.collectionNumber);
        EXPECT_EQ(p.usagePage, s.usagePage);
        EXPECT_EQ(p.usage, s.usage);
        EXPECT_NE(IsReceiverKind(p.kindCode), IsReceiverKind(s.kindCode));
        EXPECT_EQ(CableKind(p.kindCode), CableKind(s.kindCode));
    }

    // Every device kind has its cable command interface in the table, and one page row.
    const auto& kinds = DeviceKinds();
    EXPECT_EQ(DevicePages().size(), kinds.size());
    EXPECT_EQ(Models().size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        const DeviceKind& k = kinds[i];
        EXPECT_GE(FindInterfaceSlot(uint16_t(k.vendorId), uint16_t(k.productId),
                                    uint16_t(k.kindCode), kRoleCommand),
                  0)
            << k.kindName;
        EXPECT_EQ(DevicePages()[i].reserved, -1);
        EXPECT_EQ(Models()[i].values[0], k.kindCode);
    }
    EXPECT_EQ(DevicePages()[1].keyCount, 170);
    EXPECT_EQ(DevicePages()[0].hasStatus, 1);
}

TEST(Catalogue, Lookups) {
    EXPECT_EQ(FindInterfaceSlot(0x320F, 0x5055, 1, 0), 0);
    EXPECT_EQ(FindInterfaceSlot(0x320F, 0x5088, 9, 255), 3);
    EXPECT_EQ(FindInterfaceSlot(0x320F, 0x5055, 9, 0), -1);
    EXPECT_EQ(FindDeviceKind(0x320F, 0x5055, 1, 0), 1);
    EXPECT_EQ(FindDeviceKind(0x0C76, 0x1630, 7, 0), 3);
    // The receiver's product id names no device kind: callers move to the partner slot first.
    EXPECT_EQ(FindDeviceKind(0x320F, 0x5088, 9, 0), -1);
    EXPECT_EQ(FindDeviceKind(0x320F, 0x5088, 1, 0), -1);
    const InterfaceSlot& receiver = InterfaceTable()[2];
    const InterfaceSlot& cable = InterfaceTable()[receiver.partnerIndex];
    EXPECT_EQ(FindDeviceKind(cable.vendorId, cable.productId, cable.kindCode, 0), 1);
    EXPECT_EQ(FindDeviceKind(0x320F, 0x5055, 1, 1), -1);
}

TEST(Catalogue, PathNumbers) {
    PathNumbers n = ParsePathNumbers("/dev/hidraw3?vid_320f&pid_5055&mi_01&col04");
    EXPECT_EQ(n.vendorId, 0x320Fu);
    EXPECT_EQ(n.productId, 0x5055u);
    EXPECT_EQ(n.interfaceNumber, 1u);
    EXPECT_EQ(n.collectionNumber, 4u);
    n = ParsePathNumbers("\\\\?\\hid#VID_0C76&PID_1630&MI_03#8&2a0b&0&0000#{4d1e55b2}");
    EXPECT_EQ(n.vendorId, 0x0C76u);
    EXPECT_EQ(n.interfaceNumber, 3u);
    EXPECT_EQ(n.collectionNumber, 0u);
    n = ParsePathNumbers("/dev/hidraw0");
    EXPECT_EQ(n.vendorId, 0u);
    EXPECT_EQ(n.interfaceNumber, 0u);
}

TEST(Catalogue, TwoStepMatchingClaimsTheFirstFreeSlot) {
    std::vector<InterfaceSlot> slots = MakeSlotList();
    const std::string kbCommand = "/dev/hidraw3?vid_320f&pid_5055&mi_01&col04";
    EXPECT_TRUE(PreMatch(slots, ParsePathNumbers(kbCommand)));
    // Collection 2 of the keyboard's interface is in no row.
    EXPECT_FALSE(PreMatch(slots, ParsePathNumbers("/dev/hidraw3?vid_320f&pid_5055&mi_01&col02")));
    // The headset has no "&col": collection 0 matches its row.
    const std::string headset = "/dev/hidraw7?vid_0c76&pid_1630&mi_03";
    EXPECT_TRUE(PreMatch(slots, ParsePathNumbers(headset)));
    EXPECT_EQ(ClaimSlot(slots, {0x0C76, 0x1630, 3, 0, 0x0C, 0x01}, headset), 10);

    // The capabilities must agree too: a command collection with another usage is refused.
    EXPECT_EQ(ClaimSlot(slots, {0x320F, 0x5055, 1, 4, 0xFF1C, 0x93}, kbCommand), -1);
    EXPECT_EQ(ClaimSlot(slots, {0x320F, 0x5055, 1, 4, 0xFF1C, 0x92}, kbCommand), 0);
    EXPECT_EQ(slots[0].present, 1);
    EXPECT_EQ(slots[0].path, kbCommand);
    EXPECT_EQ(InterfaceTable()[0].present, 0);  // the table itself never changes

    // A second keyboard of the same product finds the slot taken.
    const std::string second = "/dev/hidraw9?vid_320f&pid_5055&mi_01&col04";
    EXPECT_FALSE(PreMatch(slots, ParsePathNumbers(second)));
    EXPECT_EQ(ClaimSlot(slots, {0x320F, 0x5055, 1, 4, 0xFF1C, 0x92}, second), -1);

    // Identity ignores the runtime fields.
    InterfaceSlot copy = slots[0];
    copy.present = 0;
    copy.path.clear();
    copy.hasPartner = 0;
    EXPECT_TRUE(SameIdentity(copy, InterfaceTable()[0]));
    copy.role = kRoleEvent;
    EXPECT_FALSE(SameIdentity(copy, InterfaceTable()[0]));
}
