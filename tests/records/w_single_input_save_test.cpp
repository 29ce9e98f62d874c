// The save of the detail sections: what each section stores, what it refuses, and that a
// refused or failed save changes nothing in the database.
#include <gtest/gtest.h>

#include "tests/records/w_single_input_fixture.h"

using namespace rt::ui;
using rt::Value;
using singletest::SectionTest;

namespace {
const char* kSaved = "数据存盘成功!";
const std::string kRest = "成果概况,知识产权情况、成果转化情况,第一完成单位情况,成果完成人员名单, ";

}  // namespace

// The project section entered as a person does, with an empty and a full award row.
TEST_F(SectionTest, ProjectSaveStoresSectionAndAwards) {
    ui.expectMessage("系统信息", kSaved);
    run("d_vorn_lxpjjl", [&](records::w_single_input& w) {
        type(w, "ktly3", "1");
        for (auto [column, text] : {std::pair{"pjrq_yy", "2005"},
                                    {"pjrq_mm", "7"},
                                    {"pjrq_dd", "5"},
                                    {"item_21", "9"},
                                    {"pjxs_qt_sm", "专家函评"}})
            type(w, column, text);
        w.st_add.userClick();
        w.st_add.userClick();
        runScript([&] {
            w.dw_2.userEdit(2, "jlmc", "省科技进步奖");
            w.dw_2.userEdit(2, "jlnf", "2006");
            w.dw_2.userEdit(2, "jldj", "一等");
        });
        w.cb_save.userClick();
        EXPECT_FALSE(w.ib_section_changed || w.ib_awards_changed);
    });
    EXPECT_EQ(stored("item_126").toString(), "03;");
    EXPECT_EQ(stored("item_34").toString(), "2005.07.05");
    EXPECT_EQ(stored("pjxs_qt_sm").toString(), "专家函评");
    EXPECT_EQ(count("SELECT count(*) FROM hjqk"), 1);
    EXPECT_EQ(value("SELECT jlmc FROM hjqk").toString(), "省科技进步奖");
    EXPECT_EQ(workspace->pending_sections, kRest);
}

// Each refusal: its message, the field it leaves current, and nothing stored or struck.
TEST_F(SectionTest, ProjectRefusalsChangeNothing) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> typed;
        const char *title, *text, *focus;
    };
    const std::vector<Case> cases = {
        {{{"ktly1", "1"}, {"item_127_1", "课题"}}, "错误提示", "国家项目必须填写课题编号", "item_127"},
        {{{"ktly1", "1"}, {"item_127", "  "}}, "错误提示", "国家项目必须填写课题编号", "item_127"},
        {{{"ktly1", "1"}, {"item_127", "2004AA1"}}, "错误提示", "国家项目必须填写课题名称", "item_127_1"},
        {{{"ktly1", "1"}, {"gjkjjh_135", "9"}, {"gjkjjh_135_qt", "99"}},
         "系统提示",
         "国家科技计划为“其他”时请具体说明",
         "gjkjjh_135_qt"},
        {{{"ktly19", "1"}}, "系统提示", "课题来源为“其他”时请具体说明", "ktly_qt_sm"},
        {{{"item_21", "9"}}, "系统提示", "评价形式为“其他”时请具体说明", "pjxs_qt_sm"},
        {{{"pjrq_yy", "2005"}, {"pjrq_mm", "2"}, {"pjrq_dd", "30"}}, "系统提示信息", "非法日期！", "pjrq_dd"},
        {{{"pjrq_yy", "2005"}, {"pjrq_mm", ""}, {"pjrq_dd", "1"}}, "系统提示信息", "非法日期！", "pjrq_dd"},
    };
    for (const Case& c : cases) {
        ui.expectMessage(c.title, c.text);
        run("d_vorn_lxpjjl", [&](records::w_single_input& w) {
            for (auto [column, text] : c.typed) type(w, column, text);
            w.cb_save.userClick();
            EXPECT_EQ(w.dw_1.getColumnName(), c.focus) << c.text;
            EXPECT_TRUE(w.ib_section_changed);
        });
        EXPECT_TRUE(stored("item_126").isNull()) << c.text;
        EXPECT_EQ(workspace->pending_sections, singletest::kPendingKind1);
    }
}

// An award without its required fields stops the save before anything is written.
TEST_F(SectionTest, IncompleteAwardWritesNothing) {
    exec(
        "INSERT INTO vorn_bitian (dwname, xh, colname, caption) VALUES ('d_vorn_hjqk', 1, 'jlmc', "
        "'奖励名称'), "
        "('d_vorn_hjqk', 2, 'jlnf', '奖励年份')");
    ui.expectAnyMessage();  // the required-field message
    run("d_vorn_lxpjjl", [&](records::w_single_input& w) {
        type(w, "ktly2", "1");
        w.st_add.userClick();
        runScript([&] { w.dw_2.userEdit(1, "jlmc", "省科技进步奖"); });
        w.cb_save.userClick();
        EXPECT_EQ(w.dw_2.getColumnName(), "jlnf");
        EXPECT_TRUE(w.ib_awards_changed);
    });
    EXPECT_TRUE(stored("item_126").isNull());
    EXPECT_EQ(count("SELECT count(*) FROM hjqk"), 0);
}

// Deleting an award asks by its trimmed names and renumbers the rows after it.
TEST_F(SectionTest, AwardDeleteRenumbers) {
    for (int i = 1; i <= 3; ++i)
        exec(
            "INSERT INTO hjqk (item_4, item_dqdm, item_no, jlmc, jlnf, jldj) VALUES (?, '001', ?, ?, '2006', "
            "'一等')",
            {Value(singletest::kKey), Value(i), Value("奖" + std::to_string(i) + " ")});
    ui.expectMessage("系统信息", "删除奖励名称为“奖2”、获奖项目为“”的奖励，确认吗？", 1);
    ui.expectMessage("系统信息", kSaved);
    run("d_vorn_lxpjjl", [&](records::w_single_input& w) {
        w.dw_2.setRow(2);
        w.st_del.userClick();
        EXPECT_EQ(w.dw_2.rowCount(), 2);
        EXPECT_EQ(w.dw_2.getItemNumber(2, "item_no").toDecimal().toInt(), 2);
        w.cb_save.userClick();
    });
    EXPECT_EQ(
        value("SELECT group_concat(item_no || trim(jlmc), ',') FROM (SELECT * FROM hjqk ORDER BY item_no)")
            .toString(),
        "1奖1,2奖3");
}

// Patents: a ticked box needs them; an unticked one removes them only with a save that succeeds.
TEST_F(SectionTest, PatentsGoOnlyWithASuccessfulSave) {
    ui.expectMessage("系统提示信息", "请输入专利详细情况");
    run("d_vorn_zscqcgyy", [&](records::w_single_input& w) {
        ui.expectModal("w_multi_input", [](Window& g) { g.closeWindow(); });
        type(w, "zscqxz1", "1");
        w.cb_save.userClick();
    });
    EXPECT_TRUE(stored("item_51").isNull());

    store("item_51 = '1;', item_51_2 = 2, item_51_3 = 2, item_51_1 = '2', patent_type = '1'");
    addPatents(singletest::kKey, 2);
    addPatents("2005000002", 1);
    // Cancel keeps the patents and the box.
    ui.expectMessage("系统提示信息", "此操作将删除专利详细情况!!!继续吗？", 2);
    ui.expectMessage("系统信息", kSaved);
    run("d_vorn_zscqcgyy", [&](records::w_single_input& w) {
        type(w, "zscqxz1", "0");
        w.cb_save.userClick();
        EXPECT_EQ(item(w, "zscqxz1"), "1");
    });
    EXPECT_EQ(stored("item_51").toString(), "1;");
    EXPECT_EQ(count("SELECT count(*) FROM zlqk"), 3);

    // OK, but the write fails: the patents stay, the list is not struck.
    exec("CREATE TRIGGER no_write BEFORE UPDATE ON vorn BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    workspace->pending_sections = singletest::kPendingKind1;
    ui.expectMessage("系统提示信息", "此操作将删除专利详细情况!!!继续吗？", 1);
    ui.expectAnyMessage();
    run("d_vorn_zscqcgyy", [&](records::w_single_input& w) {
        type(w, "zscqxz1", "0");
        w.cb_save.userClick();
        EXPECT_EQ(ui.lastMessage()->text.rfind("数据存盘失败!", 0), 0u);
        EXPECT_TRUE(w.ib_section_changed);
        EXPECT_EQ(w.dw_1.getItemDecimal(1, "item_51_2").toDecimal(), rt::Decimal::fromInt(2));
    });
    EXPECT_EQ(count("SELECT count(*) FROM zlqk"), 3);
    EXPECT_EQ(workspace->pending_sections, singletest::kPendingKind1);

    // OK with a write that succeeds: this record's patents are gone, the other record's stay.
    exec("DROP TRIGGER no_write");
    ui.expectMessage("系统提示信息", "此操作将删除专利详细情况!!!继续吗？", 1);
    ui.expectMessage("系统信息", kSaved);
    run("d_vorn_zscqcgyy", [&](records::w_single_input& w) {
        type(w, "zscqxz1", "0");
        type(w, "zscqxz3", "1");
        w.cb_save.userClick();
    });
    EXPECT_EQ(count("SELECT count(*) FROM zlqk"), 1);
    EXPECT_EQ(stored("item_51").toString() + "|" + stored("item_51_1").toString() + "|" +
                  stored("patent_type").toString() + "|" + stored("item_51_2").toString(),
              "9;|1||0");
    EXPECT_EQ(workspace->pending_sections, "成果概况,立项情况、评价情况,第一完成单位情况,成果完成人员名单, ");
}

// The incomes kept by each transformation mode, and the comparisons of modes 03 to 05.
TEST_F(SectionTest, TransformationModes) {
    struct Case {
        const char* mode;
        const char* first;  // amount typed into the first column of the pair
        const char* second;
        const char* refusal;  // "" when the save goes through
        const char* kept;     // the column that keeps 7 (zwzhxyzsr is typed too)
    };
    const std::vector<Case> cases = {
        {"03", "4", "5", "'技术转让收入'应不小于'知识产权转让收入'", ""},
        {"03", "5", "5", "", "jszrsr"},
        {"04", "", "2", "'技术许可收入'应不小于'知识产权许可收入'", ""},
        {"05", "1", "", "", "jszjsr"},
        {"05", "1", "2", "'技术作价投资收入'应不小于'技术入股股权折价收入'", ""},
    };
    const std::map<std::string, std::pair<const char*, const char*>> pairs = {
        {"03", {"jszrsr", "zscqzrsr"}}, {"04", {"jsxksr", "zscqxksr"}}, {"05", {"jszjsr", "jirgzj"}}};
    for (const Case& c : cases) {
        const auto [first, second] = pairs.at(c.mode);
        if (*c.refusal)
            ui.expectMessage("系统提示", c.refusal);
        else
            ui.expectMessage("系统信息", kSaved);
        run("d_vorn_zscqcgyy", [&](records::w_single_input& w) {
            type(w, "zhfs", c.mode);
            type(w, "zwzhxyzsr", "7");
            type(w, first, c.first);
            type(w, second, c.second);
            w.cb_save.userClick();
            if (*c.refusal) {
                EXPECT_EQ(w.dw_1.getColumnName(), first);
            }
        });
        if (*c.refusal) continue;
        EXPECT_EQ(stored("zwzhxyzsr").toString(), "0") << c.mode;
        EXPECT_EQ(stored("hzzhsr").toString(), "0") << c.mode;
        EXPECT_EQ(stored(c.kept).toDecimal(), rt::Decimal::parse(c.first).value()) << c.mode;
    }
}

// The reasons, effects, routes and support lists are packed from their boxes in fixed order.
TEST_F(SectionTest, IpListsArePackedAndExplained) {
    ui.expectMessage("错误提示", "请具体说明未应用的其他原因");
    ui.expectMessage("系统提示", "请说明其他转移途径！");
    ui.expectMessage("系统信息", kSaved);
    run("d_vorn_zscqcgyy", [&](records::w_single_input& w) {
        for (auto [column, text] : {std::pair{"item_32", "3"},
                                    {"nouse99", "1"},
                                    {"nouse03", "1"},
                                    {"zytj4", "1"},
                                    {"yyxg2", "1"},
                                    {"zhzfzc9", "1"},
                                    {"dwzhzczc6", "1"},
                                    {"dwzhzczc1", "1"}})
            type(w, column, text);
        w.cb_save.userClick();
        type(w, "wyytyyy_qt", "缺少配套设备");
        w.cb_save.userClick();
        EXPECT_EQ(w.dw_1.getColumnName(), "zytj_qt_sm");
        type(w, "zytj_qt_sm", "展会");
        w.cb_save.userClick();
    });
    EXPECT_EQ(stored("wyytyyy").toString() + "|" + stored("yyxg").toString() + "|" +
                  stored("zytj").toString() + "|" + stored("zhzfzc").toString() + "|" +
                  stored("dwzhzczc").toString() + "|" + stored("zhfs").toString() + "|",
              "03;99;|2;|9;|9;|1;6;| |");
}

// The first unit: the attribute packed from its boxes, the enterprise ownership required, the
// hint text never stored.
TEST_F(SectionTest, UnitSave) {
    ui.expectMessage("系统提示", "企业所有制属性必填！");
    ui.expectMessage("系统提示", "单位属性为“其他”时请具体说明");
    ui.expectMessage("系统信息", kSaved);
    run("d_vorn_dywcdw", [&](records::w_single_input& w) {
        type(w, "dwsx3", "1");
        w.cb_save.userClick();
        EXPECT_EQ(w.dw_1.getColumnName(), "item_41_3");
        type(w, "item_41_3", "3");
        type(w, "dwsx5", "1");
        w.cb_save.userClick();
        type(w, "dwsx_qt_sm", "民办非企业");
        type(w, "ncqzhfs", "1");
        w.cb_save.userClick();
    });
    EXPECT_EQ(stored("item_62").toString() + "|" + stored("item_41_3").toString() + "|" +
                  stored("dwsx_qt_sm").toString() + "|" + stored("cgzhsm").toString() + "|" +
                  stored("zhxqyx").toString() + "|",
              "9||民办非企业|| |");
    EXPECT_EQ(workspace->pending_sections,
              "成果概况,立项情况、评价情况,知识产权情况、成果转化情况,成果完成人员名单, ");
}

// Closing without saving an IP section that had no patent form removes the patents entered
// meanwhile, of this record only.
TEST_F(SectionTest, CloseWithoutSavingResetsPatentsOfThisRecord) {
    store("item_51 = ''");
    addPatents(singletest::kKey, 1);
    addPatents("2005000002", 1);
    exec("UPDATE vorn SET item_51_2 = 1, item_51_3 = 1 WHERE item_4 = ?", {Value(singletest::kKey)});
    ui.expectMessage("系统信息", "数据窗中有尚未存盘的信息，是否存盘？", 2);
    run("d_vorn_zscqcgyy", [&](records::w_single_input& w) {
        type(w, "item_45", "2");
        w.cb_close.userClick();
        EXPECT_FALSE(w.isOpen());
    });
    EXPECT_EQ(value("SELECT group_concat(item_4) FROM zlqk").toString(), "2005000002");
    EXPECT_EQ(stored("item_51_2").toString() + stored("item_51_3").toString(), "00");
    EXPECT_EQ(value("SELECT item_51_2 FROM vorn WHERE item_4 = '2005000002'").toString(), "4");
    EXPECT_TRUE(stored("item_45").isNull());
}
