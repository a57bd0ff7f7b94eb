// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

namespace tavro {

// The function tabs of a device page, in the order of their numbers 1-8.
extern const char* const kFunctionTabNames[8];

// Which function tabs a device page hides and which it shows, by device kind (1 keyboard,
// 2 mouse, 3 mouse pad, 7 headset; 4-6 as the page kinds the program knows). Tabs named in
// neither list keep the state the skin gave them.
struct FunctionTabVisibility {
    std::vector<std::string> hidden;
    std::vector<std::string> shown;
};
FunctionTabVisibility FunctionTabsForKind(int kind);

// The named profiles of one device: "ProfileList.ini" (a JSON document) in the device's data
// folder and one profile document per profile (UUID + ".Json"). The profile manager control
// mirrors Names() and GetSelectedIndex() in its combo box and drives these operations. Every
// operation re-reads the list file first (the file is the authority, the names follow it) and
// writes it back at once. A list file that is damaged is kept aside (".bad") before anything
// is written in its place; when that fails, nothing is.
//
// Results: 1 done, 0 nothing done, kNotWritten when a file could not be written. NotWritten()
// then says which and why, and the operation changed nothing (the list and the names stay as
// they were), except where noted.
class ProfileList {
  public:
    static constexpr int kMaxProfiles = 50;  // limit of AddProfile; copies and imports have none
    static constexpr int kNotWritten = -1;

    void SetDeviceKind(int kind) { kind_ = kind; }
    int GetDeviceKind() const { return kind_; }
    // The device's data folder (ending in '/') and its default profile document.
    void SetPaths(const std::string& dataDir, const std::string& defaultDocument);
    std::string ListPath() const;
    std::string DocumentPath(const std::string& uuid) const;  // empty for an unusable UUID

    // Reads the list (creating "Profile1" from the default document when there is none) and
    // selects the stored profile; a stored selection outside the list selects profile 0. When
    // "Profile1" cannot be written it still serves this run: kNotWritten with the list set up.
    int InitProfiles();
    // Selects profile index, records it in the list file (unless it holds it already) and makes
    // its UUID current.
    int SelectProfile(int index);
    int GetSelectedIndex() const { return selected_; }
    const std::string& GetCurrentUuid() const { return currentUuid_; }
    const std::vector<std::string>& GetNames() const { return names_; }

    int GetProfileCount();                  // re-reads the list
    std::string GetProfilePath(int index);  // of the list read by GetProfileCount

    // New profile "profile%d" from the default document. The list file records it as selected
    // while the selection here stays, so the next InitProfiles starts on it.
    int AddProfile();
    // Removes the selected profile and its document; the last profile is kept. The selection
    // moves to the previous profile (to 0 when the first was removed).
    int DeleteProfile();
    int CopyProfile();                           // "%s copy", repeated while the name is taken
    int ImportProfile(const std::string& path);  // a profile document; named after the file
    int ExportProfile(const std::string& path);  // the selected profile's document as saved
    // The selected profile's document becomes the default one; a headset keeps its custom
    // equalisers.
    int ResetProfile();
    // 1 renamed, 0 no selection or name used by another profile, 2 blank name. When the list
    // took the name but the document could not: kNotWritten with the new name kept.
    int RenameProfile(const std::string& name);

    // "PATH: reason" of the write that failed in the last operation; empty when none did.
    const std::string& NotWritten() const { return notWritten_; }

  private:
    void Begin();   // clears NotWritten and reloads
    bool Reload();  // re-reads the list file into list_ and names_
    bool WriteList(const Json::Value& list);
    int Select(int index);
    // Writes the new profile's document, then `next`, the list that names it.
    int AppendProfile(Json::Value next, const Json::Value& doc, const std::string& name,
                      const std::string& uuid);
    bool NoteNotWritten(const std::string& path, const std::string& why);
    std::string NewUuid() const;
    std::string UuidAt(const Json::Value& list, int index) const;
    bool NameTaken(const std::string& name, int except = -1) const;
    void CreateFirstProfile();
    bool WriteProfileDocument(Json::Value doc, const std::string& name, const std::string& uuid);

    int kind_ = 0;
    std::string dataDir_;
    std::string defaultDocument_;
    std::string currentUuid_;
    Json::Value list_;       // the list as last read
    Json::Value countList_;  // the list read by GetProfileCount
    std::vector<std::string> names_;
    int selected_ = -1;
    bool listOnDisk_ = false;  // list_ is what the file holds
    bool blocked_ = false;     // the list file is damaged and could not be kept aside
    std::string notWritten_;
};

}  // namespace tavro
