/*
 * Tests the dialog that asks for a year from 1980 to 2050 and hands it back as text. The fixture
 * first opens w_sjdr_copy with one current record numbered 2003000017, from which the dialog takes
 * its own year, 2003. OK, Enter and leaving the box check the typed year; cancel, Escape and the
 * title bar skip the check and answer the record's year.
 */
#include <gtest/gtest.h>

#include "maintenance/database.h"
#include "pickers/sort_chooser.h"
#include "pickers/w_sjdr_upyear.h"
#include "runtime/app.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace {

using pickers::w_sjdr_upyear;

class UpYear : public ::testing::Test {
protected:
    UpYear() {
        rt::ui::runScript([] { rt::ui::open("w_sjdr_copy"); });
        auto& dw = rt::ui::find("w_sjdr_copy")->control<rt::ui::DataWindowControl>("dw_1");
        const long r = dw.insertRow(0);
        dw.setItem(r, "item_4", rt::Value("2003000017"));
        dw.setRow(r);
    }
    std::string run(std::function<void(w_sjdr_upyear&)> steps) {
        ui.expectModal("w_sjdr_upyear", [&](rt::ui::Window& w) { steps(dynamic_cast<w_sjdr_upyear&>(w)); });
        return rt::ui::openModal("w_sjdr_upyear").stringParm.toString();
    }
    static void type(w_sjdr_upyear& w, const std::string& text) {
        rt::ui::runScript([&] {
            // The box needs the focus first: the check on leaving it can run only if a later click
            // or setFocus takes the focus away.
            w.sle_year.setFocus();
            w.sle_year.userType(text);
        });
    }

    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    vorn::test::TestUi ui;
};

TEST_F(UpYear, YearsOutsideTheRangeAreRefusedWhenLeavingAndAtOk) {
    const std::string result = run([&](w_sjdr_upyear& w) {
        EXPECT_EQ(w.st_dispcuryear.text(), "2003");
        // The years just past each limit, an empty box, Chinese numerals and a letter among digits
        // are refused with the same message.
        for (const char* bad : {"1979", "2051", "", "二〇〇五", "20a4"}) {
            type(w, bad);
            // Leaving the box by clicking OK: one message, the focus back, the dialog open.
            ui.expectMessage("系统信息", "年份输入必须在1980～2050之间!");
            rt::ui::runScript([&] { w.cb_1.userClick(); });
            EXPECT_TRUE(rt::ui::isValid(&w)) << bad;
            EXPECT_TRUE(w.sle_year.hasFocus()) << bad;
            EXPECT_EQ(w.sle_year.text(), bad);
            // Enter in the box (OK as the default button) checks as well.
            ui.expectMessage("系统信息", "年份输入必须在1980～2050之间!");
            rt::ui::runScript([&] { w.userKey(rt::ui::Key::Enter); });
            EXPECT_TRUE(rt::ui::isValid(&w)) << bad;
        }
        for (const char* good : {"1980", "2050"}) {
            type(w, good);
            // The limits themselves count as valid: moving the focus away runs the check, and no
            // message is registered for it.
            rt::ui::runScript([&] { w.cb_exit.setFocus(); });
        }
        type(w, "2024");
        rt::ui::runScript([&] { w.cb_1.userClick(); });
    });
    EXPECT_EQ(result, "2024");
}

TEST_F(UpYear, CancelHandsBackTheRecordsOwnYear) {
    EXPECT_EQ(run([&](w_sjdr_upyear& w) {
                  type(w, "2024");
                  rt::ui::runScript([&] { w.cb_exit.userClick(); });
              }),
              "2003");
}

TEST_F(UpYear, CancelEscAndTheTitleBarPassTheCheckOfTheBox) {
    // Whatever the box holds, no message: any message box here fails the test.
    for (const char* typed : {"", "1979", "abcd", "2024"}) {
        // Each text is tried with the button, Escape and the title bar in a newly opened dialog;
        // even the valid 2024 is dropped in favour of 2003.
        for (int how = 0; how < 3; ++how) {
            const std::string result = run([&](w_sjdr_upyear& w) {
                type(w, typed);
                rt::ui::runScript([&] {
                    if (how == 0) w.cb_exit.userClick();
                    if (how == 1) w.userKey(rt::ui::Key::Escape);
                    if (how == 2) w.userClose();
                });
                EXPECT_FALSE(rt::ui::isValid(&w)) << typed << " " << how;
            });
            EXPECT_EQ(result, "2003") << typed << " " << how;
        }
    }
}

}  // namespace
