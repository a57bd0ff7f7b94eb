// SPDX-License-Identifier: GPL-2.0-or-later
// GUI tests run on Qt's offscreen platform: no display is needed, and input is real Qt input
// (QTest events) delivered to real widgets.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/platform/Diagnostics.h"
#include "gui/ui/Theme.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own remarks ("this plugin does not support raise()") go where ours go.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        tavro::DebugLog(text.toStdString());
    });
    QApplication app(argc, argv);
    tavro::ApplyTheme(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
