// SPDX-License-Identifier: GPL-2.0-or-later
// The macro editor on the keyboard's page: the macro list and its prompts, imports, deleting
// with the keys of every profile repaired, the action menu, and recording through the input
// hook (a test hook stands for the window grab), which every way out of a recording removes.

#include <QMenu>
#include <optional>

#include "core/keys/AssignmentCode.h"
#include "core/platform/Files.h"
#include "core/profiles/JsonFile.h"
#include "core/profiles/Profiledata.h"
#include "gui/app/DevicesFixture.h"
#include "gui/keys/KeySetControl.h"
#include "gui/macros/InputHook.h"
#include "gui/macros/MacroControl.h"
#include "gui/ui/Controls.h"
#include "gui/ui/List.h"
#include "test_support/TempDir.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Scan bytes for the injected key events; kScanB is the B of the tests below.
constexpr uint8_t kScanA = 0x1E, kScanB = 0x30;

// Only the message and the scan are set; every other field keeps its default, so the event is a
// key event, not a mouse one.
HookEvent KeyEvent(int message, uint8_t scan) {
    HookEvent e;
    e.message = message;
    e.scan = scan;
    return e;
}

// Answers the message boxes that show, one after the other, with `answers` (1 accepts, 0
// declines), and records their texts.
class Prompts : public QObject {
  public:
    // Unlike PromptAnswer, answers each box in turn with its own answer and leaves any further
    // boxes alone. With an empty list it answers nothing, and its timer keeps running.
    explicit Prompts(std::vector<int> answers) : answers_(std::move(answers)) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = dynamic_cast<CMsgWnd*>(w);
                // Once every answer is used, visible boxes are skipped.
                if (!box || !box->isVisible() || size_t(texts.size()) >= answers_.size()) continue;
                texts.push_back(box->FindControl(QStringLiteral("MessageText"))->GetRawText());
                // The text was appended just above, so texts.size() - 1 is this box's index in the
                // answers.
                box->Close(answers_[size_t(texts.size()) - 1]);
                if (size_t(texts.size()) == answers_.size()) timer->stop();
                return;
            }
        });
        timer->start(10);
    }
    QStringList texts;

  private:
    std::vector<int> answers_;
};

class MacroEditor : public Devices {
  protected:
    void SetUp() override {
        Devices::SetUp();
        // The window takes ownership; the raw pointer stays valid while the window keeps the hook,
        // which is why the program-end case below reads onGone instead.
        auto owned = std::make_unique<TestInputHook>();
        hook = owned.get();
        wnd->SetInputHookBackend(std::move(owned));
        ASSERT_TRUE(Until([&] { return ShownEntries() == 3; }));
        Entry(kKindKeyboard)->Select(true);
        // Waits only for the record to be read, unlike KeyboardReady, which also waits for the
        // light thread and the entry's connection.
        ASSERT_TRUE(Until([&] { return Keyboard()->RecordRead(); }));
        Click(Control("macro_Op_tab"));
        editor = dynamic_cast<CMacroControlUI*>(Control("MacroControlItem"));
        ASSERT_NE(editor, nullptr);
    }
    CControlUI* Control(const char* name) { return PageControl(kKindKeyboard, name); }
    DeviceModel& Model() { return *Page(kKindKeyboard)->Model(); }
    std::string Folder() { return Model().GetUserDataDir(); }
    // Adds a macro through the page, accepting the prompt.
    void AddMacro() {
        PromptAnswer yes(1);
        Click(Control("macro_btn_name_add"));
        ASSERT_EQ(yes.text, "message_text_28");
    }
    // Reads from disk through a fresh store, so it sees only the events that were saved.
    std::vector<MacroEvent> SavedEvents(int macro) {
        MacroStore store;
        store.SetDataFolder(Folder());
        store.LoadMacroList();
        return store.LoadEvents(macro);
    }
    bool Enabled(const char* name) { return Control(name)->IsEnabled(); }
    bool DeviceListEnabled() {
        return wnd->FindControl(QStringLiteral("device_select_layout"))->IsEnabled();
    }

    TestInputHook* hook = nullptr;
    CMacroControlUI* editor = nullptr;
};

}  // namespace

TEST_F(MacroEditor, ListChangesKeepTheKeyEditorInStepAndRefuseBadInput) {
    // With no macros there is nothing to delete, so the delete button starts disabled.
    EXPECT_FALSE(Enabled("macro_btn_name_sub"));
    AddMacro();
    AddMacro();
    // New macros are named macro_1, macro_2 in the order they are added.
    ASSERT_EQ(editor->GetMacroNames(), (std::vector<std::string>{"macro_1", "macro_2"}));
    EXPECT_TRUE(Enabled("macro_btn_name_sub") && Enabled("macro_action_layout"));
    {
        // The model's state lock is held while its name lists are read, so the page's list can be
        // compared with the model's.
        auto lock = Model().LockState();
        EXPECT_EQ(Model().NameLists().macroNames, editor->GetMacroNames());
    }

    // Renaming to a taken name, its own in another case included, is refused with a message.
    Control("macro_edit_macroname")->SetText(QStringLiteral("MACRO_2"));
    {
        PromptAnswer ok(1);
        Click(Control("macro_btn_name_edit"));
        EXPECT_EQ(ok.text, "message_text_5");
    }
    Control("macro_edit_macroname")->SetText(QStringLiteral("burst"));
    Click(Control("macro_btn_name_edit"));
    EXPECT_EQ(editor->GetMacroNames()[1], "burst");
    {
        auto lock = Model().LockState();
        EXPECT_EQ(Model().NameLists().macroNames[1], "burst");
    }

    // A hostile or unreadable file is refused with a message and changes nothing.
    TempDir files;
    // A well-formed file whose event Type, 99, the import must refuse.
    const std::string hostile = files.Path() + "evil.mac";
    ASSERT_TRUE(WriteFileAtomic(
        hostile, "{ \"Events\" : [ { \"Action\" : \"down\", \"Type\" : 99, \"Button\" : 4 } ] }"));
    // Snapshot of the macro list file, to show that a refused import leaves it unchanged.
    const std::string config = JsonFile::ReadJsonText(Folder() + "macro.config");
    for (const std::string& path : {hostile, files.Path() + "missing.mac"}) {
        // Replaces the file dialog: it checks that an open dialog with the .mac filter is asked
        // for, and answers with the case's path.
        wnd->SetFileChooser([&](bool open, const QString& filter) {
            EXPECT_TRUE(open);
            EXPECT_EQ(filter, "Macro Files(*.mac)");
            return QString::fromStdString(path);
        });
        PromptAnswer ok(1);
        Click(Control("macro_btn_import"));
        EXPECT_EQ(ok.text, "macro_import_refused") << path;
        EXPECT_EQ(JsonFile::ReadJsonText(Folder() + "macro.config"), config);
        EXPECT_EQ(editor->GetMacroNames().size(), 2u);
    }
}

TEST_F(MacroEditor, DeletingRepairsTheKeysOfEveryProfileAndSendsThem) {
    AddMacro();
    AddMacro();
    // Another profile has key 30 on macro 0 and key 31 on macro 1.
    ProfileList& profiles = Model().Profiles();
    // AddProfile returns the new profile's index, and SelectProfile returns 1 on success; profile
    // 0 stays the selected one.
    ASSERT_EQ(profiles.AddProfile(), 1);
    ASSERT_EQ(profiles.GetProfileCount(), 2);
    const std::string other = profiles.GetProfilePath(1);
    ASSERT_EQ(profiles.SelectProfile(0), 1);
    CBasicProfiledata& document = Model().ProfileDocument();
    {
        auto lock = Model().LockState();
        // The other profile is edited as a side document under the lock, without switching to it.
        document.LoadSideDocument(other);
        std::vector<KeyListEntry> keys = document.GetSideKeyList();
        keys[30].SetCode(PackAssignment(code_type::kMacroRepeatMode, 0, 0));
        keys[31].SetCode(PackAssignment(code_type::kMacroRepeatMode, 1, 0));
        document.SetSideKeyList(keys);
        ASSERT_EQ(document.SaveSideDocument(other), 1);
    }
    // The selected profile's key 40 runs macro 1.
    auto* keys = FindCapability<KeyTableCapability>(Model());
    ASSERT_EQ(keys->SetKeyCode(40, PackAssignment(code_type::kMacroRepeatMode, 1, 0)), 1);

    auto* names = dynamic_cast<CListUI*>(Control("macro_name_list"));
    // Deletes macro 0, the one only the other profile's key 30 runs.
    names->SelectItem(0, true);
    {
        PromptAnswer yes(1);  // only "message_text_4": no key of this profile runs macro 0
        Click(Control("macro_btn_name_sub"));
        EXPECT_EQ(yes.text, "message_text_4");
    }
    // Macro 1 becomes macro 0, so keys that ran it are renumbered in every profile while key 30
    // falls back to its default.
    EXPECT_EQ(editor->GetMacroNames(), std::vector<std::string>{"macro_2"});
    {
        auto lock = Model().LockState();
        document.LoadSideDocument(other);
        const std::vector<KeyListEntry> repaired = document.GetSideKeyList();
        EXPECT_EQ(repaired[30].Code(), repaired[30].DefaultCode());  // its macro is gone
        EXPECT_EQ(repaired[31].Code(), PackAssignment(code_type::kMacroRepeatMode, 0, 0));
    }
    EXPECT_EQ(keys->GetKeyListCopy()[40].Code(), PackAssignment(code_type::kMacroRepeatMode, 0, 0));
    // The repaired key table reaches the keyboard: key 40's slot runs the first macro of the
    // block.
    const size_t slot = Keyboard()->Maps().slot[40];
    EXPECT_TRUE(Until([&] {
        const std::vector<uint8_t> table = keyboard->Area(SimArea::KeyTable);
        // The size check keeps the indexing inside the table while the write is still pending.
        return table.size() > 3 * slot + 2 && table[3 * slot] == 0x70 && table[3 * slot + 1] == 0;
    }));

    // Deleting the macro a key of this profile runs asks once more; no keeps everything.
    names->SelectItem(0, true);
    {
        Prompts answers({1, 0});
        Click(Control("macro_btn_name_sub"));
        EXPECT_EQ(answers.texts, (QStringList{"message_text_4", "message_text_2"}));
    }
    EXPECT_EQ(editor->GetMacroNames().size(), 1u);
    EXPECT_EQ(keys->GetKeyListCopy()[40].Code(), PackAssignment(code_type::kMacroRepeatMode, 0, 0));
}

TEST_F(MacroEditor, RecordingTakesHookedKeysAndButtonsButNotTheStopClick) {
    AddMacro();
    Click(Control("macro_btn_starredio"));
    // Starting a recording puts the hook in append mode and disables the device list, the profile
    // panel and the action edit until it ends.
    ASSERT_EQ(hook->Mode(), kHookRecordAppend);
    EXPECT_FALSE(DeviceListEnabled());
    EXPECT_FALSE(Control("DeviceProfileItem")->IsEnabled());
    EXPECT_FALSE(Enabled("macro_tab_macroaction_edit"));
    EXPECT_TRUE(Control("macro_btn_stopredio")->IsVisible());

    hook->Inject(KeyEvent(256, kScanA));
    hook->Inject(KeyEvent(256, kScanA));  // held: the repeat is not a new press
    hook->Inject(KeyEvent(257, kScanA));
    const ScreenRect stop = editor->StopButtonRect();
    HookEvent click;
    click.mouse = true;
    // One click lands inside the stop button's rectangle and is dropped; the other, far outside,
    // is recorded. With A's press and release and B from the port that makes 5 actions.
    for (const auto& [x, y] : {std::pair{stop.left + 2, stop.top + 2}, std::pair{-500, -500}}) {
        click.x = x;
        click.y = y;
        click.message = 0x0201;
        hook->Inject(click);
        click.message = 0x0202;
        hook->Inject(click);
    }
    // The message port's hook messages reach the same recorder.
    PortMessage b = Message("WM_HOOK_KEY_KBMACRO_MSG", 256, 0);
    // The event is encoded as a hook record in the message's data, as the port delivers it.
    b.hasData = true;
    b.data = EncodeHookRecord(KeyEvent(256, kScanB));
    wnd->OnRegisteredMessage(b);
    EXPECT_EQ(editor->Actions().Size(), 5);

    Click(Control("macro_btn_stopredio"));
    EXPECT_EQ(hook->Mode(), kHookOff);
    EXPECT_TRUE(DeviceListEnabled());
    EXPECT_TRUE(Control("DeviceProfileItem")->IsEnabled());
    const std::vector<MacroEvent> saved = SavedEvents(0);
    ASSERT_EQ(saved.size(), 5u);
    // Keys are type 10 (A on 0x04, B on 0x05) and the click is type 1 on 0x01; indexes 1 and 3 are
    // the releases.
    const int types[] = {10, 10, 1, 1, 10};
    const int buttons[] = {0x04, 0x04, 0x01, 0x01, 0x05};
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].Type, types[i]) << i;
        EXPECT_EQ(saved[i].Button, buttons[i]) << i;
        EXPECT_EQ(saved[i].IsDown(), i != 1 && i != 3) << i;
        EXPECT_TRUE(saved[i].Delay.isString()) << i;  // every delay a decimal string once saved
    }
}

TEST_F(MacroEditor, EveryWayOutOfARecordingRemovesTheHookAndKeepsTheActions) {
    AddMacro();
    const struct {
        const char* way;
        std::function<void()> end;
    } ways[] = {
        {"stop button", [&] { Click(Control("macro_btn_stopredio")); }},
        {"profile switch",
         [&] {
             // A finished profile switch is reported straight to the page, without any device
             // work.
             OperationDone done;
             done.op = DeviceOp::kSwitchProfile;
             Page(kKindKeyboard)->OnOperationDone(done);
         }},
        {"entry hidden",
         [&] {
             const QList<CDeviceOptionUI*> entries = wnd->DeviceEntries();
             // Hides the keyboard's entry by its index in the window's entry list.
             wnd->SetEntryVisible(int(entries.indexOf(Entry(kKindKeyboard))), false);
         }},
        {"program end", [&] { wnd->Shutdown(); }},
    };
    // The window's end takes the hook with it: what it was then is what counts.
    std::optional<int> modeWhenGone;
    // Shutdown takes the hook with it, so its mode is recorded as it goes and read in place of
    // Mode().
    hook->onGone = [&](int mode) { modeWhenGone = mode; };
    int recorded = 0;
    for (const auto& w : ways) {
        Click(Control("macro_btn_starredio"));
        ASSERT_EQ(hook->Mode(), kHookRecordAppend) << w.way;
        hook->Inject(KeyEvent(256, kScanA));
        hook->Inject(KeyEvent(257, kScanA));
        // Each way appends a press and a release to macro 0, so the saved count grows 2, 4, 6, 8.
        recorded += 2;
        w.end();
        EXPECT_EQ(modeWhenGone ? *modeWhenGone : hook->Mode(), kHookOff) << w.way;
        EXPECT_EQ(SavedEvents(0).size(), size_t(recorded)) << w.way;
        EXPECT_TRUE(DeviceListEnabled()) << w.way;
        // The hidden entry is shown and selected again, so the next way can start a recording on
        // the keyboard's page.
        if (std::string(w.way) == "entry hidden") {
            const QList<CDeviceOptionUI*> entries = wnd->DeviceEntries();
            wnd->SetEntryVisible(int(entries.indexOf(Entry(kKindKeyboard))), true);
            Entry(kKindKeyboard)->Select(true);
        }
    }
}

TEST_F(MacroEditor, RowMenuInsertsMouseActionsAndRecordsIntoTheSelectedRow) {
    AddMacro();
    Click(Control("macro_btn_starredio"));
    hook->Inject(KeyEvent(256, kScanA));
    hook->Inject(KeyEvent(257, kScanA));
    Click(Control("macro_btn_stopredio"));

    // A double click on a row opens its menu; "left_click" inserts press and release after it.
    auto* actions = dynamic_cast<CListUI*>(Control("macro_action_list"));
    // The two rows are A's press and release from the recording above.
    ASSERT_EQ(actions->GetCount(), 2);
    actions->SelectItem(0);
    QTest::mouseDClick(actions->GetItemAt(0)->Widget(), Qt::LeftButton);
    QMenu* menu = nullptr;
    // The menu is a top-level widget, so it is found by polling for a visible QMenu.
    ASSERT_TRUE(Until([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
        return menu != nullptr;
    }));
    QAction* leftClick = menu->findChild<QAction*>(QStringLiteral("left_click"));
    ASSERT_NE(leftClick, nullptr);
    leftClick->trigger();
    // The inserted press and release become rows 1 and 2, after the selected row 0, both type 1.
    std::vector<MacroEvent> saved = SavedEvents(0);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[1].Type, 1);
    EXPECT_TRUE(saved[1].IsDown());
    EXPECT_FALSE(saved[2].IsDown());
    EXPECT_EQ(saved[1].Delay.asString(), "50");  // the fixed delay

    // "macro_action_edit": the selected row becomes the next key, keeping press and delay.
    actions->SelectItem(1);
    // The menu found earlier is used again; the selection of row 1 decides which row is recorded
    // over.
    QAction* edit = menu->findChild<QAction*>(QStringLiteral("macro_action_edit"));
    ASSERT_NE(edit, nullptr);
    edit->trigger();
    // Replace mode records over the selected row: the single B press makes row 1 a key of type 10
    // on 0x05, keeping its press and its "50" delay, and the count stays 4.
    EXPECT_EQ(hook->Mode(), kHookRecordReplace);
    hook->Inject(KeyEvent(256, kScanB));
    Click(Control("macro_btn_stopredio"));
    saved = SavedEvents(0);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[1].Type, 10);
    EXPECT_EQ(saved[1].Button, 0x05);
    EXPECT_TRUE(saved[1].IsDown());
    EXPECT_EQ(saved[1].Delay.asString(), "50");
}

TEST_F(MacroEditor, TheKeyTextTakesTheNextKeyPressedWhileItHasTheFocus) {
    Click(Control("key_Op_tab"));
    Click(Control("key_64"));
    auto* editorKeys = dynamic_cast<CKeySetControlUI*>(Control("KeySetControlItem"));
    ASSERT_NE(editorKeys, nullptr);
    dynamic_cast<CComboUI*>(Control("keyset_function_combo"))
        ->SelectItem(editorKeys->FunctionIndexOf(kFunctionKey), true);
    // The window must be active before the text can take focus; focus on the text edit is what
    // switches the hook to single-key mode.
    wnd->activateWindow();
    QApplication::setActiveWindow(wnd.get());
    QWidget* text = Control("keyset_keyboard_text_edit")->Widget();
    text->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(Until([&] { return hook->Mode() == kHookSingleKey; }));

    // The Ctrl release does not end the capture: the modifier stays with the B pressed after it.
    hook->Inject(KeyEvent(256, 0x1D));  // Left Ctrl: the modifier
    hook->Inject(KeyEvent(257, 0x1D));
    hook->Inject(KeyEvent(256, kScanB));
    auto* keys = FindCapability<KeyTableCapability>(Model());
    EXPECT_EQ(keys->GetKeyListCopy()[64].Code(), 0x200105u);  // Ctrl+B

    // Moving the focus to another control switches the hook off again.
    Control("macro_Op_tab")->Widget()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(Until([&] { return hook->Mode() == kHookOff; }));
}
