// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/Controls.h"

#include <json/json.h>

#include <QAbstractItemView>
#include <QIcon>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"
#include "gui/ui/UiTree.h"

namespace tavro {

namespace {

// The theme styles the standard kinds by this property ("Option" buttons look like toggles).
void SetKind(QWidget* w, const char* kind) {
    w->setProperty("skin", QString::fromLatin1(kind));
}

// Maps one keyword to one alignment flag, compared case-sensitively. It returns false and leaves
// *align untouched for any other word. Callers then test the horizontal or vertical mask, so "top"
// given to "align" is rejected by the caller, not here.
bool ParseAlign(const QString& value, Qt::Alignment* align) {
    if (value == QLatin1String("left"))
        *align = Qt::AlignLeft;
    else if (value == QLatin1String("center"))
        *align = Qt::AlignHCenter;
    else if (value == QLatin1String("right"))
        *align = Qt::AlignRight;
    else if (value == QLatin1String("top"))
        *align = Qt::AlignTop;
    else if (value == QLatin1String("vcenter"))
        *align = Qt::AlignVCenter;
    else if (value == QLatin1String("bottom"))
        *align = Qt::AlignBottom;
    else
        return false;
    return true;
}

// Items added without the resource-text flag have no value in this role, so isValid() tells the
// two kinds apart.
const int kIdRole = Qt::UserRole + 1;  // the text id of a resource-text combo item

}  // namespace

// Fills the whole widget rect with the control's look through PaintLook; CBlankUI turns style
// sheets off, so this is all it draws.
void CBlankUI::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    PaintLook(painter, rect());
}

// --- Label, Text ------------------------------------------------------------------------

CLabelUI::CLabelUI() : CControlUI(this) {
    SetKind(this, "Label");
    // Plain text by default, so markup in a skin text shows literally until "showhtml" is set.
    setTextFormat(Qt::PlainText);
}

bool CLabelUI::SetAttribute(const QString& name, const QString& value) {
    // Only read after ParseAlign has succeeded and written it.
    Qt::Alignment a;
    bool flag = false;
    if (name == QLatin1String("align")) {
        if (!ParseAlign(value, &a) || !(a & Qt::AlignHorizontal_Mask)) return false;
        // Keeps the vertical bits and replaces only the horizontal ones, so "align" and "valign"
        // work in either order: valign=bottom then align=right gives AlignRight|AlignBottom.
        setAlignment((alignment() & Qt::AlignVertical_Mask) | a);
    } else if (name == QLatin1String("valign")) {
        if (!ParseAlign(value, &a) || !(a & Qt::AlignVertical_Mask)) return false;
        setAlignment((alignment() & Qt::AlignHorizontal_Mask) | a);
    } else if (name == QLatin1String("wordbreak")) {
        if (!ParseBool(value, &flag)) return false;
        setWordWrap(flag);
    } else if (name == QLatin1String("showhtml")) {
        if (!ParseBool(value, &flag)) return false;
        setTextFormat(flag ? Qt::RichText : Qt::PlainText);
    } else if (name == QLatin1String("endellipsis")) {
        if (!ParseBool(value, &endEllipsis_)) return false;
        // Re-shows the stored full text so that switching the flag takes effect at once, without
        // waiting for a resize.
        ShowText(shown_);
    } else {
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

// The full text is kept in shown_ and only the displayed copy is elided, so a later resize can
// elide again from the whole string. Before the label has a width the text is shown unelided, and
// resizeEvent elides it later. The width used is contentsRect(), without margins.
void CLabelUI::ShowText(const QString& text) {
    shown_ = text;
    setText(endEllipsis_ && width() > 0
                ? fontMetrics().elidedText(text, Qt::ElideRight, contentsRect().width())
                : text);
}

void CLabelUI::resizeEvent(QResizeEvent* event) {
    // The base handler runs first so that contentsRect() already has the new size when the text is
    // elided again from shown_.
    QLabel::resizeEvent(event);
    if (endEllipsis_) ShowText(shown_);
}

CTextUI::CTextUI() {
    // Overrides the Label defaults to wrap and sit top-left; "wordbreak", "align" and "valign" can
    // still change this.
    SetKind(this, "Text");
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// --- Button, Option, CheckBox -----------------------------------------------------------

CButtonUI::CButtonUI() : CControlUI(this) {
    SetKind(this, "Button");
    setCursor(Qt::PointingHandCursor);
    // Connected in the base constructor, so this handler runs before any clicked handler a
    // subclass connects later: Qt calls slots in connection order.
    connect(this, &QAbstractButton::clicked, this, [this] { SendNotify(QStringLiteral("click")); });
}

bool CButtonUI::SetAttribute(const QString& name, const QString& value) {
    SkinImage image;
    QSize size;
    if (name == QLatin1String("align")) {
        // Only horizontal words are accepted. The stored word is turned into a text-align rule by
        // ExtraStyle.
        if (value != QLatin1String("left") && value != QLatin1String("center") &&
            value != QLatin1String("right"))
            return false;
        textAlign_ = value;
        UpdateStyle();
    } else if (name == QLatin1String("icon")) {
        // An empty value removes the icon. A value ParseImage rejects fails the attribute and
        // keeps the current icon. Only the image's file is used.
        if (value.isEmpty())
            setIcon(QIcon());
        else if (ParseImage(value, &image))
            setIcon(QIcon(image.file));
        else
            return false;
    } else if (name == QLatin1String("iconsize")) {
        if (!ParseSize(value, &size)) return false;
        // The unscaled size is kept so that ApplyScale always scales from the skin's value, rather
        // than from an already scaled one.
        iconSize_ = size;
        ApplyScale();
    } else {
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

void CButtonUI::ApplyScale() {
    CControlUI::ApplyScale();
    // An invalid size, meaning "iconsize" was never set, leaves the style's default icon size.
    if (iconSize_.isValid())
        setIconSize(QSize(Scaled(iconSize_.width()), Scaled(iconSize_.height())));
}

QString CButtonUI::ExtraStyle() const {
    // Without "align" no rule is added and the theme's text alignment applies.
    if (textAlign_.isEmpty()) return {};
    return QStringLiteral("QPushButton{text-align:%1}\n").arg(textAlign_);
}

COptionUI::COptionUI() {
    SetKind(this, "Option");
    // The checked state is the selected state. nextCheckState is empty, so the click handler below
    // makes the only change. An ungrouped option toggles on a click. A grouped one is always asked
    // to be selected, which for an already selected one returns early without a notification.
    setCheckable(true);
    // Runs after the button's own "click" notification: select, then tell.
    connect(this, &QAbstractButton::clicked, this,
            [this] { Selected(group_.isEmpty() ? !IsSelected() : true, true); });
}

void COptionUI::Selected(bool selected, bool notify) {
    // Same state: nothing changes, no group members are touched and nothing is sent.
    if (selected == isChecked()) return;
    setChecked(selected);
    // Selecting a grouped option unchecks every other member without notifying, so only the newly
    // selected one sends "selectchanged". Those calls pass false, so they never walk the group
    // again. Without a manager the other members are not cleared.
    if (selected && !group_.isEmpty() && GetManager()) {
        for (COptionUI* other : GetManager()->GetOptionGroup(group_))
            if (other != this) other->Selected(false, false);
    }
    // Ungrouped options report both directions; grouped options report only becoming selected,
    // never being deselected.
    if (notify && (selected || group_.isEmpty())) SendNotify(QStringLiteral("selectchanged"));
}

void COptionUI::Describe(Json::Value& out) const {
    CButtonUI::Describe(out);
    out["selected"] = IsSelected();
    // "group" appears only for grouped options.
    if (!group_.isEmpty()) out["group"] = group_.toStdString();
}

void COptionUI::SetGroup(const QString& group) {
    // Leaves the old group before joining the new one, so the manager holds this option under at
    // most one group. An empty group means ungrouped and unregistered.
    if (GetManager() && !group_.isEmpty()) GetManager()->RemoveOptionGroup(group_, this);
    group_ = group;
    if (GetManager() && !group_.isEmpty()) {
        GetManager()->AddOptionGroup(group_, this);
        // A selected option moving into a group is made the only selected member there.
        if (IsSelected()) {
            setChecked(false);  // let Selected() clear the others of the new group
            Selected(true, false);
        }
    }
}

bool COptionUI::SetAttribute(const QString& name, const QString& value) {
    bool flag = false;
    if (name == QLatin1String("group")) {
        // Any value is taken, including empty, which ungroups the option.
        SetGroup(value);
    } else if (name == QLatin1String("selected")) {
        if (!ParseBool(value, &flag)) return false;
        // Selection set from the skin sends no notification.
        Selected(flag, false);
    } else {
        return CButtonUI::SetAttribute(name, value);
    }
    return true;
}

void COptionUI::SetManager(CPaintManagerUI* manager) {
    // Same manager: only forward, so the option is not registered in its group a second time.
    if (GetManager() == manager) {
        CButtonUI::SetManager(manager);
        return;
    }
    // Unregisters from the old manager before the switch; SetGroup then registers with the new one
    // and, if selected, clears the group's other members. With a null manager SetGroup only stores
    // the name.
    if (GetManager() && !group_.isEmpty()) GetManager()->RemoveOptionGroup(group_, this);
    CButtonUI::SetManager(manager);
    SetGroup(group_);
}

CCheckBoxUI::CCheckBoxUI() : CControlUI(this) {
    SetKind(this, "CheckBox");
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Sent while isChecked() still has the old value, because nextCheckState is empty;
        // SetCheck then flips the state and sends "selectchanged".
        SendNotify(QStringLiteral("click"));
        SetCheck(!isChecked(), true);
    });
}

void CCheckBoxUI::SetCheck(bool checked, bool notify) {
    // No change means no "selectchanged".
    if (checked == isChecked()) return;
    setChecked(checked);
    if (notify) SendNotify(QStringLiteral("selectchanged"));
}

void CCheckBoxUI::Describe(Json::Value& out) const {
    CControlUI::Describe(out);
    out["selected"] = GetCheck();
}

bool CCheckBoxUI::SetAttribute(const QString& name, const QString& value) {
    bool flag = false;
    // Both names are synonyms for the initial state, applied without notifying.
    if (name == QLatin1String("selected") || name == QLatin1String("checked")) {
        if (!ParseBool(value, &flag)) return false;
        SetCheck(flag, false);
    } else if (name == QLatin1String("normalimage") || name == QLatin1String("selectedimage")) {
        // The images draw the box; the text keeps the theme's look.
        if (ImageUrl(value).isEmpty()) return false;
        (name == QLatin1String("normalimage") ? boxImage_ : checkedImage_) = value;
        // The stored image name is turned into a URL again by ExtraStyle each time the sheet is
        // built.
        UpdateStyle();
    } else {
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

// Each image gets its own indicator rule with the border and background cleared, so the image
// alone draws the box. With only "selectedimage" set, the unchecked box keeps the theme's
// indicator.
QString CCheckBoxUI::ExtraStyle() const {
    QString sheet;
    if (!boxImage_.isEmpty())
        sheet +=
            QStringLiteral("QCheckBox::indicator{image:%1;border:none;background:transparent}\n")
                .arg(ImageUrl(boxImage_));
    if (!checkedImage_.isEmpty())
        sheet += QStringLiteral(
                     "QCheckBox::indicator:checked{image:%1;border:none;background:transparent}\n")
                     .arg(ImageUrl(checkedImage_));
    return sheet;
}

// --- Edit, RichEdit ---------------------------------------------------------------------

CEditUI::CEditUI() : CControlUI(this) {
    SetKind(this, "Edit");
    // textEdited fires only for the user's typing, not for setText, so SetText and ClampValue send
    // no "textchanged".
    connect(this, &QLineEdit::textEdited, this,
            [this] { SendNotify(QStringLiteral("textchanged")); });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // The value is clamped before "return" goes out, so a handler reads the in-range text.
        ClampValue();
        SendNotify(QStringLiteral("return"));
    });
}

void CEditUI::SetNumberOnly(bool on) {
    numberOnly_ = on;
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    // Digits only: signs and separators are refused, and the empty text is still allowed by "*".
    // The validator is parented to the edit.
    setValidator(on ? new QRegularExpressionValidator(digits, this) : nullptr);
}

void CEditUI::SetMinMaxValue(int min, int max) {
    // A range counts only when min <= max; min 10 with max 5 turns clamping off.
    hasRange_ = min <= max;
    min_ = min;
    max_ = max;
}

void CEditUI::SetPromptText(const QString& text) {
    prompt_ = text;
    RefreshText();
}

void CEditUI::RefreshText() {
    // prompt_ is either the hint itself or a text id. It is resolved again on every refresh, so a
    // change of texts updates the hint. The tooltip is refreshed too.
    setPlaceholderText(IsResourceText() ? CResourceManager::Instance().GetText(prompt_) : prompt_);
    setToolTip(GetToolTip());
}

void CEditUI::ClampValue() {
    // Without a range the text is left as typed.
    if (!hasRange_) return;
    bool ok = false;
    int v = text().toInt(&ok);
    // Text that is not a number, including empty text, becomes min_. With 1..100, "250" becomes
    // "100", and both "abc" and "" become "1".
    v = qBound(min_, ok ? v : min_, max_);
    // Rewrites only when the text differs, so text already in range keeps its cursor.
    if (text() != QString::number(v)) setText(QString::number(v));
}

void CEditUI::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Focus returning from a popup, such as the context menu, is not reported as a new focus.
    if (event->reason() != Qt::PopupFocusReason) SendNotify(QStringLiteral("setfocus"));
}

void CEditUI::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason) return;  // our own context menu
    // Clamped before "killfocus", so handlers see the final value.
    ClampValue();
    SendNotify(QStringLiteral("killfocus"));
}

bool CEditUI::SetAttribute(const QString& name, const QString& value) {
    bool flag = false;
    int number = 0;
    if (name == QLatin1String("numberonly")) {
        if (!ParseBool(value, &flag)) return false;
        SetNumberOnly(flag);
    } else if (name == QLatin1String("maxchar")) {
        // Zero and negative lengths are rejected.
        if (!ParseInt(value, &number) || number <= 0) return false;
        SetMaxChar(number);
    } else if (name == QLatin1String("minvalue")) {
        if (!ParseInt(value, &number)) return false;
        // Each bound keeps the other only while a range is active. minvalue=5 alone gives
        // 5..INT_MAX, and maxvalue=50 alone gives 0..50. With maxvalue=50 then minvalue=60, 60 >
        // 50 turns the range off, and a later "maxvalue" then starts again from 0.
        SetMinMaxValue(number, hasRange_ ? max_ : INT_MAX);
    } else if (name == QLatin1String("maxvalue")) {
        if (!ParseInt(value, &number)) return false;
        SetMinMaxValue(hasRange_ ? min_ : 0, number);
    } else if (name == QLatin1String("readonly")) {
        if (!ParseBool(value, &flag)) return false;
        SetReadOnly(flag);
    } else if (name == QLatin1String("password")) {
        if (!ParseBool(value, &flag)) return false;
        setEchoMode(flag ? Password : Normal);
    } else if (name == QLatin1String("prompttext")) {
        SetPromptText(value);
    } else if (name == QLatin1String("align")) {
        Qt::Alignment a;
        if (!ParseAlign(value, &a) || !(a & Qt::AlignHorizontal_Mask)) return false;
        // The text is always centred vertically; this control has no "valign".
        setAlignment(a | Qt::AlignVCenter);
    } else {
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

CRichEditUI::CRichEditUI() : CControlUI(this) {
    SetKind(this, "RichEdit");
    // Pasted or dropped rich text arrives as plain text.
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, [this] {
        // Changes made through SetText or AppendText are neither truncated nor reported, so text
        // set by code may exceed "maxchar".
        if (programmatic_) return;
        if (maxChar_ >= 0 && toPlainText().size() > maxChar_) {
            // User text past the limit is cut back; pasting "abcdefgh" with maxchar 5 leaves
            // "abcde". SetText is flagged, so this does not re-enter the handler. The cursor is
            // moved to the end because setPlainText resets it. The edit is still reported once
            // below. maxChar_ -1 means no limit.
            SetText(toPlainText().left(maxChar_));
            moveCursor(QTextCursor::End);
        }
        SendNotify(QStringLiteral("textchanged"));
    });
}

void CRichEditUI::SetText(const QString& text) {
    // The flag brackets the change so the textChanged handler ignores it.
    programmatic_ = true;
    setPlainText(text);
    programmatic_ = false;
}

void CRichEditUI::AppendText(const QString& text) {
    programmatic_ = true;
    // Moves the visible cursor to the end as well, so after an append the user's cursor sits after
    // the new text.
    moveCursor(QTextCursor::End);
    insertPlainText(text);
    programmatic_ = false;
}

void CRichEditUI::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason) SendNotify(QStringLiteral("setfocus"));
}

void CRichEditUI::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) SendNotify(QStringLiteral("killfocus"));
}

void CRichEditUI::keyPressEvent(QKeyEvent* event) {
    // Both the main and the keypad Enter keys count. Modifiers are not checked, so Shift+Enter is
    // caught too.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !wantReturn_) {
        SendNotify(QStringLiteral("return"));
        // Accepted and not passed to QTextEdit, so no line break is inserted.
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool CRichEditUI::SetAttribute(const QString& name, const QString& value) {
    bool flag = false;
    int number = 0;
    if (name == QLatin1String("readonly")) {
        if (!ParseBool(value, &flag)) return false;
        setReadOnly(flag);
    } else if (name == QLatin1String("wantreturn")) {
        // Parsed straight into the member read by keyPressEvent.
        if (!ParseBool(value, &wantReturn_)) return false;
    } else if (name == QLatin1String("maxchar")) {
        if (!ParseInt(value, &number) || number <= 0) return false;
        // Applies from the next user edit; text already longer is not cut now.
        maxChar_ = number;
    } else if (name == QLatin1String("vscrollbar")) {
        if (!ParseBool(value, &flag)) return false;
        // False hides the bar for good; true shows it only when the text overflows.
        setVerticalScrollBarPolicy(flag ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    } else {
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

// --- Slider, Progress -------------------------------------------------------------------

CSliderUI::CSliderUI() : CControlUI(this) {
    SetKind(this, "Slider");
    setOrientation(Qt::Horizontal);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractSlider::sliderMoved, this,
            [this](int v) { SendNotify(QStringLiteral("movevaluechanged"), v); });
    connect(this, &QAbstractSlider::sliderReleased, this,
            [this] { SendNotify(QStringLiteral("valuechanged"), value()); });
    // A step by key, wheel or a click on the track: the position has moved but the value
    // has not yet; the value change that follows is the user's.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // A drag is excluded because its release already notifies. A step that cannot move, such
        // as a step up at the maximum, leaves the position equal to the value, so nothing is
        // marked or sent. Value changes made by code trigger no action, so they are not reported.
        if (action != SliderMove && action != SliderNoAction && !isSliderDown() &&
            sliderPosition() != value())
            userAction_ = true;
    });
    connect(this, &QAbstractSlider::valueChanged, this, [this](int v) {
        // Clears the mark so that each user action gives exactly one "valuechanged".
        if (!userAction_) return;
        userAction_ = false;
        SendNotify(QStringLiteral("valuechanged"), v);
    });
}

bool CSliderUI::SetAttribute(const QString& name, const QString& value) {
    int number = 0;
    bool flag = false;
    if (name == QLatin1String("min") || name == QLatin1String("max") ||
        name == QLatin1String("value") || name == QLatin1String("step")) {
        if (!ParseInt(value, &number)) return false;
        if (name == QLatin1String("min"))
            setMinimum(number);
        else if (name == QLatin1String("max"))
            setMaximum(number);
        else if (name == QLatin1String("value"))
            setValue(number);
        else if (number > 0)
            setSingleStep(number), setPageStep(number);
        else
            return false;
    } else if (name == QLatin1String("vertical")) {
        if (!ParseBool(value, &flag)) return false;
        setOrientation(flag ? Qt::Vertical : Qt::Horizontal);
    } else if (name == QLatin1String("thumbimage") || name == QLatin1String("thumbhotimage") ||
               name == QLatin1String("thumbpushedimage")) {
        if (ImageUrl(value).isEmpty()) return false;
        // Keyed by attribute name; setting the same image again replaces it.
        thumb_.insert(name, value);
        UpdateStyle();
    } else if (name == QLatin1String("thumbsize")) {
        // The size is used only when a "thumbimage" is set as well.
        if (!ParseSize(value, &thumbSize_)) return false;
        UpdateStyle();
    } else if (name == QLatin1String("forecolor")) {
        QColor c;
        if (!ParseColor(value, &c)) return false;
        // The colour is stored as #AARRGGBB text in the same map and parsed back when the sheet is
        // built.
        thumb_.insert(name, c.name(QColor::HexArgb));
        UpdateStyle();
    } else {
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

void CSliderUI::Describe(Json::Value& out) const {
    CControlUI::Describe(out);
    out["value"] = value();
    out["min"] = minimum();
    out["max"] = maximum();
}

QString CSliderUI::ExtraStyle() const {
    QString sheet;
    // The handle selector follows the orientation at the time the sheet is built.
    const QString handle = orientation() == Qt::Horizontal
                               ? QStringLiteral("QSlider::handle:horizontal")
                               : QStringLiteral("QSlider::handle:vertical");
    if (thumb_.contains(QStringLiteral("thumbimage"))) {
        QString size;
        if (thumbSize_.isValid()) {
            // A scaled 20x30 horizontal handle gets "width:20px;height:30px;margin:-15px 0"; a
            // vertical one uses half the width as its side margins.
            const int w = Scaled(thumbSize_.width()), h = Scaled(thumbSize_.height());
            // The handle reaches out of the groove by half its excess size.
            size = orientation() == Qt::Horizontal
                       ? QStringLiteral(";width:%1px;height:%2px;margin:-%3px 0")
                             .arg(w)
                             .arg(h)
                             .arg(h / 2)
                       : QStringLiteral(";width:%1px;height:%2px;margin:0 -%3px")
                             .arg(w)
                             .arg(h)
                             .arg(w / 2);
        }
        sheet += QStringLiteral("%1{image:%2;background:transparent;border:none%3}\n")
                     .arg(handle, ImageUrl(thumb_.value(QStringLiteral("thumbimage"))), size);
    }
    // The hover and pressed rules set only the image, on top of the base handle rule.
    if (thumb_.contains(QStringLiteral("thumbhotimage")))
        sheet += QStringLiteral("%1:hover{image:%2}\n")
                     .arg(handle, ImageUrl(thumb_.value(QStringLiteral("thumbhotimage"))));
    if (thumb_.contains(QStringLiteral("thumbpushedimage")))
        sheet += QStringLiteral("%1:pressed{image:%2}\n")
                     .arg(handle, ImageUrl(thumb_.value(QStringLiteral("thumbpushedimage"))));
    if (thumb_.contains(QStringLiteral("forecolor"))) {
        QColor c;
        ParseColor(thumb_.value(QStringLiteral("forecolor")), &c);
        // The sub-page is the part of the groove before the handle.
        sheet += QStringLiteral("QSlider::sub-page{background:%1}\n").arg(CssColor(c));
    }
    return sheet;
}

CProgressUI::CProgressUI() : CControlUI(this) {
    SetKind(this, "Progress");
    // The percentage text is hidden until "showtext" turns it on.
    setTextVisible(false);
}

bool CProgressUI::SetAttribute(const QString& name, const QString& value) {
    int number = 0;
    bool flag = false;
    if (name == QLatin1String("min") || name == QLatin1String("max") ||
        name == QLatin1String("value")) {
        if (!ParseInt(value, &number)) return false;
        if (name == QLatin1String("min"))
            setMinimum(number);
        else if (name == QLatin1String("max"))
            setMaximum(number);
        else
            setValue(number);
    } else if (name == QLatin1String("vertical")) {
        if (!ParseBool(value, &flag)) return false;
        setOrientation(flag ? Qt::Vertical : Qt::Horizontal);
    } else if (name == QLatin1String("showtext")) {
        if (!ParseBool(value, &flag)) return false;
        setTextVisible(flag);
    } else if (name == QLatin1String("inverted")) {
        if (!ParseBool(value, &flag)) return false;
        setInvertedAppearance(flag);
    } else if (name == QLatin1String("forecolor")) {
        QColor c;
        if (!ParseColor(value, &c)) return false;
        // fore_ holds one declaration for the chunk, so whichever of "forecolor" and "foreimage"
        // comes last wins.
        fore_ = QStringLiteral("background:%1").arg(CssColor(c));
        UpdateStyle();
    } else if (name == QLatin1String("foreimage") && orientation() == Qt::Horizontal) {
        const QString url = ImageUrl(value);
        if (url.isEmpty()) return false;
        fore_ = QStringLiteral("border-image:%1;background:transparent").arg(url);
        UpdateStyle();
    } else {
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

void CProgressUI::Describe(Json::Value& out) const {
    CControlUI::Describe(out);
    out["value"] = value();
    out["min"] = minimum();
    out["max"] = maximum();
}

QString CProgressUI::ExtraStyle() const {
    return fore_.isEmpty() ? QString() : QStringLiteral("QProgressBar::chunk{%1}\n").arg(fore_);
}

// --- Combo ------------------------------------------------------------------------------

CComboUI::CComboUI() : CControlUI(this) {
    SetKind(this, "Combo");
    setCursor(Qt::PointingHandCursor);
    // Styled items, so that the theme's item rules and our item heights apply.
    setItemDelegate(new QStyledItemDelegate(this));
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        // This fires for changes by code and by the user alike. It records the index before the
        // change and marks that the index moved.
        indexBeforeChange_ = lastIndex_;
        lastIndex_ = index;
        changed_ = true;
    });
    // Only the user's choice; choosing the selected item again is reported as well.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // activated comes only from the user, after currentIndexChanged. With item 2 current,
        // picking 4 sends (4, 2); picking 4 again sends (4, 4), because nothing changed.
        const int old = changed_ ? indexBeforeChange_ : index;
        changed_ = false;
        SendNotify(QStringLiteral("itemselect"), index, old);
    });
}

bool CComboUI::SelectItem(int index, bool notify) {
    // -1 is allowed and clears the selection; the old index may also be -1.
    if (index < -1 || index >= count()) return false;
    const int old = currentIndex();
    setCurrentIndex(index);
    // A change made by code must not leave changed_ set, or the user's next reselection of the
    // same item would report a stale old index.
    changed_ = false;
    if (notify) SendNotify(QStringLiteral("itemselect"), index, old);
    return true;
}

int CComboUI::AddItem(const QString& text, const QString& userData, bool resourceText) {
    const int index = count();
    // A resource item shows the resolved text and keeps the id in kIdRole for later refreshes.
    addItem(resourceText ? CResourceManager::Instance().GetText(text) : text, userData);
    if (resourceText) setItemData(index, text, kIdRole);
    // Only the height of the size hint matters; it is kept scaled here and recomputed from
    // itemHeight_ by SetItemHeight.
    setItemData(index, QSize(0, Scaled(itemHeight_)), Qt::SizeHintRole);
    changed_ = false;  // adding the first item selects it, which is not the user's choice
    return index;
}

bool CComboUI::RemoveAt(int index) {
    if (index < 0 || index >= count()) return false;
    removeItem(index);
    // Removing the current item moves the index through currentIndexChanged; that is not the
    // user's choice, so the mark is cleared.
    changed_ = false;
    return true;
}

void CComboUI::RemoveAll() {
    clear();
    changed_ = false;
}

void CComboUI::SetItemText(int index, const QString& text) {
    if (index < 0 || index >= count()) return;
    // For a resource item the given text is the new id and is shown resolved; other items take it
    // literally.
    if (itemData(index, kIdRole).isValid()) {
        setItemData(index, text, kIdRole);
        setItemText(index, CResourceManager::Instance().GetText(text));
    } else {
        setItemText(index, text);
    }
}

QString CComboUI::GetItemUserData(int index) const {
    // User data is stored in Qt::UserRole by addItem; an out-of-range index yields an empty
    // string.
    return itemData(index).toString();
}

void CComboUI::SetItemVisible(int index, bool visible) {
    auto* list = qobject_cast<QListView*>(view());
    auto* items = qobject_cast<QStandardItemModel*>(model());
    // Does nothing when the combo uses a view or model of another type than QComboBox's defaults.
    if (!list || !items || index < 0 || index >= count()) return;
    list->setRowHidden(index, !visible);
    // Disabled as well, so that the wheel and the arrow keys skip it too.
    if (QStandardItem* item = items->item(index)) item->setEnabled(visible);
}

bool CComboUI::IsItemVisible(int index) const {
    auto* list = qobject_cast<QListView*>(view());
    // A row counts as hidden only by the list view's own flag; the disabled state is not checked.
    return list && index >= 0 && index < count() && !list->isRowHidden(index);
}

void CComboUI::SetItemHeight(int height) {
    itemHeight_ = height;
    // itemHeight_ keeps the unscaled height so ApplyScale can reapply it at a new scale.
    for (int i = 0; i < count(); ++i)
        setItemData(i, QSize(0, Scaled(height)), Qt::SizeHintRole);
}

void CComboUI::RefreshText() {
    CControlUI::RefreshText();
    for (int i = 0; i < count(); ++i) {
        const QVariant id = itemData(i, kIdRole);
        // Only resource items are resolved again; literal items keep their text.
        if (id.isValid()) setItemText(i, CResourceManager::Instance().GetText(id.toString()));
    }
}

bool CComboUI::AddSkinChild(CControlUI* child) {
    // Only ListLabelElement children become items; any other child is refused and stays with the
    // caller.
    if (child->GetClass() != QLatin1String("ListLabelElement")) return false;
    const int index = AddItem(child->GetRawText(), child->GetUserData(), child->IsResourceText());
    if (!child->IsVisible()) SetItemVisible(index, false);
    // The child's text, user data and visibility are copied first; only then is it deleted, which
    // happens only when it was accepted.
    delete child;
    return true;
}

bool CComboUI::SetAttribute(const QString& name, const QString& value) {
    int number = 0;
    if (name != QLatin1String("itemheight")) return CControlUI::SetAttribute(name, value);
    // Only "itemheight" is handled here and it must be positive; every other name goes to
    // CControlUI.
    if (!ParseInt(value, &number) || number <= 0) return false;
    SetItemHeight(number);
    return true;
}

void CComboUI::Describe(Json::Value& out) const {
    CControlUI::Describe(out);
    Json::Value items(Json::arrayValue), hidden(Json::arrayValue);
    for (int i = 0; i < count(); ++i) {
        items.append(itemText(i).toStdString());
        // "hiddenItems" lists indices into "items" and is left out when every item is visible.
        if (!IsItemVisible(i)) hidden.append(i);
    }
    out["items"] = items;
    if (!hidden.empty()) out["hiddenItems"] = hidden;
    out["current"] = currentIndex();
    // The open list: where the user clicks an item.
    const QAbstractItemView* list = view();
    out["open"] = list && list->isVisible();
    // Item rectangles are given only while the list is open. They are in screen coordinates, in
    // the same order as "items".
    if (!list || !list->isVisible()) return;
    Json::Value rects(Json::arrayValue);
    for (int i = 0; i < count(); ++i)
        rects.append(
            RectJson(ScreenRect(list->viewport(), list->visualRect(model()->index(i, 0)))));
    out["itemRects"] = rects;
}

void CComboUI::ApplyScale() {
    CControlUI::ApplyScale();
    // Re-applies the unscaled item height at the new scale.
    SetItemHeight(itemHeight_);
}

}  // namespace tavro
