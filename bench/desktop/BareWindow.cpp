// SPDX-License-Identifier: GPL-2.0-or-later
// tavro-bare-window: the smallest Qt Widgets program that shows a window, the reference the
// desktop program's start and idle costs are measured against (bench/desktop-idle).
//   tavro-bare-window [--animate WIDTH HEIGHT]
// With --animate, an area of WIDTH x HEIGHT pixels in the window takes a new colour every 50 ms
// (the rate of the program's device pictures) and is repainted: the least that any Qt program
// showing a picture that changes at that rate pays, to set against the program's own picture.
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Animated : public QWidget {
  public:
    Animated(QWidget* parent, QSize size) : QWidget(parent), image_(size, QImage::Format_RGB32) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(size);
        connect(&timer_, &QTimer::timeout, this, [this] {
            ++step_;
            image_.fill(QColor::fromHsv(step_ * 7 % 360, 200, 220));
            update();
        });
        timer_.start(50);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRect area = event->rect();
        painter.drawImage(area, image_, area);
    }

  private:
    QImage image_;
    QTimer timer_;
    int step_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare Qt window"));
    window.resize(900, 600);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--animate"));
    if (at >= 0 && at + 2 < args.size()) {
        const QSize size(args[at + 1].toInt(), args[at + 2].toInt());
        if (size.isEmpty() || size.width() > 900 || size.height() > 600) return 2;
        (new Animated(&window, size))->move(20, 20);
    }
    window.show();
    return app.exec();
}
