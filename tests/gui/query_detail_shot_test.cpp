// Pictures of the record detail views, every section of a kind-1 record and the overview of a
// kind-2 record, for checking their look by eye (only with VORN11_SCREENSHOT_DIR set); the
// transformation description seen whole.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <string>

#include "common/structures.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "query/w_query_detail.h"
#include "query/w_query_detail_1.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

// The two records differ in item_cglb, '1' for 1999000001 and '2' for 1999000002, and the tests
// open them by item_4 together with item_dqdm '440'. The code rows in cdxx_zd cover just a few of
// the coded columns used below. The numbers, the region and the names are repeated in the tests'
// parameters, so change them in both places.
void fill(rt::db::Transaction& db) {
    db.execute(
        "INSERT INTO cdxx_zd (zddm, xxdm, xxmc, xh) VALUES ('item_1', '1', '公开', 1), ('item_1', '2', "
        "'秘密', 2), "
        "('item_123', 'A', '新技术', 1), ('item_123', 'B', '新工艺', 2), ('item_201', '1', '独立完成', 1), "
        "('item_210', '1', '研究报告', 1)");
    // The region given here is the item_dqdm of every row inserted after it.
    vorn::test::registerAs("440", "1", "广东省科学技术厅");
    db.execute(
        "INSERT INTO vorn (item_4, item_dqdm, item_3, item_cglb, item_1, item_14, item_125, item_124_1, "
        "item_121, "
        "item_123, item_12, item_15, item_8, item_13_1, item_13, item_126, gjkjjh, item_41_1, item_127, "
        "item_21, "
        "item_34, item_141, item_51, item_51_2, item_51_3, yyxg, zytj, item_161, wyytyyy, item_32, item_62, "
        "item_60, item_64, item_37, item_38, item_40, item_13_2, item_13_3, item_133, item_303, item_302, "
        "item_200, item_32_1) VALUES "
        "('1999000001', '440', '热泵干燥节能技术及装备', '1', '1', '热泵;干燥;节能;余热回收', '03;07;', "
        "'07;', "
        "'1999-12-01', 'A;', 'TK173', '47060', '1997.03----1999.06', "
        "'以热泵回收干燥室排湿余热，闭式循环，节能百分之四十以上。', '适用于农产品和木材干燥。', '05;', "
        "'05', "
        "'省重点', '粤科计字[1997]12号', '1', '1999.10.20', 120.5, '1;3;', 2, 1, '2;4;', '9;', '1;9;', "
        "'03;', '1', '2', '广东省农业机械研究所', '110', '广州市天河区五山路', '510640', '020-8528', "
        "'热泵与干燥室组成闭式循环，除湿能耗降低百分之四十。', '可在农产品产区推广。', '研究报告、测试报告', "
        "'达到国内领先水平', '1999.10.20', NULL, '1;9;'),"
        "('1999000002', '440', '珠江三角洲区域发展战略研究', '2', '1', '区域经济;发展战略;珠江三角洲', "
        "'23;', "
        "NULL, '2000-03-07', NULL, 'F127', '79047', '1998.01----1999.12', '研究区域协调发展的途径与对策。', "
        "NULL, '02;19;', NULL, NULL, NULL, '2', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "'9', "
        "'广东省社会科学院', '120', '广州市天河北路', '510610', '020-3710', '提出区域协调发展对策。', NULL, "
        "NULL, "
        "'具有决策参考价值', '2000.01.15', '02;05;', NULL)");
    // Persons and the award below are stored for 1999000001 alone; 1999000002 has no rows in
    // either table.
    db.execute(
        "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180, item_182, item_185) VALUES "
        "('1999000001', '440', 1, '张明', '1962.05', '广东省农业机械研究所'), "
        "('1999000001', '440', 2, '李晓红', '1970.11', '华南农业大学')");
    db.execute(
        "INSERT INTO hjqk (item_4, item_dqdm, item_no, jlmc, jlnf, jldj) VALUES "
        "('1999000001', '440', 1, '广东省科学技术奖', '2000', '二等奖')");
}

// Factory for the window registry. Without the argument the view becomes a Main window, so opening
// it returns at once and the test can go on clicking and taking pictures; with true the class
// keeps its own type, which is how the tests put the usual registration back when they are done.
template <class W>
std::unique_ptr<rt::ui::Window> modeless(bool dialog = false) {
    auto w = std::make_unique<W>();
    // The type has to be set here, before the registry hands the window over to be opened.
    if (!dialog) w->setType(rt::ui::WindowType::Main);
    return w;
}

// Switches the open view to the section behind the radio button and pictures it. The click goes
// through runScript as a user's would, and the wait of 300 ms lets Qt's event loop lay out and
// paint the new section first. A picture that can't be taken fails the test but doesn't stop the
// remaining ones.
void shoot(gui::QtUi& ui, query::DetailView& w, rt::ui::RadioButton& b, const std::string& png) {
    rt::ui::runScript([&] { b.userClick(); });
    QTest::qWait(300);
    EXPECT_TRUE(ui.screenshot(w, png));
}

// The first unit's transformation description shows its text of several lines whole.
TEST(QueryDetailForm, TheTransformationDescriptionIsAsTallAsItsText) {
    // Qt needs its QApplication before the first widget is made, so this comes ahead of QtUi.
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Schema};
    fill(rt::app().sqlca);
    // The literals join into one paragraph without a line break, so the several lines on the form
    // come from wrapping at the width of the box.
    const std::string text =
        "项目已完成中试，关键技术指标达到设计要求；目标市场为农产品和木材干燥加工企业，年需求约两千台套；"
        "项目团队由十二名研究人员组成，其中高级职称五人，拟通过技术入股与企业合作建设生产线，"
        "三年内实现年产五百台套的规模。";
    // fill leaves cgzhsm out, so the text is added to the existing row afterwards.
    rt::app().sqlca.execute("UPDATE vorn SET cgzhsm = ? WHERE item_4 = '1999000001'", {rt::Value(text)});
    rt::ui::registerWindow("w_query_detail", [] { return modeless<query::w_query_detail>(); });
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    common::str_parm p;
    // section_title carries the kind of the record here, "1" or "2", not a heading.
    p.section_title = "1";
    p.registration_number = "1999000001";
    p.record_region_code = "440";
    p.achievement_name = "热泵干燥节能技术及装备";
    rt::ui::runScript([&] { rt::ui::openWithParmObject("w_query_detail", p); });
    QTest::qWait(100);
    auto* w = rt::ui::find<query::DetailView>("w_query_detail");
    ASSERT_TRUE(w);
    // rb_5 leads to the section of the first unit, which holds the description.
    rt::ui::runScript([&] { w->rb_5.userClick(); });
    QTest::qWait(100);
    QPlainTextEdit* box = nullptr;
    // The box is recognised by its content, not by a name. The comparison is exact, so a text that
    // was cut or altered on its way from the database leaves box null and the assertion below
    // stops the test.
    for (auto* e : ui.widgetOf(*w)->findChildren<QPlainTextEdit*>())
        if (e->toPlainText().toStdString() == text) box = e;
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    // A maximum of 0 means there is nothing to scroll to; 1 would already mean that part of the
    // text lies outside the box.
    EXPECT_EQ(box->verticalScrollBar()->maximum(), 0) << "every line of the text in view";
    rt::ui::runScript([&] { w->cb_close.userClick(); });
    rt::ui::closeAll();
    // ui is a local object, so it is detached before it goes out of scope.
    rt::ui::setUi(nullptr);
    // The registry outlives this test; later tests must get the view as a dialog again.
    rt::ui::registerWindow("w_query_detail", [] { return modeless<query::w_query_detail>(true); });
}

// Walks both view classes through both kinds, four rounds in all. A round gives six pictures for
// kind 1 and five for kind 2, which has no ip picture. The names are built from class, kind and
// section, for example w_query_detail_1-kind2-project.png.
TEST(QueryDetailShot, SectionsOfBothKinds) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    const std::string dir(env);
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Schema};
    fill(rt::app().sqlca);
    // The views are dialogs; here they stay open while they are pictured.
    rt::ui::registerWindow("w_query_detail", [] { return modeless<query::w_query_detail>(); });
    rt::ui::registerWindow("w_query_detail_1", [] { return modeless<query::w_query_detail_1>(); });
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    for (const char* cls : {"w_query_detail", "w_query_detail_1"}) {
        for (const char* kind : {"1", "2"}) {
            common::str_parm p;
            p.section_title = kind;
            // kind is a char pointer; the std::string makes this compare the text and not the
            // addresses.
            p.registration_number = kind == std::string("1") ? "1999000001" : "1999000002";
            p.record_region_code = "440";
            p.achievement_name =
                kind == std::string("1") ? "热泵干燥节能技术及装备" : "珠江三角洲区域发展战略研究";
            rt::ui::runScript([&] { rt::ui::openWithParmObject(cls, p); });
            QTest::qWait(300);
            auto* w = rt::ui::find<query::DetailView>(cls);
            ASSERT_TRUE(w);
            const std::string base = dir + "/" + cls + "-kind" + kind + "-";
            EXPECT_TRUE(ui.screenshot(*w, base + "overview.png"));
            // The project section sits behind a different button for each kind: rb_2 for kind 1,
            // rb_8 for kind 2.
            shoot(ui, *w, kind == std::string("1") ? w->rb_2 : w->rb_8, base + "project.png");
            if (kind == std::string("1")) shoot(ui, *w, w->rb_4, base + "ip.png");
            // The button is looked up by name, and unit is null if the view has none of that name.
            // It is used for kind 2 only; kind 1, or a view without it, falls back to rb_5.
            if (auto* unit = dynamic_cast<rt::ui::RadioButton*>(w->findControl("rb_5_jcll"));
                unit && kind != std::string("1"))
                shoot(ui, *w, *unit, base + "unit.png");
            else
                shoot(ui, *w, w->rb_5, base + "unit.png");
            shoot(ui, *w, w->rb_7, base + "persons.png");
            shoot(ui, *w, w->rb_jdzs, base + "certificate.png");
            // Each round closes its view before the next one opens the same class with another
            // record.
            rt::ui::runScript([&] { w->cb_close.userClick(); });
        }
    }
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    rt::ui::registerWindow("w_query_detail", [] { return modeless<query::w_query_detail>(true); });
    rt::ui::registerWindow("w_query_detail_1", [] { return modeless<query::w_query_detail_1>(true); });
}

}  // namespace
