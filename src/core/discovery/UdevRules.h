// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace tavro {

// The udev rule file for the catalogue's devices: for each vendor and product, the hidraw
// nodes get the "uaccess" tag, which gives the user logged in at the seat read and write
// access to them. Installed as 70-tavro-qlx40.rules: the tag must be set before udev's seat
// rules (73-) apply it.
std::string UdevRules();

}  // namespace tavro
