// After a year or kind change the moved record leaves the list without the list being read
// again; what the window shows must be what reading it again shows.
#include <functional>
#include <string>
#include <vector>

#include "runtime/ui/registry.h"
#include "tests/records/workspace_fixture.h"

namespace {

using recordstest::WorkspaceTest;
using rt::Value;

class MovedRecordList : public WorkspaceTest {
protected:
    // Everything a person sees of the list and the window's own record of it.
    std::string view() {
        auto& w = ws();
        auto& dw = w.dw_sjcl;
        std::string s;
        for (long r = 1; r <= dw.rowCount(); ++r) {
            for (int c = 1; c <= dw.columnCount(); ++c) s += dw.getItemString(r, c).toString() + "|";
            s += std::to_string(static_cast<int>(dw.getItemStatus(r, 0))) + (dw.isSelected(r) ? "*" : "") + "\n";
        }
        s += "filtered " + std::to_string(dw.filteredCount()) + " deleted " + std::to_string(dw.deletedCount());
        s += "\nrow " + std::to_string(dw.getRow()) + " top " + std::to_string(dw.firstRowOnPage());
        s += "\nindicator " + std::to_string(static_cast<int>(dw.rowFocusIndicator()));
        s += "\ncounter" + w.sle_1.text() + " " + std::to_string(w.counter_row) + "/" + std::to_string(w.row_count);
        s += "\nloaded " + w.loaded_item_4 + " " + w.loaded_item_dqdm + " " + w.loaded_name + " " +
             std::to_string(w.current_row) + " edit " + std::to_string(w.edit_state);
        s += "\nbuttons";
        for (auto* b : {&w.cb_del, &w.cb_locate, &w.cb_save, &w.cb_print, &w.cb_printzs, &w.cb_cgzs, &w.cb_sort,
                        &w.cb_upyear, &w.cb_upcglb, &w.cb_add, &w.cb_sort1})
            s += b->enabled() ? " 1" : " 0";
        return s;
    }
};

// Each case: the records of 2024, what happens before the move, the row moved and how.
TEST_F(MovedRecordList, TheListAfterAMoveIsTheListReadAgain) {
    struct Case {
        const char* name;
        std::function<void()> before;  // after the list was read, before the move
        long row;
        bool year;         // a year change, else a kind change
        bool keptInMemory;  // the list was not read again
        long left;
    };
    const Case cases[] = {
        {"a middle record", [] {}, 2, true, true, 3},
        {"the first, a reported one next", [] {}, 1, true, true, 3},
        {"the last", [] {}, 4, true, true, 3},
        {"a kind change", [] {}, 3, false, true, 3},
        {"another record renamed since the list was read",
         [] { exec("UPDATE vorn SET item_3 = '改过的名称' WHERE item_4 = '2024000004'"); }, 2, true, false, 3},
        {"the list sorted by the person",
         [this] {
             rt::ui::runScript([&] {
                 ws().dw_sjcl.setSort("item_3 D");
                 ws().dw_sjcl.sort();
             });
         },
         2, true, false, 3},
        {"a record scrolled to and clicked", [this] { click(ws().cb_bott); }, 3, true, true, 3},
    };
    auto& w = openWorkspace();
    w.sle_year.setText("2024");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM vorn");
        exec("DELETE FROM vorn_dmtj");
        record("2024000001", "A01", "1", "甲成果");
        record("2024000002", "A01", "1", "乙成果");
        exec("UPDATE vorn SET item_sjdc = '1' WHERE item_4 = '2024000002'");
        record("2024000003", "A01", "1", "丙成果");
        record("2024000004", "A01", "1", "丁成果");
        record("2024000005", "A01", "2", "别类成果");
        rt::ui::runScript([&] { w.sle_year.triggerEvent("modified"); });
        ASSERT_EQ(w.dw_sjcl.rowCount(), 4);
        c.before();
        rt::ui::runScript([&] { w.dw_sjcl.setRow(c.row); });
        long reads = 0;
        w.dw_sjcl.retrieveEnd = [&](long) { ++reads; };
        if (c.year) {
            answerYear("2025");
            click(w.cb_upyear);
        } else {
            answerKind(2);
            click(w.cb_upcglb);
        }
        ASSERT_EQ(w.dw_sjcl.rowCount(), c.left);
        EXPECT_EQ(reads == 0, c.keptInMemory);
        w.dw_sjcl.retrieveEnd = nullptr;
        const std::string shown = view();
        click(w.cb_sort1);
        EXPECT_EQ(shown, view());
    }
}

// A second move right after the first also stays in memory, and one after a failed move reads.
TEST_F(MovedRecordList, MovesOneAfterAnotherAndAfterAFailure) {
    for (const char* n : {"2024000001", "2024000002", "2024000003"}) record(n, "A01", "1", std::string("成果") + n);
    auto& w = openWorkspace();
    w.sle_year.setText("2024");
    rt::ui::runScript([&] { w.sle_year.triggerEvent("modified"); });
    long reads = 0;
    w.dw_sjcl.retrieveEnd = [&](long) { ++reads; };
    for (int i = 0; i < 2; ++i) {
        answerYear("2026");
        click(w.cb_upyear);
    }
    ASSERT_EQ(w.dw_sjcl.rowCount(), 1);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(w.sle_1.text(), " 当前记录: 1/1");

    exec("CREATE TRIGGER refuse BEFORE UPDATE ON vorn BEGIN SELECT RAISE(ABORT, 'refused'); END");
    answerYear("2026");
    ui.expectAnyMessage(1);
    click(w.cb_upyear);
    EXPECT_EQ(w.dw_sjcl.rowCount(), 1) << "nothing moved";
    exec("DROP TRIGGER refuse");
    record("2024000009", "A01", "1", "新来的成果");
    answerYear("2026");
    click(w.cb_upyear);
    EXPECT_EQ(w.dw_sjcl.rowCount(), 1) << "the record stored since was read with the list";
    EXPECT_EQ(w.dw_sjcl.getItemString(1, "item_3").toString(), "新来的成果");
}

}  // namespace
