// The certificate window on a record of the workspace: its lists, the unit and person choice,
// the Word certificates and their bookmarks, the zoom and the print orientation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "runtime/print/compose.h"
#include "tests/certificates/certificates_fixture.h"
#include "tests/runtime/formats/formats_fixture.h"
#include "tests/support/files.h"

namespace {

using certtest::Certificates;
using certtest::w_cgzs_print;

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

// The place of the certificates: the region of the agency's code, a three-digit code being its
// province's; else the ministry of that code; else nothing.
TEST_F(Certificates, ThePlaceIsTheRegionOfTheAgencysCode) {
    record(0, {{"张三", 1, "甲"}});
    for (auto [code, place] :
         {std::pair{"110000", "北京市"}, {"320", "江苏省"}, {"002", "科学技术部"}, {"9Z9", ""}}) {
        exec("UPDATE gljg SET unit_code = '" + std::string(code) + "'");
        w_cgzs_print& w = open();
        EXPECT_EQ(w.is_city.toString(), place) << code;
        click(w.rb_2);
        rt::ui::runScript([&] { w.ddlb_wcr.userSelect(1); });
        EXPECT_EQ(w.dw_1.getItemString(1, "vcity").toString(), place) << code;
        rt::ui::runScript([&] { w.closeWindow(); });
    }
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
    // Items selected in the open list and not yet taken reach neither the preview nor Word.
    click(w.p_1);
    rt::ui::runScript([&] { w.lb_wcdw.userSelect(3); });
    EXPECT_EQ(w.dw_1.getItemString(1, "jhwcdw1").toString(), "第一单位");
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
    ui.expectAnyMessage();
    click(w.cb_word);
    // The reason follows on the next line, naming the template.
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().back().title, "错误");
    EXPECT_EQ(ui.messages().back().text.rfind("不能启动Word!\n", 0), 0u) << ui.messages().back().text;
    EXPECT_NE(ui.messages().back().text.find("wcdwzs.docx"), std::string::npos) << ui.messages().back().text;
    EXPECT_FALSE(std::filesystem::exists(folder.file(certificates::kUnitDocument)));
    EXPECT_TRUE(ui.openedDocuments().empty());
    EXPECT_FALSE(w.ib_word);
    std::filesystem::remove(folder.file("wcdwzs.docx"));
    click(w.cb_word);
    EXPECT_EQ(bookmark(certificates::kUnitDocument, "vtitle"), "成果甲");
    ASSERT_EQ(ui.openedDocuments().size(), 1u);
    EXPECT_EQ(ui.openedDocuments()[0], folder.file(certificates::kUnitDocument));
}

// The application folder's template is used only when it is a file of the user's own: another
// account's, a link or a pipe under its name (letter case ignored) is refused at once with its
// path, nothing of it read, and no certificate made.
TEST_F(Certificates, ATemplateThatIsNotTheUsersIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another account's file";
    record(1, {{"张三", 1, "甲"}});
    const std::string shipped = rt::formats::templatePath("", certificates::kUnitTemplate);
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const std::string&)> make;
        const char* said;
    };
    const Case cases[] = {
        {"another account's", "WCDWZS.DOCX",
         [&](const std::string& p) {
             std::filesystem::copy_file(shipped, p);
             ASSERT_EQ(::chown(p.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
         },
         "属于另一个用户（用户号 54321）"},
        {"a link", "wcdwzs.docx",
         [&](const std::string& p) { ASSERT_EQ(::symlink(shipped.c_str(), p.c_str()), 0); },
         "不是普通文件，而是一个链接"},
        {"a pipe", "Wcdwzs.docx", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         "不是普通文件，而是一个命名管道（FIFO）"},
    };
    w_cgzs_print& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder.file(c.name);
        c.make(file);
        const std::string answer = vorn::test::inChild(
            [&] {
                ui.expectAnyMessage();
                click(w.cb_word);
                return ui.messages().empty() ? std::string("no message") : ui.messages().back().text;
            },
            1000);
        EXPECT_EQ(answer, "不能启动Word!\n文件" + file + " " + c.said + "，不能使用。");
        std::filesystem::remove(file);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file(certificates::kUnitDocument)));
    EXPECT_TRUE(ui.openedDocuments().empty());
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
    // The printer setup ends with the preview on and the field's zoom applied.
    w.sle_factor.setText("120");
    click(w.cb_setup);
    EXPECT_EQ(w.dw_1.printSettings().zoom, 120);
    EXPECT_TRUE(w.dw_1.printSettings().preview);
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

namespace {

// Both certificates as python-docx reads them: the paragraphs and table cells show the texts.
TEST_F(Certificates, PythonDocxReadsBothCertificates) {
    if (!fmtest::havePython("docx")) GTEST_SKIP() << "python3-docx missing";
    record(2, {{"张三", 1, "甲"}, {"李四", 2, "乙"}});
    certtest::w_cgzs_print& w = open();
    click(w.cbx_1);
    click(w.cb_word);
    click(w.rb_2);
    rt::ui::runScript([&] { w.ddlb_wcr.userSelect(2); });
    click(w.cb_word);
    const char* reader = R"(import sys, docx
d = docx.Document(sys.argv[1])
texts = [p.text for p in d.paragraphs] + [c.text for t in d.tables for r in t.rows for c in r.cells]
print('|'.join(t for t in texts if t.strip()))
)";
    const std::string unit = fmtest::python(reader, folder.file(certificates::kUnitDocument));
    for (const char* want : {"科技成果完成单位证书", "成果名称：成果甲", "登记号：京001", "第一单位", "单位1",
                             "单位2", "发证机构（盖章）", "2024年11月30日"})
        EXPECT_NE(unit.find(want), std::string::npos) << want << "\n" << unit;
    const std::string person = fmtest::python(reader, folder.file(certificates::kPersonDocument));
    for (const char* want :
         {"科技成果完成人证书", "李四同志：", "《成果甲》", "乙", "第 2 位（共 2 人）", "2024年11月30日"})
        EXPECT_NE(person.find(want), std::string::npos) << want << "\n" << person;
}

}  // namespace
