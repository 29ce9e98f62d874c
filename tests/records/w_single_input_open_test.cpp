// Opening the detail sections form: what each section shows and unpacks, and the field rules
// that answer the person's changes.
#include <gtest/gtest.h>

#include "common/w_dfjhxx_choice.h"
#include "runtime/print/compose.h"
#include "tests/records/w_single_input_fixture.h"

using namespace rt::ui;
using rt::Value;
using singletest::act;
using singletest::SectionTest;

// The project section: the awards list, the project source and the national plan as stored.
TEST_F(SectionTest, ProjectSectionUnpacksSourceAndPlan) {
    store("item_126 = '02;', gjkjjh = '21', item_41_1 = '', item_34 = '2004.05.01'");
    exec(
        "INSERT INTO hjqk (item_4, item_dqdm, item_no, jlmc, jlnf, jldj) VALUES (?, '001', 1, '科技进步奖', "
        "'2006', '一等')",
        {Value(singletest::kKey)});
    run("d_vorn_lxpjjl", [](records::w_single_input& w) {
        EXPECT_EQ(w.title(), "立项情况、评价情况");
        ASSERT_EQ(w.dw_1.rowCount(), 1) << w.dw_1.lastError() << "/" << w.dw_2.lastError();
        EXPECT_TRUE(w.dw_2.visible() && w.st_add.visible() && w.st_del.visible());
        EXPECT_EQ(w.dw_2.rowCount(), 1);
        EXPECT_EQ(item(w, "ktly2") + item(w, "ktly1") + item(w, "ktly3"), "100");
        EXPECT_EQ(item(w, "gjkjjh") + "|" + item(w, "gjkjjhfl"), "99|2");
        EXPECT_EQ(item(w, "dfjhbs"), "部门计划");
        EXPECT_EQ(w.is_ktly, "02");
        EXPECT_EQ(item(w, "dfjhxs"), "");
        EXPECT_EQ(item(w, "pjrq_yy") + item(w, "pjrq_mm") + item(w, "pjrq_dd"), "20040501");
        EXPECT_FALSE(w.ib_section_changed);
    });
}

TEST_F(SectionTest, NationalPlanCodesOnRetrieval) {
    struct Case {
        const char *sources, *plan, *want;  // want: gjkjjh|gjkjjhfl|gjkjjh_135
    };
    for (const Case& c :
         {Case{"01;", "01", "01|1|2"}, Case{"01;", "02", "02|1|1"}, Case{"01", "05", "05|2|<null>"},
          Case{"01;", "05", "05|<null>|<null>"}, Case{"01", "17", "99|2|<null>"}}) {
        store("item_126 = ?, gjkjjh = ?, gjkjjhfl = NULL, gjkjjh_135 = NULL",
              {Value(c.sources), Value(c.plan)});
        run("d_vorn_lxpjjl_jcll", [&](records::w_single_input& w) {
            EXPECT_EQ(item(w, "gjkjjh") + "|" + item(w, "gjkjjhfl") + "|" + item(w, "gjkjjh_135"), c.want)
                << c.sources << " " << c.plan;
            EXPECT_EQ(item(w, "ktly1"),
                      std::string(c.sources) == "01;" ? "1" : "0");  // the bare code ticks nothing
            EXPECT_EQ(w.is_ktly, "");
        });
    }
}

// The IP section: the code lists into their boxes, the bare codes 2 and 4 as patents, and
// which objects are shown.
TEST_F(SectionTest, IpSectionUnpacksListsAndShowsForms) {
    struct Case {
        const char* forms;  // item_51 stored, "" for null
        const char* boxes;  // zscqxz1..3
        bool button, patents, formThree;
    };
    for (const Case& c : {Case{"1;3;", "110", true, true, true}, Case{"9;", "001", false, false, false},
                          Case{"3;", "010", false, false, true}, Case{"2", "100", true, true, false},
                          Case{"2;", "000", false, false, false}, Case{"", "000", false, false, false}}) {
        store(
            "item_51 = ?, wyytyyy = '03;99;', zytj = '9;', zhzfzc = '1;5;9;', dwzhzczc = '2;6;', item_161 = "
            "'1;9;'",
            {*c.forms ? Value(c.forms) : Value::null()});
        run("d_vorn_zscqcgyy", [&](records::w_single_input& w) {
            EXPECT_FALSE(w.dw_2.visible() || w.st_add.visible());
            EXPECT_EQ(item(w, "zscqxz1") + item(w, "zscqxz2") + item(w, "zscqxz3"), c.boxes) << c.forms;
            EXPECT_EQ(w.cb_zlqk.visible(), c.button) << c.forms;
            EXPECT_EQ(w.dw_1.objectVisible("t_14") && w.dw_1.objectVisible("item_51_3"), c.patents)
                << c.forms;
            EXPECT_EQ(w.dw_1.objectVisible("item_53_t") && w.dw_1.objectVisible("item_52_b"), c.formThree)
                << c.forms;
            EXPECT_EQ(w.is_item_51_old.isNull() ? "<null>" : w.is_item_51_old.toString(),
                      *c.forms ? c.forms : "<null>");
            if (std::string(c.forms) == "2") {
                EXPECT_EQ(item(w, "item_51"), "1;");
            }
            EXPECT_EQ(item(w, "nouse03") + item(w, "nouse99") + item(w, "nouse01"), "110");
            EXPECT_EQ(item(w, "zytj4") + item(w, "zytj1"), "10");
            EXPECT_EQ(item(w, "zhzfzc1") + item(w, "zhzfzc5") + item(w, "zhzfzc9") + item(w, "zhzfzc2"),
                      "1110");
            EXPECT_EQ(item(w, "dwzhzczc2") + item(w, "dwzhzczc6") + item(w, "dwzhzczc1"), "110");
            EXPECT_EQ(item(w, "tgxs1") + item(w, "tgxs9") + item(w, "tgxs2"), "110");
        });
    }
}

// Project rules: the source boxes are single choice and hand the code to the chooser; the
// national sub-choice ticks or unticks the national plan; the totals follow the parts.
TEST_F(SectionTest, ProjectRules) {
    exec(
        "INSERT INTO dfjhxx (item_126, item_41_1, xxmc) VALUES ('05', '0501', '省/市基金'), ('05', '0502', "
        "'省基金')");
    store("item_126 = '01;', gjkjjh = '05', gjkjjhfl = '2', gjkjjh_135 = '1', item_142_1 = 10");
    ui.expectModal("w_dfjhxx_choice", [](Window& d) {
        auto& chooser = dynamic_cast<common::w_dfjhxx_choice&>(d);
        EXPECT_EQ(chooser.dw_1.rowCount(), 2);
        chooser.dw_1.userClickItem(1, 2);
        chooser.cb_1.userClick();
    });
    run("d_vorn_lxpjjl", [this](records::w_single_input& w) {
        EXPECT_EQ(type(w, "ktly5", "1"), EditOutcome::Accepted);
        EXPECT_EQ(item(w, "ktly5") + item(w, "ktly1"), "10");
        EXPECT_EQ(item(w, "gjkjjh") + item(w, "gjkjjhfl") + item(w, "gjkjjh_135"), "   ");
        EXPECT_EQ(item(w, "item_41_1") + "|" + item(w, "dfjhxs"), "0501|省/市基金");
        EXPECT_EQ(w.is_ktly, "05");
        EXPECT_TRUE(w.ib_section_changed);
        // Unticking opens no chooser and keeps the class.
        type(w, "ktly5", "0");
        EXPECT_EQ(item(w, "item_41_1"), "0501");
        EXPECT_EQ(w.is_ktly, "");
        // A sub-choice of the list ticks the national plan; another one is blanked.
        type(w, "gjkjjh_135", "3");
        EXPECT_EQ(item(w, "ktly1") + item(w, "ktly5") + item(w, "gjkjjh_135"), "103");
        EXPECT_EQ(type(w, "gjkjjh_135", "7"), EditOutcome::RejectedMoved);
        EXPECT_EQ(item(w, "ktly1") + "|" + item(w, "gjkjjh_135") + "|", "0| |");
        store("gjkjjh_135_qt_sm = 'x'");
        w.dw_1.setItem(1, "gjkjjh_135_qt_sm", Value("说明"));
        type(w, "gjkjjh_135_qt", "99");
        EXPECT_EQ(item(w, "gjkjjh_135_qt_sm"), "说明");
        type(w, "gjkjjh_135_qt", "04");
        EXPECT_EQ(item(w, "gjkjjh_135_qt_sm"), "");
        // Totals: exact sums of the parts, the subtotal of the three local parts.
        EXPECT_EQ(type(w, "item_142_2", "5.1"), EditOutcome::RejectedMoved);
        EXPECT_EQ(w.dw_1.getItemDecimal(1, "item_142_2").toDecimal(), rt::Decimal(51, 1));
        type(w, "item_244", "0.2");
        EXPECT_EQ(w.dw_1.getItemDecimal(1, "item_142").toDecimal(), rt::Decimal(151, 1));
        EXPECT_EQ(w.dw_1.getItemDecimal(1, "item_149").toDecimal(), rt::Decimal(153, 1));
        type(w, "item_142_1", "");
        EXPECT_TRUE(w.dw_1.getItemDecimal(1, "item_142_1").isNull());
        EXPECT_EQ(w.dw_1.getItemDecimal(1, "item_149").toDecimal(), rt::Decimal(53, 1));
    });
}

TEST_F(SectionTest, FundingTotalTooLargeIsRefused) {
    store("item_141 = 9999999.99");
    ui.expectMessage("系统提示", "经费投入合计超出9999999.99万元，请核对！");
    run("d_vorn_lxpjjl", [](records::w_single_input& w) {
        EXPECT_EQ(type(w, "item_143", "1"), EditOutcome::Rejected);
        EXPECT_TRUE(w.dw_1.getItemDecimal(1, "item_143").isNull());
        w.dw_1.cancelEdit();
    });
}

// The typed evaluation date becomes yyyy.mm.dd and its parts; an impossible one is refused.
TEST_F(SectionTest, EvaluationDateTyped) {
    ui.expectMessage("系统提示信息", "非法日期！");
    run("d_vorn_lxpjjl", [](records::w_single_input& w) {
        w.is_ktly = "03";
        EXPECT_EQ(type(w, "item_34", "2003-5-1"), EditOutcome::RejectedMoved);
        EXPECT_EQ(item(w, "item_34") + "|" + item(w, "pjrq_mm"), "2003.05.01|05");
        EXPECT_EQ(w.is_ktly, "03");
        type(w, "item_34", "1965.");
        EXPECT_EQ(item(w, "item_34") + "|" + item(w, "pjrq_yy") + "|" + item(w, "pjrq_mm"),
                  "1965|1965|<null>");
        EXPECT_EQ(type(w, "item_34", "2005.02.30"), EditOutcome::Rejected);
        w.dw_1.cancelEdit();
        EXPECT_EQ(item(w, "item_34"), "1965");
    });
}

// IP rules: the status clears what no longer applies; a mode needs an applied achievement; the
// patent box shows its fields and opens the patents grid.
TEST_F(SectionTest, IpRules) {
    store("zhfs = '02', hzzhsr = 12.5, item_45 = 3, wyytyyy = '03;', wyytyyy_qt = '说明'");
    ui.expectMessage("系统提示信息", "应用状态为“未应用”，请更改应用状态后再选择转化方式！");
    bool gridOpened = false;
    ui.expectModal("w_multi_input", [&](Window& g) {
        gridOpened = true;
        const auto* p = std::any_cast<common::str_parm>(&g.powerObjectParm());
        EXPECT_TRUE(p && p->section_title == "专利详细情况" && p->dataobject == "d_vorn_zlqk" &&
                    p->registration_number == singletest::kKey && p->achievement_name == "高效节能干燥技术");
        g.closeWindow();
    });
    run("d_vorn_zscqcgyy", [&](records::w_single_input& w) {
        type(w, "item_32", "2");
        EXPECT_EQ(item(w, "zhfs") + item(w, "nouse03"), "021");
        type(w, "item_32", "3");
        EXPECT_EQ(item(w, "zhfs"), " ");
        EXPECT_TRUE(w.dw_1.getItemDecimal(1, "hzzhsr").isNull() &&
                    w.dw_1.getItemNumber(1, "item_45").isNull());
        EXPECT_EQ(item(w, "nouse03") + item(w, "wyytyyy"), "103;");
        EXPECT_EQ(type(w, "zhfs", "02"), EditOutcome::RejectedMoved);
        EXPECT_EQ(item(w, "zhfs"), " ");
        type(w, "item_32", "1");
        EXPECT_EQ(item(w, "nouse03") + "|" + item(w, "wyytyyy"), "0|");
        type(w, "zhfs", "02");
        EXPECT_EQ(item(w, "zhfs"), "02");
        type(w, "zscqxz1", "1");
        EXPECT_TRUE(gridOpened && w.cb_zlqk.visible() && w.dw_1.objectVisible("item_51_2"));
        type(w, "zscqxz1", "0");
        EXPECT_FALSE(w.cb_zlqk.visible() || w.dw_1.objectVisible("t_17"));
        type(w, "zscqxz2", "1");
        EXPECT_TRUE(w.dw_1.objectVisible("item_53") && w.dw_1.objectVisible("t_18"));
    });
}

// First-unit rules: single-choice attribute boxes, the enterprise fields, the exclusive pair.
TEST_F(SectionTest, UnitRules) {
    store("item_62 = '1', item_41_3 = '2', item_163 = '1'");
    run("d_vorn_dywcdw", [](records::w_single_input& w) {
        EXPECT_EQ(item(w, "dwsx1") + item(w, "dwsx2") + item(w, "dwsx3"), "100");
        type(w, "dwsx3", "1");
        EXPECT_EQ(item(w, "dwsx1") + item(w, "dwsx3") + item(w, "dwsx5") + "|" + item(w, "item_41_3") + "|" +
                      item(w, "item_163"),
                  "010||1");
        type(w, "dwsx3", "0");
        EXPECT_EQ(item(w, "dwsx1") + item(w, "dwsx3"), "00");
        type(w, "kyzzqy2", "1");
        type(w, "kyzzqy1", "1");
        EXPECT_EQ(item(w, "kyzzqy1") + item(w, "kyzzqy2"), "10");
        EXPECT_EQ(item(w, "cgzhsm"), "包括项目详细技术状况、市场状况、项目团队情况等");
    });
}

// A new first unit takes the owning unit's particulars; one with an attribute is left alone.
TEST_F(SectionTest, UnitPrefill) {
    exec(
        "INSERT INTO unit (unitcode, item_9, item_37, item_38, item_41_2, item_40, item_61, item_64, "
        "item_62, "
        "item_60, item_63) VALUES ('U01', '某研究所', '长沙市岳麓区', '410083', '0731-888', '张三', "
        "'a@b.cn', '001', "
        "'1', '某研究所', '430')");
    store("item_62 = NULL, outcomebelong = ' U01 ', item_37 = NULL");
    run("d_vorn_dywcdw_jcll", [](records::w_single_input& w) {
        EXPECT_EQ(item(w, "item_37") + item(w, "item_40") + item(w, "item_62") + item(w, "item_60"),
                  "长沙市岳麓区张三1某研究所");
        EXPECT_EQ(item(w, "dwsx1"), "0");  // written after the unpacking
        EXPECT_FALSE(w.ib_section_changed);
        EXPECT_EQ(item(w, "cgzhsm"), "<null>");
    });
    store("item_62 = '', item_37 = '原地址'");
    run("d_vorn_dywcdw", [](records::w_single_input& w) { EXPECT_EQ(item(w, "item_37"), "原地址"); });
}

// The typing aid of the evaluation date: a "." after the year and after the month, only in
// item_34 and in both project objects; a changed date part shows at once in the date field.
TEST_F(SectionTest, EvaluationDateTypingAidAndParts) {
    for (const char* object : {"d_vorn_lxpjjl", "d_vorn_lxpjjl_jcll"}) {
        run(object, [](records::w_single_input& w) {
            act([&] { w.dw_1.userSetCurrent(1, w.dw_1.columnNumber("item_34")); });
            const int date = w.dw_1.columnNumber("item_34");
            act([&] { w.dw_1.userEditChange(1, date, "200"); });
            EXPECT_EQ(w.dw_1.editText(), "200");
            act([&] { w.dw_1.userEditChange(1, date, "2004"); });
            EXPECT_EQ(w.dw_1.editText(), "2004.");
            EXPECT_EQ(w.dw_1.position(), 6);
            // The person's own "." typed right after the one put there is that one.
            act([&] { w.dw_1.userEditChange(1, date, "2004.."); });
            EXPECT_EQ(w.dw_1.editText(), "2004.");
            EXPECT_EQ(w.dw_1.position(), 6);
            act([&] { w.dw_1.userEditChange(1, date, "2004.05"); });
            EXPECT_EQ(w.dw_1.editText(), "2004.05.");
            act([&] { w.dw_1.userEditChange(1, date, "2004.05.."); });
            EXPECT_EQ(w.dw_1.editText(), "2004.05.");
            act([&] { w.dw_1.userEditChange(1, date, "2004.05.0"); });
            EXPECT_EQ(w.dw_1.editText(), "2004.05.0");
            EXPECT_TRUE(w.ib_section_changed);
            act([&] { w.dw_1.userEditChange(1, date, "2004.05.09"); });
            act([&] { w.dw_1.acceptEdit(); });
            EXPECT_EQ(item(w, "item_34") + "|" + item(w, "pjrq_dd"), "2004.05.09|09");
            // Four characters in another column add nothing.
            const int number = w.dw_1.columnNumber("item_127");
            act([&] { w.dw_1.userSetCurrent(1, number); });
            act([&] { w.dw_1.userEditChange(1, number, "2004"); });
            EXPECT_EQ(w.dw_1.editText(), "2004");
            w.dw_1.cancelEdit();
            // The parts: a valid date shows in item_34; an impossible one leaves it for the save.
            EXPECT_EQ(type(w, "pjrq_mm", "6"), EditOutcome::RejectedMoved);
            EXPECT_EQ(item(w, "item_34") + "|" + item(w, "pjrq_mm"), "2004.06.09|6");
            type(w, "pjrq_dd", "31");
            EXPECT_EQ(item(w, "item_34") + "|" + item(w, "pjrq_dd"), "2004.06.09|31");
            type(w, "pjrq_yy", "");
            EXPECT_EQ(item(w, "item_34"), "");
        });
    }
}

// The print job: title, rule, name, rule, then the section with its unsaved values; the awards
// are not printed and nothing changes.
TEST_F(SectionTest, PrintsTheHeadingAndTheSection) {
    exec("INSERT INTO hjqk (item_4, item_dqdm, item_no, jlmc) VALUES (?, '001', 1, '科技进步奖')",
         {Value(singletest::kKey)});
    run("d_vorn_lxpjjl", [](records::w_single_input& w) {
        type(w, "item_127", "2005BA901A");
        w.ib_section_changed = false;
        act([&] { w.cb_print.userClick(); });
        EXPECT_FALSE(w.ib_section_changed);
        EXPECT_EQ(item(w, "item_127"), "2005BA901A");
    });
    ASSERT_EQ(ui.prints().size(), 1u);
    EXPECT_EQ(ui.prints()[0].target, PrintTarget::Printer);
    const auto doc = rt::print::documentOf(ui.prints()[0].document);
    ASSERT_TRUE(doc);
    const std::string text = doc->plainText();
    const std::string rule(81, '=');
    EXPECT_EQ(
        text.rfind("立项情况、评价情况\n" + rule + "\n科技成果中文名称: 高效节能干燥技术\n" + rule + "\n", 0),
        0u)
        << text;
    EXPECT_NE(text.find("2005BA901A"), std::string::npos);
    EXPECT_EQ(text.find("科技进步奖"), std::string::npos);
}
