// The report window: opening on the remembered year, year change, save, preview, paging and
// save-as.
#include "common/structures.h"
#include "common/w_saveas.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "tests/statistics/fixture.h"
#include "tests/support/files.h"

namespace statstest {
namespace {

using rt::Value;

// What a Python program prints.
std::string python(const std::string& program) {
    const std::string file = ::testing::TempDir() + "statistics_check.py";
    vorn::test::writeFile(file, program);
    std::string out;
    // The system's Python, where the Debian readers are installed.
    const char* interpreter = rt::files::fileExists("/usr/bin/python3") ? "/usr/bin/python3 " : "python3 ";
    if (FILE* p = popen((interpreter + file + " 2>/dev/null").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

class Window : public StatisticsTest {
protected:
    void record(const std::string& item4) {
        exec("INSERT INTO vorn (item_4, item_dqdm, item_cglb) VALUES (?, '001', '1')", {Value(item4)});
    }
    std::string year(statistics::tjbb_window& w) { return w.dw_yy.getItemString(1, 1).toString(); }
    bool outputs(statistics::tjbb_window& w, bool on) {
        for (auto* b : {&w.cb_save, &w.cb_saveas, &w.cb_sb, &w.cb_sh, &w.cb_print})
            if (b->enabled() != on) return false;
        return true;
    }
};

TEST_F(Window, OpensOnTheRememberedYearOrTheFirstDataYear) {
    record("2023000001");
    record("2024000001");
    storeRows("2023");
    {
        auto& w = openTjbb();
        EXPECT_EQ(year(w), "2024") << "no TjReport section: the first of the year choices";
        EXPECT_EQ(w.dw_1.rowCount(), 0);
        EXPECT_TRUE(outputs(w, false));
        EXPECT_EQ(w.is_computed, "0");
        EXPECT_EQ(w.dw_2.rowCount(), 165);
        w.closeWindow();
    }
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2023");
    auto& w = openTjbb();
    EXPECT_EQ(year(w), "2023");
    EXPECT_EQ(w.dw_1.rowCount(), 165);
    EXPECT_TRUE(outputs(w, true));
    // A year without rows disables the outputs; an edit enables them again.
    rt::ui::runScript([&] { w.dw_yy.userEdit(1, "yyear", "2024"); });
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    EXPECT_TRUE(outputs(w, false));
    rt::ui::runScript([&] { w.dw_yy.userEdit(1, "yyear", "2023"); });
    w.cb_save.setEnabled(false);
    rt::ui::runScript([&] { w.dw_1.userEditChange(1, w.dw_1.columnNumber("hj"), "7"); });
    EXPECT_TRUE(outputs(w, true));
}

TEST_F(Window, SaveReplacesTheYearsRowsRemembersItAndWritesTheResultText) {
    storeRows("2023", "1", 3);
    storeRows("2024", "1", 9);
    auto& w = openTjbb();
    rt::ui::runScript([&] { w.dw_yy.userEdit(1, "yyear", "2024"); });
    // As a computation leaves it: the definitions, year and agency written, not stored.
    fillFromDefinitions(w);
    for (long r = 1; r <= w.dw_1.rowCount(); ++r) {
        w.dw_1.setItem(r, "year", Value("2024"));
        w.dw_1.setItem(r, "glbmdm", Value("A01"));
    }
    w.wf_add_value(1, "qy", rt::Decimal(125, 1));
    w.is_computed = "1";
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT count(*), sum(hj) FROM vorn_report_result WHERE year = '2024'"),
              std::vector<std::string>{"165\t12.5"});
    EXPECT_EQ(rows("SELECT count(*), sum(hj) FROM vorn_report_result WHERE year = '2023'"),
              std::vector<std::string>{"165\t495"});
    EXPECT_EQ(rt::ini::profileString(folder.iniFile(), "TjReport", "Year", ""), "2024");
    EXPECT_EQ(w.is_computed, "0");
    EXPECT_FALSE(w.cb_save.enabled());
    EXPECT_TRUE(w.cb_saveas.enabled() && w.cb_sb.enabled() && w.cb_sh.enabled() && w.cb_print.enabled());
    const std::string text = rt::gbk::fromGbk(vorn::test::readFile(folder.file("VORNTJ.TXT")));
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "成果总数（项）\tCJB01\t12.50\t\t\t12.50\t\t\t\t1\t2024\titem_cglb=HJ\tA01");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 165);
    // Reopening shows the saved year with the outputs enabled.
    w.closeWindow();
    auto& again = openTjbb();
    EXPECT_EQ(year(again), "2024");
    EXPECT_TRUE(outputs(again, true));
}

TEST_F(Window, AFailedSaveLeavesTheStoredRowsAsTheyWere) {
    storeRows("2024", "1", 9);
    auto& w = openTjbb();
    rt::ui::runScript([&] { w.dw_yy.userEdit(1, "yyear", "2024"); });
    fillFromDefinitions(w);
    for (long r = 1; r <= w.dw_1.rowCount(); ++r) w.dw_1.setItem(r, "year", Value("2024"));
    w.dw_1.setItem(2, "xh", Value(1));  // a second row 1 of the year: the unique index refuses it
    w.is_computed = "1";
    const auto before = rows("SELECT * FROM vorn_report_result ORDER BY year, xh");
    ui.expectAnyMessage();
    click(w.cb_save);
    ASSERT_TRUE(ui.lastMessage());
    EXPECT_EQ(ui.lastMessage()->title, "错误");
    EXPECT_EQ(ui.lastMessage()->text.rfind("数据存盘失败!", 0), 0u);
    EXPECT_EQ(rows("SELECT * FROM vorn_report_result ORDER BY year, xh"), before);
    EXPECT_EQ(w.is_computed, "1");
    EXPECT_TRUE(w.cb_save.enabled());
    EXPECT_FALSE(rt::files::fileExists(folder.file("VORNTJ.TXT")));
    EXPECT_EQ(rt::ini::profileString(folder.iniFile(), "TjReport", "Year", "-"), "-");
}

TEST_F(Window, PreviewShowsThePrintTableOfTheRadioButtonSplitAtItsRow) {
    storeRows("2024");
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    auto& w = openTjbb();
    click(w.rb_b1);
    EXPECT_TRUE(w.dw_1.visible()) << "outside preview mode the radio buttons only choose";
    click(w.cb_preview);
    EXPECT_EQ(w.cb_preview.text(), "取消预览");
    EXPECT_FALSE(w.dw_1.visible());
    EXPECT_TRUE(w.dw_pr1.visible());
    EXPECT_EQ(w.dw_pr1.rowCount(), 71);
    EXPECT_EQ(w.dw_pr2.rowCount(), 94);
    EXPECT_EQ(w.dw_pr2.getItemString(1, "bh").toString(), "CGX03");
    EXPECT_EQ(w.dw_pr1.printSettings().orientation, 1);
    EXPECT_TRUE(w.dw_pr1.printSettings().preview);
    click(w.rb_b2);
    EXPECT_TRUE(w.dw_pr2.visible());
    EXPECT_FALSE(w.dw_pr1.visible());
    EXPECT_FALSE(w.cb_first.enabled());
    EXPECT_TRUE(w.cb_next.enabled());
    rt::ui::runScript([&] {
        w.sle_factor.userType("50");
        w.sle_factor.userLeave();
    });
    EXPECT_EQ(w.dw_pr2.printSettings().zoom, 50);
    rt::ui::runScript([&] {
        w.sle_factor.userType("abc");
        w.sle_factor.userLeave();
    });
    EXPECT_EQ(w.dw_pr2.printSettings().zoom, 50) << "a zoom that is no number is ignored";
    click(w.cb_preview);
    EXPECT_EQ(w.cb_preview.text(), "打印预览");
    EXPECT_TRUE(w.dw_1.visible());
    EXPECT_FALSE(w.dw_pr2.visible());
    // The earlier set splits after row 84.
    storeRows("2025", "2");
    rt::ini::setProfileString(folder.file("vorn9.ini"), "TjReport", "Year", "2025");
    auto& c = openTjbbC();
    click(c.cb_preview);
    EXPECT_EQ(c.dw_pr1.rowCount(), std::min(84L, c.dw_1.rowCount()));
}

// The cover names the year of the tables it is printed with, from the opening on and after
// another year is chosen and the print tables refilled.
TEST_F(Window, TheCoverShowsTheYearOfItsTables) {
    storeRows("2024");
    storeRows("2023");
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    auto& w = openTjbb();
    EXPECT_EQ(w.dw_fm.describe("nd.text"), "（2024年度）");
    rt::ui::runScript([&] { w.dw_yy.userEdit(1, "yyear", "2023"); });
    click(w.rb_1);
    click(w.cb_preview);
    EXPECT_TRUE(w.dw_fm.visible());
    EXPECT_EQ(w.dw_fm.describe("nd.text"), "（2023年度）");
}

TEST_F(Window, TitleFitsTheHeadingOfTheLastColumn) {
    auto& w = openTjbb();
    w.dw_1.setObjectX("qt_t", 3000);
    w.dw_1.setObjectWidth("qt_t", 400);
    w.fitTitle(w.dw_1, 15);
    EXPECT_EQ(w.dw_1.describe("title.width"), "3415");
    w.fitTitle(w.dw_1, 0);
    EXPECT_EQ(w.dw_1.describe("title.width"), "3400");
}

TEST_F(Window, SaveAsByTypeName) {
    storeRows("2024", "1", 2);
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    auto& w = openTjbb();
    ASSERT_TRUE(w.cb_saveas.enabled()) << w.dw_1.rowCount();
    auto saveAs = [&](const std::string& name, const std::string& type, const std::string& headings) {
        ui.expectModal("w_saveas", [=](rt::ui::Window& d) {
            auto& w = dynamic_cast<common::w_saveas&>(d);
            if (type == "0") return w.cb_2.userClick();
            w.sle_filename.setText(name);
            w.file_type_name = type;
            w.headings_flag = headings;
            w.cb_1.userClick();
        });
        click(w.cb_saveas);
    };
    ui.expectMessage("完成!", "另存完成!");
    saveAs(folder.file("t1.txt"), "text!", "false");
    const std::string plain = vorn::test::readFile(folder.file("t1.txt"));
    EXPECT_EQ(rt::gbk::fromGbk(plain).rfind("1\tCJB01\t成果总数（项）\t2", 0), 0u);
    ui.expectMessage("完成!", "另存完成!");
    saveAs(folder.file("t2.txt"), "TEXT!", "TRUE");
    EXPECT_EQ(rt::gbk::fromGbk(vorn::test::readFile(folder.file("t2.txt"))).rfind("xh\t", 0), 0u);
    ui.expectMessage("完成!", "另存完成!");
    saveAs(folder.file("t.xls"), "Excel!", "false");
    EXPECT_TRUE(rt::files::fileExists(folder.file("t.xls")));
    // Failures are not "另存完成!".
    ui.expectMessage("错误!", "文件类型不正确!");
    saveAs(folder.file("t.wk1"), "Lotus!", "false");
    ui.expectMessage("错误!", "文件子目录或文件名输入不正确!");
    saveAs("", "Text!", "false");
    ui.expectMessage("错误!", "文件子目录或文件名输入不正确!");
    saveAs(folder.file("no/such/folder/t.txt"), "Text!", "false");
    saveAs("x", "0", "");  // cancelled: nothing
    EXPECT_FALSE(rt::files::fileExists(folder.file("x")));
    if (python("import xlrd; print('ok')") != "ok\n") GTEST_SKIP() << "python3-xlrd missing";
    // The workbook reads back with its headings although the box was cleared.
    EXPECT_EQ(python("import xlrd; s = xlrd.open_workbook('" + folder.file("t.xls") +
                     "').sheet_by_index(0); print(s.nrows, s.cell_value(0, 0), s.cell_value(1, 2))"),
              "166 xh 成果总数（项）\n");
}

}  // namespace
}  // namespace statstest
