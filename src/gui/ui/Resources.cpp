// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "core/platform/Diagnostics.h"

namespace tavro {

namespace {

void Report(QStringList* errors, const QString& file, qint64 line, const QString& text) {
    const QString message = QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(text);
    DebugLog(message.toStdString());
    if (errors) errors->append(message);
}

// Opens the caller's QFile, not a local one, so it stays open for the QXmlStreamReader that reads
// it afterwards.
bool OpenXml(const QString& path, QFile& file, QStringList* errors) {
    file.setFileName(path);
    if (file.open(QIODevice::ReadOnly)) return true;
    Report(errors, path, 0, QStringLiteral("cannot be read"));
    return false;
}

}  // namespace

// Keeps the attributes in document order, duplicates included, as name/value pairs.
AttributeList ToAttributeList(const QXmlStreamAttributes& attributes) {
    AttributeList list;
    for (const QXmlStreamAttribute& a : attributes)
        list.append({a.name().toString(), a.value().toString()});
    return list;
}

// Only `id` and `isDefault` are reset; fields of `font` whose attribute is absent keep the
// caller's values. Later attributes overwrite earlier ones.
bool ReadFontElement(const AttributeList& attributes, int* id, FontSpec* font, bool* isDefault,
                     QString* bad) {
    *id = -1;
    *isDefault = false;
    // Stops at the first bad attribute, so `font` may already hold some values on failure. For
    // example, <Font id="2" size="0"/> sets id 2, then fails with bad = "size".
    for (const auto& [name, value] : attributes) {
        bool ok = true;
        if (name == QLatin1String("id"))
            ok = ParseInt(value, id) && *id >= 0;
        else if (name == QLatin1String("name"))
            font->family = value;
        else if (name == QLatin1String("size"))
            ok = ParseInt(value, &font->size) && font->size > 0;
        else if (name == QLatin1String("bold"))
            ok = ParseBool(value, &font->bold);
        else if (name == QLatin1String("italic"))
            ok = ParseBool(value, &font->italic);
        else if (name == QLatin1String("underline"))
            ok = ParseBool(value, &font->underline);
        else if (name == QLatin1String("default"))
            ok = ParseBool(value, isDefault);
        else
            ok = false;
        // Any attribute name not listed above also fails and is named in `bad`.
        if (!ok) {
            *bad = name;
            return false;
        }
    }
    // A <Font> with no id attribute fails here and reports "id" as the bad attribute.
    if (*id < 0) {
        *bad = QStringLiteral("id");
        return false;
    }
    return true;
}

CResourceManager& CResourceManager::Instance() {
    static CResourceManager manager;
    return manager;
}

void CResourceManager::SetResourcePath(const QString& dir) {
    // Adds a trailing slash so that ResolvePath can just concatenate: "skin" becomes "skin/". An
    // empty dir stays empty, so relative files are then taken as they are.
    path_ = dir.isEmpty() || dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString CResourceManager::ResolvePath(const QString& file) const {
    QString f = file;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));  // layouts written with Windows separators
    // Absolute paths and Qt resource paths (":/...") are used unchanged. Anything else is prefixed
    // with the skin folder, e.g. "img\\a.png" becomes path_ + "img/a.png".
    if (QDir::isAbsolutePath(f) || f.startsWith(QLatin1String(":/"))) return f;
    return path_ + f;
}

bool CResourceManager::LoadResource(const QString& file, QStringList* errors) {
    const QString path = ResolvePath(file);
    QFile f;
    if (!OpenXml(path, f, errors)) return false;
    QXmlStreamReader xml(&f);
    // The first start element is the root, whatever its name; only its children are read below.
    if (!xml.readNextStartElement()) {
        Report(errors, path, xml.lineNumber(), xml.errorString());
        return false;
    }
    // Problems inside an element are reported but do not stop the load. Only an unreadable file or
    // an XML error makes it return false, and entries added before such an error remain.
    while (xml.readNextStartElement()) {
        const QString element = xml.name().toString();
        const AttributeList attributes = ToAttributeList(xml.attributes());
        const qint64 line = xml.lineNumber();
        const QString name = xml.attributes().value(QLatin1String("name")).toString();
        // Element names are compared without regard to case, so <style> and <Style> are the same.
        if (element.compare(QLatin1String("Xml"), Qt::CaseInsensitive) == 0) {
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            const QString target = xml.attributes().value(QLatin1String("path")).toString();
            if (id.isEmpty() || target.isEmpty())
                Report(errors, path, line, QStringLiteral("<Xml> needs \"id\" and \"path\""));
            else
                files_.insert(id, target);
        } else if (element.compare(QLatin1String("Style"), Qt::CaseInsensitive) == 0) {
            // The style keeps every attribute except its name.
            AttributeList rest;
            for (const auto& a : attributes)
                if (a.first != QLatin1String("name")) rest.append(a);
            if (name.isEmpty())
                Report(errors, path, line, QStringLiteral("<Style> needs a \"name\""));
            else
                AddStyle(name, rest);
        } else if (element.compare(QLatin1String("Font"), Qt::CaseInsensitive) == 0) {
            int id = -1;
            FontSpec font;
            bool isDefault = false;
            QString bad;
            if (ReadFontElement(attributes, &id, &font, &isDefault, &bad))
                AddFont(id, font, isDefault);
            else
                Report(errors, path, line, QStringLiteral("<Font> attribute \"%1\"").arg(bad));
        } else if (element.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0) {
            AttributeList rest;
            QString className;
            for (const auto& a : attributes)
                if (a.first == QLatin1String("class"))
                    className = a.second;
                else
                    rest.append(a);
            // A <Default> without a class is stored under "*", which GetDefaultAttributes adds for
            // every class.
            AddDefaultAttributes(className.isEmpty() ? QStringLiteral("*") : className, rest);
        } else {
            Report(errors, path, line, QStringLiteral("unknown element <%1>").arg(element));
        }
        // Skips whatever the element contains, so the next readNextStartElement moves to the next
        // sibling; nested elements are ignored.
        xml.skipCurrentElement();
    }
    if (xml.hasError()) {
        Report(errors, path, xml.lineNumber(), xml.errorString());
        return false;
    }
    return true;
}

QString CResourceManager::SkinFilePath(const QString& idOrFile) const {
    // An id found in the <Xml> map gives its path, and anything else is taken as a path itself;
    // both are resolved against the skin folder. For example, "XML_MAIN" mapped to "main.xml"
    // gives path_ + "main.xml".
    return ResolvePath(files_.value(idOrFile, idOrFile));
}

const AttributeList* CResourceManager::GetStyle(const QString& name) const {
    auto it = styles_.find(name);
    // The pointer refers into styles_ and stays usable only until that hash is changed or cleared.
    return it == styles_.end() ? nullptr : &*it;
}

bool CResourceManager::GetFont(int id, FontSpec* out) const {
    auto it = fonts_.find(id);
    // On a miss, `out` is left untouched.
    if (it == fonts_.end()) return false;
    *out = *it;
    return true;
}

AttributeList CResourceManager::GetDefaultAttributes(const QString& className) const {
    // The "*" set comes first and the class's own set after it. The class name is lowercased to
    // match how AddDefaultAttributes stores it.
    return defaults_.value(QStringLiteral("*")) + defaults_.value(className.toLower());
}

bool CResourceManager::LoadLanguage(const QString& file, QStringList* errors) {
    const QString path = ResolvePath(file);
    QFile f;
    if (!OpenXml(path, f, errors)) return false;
    // Texts are collected in a local hash and only replace texts_ when the whole file parsed. A
    // broken file therefore keeps the previous language's texts.
    QHash<QString, QString> texts;
    QXmlStreamReader xml(&f);
    // The root element's name is not checked.
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            const qint64 line = xml.lineNumber();
            if (xml.name() != QLatin1String("Text")) {
                Report(errors, path, line,
                       QStringLiteral("unknown element <%1>").arg(xml.name().toString()));
                xml.skipCurrentElement();
                continue;
            }
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            // readElementText raises an XML error if the <Text> contains child elements, which
            // makes the whole load fail below.
            const QString text = xml.readElementText();
            if (id.isEmpty())
                Report(errors, path, line, QStringLiteral("<Text> without \"id\""));
            else
                texts.insert(id, text);
        }
    }
    if (xml.hasError()) {
        Report(errors, path, xml.lineNumber(), xml.errorString());
        return false;
    }
    texts_ = std::move(texts);
    return true;
}

QString CResourceManager::GetText(const QString& id) const {
    // Falls back to the id itself, so an untranslated id shows up as its own text.
    return texts_.value(id, id);
}

void CResourceManager::ReloadText() {
    // This does not load anything; LoadLanguage must have run first for the windows to get new
    // texts.
    for (CPaintManagerUI* manager : CPaintManagerUI::All())
        manager->ReloadText();
}

// The skin folder (path_) is not reset here, and registered control classes live in
// CControlFactory, which is not touched.
void CResourceManager::Release() {
    files_.clear();
    styles_.clear();
    fonts_.clear();
    defaultFont_ = -1;
    defaults_.clear();
    texts_.clear();
    language_.clear();
}

void CResourceManager::AddStyle(const QString& name, const AttributeList& attributes) {
    styles_.insert(name, attributes);
}

void CResourceManager::AddFont(int id, const FontSpec& font, bool isDefault) {
    fonts_.insert(id, font);
    // When several fonts are marked default, the last one loaded wins.
    if (isDefault) defaultFont_ = id;
}

void CResourceManager::AddDefaultAttributes(const QString& className,
                                            const AttributeList& attributes) {
    // Repeated sets for the same class (in any case) are appended, not replaced.
    defaults_[className.toLower()] += attributes;
}

CControlFactory& CControlFactory::GetInstance() {
    static CControlFactory factory;
    return factory;
}

void CControlFactory::RegistControl(const QString& className, CreateClass create) {
    // Re-registering a name in another case replaces the creation function but keeps the first
    // entry's spelling and position.
    for (auto& entry : classes_) {
        if (entry.first.compare(className, Qt::CaseInsensitive) == 0) {
            entry.second = std::move(create);
            return;
        }
    }
    classes_.append({className, std::move(create)});
}

CControlUI* CControlFactory::CreateControl(const QString& elementName) const {
    // For example, "DeviceOption" is also tried as "CDeviceOptionUI".
    const QString decorated = QLatin1Char('C') + elementName + QLatin1String("UI");
    // The first entry in registration order that matches either form wins.
    for (const auto& [name, create] : classes_) {
        if (name.compare(elementName, Qt::CaseInsensitive) == 0 ||
            name.compare(decorated, Qt::CaseInsensitive) == 0)
            return create();
    }
    return nullptr;
}

QStringList CControlFactory::RegisteredClasses() const {
    QStringList names;
    for (const auto& entry : classes_)
        names.append(entry.first);
    return names;
}

void CControlFactory::Clear() {
    classes_.clear();
}

}  // namespace tavro
