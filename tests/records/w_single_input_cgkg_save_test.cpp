// The overview save: what it stores, what it refuses, and that a refusal or a failed write
// changes nothing.
#include <gtest/gtest.h>

#include "runtime/gbk.h"
#include "tests/records/w_single_input_cgkg_fixture.h"

using cgkgtest::OverviewTest;
using cgkgtest::textOfBytes;
using namespace rt::ui;
using rt::Value;

namespace {
// Saves the overview form and compares the database and the pending list of the workspace with
// what was entered. A test prepares the record with store, queues the message the save must give,
// opens the form with run and clicks cb_save inside the lambda. The stored columns are read after
// run returns, so they show what was written and not what the form still held. A successful save
// packs date parts, keywords and boxes into single columns and takes the form's title off the
// pending list. After a refusal or a failed write the list, the checked columns and ii_unsaved
// must be as before.
const char* kSaved = "数据存盘成功!";
}

// The kind-1 record entered as a person does: stored, struck from the pending list, and shown
// again as entered.
TEST_F(OverviewTest, SavesTheSectionAndStrikesIt) {
    ui.expectMessage("系统信息", kSaved);
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        // The order counts for the boxes: hydm21 comes after hydm20 and unticks it, which is why
        // "21;" alone is stored below.
        for (auto [column, text] : {std::pair{"yy", "2007"},
                                    {"mm", "3"},
                                    {"dd", "9"},
                                    {"ztc1", "a"},
                                    {"ztc3", "c"},
                                    {"hydm20", "1"},
                                    {"hydm21", "1"},
                                    {"yy_s", "2005"},
                                    {"mm_s", "3"},
                                    {"yy_e", "2006"},
                                    {"mm_e", "12"},
                                    {"item_201", "1"},
                                    {"yjxs_qt_sm", "说明"}})
            type(w, column, text);
        // 300 bytes is the shortest abstract the save accepts, 150 Chinese characters of two
        // bytes.
        runScript([&] { w.dw_13_1.userEdit(1, "item_13_1", textOfBytes(300)); });
        w.cb_save.userClick();
        EXPECT_EQ(w.ii_unsaved, 0);
    });
    EXPECT_EQ(stored("item_121").toString(), "2007-03-09");
    EXPECT_EQ(stored("item_14").toString(), "a;c");
    EXPECT_EQ(stored("item_125").toString(), "21;");
    EXPECT_EQ(stored("item_124_1").toString(), "");
    EXPECT_EQ(stored("item_8").toString(), "2005.03   至2006.12");
    // Seven bytes for "2005.03", three blanks, two for the Chinese character in GBK and seven for
    // "2006.12" make 19. The typed months 3 and 12 both take two digits, which keeps the width
    // fixed.
    EXPECT_EQ(rt::gbk::byteLength(stored("item_8").toString()), 19u);
    EXPECT_EQ(stored("yjxs_qt_sm").toString(), "");  // only "other" keeps its description
    EXPECT_EQ(stored("item_1").toString(), "1");
    // The overview's title has gone together with its comma, and the blank that ends the list
    // remains.
    EXPECT_EQ(workspace->pending_sections,
              "立项情况、评价情况,知识产权情况、成果转化情况,第一完成单位情况,成果完成人员名单, ");
    // Opening again reverses the packing. The keywords typed in ztc1 and ztc3 come back in ztc1
    // and ztc2, because the joined "a;c" does not record the empty column between them.
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        EXPECT_EQ(item(w, "ztc1") + "|" + item(w, "ztc2"), "a|c");
        EXPECT_EQ(item(w, "yy") + item(w, "mm") + item(w, "dd"), "20070309");
        EXPECT_EQ(item(w, "hydm21") + item(w, "hydm20"), "10");
        EXPECT_EQ(item(w, "yy_s") + item(w, "mm_s") + item(w, "yy_e") + item(w, "mm_e"), "200503200612");
    });
}

// Each refusal: its message, the field it puts the cursor in, and nothing stored, struck or
// marked saved.
TEST_F(OverviewTest, RefusalsChangeNothing) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> typed;
        std::string stored;  // assignments made before the form opens
        const char* title;
        const char* text;
        const char* focus;  // the current column afterwards; "" when the focus is not moved
    };
    const std::string ok = textOfBytes(300);
    // Most cases sit just past a limit: 1990 and 2052 lie outside the accepted years, 2005 has no
    // 29 February, and 299 and 4001 bytes miss the abstract's range by one. A month typed as a
    // blank is refused as a month, whereas a year with month and day untouched gets as far as the
    // date check and puts the cursor in dd. Research ending in 2006.01 is too late for a
    // registration on 2005-12-01.
    const std::vector<Case> cases = {
        {{{"yy", "1990"}}, "", "系统提示信息", "非法登记年份！", "yy"},
        {{{"yy", "2052"}}, "", "系统提示信息", "非法登记年份！", "yy"},
        {{{"yy", "2005"}, {"mm", " "}}, "", "系统提示信息", "非法登记月份！", "mm"},
        {{{"yy", "2005"}, {"mm", "13"}}, "", "系统提示信息", "非法登记月份！", "mm"},
        {{{"yy", "2005"}, {"mm", "1"}, {"dd", "32"}}, "", "系统提示信息", "非法登记日期！", "dd"},
        {{{"yy", "2005"}, {"mm", "2"}, {"dd", "29"}}, "", "系统提示信息", "非法日期！", "dd"},
        {{{"yy", "2005"}}, "", "系统提示信息", "非法日期！", "dd"},
        {{{"yy", "2005"},
          {"mm", "12"},
          {"dd", "1"},
          {"yy_s", "2005"},
          {"mm_s", "1"},
          {"yy_e", "2006"},
          {"mm_e", "1"}},
         "",
         "错误提示",
         "研究终止时间不应大于登记日期！",
         "yy_e"},
        {{{"yy_s", "2006"}, {"mm_s", "1"}, {"yy_e", "2005"}, {"mm_e", "12"}},
         "",
         "错误提示",
         "起始时间不应大于终止时间！",
         "yy_s"},
        {{{"yy_s", "2005"}, {"mm_s", "3"}}, "", "错误提示", "研究起止时间请同时填写起始和终止年月！", "yy_e"},
        {{{"yy_s", "05"}, {"mm_s", "3"}}, "", "系统提示信息", "非法研究起始年份！", "yy_s"},
        {{{"yy_e", "2006"}}, "", "系统提示信息", "非法研究终止月份！", "mm_e"},
        {{},
         "item_13_1 = '" + textOfBytes(299) + "'",
         "系统提示信息",
         "成果简介请不少于150字,不超过2000字",
         "item_13_1"},
        {{},
         "item_13_1 = '" + textOfBytes(4001) + "'",
         "系统提示信息",
         "成果简介请不少于150字,不超过2000字",
         "item_13_1"},
        {{}, "item_13_1 = ''", "系统提示信息", "成果简介请不少于150字,不超过2000字", "item_13_1"},
        {{}, "item_125 = '01;20;'", "错误提示", "应用行业只能选择一项！", "hydm1"},
        {{}, "item_124_1 = '01;13;'", "错误提示", "高新技术领域只能选择一项！", "gxjsdm1"},
        {{{"item_123", "9"}, {"cgtxxs_qt_sm_yy", "  "}},
         "",
         "系统提示信息",
         "成果体现形式选择为“其他”时请具体说明",
         "cgtxxs_qt_sm_yy"},
        {{{"item_201", "9"}}, "", "系统提示信息", "合作形式选择为“其他”时请具体说明", "yjxs_qt_sm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts each case from a valid abstract, so that its own error is the one reported.
        // item_121 and item_8 are emptied because the checks at the end expect them still null.
        exec(
            "UPDATE vorn SET item_13_1 = ?, item_125 = NULL, item_124_1 = NULL, item_121 = NULL, item_8 = "
            "NULL",
            {Value(ok)});
        // Applied after the reset, so that a case can replace the valid abstract or boxes with its
        // own.
        if (!c.stored.empty()) store(c.stored);
        workspace->pending_sections = cgkgtest::kPendingKind1;
        ui.expectMessage(c.title, c.text);
        run("d_vorn_cggk", [&](records::w_single_input_cgkg& w) {
            for (auto [column, text] : c.typed) type(w, column, text);
            // Cases that type nothing would otherwise begin at 0, and the check after the click
            // could not tell whether the refusal left the flag alone.
            w.ii_unsaved = 1;
            w.cb_save.userClick();
            EXPECT_EQ(w.ii_unsaved, 1);
            // The abstract is edited in a control of its own, so its refusals must move the focus
            // there. The names are compared as strings, since comparing the pointers would not
            // compare the text.
            const auto& dw = std::string(c.focus) == "item_13_1" ? w.dw_13_1 : w.dw_1;
            EXPECT_TRUE(dw.hasFocus());
            EXPECT_EQ(dw.getColumnName(), c.focus);
        });
        EXPECT_TRUE(stored("item_121").isNull());
        EXPECT_TRUE(stored("item_8").isNull());
        EXPECT_EQ(workspace->pending_sections, cgkgtest::kPendingKind1);
    }
}

// The three clicks on cb_save meet the three queued messages in turn: two boxes ticked, a missing
// description, then success.
TEST_F(OverviewTest, KindTwoRefusals) {
    store("item_cglb = '2', item_13_1 = ?", {Value(textOfBytes(300))});
    ui.expectMessage("错误提示", "社会经济目标只能选择一项！");
    ui.expectMessage("系统提示信息", "成果体现形式选择为“其他”时请具体说明");
    ui.expectMessage("系统信息", kSaved);
    run("d_vorn_cggk_jcll", [](records::w_single_input_cgkg& w) {
        // Ticked with setItem because typing the second box would untick the first, and the save
        // would have nothing to refuse.
        w.dw_1.setItem(1, "shjjmb1", Value("1"));
        w.dw_1.setItem(1, "shjjmb5", Value("1"));
        w.cb_save.userClick();
        EXPECT_EQ(w.dw_1.getColumnName(), "shjjmb1");
        // shjjmb5 is ticked already; typing it again runs the single-choice rule, which clears
        // shjjmb1 and leaves "05;" to be stored.
        type(w, "shjjmb5", "1");
        type(w, "item_210", "9");
        w.cb_save.userClick();
        EXPECT_EQ(w.dw_1.getColumnName(), "cgtxxs_qt_sm_rj");
        type(w, "cgtxxs_qt_sm_rj", "调研报告汇编");
        w.cb_save.userClick();
    });
    EXPECT_EQ(stored("item_200").toString(), "05;");
    EXPECT_EQ(stored("cgtxxs_qt_sm_rj").toString(), "调研报告汇编");
}

// Dates and texts at their limits pass; an empty date clears the stored one.
TEST_F(OverviewTest, LimitsThatPass) {
    struct Case {
        const char *yy, *mm, *dd;
        std::size_t abstractBytes;
        const char* date;  // stored afterwards
    };
    // The first and last accepted dates go with the shortest and longest accepted abstracts, 300
    // and 4000 bytes. 2004 is a leap year, so its 29 February passes. In the last case a blank day
    // beside an empty year and month still counts as no date.
    for (const Case& c :
         {Case{"1991", "1", "1", 300, "1991-01-01"}, Case{"2051", "12", "31", 4000, "2051-12-31"},
          Case{"2004", "02", "29", 301, "2004-02-29"}, Case{"", "", " ", 3999, nullptr}}) {
        // Gives the case without a date something to clear; on an empty column it would pass even
        // if the save left the date untouched.
        store("item_121 = '2000-01-01'");
        ui.expectMessage("系统信息", kSaved);
        run("d_vorn_cggk", [&](records::w_single_input_cgkg& w) {
            type(w, "yy", c.yy);
            type(w, "mm", c.mm);
            type(w, "dd", c.dd);
            runScript([&] { w.dw_13_1.userEdit(1, "item_13_1", textOfBytes(c.abstractBytes)); });
            w.cb_save.userClick();
        });
        // A null and an empty text both read as "", so either satisfies the case that expects no
        // date.
        EXPECT_EQ(stored("item_121").isNull() ? "" : stored("item_121").toString(), c.date ? c.date : "");
    }
}

// The form code in item_123 decides which companion columns survive a save: "A" keeps the
// standard's number and name, "9" the description, and "1" none of them.
TEST_F(OverviewTest, FormOfTheAchievementKeepsWhatBelongsToIt) {
    struct Case {
        const char* form;
        const char* kept;  // description | standard number | standard name
    };
    for (const Case& c : {Case{"A", "|GB 1|国家标准甲"}, Case{"9", "说明||"}, Case{"1", "||"}}) {
        // All three companions are written anew in each round, because the save of the round
        // before has emptied those that did not belong to its form.
        store(
            "item_13_1 = ?, item_123 = ?, cgtxxs_qt_sm_yy = '说明', cgtxxs_bzh = 'GB 1', cgtxxs_bzmc = "
            "'国家标准甲'",
            {Value(textOfBytes(300)), Value(c.form)});
        ui.expectMessage("系统信息", kSaved);
        run("d_vorn_cggk", [](records::w_single_input_cgkg& w) { w.cb_save.userClick(); });
        EXPECT_EQ(stored("cgtxxs_qt_sm_yy").toString() + "|" + stored("cgtxxs_bzh").toString() + "|" +
                      stored("cgtxxs_bzmc").toString(),
                  c.kept)
            << c.form;
    }
}

// The registration date is required once the installation is marked for it.
TEST_F(OverviewTest, RegistrationDateRequiredWhenMarked) {
    exec("INSERT INTO gljg (unit_code, unit_level, unit_djbz) VALUES ('001', '1', 'Y')");
    rt::app().registeredLevel = Value("1");
    // Left null so that the form has to find the mark itself. The "Y" expected afterwards comes
    // from the row inserted above, which matches on unit and level.
    rt::app().registrationDateFlag = Value();
    store("item_13_1 = ?", {Value(textOfBytes(300))});
    ui.expectMessage("系统提示信息", "成果登记时间不能为空！");
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        // Puts the cursor in a column unrelated to the date, to show that this refusal, unlike
        // those for a wrong date, does not move it.
        runScript([&] { w.dw_1.userSetCurrent(1, w.dw_1.columnNumber("ztc1")); });
        w.cb_save.userClick();
        EXPECT_EQ(w.dw_1.getColumnName(), "ztc1");
    });
    EXPECT_EQ(rt::app().registrationDateFlag.toString(), "Y");
    // The application object outlives the test, so both values are put back to null for the tests
    // that follow.
    rt::app().registeredLevel = Value();
    rt::app().registrationDateFlag = Value();
}

TEST_F(OverviewTest, RequiredFieldsAreCheckedLast) {
    exec(
        "INSERT INTO vorn_bitian (dwname, xh, colname, caption) VALUES ('d_vorn_cggk', 1, 'ztc1', '关键词')");
    // With a valid abstract the missing keyword is the one thing left to refuse.
    store("item_13_1 = ?", {Value(textOfBytes(300))});
    ui.expectMessage("系统提示", "关键词为必填项，不得为空！");
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        w.cb_save.userClick();
        EXPECT_EQ(w.dw_1.getColumnName(), "ztc1");
        // Closing checks the required fields too, so the form could not be closed with ztc1 still
        // empty. Nothing is saved after this, and item_14 stays null.
        type(w, "ztc1", "干燥");
    });
    EXPECT_EQ(workspace->pending_sections, cgkgtest::kPendingKind1);
    EXPECT_TRUE(stored("item_14").isNull());
}

// A write the database refuses, and a record that is not there, are not reported as saved.
TEST_F(OverviewTest, AFailedWriteKeepsEverything) {
    store("item_13_1 = ?, item_14 = 'a'", {Value(textOfBytes(300))});
    // Created after store, which is itself an update of vorn and would be refused as well. The
    // text raised here must appear as the second line of the failure message.
    exec("CREATE TRIGGER refuse_vorn BEFORE UPDATE ON vorn BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    ui.expectMessage("系统信息", "数据存盘失败!\n磁盘已满");
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        type(w, "ztc1", "b");
        w.cb_save.userClick();
        EXPECT_EQ(w.ii_unsaved, 1);
        // Column 0 asks for the status of the whole row. Still being modified, the row is written
        // again by the next save.
        EXPECT_EQ(w.dw_1.getItemStatus(1, 0), rt::dw::RowStatus::DataModified);
    });
    EXPECT_EQ(stored("item_14").toString(), "a");
    EXPECT_EQ(workspace->pending_sections, cgkgtest::kPendingKind1);
    exec("DROP TRIGGER refuse_vorn");

    // No database error stands behind this failure: the number passed to run belongs to no record,
    // the form has no row, and the message ends after its first line.
    ui.expectMessage("系统信息", "数据存盘失败!");
    run(
        "d_vorn_cggk",
        [](records::w_single_input_cgkg& w) {
            EXPECT_EQ(w.dw_1.rowCount(), 0);
            w.cb_save.userClick();
        },
        "2005999999");
    EXPECT_EQ(workspace->pending_sections, cgkgtest::kPendingKind1);
}

TEST_F(OverviewTest, StrikesOnlyItsOwnTitle) {
    struct Case {
        const char *before, *after;
    };
    store("item_13_1 = ?", {Value(textOfBytes(300))});
    // The title may stand in the middle of the list, be absent, or the list may be blank. Only the
    // first case changes the list, yet all three saves succeed, though nothing was edited in the
    // form.
    for (const Case& c :
         {Case{"立项情况、评价情况,成果概况,第一完成单位情况, ", "立项情况、评价情况,第一完成单位情况, "},
          Case{"第一完成单位情况, ", "第一完成单位情况, "}, Case{" ", " "}}) {
        workspace->pending_sections = c.before;
        ui.expectMessage("系统信息", kSaved);
        run("d_vorn_cggk", [](records::w_single_input_cgkg& w) { w.cb_save.userClick(); });
        EXPECT_EQ(workspace->pending_sections, c.after);
    }
}
