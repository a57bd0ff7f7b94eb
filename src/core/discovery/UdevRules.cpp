// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/discovery/UdevRules.h"

#include <cstdio>
#include <set>
#include <utility>

#include "core/discovery/Catalogue.h"

namespace tavro {

// Builds the whole rule file from a fixed header, then one rule per distinct vendor and product
// pair found in InterfaceTable(). Rows that share a pair but differ in other fields add no further
// rule.
std::string UdevRules() {
    std::string rules =
        "# TAVRO QLX40 Driver: access to the supported devices.\n"
        "# Written by \"tavroctl udev-rules\" from the program's list of devices.\n"
        "#\n"
        "# The tag \"uaccess\" gives the user logged in at this computer's seat read and write\n"
        "# access to the devices' hidraw nodes (their settings, lighting and key events), for as\n"
        "# long as that user is logged in. Other users and other device nodes are not touched.\n"
        "#\n"
        "# Install as /etc/udev/rules.d/70-tavro-qlx40.rules, then run as root\n"
        "#   udevadm control --reload && udevadm trigger\n"
        "# or plug the devices in again.\n";
    // Pairs that already have a rule. insert() returns false in .second for a repeat, so each pair
    // is written once, labelled with the kind name of the first row that has it.
    std::set<std::pair<uint16_t, uint16_t>> written;
    for (const InterfaceSlot& row : InterfaceTable()) {
        if (!written.insert({row.vendorId, row.productId}).second) continue;
        char line[160];
        // %04x prints each id as four lowercase hex digits, the form udev compares ATTRS{idVendor}
        // and ATTRS{idProduct} against. For example, vendor 0x1a2b is written as "1a2b".
        std::snprintf(line, sizeof line,
                      "\n# %s\nSUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%04x\", "
                      "ATTRS{idProduct}==\"%04x\", TAG+=\"uaccess\"\n",
                      KindCodeName(row.kindCode), row.vendorId, row.productId);
        rules += line;
    }
    return rules;
}

}  // namespace tavro
