/*
 * Drives the w_query_copy window with scripted user actions and checks its ini file, the switch
 * between kinds, the detail view it opens and the sort chooser. Tests that need rows insert them
 * first, then open the window through openCopy and fill its list through find, since the list is
 * filled by the find button. Windows it opens are met by handlers given to ui.onModal, which have
 * to be in place before the click that opens them and which close the window themselves.
 */
#include <filesystem>
#include <string>

#include "common/structures.h"
#include "pickers/sort_chooser.h"
#include "query/expression.h"
#include "query/w_query_copy.h"
#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "tests/query/query_fixture.h"

namespace {

using querytest::QueryTest;
using rt::Value;

class QueryCopy : public QueryTest {
protected:
    query::w_query_copy& openCopy(const char* level = "2") {
        // Set before the window opens, so that code running at opening already sees this level.
        rt::app().registeredLevel = Value(level);
        return vorn::test::openWindow<query::w_query_copy>("w_query_copy");
    }
    // Both year pickers are written before year_itemchanged is called, so the handler sees the
    // finished range and not one new year beside one old one. Passing the same year twice, as in
    // find(q, "2003", "2003"), lists a single year.
    void find(query::QueryWindow& q, const char* start, const char* end) {
        rt::ui::runScript([&] {
            q.dw_yy.setItem(1, "yyear", Value(start));
            q.dw_yy1->setItem(1, "yyear", Value(end));
            q.year_itemchanged();
            q.cb_find->userClick();
        });
    }
};

TEST_F(QueryCopy, KeepsTheRenumberingRequestInItsOwnFile) {
    const std::string own = rt::app().appFolder + "vorn7.ini";  // found whatever its case
    const std::string main = rt::app().appFolder + "vorn11.INI";
    rt::ini::setProfileString(own, "sjdr", "sjdrid", "1");
    bool prompted = false;
    // Takes the place of the fixture's handler for the same prompt, which closes it without
    // leaving a trace.
    ui.onModal("w_jsxh_prompt", [&](rt::ui::Window& p) {
        prompted = true;
        p.closeWindow();
    });
    openCopy();
    EXPECT_TRUE(prompted);
    // The last argument is the default for a missing key. Reading "~" from the main file in the
    // next check therefore means that lauto was not written there.
    EXPECT_EQ(rt::ini::profileString(own, "sjdr", "lauto", "~"), "1");
    EXPECT_EQ(rt::ini::profileString(main, "sjdr", "lauto", "~"), "~");
    // Where file names differ by case, opening the ini under its exact spelling would have made a
    // second file beside the one written above.
    EXPECT_FALSE(std::filesystem::exists(rt::app().appFolder + "vorn7.INI")) << "no second file";

    // The request is read when the window opens, so the second half needs a new window. lauto also
    // has to go back to "0", or the "1" from the first half would hide a wrong write.
    rt::ui::closeAll();
    prompted = false;
    rt::ini::setProfileString(own, "sjdr", "sjdrid", "0");
    rt::ini::setProfileString(own, "sjdr", "lauto", "0");
    auto& q = openCopy();
    EXPECT_FALSE(prompted);
    EXPECT_EQ(rt::ini::profileString(own, "sjdr", "lauto", "~"), "0");
    EXPECT_EQ(q.sle_1.text(), " 当前记录: 0/0 ");
}

TEST_F(QueryCopy, ListsOneKindWithItsViewsAndTheAgencyButtonsAtEveryLevel) {
    twelveRecords();
    auto& q = openCopy("2");
    EXPECT_EQ(q.is_zblb, "1");
    EXPECT_EQ(q.ddlb_zblb.totalItems(), 3);
    EXPECT_EQ(q.cb_del, nullptr);
    // Controls held as pointers can be absent, as cb_del is here, while the others are plain
    // members whose address is taken to fit the same list.
    for (auto* b : {q.cb_4, &q.cb_tj, q.cb_3, &q.cb_selefd, &q.cb_gbtxt, q.cb_5, &q.cb_sort, &q.cb_saveas})
        EXPECT_TRUE(b->visible()) << b->name();
    find(q, "2003", "2003");
    // Twelve records with kinds 1, 2, 3 in turn leave 12 / 3 = 4 of each kind.
    EXPECT_EQ(q.dw_1.rowCount(), 4);
    EXPECT_EQ(q.dw_2.dataObject(), "d_vorn_query_item");
    const int kind1Columns = q.ddlb_colname.totalItems();

    // Changing the kind swaps the detail and print layouts and empties the list; the rows of the
    // new kind come with the next click on find.
    rt::ui::runScript([&] { q.ddlb_zblb.userSelect(2); });
    EXPECT_EQ(q.is_zblb, "2");
    EXPECT_EQ(q.dw_2.dataObject(), "d_vorn_query_item_jcll");
    EXPECT_EQ(q.dw_3.dataObject(), "d_vorn_all_selfd_jcll");
    EXPECT_EQ(q.dw_1.rowCount(), 0);
    rt::ui::runScript([&] { q.cb_find->userClick(); });
    EXPECT_EQ(q.dw_1.rowCount(), 4);
    for (long r = 1; r <= 4; ++r) EXPECT_EQ(q.dw_1.getItemString(r, "item_cglb").toString(), "2") << r;
    EXPECT_LT(q.ddlb_colname.totalItems(), kind1Columns);
    for (const std::string& item : q.ddlb_colname.items())
        EXPECT_NE(query::columnOfItem(item), "item_125") << "an application-only field";
}

TEST_F(QueryCopy, OpensTheEarlierDetailViewWithTheWindowsKind) {
    record("2003000001", "3", "量子点发光机理");
    auto& q = openCopy();
    rt::ui::runScript([&] { q.ddlb_zblb.userSelect(3); });
    find(q, "2003", "2003");
    ASSERT_EQ(q.dw_1.rowCount(), 1);
    std::string shown;
    // The parameter is picked up in two places: here if the detail window opens as a modal, and
    // after the double click if it opens as an ordinary window and is still there.
    ui.onModal("w_query_detail_1", [&](rt::ui::Window& d) {
        if (const auto* p = std::any_cast<common::str_parm>(&d.powerObjectParm()))
            shown = p->section_title + "/" + p->registration_number + "/" + p->achievement_name;
        d.closeWindow();
    });
    rt::ui::runScript([&] { q.dw_1.userDoubleClickItem(1, 1); });
    if (rt::ui::Window* d = rt::ui::find("w_query_detail_1")) {
        if (const auto* p = std::any_cast<common::str_parm>(&d->powerObjectParm()))
            shown = p->section_title + "/" + p->registration_number + "/" + p->achievement_name;
    }
    EXPECT_EQ(shown, "3/2003000001/量子点发光机理");
    EXPECT_FALSE(rt::ui::isValid("w_query_detail"));
}

// With the query window open as well, the chooser reads the query window the user works in.
TEST_F(QueryCopy, TheSortChooserOffersTheColumnsOfTheActiveQueryWindow) {
    twelveRecords();
    auto& q = openCopy("1");
    rt::ui::runScript([&] { q.ddlb_zblb.userSelect(2); });
    find(q, "2003", "2003");
    auto& main = openQuery("1");
    retrieve("2003", "2003");
    // With lists of equal length the row counts below could not tell which window the chooser had
    // read.
    ASSERT_NE(main.ddlb_colname.totalItems(), q.ddlb_colname.totalItems());
    auto offered = [&](query::QueryWindow& from) {
        // Stays -1 if the chooser never opens, a value no list count can equal.
        long n = -1;
        ui.onModal("w_selitem_sort", [&](rt::ui::Window& w) {
            n = dynamic_cast<pickers::w_selitem_sort&>(w).dw_1.rowCount();
            w.closeWindow();
        });
        rt::ui::runScript([&] {
            rt::ui::open(from.className());  // activates the open window
            from.cb_sort.userClick();
        });
        return n;
    };
    EXPECT_EQ(offered(q), q.ddlb_colname.totalItems());
    EXPECT_EQ(offered(main), main.ddlb_colname.totalItems());
    // Going back to the first window shows that the chooser follows the active window, not the one
    // opened last or asked first.
    EXPECT_EQ(offered(q), q.ddlb_colname.totalItems());
}

}  // namespace
