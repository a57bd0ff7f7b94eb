// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "core/macros/MacroEvent.h"

namespace tavro {

struct MacroInfo {
    std::string name;  // "MacroName"
    std::string guid;  // "Guid": names the macro's file
};

inline constexpr int kMacroFileVersion = 64;

// The macros of one device: the list "macro.config" in the device's data folder and one file per
// macro (Guid + ".mac"). A macro's position in the list is the index key assignments use. The
// macro editor mirrors Macros() and GetSelectedMacro(); list operations act on the selected
// macro. Every operation that changes the list re-reads "macro.config" first and writes it back
// at once. A damaged list is kept aside (".bad") before anything is written in its place; when
// that fails, nothing is. An operation whose write fails changes nothing and says so in
// NotWritten().
class MacroStore {
  public:
    static constexpr int kMaxMacros = 50;

    void SetDataFolder(const std::string& folder);
    const std::string& GetDataFolder() const { return folder_; }
    std::string ListPath() const;
    std::string MacroPath(int index) const;  // empty for an index outside the list

    // Reads the list; nothing is selected afterwards. 0 without a data folder.
    int LoadMacroList();
    const std::vector<MacroInfo>& Macros() const { return macros_; }
    std::vector<std::string> GetMacroNames() const;
    int GetSelectedMacro() const { return selected_; }
    void SelectMacro(int index);  // -1 (or an index outside the list) selects nothing
    // The actions of a macro's file; a macro never saved has none.
    std::vector<MacroEvent> LoadEvents(int index) const;

    // New empty macro "macro_%d" (the smallest free number), selected. Its name, or "" when the
    // list is full or could not be written.
    std::string AddMacro();
    // New macro from a macro file, named after the file ("_%d" appended while the name is
    // taken), its file copied unchanged and selected. "" when nothing was imported: an empty
    // path, a full list, a file that is not a macro document (actions of unknown types,
    // buttons beyond a byte, delays that are no numbers, more than the action list holds), or a
    // failed write.
    std::string ImportMacro(const std::string& path);
    // Renames the selected macro. Returns the new name; "IsEmpty" (index -1) for a blank text;
    // "" with index -1 without a selection or when the list could not be written, and "" with
    // the selection's index when some macro, the selected one included, already has the name.
    std::string RenameMacro(const std::string& text, int& index);
    // Removes the selected macro and its file; later macros move up one place and the first is
    // selected. Returns the removed index, -1 without a selection or when the list could not be
    // written.
    int DeleteMacro();
    // Writes the selected macro's file. 1 written, 0 nothing selected or the write failed.
    int SaveMacro(const std::vector<MacroEvent>& events);
    // Writes the selected macro's file to path unchanged; a macro never saved is exported as
    // the empty macro document. 1 written, 0 otherwise.
    int ExportMacro(const std::string& path) const;

    static Json::Value MacroDocument(const MacroInfo& macro, const std::vector<MacroEvent>& events);

    // "PATH: reason" of the write that failed in the last operation; empty when none did.
    const std::string& NotWritten() const { return notWritten_; }

  private:
    void Reload();
    bool WriteList();
    bool NoteNotWritten(const std::string& path, const std::string& why);
    std::string NewGuid() const;
    bool NameTaken(const std::string& name) const;
    std::string AppendMacro(const std::string& name, const std::string& guid);

    std::string folder_;
    std::vector<MacroInfo> macros_;
    int selected_ = -1;
    bool blocked_ = false;  // the list file is damaged and could not be kept aside
    std::string notWritten_;
};

// Reads the "MacroInfo" list of "macro.config" in a folder (missing or unreadable: empty).
std::vector<MacroInfo> ReadMacroList(const std::string& folder);

}  // namespace tavro
