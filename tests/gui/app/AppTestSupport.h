// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/ipc/PortClient.h"
#include "core/platform/Event.h"
#include "core/platform/Folders.h"
#include "gui/app/CustomControls.h"
#include "gui/app/MainWnd.h"
#include "gui/app/MessagePort.h"
#include "gui/ui/Controls.h"
#include "gui/ui/Resources.h"
#include "test_support/TempDir.h"

namespace tavro::test {

// A device hub that records what the main window asks of the devices. It has no devices; its
// scan reports the first pass at once and then waits for its stop event, as a scan finding
// nothing does.
class RecordingHub : public IDeviceHub {
  public:
    void CreateStartupDevices(CMainWnd& window) override {
        ++startups;
        // What the window looked like when the devices were made.
        shownAtStartup = window.isVisible();
        auto* hint = window.FindControl(QStringLiteral("No_device_Link"));
        noDeviceHintAtStartup = hint && hint->IsVisible();
    }
    bool shownAtStartup = false;
    bool noDeviceHintAtStartup = true;
    WorkerThread::Body ScanBody(std::shared_ptr<Listener> listener) override {
        return [this, listener](Event& stop) {
            listener->FirstPassDone();
            stop.Wait();
            scanReturned = true;
        };
    }
    WorkerThread::Body LightSyncBody() override {
        return [this](Event& stop) {
            stop.Wait();
            syncReturned = true;
        };
    }
    void HandleArrival(int slot) override { arrivals.push_back(slot); }
    void HandleRemoval(int slot) override { removals.push_back(slot); }
    void SetStatusPaused(bool paused) override { pauses.push_back(paused); }
    void SetLightControl(int on) override { lightControl.push_back(on); }
    void SetScreenSize(int width, int height) override { screens.push_back({width, height}); }
    void LanguageChanged() override { ++languageChanges; }
    void FeedAudio(uint64_t dwData, const std::string& data) override {
        audio.push_back({dwData, data});
    }
    std::vector<SupportedDevice> SupportedDevices() const override { return CatalogueDevices(); }
    std::vector<std::string> DeniedDevices() const override { return denied; }
    std::vector<std::string> denied;

    std::atomic<bool> scanReturned{false}, syncReturned{false};
    std::vector<int> arrivals, removals, lightControl;
    std::vector<bool> pauses;
    std::vector<std::pair<int, int>> screens;
    std::vector<std::pair<uint64_t, std::string>> audio;
    int startups = 0, languageChanges = 0;
};

// A private runtime, settings and data folder, and a resource folder with the program's skin,
// its default documents and a language list (Chinese first, English second, as shipped).
class ShellEnvironment {
  public:
    ShellEnvironment()
        : run_("XDG_RUNTIME_DIR", dir_.Path() + "run"),
          config_("XDG_CONFIG_HOME", dir_.Path() + "config"),
          data_("XDG_DATA_HOME", dir_.Path() + "data") {
        ::mkdir((dir_.Path() + "run").c_str(), 0700);
        const std::string res = dir_.Path() + "res/";
        std::filesystem::create_directories(res + "DefaultData");
        std::filesystem::create_symlink(TAVRO_SOURCE_DIR "/resources/skin", res + "skin");
        // The program's default documents; the language list is the test's.
        for (const auto& file :
             std::filesystem::directory_iterator(TAVRO_SOURCE_DIR "/resources/DefaultData"))
            if (file.path().filename() != "Language.config")
                std::filesystem::create_symlink(
                    file.path(), res + "DefaultData/" + file.path().filename().string());
        WriteLanguageList(R"({"Language": [
            {"Language_ID": 2052, "Language_file": "lang/zh_CN.xml", "Language_name": "zh_CN",
             "Language_text": "简体中文"},
            {"Language_ID": 520, "Language_file": "lang/en_US.xml", "Language_name": "en_US",
             "Language_text": "English"}]})");
        SetResourceDirOverride(res);
    }
    ~ShellEnvironment() { SetResourceDirOverride(""); }
    void WriteLanguageList(const std::string& json) {
        std::ofstream(dir_.Path() + "res/DefaultData/Language.config") << json;
    }
    void RemoveLanguageList() {
        std::filesystem::remove(dir_.Path() + "res/DefaultData/Language.config");
    }
    const std::string& Path() const { return dir_.Path(); }

  private:
    TempDir dir_;
    ScopedEnv run_, config_, data_;
};

// The main window as the program sets it up, with its message port, on the hub of the
// fixture.
class WindowFixture : public ::testing::Test {
  protected:
    virtual IDeviceHub& Hub() = 0;
    void SetUp() override {
        auto& resources = CResourceManager::Instance();
        resources.Release();
        resources.SetResourcePath(QString::fromStdString(SkinDir()));
        QStringList errors;
        ASSERT_TRUE(resources.LoadResource(QStringLiteral("res.xml"), &errors));
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        RegisterCustomControls();
        QString error;
        ASSERT_TRUE(port.Listen(QString::fromStdString(MessagePortPath()), &error))
            << error.toStdString();
        wnd = std::make_unique<CMainWnd>(Hub(), &port);
        wnd->SetAudioHelper(audioHelper, audioHelperArguments);
        ASSERT_TRUE(wnd->Create());
        ASSERT_TRUE(wnd->BuildErrors().isEmpty()) << wnd->BuildErrors().join('\n').toStdString();
        port.SetHandlers(
            [this](const PortMessage& m, const std::string&) {
                received.push_back(m);
                wnd->OnRegisteredMessage(m);
            },
            [this](const std::string& title) { wnd->OnClientRegistered(title); });
        // "windowinit" shows the window; once it was drawn the devices start, and the scan's
        // first pass follows.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return wnd->isVisible() && wnd->FirstPassDone(); }, 20000));
    }
    void TearDown() override {
        wnd.reset();
        port.Close();
        CControlFactory::GetInstance().Clear();
        CResourceManager::Instance().Release();
    }
    // Lets the window handle what clients sent until `done` holds.
    static bool Until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
    CControlUI* Find(const char* name) { return wnd->FindControl(QLatin1String(name)); }

    ShellEnvironment env;
    MessagePort port;
    std::unique_ptr<CMainWnd> wnd;
    std::vector<PortMessage> received;
    // The audio helper the window starts; none unless a test asks for one.
    std::string audioHelper;
    QStringList audioHelperArguments;
};

// The main window on a hub that records what it is asked.
class Shell : public WindowFixture {
  protected:
    IDeviceHub& Hub() override { return hub; }
    RecordingHub hub;
};

inline PortMessage Message(const char* name, int64_t w, int64_t l) {
    PortMessage m;
    m.name = name;
    m.wParam = w;
    m.lParam = l;
    return m;
}

}  // namespace tavro::test
