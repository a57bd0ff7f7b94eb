// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/ui/DialogBuilder.h"

#include <utility>

#include <QFile>
#include <QXmlStreamReader>

#include "core/platform/Diagnostics.h"
#include "gui/ui/ColorPalette.h"
#include "gui/ui/Containers.h"
#include "gui/ui/Controls.h"
#include "gui/ui/List.h"
#include "gui/ui/PaintManager.h"
#include "gui/ui/Resources.h"

namespace tavro {

namespace {

// Caps how many <Include> levels are followed. A file that includes itself, directly or through
// others, stops with an error once the depth reaches 16 instead of recursing without end.
constexpr int kMaxIncludeDepth = 16;

// Gives each table entry a plain function pointer that allocates its class with new; whoever calls
// it owns the control.
template <class T>
CControlUI* Make() {
    return new T;
}

struct StandardClass {
    const char* name;
    CControlUI* (*create)();
};

// CreateNamed searches this table before the factory and the callback and returns the first match.
// A class registered elsewhere under one of these names (compared without case) is therefore never
// created.
constexpr StandardClass kStandardClasses[] = {
    {"Control", Make<CBlankUI>},
    {"Container", Make<CContainerUI>},
    {"VerticalLayout", Make<CVerticalLayoutUI>},
    {"HorizontalLayout", Make<CHorizontalLayoutUI>},
    {"TabLayout", Make<CTabLayoutUI>},
    {"Label", Make<CLabelUI>},
    {"Text", Make<CTextUI>},
    {"Button", Make<CButtonUI>},
    {"Option", Make<COptionUI>},
    {"CheckBox", Make<CCheckBoxUI>},
    {"Combo", Make<CComboUI>},
    {"Edit", Make<CEditUI>},
    {"RichEdit", Make<CRichEditUI>},
    {"Slider", Make<CSliderUI>},
    {"Progress", Make<CProgressUI>},
    {"List", Make<CListUI>},
    {"ListHeader", Make<CListHeaderUI>},
    {"ListHeaderItem", Make<CListHeaderItemUI>},
    {"ListLabelElement", Make<CListLabelElementUI>},
    {"ListTextElement", Make<CListTextElementUI>},
    {"ListContainerElement", Make<CListContainerElementUI>},
    {"ColorPalette", Make<CColorPaletteUI>},
};

// Compares without case, so "button", "BUTTON" and "Button" all name the same element.
bool Is(const QStringView element, const char* name) {
    return element.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

CControlUI* CDialogBuilder::Create(const QString& skin, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
    // Errors() afterwards lists only the problems of this call; host_ is kept from earlier calls.
    errors_.clear();
    callback_ = callback;
    manager_ = manager;
    // The controls of one build share their looks (see LookScope).
    LookScope looks;
    CControlUI* root = BuildFile(CResourceManager::Instance().SkinFilePath(skin), parent, 0);
    // Runs after the whole tree is built, included files and all, and is given the root even when
    // it is null.
    looks.Close(root);
    return root;
}

void CDialogBuilder::Error(const QString& path, qint64 line, const QString& text) {
    const QString message = QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(text);
    DebugLog(message.toStdString());
    errors_.append(message);
}

qint64 CDialogBuilder::Line(const QXmlStreamReader& xml) const {
    // Inside deferred text, lineBase_ shifts the reader's line numbers so reports point into the
    // original file. For a whole file it is 0.
    return lineBase_ + xml.lineNumber();
}

// source_ and lineBase_ describe this file only while it is being parsed, so a lazy container
// inside it can copy its children's text. Restore puts the outer file's values back on every
// return.
CControlUI* CDialogBuilder::BuildFile(const QString& path, CControlUI* parent, int depth) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Error(path, 0, QStringLiteral("the skin file cannot be read"));
        return nullptr;
    }
    // Read as text: a lazy container keeps a piece of it.
    QString source = QString::fromUtf8(file.readAll());
    // A leading byte order mark is dropped before the reader sees the text.
    if (source.startsWith(QChar(0xFEFF))) source.remove(0, 1);
    const QString* outerSource = std::exchange(source_, &source);
    const qint64 outerBase = std::exchange(lineBase_, 0);
    // Its destructor also runs on the early error return. Without it, an <Include> would leave
    // source_ pointing at this function's destroyed local string.
    struct Restore {
        CDialogBuilder* b;
        const QString* source;
        qint64 base;
        ~Restore() {
            b->source_ = source;
            b->lineBase_ = base;
        }
    } restore{this, outerSource, outerBase};
    QXmlStreamReader xml(source);
    CControlUI* root = nullptr;
    // Only the first top-level element is read. A <Window> gives its attributes and then handles
    // each child; any other element is built as the single root.
    if (xml.readNextStartElement()) {
        if (Is(xml.name(), "Window")) {
            ReadWindowElement(xml, path);
            // Children of <Window> that are not definitions are built into parent. The first
            // non-null one is returned, and later ones are built but not returned.
            while (xml.readNextStartElement()) {
                if (Is(xml.name(), "Font") || Is(xml.name(), "Style") ||
                    Is(xml.name(), "Default")) {
                    // The name, line and attributes are copied before skipCurrentElement moves the
                    // reader past the element.
                    const QString element = xml.name().toString();
                    const qint64 line = Line(xml);
                    AttributeList attributes = ToAttributeList(xml.attributes());
                    xml.skipCurrentElement();
                    // Without a manager, definitions are read and dropped without a report.
                    if (!manager_) continue;
                    if (element.compare(QLatin1String("Font"), Qt::CaseInsensitive) == 0) {
                        int id = -1;
                        FontSpec font;
                        bool isDefault = false;
                        QString bad;
                        if (!ReadFontElement(attributes, &id, &font, &isDefault, &bad)) {
                            Error(path, line, QStringLiteral("<Font> attribute \"%1\"").arg(bad));
                            continue;
                        }
                        manager_->AddFont(id, font);
                        if (isDefault) manager_->SetDefaultFontId(id);
                        continue;
                    }
                    // <Style name="..."> and <Default class="...">: the key, then the set.
                    const QString key =
                        element.compare(QLatin1String("Style"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("name")
                            : QStringLiteral("class");
                    // For example, <Style name="big" width="40"/> gives keyValue "big" and rest
                    // {width="40"}. The key is matched with case, and if it repeats, the last
                    // value wins.
                    QString keyValue;
                    AttributeList rest;
                    for (const auto& a : attributes)
                        if (a.first == key)
                            keyValue = a.second;
                        else
                            rest.append(a);
                    // A <Style> without a name is rejected; a <Default> without a class applies
                    // under "*".
                    if (key == QLatin1String("name") && keyValue.isEmpty())
                        Error(path, line, QStringLiteral("<Style> needs a \"name\""));
                    else if (key == QLatin1String("name"))
                        manager_->AddStyle(keyValue, rest);
                    else
                        manager_->AddDefaultAttributes(
                            keyValue.isEmpty() ? QStringLiteral("*") : keyValue, rest);
                    continue;
                }
                CControlUI* built = BuildElement(xml, path, parent, depth);
                if (!root) root = built;
            }
        } else {
            root = BuildElement(xml, path, parent, depth);
        }
    }
    // On a parse error, anything already built from this file is undone.
    if (xml.hasError()) {
        Error(path, Line(xml),
              QStringLiteral("not well-formed XML (column %1): %2")
                  .arg(xml.columnNumber())
                  .arg(xml.errorString()));
        // A half-built tree would show a broken page: build nothing from this file.
        if (root) {
            // The root was given to a container parent before its children were built, so it is
            // taken back out. When there is no container, or it does not hold the root, the root
            // is deleted here.
            auto* container = dynamic_cast<CContainerUI*>(parent);
            if (!container || !container->Remove(root)) delete root;
        }
        return nullptr;
    }
    return root;
}

void CDialogBuilder::ReadWindowElement(QXmlStreamReader& xml, const QString& path) {
    // Each attribute the manager rejects is reported with the <Window> element's line; without a
    // manager, all are ignored.
    for (const auto& [name, value] : ToAttributeList(xml.attributes())) {
        if (manager_ && !manager_->SetWindowAttribute(name, value))
            Error(path, Line(xml),
                  QStringLiteral("attribute \"%1\"=\"%2\" is not valid for <Window>")
                      .arg(name, value));
    }
}

// Attributes apply in this order: the class's defaults, then each named style, then the element's
// own, so later sets override earlier ones. The result is null for includes and failures.
CControlUI* CDialogBuilder::BuildElement(QXmlStreamReader& xml, const QString& path,
                                         CControlUI* parent, int depth) {
    const QString element = xml.name().toString();
    const qint64 line = Line(xml);
    const AttributeList attributes = ToAttributeList(xml.attributes());

    // An <Include> builds the other file straight into parent at depth + 1 and returns null, so
    // BuildFile never picks an included control as its root.
    if (Is(element, "Include")) {
        xml.skipCurrentElement();
        QString file;
        for (const auto& a : attributes)
            if (a.first == QLatin1String("source")) file = a.second;
        if (file.isEmpty()) {
            Error(path, line, QStringLiteral("<Include> needs a \"source\""));
        } else if (depth >= kMaxIncludeDepth) {
            Error(path, line,
                  QStringLiteral("<Include> of \"%1\" nests too deep (a cycle?)").arg(file));
        } else {
            BuildFile(CResourceManager::Instance().SkinFilePath(file), parent, depth + 1);
        }
        return nullptr;
    }

    CControlUI* control = CreateNamed(element);
    if (!control) {
        Error(path, line, QStringLiteral("unknown control class <%1>").arg(element));
        xml.skipCurrentElement();
        return nullptr;
    }
    if (manager_) control->SetManager(manager_);
    const AttributeList defaults =
        manager_ ? manager_->GetDefaultAttributes(control->GetClass())
                 : CResourceManager::Instance().GetDefaultAttributes(control->GetClass());
    ApplyAttributes(control, defaults, path, line);
    // Several "style" attributes are applied in order. An unknown one is reported and the rest
    // still apply.
    for (const auto& [name, value] : attributes) {
        if (name != QLatin1String("style")) continue;
        const AttributeList* style =
            manager_ ? manager_->GetStyle(value) : CResourceManager::Instance().GetStyle(value);
        if (style)
            ApplyAttributes(control, *style, path, line);
        else
            Error(path, line, QStringLiteral("unknown style \"%1\"").arg(value));
    }
    AttributeList own;
    bool lazy = false;
    // The element's own set leaves out "lazy" and "style", which are handled above rather than
    // passed to the control.
    for (const auto& a : attributes) {
        if (a.first == QLatin1String("lazy")) {
            if (!ParseBool(a.second, &lazy))
                Error(path, line,
                      QStringLiteral("attribute \"lazy\"=\"%1\" is not valid").arg(a.second));
        } else if (a.first != QLatin1String("style")) {
            own.append(a);
        }
    }
    ApplyAttributes(control, own, path, line);
    // "lazy" only defers for a container. On any other control it is reported and the children are
    // built now.
    auto* lazyBox = lazy ? dynamic_cast<CContainerUI*>(control) : nullptr;
    if (lazy && !lazyBox)
        Error(path, line, QStringLiteral("<%1> holds no children to build later").arg(element));

    // A container takes the control before the control's children are built: Qt styles a
    // widget again, with everything below it, each time it moves to another parent, so a tree
    // joined bottom-up would be styled once per level. Other holders (a combo takes its items'
    // texts) take the finished control.
    auto* container = dynamic_cast<CContainerUI*>(parent);
    // If the container refuses, the control is deleted and its whole element, children included,
    // is skipped.
    if (container && !container->AddSkinChild(control)) {
        CannotHold(path, line, parent, element);
        delete control;
        xml.skipCurrentElement();
        return nullptr;
    }
    if (!parent && host_) control->Widget()->setParent(host_);
    // A failed child returns null, and its siblings are still built.
    if (lazyBox)
        Defer(xml, path, depth, lazyBox);
    else
        while (xml.readNextStartElement())
            BuildElement(xml, path, control, depth);
    // Runs once all children are built, or once their text has been kept.
    control->DoInit();

    // A parent that is not a container takes the finished control. If it refuses, the control is
    // deleted along with the children built under it.
    if (parent && !container && !parent->AddSkinChild(control)) {
        CannotHold(path, line, parent, element);
        delete control;
        return nullptr;
    }
    return control;
}

void CDialogBuilder::Defer(QXmlStreamReader& xml, const QString& path, int depth,
                           CContainerUI* container) {
    // The line recorded is the start tag's, which is where the kept text begins.
    Deferred deferred{path, Line(xml), depth, {}};
    // The children's text: from the end of the start tag to the start of the end tag (none for
    // an element that closes itself).
    const qint64 start = xml.characterOffset();
    xml.skipCurrentElement();
    if (xml.hasError() || !source_) return;  // the file builds nothing: BuildFile says why
    // For `<Box lazy="true"><A/></Box>` at offset 0: start is 17, the skip leaves the reader at
    // 27, and the last "</" before it is at 21. The text kept is therefore mid(17, 4) = "<A/>".
    // For a self-closing element, end <= start and nothing is kept.
    const qint64 end = source_->lastIndexOf(QLatin1String("</"), xml.characterOffset() - 1);
    if (end <= start) return;
    deferred.text = source_->mid(start, end - start);
    container->DeferChildren(
        [deferred = std::move(deferred), callback = callback_, manager = manager_, container] {
            CDialogBuilder builder;
            builder.callback_ = callback;
            builder.manager_ = manager;
            builder.BuildDeferred(deferred, container);
            return builder.Errors();
        });
}

void CDialogBuilder::BuildDeferred(const Deferred& deferred, CContainerUI* container) {
    // The children share their looks as those of one file do, the container holding the rules.
    LookScope looks;
    const QString source =
        QLatin1String("<deferred>") + deferred.text + QLatin1String("</deferred>");
    source_ = &source;
    lineBase_ = deferred.line - 1;
    QXmlStreamReader xml(source);
    // The first read enters the wrapper; each later one is a child built into the container.
    if (xml.readNextStartElement())
        while (xml.readNextStartElement())
            BuildElement(xml, deferred.path, container, deferred.depth);
    // Reset because the local string dies on return.
    source_ = nullptr;
    lineBase_ = 0;
    looks.Close(container);
}

void CDialogBuilder::CannotHold(const QString& path, qint64 line, const CControlUI* parent,
                                const QString& element) {
    Error(path, line, QStringLiteral("<%1> cannot hold <%2>").arg(parent->GetClass(), element));
}

// Lookup order: the standard table, then CControlFactory, then the callback. Null when none of
// them knows the name.
CControlUI* CDialogBuilder::CreateNamed(const QString& element) const {
    for (const StandardClass& c : kStandardClasses)
        if (Is(element, c.name)) return c.create();
    if (CControlUI* custom = CControlFactory::GetInstance().CreateControl(element)) return custom;
    return callback_ ? callback_->CreateControl(element) : nullptr;
}

void CDialogBuilder::ApplyAttributes(CControlUI* control, const AttributeList& attributes,
                                     const QString& path, qint64 line) {
    // Each attribute is applied on its own, so one rejected value is reported and the rest still
    // apply.
    for (const auto& [name, value] : attributes) {
        if (!control->SetAttribute(name, value))
            Error(path, line,
                  QStringLiteral("attribute \"%1\"=\"%2\" is not valid for <%3>")
                      .arg(name, value, control->GetClass()));
    }
}

}  // namespace tavro
