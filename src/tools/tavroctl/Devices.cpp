// tavroctl devices: the HID interfaces of supported devices, as the device scan matches them.

#include <json/json.h>

#include <cstdio>
#include <ostream>

#include "core/discovery/Catalogue.h"
#include "core/hid/HidInterface.h"
#include "core/hid/HidPath.h"
#include "tools/tavroctl/Tavroctl.h"

namespace tavro::tools {

namespace {

// One matched HID interface as it is printed: the numbers read from the opened device plus the
// kind and role of the InterfaceTable row it matched.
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
    // Set only when a simulation is running and its backend owns this path.
    bool isVirtual = false;
};

// Lowercase hex, zero-padded to at least `digits` places; Hex(0x1a, 4) gives "001a". A wider value
// is not cut: Hex(0x12345, 4) gives "12345".
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// Any role other than kRoleEvent is shown as "command".
const char* RoleName(uint16_t role) {
    return role == kRoleEvent ? "events" : "command";
}
// The route follows the kind code alone: IsReceiverKind decides between receiver and cable.
const char* RouteName(uint16_t kindCode) {
    return IsReceiverKind(kindCode) ? "receiver" : "cable";
}

// Formats each row into a fixed 160-byte buffer with padded columns. The path is written after it,
// so a long path is never cut by the buffer.
void PrintTable(std::ostream& out, const std::vector<Found>& found) {
    if (found.empty()) {
        out << "No supported device found.\n";
        return;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%-10s %-9s %-8s %-10s %-3s %-4s %-10s %-7s %s\n", "KIND",
                  "ROUTE", "ROLE", "VID:PID", "MI", "COL", "USAGE", "ACCESS", "PATH");
    out << line;
    for (const Found& f : found) {
        // The format ends before PATH, so snprintf only has to hold the fixed-width columns.
        std::snprintf(line, sizeof line, "%-10s %-9s %-8s %-10s %-3s %-4s %-10s %-7s ",
                      KindCodeName(CableKind(f.kindCode)), RouteName(f.kindCode), RoleName(f.role),
                      (Hex(f.vendorId, 4) + ":" + Hex(f.productId, 4)).c_str(),
                      Hex(f.interfaceNumber, 2).c_str(), Hex(f.collectionNumber, 2).c_str(),
                      (Hex(f.usagePage, 4) + ":" + Hex(f.usage, 4)).c_str(),
                      f.access ? "rw" : "denied");
        out << line << f.path << "\n";
    }
}

// Ids and usages are written as hex strings, while interface and collection numbers stay JSON
// numbers. An empty list is printed as "[]".
void PrintJson(std::ostream& out, const std::vector<Found>& found) {
    Json::Value list(Json::arrayValue);
    for (const Found& f : found) {
        Json::Value item(Json::objectValue);
        item["kind"] = KindCodeName(CableKind(f.kindCode));
        // The raw kind code goes next to its name so that scripts can compare numbers.
        item["kindCode"] = f.kindCode;
        item["route"] = RouteName(f.kindCode);
        item["role"] = RoleName(f.role);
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
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    out << Json::writeString(writer, list) << "\n";
}

}  // namespace

// Lists HID paths, keeps those whose path numbers pass PreMatch, opens each to read its ids,
// interface, collection and usage, and looks them up in the interface table. A second open for
// reading and writing then tests access.
int RunDevices(Context& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.Fail(kExitUsage, "devices takes no arguments");
    HidInterface hid;
    if (!hid.Enumerate()) return context.Fail(kExitFailed, "the HID devices cannot be listed");

    // A fresh, full slot list that nothing claims, so a second device of the same kind still
    // passes the pre-match.
    const std::vector<InterfaceSlot> free = MakeSlotList();
    std::vector<Found> found;
    while (const std::string* path = hid.NextPath()) {
        // The scan's two steps, without claiming: every device of a kind is listed.
        if (!PreMatch(free, ParsePathNumbers(*path))) continue;
        HidInterface probe;
        // A path that cannot be opened this way is skipped and does not appear in the output.
        if (!probe.Open(*path, false, false)) continue;
        const InterfaceFacts facts{probe.Attributes().vendorId, probe.Attributes().productId,
                                   probe.InterfaceNumber(),     probe.CollectionNumber(),
                                   probe.Caps().usagePage,      probe.Caps().usage};
        const int row = FindMatchingRow(facts);
        // No table row matches these facts, so the interface is not a supported one.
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
        f.isVirtual = context.simulation && context.simulation->Backend()->Owns(*path);
        // The same probe is opened again, now with both flags set. Access counts only when Open
        // returns exactly 1; any other result is reported as denied.
        f.access = probe.Open(*path, true, true) == 1;
        found.push_back(std::move(f));
    }
    // --json picks the output: a JSON array, or the text table.
    if (context.json)
        PrintJson(context.out, found);
    else
        PrintTable(context.out, found);
    return kExitOk;
}

}  // namespace tavro::tools
