// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "gui/ui/Control.h"

class QXmlStreamReader;

namespace tavro {

class CContainerUI;
class CPaintManagerUI;

// A window's creator of the controls the layer does not know (custom classes of the pages,
// sub-pages built from their own layout files). Element names are handed over as written;
// implementations compare them without regard to case.
class IDialogBuilderCallback {
  public:
    virtual CControlUI* CreateControl(const QString& className) = 0;

  protected:
    ~IDialogBuilderCallback() = default;
};

// Builds controls from a skin file. Elements name control classes: the standard ones of the
// layer, then classes registered with CControlFactory, then whatever the callback creates.
// Attributes come from the class's <Default> sets, the named "style", then the element.
// <Include source="file.xml"/> builds another file in place. Problems (a file that cannot be
// read or is not well-formed, an unknown element, an attribute a class does not understand)
// are reported with the file and line, in Errors() and in the diagnostics; a bad attribute or
// element is skipped, a file that is not well-formed builds nothing.
// A container with lazy="true" keeps its children's text and builds them when they are first
// needed (CContainerUI::NeedChildren), with the same callback and manager: both must outlive
// the container (the window that owns it).
class CDialogBuilder {
  public:
    // `skin` is a resource id of res.xml ("XML_MAIN") or a path relative to the skin folder.
    // A <Window> file also gives `manager` its window attributes, fonts, styles and default
    // attributes. With a parent the result is added to it. Null when nothing could be built.
    CControlUI* Create(const QString& skin, IDialogBuilderCallback* callback,
                       CPaintManagerUI* manager, CControlUI* parent = nullptr);
    const QStringList& Errors() const { return errors_; }
    // The widget a root built without a parent goes into: it is given as the root's parent
    // before the root's children are built (the caller still lays it out).
    void SetHost(QWidget* host) { host_ = host; }

  private:
    // What a lazy container keeps to build its children later.
    struct Deferred {
        QString path;     // the file they come from, for reports
        qint64 line = 0;  // the line their text starts on
        int depth = 0;    // how deep in includes
        QString text;     // their XML
    };

    CControlUI* BuildFile(const QString& path, CControlUI* parent, int depth);
    // Keeps the children of the element `xml` stands on for a later build into `container`.
    void Defer(QXmlStreamReader& xml, const QString& path, int depth, CContainerUI* container);
    void BuildDeferred(const Deferred& deferred, CContainerUI* container);
    qint64 Line(const QXmlStreamReader& xml) const;
    CControlUI* BuildElement(QXmlStreamReader& xml, const QString& path, CControlUI* parent,
                             int depth);
    void ReadWindowElement(QXmlStreamReader& xml, const QString& path);
    CControlUI* CreateNamed(const QString& element) const;
    void CannotHold(const QString& path, qint64 line, const CControlUI* parent,
                    const QString& element);
    void ApplyAttributes(CControlUI* control, const AttributeList& attributes, const QString& path,
                         qint64 line);
    void Error(const QString& path, qint64 line, const QString& text);

    IDialogBuilderCallback* callback_ = nullptr;
    CPaintManagerUI* manager_ = nullptr;
    QWidget* host_ = nullptr;
    QStringList errors_;
    const QString* source_ = nullptr;  // the text being read
    qint64 lineBase_ = 0;              // what its line 1 is in its file
};

}  // namespace tavro
