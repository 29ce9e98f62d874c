// Opening, closing, events and results of windows, driven through the scripted Ui.
#include <gtest/gtest.h>

#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/runtime/ui/sample_windows.h"
#include "tests/support/testui.h"

using namespace rt::ui;
using uitest::events;
using Log = std::vector<std::string>;

namespace {

// The tests share the event log and the keepOpen flag, which outlive a single test, so both are
// reset before each one.
class WindowModel : public vorn::test::AppTest {
protected:
    void SetUp() override {
        events().clear();
        uitest::w_sample::keepOpen = false;
    }
    // Returns the open w_sample or opens one. The log is cleared last, so a test sees only what
    // happens after the opening and not the open and activate events.
    uitest::w_sample& openSample() {
        auto* w = find<uitest::w_sample>("w_sample");
        if (!w) w = dynamic_cast<uitest::w_sample*>(open("w_sample"));
        EXPECT_NE(w, nullptr);
        events().clear();
        return *w;
    }
};

TEST_F(WindowModel, PostedEventsRunAfterTheScriptReturnsInOrder) {
    auto& w = openSample();
    w.cb_post.userClick();
    // ue_now is triggered and runs inside the click; the posted events wait for its end. ue_third
    // comes last because ue_first posts it, behind ue_second, which is already queued.
    EXPECT_EQ(events(), (Log{"click:begin", "ue_now", "click:end", "ue_first", "ue_second", "ue_third"}));
    EXPECT_EQ(postedCount(), 0);
}

TEST_F(WindowModel, PostedEventsWaitForTheOutermostScript) {
    auto& w = openSample();
    {
        ScriptScope outer;  // the click runs inside another script
        w.cb_post.userClick();
        EXPECT_EQ(events(), (Log{"click:begin", "ue_now", "click:end"}));
        // Two and not three: ue_first has not run yet, so it has not posted ue_third.
        EXPECT_EQ(postedCount(), 2);
    }
    // The end of the outer scope ran the queue, including what was added to it on the way.
    EXPECT_EQ(events().back(), "ue_third");
}

TEST_F(WindowModel, EventPostedToAWindowThatClosesIsDropped) {
    auto& w = openSample();
    w.cb_close.userClick();
    // The script goes on after close returns, but nothing from the posted event is logged. The
    // reference w must not be used from here on.
    EXPECT_EQ(events(), (Log{"close", "close:returned"}));
    EXPECT_FALSE(isValid("w_sample"));
}

TEST_F(WindowModel, ModalLoopDeliversEventsPostedBeforeIt) {
    auto& w = openSample();
    // The handler is set up before the click, since the click does not return until the dialog has
    // closed.
    ui.expectModal("w_dialog", [](Window& d) {
        uitest::log("handler");
        d.control<CommandButton>("cb_ok").userClick();
    });
    w.sle_1.setText("甲");
    w.cb_dialog.userClick();
    // ue_first, posted before the dialog, runs in the dialog's loop (and what it posts too).
    EXPECT_EQ(events(), (Log{"dialog:open", "deactivate", "ue_first", "ue_third", "handler", "dialog:close",
                             "activate", "dialog:甲"}));
}

TEST_F(WindowModel, ModalWindowHandsBackItsResult) {
    struct Case {
        const char* button;
        std::string typed;
        bool resultNull;
        std::string stringResult;
        // In the cases below only cb_number fills the number; the other two buttons must leave it
        // 0.
        double numberResult;
    } cases[] = {
        {"cb_ok", "新口令", false, "新口令", 0},
        {"cb_cancel", "不要", true, "", 0},
        {"cb_number", "", true, "", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ui.expectModal("w_dialog", [&](Window& d) {
            EXPECT_TRUE(d.isModal());
            EXPECT_EQ(d.control<SingleLineEdit>("sle_1").text(), "参数");  // the parameter reached open
            // Typing replaces the text: the result expected from cb_ok is 新口令 alone, without the
            // 参数 the dialog opened with. cb_cancel must give null whatever was typed.
            d.control<SingleLineEdit>("sle_1").userType(c.typed);
            d.control<CommandButton>(c.button).userClick();
        });
        rt::Message m = openModalWithParm("w_dialog", rt::Value("参数"));
        EXPECT_EQ(m.stringParm.isNull(), c.resultNull);
        EXPECT_EQ(m.stringParm.toString(), c.stringResult);
        EXPECT_EQ(m.doubleParm, c.numberResult);
        // The result is left in the application's message too, where a caller of plain open has to
        // read it.
        EXPECT_EQ(rt::app().message.stringParm.toString(), c.stringResult);
        EXPECT_FALSE(isValid("w_dialog"));
    }
    EXPECT_EQ(ui.modalRuns().size(), 3u);
}

TEST_F(WindowModel, ResponseWindowOpenedPlainlyRunsModally) {
    ui.expectModal("w_dialog", [](Window& d) { d.control<CommandButton>("cb_ok").userClick(); });
    // A response window has already closed when the call returns, so there is no window to hand
    // back.
    EXPECT_EQ(openWithParm("w_dialog", rt::Value("结果")), nullptr);
    EXPECT_EQ(rt::app().message.stringParm.toString(), "结果");
}

TEST_F(WindowModel, OneInstancePerClass) {
    Window* first = open("w_sample");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(open("w_sample"), first);
    // A second open returns the existing window and its parameter is dropped, as the missing
    // open:x shows.
    EXPECT_EQ(openWithParm("w_sample", rt::Value("x")), first);
    EXPECT_EQ(std::count(events().begin(), events().end(), "open:"), 1);
    EXPECT_EQ(std::count(events().begin(), events().end(), "open:x"), 0);  // open does not run again
    EXPECT_EQ(find("w_sample"), first);
    EXPECT_TRUE(isValid(first));
    EXPECT_EQ(ui.modelessShows(), (Log{"w_sample"}));

    EXPECT_EQ(close("w_sample"), 1);
    EXPECT_EQ(find("w_sample"), nullptr);
    EXPECT_FALSE(isValid("w_sample"));
    EXPECT_EQ(close("w_sample"), -1);

    Window* second = openWithParm("w_sample", rt::Value("再次"));
    ASSERT_NE(second, nullptr);
    // Activation follows the open event, which is why that one is searched for rather than
    // expected last.
    EXPECT_EQ(events().back(), "activate");
    EXPECT_NE(std::find(events().begin(), events().end(), "open:再次"), events().end());
}

TEST_F(WindowModel, CloseQueryCanKeepTheWindowOpen) {
    auto& w = openSample();
    uitest::w_sample::keepOpen = true;
    // A refused close returns -1 and logs no close event; the window stays usable.
    EXPECT_EQ(w.closeWindow(), -1);
    EXPECT_TRUE(isValid("w_sample"));
    EXPECT_EQ(events(), Log{});
    uitest::w_sample::keepOpen = false;
    EXPECT_EQ(w.closeWindow(), 1);
    EXPECT_EQ(events(), Log{"close"});
}

TEST_F(WindowModel, WindowThatClosesInItsOpenEventIsNotFound) {
    EXPECT_EQ(open("w_selfclose"), nullptr);
    EXPECT_FALSE(isValid("w_selfclose"));
    EXPECT_TRUE(ui.modelessShows().empty());
}

TEST_F(WindowModel, WindowBelowIsActivatedAgainWhenTheOneAboveCloses) {
    ASSERT_NE(open("w_frame"), nullptr);
    ASSERT_NE(open("w_sample"), nullptr);
    EXPECT_EQ(activeWindow(), find("w_sample"));
    close("w_sample");
    EXPECT_EQ(activeWindow(), find("w_frame"));
    // The new window's open event runs before the old one is deactivated, and its close event
    // before the old one is activated again.
    EXPECT_EQ(events(), (Log{"frame:open", "frame:activate", "open:", "frame:deactivate", "activate", "close",
                             "frame:activate"}));
}

TEST_F(WindowModel, ParametersReachTheOpenedWindow) {
    struct Info {
        int code;
    };
    Window* w = openWithParmObject("w_sample", Info{7});
    ASSERT_NE(w, nullptr);
    // any_cast needs the exact type that was stored and throws for another.
    EXPECT_EQ(std::any_cast<Info>(w->powerObjectParm()).code, 7);
    // Needed before the next open: with one instance per class, the window would be returned as it
    // is, without the new parameter.
    close(*w);
    w = openWithParm("w_sample", 2.5);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->doubleParm(), 2.5);
    EXPECT_TRUE(w->stringParm().isNull());
}

TEST_F(WindowModel, UnknownClassIsAnError) {
    EXPECT_THROW(open("w_nonesuch"), UnknownWindow);
    EXPECT_FALSE(isRegistered("w_nonesuch"));
    EXPECT_TRUE(isRegistered("w_sample"));
}

TEST_F(WindowModel, UserEventsByNameAndUnknownEvents) {
    auto& w = openSample();
    // A trigger runs at once and returns 1, or -1 when there is no such event, for windows and
    // controls alike. The failed ones log nothing, so the click is the second entry.
    EXPECT_EQ(w.triggerEvent("ue_now"), 1);
    EXPECT_EQ(w.triggerEvent("ue_missing"), -1);
    EXPECT_EQ(w.cb_post.triggerEvent("ue_missing"), -1);
    EXPECT_EQ(w.cb_post.triggerEvent("clicked"), 1);
    EXPECT_EQ(events().front(), "ue_now");
    EXPECT_EQ(events()[1], "click:begin");
}

}  // namespace
