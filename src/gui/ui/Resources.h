// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "gui/ui/Control.h"
#include "gui/ui/PaintManager.h"

class QXmlStreamAttributes;

namespace tavro {

// The skin resources of the process: the skin folder, the resource map of res.xml (skin file
// ids such as "XML_MAIN", named styles, fonts, default attributes) and the texts of the
// current language.
class CResourceManager {
  public:
    static CResourceManager& Instance();

    // The skin folder; relative resource paths are resolved against it.
    void SetResourcePath(const QString& dir);
    QString GetResourcePath() const { return path_; }
    QString ResolvePath(const QString& file) const;

    // Reads res.xml (or another resource map) from the skin folder. Problems are added to
    // `errors` as "file:line: text"; false when the file could not be read at all.
    bool LoadResource(const QString& file, QStringList* errors = nullptr);
    // A skin file by resource id ("XML_MAIN") or by its path; absolute.
    QString SkinFilePath(const QString& idOrFile) const;
    const AttributeList* GetStyle(const QString& name) const;
    bool GetFont(int id, FontSpec* out) const;
    int GetDefaultFontId() const { return defaultFont_; }
    AttributeList GetDefaultAttributes(const QString& className) const;

    // Language files: <Language><Text id="message_text_7">...</Text></Language>. Loading one
    // replaces the texts of the previous language.
    void SetLanguage(const QString& name) { language_ = name; }
    QString GetLanguage() const { return language_; }
    bool LoadLanguage(const QString& file, QStringList* errors = nullptr);
    // The text of an id in the current language; the id itself when the language lacks it.
    QString GetText(const QString& id) const;
    bool HasText(const QString& id) const { return texts_.contains(id); }
    // Tells every window to show its translated texts again.
    void ReloadText();

    // Forgets everything (tests, and the end of the program).
    void Release();

  private:
    friend class CDialogBuilder;
    void AddStyle(const QString& name, const AttributeList& attributes);
    void AddFont(int id, const FontSpec& font, bool isDefault);
    void AddDefaultAttributes(const QString& className, const AttributeList& attributes);

    QString path_;
    QHash<QString, QString> files_;
    QHash<QString, AttributeList> styles_;
    QHash<int, FontSpec> fonts_;
    int defaultFont_ = -1;
    QHash<QString, AttributeList> defaults_;
    QString language_;
    QHash<QString, QString> texts_;
};

// Creation functions of custom control classes by class name: a skin element "DeviceOption"
// creates the class registered as "CDeviceOptionUI" (or as "DeviceOption").
class CControlFactory {
  public:
    using CreateClass = std::function<CControlUI*()>;
    static CControlFactory& GetInstance();
    void RegistControl(const QString& className, CreateClass create);
    // The control for a skin element name, compared without regard to case; null when none
    // is registered.
    CControlUI* CreateControl(const QString& elementName) const;
    // The registered class names, in registration order.
    QStringList RegisteredClasses() const;
    void Clear();

  private:
    QList<QPair<QString, CreateClass>> classes_;
};

// Helpers shared by res.xml and the skin files.
AttributeList ToAttributeList(const QXmlStreamAttributes& attributes);
// A <Font> element; on failure `bad` names the attribute that is wrong.
bool ReadFontElement(const AttributeList& attributes, int* id, FontSpec* font, bool* isDefault,
                     QString* bad);

}  // namespace tavro
