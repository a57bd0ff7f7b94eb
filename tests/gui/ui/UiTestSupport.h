// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <vector>

#include "gui/ui/Controls.h"
#include "gui/ui/Resources.h"
#include "gui/ui/Window.h"

namespace tavro::test {

// What a receiver saw: type, sender name and the two numbers.
struct Seen {
    QString type;
    QString sender;
    qint64 wParam = 0;
    qint64 lParam = 0;
    bool operator==(const Seen& o) const {
        return type == o.type && sender == o.sender && wParam == o.wParam && lParam == o.lParam;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{" << s.type.toStdString() << ", " << s.sender.toStdString() << ", " << s.wParam
              << ", " << s.lParam << "}";
}

// A window of any fixture skin that records every notification except "windowinit" and
// "timer", and builds "PanelFromFile" from panel.xml through its creation callback.
class TestWnd : public WindowImplBase {
  public:
    explicit TestWnd(QString skin) : skin_(std::move(skin)) {}
    QString GetSkinFile() const override { return skin_; }
    QString GetWindowClassName() const override { return QStringLiteral("TestWnd"); }

    void Notify(TNotifyUI& msg) override {
        if (msg.type != QLatin1String("windowinit"))
            seen.push_back(
                {msg.type, msg.sender ? msg.sender->GetName() : QString(), msg.wParam, msg.lParam});
        WindowImplBase::Notify(msg);
    }
    CControlUI* CreateControl(const QString& name) override {
        if (name.compare(QLatin1String("panelfromfile"), Qt::CaseInsensitive) != 0) return nullptr;
        CDialogBuilder builder;
        return builder.Create(QStringLiteral("panel.xml"), this, &PaintManager());
    }
    // Notifications of one type, in order.
    std::vector<Seen> Of(const QString& type) const {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.type == type) out.push_back(s);
        return out;
    }

    void OnMenuCommand(const MenuCommand& command) override { commands.push_back(command); }

    std::vector<Seen> seen;
    std::vector<MenuCommand> commands;

  private:
    QString skin_;
};

// A custom control class, registered with the factory as "CGaugeUI".
class GaugeUI : public CLabelUI {
  public:
    QString GetClass() const override { return QStringLiteral("Gauge"); }
    bool SetAttribute(const QString& name, const QString& value) override {
        if (name != QLatin1String("needle")) return CLabelUI::SetAttribute(name, value);
        return ParseInt(value, &needle);
    }
    int needle = 0;
};

// Points the skin folder at the fixtures and loads their res.xml.
class SkinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& resources = CResourceManager::Instance();
        resources.Release();
        resources.SetResourcePath(QStringLiteral(TAVRO_GUI_FIXTURES));
        QStringList errors;
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml"), &errors));
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        CControlFactory::GetInstance().RegistControl(QStringLiteral("CGaugeUI"),
                                                     [] { return new GaugeUI; });
    }
    void TearDown() override {
        CControlFactory::GetInstance().Clear();
        CResourceManager::Instance().Release();
    }

    // Builds and shows a window of a fixture skin; fails the test when the skin has problems.
    std::unique_ptr<TestWnd> Open(const QString& skin) {
        auto wnd = std::make_unique<TestWnd>(skin);
        EXPECT_TRUE(wnd->Create());
        EXPECT_TRUE(wnd->BuildErrors().isEmpty()) << wnd->BuildErrors().join('\n').toStdString();
        wnd->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(wnd.get()));
        QApplication::processEvents();
        return wnd;
    }
};

// The middle of a control, in its own coordinates.
inline QPoint Mid(CControlUI* c) {
    return c->Widget()->rect().center();
}

}  // namespace tavro::test
