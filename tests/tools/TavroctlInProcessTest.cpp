// SPDX-License-Identifier: GPL-2.0-or-later
// tavroctl commands run in the test's own process, where the test can act on the virtual
// devices while a command runs.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

#include "sim/SimTables.h"
#include "sim/Simulation.h"
#include "test_support/TempDir.h"
#include "tools/tavroctl/Tavroctl.h"

using namespace tavro;
using namespace tavro::tools;

namespace {

// Text that one thread writes while another waits for it.
class SharedText : public std::streambuf {
  public:
    // Returns a copy taken under the lock, so the caller gets a consistent snapshot even while the
    // command thread is still appending.
    std::string Text() {
        std::lock_guard lock(mutex_);
        return text_;
    }
    // Blocks until `part` occurs anywhere in the text gathered so far, or until timeoutMs passes,
    // and returns false on timeout; the predicate is checked before the first wait, so text
    // written earlier already counts.
    bool WaitFor(const std::string& part, int timeoutMs = 3000) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return text_.find(part) != std::string::npos; });
    }

  protected:
    // With no put area set up, single characters arrive here; EOF is ignored, and returning c
    // rather than EOF tells the stream that the write succeeded.
    int overflow(int c) override {
        if (c != EOF) {
            std::lock_guard lock(mutex_);
            text_ += char(c);
            // Waiters wake on every append and re-check for their text, so a match that spans
            // several writes is still found.
            changed_.notify_all();
        }
        return c;
    }
    // Block writes are appended whole, and returning n reports every byte as written, so the
    // ostream never sees a short write.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard lock(mutex_);
        text_.append(s, size_t(n));
        changed_.notify_all();
        return n;
    }

  private:
    // Guards text_ for both the writing command thread and the reading test thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
};

class InProcess : public ::testing::Test {
  protected:
    // A failed ASSERT here returns only from this helper, so the test body carries on after it
    // with a null or half-started simulation.
    void Start(const char* list) {
        std::vector<SimDeviceSpec> specs;
        std::string error;
        ASSERT_TRUE(ParseSimulationList(list, specs, error)) << error;
        simulation = std::make_unique<Simulation>();
        ASSERT_TRUE(simulation->Start(specs, "", error)) << error;
        simulation->Install();
    }
    // Dereferences Find's result unchecked, so it needs a Start list that holds a keyboard.
    VirtualDevice& Keyboard() { return *simulation->Find(SimKind::Keyboard); }

    // Members are built in declaration order: the temp home and XDG_DATA_HOME come first, the
    // buffers come before the streams that write into them, and those streams come before the
    // Context that holds them.
    test::TempDir home;
    test::ScopedEnv xdg{"XDG_DATA_HOME", home.Path()};
    SharedText outText, errText;
    std::ostream out{&outText}, err{&errText};
    Context context{out, err};
    std::unique_ptr<Simulation> simulation;
};

// Linear search of the slot table; for example SlotOf(22) is the slot whose entry holds key
// position 22, and a position in no slot gives -1.
int SlotOf(int position) {
    for (int s = 0; s < kSimKeyboardSlots; ++s)
        if (kSimKeyboardSlotKeys[size_t(s)] == position) return s;
    return -1;
}

}  // namespace

// Watch runs on its own thread while this thread acts on the device; the nine lines after the
// header match "--count 9".
TEST_F(InProcess, WatchShowsEventsAndHotPlugAsTheyArrive) {
    Start("keyboard");
    int code = -1;
    std::thread watch([&] { code = RunWatch(context, {"--count", "9", "--for", "20"}); });
    // The battery line is the last of the opening lines, so the device is only touched once watch
    // has reported its initial state.
    ASSERT_TRUE(outText.WaitFor("battery 85%")) << outText.Text();
    ASSERT_TRUE(Keyboard().SwitchProfileAndValue(3, 1));
    ASSERT_TRUE(Keyboard().PressKey(SlotOf(22)));
    // Slot 113 holds no key, so watch shows "(no key)" for it.
    ASSERT_TRUE(Keyboard().PressKey(113));
    ASSERT_TRUE(Keyboard().SendEvent(1025));
    // Unplugging only after this line makes "disconnected" the ninth and final event.
    ASSERT_TRUE(outText.WaitFor("keyboard: profile 3, light mode 1")) << outText.Text();
    Keyboard().Unplug(SimRoute::Cable);
    // `code` is written by the watch thread, so it is read only after the join.
    watch.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(outText.Text(),
              "watching (Ctrl-C to stop)\n"
              "keyboard: connected (cable)\n"
              "keyboard: profile 0, light mode 1\n"
              "keyboard: battery 85% (on battery)\n"
              "keyboard: profile 3 selected on the device\n"
              "keyboard: key down slot " +
                  std::to_string(SlotOf(22)) +
                  " (key 22)\n"
                  "keyboard: key down slot 113 (no key)\n"
                  "keyboard: resynchronisation requested\n"
                  "keyboard: profile 3, light mode 1\n"
                  "keyboard: disconnected\n");
}

// The keyboard sits on the receiver route but is powered off: download is refused with
// kExitNoDevice, yet devices still succeeds and lists it.
TEST_F(InProcess, AKeyboardOutOfReachOfItsReceiverIsRefused) {
    Start("keyboard:receiver");
    Keyboard().SetPoweredOn(false);
    EXPECT_EQ(RunDownload(context, {}), kExitNoDevice);
    EXPECT_NE(errText.Text().find("the keyboard is not linked"), std::string::npos)
        << errText.Text();
    EXPECT_EQ(RunDevices(context, {}), kExitOk);
    EXPECT_NE(outText.Text().find("keyboard  receiver  no      -"), std::string::npos)
        << outText.Text();
}
