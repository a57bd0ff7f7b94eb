// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/settings/DesktopSettings.h"

#include <QProcess>
#include <QStandardPaths>

#include "core/platform/Diagnostics.h"

namespace tavro {

// Each entry gives the desktop name, the program and its arguments, and the table order is the
// search order within each pass; for a mouse, kcmshell5 alone gets "mouse" instead of "kcm_mouse".
std::vector<DesktopSettingsCommand> DesktopSettingsCommands(DesktopDevice device) {
    const bool keyboard = device == DesktopDevice::kKeyboard;
    const QString kind = keyboard ? QStringLiteral("keyboard") : QStringLiteral("mouse");
    return {
        {QStringLiteral("GNOME"), QStringLiteral("gnome-control-center"), {kind}},
        {QStringLiteral("KDE"),
         QStringLiteral("systemsettings"),
         {keyboard ? QStringLiteral("kcm_keyboard") : QStringLiteral("kcm_mouse")}},
        {QStringLiteral("KDE"),
         QStringLiteral("kcmshell6"),
         {keyboard ? QStringLiteral("kcm_keyboard") : QStringLiteral("kcm_mouse")}},
        {QStringLiteral("KDE"),
         QStringLiteral("kcmshell5"),
         {keyboard ? QStringLiteral("kcm_keyboard") : QStringLiteral("mouse")}},
        {QStringLiteral("XFCE"), QStringLiteral("xfce4-%1-settings").arg(kind), {}},
        {QStringLiteral("X-Cinnamon"), QStringLiteral("cinnamon-settings"), {kind}},
        {QStringLiteral("MATE"), QStringLiteral("mate-%1-properties").arg(kind), {}},
        {QStringLiteral("LXQt"), QStringLiteral("lxqt-config-input"), {}},
    };
}

std::optional<DesktopSettingsCommand> FindDesktopSettingsCommand(
    DesktopDevice device, const QString& currentDesktop,
    const std::function<bool(const QString& program)>& exists) {
    // The variable can list several desktops separated by colons, such as "ubuntu:GNOME"; empty
    // parts are dropped, and names are matched case-insensitively.
    const QStringList running = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    auto ours = [&running](const DesktopSettingsCommand& c) {
        return running.contains(c.desktop, Qt::CaseInsensitive);
    };
    const std::vector<DesktopSettingsCommand> commands = DesktopSettingsCommands(device);
    // Two passes: the first takes only entries of the running desktops and the second any other
    // installed program. Example: on "KDE" with only gnome-control-center installed, the first
    // pass finds nothing and the second returns the GNOME entry.
    for (const bool first : {true, false})
        for (const DesktopSettingsCommand& c : commands)
            if (ours(c) == first && exists(c.program)) return c;
    // Empty only when no program in the table exists.
    return std::nullopt;
}

bool OpenDesktopSettings(DesktopDevice device) {
    const char* what = device == DesktopDevice::kKeyboard ? "keyboard" : "mouse";
    const auto command = FindDesktopSettingsCommand(
        device, qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
    if (!command) {
        DebugLogf("desktop %s settings: none of the known settings programs is installed", what);
        return false;
    }
    // The program is started detached and not waited for; false means it could not be started at
    // all.
    if (!QProcess::startDetached(command->program, command->arguments)) {
        DebugLogf("desktop %s settings: %s could not be started", what,
                  qPrintable(command->program));
        return false;
    }
    return true;
}

}  // namespace tavro
