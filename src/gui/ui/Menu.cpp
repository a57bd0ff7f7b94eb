// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/Menu.h"

#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QXmlStreamReader>

#include "core/platform/Diagnostics.h"
#include "gui/ui/Control.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

// One reader serves a whole file and shares the stream across nested calls. onCommand is copied
// into every leaf action's connection.
struct MenuReader {
    QXmlStreamReader& xml;
    QString path;
    std::function<void(const MenuCommand&)> onCommand;
    QStringList* errors;

    void Error(const QString& text) {
        // Messages take the form "path:line: text". Each one goes to the debug log and also to the
        // caller's list when one was given.
        const QString message =
            QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(text);
        DebugLog(message.toStdString());
        if (errors) errors->append(message);
    }

    // Reads the children of the current element into `menu`.
    void ReadItems(QMenu* menu) {
        // readNextStartElement stops at the end tag of the current element, so one call reads
        // exactly one level of children.
        while (xml.readNextStartElement()) {
            if (xml.name().compare(QLatin1String("MenuSeparator"), Qt::CaseInsensitive) == 0) {
                menu->addSeparator();
                // Skipping consumes the element's whole subtree, so nothing inside a separator or
                // an unknown element becomes an item.
                xml.skipCurrentElement();
                continue;
            }
            if (xml.name().compare(QLatin1String("MenuElement"), Qt::CaseInsensitive) != 0) {
                Error(QStringLiteral("unknown menu element <%1>").arg(xml.name().toString()));
                xml.skipCurrentElement();
                continue;
            }
            ReadItem(menu);
        }
    }

    void ReadItem(QMenu* menu) {
        MenuCommand command;
        bool resourceText = false, enabled = true, visible = true, checkable = false,
             checked = false;
        QString icon;
        for (const QXmlStreamAttribute& a : xml.attributes()) {
            const QString name = a.name().toString(), value = a.value().toString();
            bool ok = true;
            if (name == QLatin1String("name"))
                command.name = value;
            else if (name == QLatin1String("text"))
                command.text = value;
            else if (name == QLatin1String("userdata"))
                command.userData = value;
            else if (name == QLatin1String("icon"))
                icon = value;
            else if (name == QLatin1String("resourcetext"))
                ok = ParseBool(value, &resourceText);
            else if (name == QLatin1String("enabled"))
                ok = ParseBool(value, &enabled);
            else if (name == QLatin1String("visible"))
                ok = ParseBool(value, &visible);
            else if (name == QLatin1String("checkable"))
                ok = ParseBool(value, &checkable);
            else if (name == QLatin1String("checked"))
                ok = ParseBool(value, &checked);
            else
                ok = false;
            // An unknown attribute or a bad boolean is reported, but it does not stop the element.
            // The other attributes still apply.
            if (!ok)
                Error(QStringLiteral("attribute \"%1\"=\"%2\" is not valid for <MenuElement>")
                          .arg(name, value));
        }
        // With "resourcetext", the text is an id resolved here, and the command carries the
        // resolved text rather than the id.
        const QString shown =
            resourceText ? CResourceManager::Instance().GetText(command.text) : command.text;
        command.text = shown;
        SkinImage image;
        QIcon iconImage;
        if (!icon.isEmpty()) {
            if (ParseImage(icon, &image))
                iconImage = QIcon(image.file);
            else
                Error(QStringLiteral("attribute \"icon\"=\"%1\" is not valid for <MenuElement>")
                          .arg(icon));
        }
        // An element with children is a submenu.
        QMenu* sub = new QMenu(shown, menu);
        // Children are read into a fresh submenu first. If it ends up with no actions it is
        // deleted and the element becomes a plain action, so an empty element and one holding only
        // unknown tags both become leaves.
        ReadItems(sub);
        QAction* action;
        if (sub->actions().isEmpty()) {
            delete sub;
            action = menu->addAction(iconImage, shown);
            action->setObjectName(command.name);
            action->setCheckable(checkable);
            action->setChecked(checked);
            // The lambda holds its own copies of the command and the handler. The connection uses
            // the parent menu as its context, so it ends when that menu is destroyed.
            QObject::connect(action, &QAction::triggered, menu,
                             [command, handler = onCommand] { handler(command); });
        } else {
            // A submenu keeps only its icon, enabled and visible settings. Its name, checkable and
            // checked attributes are not applied.
            sub->setIcon(iconImage);
            action = menu->addMenu(sub);
        }
        action->setEnabled(enabled);
        action->setVisible(visible);
    }
};

}  // namespace

QMenu* BuildMenu(const QString& skin, QWidget* parent,
                 std::function<void(const MenuCommand&)> onCommand, QStringList* errors) {
    const QString path = CResourceManager::Instance().SkinFilePath(skin);
    QFile file(path);
    QXmlStreamReader xml;
    // The reader is built before the file is opened, so even a failure to open can be reported
    // with the file's path.
    MenuReader reader{xml, path, std::move(onCommand), errors};
    if (!file.open(QIODevice::ReadOnly)) {
        reader.Error(QStringLiteral("the menu file cannot be read"));
        return nullptr;
    }
    xml.setDevice(&file);
    auto* menu = new QMenu(parent);
    // The first start element is the root, and its name is not checked. Its children become the
    // menu's top level.
    if (xml.readNextStartElement()) reader.ReadItems(menu);
    // A stream error anywhere discards the partly built menu, so the caller gets either a whole
    // menu or null.
    if (xml.hasError()) {
        reader.Error(QStringLiteral("not well-formed XML: %1").arg(xml.errorString()));
        delete menu;
        return nullptr;
    }
    return menu;
}

}  // namespace tavro
