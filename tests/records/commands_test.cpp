/*
 * Drives the workspace window's commands through its own controls and then checks the database:
 * saving a changed region code, deleting, and moving a record to another year or kind. A test
 * seeds records with their child and export rows, builds the counter table from those records, and
 * only then opens the window. Replies to message boxes and prompts are set up before the click
 * that raises them. The last test makes a statement fail inside each command and expects tables
 * and list to stay as they were.
 */
#include <functional>
#include <string>
#include <vector>

#include "runtime/ui/registry.h"
#include "tests/records/workspace_fixture.h"

namespace {

using recordstest::WorkspaceTest;
using rt::Value;
using Rows = std::vector<std::string>;

class Commands : public WorkspaceTest {
protected:
    // A stored record with one row in each child table.
    void stored(const std::string& item_4, const std::string& dqdm, const std::string& kind,
                const std::string& name, bool reported = false) {
        // The child rows carry the same item_4 and item_dqdm pair as the record, so a renumbering
        // has to rewrite both columns in all five child tables.
        record(item_4, dqdm, kind, name);
        if (reported) exec("UPDATE vorn SET item_sjdc = '1' WHERE item_4 = ?", {Value(item_4)});
        const Value k(item_4), d(dqdm);
        exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176) VALUES (?, ?, 1)", {k, d});
        exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187) VALUES (?, ?, 1)", {k, d});
        exec("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190) VALUES (?, ?, 1)", {k, d});
        exec("INSERT INTO zlqk (item_4, item_dqdm, item_no) VALUES (?, ?, 1)", {k, d});
        exec("INSERT INTO hjqk (item_4, item_dqdm, item_no) VALUES (?, ?, 1)", {k, d});
    }
    // The fixed year, date and old name give the log row values of its own, so a test can tell
    // whether a command rewrote only item_4 or the rest as well.
    void exported(const std::string& batch, const std::string& item_4, const std::string& dqdm) {
        exec(
            "INSERT INTO dcqkk (dcpc, nf, sj, item_4, item_3, item_dqdm, sfdc) "
            "VALUES (?, '2024', '2024-05-06', ?, '旧名', ?, '1')",
            {Value(batch), Value(item_4), Value(dqdm)});
    }
    // Builds one counter row per year, kind and region code from the records present, so it has to
    // run after the last of them is inserted. The top is the highest number of the group:
    // 2024000001 and 2024000002 of kind 1 in A01 give 2024|1|A01|2024000002. The text maximum is
    // also the numeric one because the numbers have equal length.
    void counters() {
        rt::app().sqlca.execute(
            "INSERT INTO vorn_dmtj (year, cglb, dqdm, xh, item_4) "
            "SELECT substr(item_4, 1, 4), item_cglb, item_dqdm, count(*), "
            "max(item_4) FROM vorn GROUP BY 1, 2, 3");
    }
    // The keys of the child rows of every table, one text per table.
    Rows childKeys() {
        // Because each table yields one text, a comparison with Rows(5, x) demands the same keys
        // in all five tables, and a missing or extra child row shows up as a different text.
        Rows out;
        for (const char* t : {"cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "hjqk"}) {
            std::string keys;
            for (const std::string& r :
                 rows(std::string("SELECT item_4, item_dqdm FROM ") + t + " ORDER BY 1"))
                keys += r + ";";
            out.push_back(keys);
        }
        return out;
    }
    Rows counterRows() { return rows("SELECT year, cglb, dqdm, item_4 FROM vorn_dmtj ORDER BY 1, 2, 3"); }
    // Picks the row that the delete, year and kind commands then act on.
    void current(long row) {
        rt::ui::runScript([&] { ws().dw_sjcl.setRow(row); });
    }
};

TEST_F(Commands, ARegionCodeChangeRenumbersTheRecordAndItsChildren) {
    stored("2024000001", "A01", "1", "电机");
    record("2024000005", "B02", "2", "别处成果");
    counters();
    auto& w = openWorkspace();
    w.sle_year.setText("2024");
    rt::ui::runScript([&] { w.sle_year.triggerEvent("modified"); });
    ASSERT_EQ(w.dw_sjcl.rowCount(), 1);

    // The number changes while typing, before any save. The highest 2024 serial in B02 is 5, held
    // by a record of another kind, so the record gets 2024000006.
    type(1, "item_dqdm", "B02");
    EXPECT_EQ(item(1, "item_4"), "2024000006");
    EXPECT_EQ(item(1, "unit_code"), "B02");
    EXPECT_EQ(w.edit_state, 1);
    // Returning to the stored region code restores the stored number. Counting on from the table
    // would give 2024000002 instead, since 2024000001 is still saved under A01.
    type(1, "item_dqdm", "A01");
    EXPECT_EQ(item(1, "item_4"), "2024000001") << "back to its own number";
    type(1, "item_dqdm", "B02");
    ui.expectMessage("系统信息", "数据存盘成功!");
    click(w.cb_save);

    EXPECT_EQ(rows("SELECT item_4, item_dqdm FROM vorn WHERE item_3 = '电机'"), (Rows{"2024000006|B02"}));
    EXPECT_EQ(childKeys(), Rows(5, "2024000006|B02;"));
    // The A01 counter disappears with its only record, kind 1 gets a new counter in B02, and the
    // kind 2 counter there keeps its own top.
    EXPECT_EQ(counterRows(), (Rows{"2024|1|B02|2024000006", "2024|2|B02|2024000005"}));
    EXPECT_EQ(w.loaded_item_4, "2024000006");
}

TEST_F(Commands, DeletionRemovesTheRecordItsChildrenItsExportLogAndStepsTheCounterBack) {
    stored("2024000001", "A01", "1", "留下的成果");
    stored("2024000002", "A01", "1", "删除的成果", true);
    exported("0001", "2024000002", "A01");
    exported("0002", "2024000002", "A01");
    exported("0001", "2024000001", "A01");
    counters();
    auto& w = openWorkspace();
    current(2);
    // The last argument is the button to answer with: 2 is No here, and 1 is Yes in the second
    // round.
    ui.expectMessage("系统信息",
                     "删除本记录将同时删除与该记录有关的所有子数据并存贮该数据窗中所有修改的数据，确认吗？",
                     2);
    click(w.cb_del);
    EXPECT_EQ(count("SELECT count(*) FROM vorn"), 2) << "No deletes nothing";

    ui.expectMessage("系统信息",
                     "删除本记录将同时删除与该记录有关的所有子数据并存贮该数据窗中所有修改的数据，确认吗？",
                     1);
    click(w.cb_del);
    EXPECT_EQ(rows("SELECT item_4 FROM vorn"), (Rows{"2024000001"}));
    EXPECT_EQ(childKeys(), Rows(5, "2024000001|A01;"));
    // Both batches lose their row for the deleted record, while the other record's row in batch
    // 0001 stays.
    EXPECT_EQ(rows("SELECT dcpc, item_4 FROM dcqkk"), (Rows{"0001|2024000001"}));
    // The top was 2024000002, the number just deleted, so it steps back to 2024000001.
    EXPECT_EQ(counterRows(), (Rows{"2024|1|A01|2024000001"}));
    EXPECT_EQ(w.sle_1.text(), " 当前记录: 1/1");
    EXPECT_EQ(w.pending_sections, " ");
}

TEST_F(Commands, DeletingANewRecordReleasesNothing) {
    stored("2024000001", "A01", "1", "已有成果");
    counters();
    auto& w = openWorkspace();
    // The added row was never saved, so its removal must leave the counter top at the stored
    // record's number.
    add(1, "2024");
    ui.expectMessage("系统信息",
                     "删除本记录将同时删除与该记录有关的所有子数据并存贮该数据窗中所有修改的数据，确认吗？",
                     1);
    click(w.cb_del);
    EXPECT_EQ(counterRows(), (Rows{"2024|1|A01|2024000001"}));
    EXPECT_EQ(w.pending_sections, " ");
    EXPECT_EQ(w.edit_state, 0);
    EXPECT_TRUE(w.cb_add.enabled());
}

TEST_F(Commands, AYearChangeMovesTheRecordToTheNextNumberOfTheNewYear) {
    stored("2024000003", "A01", "1", "迁移成果", true);
    stored("2024000004", "A01", "1", "另一成果");
    record("2025000041", "A01", "2", "软科学");  // serials count over every kind
    exported("0003", "2024000003", "A01");
    counters();
    auto& w = openWorkspace();
    w.sle_year.setText("2024");
    rt::ui::runScript([&] { w.sle_year.triggerEvent("modified"); });
    answerYear("2025");
    click(w.cb_upyear);
    EXPECT_EQ(rows("SELECT item_4, item_cglb FROM vorn WHERE item_3 = '迁移成果'"), (Rows{"2025000042|1"}));
    EXPECT_EQ(rows("SELECT item_4 FROM cgwcr ORDER BY 1"), (Rows{"2024000004", "2025000042"}));
    // The log row follows the record to its new number but keeps the year and date of the export.
    EXPECT_EQ(rows("SELECT dcpc, nf, sj, item_4 FROM dcqkk"), (Rows{"0003|2024|2024-05-06|2025000042"}));
    // The moved number 2024000003 was below the 2024 top, so that top stays at 2024000004. In 2025
    // a kind 1 counter is created beside the kind 2 one.
    EXPECT_EQ(counterRows(),
              (Rows{"2024|1|A01|2024000004", "2025|1|A01|2025000042", "2025|2|A01|2025000041"}));
    EXPECT_EQ(w.dw_sjcl.rowCount(), 1) << "the moved record left the list";
    EXPECT_EQ(w.sle_year.text(), "2024");

    // No record exists for 2030, so numbering starts at 000001.
    answerYear("2030");
    click(w.cb_upyear);
    EXPECT_EQ(rows("SELECT item_4 FROM vorn WHERE item_3 = '另一成果'"), (Rows{"2030000001"}));
    EXPECT_EQ(counterRows(),
              (Rows{"2025|1|A01|2025000042", "2025|2|A01|2025000041", "2030|1|A01|2030000001"}))
        << "the last record of 2024 took its counter with it";
    // Counts the matches instead of stopping at the first, so a year listed twice fails as well as
    // one left out.
    long listed = 0;
    for (long r = 1; r <= w.year_list->rowCount(); ++r)
        listed += w.year_list->getItemString(r, "year").toString() == "2030";
    EXPECT_EQ(listed, 1);
}

TEST_F(Commands, AKindChangeKeepsTheNumberAndMovesTheCounter) {
    stored("2024000001", "A01", "1", "甲");
    stored("2024000002", "A01", "1", "乙");
    counters();
    auto& w = openWorkspace();
    current(2);
    answerKind(2);
    click(w.cb_upcglb);
    EXPECT_EQ(rows("SELECT item_4, item_dqdm, item_cglb FROM vorn WHERE item_3 = '乙'"),
              (Rows{"2024000002|A01|2"}));
    // The top of kind 1 was the moved number and steps back to 2024000001, while kind 2 gets a new
    // counter holding the unchanged number.
    EXPECT_EQ(counterRows(), (Rows{"2024|1|A01|2024000001", "2024|2|A01|2024000002"}));
    EXPECT_EQ(w.dw_sjcl.rowCount(), 1);
    EXPECT_EQ(childKeys(), (Rows(5, "2024000001|A01;2024000002|A01;")));
}

// A statement failing in the middle of a command leaves every table as it was, shows the
// command's failure with the database's reason, and keeps the lis
TEST_F(Commands, AFailureInTheMiddleOfACommandChangesNothing) {
    struct Case {
        const char* command;
        const char* trigger;  // fails a statement after the first ones ran
        const char* failure;
        // Runs after the window is open, because the steps work on its controls and rows.
        std::function<void()> run;
    };
    const Case cases[] = {
        {"save of a new record", "BEFORE UPDATE ON vorn_dmtj", "数据存盘失败!",
         [this] {
             // The new row is the last one in the list, hence rowCount() as its row number.
             add(1, "2024");
             type(ws().dw_sjcl.rowCount(), "item_3", "新成果");
             click(ws().cb_save);
         }},
        {"save of a changed region code", "BEFORE UPDATE ON jdwyhmd", "数据存盘失败!",
         [this] {
             type(1, "item_dqdm", "B02");
             click(ws().cb_save);
         }},
        {"kind change", "BEFORE UPDATE ON vorn_dmtj", "成果类别更改失败!",
         [this] {
             answerKind(3);
             click(ws().cb_upcglb);
         }},
        {"deletion", "BEFORE DELETE ON jdwyhmd", "数据删除失败!",
         [this] {
             ui.expectAnyMessage(1);
             click(ws().cb_del);
         }},
        {"year change", "BEFORE UPDATE ON jdwyhmd", "数据年份更改失败!",
         [this] {
             answerYear("2025");
             click(ws().cb_upyear);
         }},
    };
    // Seeded once for all cases: a failed command must change nothing, so the next case starts
    // from the same data.
    stored("2024000001", "A01", "1", "甲", true);
    stored("2024000002", "A01", "1", "乙");
    exported("0001", "2024000001", "A01");
    counters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        rt::ui::closeAll();
        // ABORT undoes only the statement that hit the trigger. Changes made by earlier statements
        // of the command would remain unless the command rolls them back, which is what the
        // snapshot comparison checks.
        exec(std::string("CREATE TRIGGER refuse ") + c.trigger +
             " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const Rows before = snapshot();
        auto& w = openWorkspace();
        const Rows listed = {item(1, "item_4"), item(2, "item_4")};
        ui.expectAnyMessage();
        c.run();
        ASSERT_TRUE(ui.lastMessage());
        // rfind with position 0 can match only at the start, so the message must open with the
        // command's own failure line, followed by the database's reason.
        EXPECT_EQ(ui.lastMessage()->text.rfind(std::string(c.failure) + "\n", 0), 0u)
            << ui.lastMessage()->text;
        EXPECT_NE(ui.lastMessage()->text.find("refused"), std::string::npos) << ui.lastMessage()->text;
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(item(1, "item_4"), listed[0]);
        EXPECT_EQ(item(2, "item_4"), listed[1]);
        // Each case creates a trigger of this same name, so the old one has to go first.
        exec("DROP TRIGGER refuse");
    }
}

}  // namespace
