// The grid form of the multi-row sections and the appraisal certificate form, on a stored
// record over the stand-in workspace.
#include <gtest/gtest.h>

#include <functional>

#include "common/structures.h"
#include "records/w_multi_input.h"
#include "records/w_single_input_jdzs.h"
#include "runtime/print/compose.h"
#include "runtime/strings.h"
#include "tests/records/form_fixture.h"
#include "tests/common/standin_sjcl.h"

namespace {

using cgkgtest::act;
using rt::Value;
using rt::ui::EditOutcome;
using records::w_multi_input;
using records::w_single_input_jdzs;

const std::string kKey = "2005000001";
const char* kSaved = "数据存盘成功!";
// The persons section stands last and the text ends in ", ", so striking it must leave "第一完成单位情况,
// ". The save test compares the whole text, separators included.
const char* kPending = "成果概况,立项情况、评价情况,知识产权情况、成果转化情况,第一完成单位情况,成果完成人员名单, ";

class GridTest : public cgkgtest::DbTest {
protected:
    void SetUp() override {
        exec("INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3) VALUES (?, '001', '1', '高效节能干燥技术')",
             {Value(kKey)});
        // Required fields and the committee roles, as the starter data has them.
        for (const char* r : {"'d_vorn_zyyzry', 1, 'item_180', '研制人姓名'", "'d_vorn_zyyzry %', 1, 'item_180', '研制人姓名'",
                              "'d_vorn_jdwyhmd', 1, 'item_192', '姓名'", "'d_vorn_zlqk', 1, 'patent_no', '专利号'"})
            exec(std::string("INSERT INTO vorn_bitian (dwname, xh, colname, caption) VALUES (") + r + ")");
        // These codes decide the order of the committee grid. A role that is not among them, such
        // as "特邀", sorts under "9".
        for (const char* r : {"'1', '主任委员', 1", "'2', '副主任委员', 2", "'3', '委员', 3"})
            exec(std::string("INSERT INTO cdxx_zd (zddm, xxdm, xxmc, xh) VALUES ('item_191', ") + r + ")");
        workspace = &commontest::openWorkspace("2005", 1);
        workspace->pending_sections = kPending;
    }
    // The number goes into both item_187 and the name, so a person can still be recognised after
    // renumbering: "人员3" was added as 3 whatever number it holds later. A null flag is stored as
    // SQL null, which the tests keep apart from an empty text.
    void addPersons(std::initializer_list<std::pair<int, const char*>> rows) {
        for (const auto& [n, flag] : rows)
            exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180, item_188) VALUES (?, '001', ?, ?, ?)",
                 {Value(kKey), Value(n), Value("人员" + std::to_string(n)), flag ? Value(flag) : Value::null()});
    }
    // Opens the grid on the record and runs `script` in it; a form left open is then closed.
    void run(const std::string& dataobject, const std::string& title, std::function<void(w_multi_input&)> script) {
        // The handler has to be registered before the modal call below, because the script runs
        // inside that call. The record can therefore be checked in the tables once run() returns.
        ui.expectModal("w_multi_input", [script](rt::ui::Window& w) {
            // The cast to a reference throws if another window type opens, so a script cannot run
            // on the wrong form.
            auto& form = dynamic_cast<w_multi_input&>(w);
            script(form);
            if (form.isOpen()) rt::ui::closeAll();
        });
        common::str_parm parm{title, kKey, "001", dataobject, "高效节能干燥技术", "0"};
        rt::ui::openModalWithParmObject("w_multi_input", parm);
    }
    // Gives back the outcome so that a test can tell a refused entry from an accepted one. After a
    // refusal the tests call cancelEdit() before they type again.
    static EditOutcome type(w_multi_input& w, long row, const std::string& column, const std::string& text) {
        return rt::ui::runScript([&] { return w.dw_1.userEdit(row, column, text); });
    }
    // Null reads as "<null>", so a cleared field and an empty text give different results in the
    // comparisons.
    static std::string item(rt::dw::DataWindow& dw, long row, const std::string& column) {
        const Value v = dw.getItemString(row, column);
        return v.isNull() ? "<null>" : v.toString();
    }
    // The inner query must name its column r and carry the ORDER BY that the joined text follows.
    // group_concat leaves out nulls, so queries that may meet one turn it into a visible text
    // first.
    std::string rows(const std::string& sql) { return value("SELECT group_concat(r, ',') FROM (" + sql + ")").toString(); }
    commontest::w_sjcl_standin* workspace = nullptr;
};

// The persons' flag becomes "0" unless it is "1", stored at once; the grid counts as unchanged.
TEST_F(GridTest, PersonsFlagIsStoredAtOpen) {
    addPersons({{1, nullptr}, {2, ""}, {3, "0"}, {4, "2"}, {5, "1"}});
    run("d_vorn_zyyzry", "成果完成人员名单", [](w_multi_input& w) {
        // Correcting the flags at open must not count as a person's edit; otherwise the exit below
        // would ask about unsaved data, and no such message is expected here.
        EXPECT_EQ(w.ii_modified, 0);
        act([&] { w.cb_exit.userClick(); });
        EXPECT_FALSE(w.isOpen());
    });
    // Nothing was saved by hand, so these values come from the write at open: null, "", "0" and
    // "2" all became "0", and only "1" stayed.
    EXPECT_EQ(rows("SELECT item_188 AS r FROM cgwcr ORDER BY item_187"), "0,0,0,0,1");
}

// The flags' write at open is one unit of work: a failure is reported and stores nothing.
TEST_F(GridTest, PersonsFlagWriteFailureIsReported) {
    addPersons({{1, nullptr}, {2, "1"}});
    // The trigger refuses each update of cgwcr, and its text must appear after the line break in
    // the message expected below.
    exec("CREATE TRIGGER no_flags BEFORE UPDATE ON cgwcr BEGIN SELECT RAISE(ABORT, '磁盘空间不足'); END");
    ui.expectMessage("系统信息", "数据存盘失败!\n磁盘空间不足");
    run("d_vorn_zyyzry", "成果完成人员名单", [](w_multi_input& w) { EXPECT_EQ(w.ii_modified, 0); });
    // The first flag is still null, shown as "-", so the failed write left no "0" behind.
    EXPECT_EQ(rows("SELECT ifnull(item_188, '-') AS r FROM cgwcr ORDER BY item_187"), "-,1");
}

// Year and month: the typing aid, the stored form, a year alone, an impossible month refused.
TEST_F(GridTest, PersonsYearAndMonth) {
    addPersons({{1, "1"}});
    // Only one message is expected in the whole script, the one for "1965.13"; the other entries
    // must pass without any.
    ui.expectMessage("系统提示信息", "非法日期！");
    run("d_vorn_zyyzry", "成果完成人员名单", [](w_multi_input& w) {
        const int column = w.dw_1.columnNumber("item_182");
        act([&] { w.dw_1.userSetCurrent(1, column); });
        // A full four-digit year gets its dot from the typing aid, so the person can go straight
        // on to the month.
        act([&] { w.dw_1.userEditChange(1, column, "1965"); });
        EXPECT_EQ(w.dw_1.editText(), "1965.");
        act([&] { w.dw_1.userEditChange(1, column, "1965.03"); });
        EXPECT_EQ(w.dw_1.editText(), "1965.03");  // no second dot in this grid
        // Save is already enabled while the text is still being edited, before acceptEdit() puts
        // it into the row.
        EXPECT_TRUE(w.cb_save.enabled());
        // Accepting the edit also splits the value: "1965.03" gives wyy "1965" and wmm "03".
        act([&] { w.dw_1.acceptEdit(); });
        EXPECT_EQ(item(w.dw_1, 1, "item_182") + "|" + item(w.dw_1, 1, "wyy") + "|" + item(w.dw_1, 1, "wmm"),
                  "1965.03|1965|03");
        // A month of one digit is padded, so "1965.3" is held as "1965.03".
        type(w, 1, "item_182", "1965.3");
        EXPECT_EQ(item(w.dw_1, 1, "item_182"), "1965.03");
        EXPECT_EQ(type(w, 1, "item_182", "1965.13"), EditOutcome::Rejected);
        // Drops the refused text, so the next entry starts from the last accepted value.
        w.dw_1.cancelEdit();
        // With no month after the dot, the dot is removed and wmm, "03" until now, goes back to
        // null.
        type(w, 1, "item_182", "1971.");
        EXPECT_EQ(item(w.dw_1, 1, "item_182") + "|" + item(w.dw_1, 1, "wmm"), "1971|<null>");
        EXPECT_EQ(w.ii_modified, 1);
    });
}

// The save: an added blank row goes, the rows are stored 1..n in the order of their numbers,
// the year alone gets the month 01, and the section leaves the pending list once.
TEST_F(GridTest, PersonsSaveOrdersRenumbersAndStrikes) {
    addPersons({{1, "1"}, {2, "0"}, {3, "0"}});
    exec("UPDATE cgwcr SET item_182 = '1965.03' WHERE item_187 = 2");
    // One message for each of the two saves in the script.
    ui.expectMessage("系统信息", kSaved).expectMessage("系统信息", kSaved);
    run("d_vorn_zyyzry", "成果完成人员名单", [&](w_multi_input& w) {
        // The three edits give persons 1, 2 and 3 the numbers 3, 1 and 2. On the way two rows
        // share a number, first 3 and then 2, and the grid has to accept that.
        type(w, 1, "item_187", "3");
        type(w, 3, "item_187", "2");
        type(w, 2, "item_187", "1");
        type(w, 1, "item_182", "1971.");
        act([&] { w.cb_add.userClick(); });
        // The new row is filled in by the form: number 4, flag "0" and the key of the record,
        // joined here into one text.
        EXPECT_EQ(item(w.dw_1, 4, "item_187") + item(w.dw_1, 4, "item_188") + item(w.dw_1, 4, "item_4"),
                  "40" + kKey);
        EXPECT_EQ(w.dw_1.getColumn(), 2);
        act([&] { w.cb_save.userClick(); });
        EXPECT_EQ(w.ii_modified, 0);
        EXPECT_EQ(workspace->pending_sections,
                  "成果概况,立项情况、评价情况,知识产权情况、成果转化情况,第一完成单位情况, ");
        // The section is already gone from the list, so a second save must leave the text exactly
        // as it was.
        act([&] { w.cb_save.userClick(); });
        EXPECT_EQ(workspace->pending_sections,
                  "成果概况,立项情况、评价情况,知识产权情况、成果转化情况,第一完成单位情况, ");
    });
    // Person 2 comes first, then 3, then 1, following the typed numbers. "1971" was completed to
    // "1971.01", and person 3 has an empty date, since a null would show as "-". The blank fourth
    // row was not stored.
    EXPECT_EQ(rows("SELECT item_187 || trim(item_180) || ':' || ifnull(item_182, '-') AS r FROM cgwcr ORDER BY item_187"),
              "1人员2:1965.03,2人员3:,3人员1:1971.01");
}

// Adding checks the current row first; deleting renumbers the rows after it.
TEST_F(GridTest, AddAndDelete) {
    addPersons({{1, "1"}, {2, "0"}, {3, "0"}, {4, "0"}});
    ui.expectMessage("系统提示", "研制人姓名为必填项，不得为空！");
    run("d_vorn_zyyzry", "成果完成人员名单", [&](w_multi_input& w) {
        act([&] { w.dw_1.setRow(2); });
        // Persons 1, 3 and 4 remain and take the numbers 1, 2 and 3, so the numbering has no gap.
        act([&] { w.cb_del.userClick(); });
        std::string numbers;
        for (long r = 1; r <= w.dw_1.rowCount(); ++r) numbers += item(w.dw_1, r, "item_187");
        EXPECT_EQ(numbers, "123");
        act([&] { w.cb_add.userClick(); });
        // The first add made a fourth row without a name and left it current. This one is refused
        // with the single expected message, so the count stays at 4 and the cursor goes to the
        // missing name.
        act([&] { w.cb_add.userClick(); });  // the new row lacks its name
        EXPECT_EQ(w.dw_1.rowCount(), 4);
        EXPECT_EQ(w.dw_1.getColumnName(), "item_180");
    });
}

// Opened by name without the record and its section, the grid closes at once: nothing runs
// modally, nothing waits and nothing is written.
TEST_F(GridTest, WithoutItsSectionClosesAtOnce) {
    addPersons({{1, nullptr}});
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one list.
    for (auto open : {+[] { return rt::ui::open("w_multi_input"); },
                      +[] { rt::ui::openModal("w_multi_input"); return rt::ui::find("w_multi_input"); }}) {
        EXPECT_EQ(open(), nullptr);
        EXPECT_EQ(rt::ui::find("w_multi_input"), nullptr);
    }
    // The flag is still null; a grid that had got as far as its write at open would have made it
    // "0".
    EXPECT_EQ(rows("SELECT coalesce(item_188, '<null>') AS r FROM cgwcr"), "<null>");
}

// Enter moves to the next cell of the row, as Tab does.
TEST_F(GridTest, EnterMovesAsTab) {
    addPersons({{1, "1"}});
    run("d_vorn_hzwcdw", "成果完成单位情况", [](w_multi_input& w) {
        act([&] { w.cb_add.userClick(); });
        EXPECT_EQ(w.dw_1.getColumnName(), "item_170");
        act([&] { w.dw_1.userKey(rt::ui::Key::Enter); });
        EXPECT_EQ(w.dw_1.getRow(), 1);
        EXPECT_EQ(w.dw_1.getColumnName(), "item_171");
    });
}

// Leaving the persons: an empty list cannot be left; Yes with a missing name keeps the form.
TEST_F(GridTest, PersonsExit) {
    ui.expectMessage("提示", "成果完成人员名单不能为空！");
    run("d_vorn_zyyzry", "成果完成人员名单", [&](w_multi_input& w) {
        // With no rows the exit is refused outright, before any question about saving.
        act([&] { w.cb_exit.userClick(); });
        EXPECT_TRUE(w.isOpen());
        act([&] { w.cb_add.userClick(); });
        type(w, 1, "item_185", "某研究所");
        // The last argument is the answer given, here 1 for Yes. The save then stops at the
        // missing name, so the form stays open with the cursor on that field.
        ui.expectMessage("系统信息", "数据窗中有尚未存盘的信息，是否存盘？", 1)
            .expectMessage("系统提示", "研制人姓名为必填项，不得为空！");
        act([&] { w.cb_exit.userClick(); });
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.dw_1.getColumnName(), "item_180");
        // Answer 2 declines the save, yet the name is still checked, so a person without one
        // blocks this way out as well.
        ui.expectMessage("系统信息", "数据窗中有尚未存盘的信息，是否存盘？", 2)
            .expectMessage("系统提示", "研制人姓名为必填项，不得为空！");
        act([&] { w.cb_exit.userClick(); });
        EXPECT_TRUE(w.isOpen());  // one person without a name
        type(w, 1, "item_180", "张三");
        // With the name filled in, declining the save closes the form, and the count below shows
        // that the person was not stored.
        ui.expectMessage("系统信息", "数据窗中有尚未存盘的信息，是否存盘？", 2);
        act([&] { w.cb_exit.userClick(); });
        EXPECT_FALSE(w.isOpen());
    });
    EXPECT_EQ(value("SELECT count(*) FROM cgwcr").toString(), "0");
}

// The committee in role order ("9" for none); one chairman only.
TEST_F(GridTest, CommitteeRolesAndChairman) {
    const char* members[][2] = {{"委员", "甲"}, {nullptr, "乙"}, {"主任委员", "丙"}, {"特邀", "丁"}, {"委员", "戊"}};
    for (int i = 0; i < 5; ++i)
        exec("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190, item_191, item_192) VALUES (?, '001', ?, ?, ?)",
             {Value(kKey), Value(i + 1), members[i][0] ? Value(members[i][0]) : Value::null(), Value(members[i][1])});
    ui.expectMessage("系统信息", kSaved);
    run("d_vorn_jdwyhmd", "鉴定委员会名单", [&](w_multi_input& w) {
        std::string shown;
        for (long r = 1; r <= w.dw_1.rowCount(); ++r)
            shown += item(w.dw_1, r, "item_191a") + rt::str::trim(item(w.dw_1, r, "item_192"));
        // Members with the same role keep the order of their stored numbers: 甲 (1) before 戊 (5)
        // under "3", and 乙 (2) before 丁 (4) under "9".
        EXPECT_EQ(shown, "1丙3甲3戊9乙9丁");
        EXPECT_EQ(w.ii_modified, 0);
        // Row 1 already holds the chairman, so a second one is refused. Typing the same role again
        // in row 1 is accepted below, so a row is not counted against itself.
        EXPECT_EQ(type(w, 2, "item_191", "主任委员"), EditOutcome::Rejected);
        w.dw_1.cancelEdit();
        EXPECT_EQ(type(w, 1, "item_191", "主任委员"), EditOutcome::Accepted);
        EXPECT_EQ(type(w, 4, "item_191", "副主任委员"), EditOutcome::Accepted);
        act([&] { w.cb_save.userClick(); });
    });
    // 乙 became "副主任委员" (code 2) and moves from fourth to second place. The save then numbers the
    // members 1 to 5 in role order, replacing the numbers they were inserted with.
    EXPECT_EQ(rows("SELECT item_190 || trim(item_192) AS r FROM jdwyhmd ORDER BY item_190"), "1丙,2乙,3甲,4戊,5丁");
}

// Patents: the counts reach the record in the same unit of work as the rows; a failing save
// changes nothing and keeps the grid unsaved.
TEST_F(GridTest, PatentsSaveIsOneUnit) {
    ui.expectMessage("系统信息", kSaved);
    run("d_vorn_zlqk", "专利详细情况", [&](w_multi_input& w) {
        EXPECT_EQ(w.dw_1.getColumnName(), "patent_st");
        for (const char* st : {"1", "2"}) {
            act([&] { w.cb_add.userClick(); });
            const long r = w.dw_1.rowCount();
            type(w, r, "patent_st", st);
            type(w, r, "patent_ty", "1");
            type(w, r, "patent_no", std::string("ZL2005") + st);
        }
        act([&] { w.cb_save.userClick(); });
        // Both counts are checked in one number: 2 * 10 + 1 = 21, which matches the "2/1" read
        // from the record at the end.
        EXPECT_EQ(w.il_item_51_2 * 10 + w.il_item_51_3, 21);
        act([&] { w.cb_add.userClick(); });
        type(w, 3, "patent_no", "ZL20053");
        // The trigger refuses only the update of vorn, not the patent rows. The third patent can
        // therefore be absent from zlqk only if the rows and the counts are undone together.
        exec("CREATE TRIGGER no_counts BEFORE UPDATE ON vorn BEGIN SELECT RAISE(ABORT, '磁盘空间不足'); END");
        ui.expectMessage("系统信息", "数据存盘失败!\n磁盘空间不足");
        act([&] { w.cb_save.userClick(); });
        // The grid must still count as changed after the failure, so that the third patent can be
        // saved again.
        EXPECT_EQ(w.ii_modified, 1);
    });
    EXPECT_EQ(rows("SELECT item_no || trim(patent_no) AS r FROM zlqk ORDER BY item_no"), "1ZL20051,2ZL20052");
    EXPECT_EQ(rows("SELECT item_51_2 || '/' || item_51_3 AS r FROM vorn"), "2/1");
}

// ---- the appraisal certificate

class CertificateTest : public GridTest {
protected:
    // Works as run() does for the grid; the key can be replaced to open the form on a record that
    // does not exist.
    void open(std::function<void(w_single_input_jdzs&)> script, const std::string& key = kKey) {
        ui.expectModal("w_single_input_jdzs", [script](rt::ui::Window& w) {
            auto& form = dynamic_cast<w_single_input_jdzs&>(w);
            script(form);
            if (form.isOpen()) rt::ui::closeAll();
        });
        common::str_parm parm{"鉴定证书内容", key, "001", "d_vorn_jdzsnr", "高效节能干燥技术", "0"};
        rt::ui::openModalWithParmObject("w_single_input_jdzs", parm);
    }
    // Takes the control as an argument because the form has more than one, such as dw_1 and
    // dw_303. The row is fixed at 1, as the form shows a single record.
    static EditOutcome type(rt::ui::DataWindowControl& dw, const std::string& column, const std::string& text) {
        return rt::ui::runScript([&] { return dw.userEdit(1, column, text); });
    }
    // A null date shows as "<null>", but a null item_303 shows as nothing. An empty date in a
    // wanted result therefore means an empty text was stored.
    std::string stored() { return value("SELECT ifnull(item_302, '<null>') || '|' || ifnull(item_303, '') FROM vorn").toString(); }
};

TEST_F(CertificateTest, DateOfItsPartsAndTheTexts) {
    struct Case {
        const char *yy, *mm, *dd, *want;
    };
    // A missing month or day becomes "01" and single digits are padded. Without a year there is no
    // date at all. The cases share one record, so the third also shows that the stored
    // "2005.03.09" is cleared.
    for (const Case& c : {Case{"2005", nullptr, nullptr, "2005.01.01"}, Case{"2005", "3", "9", "2005.03.09"},
                          Case{"  ", "3", "9", ""}, Case{nullptr, "3", "9", ""}}) {
        ui.expectMessage("系统信息", kSaved);
        open([&](w_single_input_jdzs& w) {
            EXPECT_EQ(w.title(), "鉴定证书内容");
            for (const char* o : {"item_13_2", "item_13_3", "item_133", "item_303"})
                EXPECT_EQ(w.dw_1.rowCount(), 1) << o;
            type(w.dw_303, "item_303", "该成果达到国内领先水平。");
            // The parts are set directly rather than typed, so that a null can be put in as well
            // as a text.
            w.dw_1.setItem(1, "jd_yy", c.yy ? Value(c.yy) : Value::null());
            w.dw_1.setItem(1, "jd_mm", c.mm ? Value(c.mm) : Value::null());
            w.dw_1.setItem(1, "jd_dd", c.dd ? Value(c.dd) : Value::null());
            act([&] { w.cb_save.userClick(); });
            EXPECT_EQ(w.ii_modified, 0);
        });
        EXPECT_EQ(stored(), std::string(c.want) + "|该成果达到国内领先水平。") << (c.yy ? c.yy : "null");
    }
}

// The typing aid, the date fields shown from the stored date, an impossible date refused.
TEST_F(CertificateTest, TypedDateAndRefusal) {
    exec("UPDATE vorn SET item_302 = '2004.05.01'");
    ui.expectMessage("系统提示信息", "非法日期！");
    open([&](w_single_input_jdzs& w) {
        // The form fills the three parts from the stored "2004.05.01" when it opens, and this does
        // not count as a change.
        EXPECT_EQ(item(w.dw_1, 1, "jd_yy") + item(w.dw_1, 1, "jd_mm") + item(w.dw_1, 1, "jd_dd"), "20040501");
        EXPECT_EQ(w.ii_modified, 0);
        const int column = w.dw_1.columnNumber("item_302");
        act([&] { w.dw_1.userSetCurrent(1, column); });
        act([&] { w.dw_1.userEditChange(1, column, "2006"); });
        EXPECT_EQ(w.dw_1.editText(), "2006.");
        // Unlike the persons grid, this field also gets a dot after the month, because a day
        // follows.
        act([&] { w.dw_1.userEditChange(1, column, "2006.11"); });
        EXPECT_EQ(w.dw_1.editText(), "2006.11.");
        act([&] { w.dw_1.userEditChange(1, column, "2006.11.20"); });
        act([&] { w.dw_1.acceptEdit(); });
        EXPECT_EQ(item(w.dw_1, 1, "item_302") + "|" + item(w.dw_1, 1, "jd_dd"), "2006.11.20|20");
        // 02 and 30 are each possible alone; only together do they make an impossible date, so the
        // refusal comes at the save and not while typing.
        type(w.dw_1, "jd_mm", "02");
        type(w.dw_1, "jd_dd", "30");
        act([&] { w.cb_save.userClick(); });
        EXPECT_EQ(w.ii_modified, 1);
        // Yes leads to the same refusal, so the form stays open and the stored date is still
        // "2004.05.01" afterwards.
        ui.expectMessage("系统信息", "数据窗中有尚未存盘的信息，是否存盘？", 1).expectMessage("系统提示信息", "非法日期！");
        act([&] { w.cb_close.userClick(); });
        EXPECT_TRUE(w.isOpen());
    });
    EXPECT_EQ(stored(), "2004.05.01|");
}

// No row to save is a failure; the print job holds the heading, the date and the texts.
TEST_F(CertificateTest, NoRowFailsAndPrint) {
    ui.expectMessage("系统信息", "数据存盘失败!\n没有找到本成果的记录。");
    // SetUp stores only kKey, so the save finds no record for this key and must report that
    // instead of success.
    open([&](w_single_input_jdzs& w) { act([&] { w.cb_save.userClick(); }); }, "2005999999");
    exec("UPDATE vorn SET item_13_2 = '采用多级热泵与微波联合干燥。', item_302 = '2006.11.20'");
    open([&](w_single_input_jdzs& w) { act([&] { w.cb_print.userClick(); }); });
    // The first form only tried to save, so the single job comes from the second one.
    ASSERT_EQ(ui.prints().size(), 1u);
    const auto doc = rt::print::documentOf(ui.prints()[0].document);
    ASSERT_TRUE(doc);
    const std::string text = doc->plainText();
    // A search limited to position 0 finds the text only at the very start, so nothing may come
    // before the title, the rule of 81 signs and the name.
    EXPECT_EQ(text.rfind("鉴定证书内容\n" + std::string(81, '=') + "\n科技成果中文名称: 高效节能干燥技术\n", 0), 0u) << text;
    EXPECT_NE(text.find("2006.11.20"), std::string::npos) << text;
    EXPECT_NE(text.find("采用多级热泵与微波联合干燥。"), std::string::npos) << text;
}

}  // namespace
