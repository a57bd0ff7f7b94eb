// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "core/lighting/LightRecord.h"
#include "core/profiles/ProfileRecords.h"

namespace tavro {

// The profile document of one device: the "Device" entry of the active profile's JSON file held
// in memory, converted to and from the small records the device code works with. Setters only
// change the memory copy; nothing reaches the disk before Save. Getters keep what they return.
// The mouse pad uses this class itself; the other kinds add their sections in subclasses.
class CBasicProfiledata {
  public:
    CBasicProfiledata() = default;
    virtual ~CBasicProfiledata() = default;

    void SetDocumentPath(const std::string& path);  // empty paths are ignored
    const std::string& GetDocumentPath() const { return documentPath_; }
    void SetDefaultPath(const std::string& path);  // empty paths are ignored
    const std::string& GetDefaultPath() const { return defaultPath_; }
    // The custom light list ("kesto_light.config") in the device's data folder; the folder also
    // holds the custom light effect files.
    void SetLightListPath(const std::string& path) { lightListPath_ = path; }
    const std::string& GetLightListPath() const { return lightListPath_; }
    void SetDeviceIndex(int index);  // negative values are ignored
    int GetDeviceIndex() const { return deviceIndex_; }

    // Loads entry "Device"[device index] of the file. When the file has no such entry it is
    // taken from the default document and stored into the file (other members kept); a file
    // that exists but cannot be parsed is first kept beside it as path + ".bad". Returns a copy
    // of the entry (null when neither document has it).
    Json::Value LoadDocument(const std::string& path);
    Json::Value LoadSideDocument(const std::string& path);  // the same into the side document
    Json::Value LoadLightList(const std::string& path);     // the whole custom light list

    // Results: 1 written, 0 not written (reported through the diagnostics sink).
    virtual int Save();
    // Replaces entry "Device"[device index] of the file at path and keeps everything else.
    virtual int WriteDeviceEntry(const Json::Value& value, const std::string& path);
    virtual int SaveSideDocument(const std::string& path);
    virtual int WriteWholeFile(const Json::Value& value, const std::string& path);

    const Json::Value& Document() const { return document_; }
    const Json::Value& SideDocument() const { return sideDocument_; }
    const Json::Value& LightListDocument() const { return lightListDocument_; }

    LightRecord GetLightInfo();
    void SetLightInfo(const LightRecord& record);
    AudioLightRecord GetAudioLightInfo();
    void SetAudioLightInfo(const AudioLightRecord& record);
    std::vector<LightRecord> GetLightList();
    // The steps of the custom light effect of the current light mode: the light list names the
    // effect's Guid, the effect is Guid + ".light" in the light list's folder.
    std::vector<LightEffectStep> GetCustomEffect();

    std::vector<KeyListEntry> GetKeyList();
    void SetKeyList(const std::vector<KeyListEntry>& list);
    std::vector<KeyListEntry> GetSideKeyList();
    void SetSideKeyList(const std::vector<KeyListEntry>& list);

  protected:
    // The entry the document object edits (the side document has no kind-specific getters).
    Json::Value& Entry() { return document_; }
    const Json::Value& Entry() const { return document_; }

  private:
    Json::Value LoadEntry(const std::string& path, Json::Value& into);
    bool SaveEntry(const Json::Value& value, const std::string& path);
    static std::vector<KeyListEntry> ReadKeyList(const Json::Value& entry);
    static void WriteKeyList(Json::Value& entry, const std::vector<KeyListEntry>& list);

    std::string documentPath_;
    std::string defaultPath_;
    LightRecord lightInfo_{};
    AudioLightRecord audioLightInfo_{};
    std::vector<LightRecord> lightList_;
    Json::Value document_;
    Json::Value sideDocument_;
    std::string lightListPath_;
    Json::Value lightListDocument_;
    std::vector<LightEffectStep> customEffect_;
    std::vector<KeyListEntry> keyList_;
    std::vector<KeyListEntry> sideKeyList_;
    int deviceIndex_ = 0;
};

class CKeyboardProfiledata : public CBasicProfiledata {
  public:
    // Custom colour groups are numbered as the light record's one-byte "CustomGroup". A group
    // number outside that range indexes nothing: a document naming one reads as naming none,
    // rather than growing by millions of groups.
    static constexpr int kCustomGroups = 256;

    KeyboardSystemWords GetSystemStages();
    void SetSystemStages(uint32_t word0, uint32_t word1, uint32_t word2, uint16_t sleep);
    // Colours 0..count-1 of a custom colour group; missing groups and entries are added to the
    // document as zeros. Empty for a group out of range.
    std::vector<CustomColor> GetCustomColors(int group, int count);
    void SetCustomColors(const std::vector<CustomColor>& colors, int group);
    // "CustomLightModeGroupIndex"; 0 when it is missing or out of range.
    int GetCustomGroup();
    void SetCustomGroup(int group);

  private:
    KeyboardSystemWords systemWords_{};
    std::vector<CustomColor> customColors_;
    int customGroup_ = 0;
};

class CMouseProfiledata : public CBasicProfiledata {
  public:
    // Merges the document's stages into the held ones: stage j of the document overwrites held
    // stage j, further document stages are appended, held stages beyond the document's stay.
    std::vector<DpiStage> GetDpiStages();
    void SetDpiStages(const std::vector<DpiStage>& stages);
    int GetActiveStage() const { return activeStage_; }
    void SetActiveStage(int stage);
    MouseSystemWords GetMouseSystemStages();
    void SetMouseSystemStages(uint32_t word0, uint32_t word1, uint32_t word2);
    std::vector<CorrectPreset> GetCorrectInfo();

  private:
    std::vector<DpiStage> dpiStages_;
    int activeStage_ = 0;
    MouseSystemWords systemWords_{};
    std::vector<CorrectPreset> correctInfo_;
};

// "SystemSetStages" keys in the order of the headset settings.
extern const char* const kHeadsetSettingKeys[8];
inline constexpr int kCustomEqType = 13;  // the equaliser type that means the custom one

class CHs6533Profiledata : public CBasicProfiledata {
  public:
    HeadsetSettings GetSystemSetStages();
    void SetSystemSetStages(const HeadsetSettings& settings);
    // Bands of the preset equaliser of a type: types 0 and above 13 use preset 1; the custom
    // type 13 has no preset values (false).
    bool GetEqValues(int type, EqBands& bands) const;
    bool SetEqValues(int type, const EqBands& bands);
    EqBands GetCustomEqValues(int index) const;
    bool SetCustomEqValues(int index, const EqBands& bands);
    std::vector<std::string> GetCustomEqNames() const;
    bool SetCustomEqName(int index, const std::string& name);

  private:
    HeadsetSettings settings_{};
};

}  // namespace tavro
