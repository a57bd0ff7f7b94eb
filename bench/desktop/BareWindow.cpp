// SPDX-License-Identifier: GPL-2.0-or-later
// tavro-bare-window: the smallest Qt Widgets program that shows a window, the reference the
// desktop program's start and idle costs are measured against (bench/desktop-idle).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare Qt window"));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
