// The project summary saved for Excel and the achievement bulletin written from the query's
// result list: the criteria, names in place of codes, the caption row, the bulletin's blocks
// and its GBK line cutting.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "printing/w_achievesum.h"
#include "printing/w_gen_gbtxtnew.h"
#include "runtime/app.h"
#include "runtime/gbk.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "tests/printing/printing_fixture.h"
#include "tests/printing/query_standin.h"
#include "tests/support/files.h"

namespace {

using printing::w_achievesum;
using printing::w_gen_gbtxtnew;
using printingtest::PrintingTest;
using printingtest::query_standin;

// Covers two exports: the project summary, generated into a list by w_achievesum and saved as
// xmhz.xls, and the achievement bulletin, written to cggb.txt by w_gen_gbtxtnew. Two fixtures add
// rows for the edge cases to the base records and open their window through window(). Tests state
// the expected message before the click that raises it. The summary takes two steps, cb_1 to
// generate and cb_2 to save, while the bulletin's cb_1 writes the file directly. Bulletin tests
// must prepare rows and chosen fields before window(), because the query list is read as it opens.
class Summary : public PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        // Code 110 has a name, 数学, whereas the 999 given to the second record below has none and
        // must come out empty.
        exec(
            "UPDATE vorn SET item_15 = '110', item_128 = '省科技厅', item_41 = '陈志强', item_41_2 = '020-1'"
            " WHERE item_4 = '2007000001'");
        exec("UPDATE vorn SET item_15 = '999', item_9 = '某大学' WHERE item_4 = '2007000002'");
        // Two records dated 2008 beside the two of 2007, so that year and date limits have
        // something to separate.
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_9, item_121) VALUES"
            " ('2008000001', '440', '1', '新型水稻育种技术', '农科院', '2008-05-01'),"
            " ('2008000002', '440', '1', '果蔬保鲜技术', '农科院', '2008-06-01')");
        // For 2008000001 the list grows from nothing to 刘备, then 刘备; and finally 刘备;;关羽. For
        // 2008000002 the null second name wipes out 张飞 as well.
        exec(
            "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES ('2008000001', '440', 1, ''),"
            " ('2008000001', '440', 2, '刘备'), ('2008000001', '440', 3, ''), ('2008000001', '440', 4, "
            "'关羽'),"
            " ('2008000002', '440', 1, '张飞'), ('2008000002', '440', 2, NULL)");
    }
    w_achievesum& window() { return *dynamic_cast<w_achievesum*>(rt::ui::open("w_achievesum")); }
    std::vector<std::string> column(w_achievesum& w, const char* name) {
        std::vector<std::string> out;
        // Rows count from 1 up to and including rowCount; an empty list gives an empty vector,
        // which the criteria without a match expect.
        for (long r = 1; r <= w.dw_1.rowCount(); ++r) out.push_back(cell(w, r, name));
        return out;
    }
    // Hides PrintingTest::cell, which takes a paged_form, and keeps its "~" for null.
    std::string cell(w_achievesum& w, long r, const char* name) {
        const rt::Value v = w.dw_1.getItemString(r, name);
        return v.isNull() ? "~" : v.toString();
    }
};

TEST_F(Summary, TheCriteriaKeepTheRecordsTheyName) {
    struct Case {
        const char* wcdw;
        const char* tjdw;
        const char* date1;
        const char* date2;
        const char* year1;
        const char* year2;
        std::vector<std::string> kept;
    };
    // Blank-only fields set no limit, and a unit matches on part of its name, as 研究 finds 某研究所.
    // The quote in 某'所 has to arrive as plain text: the run ends normally with no rows. Date
    // limits include their own day, so an end of 2008-05-01 keeps 2008000001, and a record without
    // a date drops out. An open end is allowed, as in the last case.
    const Case cases[] = {
        {"  ", "", " ", "", "", "", {"2007000001", "2007000002", "2008000001", "2008000002"}},
        {"研究", "", "", "", "", "", {"2007000001"}},
        {"", "科技厅", "", "", "", "", {"2007000001"}},
        {"无此单位", "", "", "", "", "", {}},
        {"某'所", "", "", "", "", "", {}},
        {"", "", "", "", "2008", "2008", {"2008000001", "2008000002"}},
        {"", "", "2007-03-01", "2008-05-01", "", "", {"2007000001", "2008000001"}},
        {"农科院", "", "2008-05-02", "", "2007", "", {"2008000002"}},
    };
    auto& w = window();
    for (const Case& c : cases) {
        // One window serves all the cases, so all six fields are set again to clear what the
        // previous case left.
        w.sle_wcdw.setText(c.wcdw);
        w.sle_tjdw.setText(c.tjdw);
        w.sle_djdate1.setText(c.date1);
        w.sle_djdate2.setText(c.date2);
        w.sle_year1.setText(c.year1);
        w.sle_year2.setText(c.year2);
        // The same message is expected when no record matches.
        ui.expectMessage("系统提示信息", "项目汇总表生成完毕！");
        w.cb_1.userClick();
        EXPECT_EQ(column(w, "item_4"), c.kept) << w.criteria();
        // Saving must be switched off again when a run without rows follows one that had some.
        EXPECT_EQ(w.cb_2.enabled(), !c.kept.empty()) << w.criteria();
    }
}

TEST_F(Summary, AReadThatFailsIsSaidInsteadOfTheSummary) {
    // Renaming a table makes its read fail; the two tables stand for two different reads of one
    // summary.
    for (const char* table : {"cdxx_xkfl", "cgwcr"}) {
        SCOPED_TRACE(table);
        exec(std::string("ALTER TABLE ") + table + " RENAME TO kept");
        auto& w = window();
        // Accepts whatever comes, because the text after the fixed first line is not pinned down;
        // the rfind below at position 0 tests that the message begins with that line.
        ui.expectAnyMessage();
        w.cb_1.userClick();
        ASSERT_TRUE(ui.lastMessage());
        EXPECT_EQ(ui.lastMessage()->title, "错误");
        EXPECT_EQ(ui.lastMessage()->text.rfind("项目汇总表没有生成！\n", 0), 0u) << ui.lastMessage()->text;
        EXPECT_FALSE(w.cb_2.enabled());
        // The name has to be restored, since the next pass renames its own table to kept and needs
        // this one readable.
        exec(std::string("ALTER TABLE kept RENAME TO ") + table);
    }
}

TEST_F(Summary, NamesStandInForCodesAndTheSaveWritesOneCaptionRow) {
    auto& w = window();
    EXPECT_FALSE(w.cb_2.enabled());
    ui.expectMessage("系统提示信息", "项目汇总表生成完毕！");
    w.cb_1.userClick();
    EXPECT_EQ(column(w, "xh"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(column(w, "item_15"), (std::vector<std::string>{"数学", "", "", ""}));
    // An empty first name adds nothing; a later one adds an empty entry; a null name empties.
    EXPECT_EQ(column(w, "item_14"),
              (std::vector<std::string>{"王建国;李秀英;张明", "赵红", "刘备;;关羽", ""}));
    const std::string done = "存储完毕！文件名为xmhz.xls,存储在:" + folder->path() + "目录下";
    // The save is done twice over the same file. The rows read back below still have one caption
    // row, so a second save must neither append nor add another caption.
    ui.expectMessage("系统提示信息", done);
    w.cb_2.userClick();
    ui.expectMessage("系统提示信息", done);
    w.cb_2.userClick();
    // The skip comes after the window checks, so those run even without xlrd.
    if (!vorn::test::havePython("xlrd")) GTEST_SKIP() << "python3-xlrd missing";
    const std::string rows = vorn::test::python(R"(import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for r in range(s.nrows):
    print('|'.join(str(c.value) for c in s.row(r)))
)",
                                                {folder->file("xmhz.xls")});
    // The sequence number reads "1" and not "1.0", so it is stored as text; xlrd returns numeric
    // cells as floating point.
    EXPECT_EQ(rows,
              "序号|地方部门登记号|项目名称|完成单位|学科分类|完成人|推荐部门|联系人|联系人电话\n"
              "1||多级热泵微波联合干燥技术|某研究所|数学|王建国;李秀英;张明|省科技厅|陈志强|020-1\n"
              "2||区域发展战略研究|某大学||赵红|||\n"
              "3||新型水稻育种技术|农科院||刘备;;关羽|||\n"
              "4||果蔬保鲜技术|农科院|||||\n");
}

class Bulletin : public PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        rt::ui::registerWindow("w_query", [] { return std::make_unique<query_standin>(); });
        exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('440', '1', '广东省科技厅')");
        // The text is built for the line cut: four blanks of indent and 79 letters make 83 bytes,
        // and the two bytes of 堃 carry the line to 85. The 1234 in item_45 is printed as 1,234.00.
        exec("UPDATE vorn SET item_45 = 1234, item_13 = '" + std::string(79, 'a') +
             "堃喆犇的公报内容。' WHERE item_4 = '2007000001'");
        exec(
            "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES ('2007000002', '440', 2, "
            "'李堃'),"
            " ('2007000002', '440', 3, '王喆犇')");
    }
    // Replaces the whole choice of fields. xh is padded to three digits so that sorting it as text
    // keeps the given order, with 010 after 002. Codes and titles are pasted into the SQL and must
    // not contain a quote.
    void choose(const std::vector<std::pair<std::string, std::string>>& fields) {
        exec("DELETE FROM vorn_gbxm");
        int i = 0;
        for (const auto& [code, title] : fields) {
            char xh[8];
            std::snprintf(xh, sizeof xh, "%03d", ++i);
            exec("INSERT INTO vorn_gbxm (zddm, zbmc, xh) VALUES ('" + code + "', '" + title + "', '" + xh +
                 "')");
        }
    }
    // w_query is opened first because the bulletin takes its records from there. query_standin
    // retrieves its list in its constructor, so rows changed after this call are not in it.
    w_gen_gbtxtnew& window() {
        rt::ui::open("w_query");
        return *dynamic_cast<w_gen_gbtxtnew*>(rt::ui::open("w_gen_gbtxtnew"));
    }
};

TEST_F(Bulletin, EachRecordIsABlockOfTheChosenFieldsInTheirOrder) {
    choose({{"item_3", "成果名称"},
            {"item_cglb", "成果类别"},
            {"item_180", "主要人员"},
            {"item_no", "专利详细情况"},
            {"item_124_1", "高新技术领域"},
            {"item_121", "登记日期"},
            {"item_45", "专利数"},
            {"item_dqdm", "地区"},
            {"item_13", "公报内容"},
            {"item_9", "完成单位"}});
    auto& w = window();
    // The path is joined without a slash, so folder->path() already ends with one.
    EXPECT_EQ(w.sle_filename.text(), folder->path() + "cggb.txt");
    EXPECT_EQ(w.dw_2.rowCount(), 10);
    ui.expectMessage("完成", "成果公报文件已经生成!");
    w.cb_1.userClick();
    EXPECT_FALSE(rt::ui::isValid("w_gen_gbtxtnew"));  // closed and gone
    // The title is padded on the left to sit in the middle of 82 bytes: 29 blanks before 24 bytes,
    // 33 before 16. It carries no label, item_dqdm prints 机构/地区名称 instead of the chosen 地区, and
    // item_13 puts its label on a separate line. A null value keeps its label, and two lines of
    // one blank end the block.
    const std::vector<std::string> want = {
        std::string(29, ' ') + "多级热泵微波联合干燥技术",
        " ",
        "成果类别：  应用技术类成果",
        "主要人员：  王建国、李秀英、张明",
        "专利详细情况：  ZL200510012345.6 一种热泵微波联合干燥装置",
        "高新技术领域：  新能源与高效节能",
        "登记日期：  2007-03-09",
        "专利数：  1,234.00",
        "机构/地区名称：  广东省科技厅",
        "公报内容",
        "    " + std::string(79, 'a') + "堃",  // 85 bytes: the character stays whole
        "喆犇的公报内容。",
        "完成单位：  某研究所",
        " ",
        " ",
        std::string(33, ' ') + "区域发展战略研究",
        " ",
        "成果类别：  软科学类成果",
        "主要人员：  赵红、李堃、王喆犇",
        "专利详细情况：  ",
        "高新技术领域：  ",
        "登记日期：  ",
        "专利数：  ",
        "机构/地区名称：  广东省科技厅",
        "公报内容",
        "    ",
        "完成单位：  ",
        " ",
        " ",
    };
    // Compares the complete file, so an extra or lost line fails as well.
    EXPECT_EQ(vorn::test::utf8(folder->read("cggb.txt")), vorn::test::utf8(vorn::test::gbkLines(want)));
}

TEST_F(Bulletin, RefusalsWriteNothing) {
    choose({});
    auto& w = window();
    ui.expectMessage("错误!", "必须在前一画面选择要生成的公报数据项! ");
    w.cb_1.userClick();
    // The choice of fields is still empty here, yet the message is about the file name, so that
    // check has to come before the one on the fields.
    w.sle_filename.setText("");
    ui.expectMessage("错误!", "必须输入要生成的文件名! ");
    w.cb_1.userClick();
    EXPECT_TRUE(w.isOpen());
    EXPECT_FALSE(std::filesystem::exists(folder->file("cggb.txt")));
}

// Records whose blocks hold characters outside GBK are named first: Cancel writes nothing and
// leaves the window open; OK writes the file.
TEST_F(Bulletin, CharactersOutsideGbkAreAskedAboutFirst) {
    exec("UPDATE cgwcr SET item_180 = '王😀' WHERE item_4 = '2007000002' AND item_187 = 2");
    exec("UPDATE vorn SET item_3 = '𠮷林农机' WHERE item_4 = '2007000001'");
    // item_3 is not chosen, but the first record is still asked about for its name, and both names
    // must appear in the file: a block carries the record's name whatever the choice.
    choose({{"item_180", "主要人员"}});
    auto& w = window();
    const std::string question =
        "以下成果含有 GBK 编码以外的字符（如生僻字、表情符号），上级单位的软件可能无法读取：\n"
        "2007000001 𠮷林农机\n2007000002 区域发展战略研究\n是否继续导出？";
    // The 2 is the answer the test gives, Cancel; the 1 further down is OK.
    ui.expectMessage("系统提示信息", question, 2, rt::ui::Icon::Question, rt::ui::Buttons::OkCancel);
    w.cb_1.userClick();
    EXPECT_TRUE(w.isOpen());
    EXPECT_FALSE(std::filesystem::exists(folder->file("cggb.txt")));
    ui.expectMessage("系统提示信息", question, 1, rt::ui::Icon::Question, rt::ui::Buttons::OkCancel);
    ui.expectMessage("完成", "成果公报文件已经生成!");
    w.cb_1.userClick();
    EXPECT_FALSE(rt::ui::isValid("w_gen_gbtxtnew"));  // closed and gone
    // The emoji has no GBK code, so the expected bytes are made with GB18030. The search text
    // stops after the second person because a third one follows in the file.
    EXPECT_NE(folder->read("cggb.txt").find(rt::gbk::tryToGb18030("主要人员：  赵红、王😀").value()),
              std::string::npos);
    // every record's block once, in the list's order
    const std::string all = rt::gbk::fromGbk(folder->read("cggb.txt"));
    const auto first = all.find("𠮷林农机"), second = all.find("区域发展战略研究");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    // Searching again from one past the first hit proves that the name occurs once.
    EXPECT_EQ(all.find("𠮷林农机", first + 1), std::string::npos);
    EXPECT_EQ(all.find("区域发展战略研究", second + 1), std::string::npos);
}

// A character that neither GBK nor GB18030 has stops the bulletin before the question, naming
// the record and the field as the bulletin calls it; nothing is written, the window stays.
TEST_F(Bulletin, AValueNoEncodingHoldsNamesTheRecordAndTheField) {
    // The three escaped bytes are the UTF-8 form of U+E78D, the code the message has to show.
    exec("UPDATE cgwcr SET item_180 = '王\xee\x9e\x8d' WHERE item_4 = '2007000002' AND item_187 = 2");
    // This name alone would raise the question about characters outside GBK. No question is
    // expected, so the check for characters that cannot be encoded must run first.
    exec("UPDATE vorn SET item_3 = '𠮷林农机' WHERE item_4 = '2007000001'");
    choose({{"item_180", "主要人员"}});
    auto& w = window();
    ui.expectMessage("错误!",
                     "成果公报文件没有生成！\n登记号为 2007000002 的成果的“主要人员”中有 GBK 和 GB18030 "
                     "编码都没有的字符（U+E78D），无法导出。请改正后再导出。");
    w.cb_1.userClick();
    EXPECT_TRUE(w.isOpen());
    EXPECT_FALSE(std::filesystem::exists(folder->file("cggb.txt")));
}

TEST_F(Bulletin, LongTextsAreCutAt84Or85BytesWithoutSplittingACharacter) {
    struct Case {
        std::string text;
        std::vector<std::size_t> bytes;
    };
    // A line ends once it has reached 84 bytes, and a two-byte character that crosses the mark
    // still goes in whole. So 4 + 170 bytes split into 84, 84 and 6; 83 bytes plus 犇 give 85; and
    // 82 plus 喆 give exactly 84. A text of four blanks still makes one line.
    const Case cases[] = {
        {"    " + std::string(170, 'x'), {84, 84, 6}},
        {"    " + std::string(79, 'x') + "犇犇", {85, 2}},
        {"    " + std::string(78, 'x') + "喆喆", {84, 2}},
        {"    ", {4}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        w_gen_gbtxtnew::wf_write_text(lines, c.text);
        std::vector<std::size_t> got;
        std::string joined;
        for (const auto& l : lines) {
            // Lengths are counted in GBK bytes, where 犇 takes two; size() would count its three
            // UTF-8 bytes.
            got.push_back(rt::gbk::byteLength(l));
            joined += l;
        }
        EXPECT_EQ(got, c.bytes) << c.text;
        // Joined again, the pieces must equal the text, so cutting neither drops nor adds
        // anything.
        EXPECT_EQ(joined, c.text);
    }
}

TEST_F(Bulletin, TheChosenFolderGoesBeforeTheFileName) {
    choose({{"item_9", "完成单位"}});
    auto& w = window();
    // The name field starts with the application folder's path, so this shows that a chosen folder
    // replaces the earlier one and keeps the file name. A bare name gets the folder put before it,
    // and an empty field ends up holding the folder alone.
    w.folderChosen("/data/a/b/");
    EXPECT_EQ(w.sle_filename.text(), "/data/a/b/cggb.txt");
    w.sle_filename.setText("公报.txt");
    w.folderChosen("/data/");
    EXPECT_EQ(w.sle_filename.text(), "/data/公报.txt");
    w.sle_filename.setText("");
    w.folderChosen("/data/");
    EXPECT_EQ(w.sle_filename.text(), "/data/");
}

}  // namespace
