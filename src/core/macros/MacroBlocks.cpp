// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/macros/MacroBlocks.h"

#include "core/macros/MacroStore.h"
#include "core/platform/Folders.h"
#include "core/profiles/JsonFile.h"

namespace tavro {

namespace {
// Low byte first. Values above 0xFFFF lose their high bits, so callers check the length limit
// first.
void Put16(std::vector<uint8_t>& b, size_t at, size_t value) {
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
}
}  // namespace

size_t EventBlockLength(const std::vector<size_t>& eventCounts) {
    // 16 header bytes, plus 2 offset-table bytes and 4 record-header bytes per record, plus 4 per
    // event. For example, records of 3 and 0 events give 16 + 12 + 12 = 40.
    size_t length = 16 + 6 * eventCounts.size();
    for (size_t m : eventCounts)
        length += 4 * m;
    return length;
}

void EncodeEvent(const MacroEvent& event, uint8_t out[4]) {
    const uint16_t delay = event.DelayMs();
    out[0] = static_cast<uint8_t>(delay);
    out[1] = static_cast<uint8_t>(delay >> 8);
    // Bit 7 marks a press, so the type must fit in the low seven bits. The button is cut to one
    // byte.
    out[2] = static_cast<uint8_t>(event.Type) | (event.IsDown() ? 0x80 : 0x00);
    out[3] = static_cast<uint8_t>(event.Button);
}

std::vector<uint8_t> BuildEventBlock(const std::vector<std::vector<MacroEvent>>& records) {
    std::vector<size_t> counts;
    for (const auto& r : records)
        counts.push_back(r.size());
    const size_t length = EventBlockLength(counts);
    // Checked before anything is written, so every length and offset below fits in 16 bits.
    if (length > kEventBlockMaxLength) return {};
    std::vector<uint8_t> block(length, 0);
    Put16(block, 0, kEventBlockMagic);
    Put16(block, 2, length);
    Put16(block, 4, records.size());
    // The first record starts right after the offset table: with two records, at 20.
    size_t offset = 16 + 2 * records.size();
    for (size_t i = 0; i < records.size(); ++i) {
        Put16(block, 16 + 2 * i, offset);
        Put16(block, offset, records[i].size());
        // Skips the 2-byte count and 2 zero bytes. The zeros come from the zero-filled buffer.
        offset += 4;
        for (const MacroEvent& e : records[i]) {
            EncodeEvent(e, &block[offset]);
            offset += 4;
        }
    }
    return block;
}

int MacroBlockExcess(size_t length, size_t capacity) {
    // For example, length 110 with capacity 100 gives 10 / 4 + 1 = 3.
    return length > capacity ? static_cast<int>((length - capacity) / 4 + 1) : 0;
}

int BuildMacroBlock(const std::string& folder, const std::vector<int>& indexes, size_t capacity,
                    std::vector<uint8_t>& block) {
    block.clear();
    const std::vector<MacroInfo> macros = ReadMacroList(folder);
    // An empty list gives result 0 with an empty block, meaning nothing to send.
    if (macros.empty()) return 0;
    std::vector<std::vector<MacroEvent>> records;
    std::vector<size_t> counts;
    for (int i : indexes) {
        std::vector<MacroEvent> events;
        // Invalid indexes and macros without a guid still add an empty record, so record i always
        // belongs to indexes[i].
        if (i >= 0 && i < static_cast<int>(macros.size()) && !macros[i].guid.empty())
            events = EventsOf(JsonFile::ReadJsonFile(JoinPath(folder, macros[i].guid + ".mac")));
        counts.push_back(events.size());
        records.push_back(std::move(events));
    }
    // Refused before anything is built: no key may refer to a macro the device does not get.
    if (const int excess = MacroBlockExcess(EventBlockLength(counts), capacity)) return excess;
    block = BuildEventBlock(records);
    return block.empty() ? -1 : 0;
}

std::string FireKeyFileName(int gun) {
    // For example, gun 2 gives "ShootData_2.Shoot".
    return "ShootData_" + std::to_string(gun) + ".Shoot";
}

bool BuildFireKeyBlock(const std::string& folder, std::vector<uint8_t>& block) {
    std::vector<std::vector<MacroEvent>> guns;
    // Always exactly kFireKeyGuns records in gun order. Any failure can come only from
    // BuildEventBlock returning empty.
    for (int g = 0; g < kFireKeyGuns; ++g)
        guns.push_back(EventsOf(JsonFile::ReadJsonFile(JoinPath(folder, FireKeyFileName(g)))));
    block = BuildEventBlock(guns);
    return !block.empty();
}

}  // namespace tavro
