/*
 * Tests w_queryold, a query window without a find button: it lists its rows when it opens and
 * again when the year or the kind changes. SetUp inserts the records before a test opens the
 * window, because the first listing happens during opening. The listed helper turns the rows into
 * short texts with their numbers, so one comparison covers content, order and numbering. The
 * remaining tests cover the filter, the ini file used for the renumbering request and the
 * classification picker.
 */
#include <string>
#include <vector>

#include "query/expression.h"
#include "query/w_queryold.h"
#include "runtime/ini.h"
#include "runtime/structures.h"
#include "runtime/ui/registry.h"
#include "tests/query/query_fixture.h"

namespace {

using querytest::QueryTest;
using rt::Value;

class OldQuery : public QueryTest {
protected:
    // Three records of kind 1 in 2004; in 2003 one of kind 1, two of kind 2 and one of kind 3;
    // none in 2002. Year and kind together thus give lists of 3, 1, 2 and 0 rows in the first
    // test.
    void SetUp() override {
        record("2004000001", "1", "甲");
        record("2004000002", "1", "乙");
        record("2004000003", "1", "丙");
        record("2003000001", "1", "丁");
        record("2003000002", "2", "戊");
        record("2003000003", "2", "己");
        record("2003000004", "3", "庚");
    }
    query::w_queryold& openOld() {
        rt::app().registeredLevel = Value("2");
        return vorn::test::openWindow<query::w_queryold>("w_queryold");
    }
    // Gives the record number and jlh as "2004000001#1", in the order the rows are shown.
    static std::vector<std::string> listed(const query::QueryWindow& q) {
        std::vector<std::string> out;
        for (long r = 1; r <= q.dw_1.rowCount(); ++r)
            out.push_back(q.dw_1.getItemString(r, "item_4").toString() + "#" +
                          q.dw_1.getItem(r, "jlh").toString());
        return out;
    }
};

TEST_F(OldQuery, ListsTheYearAndKindAtOnceNumberedInRetrievalOrder) {
    auto& q = openOld();
    EXPECT_EQ(q.is_zblb, "1");
    EXPECT_EQ(q.startYear(), "2004");
    EXPECT_EQ(listed(q), (std::vector<std::string>{"2004000001#1", "2004000002#2", "2004000003#3"}));
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 1/3");
    EXPECT_TRUE(q.cb_query.enabled());
    // A null button here means the window has none, which is why the list above is already filled
    // without a click.
    EXPECT_EQ(q.cb_find, nullptr);

    rt::ui::runScript([&] {
        // The picker is written first and the handler then gets the same year as its argument, so
        // both sources agree whichever one it reads.
        q.dw_yy.setItem(1, "yyear", Value("2003"));
        q.year_itemchanged("2003");
    });
    // jlh starts again at 1 with each new retrieval; it is not kept from the 2004 list.
    EXPECT_EQ(listed(q), (std::vector<std::string>{"2003000001#1"}));
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 1/1");

    rt::ui::runScript([&] { q.ddlb_zblb.userSelect(2); });
    EXPECT_EQ(q.is_zblb, "2");
    EXPECT_EQ(q.dw_2.dataObject(), "d_vorn_query_item_jcll");
    EXPECT_EQ(listed(q), (std::vector<std::string>{"2003000002#1", "2003000003#2"}));
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 1/2");
    for (const std::string& item : q.ddlb_colname.items())
        EXPECT_NE(query::columnOfItem(item), "item_125") << "the field chooser follows the kind";

    // A year without records: the list empties, the position reads 0/0 and the query button is
    // disabled because there is nothing to filter.
    rt::ui::runScript([&] {
        q.dw_yy.setItem(1, "yyear", Value("2002"));
        q.year_itemchanged("2002");
    });
    EXPECT_EQ(q.dw_1.rowCount(), 0);
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 0/0 ");
    EXPECT_FALSE(q.cb_query.enabled());
}

TEST_F(OldQuery, FiltersWithoutMarksAndCountsTheRowsListed) {
    auto& q = openOld();
    rt::ui::runScript([&] {
        q.mle_1.setText("item_3 = \"乙\"");
        q.cb_query.userClick();
    });
    // The row keeps the number 2 it got at retrieval, while the position text counts the rows now
    // listed and reads 1/1.
    EXPECT_EQ(listed(q), (std::vector<std::string>{"2004000002#2"}));
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 1/1");
    // The records were inserted with item_sjdr '0', so a count of 0 shows that the filter left no
    // marks in the table.
    EXPECT_EQ(value("SELECT count(*) FROM vorn WHERE item_sjdr <> '0'"), "0");
    rt::ui::runScript([&] { q.cb_reset.userClick(); });
    EXPECT_EQ(listed(q), (std::vector<std::string>{"2004000001#1", "2004000002#2", "2004000003#3"}));
}

// The prompt raised by this request is closed by the handler from the fixture's constructor, so
// the test needs none of its own.
TEST_F(OldQuery, KeepsTheRenumberingRequestInVornIni) {
    const std::string own = rt::app().appFolder + "vorn.INI";
    rt::ini::setProfileString(own, "sjdr", "sjdrid", "1");
    openOld();
    EXPECT_EQ(rt::ini::profileString(own, "sjdr", "lauto", "~"), "1");
    EXPECT_EQ(rt::ini::profileString(rt::app().appFolder + "vorn11.INI", "sjdr", "lauto", "~"), "~");
}

TEST_F(OldQuery, TheClassificationFieldOpensTheOneTreePicker) {
    auto& q = openOld();
    rt::str_multifl seen;
    ui.onModal("w_selectfl", [&](rt::ui::Window& w) {
        if (const auto* p = std::any_cast<rt::str_multifl>(&w.powerObjectParm())) seen = *p;
        w.closeWindow();
    });
    // Looks the entry up by column name, because its position depends on the kind. If no entry
    // matches nothing is selected, and seen stays as it was.
    auto choose = [&](const char* column) {
        for (int i = 1; i <= q.ddlb_colname.totalItems(); ++i)
            if (query::columnOfItem(q.ddlb_colname.itemText(i)) == column)
                rt::ui::runScript([&] { q.ddlb_colname.userSelect(i); });
    };
    choose("item_12");
    EXPECT_EQ(seen.title, "学科分类（中图分类号）");
    EXPECT_EQ(seen.dataobject4, "d_cdxx_ztflh4");
    EXPECT_TRUE(q.ddlb_data.allowEdit);
    // Cleared so that the title left by item_12 can't be taken for a picker opened by item_15.
    seen = {};
    choose("item_15");
    EXPECT_EQ(seen.title, "") << "no second tree picker";
}

}  // namespace
