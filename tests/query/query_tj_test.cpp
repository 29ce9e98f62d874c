/*
 * Runs the statistics window over a few records and compares its count table, messages, saved
 * files and print jobs with exact texts. Records are inserted first; openStatistics then opens
 * w_query, retrieves 2008 and starts the statistics from there, since they count what the query
 * window holds. A row item, if wanted a column item with its chooser, and a click on cb_tj fill
 * dw_tj, which table() turns into text. Expected messages and modals are announced before the
 * action that raises them. A second fixture retrieves the code tables of the starter database
 * directly.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "common/structures.h"
#include "common/w_saveas.h"
#include "printing/w_print_page.h"
#include "query/w_query_tj.h"
#include "query/w_select_bl.h"
#include "runtime/dw/dataobject.h"
#include "runtime/files.h"
#include "runtime/strings.h"
#include "runtime/structures.h"
#include "runtime/ui/registry.h"
#include "tests/query/query_fixture.h"
#include "tests/support/files.h"

namespace {

using querytest::QueryTest;
using rt::Value;
using vorn::test::act;

// Null reads "~", so an empty cell and a cell with empty text stay different in the comparisons.
std::string cell(const rt::dw::DataWindow& dw, long row, const char* column) {
    const Value v = dw.getItemString(row, column);
    return v.isNull() ? "~" : v.toString();
}

// The statistics over a small set of items: industries (a code list), unit attributes, a sum
// item over two amounts, the persons' ages and titles.
class QueryStatistics : public QueryTest {
protected:
    QueryStatistics() {
        // dmb names the DataWindow object that lists the codes of an item, and xh gives the order
        // in the boxes. Items with d_tjcdxx take their codes from cdxx_zd under their own name.
        exec(
            "INSERT INTO zdxx (zddm, zdmc, zbmc, xh, dmb) VALUES "
            "('item_125', '应用行业', '应用行业', 1, 'd_cdxx_hy1'), "
            "('item_62', '单位属性', '单位属性', 2, 'd_cdxx_zd_item_62'), "
            "('sl_je', '经费', '经费', 3, 'd_tjcdxx'), "
            "('item_21_l', '评价方式（软科学）', '评价方式', 4, 'd_cdxx_zd_item_21_l'), "
            "('item_182', '研制人年龄', '研制人年龄', 5, 'd_tjcdxx'), "
            "('item_126', '课题来源', '课题来源', 6, 'd_ktly_gjjh'), "
            "('sl_rs', '人数', '人数', 7, 'd_tjcdxx')");
        exec(
            "INSERT INTO cdxx_hy (xxdm, xxmc, endlevel, xxjb) VALUES ('01', '农业', 0, 1), ('02', '采矿业', "
            "0, 1), "
            "('03', '制造业', 0, 1)");
        // For sl_je the codes are themselves column names: item_151 and item_45 are the amounts to
        // sum, in xh order.
        exec(
            "INSERT INTO cdxx_zd (zddm, xxdm, xxmc, endlevel, xh) VALUES "
            "('sl_je', 'item_151', '投入经费', 0, 1), ('sl_je', 'item_45', '知识产权数', 0, 2), "
            "('item_62', '1', '独立科研机构', 0, 1), ('item_62', '3', '企业', 0, 3), "
            "('item_41_3', '1', '国有企业', 0, 1), ('item_163', '1', '是', 0, 1), ('item_163', '0', '否', 0, "
            "2)");
        for (int g = 1; g <= 6; ++g)
            exec("INSERT INTO cdxx_zd (zddm, xxdm, xxmc, endlevel, xh) VALUES ('item_182', ?, ?, 0, ?)",
                 {Value(std::to_string(g)), Value("年龄组" + std::to_string(g)), Value(g)});
        exec(
            "INSERT INTO cdxx_ktly (xxdm, xxmc, endlevel, xxjb) VALUES ('01', '国家科技计划', 0, 1), "
            "('05', '部门基金', 0, 1)");
        exec(
            "INSERT INTO cdxx_zd (zddm, xxdm, xxmc, endlevel, xh) VALUES ('item_140', '2', '攀登计划', 0, "
            "1)");
    }

    // Values come in the order item_4, item_125, item_151, item_62, item_41_3, item_163, item_121,
    // item_126, item_140. "~" stands for null.
    void records(const std::vector<std::vector<std::string>>& rows) {
        for (const auto& r : rows)
            exec(
                "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_125, item_151, item_62, "
                "item_41_3, "
                "item_163, item_121, item_126, item_140) VALUES (?, '310', '1', '成果', ?, ?, ?, ?, ?, ?, ?, "
                "?)",
                [&] {
                    rt::db::Params p;
                    for (const auto& v : r) p.push_back(v == "~" ? Value() : Value(v));
                    // Short rows are filled up with nulls to the nine placeholders, so a test
                    // lists values just as far as the last one it needs.
                    p.resize(9);
                    return p;
                }());
    }

    query::w_query_tj& openStatistics() {
        // openQuery and retrieve come before the click because the statistics work on the rows
        // already retrieved. Records inserted after this point would not be counted.
        auto& q = openQuery();
        retrieve("2008", "2008");
        click(q.cb_tj);
        auto* w = rt::ui::find<query::w_query_tj>("w_query_tj");
        // Throws instead of using an assertion, as the function has to return a reference and
        // gtest's fatal assertions need a void function.
        if (!w) throw std::runtime_error("w_query_tj did not open");
        return *w;
    }

    // Positions are 1-based, so 0 means that no entry has this column.
    static int entry(const rt::ui::DropDownListBox& list, const std::string& column) {
        for (int i = 1; i <= list.totalItems(); ++i)
            if (query::splitItemEntry(list.itemText(i)).column == column) return i;
        return 0;
    }
    void chooseRow(query::w_query_tj& w, const std::string& column) {
        act([&] { w.ddlb_zl.userSelect(entry(w.ddlb_zl, column)); });
    }
    // The column item with the chooser's rows picked (all when `rows` is empty).
    void chooseColumn(query::w_query_tj& w, const std::string& column, std::vector<long> rows = {}) {
        // The chooser opens while the column item is being selected, so its handler must be ready
        // before the selection below.
        ui.expectModal("w_select_bl", [rows](rt::ui::Window& c) {
            auto& s = dynamic_cast<query::w_select_bl&>(c);
            for (long r : rows) {
                // Ctrl adds the clicked row to the selection, where a plain click could drop the
                // earlier ones. It is released after each click so that no later click in the test
                // sees it held.
                rt::ui::setKeyDown(rt::ui::Key::Ctrl, true);
                s.dw_1.userClickItem(r, 1);
                rt::ui::setKeyDown(rt::ui::Key::Ctrl, false);
            }
            s.cb_ok.userClick();
        });
        act([&] { w.ddlb_bl.userSelect(entry(w.ddlb_bl, column)); });
    }

    // The rows of the count table: caption, then the cells shown.
    static std::vector<std::string> table(const query::w_query_tj& w) {
        // The number of blN cells comes from dw_bl, which holds one row per column of the table. A
        // row reads like "01|  农业|1   ": captions start with two spaces and counts end with three.
        std::vector<std::string> out;
        for (long r = 1; r <= w.dw_tj.rowCount(); ++r) {
            std::string line = cell(w.dw_tj, r, "xxdm") + "|" + cell(w.dw_tj, r, "zl");
            for (long j = 1; j <= w.dw_bl.rowCount(); ++j)
                line += "|" + cell(w.dw_tj, r, ("bl" + std::to_string(j)).c_str());
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(QueryStatistics, ListsTheItemsOfTheFieldTableAndThePersonEntries) {
    records({{"2008000001", "01;"}});
    auto& w = openStatistics();
    // Seven rows of zdxx and one person entry added at the end: names in the row list, ranks in
    // the column list.
    ASSERT_EQ(w.ddlb_zl.totalItems(), 8);
    EXPECT_EQ(w.ddlb_zl.itemText(1), "应用行业" + std::string(30, ' ') + "/item_125&d_cdxx_hy1");
    // The field table has item_21_l, but the entry carries the column item_21: the ending _l is
    // dropped while the code table keeps its full name.
    EXPECT_EQ(w.ddlb_zl.itemText(4),
              "评价方式（软科学）" + std::string(30, ' ') + "/item_21&d_cdxx_zd_item_21_l");
    EXPECT_EQ(w.ddlb_zl.itemText(8), "研制人姓名" + std::string(30, ' ') + "/item_180&d_cdxx_name");
    EXPECT_EQ(w.ddlb_bl.itemText(8), "研制人排名" + std::string(30, ' ') + "/item_187&d_cdxx_sort");
    EXPECT_EQ(w.ddlb_zl.text(), "");
    EXPECT_EQ(w.ddlb_bl.text(), "");
    EXPECT_EQ(w.wf_build_select(w.dw_tj), "Select zl from vorn_cxtj");
    // The label ends at the first slash and the column at the ampersand. A slash inside the label
    // therefore moves the cut: the rest of the label, the spaces and the second slash land in the
    // column part.
    const query::ItemEntry e = query::splitItemEntry("a/b  " + std::string(30, ' ') + "/item_3&d_x");
    EXPECT_EQ(e.label, "a");
    EXPECT_EQ(e.column, "b  " + std::string(30, ' ') + "/item_3");
    EXPECT_EQ(e.table, "d_x");
}

TEST_F(QueryStatistics, RefusesTheCombinationsThatCannotBeCounted) {
    records({{"2008000001", "01;"}});
    auto& w = openStatistics();
    ui.expectMessage("错误", "主栏不能为空值！");
    click(w.cb_tj);
    chooseRow(w, "item_180");
    // Closing the chooser without a choice still leaves item_125 selected in the column box, which
    // the two refusals that follow depend on.
    ui.expectModal("w_select_bl", [](rt::ui::Window& c) { c.closeWindow(); });
    act([&] { w.ddlb_bl.userSelect(entry(w.ddlb_bl, "item_125")); });
    ui.expectMessage("选择错误", "研制人姓名与研制人排名，只能有这一种组合！");
    click(w.cb_tj);
    chooseRow(w, "item_125");
    ui.expectMessage("选择错误", "主栏和宾栏不能相同！");
    click(w.cb_tj);
    // The same refusal from the other side: ranks as columns with a row item other than the names.
    ui.expectModal("w_select_bl", [](rt::ui::Window& c) { c.closeWindow(); });
    act([&] { w.ddlb_bl.userSelect(entry(w.ddlb_bl, "item_187")); });
    ui.expectMessage("选择错误", "研制人姓名与研制人排名，只能有这一种组合！");
    click(w.cb_tj);
    // Two numeric items: refused after the progress showed; the window is usable again.
    chooseRow(w, "sl_je");
    chooseColumn(w, "sl_rs");
    ui.expectMessage("选择错误", "主栏和宾栏不能同为数字项统计！");
    click(w.cb_tj);
    EXPECT_FALSE(w.dw_tj.hasDefinition());
    EXPECT_FALSE(w.st_3.visible());
    // The run disables its buttons while it works, so a refusal in the middle has to enable them
    // again.
    for (auto* b : {&w.cb_help, &w.cb_exit, &w.cb_print, &w.cb_1, &w.cb_tj})
        EXPECT_TRUE(b->enabled()) << b->name();
    EXPECT_EQ(ui.prints().size(), 0u);
}

TEST_F(QueryStatistics, CountsEachCodeOfAListAndSortsByCode) {
    records({{"2008000001", "01;03;"}, {"2008000002", "03"}, {"2008000003", "02;"}, {"2008000004", "99;"}});
    auto& w = openStatistics();
    chooseRow(w, "item_125");
    click(w.cb_tj);
    // Code 03 is counted in the first two records, with or without the closing semicolon, giving
    // 2. Code 99 is not in the code table and gets no row.
    EXPECT_EQ(table(w), (std::vector<std::string>{"01|  农业|1   ", "02|  采矿业|1   ", "03|  制造业|2   "}));
    // Without a column item the table still has one column, the total.
    EXPECT_EQ(w.dw_bl.rowCount(), 1);
    EXPECT_EQ(w.dw_tj.objectText("bl1_t"), "合    计");
    EXPECT_EQ(w.dw_tj.objectText("zl_t"), "应用行业");
    EXPECT_EQ(w.dw_tj.objectText("title"), "\n按应用行业分类统计\n");
    EXPECT_FALSE(w.dw_tj.objectVisible("bl2"));
    // describe answers "!" for an object that doesn't exist, so this tells whether the unit text
    // was removed.
    EXPECT_EQ(w.dw_tj.describe("jldw.x"), "!") << "counts carry no unit";
    // The last number shown equals the records read, 4, including the one with the unknown code.
    EXPECT_EQ(w.lastProgress(), "正在统计，请稍候:4");
    EXPECT_FALSE(w.st_3.visible());
    // The end of the run fits the title to the last heading with the margin.
    const long right =
        rt::str::integer(w.dw_tj.describe("bl1_t.x")) + rt::str::integer(w.dw_tj.describe("bl1_t.width"));
    // The title reaches to the right edge of the last heading plus 5.
    EXPECT_EQ(w.dw_tj.describe("title.width"), std::to_string(right + 5));
    EXPECT_EQ(w.wf_build_select(w.dw_bl), "Select zl,bl1 from vorn_cxtj");
    // A new choice empties the table.
    act([&] { w.ddlb_zl.userSelect(entry(w.ddlb_zl, "item_62")); });
    EXPECT_FALSE(w.dw_tj.hasDefinition());
}

TEST_F(QueryStatistics, ARunAfterTheQueryWindowClosedCountsNothingAndSaysSo) {
    records({{"2008000001", "01;"}});
    auto& w = openStatistics();
    // The statistics window stays open and can still be worked, but the rows it would count went
    // with w_query.
    rt::ui::close("w_query");
    chooseRow(w, "item_125");
    ui.expectMessage("错误", "数据查询窗口已经关闭，不能统计！");
    click(w.cb_tj);
    EXPECT_EQ(w.dw_tj.rowCount(), 0);
    EXPECT_FALSE(w.st_3.visible());
    EXPECT_TRUE(w.cb_tj.enabled());
}

TEST_F(QueryStatistics, SumsANumericRowItemInTheOrderOfItsColumns) {
    records({{"2008000001", "01;", "12.5"}, {"2008000002", "03", "~"}});
    auto& w = openStatistics();
    chooseRow(w, "sl_je");
    click(w.cb_tj);
    // The null in the second record adds nothing, so the sum stays 12.50. item_45 is never filled,
    // yet its row appears with 0.00: sums keep their empty rows, unlike counts.
    EXPECT_EQ(table(w),
              (std::vector<std::string>{"item_151|  投入经费|12.50   ", "item_45|  知识产权数|0.00   "}));
    EXPECT_NE(w.dw_tj.describe("jldw.x"), "!") << "sums keep their unit";
    // Under a code column item, each record adds its amount in the cells of its codes.
    chooseColumn(w, "item_125", {1, 3});
    // Chooser rows 1 and 3 are the codes 01 and 03, so bl2 is 制造业. The 12.5 belongs to the record
    // with 01 and falls into bl1; the record with 03 has a null amount and leaves bl2 at 0.00.
    click(w.cb_tj);
    EXPECT_EQ(w.dw_tj.objectText("bl2_t"), "制造业");
    EXPECT_EQ(table(w), (std::vector<std::string>{"item_151|  投入经费|12.50   |0.00   ",
                                                  "item_45|  知识产权数|0.00   |0.00   "}));
}

TEST_F(QueryStatistics, UnitAttributesAndProjectSourcesCountTheirDerivedCodes) {
    // Derived codes extend a stored one. Unit kind 3 with item_41_3 = 1 also counts as 31, and
    // with item_163 = 1 as 300; item_163 = 0 counts as 000, even when the unit kind is null. Kind
    // 1 gets neither extension. Project source 01 with item_140 = 2 also counts as 012, but with
    // 05 alone item_140 is ignored. Rows sort as text, so 300 stands before 31.
    struct Case {
        const char* row;
        std::vector<std::string> record;
        std::vector<std::string> counted;
    } cases[] = {
        {"item_62",
         {"2008000001", "~", "~", "3", "1", "1"},
         {"3|  企业|1   ", "300|  科研机构转制|1   ", "31|  国有企业|1   "}},
        {"item_62",
         {"2008000001", "~", "~", "3", "1", "0"},
         {"000|  非转制|1   ", "3|  企业|1   ", "31|  国有企业|1   "}},
        {"item_62", {"2008000001", "~", "~", "1", "1", "1"}, {"1|  独立科研机构|1   "}},
        {"item_62", {"2008000001", "~", "~", "~", "~", "0"}, {"000|  非转制|1   "}},
        {"item_126",
         {"2008000001", "~", "~", "~", "~", "~", "~", "01;05;", "2"},
         {"01|  国家科技计划|1   ", "012|  攀登计划|1   ", "05|  部门基金|1   "}},
        {"item_126", {"2008000001", "~", "~", "~", "~", "~", "~", "05;", "2"}, {"05|  部门基金|1   "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counted.front());
        // The six cases share one database, so the record of the previous case has to go before
        // the next is inserted under the same number.
        exec("DELETE FROM vorn");
        records({c.record});
        auto& w = openStatistics();
        chooseRow(w, c.row);
        click(w.cb_tj);
        EXPECT_EQ(table(w), c.counted);
        // Closes both windows, so the next case opens and retrieves them anew instead of meeting
        // the old rows.
        rt::ui::closeAll();
    }
}

TEST_F(QueryStatistics, PersonModeCountsAgeGroupsAndRanks) {
    records({{"2008000001", "01;", "~", "~", "~", "~", "2008-03-01"}});
    exec(
        "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180, item_182) VALUES "
        "('2008000001', '310', 1, '张三', '1960.05.01'), ('2008000001', '310', 2, '李四', '1987.01.01'), "
        "('2008000001', '310', 16, '王五', '1947.01.01'), ('2008000001', '310', 17, '张三', NULL)");
    auto& w = openStatistics();
    chooseRow(w, "item_182");
    click(w.cb_tj);
    // Four persons but three counts: the one without a birth date falls into no age group.
    EXPECT_EQ(table(w),
              (std::vector<std::string>{"2|  年龄组2|1   ", "4|  年龄组4|1   ", "6|  年龄组6|1   "}));
    EXPECT_EQ(cell(w.dw_cgwcr, 4, "jlh"), "1") << "one record, one number";
    // The names against the ranks: 16 and 17 both count as 16.
    chooseRow(w, "item_180");
    // Picking no rows in the chooser takes them all, here the 16 ranks.
    chooseColumn(w, "item_187");
    click(w.cb_tj);
    EXPECT_EQ(w.dw_bl.rowCount(), 16);
    EXPECT_EQ(w.dw_tj.objectText("bl16_t"), "第16名及以后");
    // Builds the expected row of one name from the ranks it should be counted under. For 张三 with
    // {1, 16} the cells 1 and 16 read "1" and the other fourteen are null, not 0.
    auto line = [](const std::string& name, std::vector<int> ranks) {
        std::string l = name + "|  " + name;
        for (int j = 1; j <= 16; ++j) {
            int n = 0;
            for (int r : ranks) n += r == j;
            l += n ? "|" + std::to_string(n) + "   " : std::string("|~");
        }
        return l;
    };
    std::vector<std::string> t = table(w);
    // Both sides are sorted because the order of Chinese names depends on the collation, which is
    // not what this test checks.
    std::sort(t.begin(), t.end());
    std::vector<std::string> want = {line("张三", {1, 16}), line("李四", {2}), line("王五", {16})};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(t, want);
}

TEST_F(QueryStatistics, TheChooserTakesAtMostTwentyValuesInCodeOrder) {
    // Codes x101 to x121 join the three from the fixture: 24 values, over the limit of 20.
    for (int i = 1; i <= 21; ++i)
        exec("INSERT INTO cdxx_hy (xxdm, xxmc, endlevel, xxjb) VALUES (?, ?, 0, 1)",
             {Value("x" + std::to_string(100 + i)), Value("行业" + std::to_string(i))});
    records({{"2008000001", "01;"}});
    auto& w = openStatistics();
    chooseRow(w, "item_62");
    // Nothing selected among 24 values: all count as chosen, refused; then three chosen.
    ui.expectModal("w_select_bl", [this](rt::ui::Window& c) {
        auto& s = dynamic_cast<query::w_select_bl&>(c);
        EXPECT_EQ(s.dw_1.rowCount(), 24);
        // The refusal must leave the chooser open with its rows, since the following clicks go on
        // in the same window.
        ui.expectMessage("系统提示", "所选择的宾栏项目超过了20个，不能继续！");
        s.cb_ok.userClick();
        EXPECT_EQ(s.dw_1.rowCount(), 24);
        s.cb_all.userClick();
        s.cb_none.userClick();
        // A click on row 5 sets the anchor, and the Shift click on row 3 selects upwards from
        // there: rows 3 to 5, that is 03, x101 and x102. The anchor stays at 5, so a further Shift
        // click would still start from it.
        s.dw_1.userClickItem(5, 1);
        rt::ui::setKeyDown(rt::ui::Key::Shift, true);
        s.dw_1.userClickItem(3, 1);
        rt::ui::setKeyDown(rt::ui::Key::Shift, false);
        EXPECT_EQ(s.il_anchor_row, 5);
        s.cb_ok.userClick();
    });
    act([&] { w.ddlb_bl.userSelect(entry(w.ddlb_bl, "item_125")); });
    ASSERT_EQ(w.dw_bl.rowCount(), 3);
    // The columns come in code order, not in the order of the clicks, which went from row 5 to row
    // 3.
    EXPECT_EQ(cell(w.dw_bl, 1, "xxdm"), "03");
    EXPECT_EQ(cell(w.dw_bl, 3, "xxdm"), "x102");
}

TEST_F(QueryStatistics, SavesTheShownColumnsAndPrintsThroughTheDialog) {
    records({{"2008000001", "01;03;"}, {"2008000002", "03"}});
    auto& w = openStatistics();
    chooseRow(w, "item_125");
    click(w.cb_tj);
    // Answers the save dialog: type "0" presses cb_2 to leave without saving, and other types fill
    // in the fields and press cb_1. The caller announces the message it expects beforehand;
    // leaving the dialog raises none.
    auto save = [&](const std::string& file, const std::string& type, const std::string& headings) {
        ui.expectModal("w_saveas", [=](rt::ui::Window& d) {
            auto& s = dynamic_cast<common::w_saveas&>(d);
            if (type == "0") return s.cb_2.userClick();
            s.sle_filename.setText(file);
            s.file_type_name = type;
            s.headings_flag = headings;
            s.cb_1.userClick();
        });
        click(w.cb_1);
    };
    ui.expectMessage("错误!", "文件子目录或文件名输入不正确!");
    save("", "Excel!", "true");
    ui.expectMessage("错误!", "文件子目录或文件名输入不正确!");
    // A folder that doesn't exist gets the same message as an empty name.
    save(folder.file("no/such/t.xls"), "Excel!", "true");
    save("t.xls", "0", "");
    ui.expectMessage("完成!", "存贮完成!");
    save("t.txt", "Text!", "true");
    // The heading line uses the column names zl and bl1, not the captions shown on screen, and the
    // cells keep their padding. 采矿业 has no records and so no line.
    EXPECT_EQ(vorn::test::utf8(vorn::test::readFile(folder.file("t.txt"))),
              "zl\tbl1\r\n  农业\t1   \r\n  制造业\t2   \r\n");
    ui.expectMessage("完成!", "存贮完成!");
    save("t.xls", "excel!", "true");
    ui.expectMessage("完成!", "存贮完成!");
    save("t.dbf", "dBASE3!", "false");
    // The workbook is read back with an independent library where Python has it; otherwise this
    // check is left out and the test still passes. Three rows are the heading and two codes, and
    // the indexes start at 0, so cell (2, 1) is the count for 制造业.
    if (vorn::test::havePython("xlrd"))
        EXPECT_EQ(vorn::test::python(
                      "import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                      "print(s.nrows, s.ncols, s.cell_value(0, 1), s.cell_value(2, 0), s.cell_value(2, 1))",
                      {folder.file("t.xls")}),
                  "3 2 bl1   制造业 2   \n");
    // Without headings the dBASE file still has its field names, as the format stores them in its
    // header. Names are put in upper case and values stripped, because neither case nor padding
    // matters here.
    if (vorn::test::havePython("dbfread"))
        EXPECT_EQ(vorn::test::python(
                      "import sys, dbfread; t = dbfread.DBF(sys.argv[1], encoding='gbk'); "
                      "print([f.upper() for f in t.field_names], [r[t.field_names[1]].strip() for r in t])",
                      {folder.file("t.dbf")}),
                  "['ZL', 'BL1'] ['1', '2']\n");
    // Print: 0 copies prints nothing; the dialog's file goes to the application folder.
    auto answer = [&](const std::string& copies, const std::string& file) {
        ui.expectModal("w_print_page", [=](rt::ui::Window& d) {
            auto& p = dynamic_cast<printing::w_print_page&>(d);
            p.attribute.copies = copies;
            p.attribute.filename = file;
            p.cb_print.userClick();
        });
    };
    answer("0", "");
    click(w.cb_print);
    EXPECT_EQ(ui.prints().size(), 0u);
    // The blanks after the name must be cut off, or the file found below would have a different
    // name.
    answer("1", "report1.prn    ");
    click(w.cb_print);
    ASSERT_EQ(ui.prints().size(), 1u);
    EXPECT_EQ(ui.prints()[0].target, rt::ui::PrintTarget::File);
    EXPECT_EQ(ui.prints()[0].file, folder.file("report1.prn"));
    EXPECT_NE(ui.prints()[0].text.find("按应用行业分类统计"), std::string::npos) << ui.prints()[0].text;
    EXPECT_NE(ui.prints()[0].text.find("制造业"), std::string::npos);
}

TEST_F(QueryStatistics, PreviewZoomAndPagingSetTheirButtons) {
    records({{"2008000001", "01;03;"}});
    auto& w = openStatistics();
    chooseRow(w, "item_125");
    click(w.cb_tj);
    click(w.cb_preview);
    // Preview and its cancel button exclude each other: entering one state disables its own button
    // and enables the other.
    EXPECT_TRUE(w.dw_tj.printSettings().preview);
    EXPECT_FALSE(w.cb_preview.enabled());
    EXPECT_TRUE(w.cb_cancel_preview.enabled());
    act([&] {
        w.sle_factor.userType("150");
        w.sle_factor.userKey(rt::ui::Key::Enter);
    });
    EXPECT_EQ(w.dw_tj.printSettings().zoom, 150);
    // Text that is no number must leave the zoom at 150 instead of turning into 0.
    act([&] {
        w.sle_factor.userType("abc");
        w.sle_factor.userKey(rt::ui::Key::Enter);
    });
    EXPECT_EQ(w.dw_tj.printSettings().zoom, 150);
    // Jumping to the end disables the buttons that lead further on; going to the first page
    // reverses that for cb_first and cb_prior.
    click(w.cb_end);
    EXPECT_FALSE(w.cb_end.enabled());
    EXPECT_FALSE(w.cb_next.enabled());
    EXPECT_TRUE(w.cb_first.enabled());
    click(w.cb_first);
    EXPECT_FALSE(w.cb_first.enabled());
    EXPECT_FALSE(w.cb_prior.enabled());
    EXPECT_TRUE(w.cb_next.enabled());
    click(w.cb_cancel_preview);
    EXPECT_FALSE(w.dw_tj.printSettings().preview);
    EXPECT_TRUE(w.cb_preview.enabled());
}

}  // namespace

namespace {

// Every code table the starter field table names, and those the run and the chooser use
// themselves, retrieves as the statistics retrieve it: code first, name second, with at most
// the one argument it is given; the chooser lists them to pick from, so no cell takes an edit.
class StatisticsCodeTables : public vorn::test::FolderTest {
protected:
    // Uses the starter database with its delivered code tables, where the tests above fill an
    // empty schema with a few codes of their own.
    StatisticsCodeTables()
        : FolderTest({.database = vorn::test::Database::Starter,
                      .registration = vorn::test::Registration::Agency}) {}
};

TEST_F(StatisticsCodeTables, EachRetrievesWithTheArgumentItIsGiven) {
    // Pairs of code table and retrieval argument, where an empty text means a call without
    // argument. These nine are listed by hand; the rest are read from the field table.
    std::vector<std::pair<std::string, std::string>> tables = {
        {"d_cdxx_name", ""}, {"d_cdxx_sort", ""},     {"d_cdxx_xkfl", "item_15"},
        {"d_cdxx_dqdm", ""}, {"d_cdxx_dqdm1", ""},    {"d_dwsx_qyjjlx", ""},
        {"d_ktly_gjjh", ""}, {"d_ktly_gjjh_new", ""}, {"d_tjcdxx", "item_181"}};
    auto cursor = sqlca().open("SELECT zddm, dmb FROM zdxx WHERE dmb IS NOT NULL ORDER BY xh");
    ASSERT_TRUE(cursor);
    std::vector<Value> row;
    while (cursor->fetch(row) == 0) {
        std::string column = rt::str::trim(row[0].toString());
        // Cuts the same ending as the item lists do, so item_21_l is retrieved with item_21. The
        // length test keeps size() - 2 from wrapping around on a name shorter than two characters.
        if (column.size() > 2 && column.compare(column.size() - 2, 2, "_l") == 0)
            column.resize(column.size() - 2);
        // The regions are read without argument, by the chooser and by the run alike.
        tables.emplace_back(row[1].toString(), row[1].toString() == "d_cdxx_dqdm" ? "" : column);
    }
    // Nine entries are fixed, so at least 22 must have come from the field table. Without this
    // check an empty zdxx would let the loop pass almost unused.
    ASSERT_GT(tables.size(), 30u);
    for (const auto& [name, column] : tables) {
        SCOPED_TRACE(name + " " + column);
        rt::dw::DataStore ds;
        // The object has to be set before the connection, columns and arguments can be used; the
        // assertion stops here because the later checks would say nothing without a definition.
        ASSERT_EQ(ds.setDataObject(name), 1);
        ds.setTransObject(sqlca());
        EXPECT_EQ(ds.columnName(1), "xxdm");
        EXPECT_EQ(ds.columnName(2), "xxmc");
        EXPECT_LE(ds.definition().arguments.size(), 1u);
        for (const auto& c : ds.definition().columns) EXPECT_TRUE(!c.visible || c.protect) << c.name;
        // d_cdxx_dqdm1 declares an argument although it is retrieved below without one, so it is
        // named here separately.
        if (!column.empty() || name == "d_cdxx_dqdm1") EXPECT_EQ(ds.definition().arguments.size(), 1u);
        const long n = column.empty() ? ds.retrieve() : ds.retrieve(column);
        // A negative result is a failed retrieval, while 0 is merely an empty table. The next
        // check asks for rows as well, except from d_cdxx_name and d_cdxx_dqdm1, which may be
        // empty here.
        EXPECT_GE(n, 0) << ds.lastError();
        if (name != "d_cdxx_name" && name != "d_cdxx_dqdm1") EXPECT_GT(ds.rowCount(), 0);
    }
}

}  // namespace
