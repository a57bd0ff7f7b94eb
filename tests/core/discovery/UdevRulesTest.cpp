// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "core/discovery/Catalogue.h"
#include "core/discovery/UdevRules.h"

using namespace tavro;

// Every vendor and product of the catalogue gets exactly one rule, and a rule only tags hidraw
// nodes for the logged-in user: no mode or group that would open them to everyone.
TEST(UdevRules, OneUaccessRuleForEachDeviceOfTheCatalogue) {
    std::set<std::string> expected;
    for (const InterfaceSlot& row : InterfaceTable()) {
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", row.vendorId, row.productId);
        expected.insert(ids);
    }
    std::set<std::string> found;
    std::istringstream lines(UdevRules());
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        SCOPED_TRACE(line);
        char vendor[5] = {}, product[5] = {};
        int length = 0;
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%4[0-9a-f]\", "
                              "ATTRS{idProduct}==\"%4[0-9a-f]\", TAG+=\"uaccess\"%n",
                              vendor, product, &length),
                  2);
        EXPECT_EQ(size_t(length), line.size()) << "nothing may follow the tag";
        EXPECT_TRUE(found.insert(std::string(vendor) + ":" + product).second) << "twice";
    }
    EXPECT_EQ(found, expected);
}
