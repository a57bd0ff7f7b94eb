// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/discovery/Catalogue.h"

#include "core/hid/HidPath.h"

namespace tavro {

namespace {

// ---------------------------------------------------------------------------------------------
// The tables agree with each other, checked as the program is built.
// ---------------------------------------------------------------------------------------------

constexpr bool SameRowIdentity(const InterfaceRow& a, const InterfaceRow& b) {
    // All identity fields are compared, but the partner fields are not. Two rows that differ only
    // in their partner count as the same.
    return a.vendorId == b.vendorId && a.productId == b.productId &&
           a.interfaceNumber == b.interfaceNumber && a.collectionNumber == b.collectionNumber &&
           a.kindCode == b.kindCode && a.role == b.role && a.usagePage == b.usagePage &&
           a.usage == b.usage;
}

// Rows are distinct and carry a known role; a row without a partner is no receiver's.
constexpr bool RowsAreDistinct() {
    // Each row is compared with every earlier row during constant evaluation, so a repeated row
    // fails the build.
    for (size_t i = 0; i < kInterfaceRows.size(); ++i) {
        const InterfaceRow& r = kInterfaceRows[i];
        if (r.role != kRoleCommand && r.role != kRoleEvent) return false;
        // A row without a partner must have partnerIndex 0 and a cable kind. A receiver row always
        // needs its cable partner.
        if (!r.hasPartner && (r.partnerIndex != 0 || IsReceiverKind(r.kindCode))) return false;
        for (size_t j = 0; j < i; ++j)
            if (SameRowIdentity(r, kInterfaceRows[j])) return false;
    }
    return true;
}

// Partners point at each other and differ only in product and route: one is the cable's, the
// other the receiver's, of the same kind.
constexpr bool PartnersMatch() {
    for (size_t i = 0; i < kInterfaceRows.size(); ++i) {
        const InterfaceRow& r = kInterfaceRows[i];
        if (!r.hasPartner) continue;
        // The index is bounds-checked before it is followed. For example, row 0 (keyboard, 0x5055)
        // names row 2 (keyboard receiver, 0x5088), which names row 0 back. The two differ in
        // product and route but share role, numbers, usage and cable kind.
        if (r.partnerIndex >= kInterfaceRows.size()) return false;
        const InterfaceRow& p = kInterfaceRows[r.partnerIndex];
        if (!p.hasPartner || p.partnerIndex != i || p.vendorId != r.vendorId ||
            p.productId == r.productId || p.role != r.role ||
            p.interfaceNumber != r.interfaceNumber || p.collectionNumber != r.collectionNumber ||
            p.usagePage != r.usagePage || p.usage != r.usage ||
            IsReceiverKind(p.kindCode) == IsReceiverKind(r.kindCode) ||
            CableKind(p.kindCode) != CableKind(r.kindCode))
            return false;
    }
    return true;
}

constexpr bool HasRow(uint32_t vendorId, uint32_t productId, uint32_t kindCode, uint16_t role) {
    for (const InterfaceRow& r : kInterfaceRows)
        if (r.vendorId == vendorId && r.productId == productId && r.kindCode == kindCode &&
            r.role == role)
            return true;
    return false;
}

// Every device kind has its cable command interface in the table and its model row, which
// names its kind code and index; only the headset has no event interface of ours.
constexpr bool KindsHaveTheirRows() {
    for (size_t i = 0; i < kDeviceKinds.size(); ++i) {
        const DeviceKind& k = kDeviceKinds[i];
        if (!HasRow(k.vendorId, k.productId, k.kindCode, kRoleCommand)) return false;
        // The headset's table has only a command row, so it is the one kind excused from the
        // event-row check.
        if (k.kindCode != kKindHeadset && !HasRow(k.vendorId, k.productId, k.kindCode, kRoleEvent))
            return false;
        // Kind rows carry cable codes and variant 0. Model row i must repeat the kind code and i
        // itself; for example, the pad at index 2 needs values {3, 2, …}.
        if (IsReceiverKind(uint16_t(k.kindCode)) || k.variant != 0) return false;
        if (kModels[i].values[0] != k.kindCode || kModels[i].values[1] != i) return false;
        // Each page needs reserved -1, at least one light and a non-negative key count.
        if (kDevicePages[i].reserved != -1 || kDevicePages[i].lightCount <= 0 ||
            kDevicePages[i].keyCount < 0)
            return false;
    }
    return true;
}

static_assert(RowsAreDistinct(), "an interface row is repeated or has no role");
static_assert(PartnersMatch(), "cable and receiver rows must name each other");
static_assert(KindsHaveTheirRows(), "a device kind lacks its interfaces, model or page");
// The three per-kind arrays have equal lengths, so an index means the same kind in each.
static_assert(kDevicePages.size() == kDeviceKinds.size() && kModels.size() == kDeviceKinds.size());

}  // namespace

const std::vector<InterfaceSlot>& InterfaceTable() {
    // The table is built once, on first use, from the constant rows, in the same order. Its
    // indexes therefore equal row indexes. Every slot starts not present and with an empty path.
    static const std::vector<InterfaceSlot> table = [] {
        std::vector<InterfaceSlot> slots;
        for (const InterfaceRow& r : kInterfaceRows) {
            InterfaceSlot s;
            s.vendorId = r.vendorId;
            s.productId = r.productId;
            s.interfaceNumber = r.interfaceNumber;
            s.collectionNumber = r.collectionNumber;
            s.kindCode = r.kindCode;
            s.role = r.role;
            s.usagePage = r.usagePage;
            s.usage = r.usage;
            s.hasPartner = r.hasPartner;
            s.partnerIndex = r.partnerIndex;
            slots.push_back(std::move(s));
        }
        return slots;
    }();
    return table;
}

// Receiver codes get their own names here, unlike KindWord.
const char* KindCodeName(uint16_t kindCode) {
    switch (kindCode) {
        case kKindKeyboard:
            return "keyboard";
        case kKindKeyboardReceiver:
            return "keyboard receiver";
        case kKindMouse:
            return "mouse";
        case kKindMouseReceiver:
            return "mouse receiver";
        case kKindMousePad:
            return "mouse pad";
        case kKindHeadset:
            return "headset";
        default:
            return "unknown";
    }
}

const char* KindWord(int kindCode) {
    // Receiver codes pass through CableKind first: 9 gives "keyboard" and 6 gives "mouse".
    switch (CableKind(uint16_t(kindCode))) {
        case kKindKeyboard:
            return "keyboard";
        case kKindMouse:
            return "mouse";
        case kKindMousePad:
            return "pad";
        case kKindHeadset:
            return "headset";
        default:
            return "device";
    }
}

std::vector<InterfaceSlot> MakeSlotList() {
    // The caller gets its own copy, so marking slots present or storing paths never touches the
    // shared table.
    return InterfaceTable();
}

// The role separates a product's command and event rows. The first row matching all four values
// wins.
int FindInterfaceSlot(uint16_t vendorId, uint16_t productId, uint16_t kindCode, uint16_t role) {
    const auto& table = InterfaceTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const InterfaceSlot& s = table[i];
        if (s.vendorId == vendorId && s.productId == productId && s.kindCode == kindCode &&
            s.role == role)
            return static_cast<int>(i);
    }
    return -1;
}

// The variant must match too; every kind row shown has variant 0.
int FindDeviceKind(uint32_t vendorId, uint32_t productId, uint32_t kindCode, uint32_t variant) {
    const auto& kinds = DeviceKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        const DeviceKind& k = kinds[i];
        if (k.vendorId == vendorId && k.productId == productId && k.kindCode == kindCode &&
            k.variant == variant)
            return static_cast<int>(i);
    }
    return -1;
}

PathNumbers ParsePathNumbers(std::string_view path) {
    PathNumbers n;
    // Each number is looked up separately by its prefix, so a path without "&col" still yields the
    // other three.
    n.vendorId = ParsePathNumber(path, "vid_");
    n.productId = ParsePathNumber(path, "pid_");
    n.interfaceNumber = ParsePathNumber(path, "&mi_");
    n.collectionNumber = ParsePathNumber(path, "&col");
    return n;
}

bool SameIdentity(const InterfaceSlot& a, const InterfaceSlot& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId &&
           a.interfaceNumber == b.interfaceNumber && a.collectionNumber == b.collectionNumber &&
           a.kindCode == b.kindCode && a.role == b.role && a.usagePage == b.usagePage &&
           a.usage == b.usage;
}

namespace {

bool SameNumbers(const InterfaceSlot& s, uint32_t vid, uint32_t pid, uint32_t mi, uint32_t col) {
    return s.vendorId == vid && s.productId == pid && s.interfaceNumber == mi &&
           s.collectionNumber == col;
}

// A slot counts as free only when it is neither marked present nor holding a path.
bool IsFree(const InterfaceSlot& s) {
    return !s.present && s.path.empty();
}

}  // namespace

bool PreMatch(const std::vector<InterfaceSlot>& slots, const PathNumbers& n) {
    // First the four numbers must appear in some table row at all. Only then are the slots
    // searched for a free one with them.
    bool rowFound = false;
    for (const InterfaceSlot& row : InterfaceTable()) {
        rowFound |=
            SameNumbers(row, n.vendorId, n.productId, n.interfaceNumber, n.collectionNumber);
    }
    // Numbers unknown to the table fail without looking at the slots.
    if (!rowFound) return false;
    for (const InterfaceSlot& s : slots) {
        if (SameNumbers(s, n.vendorId, n.productId, n.interfaceNumber, n.collectionNumber) &&
            IsFree(s))
            return true;
    }
    return false;
}

int FindMatchingRow(const InterfaceFacts& f) {
    const auto& table = InterfaceTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const InterfaceSlot& row = table[i];
        // Usage page and usage must match as well. Kind and role are not among the facts, so the
        // first row with these six values is taken.
        if (SameNumbers(row, f.vendorId, f.productId, f.interfaceNumber, f.collectionNumber) &&
            row.usagePage == f.usagePage && row.usage == f.usage)
            return static_cast<int>(i);
    }
    return -1;
}

int ClaimSlot(std::vector<InterfaceSlot>& slots, const InterfaceFacts& facts,
              const std::string& path) {
    const int row = FindMatchingRow(facts);
    if (row < 0) return -1;
    // Slots are compared with the row's full identity, kind and role included. With a list from
    // MakeSlotList, the identities are distinct, so the slot claimed is the one at the row's own
    // index.
    const InterfaceSlot& match = InterfaceTable()[size_t(row)];
    for (size_t i = 0; i < slots.size(); ++i) {
        InterfaceSlot& s = slots[i];
        if (SameIdentity(s, match) && IsFree(s)) {
            // Once claimed, the slot is no longer free, so PreMatch and ClaimSlot skip it until
            // both present and path are cleared.
            s.present = 1;
            s.path = path;
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace tavro
