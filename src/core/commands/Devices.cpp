// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl interfaces: the HID interfaces of supported devices, as the device scan matches them.
// tavroctl devices: the devices the scan connects, their route, link and battery.

#include <json/json.h>

#include <cstdio>
#include <ostream>

#include "core/commands/Commands.h"
#include "core/commands/Session.h"
#include "core/discovery/Catalogue.h"
#include "core/hid/HidInterface.h"
#include "core/hid/HidPath.h"

namespace tavro::commands {

namespace {

// One matched HID interface: the kind and role come from the interface table row it matched, and
// the other fields from the opened interface.
struct Found {
    std::string path;
    uint16_t kindCode = 0;
    uint16_t role = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint32_t interfaceNumber = 0;
    uint32_t collectionNumber = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    bool access = false;  // can be opened for reading and writing
    // Set only when the context has a virtual-device test that accepts the path.
    bool isVirtual = false;
};

// Zero-padded lowercase hex of at least `digits` digits, e.g. Hex(0x1a, 4) gives "001a". Longer
// values are not cut.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// Any role other than the event role is shown as "command".
const char* RoleName(uint16_t role) {
    return role == kRoleEvent ? "events" : "command";
}
const char* RouteName(uint16_t kindCode) {
    // The route is inferred from the kind code alone: receiver kinds read as "receiver" and every
    // other kind as "cable".
    return IsReceiverKind(kindCode) ? "receiver" : "cable";
}

void PrintTable(std::ostream& out, const std::vector<Found>& found) {
    if (found.empty()) {
        out << "No supported device found.\n";
        return;
    }
    char line[160];
    // The header and rows use the same widths, so the columns line up.
    std::snprintf(line, sizeof line, "%-10s %-9s %-8s %-10s %-3s %-4s %-10s %-7s %s\n", "KIND",
                  "ROUTE", "ROLE", "VID:PID", "MI", "COL", "USAGE", "ACCESS", "PATH");
    out << line;
    for (const Found& f : found) {
        std::snprintf(line, sizeof line, "%-10s %-9s %-8s %-10s %-3s %-4s %-10s %-7s ",
                      KindCodeName(CableKind(f.kindCode)), RouteName(f.kindCode), RoleName(f.role),
                      (Hex(f.vendorId, 4) + ":" + Hex(f.productId, 4)).c_str(),
                      Hex(f.interfaceNumber, 2).c_str(), Hex(f.collectionNumber, 2).c_str(),
                      (Hex(f.usagePage, 4) + ":" + Hex(f.usage, 4)).c_str(),
                      f.access ? "rw" : "denied");
        // The path is written after the formatted part, so a long path is not cut by the line
        // buffer.
        out << line << f.path << "\n";
    }
}

void PrintJson(const Context& context, const std::vector<Found>& found) {
    Json::Value list(Json::arrayValue);
    for (const Found& f : found) {
        Json::Value item(Json::objectValue);
        item["kind"] = KindCodeName(CableKind(f.kindCode));
        item["kindCode"] = f.kindCode;
        item["route"] = RouteName(f.kindCode);
        item["role"] = RoleName(f.role);
        // IDs, usage page and usage are hex strings, while interface and collection stay numbers.
        item["vendorId"] = Hex(f.vendorId, 4);
        item["productId"] = Hex(f.productId, 4);
        item["interface"] = f.interfaceNumber;
        item["collection"] = f.collectionNumber;
        item["usagePage"] = Hex(f.usagePage, 4);
        item["usage"] = Hex(f.usage, 4);
        item["access"] = f.access;
        item["virtual"] = f.isVirtual;
        item["path"] = f.path;
        list.append(item);
    }
    context.PrintJson(list);
}

}  // namespace

int RunInterfaces(Context& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.Fail(kExitUsage, "interfaces takes no arguments");
    HidInterface hid;
    if (!hid.Enumerate()) return context.Fail(kExitFailed, "the HID devices cannot be listed");

    // Every slot of the table is offered, and none is marked as taken, so each matching interface
    // is listed.
    const std::vector<InterfaceSlot> free = MakeSlotList();
    std::vector<Found> found;
    while (const std::string* path = hid.NextPath()) {
        // The scan's two steps, without claiming: every device of a kind is listed.
        if (!PreMatch(free, ParsePathNumbers(*path))) continue;
        HidInterface probe;
        // Opened without read and write access, just to read the attributes and capabilities.
        // Interfaces that cannot be opened this way are skipped.
        if (!probe.Open(*path, false, false)) continue;
        const InterfaceFacts facts{probe.Attributes().vendorId, probe.Attributes().productId,
                                   probe.InterfaceNumber(),     probe.CollectionNumber(),
                                   probe.Caps().usagePage,      probe.Caps().usage};
        // The attributes, interface, collection and usage must match a table row; the row gives
        // the kind and role.
        const int row = FindMatchingRow(facts);
        if (row < 0) continue;
        const InterfaceSlot& slot = InterfaceTable()[size_t(row)];
        Found f;
        f.path = *path;
        f.kindCode = slot.kindCode;
        f.role = slot.role;
        f.vendorId = facts.vendorId;
        f.productId = facts.productId;
        f.interfaceNumber = facts.interfaceNumber;
        f.collectionNumber = facts.collectionNumber;
        f.usagePage = facts.usagePage;
        f.usage = facts.usage;
        f.isVirtual = context.isVirtual && context.isVirtual(*path);
        // A second open asking for read and write decides the access column. A denied interface is
        // still listed.
        f.access = probe.Open(*path, true, true) == 1;
        found.push_back(std::move(f));
    }
    if (context.json)
        PrintJson(context, found);
    else
        PrintTable(context.out, found);
    return kExitOk;
}

int RunDevices(Context& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.Fail(kExitUsage, "devices takes no arguments");
    Session session(context);
    Json::Value list(Json::arrayValue);
    std::string table;
    for (DeviceModel* device : session.Hub().Devices()) {
        // Only devices whose command channel is open are listed.
        if (!device->commandChannel.open.load()) continue;
        const bool linked = Linked(*device);
        // The status is polled only for linked devices. Otherwise battery and charge are unknown:
        // null in JSON and "-" in the table.
        if (linked) device->PollStatus();
        const bool known = linked && device->LastStatus().has_value();
        const DeviceStatus status = known ? *device->LastStatus() : DeviceStatus{};
        Json::Value item(Json::objectValue);
        item["kind"] = KindWord(device->GetDeviceKind());
        item["kindCode"] = device->GetDeviceKind();
        item["route"] = RouteWord(*device);
        item["linked"] = linked;
        item["battery"] = known ? Json::Value(status.Battery()) : Json::Value();
        item["charge"] = known ? Json::Value(ChargeStateName(status.ChargeState())) : Json::Value();
        list.append(item);

        char line[128];
        const std::string battery =
            known ? std::to_string(status.Battery()) + "% " + ChargeStateName(status.ChargeState())
                  : "-";
        std::snprintf(line, sizeof line, "%-9s %-9s %-7s %s\n", KindWord(device->GetDeviceKind()),
                      RouteWord(*device), linked ? "yes" : "no", battery.c_str());
        table += line;
    }
    // A device the user may not open is listed as such and makes the command fail: it is
    // there, and nothing can be done with it until the permission is given.
    for (const DeviceHub::DeniedInterface& d : session.Hub().DeniedInterfaces()) {
        Json::Value item(Json::objectValue);
        item["kind"] = KindWord(d.kindCode);
        item["kindCode"] = d.kindCode;
        // The route is worked out from the kind code, as in the interfaces listing.
        item["route"] = IsReceiverKind(uint16_t(d.kindCode)) ? "receiver" : "cable";
        item["linked"] = false;
        item["access"] = "denied";
        list.append(item);
    }
    if (context.json) {
        context.PrintJson(list);
    } else if (!table.empty()) {
        context.out << "KIND      ROUTE     LINKED  BATTERY\n" << table;
    } else if (session.Hub().DeniedInterfaces().empty()) {
        context.out << "No supported device connected.\n";
    }
    // The exit code comes from the session's report of denied interfaces.
    return session.ReportDenied(0);
}

}  // namespace tavro::commands
