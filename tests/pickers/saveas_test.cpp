/*
 * Drives the save-as field picker with simulated clicks, drags and typing, and checks its
 * messages, its file name box and the files it writes. The fixture seeds two records and runs the
 * query for 2003, whose columns the dialog offers. The steps of a test run inside the modal
 * dialog: they register an expected message before the click that raises it, and close the dialog
 * at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "maintenance/database.h"
#include "pickers/w_selitem_saveas.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/gbk.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/db_rows.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace {

using pickers::w_selitem_saveas;
using rt::Value;

using vorn::test::havePython;
std::string run(const std::string& cmd) { return vorn::test::commandOutput(cmd); }

class SaveAs : public ::testing::Test {
protected:
    SaveAs() {
        auto& db = rt::app().sqlca;
        db.execute("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
        // The second record holds the odd values: a NULL period and blank industry codes, both
        // expected as empty text, and code 7, expected in the file as it stands.
        db.execute(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_8, item_125, item_21, item_sjdr) "
            "VALUES "
            "('2003000001', 'A01', '1', '新型水稻育种技术', '1999/12/01-2003/06/30', '01;03;', '4', '0'),"
            "('2003000002', 'A01', '1', '高效节能电机', NULL, '   ', '7', '0')");
        ui.onModal("w_jsxh_prompt", [](rt::ui::Window& p) { p.closeWindow(); });
        rt::ui::runScript([] { rt::ui::open("w_query"); });
        auto* q = rt::ui::find<query::w_query>("w_query");
        rt::ui::runScript([&] {
            q->dw_yy.setItem(1, "yyear", Value("2003"));
            q->dw_yy1->setItem(1, "yyear", Value("2003"));
            q->year_itemchanged();
            q->cb_find->userClick();
        });
        items = rt::ui::find<rt::ui::QueryView>("w_query")->allColumnItems();
    }
    // The handler is registered first because openModal returns once the window is closed, so the
    // steps must close it. A window of another class makes the cast throw.
    void session(std::function<void(w_selitem_saveas&)> steps) {
        ui.expectModal("w_selitem_saveas",
                       [&](rt::ui::Window& w) { steps(dynamic_cast<w_selitem_saveas&>(w)); });
        rt::ui::openModal("w_selitem_saveas");
    }
    // Moves the candidates of these columns, in this order, into the chosen list.
    void choose(w_selitem_saveas& w, const std::vector<std::string>& names) {
        for (const std::string& n : names)
            for (long r = 1; r <= w.dw_1.rowCount(); ++r) {
                // The text after the slash is compared, so "X/item_3" matches item_3. Without a
                // slash, npos + 1 wraps to 0 and the whole text counts.
                const std::string item = w.dw_1.getItemString(r, "item").toString();
                if (item.substr(item.find('/') + 1) != n) continue;
                rt::ui::runScript([&] {
                    // No release follows, so the drag is still open for the drop below. Row
                    // numbers may be stale after a drop, hence the break and the fresh scan for
                    // the next name.
                    w.dw_1.userMouse(rt::ui::Mouse::Down);
                    w.dw_1.userClickItem(r, 1);
                    w.dw_1.userMouse(rt::ui::Mouse::Move);
                });
                rt::ui::runScript([&] { w.dw_selected.userDrop(1, 1); });
                break;
            }
    }
    // Looks the expected name up in the database, so no wording is fixed here; an unknown code
    // gives an empty string.
    std::string name(const char* key, const char* code) {
        auto r =
            vorn::test::queryRows(rt::app().sqlca, std::string("SELECT xxmc FROM cdxx_zd WHERE zddm = '") +
                                                       key + "' AND xxdm = '" + code + "'");
        return r.empty() ? "" : r.front();
    }

    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    vorn::test::TestUi ui;
    std::vector<std::string> items;
};

// replacedExtension swaps the last extension (a.b.doc to a.b.xls) but leaves a name without one, a
// bare .doc and the four-letter .xlsx. withExtension appends unless the name already ends in the
// extension, letter case aside: LIST.XLS stays.
TEST(SaveAsNames, ExtensionRules) {
    struct Case {
        const char *name, *ext, *replaced, *extended;
    } cases[] = {
        {"/app/untitled.xls", "txt", "/app/untitled.txt", "/app/untitled.xls.txt"},
        {"report.doc", "dbf", "report.dbf", "report.doc.dbf"},
        {"report", "dbf", "report", "report.dbf"},
        {"a.b.doc", "xls", "a.b.xls", "a.b.doc.xls"},
        {"report.xlsx", "xls", "report.xlsx", "report.xlsx.xls"},
        {".doc", "xls", ".doc", ".doc.xls"},
        {"成果.doc", "xls", "成果.xls", "成果.doc.xls"},
        {"/OUT/LIST.XLS", "xls", "/OUT/LIST.xls", "/OUT/LIST.XLS"},
        {"成果", "xls", "成果", "成果.xls"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w_selitem_saveas::replacedExtension(c.name, c.ext), c.replaced) << c.name;
        EXPECT_EQ(w_selitem_saveas::withExtension(c.name, c.ext), c.extended) << c.name;
    }
}

TEST_F(SaveAs, RefusalsAndTheTypeButtons) {
    session([&](w_selitem_saveas& w) {
        EXPECT_EQ(w.dw_1.rowCount(), static_cast<long>(items.size()));
        EXPECT_EQ(w.sle_filename.text(), folder.path() + "untitled.xls");
        ui.expectMessage("错误!", "请选择要保存项目字段! ");
        rt::ui::runScript([&] { w.cb_1.userClick(); });
        rt::ui::runScript([&] { w.rb_text.userClick(); });
        EXPECT_EQ(w.sle_filename.text(), folder.path() + "untitled.txt");
        rt::ui::runScript([&] { w.rb_dbf.userClick(); });
        EXPECT_EQ(w.sle_filename.text(), folder.path() + "untitled.dbf");
        rt::ui::runScript([&] { w.cb_all.userClick(); });
        EXPECT_EQ(w.dw_1.rowCount(), 0);
        EXPECT_EQ(w.dw_selected.rowCount(), static_cast<long>(items.size()));
        rt::ui::runScript([&] { w.cb_none.userClick(); });
        EXPECT_EQ(w.dw_selected.rowCount(), 0);
        // Without a chosen field OK would stop at the first refusal and not reach the file name
        // check.
        choose(w, {"item_3"});
        rt::ui::runScript([&] { w.sle_filename.userType(""); });
        ui.expectMessage("错误!", "必须输入要保存的文件名! ");
        rt::ui::runScript([&] { w.cb_1.userClick(); });
        // The folder does not exist, so the save fails, yet the name has gained .dbf from the type
        // chosen last.
        rt::ui::runScript([&] { w.sle_filename.userType(folder.file("missing/list")); });
        ui.expectMessage("错误!", "文件子目录或文件名输入不正确!");
        rt::ui::runScript([&] { w.cb_1.userClick(); });
        EXPECT_EQ(w.sle_filename.text(), folder.file("missing/list.dbf"));
        rt::ui::runScript([&] { w.cb_2.userClick(); });
    });
}

// The name, the period and the industry: three columns, codes as names, in the three types.
TEST_F(SaveAs, WritesTheChosenFieldsWithNamesForCodes) {
    const std::string industry = name("item_125", "01") + "、" + name("item_125", "03");
    // Two empty lookups would leave just the separator, and the search in the file would prove
    // little.
    ASSERT_NE(industry, "、");
    session([&](w_selitem_saveas& w) {
        choose(w, {"item_3", "item_8", "item_125", "item_21"});
        rt::ui::runScript([&] { w.rb_text.userClick(); });
        rt::ui::runScript([&] { w.sle_filename.userType(folder.file("成果列表")); });
        ui.expectMessage("完成!", "存贮完成!");
        rt::ui::runScript([&] { w.cb_1.userClick(); });
        EXPECT_EQ(w.sle_filename.text(), folder.file("成果列表.txt"));
        const std::string text = rt::gbk::fromGbk(folder.read("成果列表.txt"));
        EXPECT_NE(
            text.find("新型水稻育种技术\t1999/12/01-2003/06/30\t" + industry + "\t" + name("item_21_l", "4")),
            std::string::npos)
            << text;
        EXPECT_NE(text.find("高效节能电机\t\t\t7"), std::string::npos) << text;

        // The dialog stays open after a save, and the type button changes the extension of the
        // name, so the later files share one base name.
        rt::ui::runScript([&] { w.rb_excel.userClick(); });
        ui.expectMessage("完成!", "存贮完成!");
        rt::ui::runScript([&] { w.cb_1.userClick(); });
        rt::ui::runScript([&] { w.rb_dbf.userClick(); });
        ui.expectMessage("完成!", "存贮完成!");
        rt::ui::runScript([&] { w.cb_1.userClick(); });
        rt::ui::runScript([&] { w.cb_2.userClick(); });
    });
    if (havePython("xlrd")) {
        const std::string out =
            run("PYTHONIOENCODING=utf-8 /usr/bin/python3 -c \"import xlrd,sys; "
                "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); print(s.nrows, s.ncols); "
                "print(s.cell_value(1,0))\" '" +
                folder.file("成果列表.xls") + "'");
        // A heading and two records make three rows; cell (1,0) counts from zero, the first field
        // of the first record.
        EXPECT_EQ(out, "3 4\n新型水稻育种技术\n");
    }
    if (havePython("dbfread")) {
        const std::string out =
            run("PYTHONIOENCODING=utf-8 /usr/bin/python3 -c \"import dbfread,sys; d=dbfread.DBF(sys.argv[1], "
                "encoding='gbk'); r=list(d); print(len(r), [f.name for f in d.fields]); "
                "print(r[0]['ITEM_125'] if 'ITEM_125' in r[0] else r[0]['item_125'])\" '" +
                folder.file("成果列表.dbf") + "'");
        // Fields keep the order of choosing, although each drop in choose named row 1.
        EXPECT_EQ(out, "2 ['item_3', 'item_8', 'item_125', 'item_21']\n" + industry + "\n");
    }
}

}  // namespace
