// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/profiles/JsonFile.h"
#include "core/profiles/Profiledata.h"

namespace tavro {

namespace {
uint32_t Low16(const Json::Value& object, const char* key) {
    // Truncates to the low half: a stored 70000 gives 4464, and -1 gives 65535.
    return static_cast<uint32_t>(JsonInt(object, key)) & 0xFFFF;
}
uint32_t High16(const Json::Value& object, const char* key) {
    // Shifted without masking, so bits above 16 of the stored value fall off the 32-bit word;
    // RepeatDelay 500 fills the high half with 0x01F4.
    return static_cast<uint32_t>(JsonInt(object, key)) << 16;
}
uint8_t Byte(const Json::Value& object, const char* key) {
    // Keeps the low byte only: 256 reads as 0, 300 as 44.
    return static_cast<uint8_t>(JsonInt(object, key));
}
}  // namespace

// --- keyboard ---------------------------------------------------------------------------------

KeyboardSystemWords CKeyboardProfiledata::GetSystemStages() {
    const Json::Value& s = JsonMember(Entry(), "SystemStages");
    KeyboardSystemWords w{};
    if (s.isObject()) {
        // Each word packs two settings, high half first: RepeatDelay 500 and Repeat 33 give
        // 0x01F40021.
        w[0] = High16(s, "RepeatDelay") | Low16(s, "Repeat");
        w[1] = High16(s, "PollingRate") | Low16(s, "Key6Flag");
        w[2] = High16(s, "WinFlag") | Low16(s, "WFlag");
        w[3] = Low16(s, "Sleep");
    }
    // The cache is overwritten even when the document has no SystemStages object, and then holds
    // zeros.
    systemWords_ = w;
    return w;
}

void CKeyboardProfiledata::SetSystemStages(uint32_t word0, uint32_t word1, uint32_t word2,
                                           uint16_t sleep) {
    // Splits each word as GetSystemStages joins it, so a get after this set returns the same four
    // words.
    systemWords_ = {word0, word1, word2, sleep};
    Json::Value& s = ObjectMember(Entry(), "SystemStages");
    ObjectMember(s, "Repeat");  // makes it an object when it is not
    s["Repeat"] = Json::Int64{word0 & 0xFFFF};
    s["RepeatDelay"] = Json::Int64{word0 >> 16};
    s["Key6Flag"] = Json::Int64{word1 & 0xFFFF};
    s["PollingRate"] = Json::Int64{word1 >> 16};
    s["WFlag"] = Json::Int64{word2 & 0xFFFF};
    s["WinFlag"] = Json::Int64{word2 >> 16};
    s["Sleep"] = sleep;
}

namespace {
void WriteColor(Json::Value& element, const CustomColor& c) {
    // Replaces the whole element, so members other than the four channels are dropped.
    element = Json::Value(Json::objectValue);
    element["Red"] = c.Red;
    element["Green"] = c.Green;
    element["Blue"] = c.Blue;
    element["Alpha"] = c.Alpha;
}
// Makes CustomLightMode an object when it is not and returns its LightColorInfo member as it
// stands; ArrayElement then turns that into an array.
Json::Value& ColorGroups(Json::Value& entry) {
    return ObjectMember(ObjectMember(entry, "CustomLightMode"), "LightColorInfo");
}
bool ValidGroup(int64_t group) {
    return group >= 0 && group < CKeyboardProfiledata::kCustomGroups;
}
}  // namespace

std::vector<CustomColor> CKeyboardProfiledata::GetCustomColors(int group, int count) {
    customColors_.clear();
    if (!ValidGroup(group) || count < 0) return customColors_;
    // Reading creates the path: a document without colours gains CustomLightMode, a LightColorInfo
    // array and null elements up to group.
    Json::Value& g = ArrayElement(ColorGroups(Entry()), group);
    for (int i = 0; i < count; ++i) {
        // Elements past the stored list, and ones that are not objects, read as zeros; count 8
        // against 5 stored colours gives three black entries at the end.
        const Json::Value& e = JsonAt(g, i);
        CustomColor c{};
        if (e.isObject()) {
            c = {Byte(e, "Red"), Byte(e, "Green"), Byte(e, "Blue"), Byte(e, "Alpha")};
        } else {
            // Missing entries join the document as zeros and reach the disk with the next save.
            WriteColor(ArrayElement(g, i), c);
        }
        customColors_.push_back(c);
    }
    return customColors_;
}

void CKeyboardProfiledata::SetCustomColors(const std::vector<CustomColor>& colors, int group) {
    if (!ValidGroup(group)) return;
    customColors_ = colors;
    // Only the first colors.size() elements are overwritten; a longer stored list keeps its tail.
    Json::Value& g = ArrayElement(ColorGroups(Entry()), group);
    for (size_t i = 0; i < colors.size(); ++i)
        WriteColor(ArrayElement(g, static_cast<int>(i)), colors[i]);
}

int CKeyboardProfiledata::GetCustomGroup() {
    const int64_t group =
        JsonInt(JsonMember(Entry(), "CustomLightMode"), "CustomLightModeGroupIndex");
    // Out-of-range or missing indexes read as group 0.
    customGroup_ = ValidGroup(group) ? static_cast<int>(group) : 0;
    return customGroup_;
}

void CKeyboardProfiledata::SetCustomGroup(int group) {
    // Out-of-range groups are ignored, leaving cache and document unchanged.
    if (!ValidGroup(group)) return;
    customGroup_ = group;
    ObjectMember(ObjectMember(Entry(), "CustomLightMode"), "CustomLightModeGroupIndex") = group;
}

// --- mouse ------------------------------------------------------------------------------------

std::vector<DpiStage> CMouseProfiledata::GetDpiStages() {
    const Json::Value& dpi = JsonMember(Entry(), "DPIStages");
    std::vector<DpiStage> read;
    if (dpi.isObject()) {
        // The active stage is taken as stored, with no range check, and kept as it was when
        // DPIStages is not an object.
        activeStage_ = static_cast<int>(JsonInt(dpi, "StageActive"));
        const Json::Value& stages = JsonMember(dpi, "StageDPIs");
        for (Json::ArrayIndex i = 0; stages.isArray() && i < stages.size(); ++i) {
            // An element that is not an object gives a stage of zeros, since every field lookup
            // then reads 0.
            const Json::Value& e = stages[i];
            DpiStage s;
            s.Active = Byte(e, "StageActive");
            s.XY = Byte(e, "StageXY");
            s.DpiX = static_cast<uint16_t>(JsonInt(e, "StageDPIX"));
            s.DpiY = static_cast<uint16_t>(JsonInt(e, "StageDPIY"));
            s.Red = Byte(e, "StageColorR");
            s.Green = Byte(e, "StageColorG");
            s.Blue = Byte(e, "StageColorB");
            read.push_back(s);
        }
    }
    // Read stages overwrite the cached ones in place; cached stages beyond the document's count
    // remain, so 5 cached and 3 stored return 3 from the document followed by 2 cached.
    for (size_t j = 0; j < read.size(); ++j) {
        if (j < dpiStages_.size())
            dpiStages_[j] = read[j];
        else
            dpiStages_.push_back(read[j]);
    }
    return dpiStages_;
}

void CMouseProfiledata::SetDpiStages(const std::vector<DpiStage>& stages) {
    dpiStages_ = stages;
    Json::Value& list = ObjectMember(ObjectMember(Entry(), "DPIStages"), "StageDPIs");
    for (size_t i = 0; i < stages.size(); ++i) {
        const DpiStage& s = stages[i];
        Json::Value& e = ArrayElement(list, static_cast<int>(i));
        // Each element is rebuilt whole, so any other member it held is dropped.
        e = Json::Value(Json::objectValue);
        e["StageActive"] = s.Active;
        e["StageColorB"] = s.Blue;
        e["StageColorG"] = s.Green;
        e["StageColorR"] = s.Red;
        e["StageXY"] = s.XY;
        e["StageDPIX"] = s.DpiX;
        e["StageDPIY"] = s.DpiY;
    }
    // A shorter list replaces a longer one: stages left behind would come back on reading.
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    list.resize(static_cast<Json::ArrayIndex>(stages.size()));
}

void CMouseProfiledata::SetActiveStage(int stage) {
    activeStage_ = stage;
    // The same member GetDpiStages reads into activeStage_.
    ObjectMember(ObjectMember(Entry(), "DPIStages"), "StageActive") = stage;
}

MouseSystemWords CMouseProfiledata::GetMouseSystemStages() {
    const Json::Value& s = JsonMember(Entry(), "SystemStages");
    MouseSystemWords w{};
    if (s.isObject()) {
        // Same packing as the keyboard words: MouseSpeed in the high half, DoubleClickTime in the
        // low.
        w[0] = High16(s, "MouseSpeed") | Low16(s, "DoubleClickTime");
        w[1] = High16(s, "ScorllPage") | Low16(s, "PointerPrecision");
        w[2] = Low16(s, "WheelScorlllinse");
        const Json::Value& report = JsonMember(Entry(), "ReportStages");
        // The high half of word 2 comes from a separate top-level ReportStages object, and only
        // when SystemStages is an object too.
        if (report.isObject()) w[2] |= High16(report, "StageActive");
    }
    systemWords_ = w;
    return w;
}

void CMouseProfiledata::SetMouseSystemStages(uint32_t word0, uint32_t word1, uint32_t word2) {
    systemWords_ = {word0, word1, word2};
    Json::Value& s = ObjectMember(Entry(), "SystemStages");
    ObjectMember(s, "DoubleClickTime");  // makes it an object when it is not
    s["DoubleClickTime"] = Json::Int64{word0 & 0xFFFF};
    s["MouseSpeed"] = Json::Int64{word0 >> 16};
    s["PointerPrecision"] = Json::Int64{word1 & 0xFFFF};
    s["ScorllPage"] = Json::Int64{word1 >> 16};
    s["WheelScorlllinse"] = Json::Int64{word2 & 0xFFFF};
    // The high half of word2 goes to ReportStages.StageActive, mirroring how GetMouseSystemStages
    // reads it.
    ObjectMember(ObjectMember(Entry(), "ReportStages"), "StageActive") = Json::Int64{word2 >> 16};
}

std::vector<CorrectPreset> CMouseProfiledata::GetCorrectInfo() {
    correctInfo_.clear();
    const Json::Value& list = JsonMember(Entry(), "CorrectInfo");
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        const Json::Value& e = list[i];
        // Elements that are not objects give a zeroed preset with an empty name; values beyond a
        // byte keep their low byte.
        correctInfo_.push_back({Byte(e, "CorrectPixThresh"), Byte(e, "CorrectMinSq"),
                                Byte(e, "CorrectSelect"), JsonString(e, "CorrectName")});
    }
    return correctInfo_;
}

// --- headset ----------------------------------------------------------------------------------

const char* const kHeadsetSettingKeys[8] = {"MagicEnable",        "MagicType",      "EqType",
                                            "CustomEqSeletIndex", "MicInSelect",    "MicInValue",
                                            "MicMoniterSelect",   "MicMoniterValue"};

namespace {
// Preset equaliser types outside 1..12 fall back to preset 1.
int PresetOf(int type) {
    // 0 and -3 give 1; kCustomEqType itself passes through unchanged, and the preset methods
    // refuse it before calling this.
    return (type <= 0 || type > kCustomEqType) ? 1 : type;
}

EqBands ReadBands(const Json::Value& bands) {
    EqBands out{};
    // Missing bands, and bands that are not objects, read as 0.
    for (int i = 0; i < kEqBandCount; ++i)
        out[i] = static_cast<int32_t>(JsonInt(JsonAt(bands, i), "value"));
    return out;
}
void WriteBands(Json::Value& bands, const EqBands& values) {
    // ObjectMember keeps other members of each band object and replaces only "value"; bands that
    // are not objects become objects.
    for (int i = 0; i < kEqBandCount; ++i)
        ObjectMember(ArrayElement(bands, i), "value") = values[i];
}
}  // namespace

HeadsetSettings CHs6533Profiledata::GetSystemSetStages() {
    const Json::Value& s = JsonMember(Entry(), "SystemSetStages");
    // settings_[i] pairs with kHeadsetSettingKeys[i]; without a SystemSetStages object every
    // setting reads 0.
    for (int i = 0; i < 8; ++i)
        settings_[i] = static_cast<int32_t>(JsonInt(s, kHeadsetSettingKeys[i]));
    return settings_;
}

void CHs6533Profiledata::SetSystemSetStages(const HeadsetSettings& settings) {
    settings_ = settings;
    Json::Value& s = ObjectMember(Entry(), "SystemSetStages");
    for (int i = 0; i < 8; ++i)
        ObjectMember(s, kHeadsetSettingKeys[i]) = settings[i];
}

bool CHs6533Profiledata::GetEqValues(int type, EqBands& bands) const {
    // The custom type has no preset slot: false, with bands left unchanged.
    if (type == kCustomEqType) return false;
    // The preset type is the array index, so preset 1 is element 1 and element 0 is never read; 0
    // or a negative type reads preset 1.
    bands = ReadBands(JsonAt(JsonMember(Entry(), "EQHzValueInfo"), PresetOf(type)));
    return true;
}

bool CHs6533Profiledata::SetEqValues(int type, const EqBands& bands) {
    if (type == kCustomEqType) return false;
    WriteBands(ArrayElement(ObjectMember(Entry(), "EQHzValueInfo"), PresetOf(type)), bands);
    return true;
}

EqBands CHs6533Profiledata::GetCustomEqValues(int index) const {
    // A negative or out-of-range index reads all zeros rather than failing.
    return ReadBands(JsonAt(JsonMember(Entry(), "CustomEQHzValueInfo"), index));
}

bool CHs6533Profiledata::SetCustomEqValues(int index, const EqBands& bands) {
    // Refused because ArrayElement would turn a negative index into 0 and overwrite the first
    // custom set.
    if (index < 0) return false;
    WriteBands(ArrayElement(ObjectMember(Entry(), "CustomEQHzValueInfo"), index), bands);
    return true;
}

std::vector<std::string> CHs6533Profiledata::GetCustomEqNames() const {
    std::vector<std::string> names;
    const Json::Value& list = JsonMember(Entry(), "CustomEQNameInfo");
    // An element that is not an object gives an empty name at its position, so names keep their
    // indexes.
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i)
        names.push_back(JsonString(list[i], "Name"));
    return names;
}

bool CHs6533Profiledata::SetCustomEqName(int index, const std::string& name) {
    if (index < 0) return false;
    // The name list grows with null elements up to index, which later read as empty names.
    ObjectMember(ArrayElement(ObjectMember(Entry(), "CustomEQNameInfo"), index), "Name") = name;
    return true;
}

}  // namespace tavro
