// The units page: numbering, deletion, the checks of a save with their put-backs, the contact
// fields, closing and leaving the page, and the user list in userlist.xls.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/registration/fixture.h"

namespace regtest {
namespace {

using rt::Value;

const char* kDuplicate = "代码不能重复!";
const char* kOwnCode = "下属单位代码不能与管理机构自身代码一致!";
const char* kNoDelete = "数据库中已有该单位数据，故其单位信息不能删除!";
// The closing and leaving questions differ only in the comma, plain here and full-width in the
// next one, so they can't be merged into one constant.
const char* kAskClose = "'下属单位列表'已做改动,希望存储所做的更新吗?";
const char* kAskLeave = "'下属单位列表'已做改动，希望存储所做的更新吗?";

// Takes the stored code, the one put back, and not the code the user typed.
std::string frozen(const std::string& code) {
    return "数据库中已有单位代码为 " + code + " 的数据，故其代码不能修改!";
}

// Opens the window on a stored agency and acts on the units page as a user would. Results are
// checked twice, in the rows of dw_2 and in the table through storedUnits(), since the two differ
// until a save.
class Units : public RegistrationTest {
protected:
    // A management agency A01 with the given stored units, the units page selected.
    registration::w_glrz& openUnits(const std::vector<std::pair<int, const char*>>& units = {}) {
        storeAgency("A01", "1");
        // The name is built from the code, so B01 is called 单位B01 in the expected rows.
        for (const auto& [no, code] : units) storeUnit(no, code, std::string("单位") + code);
        auto& w = openWindow();
        selectPage(w, 2);
        EXPECT_EQ(w.tab_1.selectedTab(), 2);
        return w;
    }
    // The user adds a unit and types its code and name.
    void addUnit(registration::w_glrz& w, const std::string& code, const std::string& name = "新单位") {
        click(w.cb_add);
        rt::ui::runScript([&] {
            // Rows count from 1 and the added one is the last, so the row count is its number.
            long row = w.dw_2.rowCount();
            w.dw_2.userEdit(row, "unit_code", code);
            w.dw_2.userEdit(row, "unit_name", name);
        });
    }
    // Changes the current row as the user does, which the delete button and the contact fields
    // depend on.
    void setCurrent(registration::w_glrz& w, long row) {
        rt::ui::runScript([&] { w.dw_2.userSetCurrent(row, 1); });
    }
    std::vector<long> numbers(registration::w_glrz& w) {
        std::vector<long> v;
        for (long r = 1; r <= w.dw_2.rowCount(); ++r)
            v.push_back(static_cast<long>(w.dw_2.getItemNumber(r, "unit_no").toInteger()));
        return v;
    }
    std::vector<std::string> storedUnits() {
        return rows("SELECT unit_no, unit_code, unit_name FROM xsjg ORDER BY unit_no");
    }
};

// In the cases {1, 2, 5} and {7, 3} the next number is 6 and 8: a gap is not filled, and the
// largest number counts wherever its row stands. An empty list starts at 1.
TEST_F(Units, AddNumbersOneAboveTheLargest) {
    struct Case {
        std::vector<std::pair<int, const char*>> stored;
        long expected;
    } cases[] = {{{}, 1}, {{{1, "B01"}, {2, "B02"}, {5, "B05"}}, 6}, {{{7, "B07"}, {3, "B03"}}, 8}};
    for (const auto& c : cases) {
        // All cases share one database, so the agency and units of the case before have to go
        // first.
        exec("DELETE FROM gljg");
        exec("DELETE FROM xsjg");
        auto& w = openUnits(c.stored);
        click(w.cb_add);
        EXPECT_EQ(w.dw_2.getItemNumber(w.dw_2.rowCount(), "unit_no").toInteger(), c.expected);
        EXPECT_EQ(w.dw_2.getItemString(w.dw_2.rowCount(), "unit_lrbz").toString(), "0");
        EXPECT_EQ(w.dw_2.getRow(), w.dw_2.rowCount());
        EXPECT_EQ(w.dw_2.getColumnName(), "unit_code");
        // Closed directly and not by cb_exit2, which would ask about the unsaved row; no answer is
        // queued for that.
        rt::ui::runScript([&] { w.closeWindow(); });
    }
}

// The number is 16 bits wide: the add that would pass 32767 is refused and adds nothing.
TEST_F(Units, AddPastTheLargestNumberIsRefused) {
    struct Case {
        int stored;
        long added;  // the new row's number, 0 when refused
    } cases[] = {{32766, 32767}, {32767, 0}};
    // 32766 still leaves room for 32767, which is the last. From 32767 the next would be 32768, so
    // the window must refuse before it adds a row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        exec("DELETE FROM gljg");
        exec("DELETE FROM xsjg");
        auto& w = openUnits({{1, "B01"}, {c.stored, "B02"}});
        if (c.added == 0) ui.expectMessage(kInfo, "下属单位的序号已达到最大值 32767，不能再增加下属单位。");
        click(w.cb_add);
        EXPECT_EQ(w.dw_2.rowCount(), c.added == 0 ? 2 : 3);
        if (c.added != 0) EXPECT_EQ(w.dw_2.getItemNumber(3, "unit_no").toInteger(), c.added);
        rt::ui::runScript([&] { w.closeWindow(); });
    }
}

// Numbers come from the rows now in the list, not from a counter: with 2 deleted the largest is 1,
// so the new row is 2 again.
TEST_F(Units, ADeletedHighestNumberIsGivenAgain) {
    auto& w = openUnits({{1, "B01"}, {2, "B02"}});
    setCurrent(w, 2);
    click(w.cb_del);
    click(w.cb_add);
    EXPECT_EQ(numbers(w), (std::vector<long>{1, 2}));
    setCurrent(w, 1);
    click(w.cb_del);
    ASSERT_EQ(w.dw_2.rowCount(), 1);
    // The new row 2 has no code yet: the required-field check blocks the next add.
    ui.expectMessage("系统提示", "单位代码为必填项，不得为空！");
    click(w.cb_add);
    EXPECT_EQ(w.dw_2.rowCount(), 1);
}

TEST_F(Units, AnIncompleteCurrentRowBlocksAddAndSaveOnly) {
    auto& w = openUnits({{1, "B01"}});
    // The window has read its rows already, so this changes the table and not the name shown in
    // row 1.
    exec("UPDATE xsjg SET unit_name = NULL");
    click(w.cb_add);
    rt::ui::runScript([&] { w.dw_2.userEdit(2, "unit_code", "B02"); });
    ui.expectMessage("系统提示", "单位名称为必填项，不得为空！");
    click(w.cb_add);
    EXPECT_EQ(w.dw_2.rowCount(), 2);
    // The check also moves the cursor to the column that has to be filled.
    EXPECT_EQ(w.dw_2.getColumnName(), "unit_name");
    ui.expectMessage("系统提示", "单位名称为必填项，不得为空！");
    click(w.cb_save2);
    EXPECT_EQ(w.saveResult, "N");
    // Only the current row is tested: row 1 may lose its name.
    rt::ui::runScript([&] { w.dw_2.userEdit(2, "unit_name", "新单位"); });
    // Set by code while row 2 stays current, so the save checks row 2 and lets the empty name in
    // row 1 through.
    w.dw_2.setItem(1, "unit_name", Value());
    click(w.cb_save2);
    EXPECT_EQ(w.saveResult, "Y");
    EXPECT_EQ(storedUnits(), (std::vector<std::string>{"1\tB01\t<null>", "2\tB02\t新单位"}));
}

TEST_F(Units, AUnitWithDataCannotBeDeleted) {
    auto& w = openUnits({{1, "B01"}, {2, "B02"}});
    // A record whose item_dqdm is B01 is what counts as data of that unit; B02 has none and can be
    // deleted.
    storeRecord("R1", "B01");
    setCurrent(w, 1);
    ui.expectMessage(kInfo, kNoDelete);
    click(w.cb_del);
    EXPECT_EQ(w.dw_2.rowCount(), 2);
    // The flag tells of deletions not yet saved: N after a refused one, Y after a real one, and N
    // again once the save has written it.
    EXPECT_EQ(w.deleted, "N");
    setCurrent(w, 2);
    click(w.cb_del);
    EXPECT_EQ(w.dw_2.rowCount(), 1);
    EXPECT_EQ(w.deleted, "Y");
    click(w.cb_save2);
    EXPECT_EQ(storedUnits(), std::vector<std::string>{"1\tB01\t单位B01"});
    EXPECT_EQ(w.deleted, "N");
}

TEST_F(Units, ContactFieldsFollowTheCurrentRowAndWriteIntoIt) {
    auto& w = openUnits({{1, "B01"}, {2, "B02"}});
    exec("UPDATE xsjg SET unit_addr = '地址' || unit_code, unit_tel = '电话' || unit_no");
    // The table was changed behind the window, and going to page 1 and back makes the page read it
    // again.
    selectPage(w, 1);
    selectPage(w, 2);
    EXPECT_EQ(w.sle_1.text(), "地址B01");
    EXPECT_EQ(w.sle_4.text(), "电话1");
    EXPECT_EQ(w.sle_2.text(), "");
    setCurrent(w, 2);
    EXPECT_EQ(w.sle_1.text(), "地址B02");
    // The typed text goes into the current row when the field is left, so each entry needs its
    // userLeave.
    rt::ui::runScript([&] {
        w.sle_5.userType("b02@example.cn");
        w.sle_5.userLeave();
        w.sle_3.userType("张三");
        w.sle_3.userLeave();
    });
    EXPECT_EQ(w.dw_2.getItemString(2, "unit_email").toString(), "b02@example.cn");
    EXPECT_EQ(w.dw_2.getItemString(2, "unit_checker").toString(), "张三");
    click(w.cb_add);
    // The new row has no contact data, and the fields must not go on showing those of B02.
    EXPECT_EQ(w.sle_1.text(), "");
    EXPECT_EQ(w.sle_5.text(), "");
}

TEST_F(Units, DeletingTheOnlyRowLeavesTheFieldsAndTypingWritesNothing) {
    auto& w = openUnits({{1, "B01"}});
    exec("UPDATE xsjg SET unit_addr = '旧地址'");
    selectPage(w, 1);
    selectPage(w, 2);
    click(w.cb_del);
    EXPECT_EQ(w.dw_2.rowCount(), 0);
    // With no row left there is nothing to refill the fields from, so the old text stays visible.
    EXPECT_EQ(w.sle_1.text(), "旧地址");
    rt::ui::runScript([&] {
        w.sle_1.userType("新地址");
        w.sle_1.userLeave();
    });
    EXPECT_EQ(w.dw_2.rowCount(), 0);
    // Still the one deleted row: typing has neither made a new row nor brought the old one back.
    EXPECT_EQ(w.dw_2.deletedCount(), 1);
}

TEST_F(Units, ANewRowRepeatingAStoredCodeIsRemoved) {
    auto& w = openUnits({{1, "B01"}, {2, "B02"}});
    // The new row 3 repeats the code of row 1. The save is refused and takes row 3 out, so the
    // list is as it was stored.
    addUnit(w, "B01");
    ui.expectMessage(kInfo, kDuplicate);
    click(w.cb_save2);
    EXPECT_EQ(w.saveResult, "N");
    EXPECT_EQ(w.dw_2.rowCount(), 2);
    EXPECT_EQ(numbers(w), (std::vector<long>{1, 2}));
    EXPECT_EQ(storedUnits().size(), 2u);
    // The removal is no deletion: with nothing else changed, closing asks nothing.
    EXPECT_EQ(w.deleted, "N");
    click(w.cb_exit2);
    EXPECT_FALSE(rt::ui::isValid("w_glrz"));
}

// The duplicate check picks the later row for removal, here the stored B02. As a record belongs to
// it, both rows stay and nothing is written.
TEST_F(Units, AStoredUnitWithDataIsNeverRemovedAsADuplicate) {
    auto& w = openUnits({{1, "B01"}, {2, "B02"}});
    storeRecord("R1", "B02");
    // The earlier unit takes the later one's code: the later one has data and stays.
    rt::ui::runScript([&] { w.dw_2.userEdit(1, "unit_code", "B02"); });
    ui.expectMessage(kInfo, kDuplicate);
    click(w.cb_save2);
    EXPECT_EQ(w.dw_2.rowCount(), 2);
    EXPECT_EQ(w.dw_2.deletedCount(), 0);
    EXPECT_EQ(storedUnits(), (std::vector<std::string>{"1\tB01\t单位B01", "2\tB02\t单位B02"}));
}

// The same edit as above without a record for B02. The first save is refused but takes row 2 out
// of the list; the second deletes it from the table and stores row 1 under B02 with its own number
// and name.
TEST_F(Units, AStoredUnitWithoutDataRemovedAsADuplicateGoesWithTheNextSave) {
    auto& w = openUnits({{1, "B01"}, {2, "B02"}});
    rt::ui::runScript([&] { w.dw_2.userEdit(1, "unit_code", "B02"); });
    ui.expectMessage(kInfo, kDuplicate);
    click(w.cb_save2);
    EXPECT_EQ(w.dw_2.rowCount(), 1);
    click(w.cb_save2);
    EXPECT_EQ(w.saveResult, "Y");
    EXPECT_EQ(storedUnits(), std::vector<std::string>{"1\tB02\t单位B01"});
}

TEST_F(Units, TheAgencysOwnCodeIsRefused) {
    auto& w = openUnits({{1, "B01"}});
    addUnit(w, "A01");
    ui.expectMessage(kInfo, kOwnCode);
    click(w.cb_save2);
    EXPECT_EQ(w.saveResult, "N");
    // Unlike a duplicate, the row stays in the list, so the user can correct its code.
    EXPECT_EQ(w.dw_2.rowCount(), 2);
    EXPECT_EQ(storedUnits().size(), 1u);
}

TEST_F(Units, ACodeWithDataIsPutBackAndTheOtherEditsAreWritten) {
    auto& w = openUnits({{1, "B01"}, {2, "B02"}});
    storeRecord("R1", "B01");
    rt::ui::runScript([&] {
        w.dw_2.userEdit(1, "unit_code", "B09");
        w.dw_2.userEdit(1, "unit_name", "改名");
        w.dw_2.userEdit(2, "unit_code", "B08");
    });
    // The answer 1 starts a save from within the close, so the message about the code follows this
    // question.
    ui.expectMessage(kAsk, kAskClose, 1, rt::ui::Icon::Exclamation, rt::ui::Buttons::YesNo);
    ui.expectMessage(kInfo, frozen("B01"));
    click(w.cb_exit2);
    // The window stays open on the corrected list.
    ASSERT_TRUE(rt::ui::isValid("w_glrz"));
    // N although rows were written: a code put back means that the save was not wholly as asked,
    // and this keeps the window open. Row 1 has its old code and new name, row 2 its new code.
    EXPECT_EQ(w.saveResult, "N");
    EXPECT_EQ(storedUnits(), (std::vector<std::string>{"1\tB01\t改名", "2\tB08\t单位B02"}));
}

TEST_F(Units, ADeletionAloneMakesCloseAskAndNoKeepsTheUnit) {
    auto& w = openUnits({{1, "B01"}});
    click(w.cb_del);
    // Answer 2 closes without saving, and the deletion, which so far exists only in the list, is
    // dropped.
    ui.expectMessage(kAsk, kAskClose, 2);
    click(w.cb_exit2);
    EXPECT_FALSE(rt::ui::isValid("w_glrz"));
    EXPECT_EQ(storedUnits().size(), 1u);
}

TEST_F(Units, AFailedWriteLeavesTheDatabaseAsItWasAndKeepsTheWindowOpen) {
    auto& w = openUnits({{1, "B01"}, {2, "B02"}});
    // The trigger refuses just the insert of B99, so one save holds a deletion and a change that
    // would succeed and an insert that fails.
    exec(
        "CREATE TRIGGER no_bad BEFORE INSERT ON xsjg WHEN NEW.unit_code = 'B99' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    setCurrent(w, 1);
    click(w.cb_del);
    // Row 1 is now B02, since B01 has been deleted above it.
    rt::ui::runScript([&] { w.dw_2.userEdit(1, "unit_name", "改名"); });
    addUnit(w, "B99");
    ui.expectMessage(kAsk, kAskClose, 1);
    ui.expectMessage(kInfo, std::string(kFailed) + "\nrefused");
    click(w.cb_exit2);
    EXPECT_TRUE(rt::ui::isValid("w_glrz"));
    EXPECT_EQ(w.saveResult, "N");
    // The transaction must be rolled back and not left open, which also brings back B01 in the
    // table.
    EXPECT_FALSE(sqlca().inTransaction());
    EXPECT_EQ(storedUnits(), (std::vector<std::string>{"1\tB01\t单位B01", "2\tB02\t单位B02"}));
    // The changed B02 and the new B99 still count as unsaved, so another save would try them
    // again.
    EXPECT_EQ(w.dw_2.modifiedCount(), 2);
}

TEST_F(Units, LeavingThePageAsksForNewOrChangedRowsOnly) {
    auto& w = openUnits({{1, "B01"}, {2, "B02"}});
    click(w.cb_del);
    selectPage(w, 1);  // a deletion alone does not ask
    EXPECT_EQ(w.tab_1.selectedTab(), 1);

    selectPage(w, 2);  // retrieved again: the deletion is gone
    EXPECT_EQ(w.dw_2.rowCount(), 2);
    addUnit(w, "B01");
    ui.expectMessage(kAsk, kAskLeave, 1, rt::ui::Icon::Exclamation, rt::ui::Buttons::YesNo);
    ui.expectMessage(kInfo, kDuplicate);
    selectPage(w, 1);
    // The user agreed to save, but the save was refused, so the page change is refused too. The
    // duplicate row has been removed, so the next added row starts from the stored two.
    EXPECT_EQ(w.tab_1.selectedTab(), 2);

    addUnit(w, "B03");
    ui.expectMessage(kAsk, kAskLeave, 1);
    selectPage(w, 1);
    EXPECT_EQ(w.tab_1.selectedTab(), 1);
    EXPECT_EQ(storedUnits().size(), 3u);
}

// The user list as an independent reader sees it: one line per row, cells joined by tabs.
std::vector<std::string> readXls(const std::string& path) {
    // The script is written next to the workbook. Both paths go into the command in single quotes,
    // so they must not hold one themselves.
    const std::string script = path + ".py";
    {
        std::ofstream py(script);
        py << "import sys, xlrd\n"
              "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
              "for r in range(s.nrows):\n"
              "    line = '\\t'.join(str(c.value) for c in s.row(r)) + '\\n'\n"
              "    sys.stdout.buffer.write(line.encode('utf-8'))\n";
    }
    std::vector<std::string> out;
    // Error output is joined to the normal output, so that a failing script's message appears in
    // the failed check below.
    FILE* p = popen(("/usr/bin/python3 '" + script + "' '" + path + "' 2>&1").c_str(), "r");
    if (!p) return out;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << text;
    size_t at = 0;
    while (at < text.size()) {
        // If the last line has no break, find gives npos: substr then takes the rest, and setting
        // the position to the size ends the loop.
        size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    std::filesystem::remove(script);
    return out;
}

TEST_F(Units, TheUserListHoldsTheCaptionsAndTheStoredUnitsInOrder) {
    // Stored with 2 before 1, so the expected order shows that the list is sorted by number.
    auto& w = openUnits({{2, "B02"}, {1, "B01"}});
    // Made after the window has read its units. The file must hold these values, so the list comes
    // from the table and not from the rows on the page.
    exec(
        "UPDATE xsjg SET unit_addr = '地址' || unit_no, unit_email = unit_code || '@x.cn', unit_tel = '010-' "
        "|| unit_no");
    addUnit(w, "B03");  // not saved: not in the file
    const std::string file = folder.file("userlist.xls");
    const std::string message = "存储完毕！文件名为userlist.xls,存储在:" + folder.path() + "目录下";
    const std::vector<std::string> expected = {"单位代码\t单位名称\t单位地址\tEmail\t单位电话",
                                               "B01\t单位B01\t地址1\tB01@x.cn\t010-1",
                                               "B02\t单位B02\t地址2\tB02@x.cn\t010-2"};
    // The second round finds the file already there and must replace it, not add to it or fail.
    for (int round = 0; round < 2; ++round) {
        ui.expectMessage(kAsk, message);
        click(w.cb_excel);
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(readXls(file), expected);
    }
}

// Without units the export still succeeds with its usual message and writes the caption row.
TEST_F(Units, AnEmptyUserListHoldsTheCaptionsAlone) {
    auto& w = openUnits();
    ui.expectMessage(kAsk, "存储完毕！文件名为userlist.xls,存储在:" + folder.path() + "目录下");
    click(w.cb_excel);
    EXPECT_EQ(readXls(folder.file("userlist.xls")),
              std::vector<std::string>{"单位代码\t单位名称\t单位地址\tEmail\t单位电话"});
}

}  // namespace
}  // namespace regtest
