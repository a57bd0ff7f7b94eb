// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "gui/ui/Control.h"

class QXmlStreamReader;

namespace tavro {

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
    CControlUI* BuildFile(const QString& path, CControlUI* parent, int depth);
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
};

}  // namespace tavro
