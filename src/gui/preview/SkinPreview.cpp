// SPDX-License-Identifier: GPL-2.0-or-later
// Shows a skin file in a window, the way the program builds it, or saves a picture of it.
//   tavro-skin-preview [--skin-dir DIR] [--language FILE] [--grab OUT.png] SKIN
// SKIN is a resource id of res.xml or a path (relative to the skin folder, or absolute).
// Problems of the skin files are printed; the exit code is 1 when the skin cannot be built.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "core/platform/Folders.h"
#include "gui/ui/Resources.h"
#include "gui/ui/Theme.h"
#include "gui/ui/Window.h"

namespace {

class PreviewWnd : public tavro::WindowImplBase {
  public:
    explicit PreviewWnd(QString skin) : skin_(std::move(skin)) {}
    QString GetSkinFile() const override { return skin_; }
    QString GetWindowClassName() const override { return QStringLiteral("PreviewWnd"); }

  private:
    QString skin_;
};

void PrintErrors(const QStringList& errors) {
    for (const QString& e : errors)
        std::fprintf(stderr, "%s\n", qPrintable(e));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Shows a skin file of the program."));
    args.addHelpOption();
    args.addOption(
        {QStringLiteral("skin-dir"), QStringLiteral("The skin folder."), QStringLiteral("DIR")});
    args.addOption({QStringLiteral("language"), QStringLiteral("A language file of the skin."),
                    QStringLiteral("FILE")});
    args.addOption({QStringLiteral("grab"), QStringLiteral("Save a picture and quit."),
                    QStringLiteral("PNG")});
    args.addPositionalArgument(QStringLiteral("skin"), QStringLiteral("Resource id or skin file."));
    args.process(app);
    if (args.positionalArguments().size() != 1) args.showHelp(2);

    tavro::ApplyTheme(app);
    auto& resources = tavro::CResourceManager::Instance();
    resources.SetResourcePath(args.isSet(QStringLiteral("skin-dir"))
                                  ? args.value(QStringLiteral("skin-dir"))
                                  : QString::fromStdString(tavro::SkinDir()));
    QStringList errors;
    resources.LoadResource(QStringLiteral("res.xml"), &errors);
    if (args.isSet(QStringLiteral("language")))
        resources.LoadLanguage(args.value(QStringLiteral("language")), &errors);
    PrintErrors(errors);

    PreviewWnd wnd(args.positionalArguments().first());
    const bool built = wnd.Create();
    PrintErrors(wnd.BuildErrors());
    if (!built) return 1;
    wnd.CenterWindow();
    wnd.show();
    if (args.isSet(QStringLiteral("grab"))) {
        const QString out = args.value(QStringLiteral("grab"));
        // Give fonts and images a moment to settle before the picture is taken.
        QTimer::singleShot(800, &wnd, [&] { app.exit(wnd.grab().save(out) ? 0 : 1); });
    }
    return app.exec();
}
