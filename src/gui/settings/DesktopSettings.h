// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tavro {

// The desktop's own settings for keyboards and mice ("windowdeviceset_" 0 and 1): the programs
// of the common desktops that open them.
enum class DesktopDevice { kKeyboard = 0, kMouse = 1 };

struct DesktopSettingsCommand {
    QString desktop;  // as XDG_CURRENT_DESKTOP names it
    QString program;
    QStringList arguments;
};

// The known commands for `device`, in the order they are tried.
std::vector<DesktopSettingsCommand> DesktopSettingsCommands(DesktopDevice device);

// The first known command whose program `exists`: the running desktop's first (one of the
// colon-separated names of `currentDesktop`, compared without regard to case), then the others.
std::optional<DesktopSettingsCommand> FindDesktopSettingsCommand(
    DesktopDevice device, const QString& currentDesktop,
    const std::function<bool(const QString& program)>& exists);

// Starts the desktop's settings for `device` on its own; false, with a diagnostic, when no
// known program is installed or it could not be started.
bool OpenDesktopSettings(DesktopDevice device);

}  // namespace tavro
