// The password prompts before the backup and the restore, and the guard of the windows behind.
#include <gtest/gtest.h>

#include "maintenance/password.h"
#include "maintenance/w_pwinput.h"
#include "maintenance/w_sjbf.h"
#include "runtime/ui/registry.h"
#include "tests/maintenance/populated_fixture.h"

using maintenance::w_pwinput;

namespace maint3 {
namespace {

// Both prompt names open the one class w_pwinput, so a test picks the prompt by its name and
// drives it through the same cast.
class PromptTest : public MaintTest {
protected:
    // Opens the prompt, types `typed` and presses OK (or Cancel).
    void answer(const std::string& prompt, const std::string& typed, bool ok = true,
                const rt::Value& parm = rt::Value()) {
        // The reply is queued before the prompt opens: a modal open returns only once the prompt
        // is closed, so typing and clicking have to happen inside that call.
        ui.expectModal(prompt, [&](rt::ui::Window& w) {
            auto& p = static_cast<w_pwinput&>(w);
            EXPECT_EQ(p.focused(), &p.sle_1);
            p.sle_1.userType(typed);
            (ok ? p.cb_1 : p.cb_2).userClick();
        });
        // A null parm takes the plain open, where the prompt leads to its usual window. Otherwise
        // the parm names the window to open instead.
        if (parm.isNull())
            rt::ui::open(prompt);
        else
            rt::ui::openWithParm(prompt, parm);
        EXPECT_EQ(rt::ui::find(prompt), nullptr) << "the prompt closes in every case";
    }
};

TEST_F(PromptTest, RightPasswordOpensTheWindowWrongOneNothing) {
    // With no stored row only the empty password is right, so "abc" fails there. Once "密码123" is
    // stored, the empty one fails too.
    struct Case {
        const char* stored;  // nullptr: none stored yet
        const char* typed;
        bool right;
    } cases[] = {
        {nullptr, "", true},
        {nullptr, "abc", false},
        {"密码123", "密码123", true},
        {"密码123", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "<none>") + " / " + c.typed);
        // Cleared for each case, so that a case with a null `stored` really meets an empty table
        // and not the hash of an earlier one.
        exec("DELETE FROM vorn_pwd");
        if (c.stored) ASSERT_EQ(maintenance::storePassword(sqlca(), c.stored), 0);
        for (const char* prompt : {"w_pwinput1", "w_pwinput"}) {
            const std::string behind = std::string(prompt) == "w_pwinput1" ? "w_sjbf" : "w_sjhf";
            // Both prompts speak of the restore.
            if (!c.right) ui.expectMessage("警告", "口令错！您不能进行系统恢复......");
            answer(prompt, c.typed);
            EXPECT_EQ(rt::ui::find(behind) != nullptr, c.right) << prompt;
            rt::ui::close(behind);
        }
    }
    // The stored value is a hash, never the password.
    EXPECT_EQ(count("vorn_pwd", "pwd_hash LIKE '%密码123%'"), 0);
}

TEST_F(PromptTest, CancelShowsNothingAndOpensNothing) {
    answer("w_pwinput1", "", false);
    answer("w_pwinput", "", false);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(rt::ui::find("w_sjbf"), nullptr);
    EXPECT_EQ(rt::ui::find("w_sjhf"), nullptr);
}

TEST_F(PromptTest, RestorePromptGuardsTheEarlierWindowsAndTheRenumbering) {
    for (const char* behind : {"w_sjhf1", "w_sjhf2", "w_item4"}) {
        answer("w_pwinput", "", true, rt::Value(behind));
        EXPECT_NE(rt::ui::find(behind), nullptr) << behind;
        // The window named in the parm takes the place of w_sjhf; it does not open in addition to
        // it.
        EXPECT_EQ(rt::ui::find("w_sjhf"), nullptr);
        rt::ui::close(behind);
    }
}

TEST_F(PromptTest, WindowsBehindThePromptRefuseAnyOtherOpening) {
    for (const char* behind : {"w_sjbf", "w_sjhf", "w_sjhf1", "w_sjhf2", "w_item4"}) {
        ui.expectMessage("警告", "请从“系统维护”菜单进入，并先输入口令。");
        rt::ui::open(behind);
        // The refusal leaves no window registered, so the next name starts from a clean slate.
        EXPECT_EQ(rt::ui::find(behind), nullptr) << behind;
    }
    // One granted opening serves once.
    maintenance::grantOpening("w_sjbf");
    rt::ui::open("w_sjbf");
    ASSERT_NE(rt::ui::find("w_sjbf"), nullptr);
    rt::ui::close("w_sjbf");
    // The first open used up the grant, and closing the window does not give it back, so the same
    // call is now refused.
    ui.expectMessage("警告", "请从“系统维护”菜单进入，并先输入口令。");
    rt::ui::open("w_sjbf");
    EXPECT_EQ(rt::ui::find("w_sjbf"), nullptr);
}

}  // namespace
}  // namespace maint3
