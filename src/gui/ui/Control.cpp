// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/Control.h"

#include <json/json.h>

#include <qdrawutil.h>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QStyleOption>
#include <QSvgRenderer>
#include <algorithm>

#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

// How each look attribute becomes a style-sheet declaration: the widget state it applies to,
// the property, and the kind of value (c colour, l length, m margins, i image).
struct LookRule {
    const char* attribute;
    const char* state;
    const char* property;
    char kind;
};

// Several attributes share a state and property (bkimage and normalimage are both plain
// border-image); LookRules writes both, in this table order.
constexpr LookRule kLookRules[] = {
    {"bkcolor", "", "background-color", 'c'},
    {"hotbkcolor", ":hover", "background-color", 'c'},
    {"pushedbkcolor", ":pressed", "background-color", 'c'},
    {"selectedbkcolor", ":checked", "background-color", 'c'},
    {"disabledbkcolor", ":disabled", "background-color", 'c'},
    {"textcolor", "", "color", 'c'},
    {"hottextcolor", ":hover", "color", 'c'},
    {"pushedtextcolor", ":pressed", "color", 'c'},
    {"selectedtextcolor", ":checked", "color", 'c'},
    {"disabledtextcolor", ":disabled", "color", 'c'},
    {"bordercolor", "", "border-color", 'c'},
    {"hotbordercolor", ":hover", "border-color", 'c'},
    {"focusbordercolor", ":focus", "border-color", 'c'},
    {"selectedbordercolor", ":checked", "border-color", 'c'},
    {"bordersize", "", "border-width", 'l'},
    {"borderround", "", "border-radius", 'l'},
    {"textpadding", "", "padding", 'm'},
    {"bkimage", "", "border-image", 'i'},
    {"normalimage", "", "border-image", 'i'},
    {"hotimage", ":hover", "border-image", 'i'},
    {"pushedimage", ":pressed", "border-image", 'i'},
    {"selectedimage", ":checked", "border-image", 'i'},
    {"selectedhotimage", ":checked:hover", "border-image", 'i'},
    {"focusedimage", ":focus", "border-image", 'i'},
    {"disabledimage", ":disabled", "border-image", 'i'},
    {"foreimage", "", "image", 'i'},
    {"hotforeimage", ":hover", "image", 'i'},
    {"selectedforeimage", ":checked", "image", 'i'},
};

// Later states win over earlier ones when several apply.
constexpr const char* kStates[] = {"",       ":hover",   ":pressed", ":checked", ":checked:hover",
                                   ":focus", ":disabled"};

// Linear search; null for a name that is not a look attribute, which makes SetAttribute return
// false.
const LookRule* FindLookRule(const QString& name) {
    for (const LookRule& rule : kLookRules)
        if (name == QLatin1String(rule.attribute)) return &rule;
    return nullptr;
}

// Stands for the selector in a shared look's rules: a character no rule holds.
QString LookSelector() {
    // Rules built with this selector have the same text for the same look on any control, so they
    // can serve as a key; Close replaces it with the real selector.
    return QString(QChar(1));
}

// The Qt class a style sheet selects the control by (our classes carry no meta-object of
// their own, but a custom control might).
QString QtClassName(const QWidget* w) {
    // Walks up the meta-objects to the first class whose name starts with Q.
    for (const QMetaObject* m = w->metaObject(); m; m = m->superClass()) {
        const char* name = m->className();
        if (name[0] == 'Q') return QString::fromLatin1(name);
    }
    return QStringLiteral("QWidget");
}

QPixmap LoadPixmap(const QString& file) {
    QPixmap pixmap;
    // Cached by path. A failed load is not cached and is tried again next time, and the result is
    // then a null pixmap.
    if (!QPixmapCache::find(file, &pixmap) && pixmap.load(file)) QPixmapCache::insert(file, pixmap);
    return pixmap;
}

// A vector picture drawn at the size it is shown at, keeping its proportions (centred in
// `rect`); false when the file is not one.
bool PaintSvg(QPainter& painter, const QRect& rect, const QString& file) {
    if (!file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) || rect.isEmpty()) return false;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The key holds the size and pixel ratio, so each shown size is rendered once and reused.
    const QString key =
        QStringLiteral("%1@%2x%3x%4").arg(file).arg(rect.width()).arg(rect.height()).arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        QSvgRenderer svg(file);
        if (!svg.isValid()) return false;
        QSizeF size = svg.defaultSize();
        // Fitted keeping its proportions: a 24x12 picture in a 40x40 rectangle becomes 40x20 and
        // is drawn 10 pixels down.
        size.scale(rect.size(), Qt::KeepAspectRatio);
        // Rendered at device pixels; with the ratio set on it, the pixmap paints at its logical
        // size.
        pixmap = QPixmap((size * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        svg.render(&p, QRectF(QPointF(0, 0), size));
        p.end();
        QPixmapCache::insert(key, pixmap);
    }
    const QSizeF shown = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF(rect.x() + (rect.width() - shown.width()) / 2,
                               rect.y() + (rect.height() - shown.height()) / 2),
                       pixmap);
    return true;
}

}  // namespace

CControlUI::CControlUI(QWidget* self) : self_(self) {
    // Skin sizes rule, not the widgets' own size hints: a control takes its fixed size or an
    // equal share of what its layout has left.
    self_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Qt emits this only under CustomContextMenu (menu="true"). The point is turned into window
    // coordinates and sent as a "menu" notification; it is dropped while there is no manager.
    QObject::connect(self_, &QWidget::customContextMenuRequested, self_, [this](const QPoint& p) {
        if (!manager_) return;
        TNotifyUI msg{QStringLiteral("menu"), this, 0, 0, self_->mapTo(self_->window(), p)};
        manager_->SendNotify(msg);
    });
}

CControlUI::~CControlUI() = default;

CControlUI* CControlUI::From(QObject* object) {
    return dynamic_cast<CControlUI*>(object);
}

QString CControlUI::GetText() const {
    // With resource text on, text_ is an id looked up at each call, so RefreshText shows the
    // strings currently loaded.
    return resourceText_ ? CResourceManager::Instance().GetText(text_) : text_;
}

void CControlUI::SetText(const QString& text) {
    text_ = text;
    ShowText(GetText());
}

void CControlUI::SetResourceText(bool on) {
    resourceText_ = on;
    ShowText(GetText());
    self_->setToolTip(GetToolTip());
}

QString CControlUI::GetToolTip() const {
    // An empty tooltip is never looked up.
    return resourceText_ && !toolTip_.isEmpty() ? CResourceManager::Instance().GetText(toolTip_)
                                                : toolTip_;
}

void CControlUI::SetToolTip(const QString& tip) {
    toolTip_ = tip;
    self_->setToolTip(GetToolTip());
}

void CControlUI::RefreshText() {
    if (!resourceText_) return;
    ShowText(GetText());
    self_->setToolTip(GetToolTip());
}

void CControlUI::SetVisible(bool visible) {
    visible_ = visible;
    // A control not yet placed in a parent must not pop up as a window of its own; its
    // container shows it when it is added.
    if (self_->parentWidget()) self_->setVisible(visible);
}

void CControlUI::SetFixedWidth(int width) {
    width_ = width;
    ApplySize();
}

void CControlUI::SetFixedHeight(int height) {
    height_ = height;
    ApplySize();
}

void CControlUI::SetPadding(const QMargins& padding) {
    padding_ = padding;
    // updateGeometry makes the layout ask the SkinItem again, which adds the new padding.
    self_->updateGeometry();
}

void CControlUI::SetFloat(bool on) {
    // Takes effect only where it is read: at the next AddAt and ApplySize.
    float_ = on;
}

void CControlUI::SetFloatPos(const QRect& pos) {
    floatPos_ = pos;
    ApplySize();
}

QColor CControlUI::GetBkColor() const {
    return LookColor(QStringLiteral("bkcolor"));
}

void CControlUI::SetBkColor(const QColor& color) {
    // An invalid colour clears the attribute. A valid one is stored as #AARRGGBB, which ParseColor
    // reads back.
    if (color.isValid())
        look_.insert(QStringLiteral("bkcolor"), color.name(QColor::HexArgb));
    else
        look_.remove(QStringLiteral("bkcolor"));
    UpdateStyle();
}

void CControlUI::SetBkImage(const QString& image) {
    if (image.isEmpty())
        look_.remove(QStringLiteral("bkimage"));
    else
        look_.insert(QStringLiteral("bkimage"), image);
    UpdateStyle();
}

void CControlUI::SetTextColor(const QColor& color) {
    look_.insert(QStringLiteral("textcolor"), color.name(QColor::HexArgb));
    UpdateStyle();
}

void CControlUI::SetFont(int index) {
    font_ = index;
    ApplyFont();
}

void CControlUI::SetManager(CPaintManagerUI* manager) {
    manager_ = manager;
    ApplyScale();
}

CControlUI* CControlUI::GetParent() const {
    // Walks up the Qt parents past plain widgets, such as a scroll area's viewport and content, to
    // the nearest control.
    for (QWidget* w = self_->parentWidget(); w; w = w->parentWidget())
        if (CControlUI* c = From(w)) return c;
    return nullptr;
}

// Returns false for an unknown name or a value that does not parse, leaving the control as it was.
// Names not handled here go to the look table.
bool CControlUI::SetAttribute(const QString& name, const QString& value) {
    bool flag = false;
    int number = 0;
    QMargins margins;
    QRect rect;
    if (name == QLatin1String("name")) {
        SetName(value);
    } else if (name == QLatin1String("text")) {
        SetText(value);
    } else if (name == QLatin1String("tooltip")) {
        SetToolTip(value);
    } else if (name == QLatin1String("userdata")) {
        SetUserData(value);
    } else if (name == QLatin1String("resourcetext")) {
        if (!ParseBool(value, &flag)) return false;
        SetResourceText(flag);
    } else if (name == QLatin1String("visible")) {
        if (!ParseBool(value, &flag)) return false;
        SetVisible(flag);
    } else if (name == QLatin1String("enabled")) {
        if (!ParseBool(value, &flag)) return false;
        SetEnabled(flag);
    } else if (name == QLatin1String("width") || name == QLatin1String("height") ||
               name == QLatin1String("minwidth") || name == QLatin1String("minheight") ||
               name == QLatin1String("maxwidth") || name == QLatin1String("maxheight")) {
        // Negatives are refused, so -1 in these fields means "not set".
        if (!ParseInt(value, &number) || number < 0) return false;
        int* target = name == QLatin1String("width")       ? &width_
                      : name == QLatin1String("height")    ? &height_
                      : name == QLatin1String("minwidth")  ? &minWidth_
                      : name == QLatin1String("minheight") ? &minHeight_
                      : name == QLatin1String("maxwidth")  ? &maxWidth_
                                                           : &maxHeight_;
        *target = number;
        ApplySize();
    } else if (name == QLatin1String("padding")) {
        if (!ParseMargins(value, &margins)) return false;
        SetPadding(margins);
    } else if (name == QLatin1String("float")) {
        if (!ParseBool(value, &flag)) return false;
        SetFloat(flag);
    } else if (name == QLatin1String("pos")) {
        // A floating control sits at this rectangle; any other takes its size from it.
        if (!ParseRect(value, &rect)) return false;
        // Kept even for a non-floating control. The order matters: float set after pos finds
        // width_ and height_ already fixed from the rectangle.
        floatPos_ = rect;
        if (!float_) {
            width_ = rect.width();
            height_ = rect.height();
        }
        ApplySize();
    } else if (name == QLatin1String("font")) {
        if (!ParseInt(value, &number)) return false;
        SetFont(number);
    } else if (name == QLatin1String("cursor")) {
        if (value == QLatin1String("hand"))
            self_->setCursor(Qt::PointingHandCursor);
        else if (value == QLatin1String("arrow"))
            self_->setCursor(Qt::ArrowCursor);
        else if (value == QLatin1String("ibeam"))
            self_->setCursor(Qt::IBeamCursor);
        else
            return false;
    } else if (name == QLatin1String("mouse")) {
        // "false": the pointer's presses go to whatever lies under the control.
        if (!ParseBool(value, &flag)) return false;
        // Inverted: "false" sets transparent-for-mouse.
        self_->setAttribute(Qt::WA_TransparentForMouseEvents, !flag);
    } else if (name == QLatin1String("keyboard")) {
        if (!ParseBool(value, &flag)) return false;
        // "true" leaves the focus policy as it was.
        if (!flag) self_->setFocusPolicy(Qt::NoFocus);
    } else if (name == QLatin1String("menu")) {
        if (!ParseBool(value, &flag)) return false;
        self_->setContextMenuPolicy(flag ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    } else {
        return SetLookAttribute(name, value);
    }
    return true;
}

// Checks the value by its kind but stores the raw text, which LookRules parses again. Only an
// image attribute can be cleared by an empty value; an empty colour, length or margins fails to
// parse and is refused.
bool CControlUI::SetLookAttribute(const QString& name, const QString& value) {
    const LookRule* rule = FindLookRule(name);
    if (!rule) return false;
    QColor color;
    int number = 0;
    QMargins margins;
    SkinImage image;
    switch (rule->kind) {
        case 'c':
            if (!ParseColor(value, &color)) return false;
            break;
        case 'l':
            if (!ParseInt(value, &number) || number < 0) return false;
            break;
        case 'm':
            if (!ParseMargins(value, &margins)) return false;
            break;
        default:
            if (!value.isEmpty() && !ParseImage(value, &image)) return false;
            break;
    }
    if (value.isEmpty())
        look_.remove(name);
    else
        look_.insert(name, value);
    UpdateStyle();
    return true;
}

bool CControlUI::AddSkinChild(CControlUI* child) {
    Q_UNUSED(child);
    // A plain control takes no skin children.
    return false;
}

void CControlUI::SendNotify(const QString& type, qint64 wParam, qint64 lParam) {
    // Without a manager the notification is dropped.
    if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

void CControlUI::OnTimer(int id) {
    // The timer id travels as wParam.
    SendNotify(QStringLiteral("timer"), id);
}

// Only non-empty values are written, with text and tooltip resolved through resources.
void CControlUI::Describe(Json::Value& out) const {
    const QString text = GetText();
    if (!text.isEmpty()) out["text"] = text.toStdString();
    const QString tip = GetToolTip();
    if (!tip.isEmpty()) out["tooltip"] = tip.toStdString();
    if (!userData_.isEmpty()) out["userdata"] = userData_.toStdString();
    const QString image = GetBkImage();
    if (!image.isEmpty()) out["bkimage"] = image.toStdString();
}

void CControlUI::ApplyScale() {
    ApplySize();
    ApplyFont();
    UpdateStyle();
}

int CControlUI::Scaled(int value) const {
    // Before a manager is set, values stay in skin units.
    return manager_ ? manager_->Scale(value) : value;
}

void CControlUI::ApplySize() {
    QWidget* w = self_;
    // A fixed width wins. A floating control without one takes the width of its pos: pos
    // 10,10,50,30 gives 40. Otherwise it is -1 and only min and max apply.
    int width = width_ >= 0 ? width_ : (float_ ? floatPos_.width() : -1);
    int height = height_ >= 0 ? height_ : (float_ ? floatPos_.height() : -1);
    if (width >= 0) {
        w->setMinimumWidth(Scaled(width));
        w->setMaximumWidth(Scaled(width));
    } else {
        w->setMinimumWidth(minWidth_ >= 0 ? Scaled(minWidth_) : 0);
        w->setMaximumWidth(maxWidth_ >= 0 ? Scaled(maxWidth_) : QWIDGETSIZE_MAX);
    }
    if (height >= 0) {
        w->setMinimumHeight(Scaled(height));
        w->setMaximumHeight(Scaled(height));
    } else {
        w->setMinimumHeight(minHeight_ >= 0 ? Scaled(minHeight_) : 0);
        w->setMaximumHeight(maxHeight_ >= 0 ? Scaled(maxHeight_) : QWIDGETSIZE_MAX);
    }
    if (float_) {
        // Origin scaled from pos; an unset size becomes 0.
        w->setGeometry(Scaled(floatPos_.x()), Scaled(floatPos_.y()), Scaled(qMax(width, 0)),
                       Scaled(qMax(height, 0)));
    }
    w->updateGeometry();
}

void CControlUI::ApplyFont() {
    // Font -1, or no manager, leaves the inherited font.
    if (font_ >= 0 && manager_) self_->setFont(manager_->GetFont(font_));
}

QColor CControlUI::LookColor(const QString& name) const {
    QColor color;
    auto it = look_.find(name);
    // Absent or unparsable gives an invalid QColor.
    if (it != look_.end()) ParseColor(*it, &color);
    return color;
}

QString CControlUI::LookImage(const QString& name) const {
    SkinImage image;
    auto it = look_.find(name);
    if (it != look_.end() && ParseImage(*it, &image)) return image.file;
    return {};
}

QString CControlUI::ImageUrl(const QString& value) {
    SkinImage image;
    if (!ParseImage(value, &image)) return {};
    return QStringLiteral("url(\"%1\")").arg(image.file);
}

// For each state in kStates order, gathers the rules with exactly that state and writes one block.
// For example, with bkcolor=#FF0000, hotbkcolor=#00FF00 and selector QPushButton the output is
// "QPushButton {background-color:rgba(255,0,0,255)}" and then "QPushButton:hover
// {background-color:rgba(0,255,0,255)}".
QString CControlUI::LookRules(const QString& selector) const {
    QString sheet;
    for (const char* state : kStates) {
        QStringList decls;
        for (const LookRule& rule : kLookRules) {
            // Exact match, so ":checked:hover" rules go only into their own block.
            if (qstrcmp(rule.state, state) != 0) continue;
            auto it = look_.find(QLatin1String(rule.attribute));
            if (it == look_.end()) continue;
            const QString prop = QLatin1String(rule.property);
            QColor color;
            int number = 0;
            QMargins m;
            SkinImage image;
            switch (rule.kind) {
                case 'c':
                    ParseColor(*it, &color);
                    decls << prop + QLatin1Char(':') + CssColor(color);
                    break;
                case 'l':
                    ParseInt(*it, &number);
                    // Scaled when the sheet is built, so a new scale needs a rebuild; ApplyScale
                    // does that through UpdateStyle.
                    decls << QStringLiteral("%1:%2px").arg(prop).arg(Scaled(number));
                    // A style-sheet border with a width but no style is not drawn, so the style is
                    // added with the width.
                    if (rule.attribute == QLatin1String("bordersize"))
                        decls << QStringLiteral("border-style:solid");
                    break;
                case 'm':
                    ParseMargins(*it, &m);
                    // CSS order is top, right, bottom, left, while QMargins takes left, top,
                    // right, bottom: "1,2,3,4" becomes "padding:2px 3px 4px 1px".
                    decls << QStringLiteral("%1:%2px %3px %4px %5px")
                                 .arg(prop)
                                 .arg(Scaled(m.top()))
                                 .arg(Scaled(m.right()))
                                 .arg(Scaled(m.bottom()))
                                 .arg(Scaled(m.left()));
                    break;
                default:
                    if (!ParseImage(*it, &image)) break;
                    // Nine-slice: the slice widths stay in picture pixels, while the border widths
                    // they fill are scaled for the screen.
                    if (prop == QLatin1String("border-image") && !image.corner.isNull()) {
                        const QMargins& c = image.corner;
                        decls << QStringLiteral("border-image:url(\"%1\") %2 %3 %4 %5 stretch")
                                     .arg(image.file)
                                     .arg(c.top())
                                     .arg(c.right())
                                     .arg(c.bottom())
                                     .arg(c.left());
                        decls << QStringLiteral("border-width:%1px %2px %3px %4px")
                                     .arg(Scaled(c.top()))
                                     .arg(Scaled(c.right()))
                                     .arg(Scaled(c.bottom()))
                                     .arg(Scaled(c.left()));
                    } else {
                        decls << QStringLiteral("%1:url(\"%2\")").arg(prop, image.file);
                        if (prop == QLatin1String("border-image"))
                            decls << QStringLiteral("background:transparent");
                    }
                    break;
            }
        }
        if (!decls.isEmpty())
            sheet += selector + QLatin1String(state) + QLatin1String(" {") +
                     decls.join(QLatin1Char(';')) + QLatin1String("}\n");
    }
    return sheet;
}

void CControlUI::UpdateStyle() {
    // Hand-painted controls read look_ in their own paint and only need a repaint.
    if (!UsesStyleSheet()) {
        self_->update();
        return;
    }
    // Sub-control rules select more than the control: those stay the control's own.
    const QString extra = ExtraStyle();
    // Inside a LookScope, a control with no sub-control rules is queued and styled once when the
    // scope ends.
    if (LookScope* scope = LookScope::Current(); scope && extra.isEmpty()) {
        scope->Defer(this);
        return;
    }
    // Already wearing a shared look that still matches its rules: the root's sheet selects it by
    // property, so nothing is set.
    if (extra.isEmpty() && self_->styleSheet().isEmpty() && SharesItsLook()) return;
    const QString sheet = LookRules(QtClassName(self_)) + extra;
    // Set only on change, because each set re-polishes the widget.
    if (sheet != self_->styleSheet()) self_->setStyleSheet(sheet);
}

namespace {

// The shared looks: each look's rules, selected by the control's Qt class and look number.
struct SharedLooks {
    QHash<QString, int> numbers;  // Qt class and rules (selector LookSelector()) -> number
    QStringList rules;            // by number
    LookScope* current = nullptr;
};

SharedLooks& Looks() {
    // One registry for the process; numbers are only added, never reused.
    static SharedLooks looks;
    return looks;
}

const char kLookProperty[] = "look";

// The number of the shared look a control was given, or -1.
int LookNumber(const QWidget* widget) {
    bool ok = false;
    // A missing property does not convert, so the result is -1.
    const int number = widget->property(kLookProperty).toString().toInt(&ok);
    return ok && number >= 0 && number < Looks().rules.size() ? number : -1;
}

}  // namespace

// Rebuilds the control's rules with the placeholder selector and checks that they still map to the
// number it carries. After a look change they map to another key or none, and UpdateStyle then
// gives the control its own sheet.
bool CControlUI::SharesItsLook() const {
    const int number = LookNumber(self_);
    if (number < 0) return false;
    const auto it = Looks().numbers.constFind(QtClassName(self_) + QLatin1Char('\n') +
                                              LookRules(LookSelector()));
    return it != Looks().numbers.constEnd() && *it == number;
}

QString CControlUI::LookSheet() const {
    // An own sheet comes before the shared look.
    if (!self_->styleSheet().isEmpty()) return self_->styleSheet();
    const int number = LookNumber(self_);
    return number < 0 ? QString() : Looks().rules[number];
}

// Scopes nest: each one remembers the scope it opened inside and restores it when destroyed.
LookScope::LookScope() : outer_(Looks().current) {
    Looks().current = this;
}

LookScope::~LookScope() {
    Looks().current = outer_;
    // Not closed: the controls take their looks as their own.
    if (!closed_)
        for (const QPointer<QWidget>& widget : std::as_const(deferred_))
            if (CControlUI* control = widget ? CControlUI::From(widget) : nullptr) {
                // Current is already the outer scope here, so UpdateStyle hands the control to
                // that scope if there is one, and styles it now only at the outermost level.
                control->lookDeferred_ = false;
                control->UpdateStyle();
            }
}

LookScope* LookScope::Current() {
    return Looks().current;
}

void LookScope::Defer(CControlUI* control) {
    // Looked at once when the scope closes, however often its look changed meanwhile.
    if (control->lookDeferred_) return;
    control->lookDeferred_ = true;
    // Held by QPointer, so a control destroyed before the scope ends is skipped.
    deferred_.append(control->Widget());
}

// Each queued control's placeholder rules, keyed with its Qt class, find or get a number. The
// control receives only the look property, and the root's sheet gets every rule used, so one copy
// serves all controls with the same look.
void LookScope::Close(CControlUI* root) {
    if (!root) return;  // nothing to hold the rules: the controls keep their own looks
    closed_ = true;
    SharedLooks& looks = Looks();
    for (const QPointer<QWidget>& widget : std::as_const(deferred_)) {
        CControlUI* control = widget ? CControlUI::From(widget) : nullptr;
        if (!control) continue;
        control->lookDeferred_ = false;
        const QString rules = control->LookRules(LookSelector());
        // A control with no look attributes gets no number.
        if (rules.isEmpty()) continue;
        const QString qtClass = QtClassName(widget);
        const QString key = qtClass + QLatin1Char('\n') + rules;
        auto it = looks.numbers.constFind(key);
        if (it == looks.numbers.constEnd()) {
            it = looks.numbers.insert(key, int(looks.rules.size()));
            QString shared = rules;
            // Every state block is rewritten: with number 0, the placeholder becomes
            // QPushButton[look="0"] in each one.
            shared.replace(LookSelector(), QStringLiteral("%1[look=\"%2\"]").arg(qtClass).arg(*it));
            looks.rules.append(shared);
        }
        widget->setProperty(kLookProperty, QString::number(*it));
        // Recorded in this scope and every outer one, so each of their Close calls also appends
        // these rules to its root.
        for (LookScope* scope = this; scope; scope = scope->outer_)
            scope->used_.insert(*it);
    }
    deferred_.clear();
    if (used_.isEmpty()) return;
    QList<int> numbers(used_.begin(), used_.end());
    // Sorted so that the sheet follows the numbering and does not depend on hash order.
    std::sort(numbers.begin(), numbers.end());
    // Appended to the root's existing sheet; Qt style sheets apply to descendants, so the property
    // selectors reach the controls under the root.
    QString sheet = root->Widget()->styleSheet();
    for (int number : numbers)
        sheet += looks.rules[number];
    root->Widget()->setStyleSheet(sheet);
}

// Draws only the plain-state attributes (no hover, pressed or checked) for controls that do not
// use style sheets.
void CControlUI::PaintLook(QPainter& painter, const QRect& rect) const {
    // A missing attribute reads as 0.
    const int radius = Scaled(look_.value(QStringLiteral("borderround")).toInt());
    const int border = Scaled(look_.value(QStringLiteral("bordersize")).toInt());
    painter.setRenderHint(QPainter::Antialiasing, radius > 0);
    QPainterPath path;
    // Inset by half a pixel so that a 1-pixel pen lands on whole pixels.
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const QColor bk = LookColor(QStringLiteral("bkcolor"));
    if (bk.isValid()) painter.fillPath(path, bk);
    // Both are drawn, with normalimage over bkimage.
    for (const char* attribute : {"bkimage", "normalimage"}) {
        SkinImage image;
        auto it = look_.find(QLatin1String(attribute));
        if (it != look_.end() && ParseImage(*it, &image)) PaintSkinImage(painter, rect, image);
    }
    const QColor line = LookColor(QStringLiteral("bordercolor"));
    if (border > 0 && line.isValid()) {
        painter.setPen(QPen(line, border));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}

bool SetSkinImage(const QString& text, SkinImage* out) {
    // Empty text resets the image and counts as success.
    if (!text.isEmpty()) return ParseImage(text, out);
    *out = SkinImage();
    return true;
}

bool PaintSkinImage(QPainter& painter, const QRect& rect, const SkinImage& image) {
    // SVG is tried only without corners; nine-slice always uses the pixmap.
    if (image.corner.isNull() && PaintSvg(painter, rect, image.file)) return true;
    const QPixmap pixmap = LoadPixmap(image.file);
    if (pixmap.isNull()) return false;
    if (image.corner.isNull()) {
        // Scaled once per size and kept: a picture under live keys is drawn again at every
        // light step, and scaling it each time costs more than the keys.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize size = (QSizeF(rect.size()) * ratio).toSize();
        // Nothing to draw, but this still counts as painted.
        if (size.isEmpty()) return true;
        // A large picture (a window's background) is not kept scaled: it would hold megabytes
        // for what is seldom painted again. Its pieces are scaled as they are drawn.
        constexpr qint64 kMostKeptPixels = 512 * 512;
        QPixmap shown = pixmap;
        qreal sx = 1, sy = 1;  // picture pixels per pixel drawn
        // A 1920x1080 area at ratio 1 holds 2,073,600 pixels, more than 262,144, so it is drawn
        // from the original with scale factors. A 64x64 icon shown at 128x128 is scaled once and
        // cached as file@128x128.
        const bool scaledNow =
            pixmap.size() != size && qint64(size.width()) * size.height() > kMostKeptPixels;
        if (scaledNow) {
            // For example, a 960x540 picture on a 1920x1080 area gives sx = sy = 0.5.
            sx = qreal(pixmap.width()) / size.width();
            sy = qreal(pixmap.height()) / size.height();
        } else if (pixmap.size() != size) {
            const QString key =
                QStringLiteral("%1@%2x%3").arg(image.file).arg(size.width()).arg(size.height());
            if (!QPixmapCache::find(key, &shown)) {
                shown = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                QPixmapCache::insert(key, shown);
            }
        }
        // Copied piece by piece of what is painted again (source in the picture's pixels): Qt
        // spreads one large copy over threads, and under live keys the pieces are small.
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        if (scaledNow) painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // With a clip, only its part inside rect is copied, one rectangle of the region at a time.
        const QRegion area = painter.hasClipping() ? painter.clipRegion() & rect : QRegion(rect);
        for (const QRect& piece : area) {
            // The offset is converted to device pixels and then, through sx and sy, to picture
            // pixels; for a cached or exact-size picture sx and sy stay 1.
            const QPointF from = QPointF(piece.topLeft() - rect.topLeft()) * ratio;
            const QSizeF extent = QSizeF(piece.size()) * ratio;
            painter.drawPixmap(
                QRectF(piece), shown,
                QRectF(from.x() * sx, from.y() * sy, extent.width() * sx, extent.height() * sy));
        }
        // Restores the caller's smoothing hint.
        if (scaledNow) painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    } else {
        const QMargins& c = image.corner;
        // The same margins serve as source and target, so corners keep their picture-pixel size
        // and only the middle parts stretch.
        qDrawBorderPixmap(&painter, rect, c, pixmap, pixmap.rect(), c);
    }
    return true;
}

QString CssColor(const QColor& c) {
    // Each channel, alpha included, is written as 0..255.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

bool ParseBool(const QString& text, bool* out) {
    // Trimmed and case-insensitive; only true, false, 1 and 0 are accepted.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1")) {
        *out = true;
    } else if (t == QLatin1String("false") || t == QLatin1String("0")) {
        *out = false;
    } else {
        return false;
    }
    return true;
}

bool ParseInt(const QString& text, int* out) {
    bool ok = false;
    // Base 0: "0x10" reads as 16 and "010" as 8.
    int v = text.trimmed().toInt(&ok, 0);
    // On failure the output is left untouched.
    if (ok) *out = v;
    return ok;
}

bool ParseColor(const QString& text, QColor* out) {
    QString t = text.trimmed();
    // A prefix is required; bare hex or a colour name is refused.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    else if (t.startsWith(QLatin1Char('#')))
        t = t.mid(1);
    else
        return false;
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    // 6 digits are RGB made opaque, 8 digits are AARRGGBB: "#80FF0000" is half-transparent red.
    // Any other length is refused.
    if (!ok || (t.size() != 6 && t.size() != 8)) return false;
    *out = t.size() == 6 ? QColor::fromRgb(0xFF000000u | v) : QColor::fromRgba(v);
    return true;
}

namespace {
bool ParseInts(const QString& text, int count, int* values) {
    // Exactly count parts; ParseInt trims each one.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count) return false;
    for (int i = 0; i < count; ++i)
        if (!ParseInt(parts[i], &values[i])) return false;
    return true;
}
}  // namespace

bool ParseMargins(const QString& text, QMargins* out) {
    int v[4];
    if (!ParseInts(text, 4, v)) return false;
    *out = QMargins(v[0], v[1], v[2], v[3]);
    return true;
}

bool ParseRect(const QString& text, QRect* out) {
    int v[4];
    // Read as x1,y1,x2,y2: "10,20,50,30" gives QRect(10,20,40,10). Reversed corners are refused.
    if (!ParseInts(text, 4, v) || v[2] < v[0] || v[3] < v[1]) return false;
    *out = QRect(v[0], v[1], v[2] - v[0], v[3] - v[1]);
    return true;
}

bool ParseSize(const QString& text, QSize* out) {
    int v[2];
    if (!ParseInts(text, 2, v) || v[0] < 0 || v[1] < 0) return false;
    *out = QSize(v[0], v[1]);
    return true;
}

bool ParseImage(const QString& text, SkinImage* out) {
    SkinImage image;
    // Either a plain path or key='value' pairs.
    if (!text.contains(QLatin1Char('='))) {
        image.file = text.trimmed();
    } else {
        static const QRegularExpression pair(QStringLiteral(R"(\s*(\w+)\s*=\s*'([^']*)')"));
        int at = 0;
        // Pairs must follow one another from the start; text the pattern cannot match ends the
        // loop, and the leftover check below then fails. For example: file='a.png'
        // corner='2,2,2,2'.
        for (auto m = pair.match(text, at); m.hasMatch() && m.capturedStart() == at;
             m = pair.match(text, at)) {
            const QString key = m.captured(1);
            if (key == QLatin1String("file"))
                image.file = m.captured(2);
            else if (key != QLatin1String("corner") || !ParseMargins(m.captured(2), &image.corner))
                return false;
            at = m.capturedEnd();
        }
        if (!text.mid(at).trimmed().isEmpty()) return false;
    }
    if (image.file.isEmpty()) return false;
    image.file = CResourceManager::Instance().ResolvePath(image.file);
    // The resolved path must be an existing file, so a missing picture makes the attribute fail.
    if (!QFileInfo(image.file).isFile()) return false;
    *out = image;
    return true;
}

}  // namespace tavro
