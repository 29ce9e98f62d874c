// Windows opened by class name that may not be built yet, and the state a window offers the
// windows of the other library.
#include <gtest/gtest.h>

#include "runtime/functions.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "tests/support/testui.h"

using namespace rt::ui;

namespace {

// Derives from both bases so that find<RecordWorkspace> can hand out the open window as the
// interface. The 7 set here is what the last test reads back through it.
class w_workspace_stub : public Window, public RecordWorkspace {
public:
    w_workspace_stub() : Window("w_workspace_stub") { counter_row = 7; }
};
VORN_REGISTER_WINDOW(w_workspace_stub);

class w_reply_stub : public Window {
public:
    w_reply_stub() : Window("w_reply_stub", WindowType::Response) {}
    // Closes itself while it opens, so the modal call returns without a scripted handler; "甲"
    // comes back as "回复:甲".
    void open() override { closeWithReturn(rt::Value("回复:" + stringParm().toString())); }
};
VORN_REGISTER_WINDOW(w_reply_stub);

TEST(OpenByName, WindowNotBuiltYetSaysSoAndOpensNothing) {
    vorn::test::TestUi ui;
    // The first pass takes the modeless call, which gives nullptr, the second the modal one, which
    // gives an empty optional. The message is expected anew in each pass.
    for (int modal = 0; modal < 2; ++modal) {
        SCOPED_TRACE(modal);
        ui.expectMessage("系统提示信息", "该功能尚未提供。", 1, Icon::Information);
        if (modal)
            EXPECT_FALSE(rt::fn::openModalIfRegistered("w_not_built", rt::Value("x")).has_value());
        else
            EXPECT_EQ(rt::fn::openIfRegistered("w_not_built"), nullptr);
    }
    EXPECT_TRUE(openWindows().empty());
}

TEST(OpenByName, RegisteredWindowOpensWithItsParameter) {
    vorn::test::TestUi ui;
    auto reply = rt::fn::openModalIfRegistered("w_reply_stub", rt::Value("甲"));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->stringParm.toString(), "回复:甲");
    EXPECT_NE(rt::fn::openIfRegistered("w_workspace_stub"), nullptr);
    EXPECT_TRUE(ui.messages().empty());
}

TEST(OpenByName, OpenWindowOffersItsStateByInterface) {
    vorn::test::TestUi ui;
    EXPECT_EQ(find<RecordWorkspace>("w_workspace_stub"), nullptr);  // not open
    open("w_workspace_stub");
    RecordWorkspace* ws = find<RecordWorkspace>("w_workspace_stub");
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(ws->counter_row, 7);
    // The stub never sets this field, so the single space, not an empty string, is its starting
    // value.
    EXPECT_EQ(ws->pending_sections, " ");
    EXPECT_EQ(find<RecordWorkspace>("w_main_nonesuch"), nullptr);
}

}  // namespace
