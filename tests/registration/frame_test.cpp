// A first registration from the frame: the frame opens the window with the login type, and
// after the save the frame's menu grows from the registration menu to the full one.
#include "runtime/ui/menu.h"
#include "tests/registration/fixture.h"

namespace regtest {
namespace {

using rt::Value;

using Frame = RegistrationTest;

TEST_F(Frame, AFirstRegistrationBringsTheFullMenu) {
    struct Case {
        const char* loginType;
        bool agencyItems;
    } cases[] = {{"1", true}, {"2", false}};
    for (const auto& c : cases) {
        // The second pass follows a finished registration, so both the agency row and the level
        // held in memory must go, or the frame would not start unregistered.
        exec("DELETE FROM gljg");
        rt::app().registeredLevel = Value();
        rt::ui::Window* frame =
            rt::ui::runScript([&] { return rt::ui::openWithParm("w_main", Value(c.loginType)); });
        ASSERT_NE(frame, nullptr);
        rt::ui::Menu& menu = *frame->menu();
        EXPECT_TRUE(menu.item("m_glrz").visible());
        EXPECT_FALSE(menu.item("m_sjcl").visible());
        EXPECT_FALSE(menu.item("m_xtwh").visible());

        auto* w = rt::ui::find<registration::w_glrz>("w_glrz");
        ASSERT_NE(w, nullptr) << "the frame opens the registration window";
        // The login type given to the frame has to arrive as the new row's level, as the test
        // never types one.
        EXPECT_EQ(w->dw_1.getItemString(1, "unit_level").toString(), c.loginType);
        rt::ui::runScript([&] {
            w->dw_1.userEdit(1, "unit_code", "A01");
            w->dw_1.userEdit(1, "unit_name", "本单位");
        });
        // Queued before the click, because the message comes up while the click is still running.
        ui.expectMessage("系统信息", "单位信息存储成功!");
        click(w->cb_save1);
        click(w->cb_exit1);
        ASSERT_FALSE(rt::ui::isValid("w_glrz"));

        ASSERT_EQ(rt::ui::activeWindow(), frame);
        EXPECT_EQ(rt::app().registeredLevel.toString(), c.loginType);
        for (const char* item : {"m_glrz", "m_sjcl", "m_sjdr", "m_sjdc", "m_cx", "m_xtwh", "m_help"})
            EXPECT_TRUE(menu.item(item).visible()) << item;
        // Depends on the level: type 1 shows this item and the user export, type 2 hides both.
        EXPECT_EQ(menu.item("m_bbtj").visible(), c.agencyItems);
        EXPECT_EQ(menu.item("m_glrz.m_导出用户注册信息").visible(), c.agencyItems);
        // Otherwise the next pass could find windows left from this one.
        rt::ui::closeAll();
    }
}

}  // namespace
}  // namespace regtest
