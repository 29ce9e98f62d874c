// The overview form while a person types: keywords, secrecy warning, single-choice groups,
// the classification pickers, the pages, Enter, help and closing.
#include <gtest/gtest.h>

#include "pickers/w_selectfl.h"
#include "runtime/print/compose.h"
#include "tests/records/w_single_input_cgkg_fixture.h"

using cgkgtest::OverviewTest;
using namespace rt::ui;
using rt::Value;

// Drives the overview form as a person would and checks what each change does to the open row. A
// test first puts column values in the record with store and queues the messages or windows it
// expects, since both are met once run opens the form and hands it to the lambda. There type and
// item change and read columns, and ii_unsaved tells whether the form counts a change as unsaved.
// The first test expects non-blank keywords joined with ";" untrimmed: "b " typed beside "a" gives
// "a;b ", while a blank typed over the only keyword leaves " ".
TEST_F(OverviewTest, JoinsTheKeywordsAsTyped) {
    struct Case {
        const char* before;  // ztc1..ztc5 before the edit, "|"-separated
        int column;
        const char* typed;
        const char* joined;
    };
    for (const Case& c :
         {Case{"a|b|||", 4, "d", "a;b;d"}, Case{"||||e", 3, "c", "c;e"}, Case{"|b|||", 1, " ", "b"},
          Case{"a||||", 1, " ", " "}, Case{"|||x|", 3, "n", "n;x"}, Case{"||||", 1, " a", " a"},
          Case{"a||||", 2, "b ", "a;b "}}) {
        run("d_vorn_cggk", [&](records::w_single_input_cgkg& w) {
            std::string before = c.before;
            for (int i = 1; i <= 5; ++i) {
                const auto bar = before.find('|');
                // Set directly rather than typed, so that the one edit below is what has to
                // produce the joined text.
                w.dw_1.setItem(1, "ztc" + std::to_string(i), Value(before.substr(0, bar)));
                // Adding 1 to npos would wrap to 0 and keep the same text, so the last piece is
                // followed by an empty one instead. "||||e" gives four empty columns and then "e".
                before = bar == std::string::npos ? "" : before.substr(bar + 1);
            }
            type(w, "ztc" + std::to_string(c.column), c.typed);
            EXPECT_EQ(item(w, "item_14"), c.joined) << c.before << " +" << c.column << " " << c.typed;
            EXPECT_EQ(w.ii_unsaved, 1);
        });
    }
}

// A ";" in a keyword, or keywords longer than their column, are refused where they are typed.
TEST_F(OverviewTest, RefusesKeywordsTheRecordCannotKeep) {
    store("item_14 = 'a'");
    // The two messages are met in this order: the first answers "b;c", the second the keyword of
    // 199 bytes.
    ui.expectMessage("提示", "关键词中不能含有分号“;”，多个关键词请分别填入各栏！");
    ui.expectMessage("提示", "关键词合计不能超过200个字节（100个汉字），请删减！");
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        type(w, "ztc2", "b;c");
        EXPECT_EQ(w.dw_1.getColumnName(), "ztc2");
        // A refused keyword reaches neither its own column nor the joined one, which still holds
        // the stored "a".
        EXPECT_EQ(item(w, "ztc2") + "/" + item(w, "item_14"), "/a");
        type(w, "ztc2", cgkgtest::textOfBytes(199));  // 1 + 1 + 199 bytes
        EXPECT_EQ(item(w, "item_14"), "a");
        // 1 + 1 + 198 makes exactly 200 bytes, the longest joined text that is accepted.
        type(w, "ztc2", cgkgtest::textOfBytes(198));
        EXPECT_EQ(item(w, "item_14"), "a;" + cgkgtest::textOfBytes(198));
    });
}

// One warning is queued for three changes, and the 3 is in the row afterwards: the form warns
// about a level but does not refuse it.
TEST_F(OverviewTest, WarnsOnClassifiedLevels) {
    ui.expectMessage("提示", "对于涉密的成果最好不要使用本系统，请按照科技保密规定处理！");
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        type(w, "item_1", "5");
        type(w, "item_1", "3");
        EXPECT_EQ(item(w, "item_1"), "3");
        type(w, "item_1", "1");
    });
}

// Ticking a box clears the others of its own group, and unticking it leaves the group empty. The
// stored lists supply the boxes to be cleared: "01;20;" stands for hydm1 and hydm20, "03;" for
// gxjsdm3.
TEST_F(OverviewTest, OneBoxPerGroup) {
    store("item_125 = '01;20;', item_124_1 = '03;'");
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        type(w, "hydm21", "1");
        for (const char* b : {"hydm1", "hydm20", "hydm30"}) EXPECT_EQ(item(w, b), "0") << b;
        EXPECT_EQ(item(w, "hydm21") + item(w, "gxjsdm3"), "11");  // the other group is left alone
        type(w, "hydm21", "0");
        EXPECT_EQ(item(w, "hydm21") + item(w, "hydm1"), "00");  // unticking ticks nothing
        type(w, "gxjsdm13", "1");
        EXPECT_EQ(item(w, "gxjsdm3") + item(w, "gxjsdm13"), "01");
        type(w, "ztc1", "x");  // other columns touch no box
        EXPECT_EQ(item(w, "gxjsdm13"), "1");
    });
    // The same rule on the other data object, where "01;" in item_200 stands for shjjmb1.
    store("item_cglb = '2', item_200 = '01;'");
    run("d_vorn_cggk_jcll", [](records::w_single_input_cgkg& w) {
        type(w, "shjjmb2", "1");
        EXPECT_EQ(item(w, "shjjmb1") + item(w, "shjjmb2"), "01");
    });
}

TEST_F(OverviewTest, ClassificationPickers) {
    exec("INSERT INTO cdxx_xkfl (xxdm, xxmc, endlevel, xxjb) VALUES ('110', '数学', 0, 1)");
    exec("INSERT INTO cdxx_ztfl (xxdm, xxmc, endlevel, xxjb) VALUES ('TK', '能源与动力工程', 0, 1)");
    store("item_15_1 = '120'");
    // Queues the answer for the next picker, so it must be called before the column that opens it
    // is entered. The inner lambda runs after choose has returned and therefore copies label and
    // ok.
    auto choose = [&](const char* label, bool ok) {
        ui.expectModal("w_selectfl", [label, ok](Window& d) {
            auto& p = dynamic_cast<pickers::w_selectfl&>(d);
            // Looks only at the children of the first root node, where the rows inserted above are
            // expected. A label that is not found selects nothing.
            for (long h : p.tv_1.childrenOf(p.tv_1.childrenOf(0).front()))
                if (p.tv_1.item(h)->label == label) p.tv_1.userSelect(h);
            (ok ? p.cb_1 : p.cb_2).userClick();
        });
    };
    run("d_vorn_cggk", [&](records::w_single_input_cgkg& w) {
        // Cancelling must leave the stored 120 and the unsaved flag alone, even though a row was
        // selected first. The cursor still moves on to item_12, as it does after a choice.
        choose("数学", false);
        runScript([&] { w.dw_1.userSetCurrent(1, w.dw_1.columnNumber("xkfl2")); });
        EXPECT_EQ(item(w, "item_15_1"), "120");
        EXPECT_EQ(w.dw_1.getColumnName(), "item_12");
        EXPECT_EQ(w.ii_unsaved, 0);
        EXPECT_EQ(w.sle_retval.text(), "null");
        choose("数学", true);
        runScript([&] { w.dw_1.userSetCurrent(1, w.dw_1.columnNumber("xkfl2")); });
        EXPECT_EQ(item(w, "item_15_1") + " " + w.dw_1.getColumnName(), "110 item_12");
        EXPECT_EQ(w.ii_unsaved, 1);
        choose("能源与动力工程", true);
        runScript([&] { w.dw_1.userSetCurrent(1, w.dw_1.columnNumber("ztflh1")); });
        EXPECT_EQ(item(w, "item_12") + " " + w.dw_1.getColumnName(), "TK item_12");
    });
    // The form and one picker for each column entered. A further entry would mean that moving the
    // cursor to item_12 had opened a picker again.
    EXPECT_EQ(ui.modalRuns(),
              (std::vector<std::string>{"w_single_input_cgkg", "w_selectfl", "w_selectfl", "w_selectfl"}));
}

// An empty or blank item_13 is filled from the abstract when the second page is shown, with the
// blanks around the text kept. A blank abstract is not copied, so the third case stays null, and
// text already there wins in the fourth.
TEST_F(OverviewTest, SecondPageTakesTheAbstractOnce) {
    struct Case {
        Value abstract, text;
        const char* after;
    };
    for (const Case& c : {Case{Value(" 简介 "), Value(), " 简介 "}, Case{Value("简介"), Value("  "), "简介"},
                          Case{Value("  "), Value(), "<null>"}, Case{Value("简介"), Value("公报"), "公报"}}) {
        store("item_13_1 = ?, item_13 = ?", {c.abstract, c.text});
        run("d_vorn_cggk", [&](records::w_single_input_cgkg& w) {
            w.tab_1.userSelect(2);
            w.tab_1.userSelect(1);
            EXPECT_EQ(item(w, "item_13"), c.after);
            // The fill is not the person's change, so looking at the page must not lead to a
            // question on closing.
            EXPECT_EQ(w.ii_unsaved, 0);
        });
    }
}

TEST_F(OverviewTest, TypingOnAPageReachesTheRowAtOnce) {
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        // userEditChange delivers text still being typed. Nothing accepts the edit before the row
        // is read, so the value must arrive without the field being left.
        runScript([&] { w.dw_13_1.userEditChange(1, w.dw_13_1.columnNumber("item_13_1"), "新的简介"); });
        EXPECT_EQ(item(w, "item_13_1"), "新的简介");
        EXPECT_EQ(w.ii_unsaved, 1);
    });
}

TEST_F(OverviewTest, EnterMovesToTheNextField) {
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        runScript([&] { w.dw_1.userSetCurrent(1, w.dw_1.columnNumber("yy")); });
        for (const char* next : {"mm", "dd", "yy_s"}) {
            w.userKey(Key::Enter);
            EXPECT_EQ(w.dw_1.getColumnName(), next);
        }
    });
}

TEST_F(OverviewTest, HelpByKind) {
    exec(
        "INSERT INTO vorn_help (helpkey, helptitle, helptext) VALUES ('w_sjcl_rj_cggk', '概况', "
        "'软科学成果概况的填写说明')");
    run("d_vorn_cggk_jcll", [](records::w_single_input_cgkg& w) {
        w.cb_help.userClick();
        Window* help = rt::ui::find("w_help");
        // On failure this leaves only the lambda, which is enough to keep the null pointer from
        // being used on the next line.
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->stringParm().toString(), "软科学成果概况的填写说明");
    });
}

TEST_F(OverviewTest, ClosingAsksAndChecksTheRequiredFields) {
    // The row ties a column of one data object to the caption that starts the refusal message.
    exec(
        "INSERT INTO vorn_bitian (dwname, xh, colname, caption) VALUES ('d_vorn_cggk', 1, 'item_12', "
        "'中图分类号')");
    const char* kAsk = "数据窗中有尚未存盘的信息，是否存盘？";
    const char* kRequired = "中图分类号为必填项，不得为空！";
    // Unchanged but a required field empty: refused every time.
    ui.expectMessage("系统提示", kRequired);
    ui.expectMessage("系统提示", kRequired);
    // Changed, No, the field still empty: refused, and asked again next time.
    ui.expectMessage("系统信息", kAsk, 2, Icon::Question, Buttons::YesNo);
    ui.expectMessage("系统提示", kRequired);
    // Changed, Yes: the save refuses (its message), the form stays.
    ui.expectMessage("系统信息", kAsk, 1, Icon::Question, Buttons::YesNo);
    ui.expectMessage("系统提示信息", "非法登记年份！");
    // Closed by the title bar: asked as by the button; No with the field filled closes unsaved.
    ui.expectMessage("系统信息", kAsk, 2, Icon::Question, Buttons::YesNo);
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        w.cb_close.userClick();
        w.cb_close.userClick();
        type(w, "ztc1", "干燥");
        w.cb_close.userClick();
        // Answering No does not clear the flag; otherwise the next close would not ask again.
        EXPECT_EQ(w.ii_unsaved, 1);
        type(w, "yy", "1990");
        w.cb_close.userClick();
        EXPECT_TRUE(w.isOpen());
        type(w, "yy", "");
        type(w, "item_12", "TK");
        runScript([&] { w.userClose(); });
        EXPECT_FALSE(w.isOpen());
    });
    // Both columns were filled in the form, so nulls here show that neither the refused save nor
    // the final No wrote them.
    EXPECT_TRUE(stored("item_12").isNull());
    EXPECT_TRUE(stored("item_14").isNull());
}

TEST_F(OverviewTest, PrintsTheTitleTheNameAndTheSection) {
    store("item_12 = 'TK173', item_14 = '热泵干燥;节能'");
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) { w.cb_print.userClick(); });
    ASSERT_EQ(ui.prints().size(), 1u);
    EXPECT_EQ(ui.prints()[0].target, PrintTarget::Printer);
    const auto doc = rt::print::documentOf(ui.prints()[0].document);
    ASSERT_TRUE(doc);
    const std::string text = doc->plainText();
    // Parentheses matter: with braces the 81 would be taken as a character and the rule would be
    // two characters long.
    const std::string rule(81, '=');
    // rfind limited to position 0 can match only at the very start, so the heading has to open the
    // document and not merely occur in it.
    EXPECT_EQ(text.rfind("成果概况\n" + rule + "\n科技成果中文名称: 高效节能干燥技术\n" + rule + "\n", 0), 0u)
        << text;
    // The keywords are looked for one by one because the form shows them in separate columns, not
    // as the stored list.
    for (const char* shown : {"TK173", "热泵干燥", "节能"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
}
