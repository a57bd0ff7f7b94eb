// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/hid/HidDescriptor.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tavro {

// A linear search of the IDs recorded for this report type. ID 0 stands for the unnumbered report.
bool HidCollectionInfo::HasReport(HidReportType type, uint8_t reportId) const {
    const auto& ids = reportIds[static_cast<int>(type)];
    return std::find(ids.begin(), ids.end(), reportId) != ids.end();
}

namespace {

// Tags of main items, taken from the high nibble of the item prefix.
enum MainTag : uint8_t {
    kMainInput = 0x8,
    kMainOutput = 0x9,
    kMainCollection = 0xA,
    kMainFeature = 0xB,
    kMainEndCollection = 0xC
};
// Global tags 0 to 11 in order. Any higher tag is refused as unknown.
enum GlobalTag : uint8_t {
    kUsagePage = 0,
    kLogicalMin,
    kLogicalMax,
    kPhysicalMin,
    kPhysicalMax,
    kUnitExponent,
    kUnit,
    kReportSize,
    kReportId,
    kReportCount,
    kPush,
    kPop
};
// The only local tags read. Every other local item is accepted and ignored.
enum LocalTag : uint8_t { kUsage = 0, kUsageMin = 1, kUsageMax = 2, kDelimiter = 10 };

// Main item data bits.
constexpr uint32_t kConstant = 0x01;
constexpr uint32_t kVariable = 0x02;
constexpr uint32_t kRelative = 0x04;
constexpr uint32_t kNullState = 0x40;

// For example, value 0xFF with 1 byte gives -1, and 0x8000 with 2 bytes gives -32768. An item with
// no data bytes gives 0.
int64_t SignExtend(uint32_t value, size_t bytes) {
    switch (bytes) {
        case 1:
            return static_cast<int8_t>(value);
        case 2:
            return static_cast<int16_t>(value);
        case 4:
            return static_cast<int32_t>(value);
        default:
            return 0;
    }
}

// A logical or physical extent: signed, unless the minimum is not negative, in which case the
// maximum is read unsigned (devices write 0..255 as a one-byte 0xFF).
struct Bound {
    int64_t asSigned = 0;
    int64_t asUnsigned = 0;
    void Set(uint32_t value, size_t bytes) {
        asSigned = SignExtend(value, bytes);
        asUnsigned = value;
    }
};

// The global state in force. Push and Pop save and restore the whole struct, report ID and usage
// page included.
struct Globals {
    uint16_t usagePage = 0;
    Bound logicalMin, logicalMax, physicalMin, physicalMax;
    int32_t unitExponent = 0;
    uint32_t unit = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    // 0 means the reports are unnumbered. Global() refuses an explicit 0.
    uint32_t reportId = 0;
};

// A local usage as written: `value` holds the page in its high half when `extended`.
struct RawUsage {
    uint32_t value = 0;
    bool extended = false;
    // For example, usage 0x30 under page 0x0001 gives 0x00010030. A 4-byte extended usage is used
    // as written, whatever page is in force.
    uint32_t Full(uint16_t page) const { return extended ? value : (uint32_t(page) << 16) | value; }
};

// min equals max for a single usage. `range` marks a Usage Minimum and Maximum pair.
struct UsageEntry {
    RawUsage min, max;
    bool range = false;
    uint16_t page = 0;  // the Usage Page in force when the usage (or the range) was declared
};

struct ResolvedUsage {
    uint16_t page = 0;
    uint16_t min = 0;
    uint16_t max = 0;
    bool range = false;
};

struct LinkCollection {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
};

class Parser {
  public:
    Parser(const uint8_t* data, size_t size) : data_(data), size_(size) {
        // -1 marks a report ID that no collection has used yet.
        reportOwner_.fill(-1);
        for (auto& bits : reportBits_)
            bits.fill(0);
    }

    bool Run(HidDescriptor& out) {
        // Null data with size 0 falls through to the "empty descriptor" refusal.
        if (!data_ && size_ != 0) return Fail("no descriptor");
        if (size_ == 0) return Fail("empty descriptor");
        if (size_ > kHidMaxDescriptorSize) return Fail("descriptor too long");
        size_t pos = 0;
        while (pos < size_) {
            const uint8_t prefix = data_[pos++];
            // The byte after 0xFE is the data size and the next one the long tag. For example, FE
            // 03 tt followed by three bytes advances pos by 2 and then 3.
            if (prefix == 0xFE) {  // long item: skipped, no long items are defined
                if (size_ - pos < 2) return Fail("truncated long item");
                const size_t length = data_[pos];
                pos += 2;
                if (size_ - pos < length) return Fail("truncated long item");
                pos += length;
                continue;
            }
            // The size code of a short item: 0, 1 and 2 mean that many data bytes, and 3 means
            // four.
            size_t length = prefix & 3;
            if (length == 3) length = 4;
            if (size_ - pos < length) return Fail("truncated item");
            uint32_t value = 0;
            // Data bytes are little-endian. For example, 34 12 gives 0x1234.
            for (size_t i = 0; i < length; ++i)
                value |= uint32_t(data_[pos + i]) << (8 * i);
            pos += length;
            // Prefix bits 2 and 3 give the type and bits 4 to 7 the tag. For example, prefix 0x05
            // has 1 data byte, type 1 (global) and tag 0 (Usage Page).
            const uint8_t type = (prefix >> 2) & 3;
            const uint8_t tag = prefix >> 4;
            bool ok = false;
            switch (type) {
                case 0:
                    ok = Main(tag, value);
                    break;
                case 1:
                    ok = Global(tag, value, length);
                    break;
                case 2:
                    ok = Local(tag, value, length);
                    break;
                default:
                    ok = Fail("reserved item type");
                    break;
            }
            if (!ok) return false;
        }
        // Checks of the whole descriptor once every item has been read.
        if (!stack_.empty()) return Fail("collection not closed");
        if (collections_.empty()) return Fail("no top-level collection");
        // Report ID 0 together with real IDs would make reports impossible to tell apart by their
        // first byte.
        if (numberedSeen_ && unnumberedSeen_) return Fail("report IDs used for some reports only");
        // Without IDs, reports of different collections cannot be told apart.
        if (!numberedSeen_ && collections_.size() > 1)
            return Fail("several top-level collections without report IDs");

        for (size_t c = 0; c < collections_.size(); ++c) {
            HidCollectionInfo& info = collections_[c];
            // Every collection opened inside this top-level one, counting the top-level one
            // itself.
            info.linkCollectionCount = static_cast<uint16_t>(links_[c].size());
            for (int t = 0; t < kHidReportTypeCount; ++t) {
                size_t longest = 0;
                for (uint8_t id : info.reportIds[t])
                    longest = std::max<size_t>(longest, (reportBits_[t][id] + 7) / 8);
                info.reportLength[t] = info.reportIds[t].empty() ? 0 : uint16_t(1 + longest);
            }
        }
        out.collections = std::move(collections_);
        out.numbered = numberedSeen_;
        return true;
    }

    const std::string& Error() const { return error_; }

  private:
    bool Fail(const char* reason) {
        error_ = reason;
        return false;
    }

    bool Global(uint8_t tag, uint32_t value, size_t length) {
        switch (tag) {
            case kUsagePage:
                // A 4-byte Usage Page that does not fit 16 bits is refused.
                if (value > 0xFFFF) return Fail("usage page out of range");
                globals_.usagePage = static_cast<uint16_t>(value);
                return true;
            case kLogicalMin:
                globals_.logicalMin.Set(value, length);
                return true;
            case kLogicalMax:
                globals_.logicalMax.Set(value, length);
                return true;
            case kPhysicalMin:
                globals_.physicalMin.Set(value, length);
                return true;
            case kPhysicalMax:
                globals_.physicalMax.Set(value, length);
                return true;
            case kUnitExponent:
                // Written as a 4-bit two's-complement nibble by nearly every device.
                globals_.unitExponent = (length == 1 && value <= 0xF)
                                            ? (value >= 8 ? int32_t(value) - 16 : int32_t(value))
                                            : int32_t(SignExtend(value, length));
                return true;
            case kUnit:
                globals_.unit = value;
                return true;
            case kReportSize:
                // This bound and the report count bound keep size × count from overflowing in
                // Fields().
                if (value > kHidMaxFieldBits) return Fail("report size too large");
                globals_.reportSize = value;
                return true;
            case kReportId:
                // Only 1 to 255 are allowed, because 0 is kept for unnumbered reports.
                if (value == 0 || value > 255) return Fail("invalid report ID");
                globals_.reportId = value;
                return true;
            case kReportCount:
                if (value > kHidMaxReportCount) return Fail("report count too large");
                globals_.reportCount = value;
                return true;
            case kPush:
                // A copy of the current globals is stacked. At most kHidMaxPushDepth copies are
                // kept.
                if (pushed_.size() >= kHidMaxPushDepth) return Fail("push stack too deep");
                pushed_.push_back(globals_);
                return true;
            case kPop:
                if (pushed_.empty()) return Fail("pop without push");
                globals_ = pushed_.back();
                pushed_.pop_back();
                return true;
            default:
                return Fail("unknown global item");
        }
    }

    bool Local(uint8_t tag, uint32_t value, size_t length) {
        // A 4-byte usage is extended: its high half holds the page, and it ignores the Usage Page.
        const RawUsage usage{value, length == 4};
        switch (tag) {
            case kUsage:
                // A false TakeUsage drops an alternative inside a delimiter set without an error.
                if (!TakeUsage()) return true;
                if (usages_.size() >= kHidMaxUsagesPerItem) return Fail("too many usages");
                usages_.push_back(UsageEntry{usage, usage, false, globals_.usagePage});
                return true;
            case kUsageMin:
            case kUsageMax: {
                if (!TakeUsage()) return true;
                // A bound waits for its partner. A second Usage Minimum before any Usage Maximum,
                // or the reverse, is refused.
                auto& pending = tag == kUsageMin ? pendingMin_ : pendingMax_;
                if (pending) return Fail("usage range bound repeated");
                pending = usage;
                // The range is added once both bounds are present, in either order. It records the
                // usage page in force when the second bound arrives.
                if (pendingMin_ && pendingMax_) {
                    if (usages_.size() >= kHidMaxUsagesPerItem) return Fail("too many usages");
                    usages_.push_back(
                        UsageEntry{*pendingMin_, *pendingMax_, true, globals_.usagePage});
                    pendingMin_.reset();
                    pendingMax_.reset();
                }
                return true;
            }
            case kDelimiter:
                // Delimiter 1 opens a set and 0 closes it. Sets cannot nest.
                if (value == 1) {
                    if (inDelimiter_) return Fail("nested delimiter");
                    inDelimiter_ = true;
                    delimiterTaken_ = false;
                } else if (value == 0) {
                    if (!inDelimiter_) return Fail("delimiter closed without opening");
                    inDelimiter_ = false;
                } else {
                    return Fail("invalid delimiter");
                }
                return true;
            default:  // designators and strings carry nothing the program uses
                return true;
        }
    }

    // Inside a delimiter set only the first usage counts (the alternatives are aliases).
    bool TakeUsage() {
        // Outside a delimiter, every usage counts.
        if (!inDelimiter_) return true;
        // After the first usage of a set, later ones are dropped. The exception is the other bound
        // of a range already begun. For example, Usage Minimum then Usage Maximum are both taken,
        // and a third usage is dropped.
        if (delimiterTaken_ && !pendingMin_ && !pendingMax_) return false;
        delimiterTaken_ = true;
        return true;
    }

    // Each usage takes the Usage Page in force when it was declared, so a page that changes
    // between the usages of one main item applies to those after it. Only when no usage was
    // declared under the page in force at the main item (the page came after them all) do they
    // all take that page. This is how the kernel resolves them.
    bool ResolveUsages(std::vector<ResolvedUsage>& out) {
        // A main item cannot close over half a range or an open delimiter.
        if (pendingMin_ || pendingMax_) return Fail("usage range without its other bound");
        if (inDelimiter_) return Fail("delimiter not closed");
        const uint16_t last = globals_.usagePage;
        // True also when there are no usages, and extended usages never count. For example, Usage
        // 0x30 under page 1, then Usage Page 9, then Input: page 9 was used by no usage, so the
        // usage becomes 9:0x30.
        const bool lastIsUnused = std::none_of(usages_.begin(), usages_.end(), [&](const auto& e) {
            return !e.min.extended && e.page == last;
        });
        out.clear();
        for (const UsageEntry& e : usages_) {
            const uint16_t page = lastIsUnused ? last : e.page;
            const uint32_t min = e.min.Full(page);
            const uint32_t max = e.max.Full(page);
            // A range must stay in one page with min no greater than max. For example, 1:0x10 to
            // 1:0x05 is refused.
            if (e.range && ((min >> 16) != (max >> 16) || (max & 0xFFFF) < (min & 0xFFFF)))
                return Fail("invalid usage range");
            out.push_back(ResolvedUsage{uint16_t(min >> 16), uint16_t(min & 0xFFFF),
                                        uint16_t(max & 0xFFFF), e.range});
        }
        return true;
    }

    // delimiterTaken_ is not reset here. It is reset when the next delimiter opens.
    void ClearLocals() {
        usages_.clear();
        pendingMin_.reset();
        pendingMax_.reset();
        inDelimiter_ = false;
    }

    // Locals are cleared after every main item, unknown ones and End Collection included, even
    // when the item failed.
    bool Main(uint8_t tag, uint32_t value) {
        bool ok = true;
        switch (tag) {
            case kMainCollection:
                ok = OpenCollection();
                break;
            case kMainEndCollection:
                if (stack_.empty()) return Fail("end collection without collection");
                stack_.pop_back();
                break;
            case kMainInput:
                ok = Fields(HidReportType::Input, value);
                break;
            case kMainOutput:
                ok = Fields(HidReportType::Output, value);
                break;
            case kMainFeature:
                ok = Fields(HidReportType::Feature, value);
                break;
            default:
                // Defines nothing; devices end descriptors with a 0x00 byte, which the kernel
                // skips like any unknown main item.
                break;
        }
        ClearLocals();
        return ok;
    }

    bool OpenCollection() {
        // The nesting limit counts the open collections, the top-level one included.
        if (stack_.size() >= kHidMaxCollectionDepth) return Fail("collections nested too deep");
        std::vector<ResolvedUsage> usages;
        if (!ResolveUsages(usages)) return false;
        LinkCollection link;
        // The collection takes the page and usage of its first usage. With none declared, it gets
        // usage 0 on the page in force.
        if (!usages.empty()) {
            link.usagePage = usages.front().page;
            link.usage = usages.front().min;
        } else {
            link.usagePage = globals_.usagePage;
        }
        // Only a collection opened at depth 0 starts a new top-level collection. Nested ones add
        // link entries to the top-level collection being built.
        if (stack_.empty()) {
            HidCollectionInfo info;
            info.usagePage = link.usagePage;
            info.usage = link.usage;
            collections_.push_back(std::move(info));
            links_.emplace_back();
            limits_.emplace_back();
        }
        auto& links = links_.back();
        // Link indexes are stored as uint16_t, so at most 0xFFFF collections fit in one top-level
        // collection.
        if (links.size() >= 0xFFFF) return Fail("too many collections");
        links.push_back(link);
        stack_.push_back(static_cast<uint16_t>(links.size() - 1));
        return true;
    }

    bool Fields(HidReportType type, uint32_t flags) {
        // Input, Output and Feature items must sit inside some collection.
        if (stack_.empty()) return Fail("main item outside a collection");
        std::vector<ResolvedUsage> usages;
        if (!ResolveUsages(usages)) return false;

        const uint32_t size = globals_.reportSize;
        const uint32_t count = globals_.reportCount;
        const uint32_t bits = size * count;  // both bounded, no overflow
        // An item of zero bits declares nothing. It does not even mark its report ID as seen.
        if (bits == 0) return true;

        // 0 when no Report ID item came before.
        const uint8_t id = static_cast<uint8_t>(globals_.reportId);
        (id ? numberedSeen_ : unnumberedSeen_) = true;
        const int collection = static_cast<int>(collections_.size() - 1);
        // The first collection to use an ID owns it for every report type.
        if (reportOwner_[id] < 0) reportOwner_[id] = static_cast<int16_t>(collection);
        if (reportOwner_[id] != collection) return Fail("report ID shared by two collections");

        const int t = static_cast<int>(type);
        // Fields are laid out one after another per report type and ID. For example, 8 bits × 1
        // and then 16 bits × 2 sit at offsets 0 and 8, leaving the next free bit at 40.
        const uint32_t offset = reportBits_[t][id];
        // The report's bit count may not exceed kHidMaxReportBytes × 8.
        if (offset + bits > kHidMaxReportBytes * 8) return Fail("report too long");
        reportBits_[t][id] = offset + bits;

        HidCollectionInfo& info = collections_.back();
        if (!info.HasReport(type, id)) info.reportIds[t].push_back(id);
        // Constant items still extend the report and list its ID, but make no capability.
        if (flags & kConstant) return true;  // padding

        const uint16_t linkIndex = stack_.back();
        const LinkCollection& link = links_.back()[linkIndex];
        HidCapability cap;
        cap.reportId = id;
        // A clear Variable bit marks an array item.
        cap.isArray = !(flags & kVariable);
        cap.isAbsolute = !(flags & kRelative);
        cap.hasNull = (flags & kNullState) != 0;
        // The low nine data bits of the main item, kept as given.
        cap.bitField = static_cast<uint16_t>(flags & 0x1FF);
        cap.linkCollection = linkIndex;
        cap.linkUsagePage = link.usagePage;
        cap.linkUsage = link.usage;
        cap.reportSize = static_cast<uint16_t>(size);
        cap.bitOffset = offset;
        const Globals& g = globals_;
        cap.logicalMin = g.logicalMin.asSigned;
        // For example, Logical Minimum 0 with a 1-byte maximum of 0xFF gives 0..255. A minimum of
        // -1 with the same byte gives -1..-1.
        cap.logicalMax =
            g.logicalMin.asSigned < 0 ? g.logicalMax.asSigned : g.logicalMax.asUnsigned;
        cap.physicalMin = g.physicalMin.asSigned;
        cap.physicalMax =
            g.physicalMin.asSigned < 0 ? g.physicalMax.asSigned : g.physicalMax.asUnsigned;
        cap.unitExponent = g.unitExponent;
        cap.unit = g.unit;
        // Counts non-constant main items across the whole descriptor, so all capabilities of one
        // item share a group number.
        cap.fieldGroup = fieldGroup_++;
        // An item without usages gets a single usage 0 on the page in force.
        if (usages.empty()) usages.push_back(ResolvedUsage{globals_.usagePage, 0, 0, false});

        auto& buttons = info.buttonCaps[t];
        auto& values = info.valueCaps[t];
        // Counts only this collection's button and value capabilities of this report type.
        auto room = [&]() { return buttons.size() + values.size() < kHidMaxCapsPerCollection; };

        auto& limits = limits_.back()[t];
        // Array items and 1-bit variable items add their field count to the button field limit.
        if (cap.isArray || size == 1) {
            limits.buttonFields += count;
            if (limits.buttonFields > kHidMaxButtonFields) return Fail("too many button fields");
        }
        if (cap.isArray) {
            // Every usage of an array item shares the same fields: the field values select.
            cap.reportCount = static_cast<uint16_t>(count);
            // Each usage's first index among the array's selector values. For example, range 4..7
            // and then usage 9 get indexes 0 and 4.
            uint32_t index = 0;
            for (const ResolvedUsage& u : usages) {
                if (!room()) return Fail("too many capabilities");
                HidCapability c = cap;
                c.usagePage = u.page;
                c.isRange = u.range;
                c.usageMin = u.min;
                c.usageMax = u.max;
                c.arrayIndex = index;
                // Advances past this usage's span, so the next usage starts after it.
                index += uint32_t(u.max - u.min) + 1;
                buttons.push_back(c);
            }
            return true;
        }

        // Variable fields take the usages in order; the last usage covers the remaining fields.
        const bool isButton = size == 1;
        uint32_t field = 0;
        // For example, count 5 with usages [1..3, 10] gives fields 0–2 usages 1..3 and the last
        // usage 10 covering fields 3–4. Usages left over after every field is taken are ignored.
        for (size_t i = 0; i < usages.size() && field < count; ++i) {
            const ResolvedUsage& u = usages[i];
            const uint32_t remaining = count - field;
            const uint32_t span = u.range ? uint32_t(u.max - u.min) + 1 : 1;
            const uint32_t taken = (i + 1 == usages.size()) ? remaining : std::min(span, remaining);
            if (!room()) return Fail("too many capabilities");
            HidCapability c = cap;
            c.usagePage = u.page;
            c.isRange = u.range;
            c.usageMin = u.min;
            // A range longer than the fields left is cut to the fields that carry it.
            c.usageMax = u.range ? uint16_t(u.min + std::min(span, taken) - 1) : u.min;
            c.reportCount = static_cast<uint16_t>(taken);
            // The bit where this capability's first field starts.
            c.bitOffset = offset + field * size;
            if (!isButton) {
                // Counts the usages of value capabilities against the limit. A range of 1..3 adds
                // 3.
                limits.valueUsages += uint32_t(c.usageMax - c.usageMin) + 1;
                if (limits.valueUsages > kHidMaxValueUsages) return Fail("too many value usages");
            }
            (isButton ? buttons : values).push_back(c);
            field += taken;
        }
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    std::string error_;
    Globals globals_;
    std::vector<Globals> pushed_;
    std::vector<UsageEntry> usages_;
    std::optional<RawUsage> pendingMin_, pendingMax_;
    bool inDelimiter_ = false;
    bool delimiterTaken_ = false;
    std::vector<uint16_t> stack_;  // link collection index of each open collection
    std::vector<HidCollectionInfo> collections_;
    std::vector<std::vector<LinkCollection>> links_;  // per top-level collection
    struct Limits {
        size_t buttonFields = 0;
        size_t valueUsages = 0;
    };
    std::vector<std::array<Limits, kHidReportTypeCount>> limits_;  // per top-level collection
    std::array<int16_t, 256> reportOwner_;
    std::array<std::array<uint32_t, 256>, kHidReportTypeCount> reportBits_;
    bool numberedSeen_ = false;
    bool unnumberedSeen_ = false;
    uint16_t fieldGroup_ = 0;
};

}  // namespace

// Parses into a local result and assigns `out` only on success, so a refused descriptor leaves
// `out` as it was. `error` may be null.
bool ParseReportDescriptor(const uint8_t* data, size_t size, HidDescriptor& out,
                           std::string* error) {
    Parser parser(data, size);
    HidDescriptor parsed;
    if (!parser.Run(parsed)) {
        if (error) *error = parser.Error();
        return false;
    }
    out = std::move(parsed);
    return true;
}

}  // namespace tavro
