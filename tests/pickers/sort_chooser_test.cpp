/*
 * Checks the window that picks sort columns by dragging rows from a candidate list, dw_1, to a
 * chosen list, dw_selected, and hands back a sort text such as "item_9 A, item_3 D". Steps run
 * inside the modal window and must close it; OK answers the text, cancel "0". The steps of a test
 * build on shared row state: the highlights, the anchor of Shift ranges and click_pending, which
 * marks a press whose effect waits for the release. Row numbers depend on the drags made before.
 */
#include "pickers/sort_chooser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace {

using vorn::test::drag;
using w_sjcl_sort = pickers::sort_chooser;
using rt::ui::DataWindowControl;
using rt::ui::Key;

class SortChooser : public ::testing::Test {
protected:
    // The Shift state lives outside the fixture, so it is released here too, in case an exception
    // leaves click before its own reset.
    ~SortChooser() override { rt::ui::setKeyDown(Key::Shift, false); }
    // Opens the chooser modally; the steps run inside, and must close it. The handed-back text.
    std::string run(const std::string& name, std::function<void(w_sjcl_sort&)> steps) {
        // The cast fits both w_sjcl_sort and w_selitem_sort, which the last test opens through
        // this same method; for another class it throws.
        ui.expectModal(name, [&](rt::ui::Window& w) { steps(dynamic_cast<w_sjcl_sort&>(w)); });
        return rt::ui::openModal(name).stringParm.toString();
    }
    static std::vector<std::string> shown(DataWindowControl& dw) {
        std::vector<std::string> out;
        for (long r = 1; r <= dw.rowCount(); ++r)
            out.push_back(dw.getItemString(r, "col_dispname").toString());
        return out;
    }
    static std::vector<long> highlighted(DataWindowControl& dw) { return pickers::f_return_selected(dw); }
    // Shift is set before the script because the handlers run inside it. The release is part of
    // the click, so a deferred click is settled on return; a test that wants it pending sends the
    // press without Mouse::Up. Row 0 stands for a press below the rows.
    static void click(DataWindowControl& dw, long row, bool shift = false) {
        rt::ui::setKeyDown(Key::Shift, shift);
        rt::ui::runScript([&] {
            dw.userMouse(rt::ui::Mouse::Down);
            dw.userClickItem(row, 1);
            dw.userMouse(rt::ui::Mouse::Up);
        });
        rt::ui::setKeyDown(Key::Shift, false);
    }

    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    vorn::test::TestUi ui;
};

TEST_F(SortChooser, OpensWithTheFiveCandidatesAndRefusesAnEmptyChoice) {
    const std::string result = run("w_sjcl_sort", [&](w_sjcl_sort& w) {
        EXPECT_EQ(shown(w.dw_1), (std::vector<std::string>{"单位代码", "地方部门登记号", "成果名称",
                                                           "成果第一完成单位", "是否已上报"}));
        EXPECT_EQ(w.dw_selected.rowCount(), 0);
        ui.expectMessage("错误!", "请选择要排序的项目! ");
        rt::ui::runScript([&] { w.cb_1.userClick(); });
        EXPECT_TRUE(rt::ui::isValid(&w));
        rt::ui::runScript([&] { w.cb_2.userClick(); });
    });
    EXPECT_EQ(result, "0");
}

// Click, Shift ranges both ways, a deferred click on a highlighted row, drags to the end of the
// other list, and the sort text in the order the rows arrived.
TEST_F(SortChooser, RangesDragsAndTheSortText) {
    const std::string result = run("w_sjcl_sort", [&](w_sjcl_sort& w) {
        click(w.dw_1, 2);
        // The range runs from the anchor to the clicked row and the anchor then moves there: 2 to
        // 4 gives 2, 3, 4 with anchor 4, so the next Shift click on 1 gives 1 to 4, not 1 to 2.
        click(w.dw_1, 4, true);
        EXPECT_EQ(highlighted(w.dw_1), (std::vector<long>{2, 3, 4}));
        EXPECT_EQ(w.dw_1_anchor, 4);
        EXPECT_EQ(w.dw_1.dragIcon, "rows.ico");
        click(w.dw_1, 1, true);
        EXPECT_EQ(highlighted(w.dw_1), (std::vector<long>{1, 2, 3, 4}));
        EXPECT_EQ(w.dw_1_anchor, 1);

        // A press inside the run keeps it until the release, which leaves that row alone.
        rt::ui::runScript([&] {
            w.dw_1.userMouse(rt::ui::Mouse::Down);
            w.dw_1.userClickItem(3, 1);
        });
        // Without Mouse::Up the press may still turn into a drag of the whole run, so the run
        // stays highlighted.
        EXPECT_TRUE(w.click_pending);
        EXPECT_EQ(highlighted(w.dw_1), (std::vector<long>{1, 2, 3, 4}));
        rt::ui::runScript([&] { w.dw_1.userMouse(rt::ui::Mouse::Up); });
        EXPECT_EQ(highlighted(w.dw_1), (std::vector<long>{3}));
        EXPECT_EQ(w.dw_1.dragIcon, "row.ico");

        // 成果第一完成单位 first, then 成果名称, descending.
        drag(w.dw_1, 4, w.dw_selected);
        // Row 4 lies outside the highlighted row 3, so it moves alone. 是否已上报 becomes row 4 and
        // 成果名称 keeps row 3 for the next drag.
        EXPECT_EQ(shown(w.dw_selected), (std::vector<std::string>{"成果第一完成单位"}));
        EXPECT_TRUE(w.dw_selected.hasFocus());
        EXPECT_TRUE(highlighted(w.dw_1).empty());
        EXPECT_EQ(w.dw_1_anchor, 0);
        drag(w.dw_1, 3, w.dw_selected);
        EXPECT_EQ(shown(w.dw_selected), (std::vector<std::string>{"成果第一完成单位", "成果名称"}));
        EXPECT_EQ(w.dw_selected.getRow(), 2);
        w.dw_selected.setItem(2, "col_sort", rt::Value("D"));

        // A drop on the list it came from, and a press below the rows, change nothing.
        drag(w.dw_selected, 1, w.dw_selected);
        click(w.dw_1, 0);
        // Five candidates less the two dragged away.
        EXPECT_EQ(w.dw_1.rowCount(), 3);
        rt::ui::runScript([&] { w.cb_1.userClick(); });
    });
    // The order is that of arrival; item_9 was not given a direction and keeps A.
    EXPECT_EQ(result, "item_9 A, item_3 D");
}

TEST_F(SortChooser, ResetBringsBackTheFirstStateAndDeleteRemovesNothing) {
    run("w_sjcl_sort", [&](w_sjcl_sort& w) {
        drag(w.dw_1, 5, w.dw_selected);
        drag(w.dw_1, 1, w.dw_selected);
        w.dw_selected.setItem(1, "col_sort", rt::Value("D"));
        // Back to the candidates it goes to their end, keeping its direction.
        drag(w.dw_selected, 1, w.dw_1);
        EXPECT_EQ(shown(w.dw_1).back(), "是否已上报");
        // The two drags left three candidates, so the returned row is the fourth, and its D came
        // with it.
        EXPECT_EQ(w.dw_1.getItemString(4, "col_sort").toString(), "D");
        click(w.dw_1, 2);
        rt::ui::runScript([&] { w.dw_1.userKey(Key::Delete); });
        EXPECT_EQ(w.dw_1.rowCount(), 4);
        rt::ui::runScript([&] { w.cb_3.userClick(); });
        EXPECT_EQ(shown(w.dw_1), (std::vector<std::string>{"单位代码", "地方部门登记号", "成果名称",
                                                           "成果第一完成单位", "是否已上报"}));
        // Reset undoes the direction as well as the moves: the D set on this row is A again, and
        // 单位代码 is back from the chosen list.
        EXPECT_EQ(w.dw_1.getItemString(5, "col_sort").toString(), "A");
        EXPECT_EQ(w.dw_selected.rowCount(), 0);
        rt::ui::runScript([&] { w.cb_2.userClick(); });
    });
}

// A press inside a highlighted run and a drag carry the whole run; the drag ends the deferred
// click, so the next press works on its own row.
TEST_F(SortChooser, ADragCarriesTheRunItStartedIn) {
    run("w_sjcl_sort", [&](w_sjcl_sort& w) {
        click(w.dw_1, 2);
        click(w.dw_1, 4, true);
        // Row 3 is inside the highlighted rows 2 to 4, so the three move together and keep their
        // order.
        drag(w.dw_1, 3, w.dw_selected);
        EXPECT_EQ(shown(w.dw_selected),
                  (std::vector<std::string>{"地方部门登记号", "成果名称", "成果第一完成单位"}));
        EXPECT_FALSE(w.click_pending);
        click(w.dw_1, 2);
        EXPECT_EQ(highlighted(w.dw_1), (std::vector<long>{2}));
        rt::ui::runScript([&] { w.cb_2.userClick(); });
    });
}

TEST_F(SortChooser, DiscardAndSaveByTypeName) {
    run("w_sjcl_sort", [&](w_sjcl_sort& w) {
        click(w.dw_1, 2);
        click(w.dw_1, 3, true);
        w.wf_discard_rows();
        EXPECT_EQ(shown(w.dw_1), (std::vector<std::string>{"单位代码", "成果第一完成单位", "是否已上报"}));
        // A supported type answers 1 and leaves a file; HTML! answers 0 and must leave none.
        struct Case {
            const char *type, *headings;
            int result;
        } cases[] = {
            {"excel!", "true", 1}, {"Text!", "yes", 1}, {"dBASE3!", "false", 1}, {"HTML!", "true", 0}};
        for (const Case& c : cases) {
            const std::string file = folder.file(std::string("out_") + c.type);
            EXPECT_EQ(w.wf_saveas_bytype(file, c.type, c.headings, w.dw_1), c.result) << c.type;
            EXPECT_EQ(std::filesystem::exists(file), c.result == 1) << c.type;
        }
        const std::string text = folder.read("out_Text!");
        EXPECT_EQ(text.find("col_dispname"), std::string::npos);  // "yes" is not TRUE: no heading
        rt::ui::runScript([&] { w.cb_2.userClick(); });
    });
}

}  // namespace

namespace {

// The query's sort chooser offers every column of the result list, the last one too.
TEST_F(SortChooser, QueryColumnsAreTheCandidates) {
    rt::app().sqlca.execute(
        "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
    ui.onModal("w_jsxh_prompt", [](rt::ui::Window& p) { p.closeWindow(); });
    rt::ui::runScript([] { rt::ui::open("w_query"); });
    auto* q = rt::ui::find<rt::ui::QueryView>("w_query");
    ASSERT_TRUE(q);
    const std::vector<std::string> items = q->columnItems();
    ASSERT_GT(items.size(), 2u);
    const std::string result = run("w_selitem_sort", [&](w_sjcl_sort& w) {
        // The candidates come from the open query, so its item count is the reference; a list cut
        // short by one would fail here and in the last row's name and caption.
        ASSERT_EQ(w.dw_1.rowCount(), static_cast<long>(items.size()));
        const auto last = rt::ui::splitColumnItem(items.back());
        EXPECT_EQ(w.dw_1.getItemString(w.dw_1.rowCount(), "col_name").toString(), last.name);
        EXPECT_EQ(w.dw_1.getItemString(w.dw_1.rowCount(), "col_dispname").toString(), last.caption);
        drag(w.dw_1, w.dw_1.rowCount(), w.dw_selected);
        rt::ui::runScript([&] { w.cb_1.userClick(); });
    });
    // The row was dragged with its direction untouched, so A follows the name.
    EXPECT_EQ(result, rt::ui::splitColumnItem(items.back()).name + " A");
}

}  // namespace
