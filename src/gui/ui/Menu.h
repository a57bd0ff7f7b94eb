// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QWidget;

namespace tavro {

// The item a user chose from a menu.
struct MenuCommand {
    QString name;
    QString userData;
    QString text;
};

// Builds a menu from a menu skin file:
//   <Menu>
//     <MenuElement name="exit" text="menu_exit" resourcetext="true" icon="common/x.svg"/>
//     <MenuSeparator/>
//     <MenuElement text="more"> <MenuElement name="a" text="A"/> </MenuElement>
//   </Menu>
// Elements may also carry "userdata", "enabled", "visible", "checkable" and "checked". A chosen
// item calls `onCommand`. Null (with diagnostics and `errors`) when the file cannot be built.
QMenu* BuildMenu(const QString& skin, QWidget* parent,
                 std::function<void(const MenuCommand&)> onCommand, QStringList* errors = nullptr);

}  // namespace tavro
