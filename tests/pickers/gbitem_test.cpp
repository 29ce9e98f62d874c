/*
 * Checks the window in which fields are chosen and ordered for the table vorn_gbxm. The fixture
 * opens the query window and takes its column list, from which the tests work out the candidates
 * to expect. Each test then works the picker through run() and compares what it shows with what
 * the table holds. The picker is modal, so the steps run while it is open and have to close it, by
 * a successful store or with cb_2.
 */
#include <gtest/gtest.h>

#include "maintenance/database.h"
#include "pickers/w_sele_gbitem.h"
#include "runtime/app.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/db_rows.h"
#include "tests/support/testui.h"

namespace {

using pickers::w_sele_gbitem;
using rt::ui::DataWindowControl;
using vorn::test::drag;

class Gbitem : public ::testing::Test {
protected:
    Gbitem() {
        // Closes this dialog should it come up, so that opening the query window in the next step
        // is not held up.
        ui.onModal("w_jsxh_prompt", [](rt::ui::Window& p) { p.closeWindow(); });
        rt::ui::runScript([] { rt::ui::open("w_query"); });
        items = rt::ui::find<rt::ui::QueryView>("w_query")->allColumnItems();
    }
    void run(std::function<void(w_sele_gbitem&)> steps) {
        // The steps are registered first, because openModal() returns only after they have closed
        // the window.
        ui.expectModal("w_sele_gbitem", [&](rt::ui::Window& w) { steps(dynamic_cast<w_sele_gbitem&>(w)); });
        rt::ui::openModal("w_sele_gbitem");
    }
    static std::vector<std::string> column(DataWindowControl& dw, const std::string& name) {
        std::vector<std::string> out;
        // Rows are numbered from 1, so the last one is rowCount() itself.
        for (long r = 1; r <= dw.rowCount(); ++r) out.push_back(dw.getItemString(r, name).toString());
        return out;
    }
    std::vector<std::string> stored() {
        // xh is padded with zeros to a fixed width, so sorting it as text gives the numeric order.
        return vorn::test::queryRows(rt::app().sqlca, "SELECT zddm, zbmc, xh FROM vorn_gbxm ORDER BY xh");
    }

    // Declared first, so the database and registration are in place before the Ui is made and
    // before the constructor body opens a window.
    vorn::test::AppFolder folder{
        {.database = vorn::test::Database::Starter, .registration = vorn::test::Registration::Agency}};
    vorn::test::TestUi ui;
    std::vector<std::string> items;
};

TEST_F(Gbitem, CandidatesAreTheQueryColumnsAndTheFourFixedFields) {
    ASSERT_GT(items.size(), 3u);
    run([&](w_sele_gbitem& w) {
        EXPECT_EQ(w.dw_1.rowCount(), static_cast<long>(items.size() + 4));
        const auto names = column(w.dw_1, "zdmc");
        EXPECT_EQ(names[0], rt::ui::splitColumnItem(items[0]).caption);
        EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
                  (std::vector<std::string>{"公报内容", "主要人员", "合作单位", "专利详细情况"}));
        EXPECT_EQ(column(w.dw_1, "zddm").back(), "item_no");
        const auto numbers = column(w.dw_1, "xh");
        EXPECT_EQ(numbers.front(), "001");
        char last[8];
        // Numbers are padded to three digits: with 20 query columns the last candidate is 20 + 4,
        // shown as "024".
        std::snprintf(last, sizeof last, "%03zu", items.size() + 4);
        EXPECT_EQ(numbers.back(), last);
        EXPECT_EQ(w.dw_selected.rowCount(), 0);
        // Storing without a choice is refused and the window stays open, so cb_2 has to close it.
        ui.expectMessage("错误!", "请选择要生成的成果公报字段项目! ");
        rt::ui::runScript([&] { w.cb_1.userClick(); });
        rt::ui::runScript([&] { w.cb_2.userClick(); });
    });
    EXPECT_TRUE(stored().empty());
}

// The choice is stored numbered in the order shown, and shown chosen at the next opening.
TEST_F(Gbitem, StoredChoiceComesBackChosen) {
    const std::string first = rt::ui::splitColumnItem(items[0]).name;
    const std::string third = rt::ui::splitColumnItem(items[2]).name;
    run([&](w_sele_gbitem& w) {
        // The four fixed fields end the list and this one is the second of them: of 24 rows it is
        // row 22.
        const long fixed = w.dw_1.rowCount() - 2;  // 主要人员
        drag(w.dw_1, fixed, w.dw_selected);
        // The rows are dragged from the bottom up, so a row that leaves the list cannot shift the
        // numbers of those still to be taken.
        drag(w.dw_1, 3, w.dw_selected);
        drag(w.dw_1, 1, w.dw_selected);
        rt::ui::runScript([&] { w.cb_1.userClick(); });
    });
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "item_180\t主要人员\t001");
    // The tab belongs to the comparison, so a longer field name with the same beginning does not
    // match.
    EXPECT_EQ(rows[1].substr(0, third.size() + 1), third + "\t");
    EXPECT_EQ(rows[1].substr(rows[1].size() - 3), "002");
    EXPECT_EQ(rows[2].substr(0, first.size() + 1), first + "\t");

    // Stores a field that is not among the candidates. It is still shown as chosen but takes none
    // away, so below the list is short by 3 and not by 4.
    rt::app().sqlca.execute(
        "INSERT INTO vorn_gbxm (zddm, zbmc, xh) VALUES ('no_such_field', '旧字段', '004')");
    run([&](w_sele_gbitem& w) {
        EXPECT_EQ(column(w.dw_selected, "zddm"),
                  (std::vector<std::string>{"item_180", third, first, "no_such_field"}));
        EXPECT_EQ(w.dw_1.rowCount(), static_cast<long>(items.size() + 4 - 3));
        const auto codes = column(w.dw_1, "zddm");
        for (const std::string& c : {std::string("item_180"), first, third})
            EXPECT_EQ(std::count(codes.begin(), codes.end(), c), 0) << c;
        // Delete takes a chosen field away; reset offers every field again and chooses none.
        rt::ui::runScript([&] {
            // Press, click and release together select row 4, the unknown field, which the Delete
            // key then removes.
            w.dw_selected.userMouse(rt::ui::Mouse::Down);
            w.dw_selected.userClickItem(4, 1);
            w.dw_selected.userMouse(rt::ui::Mouse::Up);
            w.dw_selected.userKey(rt::ui::Key::Delete);
        });
        EXPECT_EQ(w.dw_selected.rowCount(), 3);
        rt::ui::runScript([&] { w.cb_3.userClick(); });
        EXPECT_EQ(w.dw_1.rowCount(), static_cast<long>(items.size() + 4));
        EXPECT_EQ(w.dw_selected.rowCount(), 0);
        ui.expectMessage("错误!", "请选择要生成的成果公报字段项目! ");
        rt::ui::runScript([&] { w.cb_1.userClick(); });
        rt::ui::runScript([&] { w.cb_2.userClick(); });
    });
    // Delete and reset changed only the window, and the store with nothing chosen was refused, so
    // the table still has its four rows.
    EXPECT_EQ(stored().size(), 4u);
}

// A store that fails changes nothing and keeps the window open.
TEST_F(Gbitem, FailedStoreKeepsTheOldChoice) {
    rt::app().sqlca.execute("INSERT INTO vorn_gbxm (zddm, zbmc, xh) VALUES ('item_3', '成果名称', '001')");
    // Refuses just item_no, the last candidate, which is the one dragged below. The old row must
    // still be there after the failed store.
    rt::app().sqlca.execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON vorn_gbxm WHEN NEW.zddm = 'item_no' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    run([&](w_sele_gbitem& w) {
        drag(w.dw_1, w.dw_1.rowCount(), w.dw_selected);
        ui.expectAnyMessage();
        rt::ui::runScript([&] { w.cb_1.userClick(); });
        EXPECT_EQ(ui.lastMessage()->text.rfind("成果公报字段存储失败！\n", 0), 0u);
        EXPECT_TRUE(rt::ui::isValid(&w));
        rt::ui::runScript([&] { w.cb_2.userClick(); });
    });
    EXPECT_EQ(stored(), std::vector<std::string>{"item_3\t成果名称\t001"});
}

}  // namespace
