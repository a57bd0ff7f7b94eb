// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <map>

#include "gui/ui/Control.h"

namespace tavro {

class COptionUI;

// A font of a skin: <Font id="1" size="14" bold="true"/>. The family is the window's language
// font when one is set, otherwise the font's own name, otherwise the application's.
struct FontSpec {
    QString family;
    int size = 13;  // pixels at 96 DPI
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// One per window: finds the window's controls, delivers their notifications to the receivers,
// runs per-control timers, keeps the option groups, the fonts, the DPI and the attributes of
// the <Window> element of the window's skin file.
class CPaintManagerUI {
  public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    void SetRoot(CControlUI* root);
    CControlUI* GetRoot() const { return root_; }

    // First control of that name in the tree (depth first, in creation order).
    CControlUI* FindControl(const QString& name) const;
    // First control of that name below `parent` (the parent itself is not considered).
    CControlUI* FindSubControlByName(CControlUI* parent, const QString& name) const;
    template <class T>
    T* FindControl(const QString& name) const {
        return dynamic_cast<T*>(FindControl(name));
    }
    template <class T>
    T* FindSubControlByName(CControlUI* parent, const QString& name) const {
        return dynamic_cast<T*>(FindSubControlByName(parent, name));
    }
    // Calls `visit` for every control below `parent` (or the root), parents first.
    void ForEachControl(const std::function<void(CControlUI*)>& visit,
                        CControlUI* parent = nullptr) const;

    // Notifications go synchronously to every receiver, in the order they were added.
    void AddNotifier(INotifyUI* receiver);
    void RemoveNotifier(INotifyUI* receiver);
    void SendNotify(TNotifyUI& msg);
    void SendNotify(CControlUI* sender, const QString& type, qint64 wParam = 0, qint64 lParam = 0);

    // Repeating timers per control and id; setting a running id restarts it. A handler that
    // wants a one-shot timer kills it when it fires.
    bool SetTimer(CControlUI* control, int id, int elapseMs);
    bool KillTimer(CControlUI* control, int id);
    void KillTimer(CControlUI* control);
    bool IsTimerRunning(CControlUI* control, int id) const;

    // Only 48, 72, 96, 120, 144, 168 and 192 are accepted; SetDPI with another value uses 96
    // and returns false. Sizes in the skin are for 96 DPI and are scaled by DPI / 96.
    static bool IsValidDPI(int dpi);
    bool SetDPI(int dpi);
    int GetDPI() const { return dpi_; }
    int Scale(int value) const { return value * dpi_ / 96; }

    // Options with the same group name: selecting one unselects the others.
    void AddOptionGroup(const QString& group, COptionUI* option);
    void RemoveOptionGroup(const QString& group, COptionUI* option);
    QList<COptionUI*> GetOptionGroup(const QString& group) const;

    void AddFont(int id, const FontSpec& font);
    // The font of that id (own fonts first, then those of res.xml); the default font when
    // the id is unknown.
    QFont GetFont(int id) const;
    QFont GetDefaultFont() const;
    void SetDefaultFontId(int id) { defaultFont_ = id; }
    // The language's font family, given to every control of the window.
    void SetFontFamily(const QString& family);

    // <Default class="Button" .../> attribute sets of the window's skin file.
    void AddDefaultAttributes(const QString& className, const AttributeList& attributes);
    AttributeList GetDefaultAttributes(const QString& className) const;
    // Named attribute sets (<Style name=...>) of the window's skin file; res.xml's otherwise.
    void AddStyle(const QString& name, const AttributeList& attributes);
    const AttributeList* GetStyle(const QString& name) const;

    // Attributes of the skin's <Window> element.
    struct WindowInfo {
        QSize size;
        QMargins caption;  // the caption area: left, top, right, bottom edges (0 = full)
        QSize minSize;
        QSize maxSize;
        QString title;
    };
    bool SetWindowAttribute(const QString& name, const QString& value);
    const WindowInfo& GetWindowInfo() const { return window_; }

    // Re-reads every translated text of the window (after a language change).
    void ReloadText();
    // Every live manager, for language changes that reach all windows.
    static QList<CPaintManagerUI*> All();

  private:
    FontSpec FindFont(int id) const;

    QPointer<QWidget> rootWidget_;
    CControlUI* root_ = nullptr;
    QList<INotifyUI*> notifiers_;
    int dpi_ = 96;
    std::map<QString, QList<QPointer<QWidget>>> groups_;
    QHash<int, FontSpec> fonts_;
    int defaultFont_ = -1;
    QString fontFamily_;
    QHash<QString, AttributeList> defaults_;
    QHash<QString, AttributeList> styles_;
    WindowInfo window_;
};

// Routes notifications to handlers by type and control name (names compared without regard
// to case, as the pages' routing tables do). An empty name matches every control.
class CNotifyPump {
  public:
    using Handler = std::function<void(TNotifyUI&)>;
    void On(const QString& type, const QString& name, Handler handler);
    // True when a handler ran.
    bool NotifyPump(TNotifyUI& msg);

  private:
    struct Route {
        QString type;
        QString name;
        Handler handler;
    };
    QList<Route> routes_;
};

}  // namespace tavro
