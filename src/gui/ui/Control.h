// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QMargins>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QWidget>

class QPainter;

namespace Json {
class Value;
}

namespace tavro {

class CControlUI;
class CPaintManagerUI;

// An ordered attribute list as written in a skin file.
using AttributeList = QList<QPair<QString, QString>>;

// One notification: what happened ("click", "selectchanged", ...), to which control, and the
// two numbers that go with it (new and old index for "itemselect", the timer id for "timer").
struct TNotifyUI {
    QString type;
    CControlUI* sender = nullptr;
    qint64 wParam = 0;
    qint64 lParam = 0;
    QPoint point;  // pointer position in window coordinates, for "menu"
};

class INotifyUI {
  public:
    virtual void Notify(TNotifyUI& msg) = 0;

  protected:
    ~INotifyUI() = default;
};

// What every skinned control has, whatever Qt widget it is: its skin name (the objectName),
// class name, user data, text with the resource-text flag, sizes in 96-DPI units, and the
// visual attributes of the skin. A control class derives from a Qt widget and from this class;
// `CControlUI::From` finds the control behind any widget.
class CControlUI {
  public:
    explicit CControlUI(QWidget* self);
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    static CControlUI* From(QObject* object);
    // The style sheet that gives the control its look: its own, or the rule of its shared look.
    QString LookSheet() const;

    QWidget* Widget() const { return self_; }
    // The skin class name ("Button", "DeviceKeyButton"); pages compare it to recognise controls.
    virtual QString GetClass() const = 0;
    QString GetName() const { return self_->objectName(); }
    void SetName(const QString& name) { self_->setObjectName(name); }
    const QString& GetUserData() const { return userData_; }
    void SetUserData(const QString& data) { userData_ = data; }

    // With the resource-text flag the stored text is a text id and the control shows (and
    // GetText returns) its translation in the current language.
    virtual QString GetText() const;
    virtual void SetText(const QString& text);
    // The text as stored: the id itself for resource text.
    const QString& GetRawText() const { return text_; }
    bool IsResourceText() const { return resourceText_; }
    void SetResourceText(bool on);
    QString GetToolTip() const;
    void SetToolTip(const QString& tip);
    // Re-reads translated texts after a language change.
    virtual void RefreshText();

    bool IsVisible() const { return visible_; }
    virtual void SetVisible(bool visible);
    bool IsEnabled() const { return self_->isEnabled(); }
    void SetEnabled(bool enabled) { self_->setEnabled(enabled); }

    // Sizes are in units of 96 DPI and scaled with the window's DPI; -1 means "take what the
    // layout gives".
    int GetFixedWidth() const { return width_; }
    int GetFixedHeight() const { return height_; }
    void SetFixedWidth(int width);
    void SetFixedHeight(int height);
    QMargins GetPadding() const { return padding_; }  // outer margins inside the parent layout
    void SetPadding(const QMargins& padding);
    bool IsFloat() const { return float_; }
    void SetFloat(bool on);
    // The rectangle of a floating control in its parent, in 96-DPI units.
    void SetFloatPos(const QRect& pos);
    // Where the control is, in its parent's coordinates (pixels).
    QRect GetPos() const { return self_->geometry(); }

    QColor GetBkColor() const;
    void SetBkColor(const QColor& color);
    QString GetBkImage() const { return look_.value("bkimage"); }
    void SetBkImage(const QString& image);
    void SetTextColor(const QColor& color);
    void SetFont(int index);

    CPaintManagerUI* GetManager() const { return manager_; }
    virtual void SetManager(CPaintManagerUI* manager);
    // The nearest enclosing control.
    CControlUI* GetParent() const;

    // Applies one skin attribute; false when the name is unknown to this class or the value
    // is not understood (the skin builder reports both with the file and line).
    virtual bool SetAttribute(const QString& name, const QString& value);
    // Called once the control and its children are built from the skin.
    virtual void DoInit() {}
    // A child element written inside this control in a skin file; false when this control
    // holds no children (containers and combo boxes do).
    virtual bool AddSkinChild(CControlUI* child);

    // Sends a notification through the window's paint manager.
    void SendNotify(const QString& type, qint64 wParam = 0, qint64 lParam = 0);
    // A timer of this control set with CPaintManagerUI::SetTimer fired; sends "timer".
    virtual void OnTimer(int id);
    // Re-applies sizes, fonts and the look for the manager's DPI.
    virtual void ApplyScale();
    // Adds what an observer outside the program may read of the control's state to `out`
    // ("text", "tooltip", "userdata"; the kinds add "selected", "value", "items", ...). Its
    // name, class, place and visibility are the tree's (UiTree.h).
    virtual void Describe(Json::Value& out) const;

  protected:
    // Puts the shown text into the widget.
    virtual void ShowText(const QString& text) { Q_UNUSED(text); }
    // Rules for sub-controls (slider handle, progress chunk, ...) added to the widget's style.
    virtual QString ExtraStyle() const { return {}; }
    // Containers paint their look themselves (a style sheet would reach their children).
    virtual bool UsesStyleSheet() const { return true; }
    // The look attributes ("bkcolor", "hotimage", ...) and their raw values.
    const QMap<QString, QString>& Look() const { return look_; }
    // Colour or image path of a look attribute, empty when not set.
    QColor LookColor(const QString& name) const;
    QString LookImage(const QString& name) const;
    // Paints background colour, image and border, for controls that paint themselves.
    void PaintLook(QPainter& painter, const QRect& rect) const;
    void UpdateStyle();
    int Scaled(int value) const;
    // A style-sheet url() of an image attribute value, or empty.
    static QString ImageUrl(const QString& value);

  private:
    friend class LookScope;
    // The control's look as style-sheet rules; `selector` selects the control.
    QString LookRules(const QString& selector) const;
    // True while the control's look is the shared look it was given.
    bool SharesItsLook() const;
    bool SetLookAttribute(const QString& name, const QString& value);
    void ApplySize();
    void ApplyFont();

    QWidget* self_;
    CPaintManagerUI* manager_ = nullptr;
    QString userData_;
    QString text_;
    QString toolTip_;
    bool resourceText_ = false;
    bool visible_ = true;
    int width_ = -1, height_ = -1;
    int minWidth_ = -1, minHeight_ = -1, maxWidth_ = -1, maxHeight_ = -1;
    QMargins padding_;
    bool float_ = false;
    QRect floatPos_;
    int font_ = -1;
    QMap<QString, QString> look_;
    bool lookDeferred_ = false;  // waits for its build's shared looks
};

// The looks of the controls built while a scope is open are shared: a control whose look is a
// plain set of rules gets the number of that look (its "look" property) instead of a style
// sheet of its own, and the scope puts the rules of the looks its controls use on the root of
// what was built, once, when it closes. A widget with a style sheet of its own costs Qt its own
// style object and caches; hundreds of them cost megabytes. Looks changed after the build are
// the controls' own again. Scopes nest; each puts its looks on its own root.
class LookScope {
  public:
    LookScope();
    ~LookScope();
    LookScope(const LookScope&) = delete;
    LookScope& operator=(const LookScope&) = delete;

    // The open scope, or null.
    static LookScope* Current();
    // Takes the control's look when the scope closes.
    void Defer(CControlUI* control);
    // Gives the deferred controls their looks and `root` the rules of the looks used.
    void Close(CControlUI* root);

  private:
    LookScope* outer_;
    QList<QPointer<QWidget>> deferred_;
    QSet<int> used_;
    bool closed_ = false;
};

// Value parsers shared by the controls and the skin builder. Colours are "#AARRGGBB",
// "#RRGGBB" or "0xAARRGGBB"; rectangles and margins "l,t,r,b"; sizes "w,h".
bool ParseBool(const QString& text, bool* out);
bool ParseInt(const QString& text, int* out);
bool ParseColor(const QString& text, QColor* out);
bool ParseMargins(const QString& text, QMargins* out);
bool ParseRect(const QString& text, QRect* out);
bool ParseSize(const QString& text, QSize* out);
// An image attribute: "path" or "file='path' corner='l,t,r,b'", relative to the skin folder.
struct SkinImage {
    QString file;  // absolute path
    QMargins corner;
};
bool ParseImage(const QString& text, SkinImage* out);
// An image attribute of a control's own: an empty value clears `out`.
bool SetSkinImage(const QString& text, SkinImage* out);
// Draws a skin image into `rect`: a vector picture at the size shown (keeping its proportions,
// centred), a picture with corners as a nine-patch, any other stretched. False when the file
// cannot be drawn.
bool PaintSkinImage(QPainter& painter, const QRect& rect, const SkinImage& image);

// A colour as a style sheet writes it.
QString CssColor(const QColor& color);

// The colour as 0xAARRGGBB, the way pages store swatch colours.
inline quint32 ToArgb(const QColor& color) {
    return color.rgba();
}

}  // namespace tavro
