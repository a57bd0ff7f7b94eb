// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/Theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

#include "gui/ui/Control.h"

namespace tavro {

namespace {

// Fusion, with sliders that jump to where the user clicks.
class ThemeStyle : public QProxyStyle {
  public:
    // If Fusion cannot be created, QProxyStyle gets a null base and falls back to the
    // application's default style.
    ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // A left click moves the slider handle straight to the clicked position.
        if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
        // Clicking the groove no longer steps the slider by pages.
        if (hint == SH_Slider_PageSetButtons) return Qt::NoButton;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Colours are named tokens, replaced before the sheet is used.
constexpr const char* kSheet = R"(
QToolTip { background: @raised@; color: @text@; border: 1px solid @border@; border-radius: 4px; padding: 4px 8px; }

QLabel { background: transparent; }

QPushButton[skin="Button"] {
    background: @raised@; color: @text@; border: 1px solid @border@; border-radius: 6px;
    padding: 0 14px; outline: none;
}
QPushButton[skin="Button"]:hover { background: @hover@; border-color: @accent@; }
QPushButton[skin="Button"]:pressed { background: @accentPushed@; color: @onAccent@; border-color: @accentPushed@; }
QPushButton[skin="Button"]:disabled { color: @disabled@; border-color: @raised@; }

QPushButton[skin="Option"] {
    background: transparent; color: @muted@; border: 1px solid transparent; border-radius: 6px;
    padding: 0 12px; outline: none;
}
QPushButton[skin="Option"]:hover { background: @hover@; color: @text@; }
QPushButton[skin="Option"]:checked { background: @accentSoft@; color: @accent@; border-color: @accent@; }
QPushButton[skin="Option"]:disabled { color: @disabled@; }

QCheckBox { color: @text@; spacing: 8px; outline: none; }
QCheckBox:disabled { color: @disabled@; }
QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px; border: 1px solid @border@; background: @raised@; }
QCheckBox::indicator:hover { border-color: @accent@; }
QCheckBox::indicator:checked { background: @accent@; border-color: @accent@; image: url(:/tavro/ui/check.svg); }
QCheckBox::indicator:disabled { background: @panel@; border-color: @raised@; }

QLineEdit, QTextEdit {
    background: @raised@; color: @text@; border: 1px solid @border@; border-radius: 6px;
    padding: 0 8px; selection-background-color: @accent@; selection-color: @onAccent@;
}
QTextEdit { padding: 4px; }
QLineEdit:hover, QTextEdit:hover { border-color: @hover2@; }
QLineEdit:focus, QTextEdit:focus { border-color: @accent@; }
QLineEdit:disabled, QTextEdit:disabled { color: @disabled@; background: @panel@; }

QComboBox {
    background: @raised@; color: @text@; border: 1px solid @border@; border-radius: 6px;
    padding: 0 8px 0 10px;
}
QComboBox:hover { border-color: @accent@; }
QComboBox:on { border-color: @accent@; }
QComboBox:disabled { color: @disabled@; background: @panel@; }
QComboBox::drop-down { border: none; width: 26px; }
QComboBox::down-arrow { image: url(:/tavro/ui/arrow-down.svg); width: 12px; height: 12px; }
QComboBox::down-arrow:hover, QComboBox::down-arrow:on { image: url(:/tavro/ui/arrow-down-hot.svg); }
QComboBox QAbstractItemView {
    background: @panel@; color: @text@; border: 1px solid @border@; padding: 4px; outline: none;
    selection-background-color: @hover@; selection-color: @accent@;
}
QComboBox QAbstractItemView::item { padding: 0 8px; border-radius: 4px; }
QComboBox QAbstractItemView::item:hover { background: @hover@; }
QComboBox QAbstractItemView::item:selected { background: @hover@; color: @accent@; }

QSlider { background: transparent; }
QSlider::groove:horizontal { height: 4px; background: @hover@; border-radius: 2px; }
QSlider::groove:vertical { width: 4px; background: @hover@; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @accent@; border-radius: 2px; }
QSlider::add-page:vertical { background: @accent@; border-radius: 2px; }
QSlider::handle:horizontal { width: 14px; height: 14px; margin: -6px 0; border-radius: 8px; background: @text@; border: 1px solid @accent@; }
QSlider::handle:vertical { width: 14px; height: 14px; margin: 0 -6px; border-radius: 8px; background: @text@; border: 1px solid @accent@; }
QSlider::handle:hover { background: @accentHot@; }
QSlider::sub-page:horizontal:disabled, QSlider::add-page:vertical:disabled { background: @disabled@; }
QSlider::handle:disabled { background: @disabled@; border-color: @disabled@; }

QProgressBar { background: @hover@; border: none; border-radius: 3px; color: @text@; text-align: center; }
QProgressBar::chunk { background: @accent@; border-radius: 3px; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle { background: @hover@; border-radius: 2px; min-height: 24px; min-width: 24px; }
QScrollBar::handle:hover { background: @hover2@; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QMenu { background: @panel@; color: @text@; border: 1px solid @border@; border-radius: 8px; padding: 6px; }
QMenu::item { padding: 7px 28px 7px 14px; border-radius: 5px; }
QMenu::item:selected { background: @hover@; color: @accent@; }
QMenu::item:disabled { color: @disabled@; }
QMenu::separator { height: 1px; background: @border@; margin: 5px 8px; }
)";

QString Css(const QColor& c) {
    // QColor::name() gives "#rrggbb" without alpha. That is why the translucent accent below goes
    // through CssColor instead.
    return c.name();
}

}  // namespace

void ApplyTheme(QApplication& app) {
    // Fonts set on a window reach its controls also under a style sheet (the language's font
    // and the DPI scale are set that way).
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    // QApplication takes ownership of the style object.
    app.setStyle(new ThemeStyle);

    QPalette p;
    p.setColor(QPalette::Window, theme::kWindow);
    p.setColor(QPalette::WindowText, theme::kText);
    p.setColor(QPalette::Base, theme::kRaised);
    p.setColor(QPalette::AlternateBase, theme::kHover);
    p.setColor(QPalette::Text, theme::kText);
    p.setColor(QPalette::Button, theme::kRaised);
    p.setColor(QPalette::ButtonText, theme::kText);
    p.setColor(QPalette::Highlight, theme::kAccent);
    p.setColor(QPalette::HighlightedText, theme::kOnAccent);
    p.setColor(QPalette::ToolTipBase, theme::kRaised);
    p.setColor(QPalette::ToolTipText, theme::kText);
    p.setColor(QPalette::PlaceholderText, theme::kMuted);
    p.setColor(QPalette::Link, theme::kAccent);
    // Only the three text roles get a disabled colour; the other roles use the same colour in
    // every group.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, theme::kDisabled);
    app.setPalette(p);

    QColor soft = theme::kAccent;
    // 38 of 255 is about 15 % opacity, which gives the faint accent fill of checked options.
    soft.setAlpha(38);
    QString sheet = QString::fromLatin1(kSheet);
    const std::pair<const char*, QString> tokens[] = {
        {"@window@", Css(theme::kWindow)},       {"@panel@", Css(theme::kPanel)},
        {"@raised@", Css(theme::kRaised)},       {"@hover2@", Css(theme::kHover.lighter(135))},
        {"@hover@", Css(theme::kHover)},         {"@border@", Css(theme::kBorder)},
        {"@text@", Css(theme::kText)},           {"@muted@", Css(theme::kMuted)},
        {"@disabled@", Css(theme::kDisabled)},   {"@accentSoft@", CssColor(soft)},
        {"@accentHot@", Css(theme::kAccentHot)}, {"@accentPushed@", Css(theme::kAccentPushed)},
        {"@accent@", Css(theme::kAccent)},       {"@onAccent@", Css(theme::kOnAccent)},
    };
    // Each token is a whole name between two "@" signs, so "@hover@" cannot match inside
    // "@hover2@". Every replacement value is a colour, so no new tokens appear.
    for (const auto& [token, value] : tokens)
        sheet.replace(QLatin1String(token), value);
    app.setStyleSheet(sheet);

    QFont font = app.font();
    // DejaVu before the CJK collection for the symbols Noto Sans lacks (the arrow keys'
    // captions): the collection is large, and an English window then never maps it. Chinese
    // text still comes from it, since DejaVu has no Han.
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Sans CJK SC")});
    // 13 pixels, the same size FontSpec uses by default.
    font.setPixelSize(13);
    app.setFont(font);
}

}  // namespace tavro
