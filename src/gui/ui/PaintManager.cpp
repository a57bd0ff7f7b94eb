// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/PaintManager.h"

#include <QApplication>
#include <QTimer>

#include "gui/ui/Controls.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

QList<CPaintManagerUI*>& Managers() {
    // A function-local static means the registry exists before any manager registers. Each manager
    // adds itself when constructed and removes itself when destroyed.
    static QList<CPaintManagerUI*> managers;
    return managers;
}

const char* const kTimerIdProperty = "tavroTimerId";

QTimer* FindTimer(CControlUI* control, int id) {
    // A control's timers are the direct QTimer children of its widget that carry the id property.
    // Nested timers are not searched.
    for (QTimer* t : control->Widget()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (t->property(kTimerIdProperty).toInt() == id) return t;
    }
    return nullptr;
}

void Retire(QTimer* timer) {
    // The timer may be the one whose handler is running: stop it now, delete it later.
    timer->stop();
    // Clearing the id property means a later KillTimer(control) pass skips this timer while it
    // waits to be deleted.
    timer->setProperty(kTimerIdProperty, QVariant());
    timer->deleteLater();
}

// Depth first over the widget tree; internal widgets of a control (a list's scroll area)
// are walked through. Returns true when `visit` asked to stop.
bool Walk(QWidget* widget, const std::function<bool(CControlUI*)>& visit) {
    // Only direct children are read at each level, and the walk recurses in QObject order.
    // Separate windows, such as dialogs parented here, are skipped along with their subtrees.
    // Plain widgets that are not controls are still walked through.
    for (QObject* child : widget->children()) {
        QWidget* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;
        if (CControlUI* c = CControlUI::From(w))
            if (visit(c)) return true;
        if (Walk(w, visit)) return true;
    }
    return false;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() {
    Managers().append(this);
}

CPaintManagerUI::~CPaintManagerUI() {
    Managers().removeAll(this);
}

QList<CPaintManagerUI*> CPaintManagerUI::All() {
    return Managers();
}

void CPaintManagerUI::SetRoot(CControlUI* root) {
    root_ = root;
    rootWidget_ = root ? root->Widget() : nullptr;
    if (root) {
        root->Widget()->setFont(GetDefaultFont());
        root->SetManager(this);
    }
}

CControlUI* CPaintManagerUI::FindControl(const QString& name) const {
    if (!rootWidget_ || name.isEmpty()) return nullptr;
    // Walk visits only descendants, so the root's own name is checked first.
    if (root_->GetName() == name) return root_;
    return FindSubControlByName(root_, name);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const QString& name) const {
    if (!parent || name.isEmpty()) return nullptr;
    // When several controls share a name, the first one in depth-first order wins.
    CControlUI* found = nullptr;
    Walk(parent->Widget(), [&](CControlUI* c) {
        if (c->GetName() != name) return false;
        found = c;
        return true;
    });
    return found;
}

void CPaintManagerUI::ForEachControl(const std::function<void(CControlUI*)>& visit,
                                     CControlUI* parent) const {
    // With no parent given, the root is visited first and then the whole tree. With a parent
    // given, only its descendants are visited, not the parent itself.
    if (!parent) {
        if (!rootWidget_) return;
        parent = root_;
        visit(parent);
    }
    Walk(parent->Widget(), [&](CControlUI* c) {
        visit(c);
        return false;
    });
}

void CPaintManagerUI::AddNotifier(INotifyUI* receiver) {
    // Duplicates are ignored, so a receiver gets each message once.
    if (!notifiers_.contains(receiver)) notifiers_.append(receiver);
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* receiver) {
    notifiers_.removeAll(receiver);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg) {
    // A receiver may remove receivers (or close the window) while it handles the message.
    const QList<INotifyUI*> receivers = notifiers_;
    for (INotifyUI* receiver : receivers)
        if (notifiers_.contains(receiver)) receiver->Notify(msg);
}

void CPaintManagerUI::SendNotify(CControlUI* sender, const QString& type, qint64 wParam,
                                 qint64 lParam) {
    TNotifyUI msg{type, sender, wParam, lParam, {}};
    SendNotify(msg);
}

bool CPaintManagerUI::SetTimer(CControlUI* control, int id, int elapseMs) {
    // Negative intervals are rejected. If a timer with this id already exists it is restarted with
    // the new interval, so a second timer is never created for the same id.
    if (!control || elapseMs < 0) return false;
    QTimer* timer = FindTimer(control, id);
    if (!timer) {
        // The timer is parented to the control's widget, so it is destroyed with it. The widget is
        // also the connection's context, so OnTimer cannot run after the widget is gone.
        timer = new QTimer(control->Widget());
        timer->setProperty(kTimerIdProperty, id);
        QObject::connect(timer, &QTimer::timeout, control->Widget(),
                         [control, id] { control->OnTimer(id); });
    }
    timer->start(elapseMs);
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, int id) {
    QTimer* timer = control ? FindTimer(control, id) : nullptr;
    if (!timer) return false;
    Retire(timer);
    return true;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
    if (!control) return;
    // Only timers carrying the id property are retired. Any other QTimer children of the widget
    // are left alone.
    for (QTimer* t : control->Widget()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (t->property(kTimerIdProperty).isValid()) Retire(t);
}

bool CPaintManagerUI::IsTimerRunning(CControlUI* control, int id) const {
    const QTimer* timer = control ? FindTimer(control, id) : nullptr;
    // A retired timer has been stopped, so it reports false until it is deleted.
    return timer && timer->isActive();
}

bool CPaintManagerUI::IsValidDPI(int dpi) {
    // The accepted values run from 48 to 192 in steps of 24.
    switch (dpi) {
        case 48:
        case 72:
        case 96:
        case 120:
        case 144:
        case 168:
        case 192:
            return true;
        default:
            return false;
    }
}

bool CPaintManagerUI::SetDPI(int dpi) {
    const bool valid = IsValidDPI(dpi);
    // An invalid value is still applied, as 96, and reported through the false return. SetDPI(100)
    // switches to 96 and returns false.
    const int use = valid ? dpi : 96;
    // Fonts and scale are refreshed only on a real change. Before a root is set the DPI is only
    // stored, and SetRoot applies the font later.
    if (use != dpi_) {
        dpi_ = use;
        if (rootWidget_) {
            rootWidget_->setFont(GetDefaultFont());
            ForEachControl([](CControlUI* c) { c->ApplyScale(); });
        }
    }
    return valid;
}

void CPaintManagerUI::AddOptionGroup(const QString& group, COptionUI* option) {
    // operator[] creates the group on first use, and an option is listed only once per group.
    auto& members = groups_[group];
    if (!members.contains(option)) members.append(option);
}

void CPaintManagerUI::RemoveOptionGroup(const QString& group, COptionUI* option) {
    auto it = groups_.find(group);
    if (it != groups_.end()) it->second.removeAll(option);
}

QList<COptionUI*> CPaintManagerUI::GetOptionGroup(const QString& group) const {
    QList<COptionUI*> options;
    auto it = groups_.find(group);
    if (it == groups_.end()) return options;
    // Members are held as QPointer, so options destroyed since they joined drop out of the result.
    for (const QPointer<QWidget>& w : it->second)
        if (w) options.append(static_cast<COptionUI*>(w.data()));
    return options;
}

void CPaintManagerUI::AddFont(int id, const FontSpec& font) {
    fonts_.insert(id, font);
}

FontSpec CPaintManagerUI::FindFont(int id) const {
    FontSpec spec;
    // The lookup tries this manager's fonts, then the resource manager's, then a fallback id: this
    // manager's default, or the resource default when that is negative. The recursive call has id
    // equal to the fallback, so it cannot recurse again. If nothing is found, a
    // default-constructed FontSpec comes back.
    if (fonts_.contains(id)) return fonts_.value(id);
    if (CResourceManager::Instance().GetFont(id, &spec)) return spec;
    const int fallback =
        defaultFont_ >= 0 ? defaultFont_ : CResourceManager::Instance().GetDefaultFontId();
    if (fallback >= 0 && fallback != id) return FindFont(fallback);
    return spec;
}

QFont CPaintManagerUI::GetFont(int id) const {
    const FontSpec spec = FindFont(id);
    // The font starts from the application font, so any property the spec does not set keeps the
    // application's value. A family set through SetFontFamily overrides the spec's family.
    QFont font = QApplication::font();
    if (!fontFamily_.isEmpty())
        font.setFamily(fontFamily_);
    else if (!spec.family.isEmpty())
        font.setFamily(spec.family);
    // The scaled size is held at 1 pixel or more, so a spec with size 0 still gives a usable font.
    font.setPixelSize(qMax(1, Scale(spec.size)));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

QFont CPaintManagerUI::GetDefaultFont() const {
    // defaultFont_ may be -1, in which case FindFont falls through to the resource manager's
    // default.
    return GetFont(defaultFont_);
}

void CPaintManagerUI::SetFontFamily(const QString& family) {
    // The family is stored even without a root, so a later SetRoot picks it up through
    // GetDefaultFont.
    fontFamily_ = family;
    if (!rootWidget_) return;
    rootWidget_->setFont(GetDefaultFont());
    ForEachControl([](CControlUI* c) { c->ApplyScale(); });
}

void CPaintManagerUI::AddDefaultAttributes(const QString& className,
                                           const AttributeList& attributes) {
    // Class names are lowercased. A second call for the same class appends to the earlier list
    // instead of replacing it.
    defaults_[className.toLower()] += attributes;
}

AttributeList CPaintManagerUI::GetDefaultAttributes(const QString& className) const {
    // The result joins, in this order, the resource defaults, this manager's "*" entries and its
    // entries for the lowercased class name.
    return CResourceManager::Instance().GetDefaultAttributes(className) +
           defaults_.value(QStringLiteral("*")) + defaults_.value(className.toLower());
}

void CPaintManagerUI::AddStyle(const QString& name, const AttributeList& attributes) {
    styles_.insert(name, attributes);
}

const AttributeList* CPaintManagerUI::GetStyle(const QString& name) const {
    auto it = styles_.find(name);
    // A style of this manager hides a resource style with the same name. The returned pointer
    // points into styles_.
    if (it != styles_.end()) return &*it;
    return CResourceManager::Instance().GetStyle(name);
}

bool CPaintManagerUI::SetWindowAttribute(const QString& name, const QString& value) {
    if (name == QLatin1String("size")) return ParseSize(value, &window_.size);
    if (name == QLatin1String("mininfo")) return ParseSize(value, &window_.minSize);
    if (name == QLatin1String("maxinfo")) return ParseSize(value, &window_.maxSize);
    if (name == QLatin1String("caption")) return ParseMargins(value, &window_.caption);
    if (name == QLatin1String("title")) {
        window_.title = value;
        return true;
    }
    // Any other window attribute name is rejected with false.
    return false;
}

void CPaintManagerUI::ReloadText() {
    ForEachControl([](CControlUI* c) { c->RefreshText(); });
}

void CNotifyPump::On(const QString& type, const QString& name, Handler handler) {
    // Routes are kept in the order they were added, and all of them are tried in that order.
    routes_.append({type, name, std::move(handler)});
}

bool CNotifyPump::NotifyPump(TNotifyUI& msg) {
    // A message with no sender has an empty name, which only routes without a name can match.
    const QString name = msg.sender ? msg.sender->GetName() : QString();
    bool handled = false;
    const QList<Route> routes = routes_;  // a handler may add routes
    for (const Route& route : routes) {
        if (route.type != msg.type) continue;
        // An empty route name matches any sender. Names are compared without case, while types
        // must match exactly. Every matching route runs, not just the first, and the result says
        // whether any ran.
        if (!route.name.isEmpty() && route.name.compare(name, Qt::CaseInsensitive) != 0) continue;
        route.handler(msg);
        handled = true;
    }
    return handled;
}

}  // namespace tavro
