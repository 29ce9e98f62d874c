// The read-only detail view: the buttons of each record kind, the sections retrieved by the
// record key, the code lists shown as ticked boxes, print and nothing written.
#include <gtest/gtest.h>

#include "common/structures.h"
#include "query/w_query_detail.h"
#include "query/w_query_detail_1.h"
#include "runtime/print/compose.h"
#include "tests/records/form_fixture.h"

namespace {

using cgkgtest::act;
using rt::Value;

// W needs a default constructor and rt::ui::Window as a base, since the result converts to a
// pointer to that base. The type is switched before the window is handed over, so it is already in
// force when the registry opens it.
template <class W>
std::unique_ptr<rt::ui::Window> modeless() {
    auto w = std::make_unique<W>();
    w->setType(rt::ui::WindowType::Main);
    return w;
}

// Each test starts from two records of region 310, the first with one award. A test changes stored
// values with store() before it opens a view or chooses a section, because the view reads the
// database at those moments and does not follow later changes.
class DetailTest : public cgkgtest::DbTest {
protected:
    void SetUp() override {
        // The views are dialogs; here they stay open between the steps of a test.
        rt::ui::registerWindow("w_query_detail", [] { return modeless<query::w_query_detail>(); });
        rt::ui::registerWindow("w_query_detail_1", [] { return modeless<query::w_query_detail_1>(); });
        // The stored kind is '1' here and '2' for the next record, but open() passes the kind
        // separately, so a test can show a record under a kind other than the one in its row.
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3) VALUES ('1999000001', '310', '1', "
            "'节能干燥技术')");
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3) VALUES ('1999000002', '310', '2', "
            "'区域发展战略研究')");
        exec(
            "INSERT INTO hjqk (item_4, item_dqdm, item_no, jlmc) VALUES ('1999000001', '310', 1, "
            "'科技进步奖')");
    }
    // `set` goes into the statement as it stands, so literals in it need their own quotes. Values
    // in `p` fill its question marks in order, and a null Value stores NULL.
    void store(const std::string& key, const std::string& set, const rt::db::Params& p = {}) {
        exec("UPDATE vorn SET " + set + " WHERE item_4 = '" + key + "'", p);
    }
    // W has to fit the window registered under `cls`, because the opened window is looked up by
    // both. The region matches the rows from SetUp, while the achievement name is the same for any
    // key, so a heading check proves the parameter and not the record.
    template <class W = query::w_query_detail>
    W& open(const std::string& key, const std::string& kind, const char* cls = "w_query_detail") {
        common::str_parm p;
        p.section_title = kind;
        p.registration_number = key;
        p.record_region_code = "310";
        p.achievement_name = "节能干燥技术";
        act([&] { rt::ui::openWithParmObject(cls, p); });
        auto* w = rt::ui::find<W>(cls);
        EXPECT_NE(w, nullptr);
        return *w;
    }
    query::w_query_detail_1& open1(const std::string& key, const std::string& kind) {
        return open<query::w_query_detail_1>(key, kind, "w_query_detail_1");
    }
    // After the click the same object must still be found under its class name: a section is
    // changed inside the open window, and references a test holds to its controls stay good.
    void choose(query::DetailView& w, rt::ui::RadioButton& b) {
        act([&] { b.userClick(); });
        EXPECT_EQ(&w, rt::ui::find<query::DetailView>(w.className()));
    }
    // Reads row 1 and returns "~" for null, which lets a test tell a field that was never filled
    // from one that was set to an empty string.
    static std::string item(const rt::dw::DataWindow& dw, const char* column) {
        const Value v = dw.getItemString(1, column);
        return v.isNull() ? "~" : v.toString();
    }
    // The boxes of `names` that hold "1", joined by blanks.
    static std::string ticked(const rt::dw::DataWindow& dw, std::initializer_list<std::string> names) {
        // The result follows the order of `names`, not that of the layout. Boxes left out of
        // `names` are not checked, so a caller also lists those that must stay empty.
        std::string out;
        for (const std::string& n : names)
            if (dw.getItemString(1, n).toString() == "1") out += (out.empty() ? "" : " ") + n;
        return out;
    }
};

TEST_F(DetailTest, Kind1OpensOnTheDecodedOverview) {
    // The code lists hold numbers whose digits overlap: 20 must not tick hydm2, 15 must not tick
    // hydm5, and 13 must not tick gxjsdm1 or gxjsdm3. A search for bare digits in the list would
    // fail here.
    store(
        "1999000001",
        "item_1 = NULL, item_14 = '干燥;节能;热泵;余热回收;闭式循环;多余', item_125 = '01;07;20;06;15;', "
        "item_124_1 = '02;07;13;', item_121 = '1999-12-01', item_123 = 'B;', item_13_1 = '一种热泵干燥装置'");
    auto& w = open("1999000001", "1");
    EXPECT_TRUE(w.rb_2.visible() && w.rb_4.visible() && w.rb_5.visible() && w.rb_9.visible());
    EXPECT_FALSE(w.rb_8.visible() || w.rb_5_jcll.visible());
    EXPECT_EQ(w.dw_1.dataObject(), "d_vorn_cggk");
    EXPECT_EQ(w.dw_13_1.dataObject(), "d_vorn_cggk_13_1");
    EXPECT_TRUE(w.dw_1.visible() && w.tab_1.visible());
    EXPECT_FALSE(w.dw_2.visible() || w.tab_2.visible() || w.dw_3.visible());
    EXPECT_EQ(w.sle_2.text(), "节能干燥技术");
    const auto& d = w.dw_1;
    // The stored value is NULL, so the "1" comes from the view.
    EXPECT_EQ(item(d, "item_1"), "1");
    // Six keywords: four, and the fifth field empty.
    EXPECT_EQ(item(d, "ztc1") + "|" + item(d, "ztc2") + "|" + item(d, "ztc3") + "|" + item(d, "ztc4") + "|" +
                  item(d, "ztc5"),
              "干燥|节能|热泵|余热回收|");
    EXPECT_EQ(ticked(d, {"hydm1", "hydm2", "hydm5", "hydm7", "hydm10", "hydm20", "hydm21"}),
              "hydm1 hydm7 hydm20");
    EXPECT_EQ(ticked(d, {"gxjsdm1", "gxjsdm3", "gxjsdm7", "gxjsdm12", "gxjsdm13"}), "gxjsdm7 gxjsdm13");
    // The date is split into three text fields, and the day keeps its leading zero: 1999-12-01
    // gives 1999, 12 and 01.
    EXPECT_EQ(item(d, "yy") + "/" + item(d, "mm") + "/" + item(d, "dd"), "1999/12/01");
    // The closing semicolon of 'B;' is dropped, since the field holds a single code.
    EXPECT_EQ(item(d, "item_123"), "B");
    EXPECT_EQ(item(w.dw_13_1, "item_13_1"), "一种热泵干燥装置");
}

TEST_F(DetailTest, OtherKindsUseTheirOwnLayouts) {
    store("1999000002",
          "item_1 = '3', item_14 = 'a;;c', item_125 = '23;', item_200 = '02;13;', item_123 = 'B;'");
    // An empty kind is treated like "2" and "3": whatever is not "1" gets the second set of
    // buttons and layouts. The window is closed at the end of each pass so that the next lookup by
    // class name finds the new one.
    for (const char* kind : {"2", "3", ""}) {
        auto& w = open("1999000002", kind);
        EXPECT_FALSE(w.rb_2.visible() || w.rb_4.visible() || w.rb_5.visible() || w.rb_9.visible()) << kind;
        EXPECT_TRUE(w.rb_8.visible() && w.rb_5_jcll.visible()) << kind;
        EXPECT_EQ(w.dw_1.dataObject(), "d_vorn_cggk_jcll") << kind;
        EXPECT_EQ(w.dw_13.dataObject(), "d_vorn_cggk_13_jcll") << kind;
        EXPECT_EQ(item(w.dw_1, "item_1"), "3");
        // An empty keyword keeps its place: 'a;;c' puts c in the third field instead of moving it
        // up to the second.
        EXPECT_EQ(item(w.dw_1, "ztc1") + "|" + item(w.dw_1, "ztc2") + "|" + item(w.dw_1, "ztc3"), "a||c");
        EXPECT_EQ(ticked(w.dw_1, {"shjjmb1", "shjjmb2", "shjjmb12", "shjjmb13", "hydm23"}),
                  "shjjmb2 shjjmb13 hydm23");
        // Without a date the three parts are empty strings. Nulls would read "~~~" here.
        EXPECT_EQ(item(w.dw_1, "yy") + item(w.dw_1, "mm") + item(w.dw_1, "dd"), "");
        act([&] { w.cb_close.userClick(); });
    }
}

TEST_F(DetailTest, ProjectSectionShowsSourcesPlansAndAwards) {
    // `sources` goes into item_126 and `plan` into gjkjjh, with nullptr stored as NULL; the other
    // members are what the section must show, "~" being null. Under source 01, plan 01 gives class
    // 1 and sub-choice 2, plan 02 gives class 1 and sub-choice 1, plan 05 gives class 2, and plan
    // 21 is shown as 99 in class 2. Under source 03 the same plan 05 stays without a class, so the
    // class depends on the source as well as on the plan.
    struct Case {
        const char* sources;
        const char* plan;
        const char* boxes;
        const char* name;
        const char* shownPlan;
        const char* planClass;
        const char* subChoice;
    } cases[] = {
        {"05;", nullptr, "ktly5", "部门基金", "~", "~", "~"},
        {"01;", "01", "ktly1", "~", "01", "1", "2"},
        {"01;", "02", "ktly1", "~", "02", "1", "1"},
        {"02;19;", nullptr, "ktly2 ktly19", "其他", "~", "~", "~"},
        {"01;", "21", "ktly1", "~", "99", "2", "~"},
        {"01;", "05", "ktly1", "~", "05", "2", "~"},
        {"03;", "05", "ktly3", "地方计划", "05", "~", "~"},
    };
    for (const Case& c : cases) {
        store("1999000001", "item_126 = ?, gjkjjh = ?, item_41_1 = '省重点'",
              {Value(c.sources), c.plan ? Value(c.plan) : Value()});
        auto& w = open("1999000001", "1");
        choose(w, w.rb_2);
        const auto& d = w.dw_1;
        ASSERT_EQ(d.dataObject(), "d_vorn_lxpjjl");
        EXPECT_EQ(ticked(d, {"ktly1", "ktly2", "ktly3", "ktly5", "ktly19"}), c.boxes) << c.sources;
        EXPECT_EQ(item(d, "dfjhbs"), c.name) << c.sources;
        // This text comes from item_41_1 and is the same for each source, unlike dfjhbs above,
        // which follows the source codes.
        EXPECT_EQ(item(d, "dfjhxs"), "省重点");
        EXPECT_EQ(item(d, "gjkjjh"), c.shownPlan) << c.plan;
        EXPECT_EQ(item(d, "gjkjjhfl"), c.planClass) << c.plan;
        EXPECT_EQ(item(d, "gjkjjh_135"), c.subChoice) << c.plan;
        EXPECT_TRUE(w.dw_3.visible());
        EXPECT_FALSE(w.tab_1.visible());
        EXPECT_EQ(w.dw_3.rowCount(), 1);
        // The print holds the section with its awards.
        act([&] { w.cb_print.userClick(); });
        // The pointer form of any_cast gives null instead of throwing when the print holds another
        // type. The newest entry is taken because the prints pile up over the passes of the loop.
        const auto* doc = std::any_cast<rt::print::Document>(&ui.prints().back().document);
        ASSERT_NE(doc, nullptr);
        EXPECT_NE(doc->plainText().find("科技进步奖"), std::string::npos);
        act([&] { w.cb_close.userClick(); });
    }
}

TEST_F(DetailTest, IpSectionTicksListsAndShowsTheItemsOfItsForms) {
    // These are names of layout objects, some of them not columns, so visibility is asked of the
    // object. Every name of a group has to switch together, or a label would be left standing
    // without its field.
    const char* patent[] = {"t_14", "item_51_2", "t_15", "t_16", "item_51_3", "t_17"};
    const char* form3[] = {"item_53_t",   "item_53",   "t_18",        "item_52",   "item_53_a_t", "item_53_a",
                           "item_52_a_t", "item_52_a", "item_53_b_t", "item_53_b", "item_52_b_t", "item_52_b"};
    // The box number is not always the code: in item_51, code 1 ticks zscqxz1, 3 ticks zscqxz2 and
    // 9 ticks zscqxz3. Both object groups show for '1;3;' and are hidden for '9;' and for NULL.
    struct Case {
        const char* forms;
        const char* boxes;
        bool patents, third;
    } cases[] = {{"1;3;", "zscqxz1 zscqxz2", true, true},
                 {"9;", "zscqxz3", false, false},
                 {nullptr, "", false, false}};
    for (const Case& c : cases) {
        // The other lists are the same in each case, so their boxes must come out alike whatever
        // item_51 holds. In zytj code 9 ticks the fourth box, while in zhzfzc and item_161 it
        // ticks the box numbered 9.
        store("1999000001",
              "item_51 = ?, yyxg = '2;4;', zytj = '9;', zhzfzc = '5;9;', item_161 = '9;', wyytyyy = '03;99;'",
              {c.forms ? Value(c.forms) : Value()});
        auto& w = open("1999000001", "1");
        choose(w, w.rb_4);
        const auto& d = w.dw_1;
        EXPECT_EQ(ticked(d, {"zscqxz1", "zscqxz2", "zscqxz3"}), c.boxes);
        EXPECT_EQ(ticked(d, {"yyxg1", "yyxg2", "yyxg4", "zytj1", "zytj4", "zhzfzc5", "zhzfzc9", "tgxs1",
                             "tgxs9", "nouse03", "nouse99", "nouse01"}),
                  "yyxg2 yyxg4 zytj4 zhzfzc5 zhzfzc9 tgxs9 nouse03 nouse99");
        for (const char* o : patent) EXPECT_EQ(d.objectVisible(o), c.patents) << o;
        for (const char* o : form3) EXPECT_EQ(d.objectVisible(o), c.third) << o;
        act([&] { w.cb_close.userClick(); });
    }
}

TEST_F(DetailTest, FirstUnitAttribute) {
    // The boxes as shown, and which of them the decoding wrote ("w") or left as retrieved (".").
    struct Case {
        const char* attribute;
        const char* values;
        const char* written;
    } cases[] = {{"9", "00001", "wwwww"},
                 {"2", "01000", "wwwww"},
                 {"5", "00000", "....."},
                 {"", "00000", "....."},
                 {nullptr, "00000", "....."}};
    for (const Case& c : cases) {
        store("1999000002", "item_62 = ?", {c.attribute ? Value(c.attribute) : Value()});
        auto& w = open("1999000002", "2");
        choose(w, w.rb_5_jcll);
        ASSERT_EQ(w.dw_1.dataObject(), "d_vorn_dywcdw_jcll");
        std::string values, written;
        // The order of the names fixes the positions in both strings: "01000" means that dwsx2 is
        // ticked.
        for (const char* b : {"dwsx1", "dwsx2", "dwsx3", "dwsx4", "dwsx5"}) {
            values += w.dw_1.getItemString(1, b).toString();
            // The value alone cannot show whether a "0" was written or retrieved, so the item
            // status is compared too. Attribute 2 writes all five boxes, zeros included; an
            // attribute without a box, such as 5, leaves all five untouched.
            written += w.dw_1.getItemStatus(1, b) == rt::dw::RowStatus::DataModified ? "w" : ".";
        }
        EXPECT_EQ(values, c.values) << (c.attribute ? c.attribute : "null");
        EXPECT_EQ(written, c.written) << (c.attribute ? c.attribute : "null");
        act([&] { w.cb_close.userClick(); });
    }
}

TEST_F(DetailTest, GridsAndCertificateAndPrintOfTheShownSection) {
    exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES ('1999000001', '310', 1, '张明')");
    store("1999000001", "item_13_2 = '热泵与干燥室闭式循环', item_303 = '达到国内领先水平'");
    auto& w = open("1999000001", "1");
    choose(w, w.rb_7);
    EXPECT_EQ(w.dw_1.dataObject(), "d_vorn_zyyzry");
    EXPECT_EQ(w.dw_1.rowCount(), 1);
    EXPECT_FALSE(w.tab_1.visible() || w.tab_2.visible() || w.dw_3.visible());
    choose(w, w.rb_jdzs);
    EXPECT_TRUE(w.dw_2.visible() && w.tab_2.visible());
    EXPECT_FALSE(w.dw_1.visible() || w.tab_1.visible() || w.dw_3.visible());
    // The hidden grid keeps its layout and its row while the certificate is shown. That makes the
    // missing person's name in the print below meaningful: the print goes by what is visible, not
    // by what is loaded.
    EXPECT_EQ(w.dw_1.dataObject(), "d_vorn_zyyzry");
    EXPECT_EQ(item(w.dw_303, "item_303"), "达到国内领先水平");
    act([&] { w.cb_print.userClick(); });
    ASSERT_FALSE(ui.prints().empty());
    const auto* doc = std::any_cast<rt::print::Document>(&ui.prints().back().document);
    ASSERT_NE(doc, nullptr);
    const std::string text = doc->plainText();
    // rfind with position 0 can match only at the very start, so this checks that the text begins
    // with the title.
    EXPECT_EQ(text.rfind("科技成果详细信息", 0), 0u) << text;
    EXPECT_NE(text.find(std::string(81, '=') + "\n科技成果中文名称: 节能干燥技术\n" + std::string(81, '=')),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("达到国内领先水平"), std::string::npos);
    EXPECT_EQ(text.find("张明"), std::string::npos);
    // Enter in the certificate moves on as Tab does.
    act([&] { w.dw_2.userSetCurrent(1, w.dw_2.columnNumber("item_302")); });
    act([&] { w.dw_2.userKey(rt::ui::Key::Enter); });
    EXPECT_EQ(w.dw_2.getColumnName(), "jd_yy");
}

TEST_F(DetailTest, NothingIsWrittenAndAMissingRecordShowsNothing) {
    store("1999000001", "item_1 = NULL, item_14 = 'a;b', item_125 = '01;', item_51 = '1;'");
    // In SQL, joining NULL to a string gives NULL, and group_concat skips NULLs. quote() turns the
    // NULL in item_1 into the word NULL, so the first record still counts, as NULLa;b01;.
    const std::string before =
        value("SELECT group_concat(quote(item_1) || item_14 || item_125, ',') FROM vorn").toString();
    auto& w = open("1999000001", "1");
    // The typing goes into dw_13_1 and is read back from dw_1, which shows that the two controls
    // share their rows.
    act([&] { w.dw_13_1.userEditChange(1, w.dw_13_1.columnNumber("item_13_1"), "打字"); });
    EXPECT_EQ(item(w.dw_1, "item_13_1"), "打字");
    // The overview chosen again is read afresh: the typing is gone.
    choose(w, w.rb_1);
    EXPECT_EQ(item(w.dw_1, "item_13_1"), "~");
    EXPECT_EQ(item(w.dw_1, "ztc2"), "b");
    // Typed once more so that an unsaved change is pending while the loop walks through the
    // sections and the window closes. A write on any of these paths would show in the queries
    // below.
    act([&] { w.dw_13_1.userEditChange(1, w.dw_13_1.columnNumber("item_13_1"), "打字"); });
    for (rt::ui::RadioButton* b :
         {&w.rb_2, &w.rb_4, &w.rb_5, &w.rb_7, &w.rb_6, &w.rb_3, &w.rb_9, &w.rb_jdzs, &w.rb_1})
        choose(w, *b);
    act([&] { w.cb_close.userClick(); });
    EXPECT_EQ(rt::ui::find("w_query_detail"), nullptr);
    EXPECT_EQ(value("SELECT group_concat(quote(item_1) || item_14 || item_125, ',') FROM vorn").toString(),
              before);
    // The edited column is not part of the snapshot, so it is asked for separately.
    EXPECT_EQ(value("SELECT item_13_1 FROM vorn WHERE item_4 = '1999000001'").isNull(), true);
    // No record has this key. The view still opens, with no rows, and the decoding must cope with
    // that and leave the keyword null.
    auto& gone = open("1999000009", "1");
    EXPECT_EQ(gone.dw_1.rowCount(), 0);
    EXPECT_EQ(item(gone.dw_1, "ztc1"), "~");
}

TEST_F(DetailTest, HelpFocusAndTheKindTwoProjectButton) {
    // The help table has an entry for w_query and none for this view. Presetting the shared
    // helpText to that entry's text makes a leftover visible if the view fails to clear it.
    exec("INSERT INTO vorn_help (helpkey, helptitle, helptext) VALUES ('w_query', '查询', '查询的帮助')");
    auto& w = open("1999000002", "2");
    // The text of another window's help is not shown for a key without one.
    rt::app().helpText = "查询的帮助";
    act([&] { w.cb_help.userClick(); });
    auto* help = rt::ui::find("w_help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->findControl("mle_1")->text(), "");
    act([&] { help->closeWindow(); });
    // The classification display columns hand the focus to the stored ones.
    act([&] { w.dw_1.userSetCurrent(1, w.dw_1.columnNumber("ztflh1")); });
    EXPECT_EQ(w.dw_1.getColumnName(), "item_12");
    act([&] { w.dw_1.userSetCurrent(1, w.dw_1.columnNumber("ztflh2")); });
    EXPECT_EQ(w.dw_1.getColumnName(), "item_12_1");
    choose(w, w.rb_8);
    EXPECT_EQ(w.dw_1.dataObject(), "d_vorn_lxpjjl_jcll");
    EXPECT_FALSE(w.tab_1.visible() || w.tab_2.visible());
    EXPECT_TRUE(w.dw_3.visible());
}

// ---- the earlier view

TEST_F(DetailTest, EarlierViewKeywordsAndCodeSets) {
    // The first two keywords are cut at semicolons and the rest goes into the third field
    // unchanged: "A;B;C;D;E;" gives A, B and "C;D;E;". A lone "A" without a semicolon fills
    // nothing, and a NULL list gives empty strings, not nulls.
    struct Case {
        const char* keywords;
        const char* k1;
        const char* k2;
        const char* k3;
    } cases[] = {
        {"A;B;C;", "A", "B", "C;"}, {"A;B;C;D;E;", "A", "B", "C;D;E;"},
        {"A;B", "A", "B", ""},      {"A;", "A", "", ""},
        {"A", "", "", ""},          {"", "", "", ""},
        {nullptr, "", "", ""},
    };
    for (const Case& c : cases) {
        store("1999000001", "item_14 = ?, item_125 = '03;16;20;', item_124_1 = '02;11;', item_200 = '05;'",
              {c.keywords ? Value(c.keywords) : Value()});
        auto& w = open1("1999000001", "1");
        EXPECT_TRUE(w.rb_2.visible() && w.rb_4.visible() && w.rb_9.visible());
        EXPECT_FALSE(w.rb_8.visible());
        EXPECT_EQ(w.dw_1.dataObject(), "d_vorn_cggk_q1");
        EXPECT_EQ(item(w.dw_1, "ztc1") + "|" + item(w.dw_1, "ztc2") + "|" + item(w.dw_1, "ztc3"),
                  std::string(c.k1) + "|" + c.k2 + "|" + c.k3)
            << (c.keywords ? c.keywords : "null");
        // 16 must not tick hydm1 or hydm6, and 11 must not tick gxjsdm1.
        EXPECT_EQ(ticked(w.dw_1, {"hydm1", "hydm3", "hydm6", "hydm16", "gxjsdm1", "gxjsdm2", "gxjsdm11"}),
                  "hydm3 hydm16 gxjsdm2 gxjsdm11");
        act([&] { w.cb_close.userClick(); });
    }
    // The same record, with the codes stored in the last pass, is now opened as kind 3. item_200,
    // which the kind 1 checks leave aside, is decoded here into shjjmb5.
    auto& w = open1("1999000001", "3");
    EXPECT_FALSE(w.rb_2.visible() || w.rb_4.visible() || w.rb_9.visible());
    EXPECT_TRUE(w.rb_8.visible());
    EXPECT_EQ(w.rb_8.text(), "立项情况、评价情况");
    EXPECT_EQ(w.dw_1.dataObject(), "d_vorn_cggk_jcll_q1");
    EXPECT_EQ(w.dw_13.dataObject(), "d_vorn_cggk_13_jcll_q1");
    EXPECT_EQ(ticked(w.dw_1, {"hydm3", "hydm16", "shjjmb5", "shjjmb1"}), "hydm3 hydm16 shjjmb5");
    // Column number 0 means that the layout has no such column, so decoding for this kind has to
    // do without the gxjsdm boxes.
    EXPECT_EQ(w.dw_1.columnNumber("gxjsdm1"), 0);
}

TEST_F(DetailTest, EarlierViewSectionsAndPrint) {
    store("1999000002", "item_126 = '04;19;', item_32_1 = '1;9;', item_13_2 = '提出区域协调发展对策'");
    auto& w = open1("1999000002", "2");
    choose(w, w.rb_8);
    EXPECT_EQ(w.dw_1.dataObject(), "d_vorn_pjjl_jcll");
    // Here code 19 ticks box 11, whereas the other view has a box ktly19 for it. The two views
    // need separate code tables.
    EXPECT_EQ(ticked(w.dw_1, {"ktly1", "ktly4", "ktly10", "ktly11"}), "ktly4 ktly11");
    EXPECT_FALSE(w.tab_1.visible());
    choose(w, w.rb_5);
    EXPECT_EQ(w.dw_1.dataObject(), "d_vorn_dywcdw");
    choose(w, w.rb_jdzs);
    EXPECT_TRUE(w.dw_2.visible() && w.tab_2.visible());
    EXPECT_FALSE(w.dw_1.visible() || w.tab_1.visible());
    EXPECT_EQ(item(w.dw_13_2, "item_13_2"), "提出区域协调发展对策");
    act([&] { w.cb_print.userClick(); });
    ASSERT_FALSE(ui.prints().empty());
    const auto* doc = std::any_cast<rt::print::Document>(&ui.prints().back().document);
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(doc->plainText().find("提出区域协调发展对策"), std::string::npos);
    act([&] { w.cb_close.userClick(); });
    // The reasons for not applying, in letters or in digits.
    for (const auto& [reasons, boxes] :
         {std::pair<const char*, const char*>{"1;9;", "nouse1 nouse4"}, {"A;B;", ""}}) {
        // Digits are mapped to boxes, 1 to the first and 9 to the fourth. Letters match none of
        // the four and leave them empty.
        store("1999000001", "item_32_1 = ?", {Value(reasons)});
        auto& v = open1("1999000001", "1");
        choose(v, v.rb_4);
        EXPECT_EQ(ticked(v.dw_1, {"nouse1", "nouse2", "nouse3", "nouse4"}), boxes) << reasons;
        act([&] { v.cb_close.userClick(); });
    }
    // The two lists are read back joined, '04;19;' followed by '1;9;', to show that viewing and
    // printing this record left them as stored.
    EXPECT_EQ(value("SELECT item_126 || item_32_1 FROM vorn WHERE item_4 = '1999000002'").toString(),
              "04;19;1;9;");
}

}  // namespace
