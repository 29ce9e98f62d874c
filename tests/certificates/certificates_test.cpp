// The certificate window on a record of the workspace: its lists, the unit and person choice,
// the Word certificates and their bookmarks, the zoom and the print orientation.
#include <gtest/gtest.h>

#include <filesystem>

#include "certificates/w_cgzs_print.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/formats/docx.h"
#include "runtime/print/compose.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace {

using certificates::w_cgzs_print;
using rt::Value;

class Certificates : public vorn::test::AppTest {
protected:
    Certificates() : AppTest({.database = vorn::test::Database::Starter, .dataProcessing = true}) {}

    // A record with `units` further completing units and the persons given (name, rank, unit).
    void record(int units, const std::vector<std::tuple<std::string, int, std::string>>& persons) {
        exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('110000', '2', ' 发证机构 ')");
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_120, item_121, item_cglb) VALUES "
            "('2024000001', '110', '成果甲', '第一单位', '京001', '2024-11-30', '1')");
        for (int i = 1; i <= units; ++i)
            exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170) VALUES ('2024000001', '110', " +
                 std::to_string(i) + ", '单位" + std::to_string(i) + "')");
        for (auto& [name, rank, unit] : persons)
            exec(
                "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180, item_185) VALUES ('2024000001', "
                "'110', " +
                std::to_string(rank) + ", '" + name + "', " + (unit.empty() ? "NULL" : "'" + unit + "'") +
                ")");
    }
    static w_cgzs_print& open() {
        vorn::test::act([] { rt::ui::open("w_sjcl"); });
        return vorn::test::openWindow<w_cgzs_print>("w_cgzs_print");
    }
    std::string bookmark(const std::string& file, const std::string& name) {
        rt::formats::Docx d;
        EXPECT_TRUE(d.load(folder.file(file))) << file;
        EXPECT_TRUE(d.hasBookmark(name)) << name;
        return d.bookmarkText(name);
    }
};

// Every bookmark the window writes stands in the shipped template of its certificate.
TEST_F(Certificates, TheTemplatesHoldEveryBookmarkTheWindowFills) {
    for (auto [file, names] : {std::pair{certificates::kUnitTemplate, &certificates::unitBookmarks()},
                               std::pair{certificates::kPersonTemplate, &certificates::personBookmarks()}}) {
        rt::formats::Docx d;
        ASSERT_TRUE(d.load(rt::formats::templatePath("", file))) << file;
        EXPECT_EQ(names->size(), 12u);
        for (const auto& n : *names) EXPECT_TRUE(d.hasBookmark(n)) << file << ": " << n;
    }
}

// Two persons of one name: each entry of the list keeps its own rank; the highest rank is the
// last row's. A null work unit is written as "", blanks around it go.
TEST_F(Certificates, ThePersonsRankComesFromTheChosenEntry) {
    record(0, {{"张三", 1, " 甲 单位 "}, {"李四", 2, ""}, {"张三", 3, "丙"}});
    w_cgzs_print& w = open();
    click(w.rb_2);
    ASSERT_EQ(w.ddlb_wcr.items(), (std::vector<std::string>{"张三", "李四", "张三"}));
    rt::ui::runScript([&] { w.ddlb_wcr.userSelect(3); });
    EXPECT_EQ(w.dw_1.getItemString(1, "vitem_187").toString(), "3");
    EXPECT_EQ(w.dw_1.getItemString(1, "vmax").toString(), "3");
    EXPECT_EQ(w.dw_1.getItemString(1, "item_185").toString(), "丙");
    click(w.cb_word);
    EXPECT_EQ(bookmark(certificates::kPersonDocument, "vitem_187"), "3");
    EXPECT_EQ(bookmark(certificates::kPersonDocument, "item_185"), "丙");
    EXPECT_EQ(bookmark(certificates::kPersonDocument, "month"), "11");
    EXPECT_EQ(bookmark(certificates::kPersonDocument, "vfzjg"), "发证机构");

    rt::ui::runScript([&] { w.ddlb_wcr.userSelect(1); });
    click(w.cb_word);
    EXPECT_EQ(bookmark(certificates::kPersonDocument, "vitem_187"), "1");
    EXPECT_EQ(bookmark(certificates::kPersonDocument, "item_185"), "甲 单位");
    rt::ui::runScript([&] { w.ddlb_wcr.userSelect(2); });
    click(w.cb_word);
    EXPECT_EQ(bookmark(certificates::kPersonDocument, "item_185"), "");
    EXPECT_FALSE(w.ib_word);
    EXPECT_EQ(ui.openedDocuments().size(), 3u);
}

// Six units in all are chosen whole; unticked, the certificate names the first unit alone. A
// switch of kind empties the preview and keeps the choice.
TEST_F(Certificates, SixUnitsCanBeChosenAtOnce) {
    record(5, {});
    w_cgzs_print& w = open();
    ASSERT_EQ(w.lb_wcdw.totalItems(), 6);
    click(w.cbx_1);
    EXPECT_EQ(w.sle_wcdw.text(), "第一单位;单位1;单位2;单位3;单位4;单位5");
    EXPECT_FALSE(w.p_1.visible());
    EXPECT_EQ(w.dw_1.getItemString(1, "jhwcdw6").toString(), "单位5");
    click(w.cb_word);
    EXPECT_EQ(bookmark(certificates::kUnitDocument, "jhwcdw6"), "单位5");
    EXPECT_EQ(bookmark(certificates::kUnitDocument, "fzjg"), "发证机构");
    EXPECT_EQ(bookmark(certificates::kUnitDocument, "year"), "2024");

    click(w.rb_2);
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    click(w.rb_1);
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    EXPECT_EQ(w.lb_1.totalItems(), 6);

    click(w.cbx_1);
    EXPECT_EQ(w.sle_wcdw.text(), "");
    EXPECT_EQ(w.lb_wcdw.totalSelected(), 0);
    click(w.cb_word);
    EXPECT_EQ(bookmark(certificates::kUnitDocument, "jhwcdw1"), "第一单位");
    EXPECT_EQ(bookmark(certificates::kUnitDocument, "jhwcdw2"), "");
}

// Without a template there is no Word: the message, no document, nothing opened; the window
// stays usable. The application folder's own template is used before the program's.
TEST_F(Certificates, AMissingTemplateIsWordNotStarting) {
    record(1, {{"张三", 1, "甲"}});
    w_cgzs_print& w = open();
    folder.write("wcdwzs.docx", "not a document");
    ui.expectMessage("错误", "不能启动Word!");
    click(w.cb_word);
    EXPECT_FALSE(std::filesystem::exists(folder.file(certificates::kUnitDocument)));
    EXPECT_TRUE(ui.openedDocuments().empty());
    EXPECT_FALSE(w.ib_word);
    std::filesystem::remove(folder.file("wcdwzs.docx"));
    click(w.cb_word);
    EXPECT_EQ(bookmark(certificates::kUnitDocument, "vtitle"), "成果甲");
    ASSERT_EQ(ui.openedDocuments().size(), 1u);
    EXPECT_EQ(ui.openedDocuments()[0], folder.file(certificates::kUnitDocument));
}

// The typed zoom reaches the preview only as a percentage; the unit certificate prints
// landscape, the person certificate in its own orientation.
TEST_F(Certificates, ZoomAndOrientationOfThePrint) {
    record(1, {{"张三", 1, "甲"}});
    w_cgzs_print& w = open();
    w.sle_factor.setText("150");
    rt::ui::runScript([&] { w.sle_factor_modified(); });
    EXPECT_EQ(w.dw_1.printSettings().zoom, 150);
    w.sle_factor.setText("abc");
    click(w.cb_print);
    EXPECT_EQ(w.dw_1.printSettings().zoom, 150);
    ASSERT_EQ(ui.prints().size(), 1u);
    auto unit = rt::print::documentOf(ui.prints()[0].document);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->orientation, rt::print::Orientation::Landscape);
    click(w.rb_2);
    rt::ui::runScript([&] { w.ddlb_wcr.userSelect(1); });
    click(w.cb_print);
    auto person = rt::print::documentOf(ui.prints()[1].document);
    ASSERT_TRUE(person);
    EXPECT_EQ(person->orientation, rt::print::Orientation::Portrait);
    EXPECT_NE(ui.prints()[1].text.find("张三"), std::string::npos) << ui.prints()[1].text;
}

}  // namespace
