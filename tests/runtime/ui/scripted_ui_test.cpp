// The scripted Ui: answers, records, and fails a test on anything it was not told about.
#include "runtime/ui/scripted_ui.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "tests/runtime/ui/sample_windows.h"
#include "tests/support/testui.h"

using namespace rt::ui;
using uitest::events;
using Log = std::vector<std::string>;

namespace {

class ScriptedUiTest : public vorn::test::AppTest {
protected:
    // The event list is static and outlives each test, so entries of an earlier test would
    // otherwise show up in this one.
    void SetUp() override { events().clear(); }
    uitest::w_sample& sample() {
        auto* w = dynamic_cast<uitest::w_sample*>(open("w_sample"));
        // Opening the window logs its own events; dropping them lets a test compare the list with
        // just what its clicks caused.
        events().clear();
        return *w;
    }
};

TEST_F(ScriptedUiTest, MessageBoxIsRecordedAndAnswered) {
    struct Case {
        int answer;
        const char* outcome;
    } cases[] = {{1, "ask:yes"}, {2, "ask:no"}};
    auto& w = sample();
    for (const auto& c : cases) {
        ui.expectMessage("提示信息", "数据窗中有尚未存盘的信息，是否存盘？", c.answer, Icon::Question,
                         Buttons::YesNo);
        w.cb_ask.userClick();
        EXPECT_EQ(events().back(), c.outcome);
    }
    ASSERT_EQ(ui.messages().size(), 2u);
    const ShownMessage& m = ui.messages()[0];
    EXPECT_EQ(m.title, "提示信息");
    EXPECT_EQ(m.icon, Icon::Question);
    EXPECT_EQ(m.buttons, Buttons::YesNo);
    // The default button is the 2 that cb_ask passes to messageBox; it is recorded apart from the
    // answer, which was 1 in this first case.
    EXPECT_EQ(m.defaultButton, 2);
    EXPECT_EQ(m.answer, 1);
}

TEST_F(ScriptedUiTest, AllowedMessageMayComeAnyNumberOfTimes) {
    auto& w = sample();
    ui.allowMessage("提示信息", "数据窗中有尚未存盘的信息，是否存盘？", 2);
    w.cb_ask.userClick();
    w.cb_ask.userClick();
    // A single allowMessage answers both clicks with 2, and cb_ask logs anything but 1 as
    // "ask:no".
    EXPECT_EQ(events(), (Log{"ask:no", "ask:no"}));
}

// Runs `f` with a scripted Ui whose failures are collected instead of failing this test.
std::vector<std::string> failuresOf(const std::function<void(ScriptedUi&)>& f, bool* aborted = nullptr) {
    std::vector<std::string> failures;
    ScriptedUi sui;
    sui.setFailureHandler([&](const std::string& what) { failures.push_back(what); });
    // From here on the windows talk to the inner Ui. The previous one is kept because the
    // fixture's Ui must be back in place before the test goes on.
    Ui* before = setUi(&sui);
    bool threw = false;
    try {
        f(sui);
    } catch (const ScriptFailure&) {
        // Only the exception that stops a script is caught; it is reported through `aborted`,
        // separately from the failure texts, since a failure can also be recorded without stopping
        // the script.
        threw = true;
    }
    // Windows that `f` left open are closed while the inner Ui is still installed, because it is a
    // local object and is gone after the return.
    closeAll();
    // Reports expectations that were not used, through the same handler, so it has to run before
    // the list is returned.
    sui.verify();
    setUi(before);
    if (aborted) *aborted = threw;
    return failures;
}

TEST_F(ScriptedUiTest, UnexpectedMessageBoxFailsAndAbortsTheScript) {
    bool aborted = false;
    auto failures = failuresOf(
        [](ScriptedUi&) { dynamic_cast<uitest::w_sample*>(open("w_sample"))->cb_ask.userClick(); }, &aborted);
    EXPECT_TRUE(aborted);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("unexpected message box"), std::string::npos);
    EXPECT_NE(failures[0].find("数据窗中有尚未存盘的信息，是否存盘？"), std::string::npos);
    // The script stopped at the message box.
    EXPECT_EQ(std::count(events().begin(), events().end(), "ask:no"), 0);
    EXPECT_EQ(std::count(events().begin(), events().end(), "ask:yes"), 0);
}

TEST_F(ScriptedUiTest, UnexpectedMessageBoxIsATestFailure) {
    // The macro passes only if the statement causes exactly one non-fatal failure containing the
    // given text. The inner TestUi lives inside the statement so that its failure is caught there,
    // and the script exception is swallowed before it can leave the macro.
    EXPECT_NONFATAL_FAILURE(
        {
            vorn::test::TestUi inner;
            try {
                messageBox("系统提示信息", "对不起，您没有使用本系统的权限。", Icon::Exclamation);
            } catch (const ScriptFailure&) {
            }
        },
        "对不起，您没有使用本系统的权限。");
}

TEST_F(ScriptedUiTest, MessageDifferentFromTheExpectedOneFails) {
    struct Case {
        const char* what;
        std::function<void(ScriptedUi&)> expect;
        const char* fragment;
    } cases[] = {
        {"text", [](ScriptedUi& u) { u.expectMessage("提示信息", "数据存盘成功!"); }, "数据存盘成功!"},
        {"icon",
         [](ScriptedUi& u) {
             u.expectMessage("提示信息", "数据窗中有尚未存盘的信息，是否存盘？", 1, Icon::Exclamation);
         },
         "icon Question"},
        {"buttons",
         [](ScriptedUi& u) {
             u.expectMessage("提示信息", "数据窗中有尚未存盘的信息，是否存盘？", 1, std::nullopt,
                             Buttons::OkCancel);
         },
         "buttons YesNo"},
        {"answer",
         [](ScriptedUi& u) { u.expectMessage("提示信息", "数据窗中有尚未存盘的信息，是否存盘？", 3); },
         "answer 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool aborted = false;
        auto failures = failuresOf(
            [&](ScriptedUi& u) {
                c.expect(u);
                dynamic_cast<uitest::w_sample*>(open("w_sample"))->cb_ask.userClick();
            },
            &aborted);
        EXPECT_TRUE(aborted);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(c.fragment), std::string::npos) << failures[0];
    }
}

TEST_F(ScriptedUiTest, UnexpectedModalWindowFailsAndIsClosed) {
    bool aborted = false;
    auto failures = failuresOf([](ScriptedUi&) { openModal("w_dialog"); }, &aborted);
    EXPECT_TRUE(aborted);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("unexpected modal window w_dialog"), std::string::npos);
    EXPECT_FALSE(isValid("w_dialog"));
}

TEST_F(ScriptedUiTest, HandlerThatLeavesTheWindowOpenFailsAndTheWindowCloses) {
    // Starts as true so that the check below proves failuresOf wrote false: a window left open is
    // recorded as a failure, but the script runs on after openModal.
    bool aborted = true;
    auto failures = failuresOf(
        [](ScriptedUi& u) {
            u.expectModal("w_dialog", [](Window&) {});
            openModal("w_dialog");
            EXPECT_FALSE(isValid("w_dialog"));
        },
        &aborted);
    EXPECT_FALSE(aborted);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("still open"), std::string::npos);
}

TEST_F(ScriptedUiTest, ExpectationsNeverUsedAreReported) {
    auto failures = failuresOf([](ScriptedUi& u) {
        u.expectMessage("提示信息", "数据存盘成功!");
        u.expectModal("w_dialog", [](Window& w) { w.closeWindow(); });
        u.expectFileOpen("/tmp/x.txt");
    });
    // Nothing was opened or shown, so each of the three expectations is reported on its own, the
    // message first and the modal window second.
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_NE(failures[0].find("数据存盘成功!"), std::string::npos);
    EXPECT_NE(failures[1].find("w_dialog"), std::string::npos);
}

TEST_F(ScriptedUiTest, FileDialogsAnswerFromTheScript) {
    // The nullopt makes the save dialog return nothing, like one that was cancelled. The folder is
    // given without a closing slash and is answered with one.
    ui.expectFileOpen("/data/导入/vorn.txt").expectFileSave(std::nullopt).expectFolder("/media/usb");
    auto c = ui.fileOpenDialog("选择导入文件", "txt", "文本文件 (*.txt),*.txt", "");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->path, "/data/导入/vorn.txt");
    EXPECT_EQ(c->fileName, "vorn.txt");
    EXPECT_FALSE(ui.fileSaveDialog("另存为", "xls", "Excel文件 (*.xls),*.xls", ""));
    EXPECT_EQ(ui.folderDialog("选择文件夹", ""), "/media/usb/");
    ASSERT_EQ(ui.dialogs().size(), 3u);
    EXPECT_EQ(ui.dialogs()[0].filter, "文本文件 (*.txt),*.txt");

    // The inner Ui is called directly and has no file expectation; the failure goes to its own
    // handler and leaves the test's `ui` untouched.
    auto failures = failuresOf([](ScriptedUi& u) { u.fileOpenDialog("选择", "txt", "", ""); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("unexpected file-open dialog"), std::string::npos);
}

TEST(FileFilter, ParsesTheScriptsForm) {
    struct Case {
        std::string filter;
        std::vector<FileFilter> expected;
    } cases[] = {
        {"文本文件 (*.txt),*.txt", {{"文本文件 (*.txt)", {"*.txt"}}}},
        {"Excel文件 (*.xls),*.xls,所有文件 (*.*),*.*",
         {{"Excel文件 (*.xls)", {"*.xls"}}, {"所有文件 (*.*)", {"*.*"}}}},
        {"数据库文件,*.db;*.DB", {{"数据库文件", {"*.db", "*.DB"}}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        auto got = parseFileFilter(c.filter);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].description, c.expected[i].description);
            EXPECT_EQ(got[i].patterns, c.expected[i].patterns);
        }
    }
}

TEST_F(ScriptedUiTest, PointerProgressAndYieldAreRecorded) {
    {
        // The block sets the lifetime of `busy`: the hourglass holds up to the closing brace,
        // where the destructor brings the arrow back. Both changes appear in the pointer log.
        HourGlass busy;
        ui.showProgress("正在导入", 1, 10);
        yield();
        EXPECT_EQ(ui.pointer(), Pointer::HourGlass);
    }
    EXPECT_EQ(ui.pointer(), Pointer::Arrow);
    EXPECT_EQ(ui.pointerLog(), (std::vector<Pointer>{Pointer::HourGlass, Pointer::Arrow}));
    EXPECT_EQ(ui.yieldCount(), 1);
    ASSERT_EQ(ui.progressLog().size(), 1u);
    EXPECT_EQ(ui.progressLog()[0].total, 10);
}

// The cancel window a long work opens for itself.
class w_longwork_cancel : public Window {
public:
    w_longwork_cancel() : Window("w_longwork_cancel"), cb_1(add<CommandButton>("cb_1")) {}
    CommandButton& cb_1;
};
VORN_REGISTER_WINDOW(w_longwork_cancel);

// A long work yielding between its steps, with its cancel in a window of its own; a second
// window with a menu stands for the frame. Every handler logs what reached it.
class w_longwork : public Window {
public:
    w_longwork()
        : Window("w_longwork"),
          cb_start(add<CommandButton>("cb_start")),
          cb_other(add<CommandButton>("cb_other")),
          sle_1(add<SingleLineEdit>("sle_1")) {
        cb_start.clicked = [this] {
            // Cleared at each start, since a cancel from an earlier run would end the loop before
            // its first step.
            cancelled = false;
            postEvent("ue_posted");
            auto* c = dynamic_cast<w_longwork_cancel*>(rt::ui::open("w_longwork_cancel"));
            // The handler belongs to the cancel window but sets the flag of this one, so this
            // window must outlive the click. The loop sees the flag after the yield that delivered
            // it.
            c->cb_1.clicked = [this] {
                cancelled = true;
                log.push_back("cancel");
            };
            // The limit of 100 ends the work even if no cancel comes. `steps` is raised before the
            // flag is tested, so a cancel during the third yield leaves it at 3.
            for (steps = 0; steps < 100 && !cancelled; ++steps) {
                log.push_back("step" + std::to_string(steps + 1));
                rt::ui::yield();
            }
            rt::ui::close("w_longwork_cancel");
            log.push_back("done");
        };
        cb_other.clicked = [this] { log.push_back("other"); };
        on("ue_posted", [this] { log.push_back("posted"); });
    }
    int key(Key) override {
        log.push_back("key");
        return 1;
    }
    // Allows the close, so a window that survives userClose() was protected by the held input and
    // not by this answer. The log entry would show that the question was asked.
    int closeQuery() override {
        log.push_back("closequery");
        return 0;
    }
    CommandButton &cb_start, &cb_other;
    SingleLineEdit& sle_1;
    bool cancelled = false;
    int steps = 0;
    Log log;
};
VORN_REGISTER_WINDOW(w_longwork);

TEST_F(ScriptedUiTest, YieldDeliversPostedEventsAndRunsTheHookAtTheKthYield) {
    auto* w = dynamic_cast<w_longwork*>(open("w_longwork"));
    ASSERT_NE(w, nullptr);
    // The hook looks the cancel window up by name when it runs, because that window is opened only
    // by the click on cb_start below.
    ui.atYield(3, [] { rt::ui::find<w_longwork_cancel>("w_longwork_cancel")->cb_1.userClick(); });
    w->cb_start.userClick();
    // the posted event runs at the first yield, not after the loop; the click at the third
    EXPECT_EQ(w->log, (Log{"step1", "posted", "step2", "step3", "cancel", "done"}));
    EXPECT_EQ(w->steps, 3);
    EXPECT_EQ(ui.yieldCount(), 3);
    // False once the hook has run, so nothing of the script is left over.
    EXPECT_FALSE(ui.pending());
}

// While long work yields, the windows open before it take no click, typing, key, activation or
// close, and a menu takes no choice; the work's own cancel window does. Afterwards everything
// takes input again.
TEST_F(ScriptedUiTest, LongWorkTakesNoInputButItsOwn) {
    auto* frame = open("w_sample");
    auto* w = dynamic_cast<w_longwork*>(open("w_longwork"));
    ASSERT_NE(w, nullptr);
    bool menuChosen = false;
    // The menu must be attached before the item is added through frame->menu(). The frame owns it,
    // so `item` stays usable as long as the frame keeps this menu.
    frame->setMenu(std::make_unique<Menu>("m_test"));
    auto& item = frame->menu()->add("m_item", "项目");
    item.clicked = [&] { menuChosen = true; };
    // Runs inside the first yield, while the handler of cb_start is still on the stack. The inputs
    // to `w` and the frame must have no effect; the click in the cancel window, opened by the work
    // itself, ends the loop.
    ui.atYield(1, [&] {
        EXPECT_TRUE(heldByWork(w));
        EXPECT_TRUE(heldByWork(frame));
        w->cb_start.userClick();
        w->cb_other.userClick();
        w->sle_1.userType("x");
        w->userKey(Key::Enter);
        w->userClose();
        frame->userActivate();
        EXPECT_FALSE(item.userClick());
        auto* c = rt::ui::find<w_longwork_cancel>("w_longwork_cancel");
        EXPECT_FALSE(heldByWork(c));
        c->cb_1.userClick();
    });
    w->cb_start.userClick();
    // One step only, as the cancel came at the first yield. Input that slipped through would add
    // "other", "key" or "closequery", or a second "step1" from a restarted work.
    EXPECT_EQ(w->log, (Log{"step1", "posted", "cancel", "done"}));
    EXPECT_TRUE(isValid(w));
    EXPECT_EQ(w->sle_1.text(), "");
    EXPECT_FALSE(menuChosen);
    EXPECT_FALSE(inputHeld());
    // The same button and menu item that were refused during the work now respond, which shows
    // that the hold ended with it.
    w->cb_other.userClick();
    EXPECT_TRUE(item.userClick());
    EXPECT_TRUE(menuChosen);
    EXPECT_EQ(w->log.back(), "other");
}

TEST_F(ScriptedUiTest, AYieldHookNeverReachedIsReported) {
    auto failures = failuresOf([](ScriptedUi& sui) {
        sui.atYield(2, [] {});
        // One yield of the two the hook waits for, so it stays pending and verify() in failuresOf
        // reports 1 more.
        sui.yield();
        EXPECT_TRUE(sui.pending());
    });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("1 more yields"), std::string::npos) << failures[0];
}

}  // namespace
