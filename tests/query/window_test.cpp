/*
 * Drives the query window as a user would: choose a kind and a year range, retrieve the list,
 * narrow it with an expression, then delete, merge, renumber, print or save what is listed. The
 * mark in item_sjdr ties these steps together: retrieving and filtering set it, and the batch
 * actions work on rows that carry it. Dialogs and messages are answered by expectations, which
 * have to be queued before the click that raises them. The last suite runs the same window class
 * under another configuration, registered in place of the usual one.
 */
#include <string>
#include <vector>

#include "common/structures.h"
#include "common/w_cancel_button.h"
#include "common/w_djhmax_qr.h"
#include "query/expression.h"
#include "runtime/dw/saveas.h"
#include "runtime/gbk.h"
#include "runtime/ini.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "tests/query/query_fixture.h"

namespace {

using querytest::QueryTest;
using rt::Value;

// Null becomes "~", so that a missing value or a row beyond the list differs from an empty string.
std::string item(const rt::dw::DataWindow& dw, long row, const char* column) {
    const Value v = dw.getItemString(row, column);
    return v.isNull() ? "~" : v.toString();
}

class Query : public QueryTest {};

TEST_F(Query, OpensEmptyOnTheFirstYearWithTheAgencyButtonsByLevel) {
    twelveRecords();
    // A record of a later year than the twelve, so that the preset year shows which end of the
    // year list comes first.
    record("2004000001", "1", "另一年的成果");
    auto& q = openQuery("1");
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 0/0 ");
    EXPECT_EQ(q.dw_1.rowCount(), 0);
    EXPECT_EQ(q.startYear(), "2004") << "the latest year first";
    EXPECT_EQ(q.endYear(), "2004");
    // A blank stands for all kinds, the choice the window opens with.
    EXPECT_EQ(q.is_zblb, " ");
    EXPECT_FALSE(q.cb_query.enabled());
    EXPECT_EQ(query::columnOfItem(q.ddlb_colname.text()), "item_3");
    EXPECT_EQ(q.ddlb_colname.itemText(1), q.ddlb_colname.text());
    EXPECT_EQ(query::columnOfItem(q.ddlb_colname_all.itemText(1)), "item_4");
    for (auto* b : {q.cb_4, &q.cb_tj, q.cb_3, &q.cb_selefd, &q.cb_gbtxt, q.cb_5, &q.cb_sort, &q.cb_saveas})
        EXPECT_TRUE(b->visible()) << b->name();
    // The level is read when the window opens, so the first window has to go before one with the
    // other level is made.
    rt::ui::closeAll();
    auto& q2 = openQuery("2");
    for (auto* b :
         {q2.cb_4, &q2.cb_tj, q2.cb_3, &q2.cb_selefd, &q2.cb_gbtxt, q2.cb_5, &q2.cb_sort, &q2.cb_saveas})
        EXPECT_FALSE(b->visible()) << b->name();
    // The casts give the pointers one common type, which a braced list in a range-for needs.
    for (rt::ui::Control* c :
         {static_cast<rt::ui::Control*>(q2.cb_del), static_cast<rt::ui::Control*>(q2.cb_2),
          static_cast<rt::ui::Control*>(q2.rb_add), static_cast<rt::ui::Control*>(q2.rb_remove)})
        EXPECT_TRUE(c->visible()) << c->name();
}

TEST_F(Query, RetrievesTheYearRangeMarkedInRetrievalOrder) {
    twelveRecords();
    // Lies one year past the range asked for below and must not be counted.
    record("2005000001", "1", "范围外");
    auto& q = openQuery();
    retrieve("2003", "2004");
    EXPECT_EQ(q.dw_1.rowCount(), 12);
    EXPECT_EQ(q.dw_1.dataObject(), "d_vorn_all_new");
    EXPECT_EQ(q.dw_8->dataObject(), "d_vorn_all_new");
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 1/12");
    EXPECT_TRUE(q.dw_1.isSelected(1));
    // Retrieving again is blocked until the year or the kind changes, since the same choice would
    // only bring the same rows. The query button works the other way round and needs a retrieved
    // list.
    EXPECT_FALSE(q.cb_find->enabled());
    EXPECT_TRUE(q.cb_query.enabled());
    EXPECT_FALSE(rt::ui::isValid("w_cancel_button"));
    EXPECT_TRUE(q.enabled());
    for (long r = 1; r <= 12; ++r) EXPECT_EQ(item(q.dw_1, r, "item_sjdr"), "1") << r;
    // The last row has the highest number, so the rows stand in the order of their registration
    // numbers.
    EXPECT_EQ(item(q.dw_1, 12, "item_4"), "2003000012");

    // Kind "2": d_vorn_all with the kind.
    rt::ui::runScript([&] { q.ddlb_zblb.userSelect(3); });
    // Changing the kind empties the counter and frees the retrieve button, but the new rows arrive
    // only with the next click.
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 0/0 ");
    EXPECT_TRUE(q.cb_find->enabled());
    EXPECT_EQ(query::columnOfItem(q.ddlb_colname_all.itemText(q.ddlb_colname_all.totalItems())), "item_21");
    rt::ui::runScript([&] { q.cb_find->userClick(); });
    EXPECT_EQ(q.dw_1.dataObject(), "d_vorn_all");
    // The kinds of the twelve records repeat as 1, 2, 3, so four of them are kind 2.
    EXPECT_EQ(q.dw_1.rowCount(), 4);
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 1/4");
}

// The list shows a record's kind by its name; the buffer and the files saved from it keep the code.
TEST_F(Query, TheListShowsTheKindsNameAndItsFilesKeepTheCode) {
    twelveRecords();
    auto& q = openQuery();
    retrieve("2003", "2003");
    const int kind = q.dw_1.columnNumber("item_cglb");
    EXPECT_EQ(q.dw_1.getItemDisplay(1, kind), "应用技术");
    EXPECT_EQ(q.dw_1.getItemDisplay(2, kind), "软科学");
    EXPECT_EQ(q.dw_1.getItemDisplay(3, kind), "基础理论");
    EXPECT_EQ(item(q.dw_1, 1, "item_cglb"), "1");
    for (auto type : {rt::dw::SaveAsType::Text, rt::dw::SaveAsType::CSV}) {
        // The last argument leaves out the heading line, so the first line of the file is already
        // the first record. A return value of 1 means success.
        ASSERT_EQ(q.dw_1.saveAs(folder.file("list.txt"), type, false), 1);
        // The file is written in GBK, and the literals here are compared only after converting it
        // back.
        const std::string text = rt::gbk::fromGbk(folder.read("list.txt"));
        EXPECT_NE(text.find("新型水稻育种技术"), std::string::npos) << text;
        for (const char* name : {"应用技术", "软科学", "基础理论"})
            EXPECT_EQ(text.find(name), std::string::npos) << name;
        // The field count below splits at tabs, which fits the text format but not CSV.
        if (type != rt::dw::SaveAsType::Text) continue;
        // Starts with one empty field, because a line with n tabs has n + 1 fields.
        std::vector<std::string> fields(1);
        for (char c : text.substr(0, text.find('\r'))) {
            if (c == '\t')
                fields.emplace_back();
            else
                fields.back().push_back(c);
        }
        ASSERT_GE(fields.size(), static_cast<size_t>(kind));
        // Column numbers start at 1 and the vector at 0, hence the shift by one.
        EXPECT_EQ(fields[static_cast<size_t>(kind - 1)], "1");
    }
}

TEST_F(Query, StartAfterEndIsRefusedAndChangesNothing) {
    twelveRecords();
    auto& q = openQuery();
    ui.expectMessage("选择错误!", "起始年不能大于终止年！");
    retrieve("2005", "2003");
    EXPECT_EQ(q.dw_1.rowCount(), 0);
    // The refusal comes before the state of a finished retrieval is set, so the user can correct
    // the years and click again.
    EXPECT_TRUE(q.cb_find->enabled());
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 0/0 ");
}

TEST_F(Query, CancelDuringTheRetrievalKeepsTheRowsFetched) {
    twelveRecords();
    auto& q = openQuery();
    bool enabledDuring = true, cancelShown = false;
    // Runs while rows arrive, with the number fetched so far. enabledDuring stays true only if the
    // window was enabled at each call, while cancelShown is overwritten each time and ends with
    // the state at the last call. Cancel is pressed at the third row.
    ui.onYield = [&](int n) {
        enabledDuring = enabledDuring && q.enabled();
        auto* c = rt::ui::find<common::w_cancel_button>("w_cancel_button");
        cancelShown = c && c->st_count.text() == std::to_string(n);
        if (n == 3 && c) c->cb_1.userClick();
    };
    retrieve("2003", "2003");
    // The callback refers to local variables and would cancel the second retrieval at its third
    // row too, so it is taken off here.
    ui.onYield = nullptr;
    EXPECT_FALSE(enabledDuring) << "the window takes no input while rows arrive";
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(q.dw_1.rowCount(), 3);
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 1/3");
    // The marks are set on a cut-off list as well, so the batch actions can work on what was
    // fetched.
    for (long r = 1; r <= 3; ++r) EXPECT_EQ(item(q.dw_1, r, "item_sjdr"), "1");
    EXPECT_TRUE(q.enabled());
    EXPECT_FALSE(rt::ui::isValid("w_cancel_button"));
    // This flag is shared beyond the window. It must be back at 0, or the next retrieval would
    // start out cancelled.
    EXPECT_EQ(common::continue_retrieval, 0);

    // The next retrieval runs to its end.
    rt::ui::runScript([&] {
        // Signals a change of year, which frees the retrieve button that the cancelled retrieval
        // left disabled.
        q.year_itemchanged();
        q.cb_find->userClick();
    });
    EXPECT_EQ(q.dw_1.rowCount(), 12);
}

TEST_F(Query, TheBuilderWritesConditionsAndTheFilterMarks) {
    twelveRecords();
    // Gives the first four records a period whose first seven characters, 2003.05, are the
    // starting month.
    exec("UPDATE vorn SET item_8 = '2003.05-----2004.12' WHERE item_4 <= '2003000004'");
    exec("UPDATE vorn SET item_3 = 'a\" Or \"1\"=\"1' WHERE item_4 = '2003000012'");
    auto& q = openQuery();
    retrieve("2003", "2003");
    // Clears the marks that the retrieval set, so the marks found after the query must come from
    // the query itself.
    click(*q.rb_remove);
    condition("item_cglb", "=", "1");
    EXPECT_EQ(q.mle_1.text(), "item_cglb=\"1\"");
    EXPECT_TRUE(q.cb_query.enabled());
    EXPECT_EQ(q.ddlb_data.text(), "");
    click(q.cb_and);
    condition("brq", "=", "2003.5");
    // The typed 2003.5 is padded to 2003.05, because it is compared as text with seven characters
    // of item_8. Without the zero it would match nothing.
    EXPECT_EQ(q.mle_1.text(), "item_cglb=\"1\" And Mid(item_8,1,7)=\"2003.05\"");
    click(q.cb_query);
    // Records 1 to 4 have the month, and of these 1 and 4 are kind 1: two rows stay in view and
    // ten go to the filter buffer.
    EXPECT_EQ(q.dw_1.rowCount(), 2);
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 1/2");
    EXPECT_EQ(q.dw_1.filteredCount(), 10);
    for (long r = 1; r <= 2; ++r) EXPECT_EQ(item(q.dw_1, r, "item_sjdr"), "1");
    EXPECT_EQ(item(q.dw_1, 3, "item_sjdr"), "~") << "past the rows in view";

    // Three entries that must be refused: "contains" on a numeric column, text for a number, and
    // no value at all. The messages are expected in this order.
    ui.expectMessage("错误", "数值型字段, 操作符不可以是包含！");
    condition("item_45", "包含", "3");
    ui.expectMessage("错误", "数值型字段, 请输入一个数值！");
    condition("item_45", "=", "abc");
    ui.expectMessage("错误", "没输入值！");
    condition("item_3", "=", "");

    // A typed value with quotes matches literally: one record, not all.
    click(q.cb_clsbds);
    EXPECT_FALSE(q.cb_query.enabled());
    condition("item_3", "=", "a\" Or \"1\"=\"1");
    click(q.cb_query);
    ASSERT_EQ(q.dw_1.rowCount(), 1);
    EXPECT_EQ(item(q.dw_1, 1, "item_4"), "2003000012");

    ui.expectMessage("提示", "检索表达式错误！不能查询！");
    rt::ui::runScript([&] {
        q.mle_1.setText("item_3 = ");
        q.cb_query.userClick();
    });
    // An expression that cannot be parsed leaves the previous filter in force, so the one matching
    // row stays.
    EXPECT_EQ(q.dw_1.rowCount(), 1);

    click(q.cb_reset);
    EXPECT_EQ(q.dw_1.rowCount(), 12);
    EXPECT_EQ(q.mle_1.text(), "");
    EXPECT_EQ(item(q.dw_1, 1, "item_4"), "2003000001");
    // The marks live in the window's rows alone. Writing them back would carry one user's
    // selection into the stored records.
    EXPECT_EQ(value("SELECT count(*) FROM vorn WHERE item_sjdr = '1'"), "0") << "marks are not stored";
}

TEST_F(Query, FragmentsGoToTheCaretAndTheCaretToTheEnd) {
    auto& q = openQuery();
    rt::ui::runScript([&] {
        q.mle_1.setText("a=1b=2");
        // Positions start at 1, so 4 with length 0 puts the caret before the b.
        q.mle_1.selectText(4, 0);
        q.cb_and.userClick();
    });
    EXPECT_EQ(q.mle_1.text(), "a=1 And b=2");
    // Adding " And " makes the text 11 characters long, and position 12 is just past its end,
    // where the next fragment will go.
    EXPECT_EQ(q.mle_1.position(), 12);
}

TEST_F(Query, DeleteAsksPerMarkedRecordAndRemovesTheConfirmedOneWithItsChildRows) {
    record("2003000001", "1", "甲成果");
    record("2003000002", "1", "乙成果");
    record("2003000003", "1", "丙成果");
    auto& q = openQuery();
    retrieve("2003", "2003");
    // Takes the mark off the third row; with two questions expected, it must not be asked about.
    rt::ui::runScript([&] { q.dw_1.setItem(3, "item_sjdr", Value("0")); });
    const std::string tail = "'将同时删除与该记录有关的所有子数据并存贮该数据窗中所有修改的数据，确认吗？";
    ui.expectMessage("系统信息", "删除'甲成果" + tail, 1);
    // Answer 2 declines, and the record stays with its child rows although the one before it was
    // deleted in the same run.
    ui.expectMessage("系统信息", "删除'乙成果" + tail, 2);
    ui.expectModal("w_jsxh_prompt", [](rt::ui::Window& p) { p.closeWindow(); });
    click(*q.cb_del);
    EXPECT_EQ(rows("SELECT item_4 FROM vorn ORDER BY item_4"),
              (std::vector<std::string>{"2003000002", "2003000003"}));
    for (const char* t : {"cgwcr", "jdwyhmd", "cgwcdw", "zlqk", "hjqk"}) {
        EXPECT_EQ(value(std::string("SELECT count(*) FROM ") + t + " WHERE item_4 = '2003000001'"), "0") << t;
        // Each of the three records came with one row in each child table, so two must be left. A
        // delete without the key condition would pass the check above but fail here.
        EXPECT_EQ(value(std::string("SELECT count(*) FROM ") + t), "2") << t;
    }
    EXPECT_EQ(q.dw_1.rowCount(), 2);
}

TEST_F(Query, AFailedDeleteLeavesTheRecordWholeAndSaysWhy) {
    record("2003000001", "1", "甲成果");
    auto& q = openQuery();
    retrieve("2003", "2003");
    // Makes the delete fail at one child table. Whatever was removed before that point has to be
    // rolled back, and the trigger's own text has to reach the user.
    exec("CREATE TRIGGER no_delete BEFORE DELETE ON hjqk BEGIN SELECT RAISE(ABORT, '奖励表被锁定'); END");
    ui.expectMessage("系统信息",
                     "删除'甲成果'将同时删除与该记录有关的所有子数据并存贮该数据窗中所有修改的数据，确认吗？",
                     1);
    ui.expectMessage("系统信息", "删除成果'甲成果'失败!\n奖励表被锁定");
    ui.expectModal("w_jsxh_prompt", [](rt::ui::Window& p) { p.closeWindow(); });
    click(*q.cb_del);
    EXPECT_EQ(value("SELECT count(*) FROM vorn"), "1");
    EXPECT_EQ(value("SELECT count(*) FROM cgwcr"), "1");
    EXPECT_EQ(q.dw_1.rowCount(), 1);
    // The row must also leave the delete buffer. If it stayed there, a later update of the list
    // would try the delete again.
    EXPECT_EQ(q.dw_1.deletedCount(), 0);
}

TEST_F(Query, MergeGivesTheMarkedRowsInViewTheChosenUnit) {
    record("2003000001", "1", "甲成果");
    record("2003000002", "1", "乙成果");
    exec("INSERT INTO unit (unitcode, item_9) VALUES ('0001', '华东化工研究院')");
    auto& q = openQuery();
    retrieve("2003", "2003");
    // Leaves the first row as the marked one, so the second shows that unmarked rows keep their
    // unit.
    rt::ui::runScript([&] { q.dw_1.setItem(2, "item_sjdr", Value("0")); });
    if (rt::ui::isRegistered("w_selectunit"))
        ui.expectModal("w_selectunit", [](rt::ui::Window& p) { p.closeWithReturn(Value(" 0001 ")); });
    else
        GTEST_SKIP() << "the unit picker lives in the other library";
    ui.expectMessage("系统提示信息", "是否将所选择的成果都归并到'华东化工研究院'", 1);
    click(*q.cb_3);
    EXPECT_EQ(q.sle_retval->text(), "0001");
    EXPECT_EQ(rows("SELECT item_4, outcomebelong FROM vorn ORDER BY item_4"),
              (std::vector<std::string>{"2003000001|0001", "2003000002|~"}));
    click(*q.rb_remove);
    // With no marks the action ends at this message, before the unit picker is opened.
    ui.expectMessage("系统提示信息", "请选择要归并的成果！！！");
    click(*q.cb_3);
}

// Prepares kind 2 records whose number order differs from their region order, a last used number
// of 37, and two export log rows of which one belongs to a record flagged as reported.
class Renumbering : public QueryTest {
protected:
    void SetUp() override {
        exec("UPDATE gljg SET unit_code = '', unit_djbz = '1'");
        record("2003000001", "2", "甲", "320");
        record("2003000002", "2", "乙", "310");
        record("2003000003", "2", "丙", "310");
        // item_sjdc = '1' is what makes renumbering carry over into the export log. The first
        // record has a log row too, but not this flag.
        exec("UPDATE vorn SET item_sjdc = '1', item_120 = 'OLD' WHERE item_4 = '2003000002'");
        exec(
            "INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm, item_120) VALUES ('0001', '2003', '2003000002', "
            "'310', 'OLD'),"
            " ('0001', '2003', '2003000001', '320', 'OLD')");
        exec("INSERT INTO vorn_dfdjh (year, cglb, xh) VALUES ('2003', '2', 37)");
    }
    long proposed = 0;
    // Queue this before the click that starts the renumbering. It keeps the number the dialog
    // proposes, then types `first` over it and confirms.
    void answer(long first) {
        ui.expectModal("w_djhmax_qr", [this, first](rt::ui::Window& w) {
            auto& d = dynamic_cast<common::w_djhmax_qr&>(w);
            proposed = d.proposed_number;
            d.sle_y.setText(std::to_string(first));
            d.cb_1.userClick();
        });
    }
};

TEST_F(Renumbering, GivesTheMarkedRowsConsecutiveNumbersInOneUnit) {
    auto& q = openQuery();
    retrieve("2003", "2003");
    ui.expectMessage("系统提示信息", "是否真要对窗口中所选成果重新赋值？", 1);
    answer(5);
    click(*q.cb_4);
    // One more than the last used number, 37.
    EXPECT_EQ(proposed, 38);
    // Numbers follow region and then registration number: from 5, region 310 gets 0005 and 0006,
    // and region 320 gets 0007. Each is the year, a letter for the kind and four digits.
    EXPECT_EQ(rows("SELECT item_dqdm, item_4, item_120 FROM vorn ORDER BY item_dqdm, item_4"),
              (std::vector<std::string>{"310|2003000002|2003R0005", "310|2003000003|2003R0006",
                                        "320|2003000001|2003R0007"}));
    // The counter takes the last number given, 7, even though that is below the earlier 37. The
    // next proposal starts from what the user chose.
    EXPECT_EQ(value("SELECT xh FROM vorn_dfdjh WHERE year = '2003' AND cglb = '2'"), "7");
    EXPECT_EQ(rows("SELECT item_4, item_120 FROM dcqkk ORDER BY item_4"),
              (std::vector<std::string>{"2003000001|OLD", "2003000002|2003R0005"}))
        << "only reported records change in the export log";
    EXPECT_EQ(item(q.dw_1, 1, "item_dqdm"), "310") << "sorted by region";
    EXPECT_NE(value("SELECT item_121 FROM vorn WHERE item_4 = '2003000001'"), "~")
        << "the agency's installation dates undated records";
}

TEST_F(Renumbering, RefusesMixedKindsTwoYearsAndNumbersTooLong) {
    // A kind 1 record among the kind 2 ones, so that a list of all kinds is mixed.
    record("2003000004", "1", "丁");
    auto& q = openQuery();
    retrieve("2003", "2003");
    ui.expectMessage("系统提示信息", "每次只对同一种成果类型的成果赋值！");
    click(*q.cb_4);
    // With a single kind chosen the first refusal no longer applies, and the two-year range
    // reaches the second one.
    rt::ui::runScript([&] { q.ddlb_zblb.userSelect(3); });
    retrieve("2003", "2004");
    ui.expectMessage("系统提示信息", "每次只对一年的成果赋值！！！");
    click(*q.cb_4);
    retrieve("2003", "2003");
    // Sixteen characters of unit code before the nine of 2003R0005 make the number too long for
    // its column.
    exec("UPDATE gljg SET unit_code = 'ABCDEFGHIJKLMNOP'");
    ui.expectMessage("系统提示信息", "是否真要对窗口中所选成果重新赋值？", 1);
    answer(5);
    ui.expectMessage("系统提示信息", "地方部门登记号ABCDEFGHIJKLMNOP2003R0005超出字段长度，未作任何改动。");
    click(*q.cb_4);
    // The length is checked before anything is written: no record has a new number, and the
    // counter below still stands at 37.
    EXPECT_EQ(value("SELECT count(*) FROM vorn WHERE item_120 LIKE '%R00%'"), "0");
    EXPECT_EQ(value("SELECT xh FROM vorn_dfdjh"), "37");
    click(*q.rb_remove);
    ui.expectMessage("系统提示信息", "无可重赋号的记录！");
    click(*q.cb_4);
}

TEST_F(Query, PrintShowsTheAppliedExpression) {
    twelveRecords();
    auto& q = openQuery();
    retrieve("2003", "2003");
    condition("item_cglb", "=", "3");
    click(q.cb_query);
    // Edits the text without running it. The list is still filtered by kind 3, and the page must
    // name that expression, or its heading would not match its rows.
    rt::ui::runScript([&] { q.mle_1.setText("item_cglb=\"1\""); });
    ui.expectMessage("打印确认", "本操作将打印屏幕数据窗中所列内容，确认吗？", 2);
    click(q.cb_pr);
    // Answer 2 declines, so nothing may have reached the printer yet.
    EXPECT_TRUE(ui.prints().empty());
    ui.expectMessage("打印确认", "本操作将打印屏幕数据窗中所列内容，确认吗？", 1);
    click(q.cb_pr);
    ASSERT_EQ(ui.prints().size(), 1u);
    const std::string& page = ui.prints().back().text;
    EXPECT_NE(page.find("查询结果列表"), std::string::npos);
    EXPECT_NE(page.find("查询检索式: item_cglb=\"3\""), std::string::npos) << page;
    EXPECT_NE(page.find("蛋白质折叠理论"), std::string::npos) << page;
    EXPECT_EQ(page.find("新型水稻育种技术"), std::string::npos);
}

TEST_F(Query, OpeningRunsTheRenumberingPromptWhileTheRequestStands) {
    record("2003000007", "1", "甲");
    const std::string ini = rt::app().appFolder + "vorn11.INI";
    rt::ini::setProfileString(ini, "sjdr", "sjdrid", "1");
    openQuery();
    EXPECT_EQ(value("SELECT year, cglb, xh FROM vorn_dmtj"), "2003|1|1") << "the prompt ran without asking";
    // The default given here is empty, so "0" shows that the key was really written.
    EXPECT_EQ(rt::ini::profileString(ini, "sjdr", "lauto", ""), "0");
    EXPECT_EQ(rt::ini::profileString(ini, "sjdr", "sjdrid", ""), "1") << "the request stands";
    rt::ui::closeAll();
    // Removes the first opening's result, so a count of 0 after the second shows that no prompt
    // ran once the request was withdrawn.
    exec("DELETE FROM vorn_dmtj");
    rt::ini::setProfileString(ini, "sjdr", "sjdrid", "0");
    openQuery();
    EXPECT_EQ(value("SELECT count(*) FROM vorn_dmtj"), "0");
}

TEST_F(Query, TheColumnChoiceOffersCodesWithTheKindsKeys) {
    exec(
        "INSERT INTO cdxx_zd (zddm, xxdm, xxmc, xh) VALUES ('item_21', 'B', '鉴定', 2), ('item_21', 'A', "
        "'验收', 1),"
        " ('item_21_l', 'Z', '评审', 1), ('item_125', '07', '制造业', 1), ('item_125', '08', ' ', 2)");
    auto& q = openQuery();
    // Selects by the column behind the entry, so the test does not depend on the positions or the
    // captions in the list.
    auto choose = [&](const std::string& column) {
        rt::ui::runScript([&] {
            for (int i = 1; i <= q.ddlb_colname.totalItems(); ++i)
                if (query::columnOfItem(q.ddlb_colname.itemText(i)) == column) q.ddlb_colname.userSelect(i);
        });
    };
    choose("item_21");
    EXPECT_EQ(q.ddlb_data.items(), (std::vector<std::string>{"A    验收", "B    鉴定"}));
    EXPECT_EQ(q.ddlb_data.text(), "A    验收");
    // A column with codes takes its value from the list, so typing is off; for a date column such
    // as erq it is on again, with the expected pattern as the preset text.
    EXPECT_FALSE(q.ddlb_data.allowEdit);
    EXPECT_EQ(q.ddlb_op.selectedIndex(), 1);
    choose("item_125");
    EXPECT_EQ(q.ddlb_data.items(), (std::vector<std::string>{"07    制造业"}));
    // item_125 can hold several codes in one string, so the operator is preset to "contains";
    // equality would miss records with more than one.
    EXPECT_EQ(q.ddlb_op.text(), "包含");
    choose("erq");
    EXPECT_TRUE(q.ddlb_data.allowEdit);
    EXPECT_EQ(q.ddlb_data.text(), "yyyy.mm");
    // Entry 4 is kind 3, whose codes for item_21 are kept under the key item_21_l. Choosing the
    // column again fills the list from that key.
    rt::ui::runScript([&] { q.ddlb_zblb.userSelect(4); });
    choose("item_21");
    EXPECT_EQ(q.ddlb_data.items(), (std::vector<std::string>{"Z    评审"}));
}

}  // namespace

namespace {

// An earlier state of the window: three kinds from "1", one result object, the agency buttons
// at every level, the window's own kind for the detail view and the renumbering, no dating.
query::QueryConfig earlierState() {
    query::QueryConfig c;
    c.iniName = "vorn7.INI";
    // The first view is the one the window opens with, so is_zblb starts at "1" and there is no
    // blank entry for all kinds.
    c.views = {{"1", "d_vorn_all", "d_vorn_query_item", "d_vorn_all_selfd"},
               {"2", "d_vorn_all", "d_vorn_query_item", "d_vorn_all_selfd_jcll"},
               {"3", "d_vorn_all", "d_vorn_query_item", "d_vorn_all_selfd_jcll"}};
    c.agencyOnlyButtons = false;
    c.kindFromRow = false;
    c.refuseMixedKinds = false;
    c.registrationDateSwitch = false;
    return c;
}

// Registers its own window under the name w_query, so the code that opens windows by name runs
// unchanged. The registry outlives a single test, and TearDown has to put the usual window back
// for the tests that follow.
class EarlierState : public QueryTest {
protected:
    void SetUp() override {
        rt::ui::registerWindow("w_query", [] {
            return std::unique_ptr<rt::ui::Window>(
                std::make_unique<query::QueryWindow>("w_query", earlierState()));
        });
    }
    void TearDown() override {
        // Windows of the replaced class are closed before the name is given back.
        rt::ui::closeAll();
        rt::ui::registerWindow(
            "w_query", [] { return std::unique_ptr<rt::ui::Window>(std::make_unique<query::w_query>()); });
    }
    query::QueryWindow& open(const char* level) {
        // Has to be set before opening, because the buttons are shown or hidden by level at that
        // time.
        rt::app().registeredLevel = Value(level);
        rt::ui::runScript([] { rt::ui::open("w_query"); });
        return *rt::ui::find<query::QueryWindow>("w_query");
    }
};

TEST_F(EarlierState, IsAConfigurationOfTheSameWindow) {
    exec("UPDATE gljg SET unit_code = '', unit_djbz = '1'");
    record("2003000001", "1", "甲");
    record("2003000002", "2", "乙");
    const std::string ini = rt::app().appFolder + "vorn7.INI";
    rt::ini::setProfileString(ini, "sjdr", "sjdrid", "1");
    auto& q = open("2");
    EXPECT_EQ(rt::ini::profileString(ini, "sjdr", "lauto", ""), "1") << "its own file";
    EXPECT_EQ(q.is_zblb, "1");
    EXPECT_TRUE(q.cb_4->visible());
    rt::ui::runScript([&] {
        // The year is set from code, so the change handler is called by hand before the retrieve
        // button is used.
        q.dw_yy.setItem(1, "yyear", Value("2003"));
        q.year_itemchanged();
        q.cb_find->userClick();
    });
    EXPECT_EQ(q.dw_1.rowCount(), 1);
    EXPECT_EQ(q.dw_1.dataObject(), "d_vorn_all");
    // The detail view may not be registered in the program under test. In that case the double
    // click must end in a message instead of a window.
    const bool detail = rt::ui::isRegistered("w_query_detail");
    std::string shownKind;
    // Notes the kind and the number the view was given, then closes it. The parameter is read
    // first because the window may be gone after closing.
    auto seen = [&](rt::ui::Window& d) {
        if (const auto* parm = std::any_cast<common::str_parm>(&d.powerObjectParm()))
            shownKind = parm->section_title + "/" + parm->registration_number;
        d.closeWindow();
    };
    if (detail)
        ui.onModal("w_query_detail", seen);
    else
        ui.expectMessage("系统提示信息", "该功能尚未提供。");
    rt::ui::runScript([&] { q.dw_1.userDoubleClickItem(1, 1); });
    // A view opened as a dialog was already handled by the modal callback. One that stays open is
    // found here and treated the same way.
    if (rt::ui::Window* d = rt::ui::find("w_query_detail")) rt::ui::runScript([&] { seen(*d); });
    EXPECT_EQ(q.is_zblb, "1") << "the window's kind stays";
    if (detail) EXPECT_EQ(shownKind, "1/2003000001");
    ui.expectMessage("系统提示信息", "是否真要对窗口中所选成果重新赋值？", 1);
    ui.expectModal("w_djhmax_qr", [](rt::ui::Window& w) {
        auto& d = dynamic_cast<common::w_djhmax_qr&>(w);
        d.cb_1.userClick();
    });
    rt::ui::runScript([&] { q.cb_4->userClick(); });
    // The proposed number is confirmed unchanged and becomes 0001, with Y as the letter for kind
    // 1. The registration date stays null, because registrationDateSwitch is off.
    EXPECT_EQ(value("SELECT item_120, item_121 FROM vorn WHERE item_4 = '2003000001'"), "2003Y0001|~");
}

}  // namespace
