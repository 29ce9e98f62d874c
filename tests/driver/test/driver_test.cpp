// The driver itself: what passes, and the reports of what fails.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver/front_end.h"
#include "tests/driver/scenario.h"

namespace fs = std::filesystem;

namespace {

class Driver : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(drive::loadLibraries(error)) << error;
        drive::makeFrontEndApplication();
    }
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vorn11-drivetest-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl + "/";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& yaml) {
        std::ofstream(dir + name) << yaml;
        return dir + name;
    }
    // Runs the scenario (on the front end with `gui`); the report in `out`.
    bool run(const std::string& yaml, std::string& out, bool gui = false) {
        std::ostringstream s;
        drive::Options o;
        o.gui = gui;
        bool ok = drive::runScenario(write("s.yaml", yaml), o, s);
        out = s.str();
        return ok;
    }
    std::string dir;
};

// The unregistered program starts at the login window with its first-start choices.
const char* kLoginThenAgency = R"(
- click: w_login.rb_gljg
- click: w_login.p_3
)";

TEST_F(Driver, AScenarioThatDoesWhatItSaysPasses) {
    for (bool gui : {false, true}) {
        std::string out;
        EXPECT_TRUE(run(std::string(kLoginThenAgency) + R"(
- keys: {text: "A0"}
- keys: {paste: "9"}
- check: {control: w_glrz.dw_1, row: 1, column: unit_code, shows: "A09"}
- type: {control: w_glrz.dw_1, row: 1, column: unit_code, text: "A01"}
- type: {control: w_glrz.dw_1, row: 1, column: unit_name, text: 本单位}
- expect_message: {title: 系统信息, contains: 存储成功}
- click: w_glrz.cb_save1
- check_sql: {query: "SELECT unit_code, unit_name, unit_tel FROM gljg", rows: [[A01, 本单位, ~]]}
- sql: "UPDATE gljg SET unit_tel = '123'"
- check_sql: {query: "SELECT unit_tel FROM gljg", value: "123"}
- ini: {section: 测试, key: k, value: v1}
- check_ini: {section: 测试, key: k, value: v1}
- check_ini: {section: 测试, key: missing, value: ~}
)",
                        out, gui))
            << (gui ? "front end: " : "") << out;
        EXPECT_NE(out.find("passed"), std::string::npos) << out;
    }
}

// Each failure names the step (its number, line and text) and what happened instead.
TEST_F(Driver, FailuresReportTheStepAndWhatHappened) {
    struct Case {
        const char* name;
        std::string yaml;
        std::vector<std::string> report;
    } cases[] = {
        {"a wrong message text",
         std::string(kLoginThenAgency) + R"(
- expect_message: {title: 系统信息, text: 已保存}
- click: w_glrz.cb_save1
)",
         {"step 4 (line 6): {click: w_glrz.cb_save1}", "where \"系统信息\": \"已保存\" was expected",
          "message box \""}},
        {"an expected message left unused",
         R"(
- expect_message: {text: 从未出现}
- check: {window: w_login, open: true}
)",
         {"at the end: the expected message box \"从未出现\" never came"}},
        {"an unexpected modal window",
         R"(
- click: w_login.rb_gljg
- click: w_login.p_5
- check: {window: w_login, open: true}
)",
         {"step 2 (line 3): {click: w_login.p_5}", "unexpected modal window w_changpw_login"}},
        {"an unexpected message box",
         R"(
- click: w_login.rb_gljg
- type: {control: w_login.sle_userpwd, text: "x"}
- click: w_login.p_3
)",
         {"step 3", "unexpected message box \"系统提示信息\": \"对不起，您没有使用本系统的权限。\""}},
        {"a failing step inside a modal run",
         R"(
- click: w_login.rb_gljg
- on_modal:
    window: w_changpw_login
    steps:
      - check: {control: w_changpw_login.sle_4, text: "wrong"}
- click: w_login.p_5
)",
         {"on_modal w_changpw_login (line 4), step 1 (line 6)",
          "has the text \"\" where \"wrong\" was expected"}},
        {"a window that is not open",
         "- click: w_main.cb_x\n",
         {"step 1 (line 1)", "the window w_main is not open"}},
        {"a window checked as active that is",
         "- click: w_login.rb_gljg\n- check: {window: w_login, active: false}\n",
         {"the window w_login is active"}},
        {"a window checked as active that is not open",
         "- click: w_login.rb_gljg\n- check: {window: w_main, active: true}\n",
         {"the window w_main is not active (the active window is w_login)"}},
        {"a hidden control",
         "- type: {control: w_login.sle_userpwd, text: x}\n",
         {"w_login.sle_userpwd is not shown"}},
        {"a wrong query result",
         "- check_sql: {query: \"SELECT count(*) FROM gljg\", value: \"1\"}\n",
         {"the query gave \"0\" where \"1\" was expected"}},
        {"an unused dialog answer",
         "- expect_dialog: {kind: open, answer: x.zip}\n",
         {"at the end: an expected file or folder dialog never came"}},
        {"print jobs that never came",
         "- check_prints: {count: 1}\n",
         {"0 print jobs so far where 1 were expected"}},
        {"a print job that never came",
         "- check_print: {job: 1, contains: 表}\n",
         {"there is no print job 1 (0 so far)"}},
        {"a document never opened", "- check_opened: {path: \"app:x.docx\"}\n", {"no document was opened"}},
        {"a PDF never printed", "- check_pdf: {path: \"app:report1.pdf\", pages: 1}\n", {"there is no file"}},
        {"an unknown verb", "- press: w_login.p_3\n", {"no verb \"press\""}},
        {"a broken file", "- click: [\n", {"cannot be read"}},
    };
    // The same reports on the window models and on the front end.
    for (bool gui : {false, true})
        for (const auto& c : cases) {
            const std::string name = std::string(gui ? "front end: " : "") + c.name;
            std::string out;
            EXPECT_FALSE(run(c.yaml, out, gui)) << name << "\n" << out;
            EXPECT_NE(out.find("FAILED"), std::string::npos) << name << "\n" << out;
            for (const auto& part : c.report)
                EXPECT_NE(out.find(part), std::string::npos) << name << ": " << part << "\n" << out;
        }
}

// A drop-down's items are read as its list draws them: blanks push what follows out of the box's
// width, a long name is cut there; the same on the window models and on the front end.
TEST_F(Driver, ADropDownShowsItsItemsCutAtItsWidth) {
    const std::string statistics = R"y(
- sql: "DELETE FROM zdxx"
- sql: "INSERT INTO zdxx (zddm, zdmc, zbmc, xh, dmb) VALUES ('sl_je', '经费', '经费', 1, 'd_tjcdxx'), ('item_9', '第一完成单位所在省市自治区及计划单列市名称', 'x', 2, 'd_tjcdxx')"
- open: w_query_tj
)y";
    for (bool gui : {false, true}) {
        std::string out;
        EXPECT_TRUE(run(statistics + "- check: {control: w_query_tj.ddlb_zl, shows_items: [经费, "
                                     "第一完成单位所在省市自治区及计划单, 研制人姓名]}\n",
                        out, gui))
            << (gui ? "front end: " : "") << out;
        EXPECT_FALSE(run(statistics + "- check: {control: w_query_tj.ddlb_zl, shows_items: [\"经费" +
                             std::string(30, ' ') + "/sl_je&d_tjcdxx\"]}\n",
                         out, gui));
        EXPECT_NE(out.find("w_query_tj.ddlb_zl shows [[\"经费\", \"第一完成单位"), std::string::npos) << out;
    }
}

// A PDF is read as poppler reads it: its pages counted, the text of all of them or of one.
TEST_F(Driver, APdfIsCheckedPageByPage) {
    const std::string pdf = dir + "two.pdf";
    {
        QPdfWriter w(QString::fromStdString(pdf));
        QPainter p(&w);
        p.drawText(QPointF(500, 500), "page one");
        w.newPage();
        p.drawText(QPointF(500, 500), "page two");
    }
    const std::string copy = "- copy: {from: \"" + pdf + "\", to: two.pdf}\n";
    std::string out;
    EXPECT_TRUE(run(copy + R"(
- check_pdf: {path: "app:two.pdf", pages: 2, contains: [page one, page two]}
- check_pdf: {path: "app:two.pdf", page: 2, contains: page two}
- check_pdf: {path: "app:two.pdf", page: 1, lacks: [page two, page three]}
)",
                    out))
        << out;
    const std::pair<const char*, const char*> failing[] = {
        {"- check_pdf: {path: \"app:two.pdf\", pages: 3}", "two.pdf has 2 pages where 3 were expected"},
        {"- check_pdf: {path: \"app:two.pdf\", page: 1, contains: page two}",
         "does not contain \"page two\""},
        {"- check_pdf: {path: \"app:two.pdf\", page: 5, contains: x}", "two.pdf has no page 5 (2 pages)"},
        {"- check_pdf: {path: \"app:two.pdf\", lacks: page two}", "two.pdf contains \"page two\""},
    };
    for (const auto& [step, report] : failing) {
        EXPECT_FALSE(run(copy + step + "\n", out)) << step;
        EXPECT_NE(out.find(report), std::string::npos) << step << "\n" << out;
    }
    EXPECT_NE(out.find("FAILED"), std::string::npos) << out;
}

// On the front end the window brought to the front last lies over the others, whatever order
// they were made in: the one behind is covered until it is brought forward again.
TEST_F(Driver, TheWindowBroughtForwardLastLiesOverTheOthers) {
    const std::string both = R"y(
- sql: "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')"
- restart
- click: w_login.p_3
- open: w_query
- open: w_query_copy
- open: w_query
)y";
    const std::string typed = "- type: {control: w_query_copy.mle_1, text: x}\n";
    std::string out;
    EXPECT_FALSE(run(both + typed, out, true)) << out;
    EXPECT_NE(out.find("step 7 (line 8)"), std::string::npos) << out;
    EXPECT_NE(out.find("mle_1 is covered by"), std::string::npos) << out;
    EXPECT_TRUE(
        run(both + "- open: w_query_copy\n" + typed + "- check: {control: w_query_copy.mle_1, text: x}\n",
            out, true))
        << out;
}

// While the typing is refused, the next key waits until the box is answered and the window has
// the keyboard back: the Tab that leaves the name offers it once more, as in the model.
TEST_F(Driver, KeysAfterARefusalWaitForTheKeyboard) {
    const std::string yaml = R"y(
- sql: "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')"
- restart
- click: w_login.p_3
- menu: 数据处理/单位信息
- click: w_unit.cb_add
- expect_message: {title: 数据窗口错误, contains: "这里有 141 个字节。"}
- expect_message: {title: 数据窗口错误, contains: "这里有 141 个字节。"}
- type: {control: w_unit.dw_1, row: 1, column: item_9, text: "测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测测a"}
- check: {control: w_unit.dw_1, row: 1, column: item_9, focused: true}
)y";
    for (bool gui : {false, true}) {
        std::string out;
        EXPECT_TRUE(run(yaml, out, gui)) << (gui ? "front end: " : "") << out;
    }
}

// A box raised by a button's press takes the pointer: the widget pressed behind it gets no
// button-up afterwards (the box's own click was answered on the box).
TEST_F(Driver, ABoxRaisedByAPressTakesItsButtonUp) {
    struct Watch : QObject {
        QPointer<QObject> pressed;
        bool boxSince = false;
        int lateReleases = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w) return false;
            if (e->type() == QEvent::MouseButtonPress && !pressed &&
                !qobject_cast<QMessageBox*>(w->window())) {
                pressed = o;
                boxSince = false;
            } else if (e->type() == QEvent::Show && qobject_cast<QMessageBox*>(o) && pressed) {
                boxSince = true;
            } else if (e->type() == QEvent::MouseButtonRelease && o == pressed) {
                lateReleases += boxSince;
                pressed = nullptr;
            }
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    std::string out;
    EXPECT_TRUE(run(R"y(
- sql: "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '2', '某研究所')"
- sql: "INSERT INTO vorn (item_4, item_dqdm, item_3, item_cglb) VALUES ('2023000001', 'A01', '已存的成果', '1')"
- sql: "INSERT INTO vorn (item_4, item_dqdm, item_3, item_cglb) VALUES ('2023000002', 'A01', '另一成果', '1')"
- restart
- menu: 数据处理/科技成果
- type: {control: w_sjcl.dw_sjcl, row: 1, column: item_120, text: 湘科2023-001}
- expect_message: {title: 系统提示, text: 当前记录已经修改，但未存盘，请存盘后再移动！}
- select: {control: w_sjcl.dw_sjcl, row: 2}
)y",
                    out, true))
        << out;
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(watch.lateReleases, 0);
}

// A drop-down cell, editable or not, takes the typed code or name as its list's item: the code
// goes in (a name typed into the text would be refused as too long), and the item the row holds,
// chosen again, changes nothing, on a form and in a grid. The same on the window models and on
// the front end.
TEST_F(Driver, ADropDownCellTakesTheItemOfItsList) {
    const std::string yaml = R"y(
- sql: "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')"
- sql: "INSERT INTO xsjg (unit_code, unit_no, unit_name) VALUES ('B02', 1, '市科技局')"
- sql: "INSERT INTO vorn (item_4, item_dqdm, item_3, item_cglb) VALUES ('2023000001', 'A01', '甲成果', '1'), ('2024000001', 'A01', '乙成果', '1')"
- restart
- click: w_login.p_3
- menu: 数据查询
- click: w_query.cb_find
- check: {control: w_query.cb_find, enabled: false}
- type: {control: w_query.dw_yy, row: 1, column: yyear, text: "2024"}
- check: {control: w_query.cb_find, enabled: false}
- type: {control: w_query.dw_yy, row: 1, column: yyear, text: "2023"}
- check: {control: w_query.cb_find, enabled: true}
- check: {control: w_query.dw_yy, row: 1, column: yyear, value: "2023"}
- close: w_query
- menu: 数据处理/科技成果
- type: {control: w_sjcl.sle_year, text: "2024"}
- type: {control: w_sjcl.dw_sjcl, row: 1, column: item_dqdm, text: 省科技厅}
- check: {control: w_sjcl.cb_locate, enabled: true}
- type: {control: w_sjcl.dw_sjcl, row: 1, column: item_dqdm, text: 市科技局}
- check: {control: w_sjcl.dw_sjcl, row: 1, column: item_dqdm, value: B02}
- check: {control: w_sjcl.dw_sjcl, row: 1, column: item_dqdm, shows: 市科技局}
)y";
    for (bool gui : {false, true}) {
        std::string out;
        EXPECT_TRUE(run(yaml, out, gui)) << (gui ? "front end: " : "") << out;
    }
    // A text that a list taking no typing does not offer is no item of it.
    for (bool gui : {false, true}) {
        std::string out;
        EXPECT_FALSE(run(std::string(kLoginThenAgency) +
                             "- type: {control: w_glrz.dw_1, row: 1, column: unit_level, text: 其他}\n",
                         out, gui))
            << (gui ? "front end: " : "") << out;
        EXPECT_NE(out.find("column unit_level offers no item \"其他\""), std::string::npos) << out;
    }
}

TEST_F(Driver, TheSummaryCountsScenariosAndOnlyAllPassedIsSuccess) {
    std::string good = write("good.yaml", "- check: {window: w_login, open: true}\n");
    std::string bad = write("bad.yaml", "- check: {window: w_login, open: false}\n");
    std::ostringstream s1, s2;
    EXPECT_EQ(drive::runAll({good, good}, {}, s1), 0);
    EXPECT_NE(s1.str().find("2 passed, 0 failed\n"), std::string::npos) << s1.str();
    EXPECT_EQ(drive::runAll({good, bad}, {}, s2), 1);
    EXPECT_NE(s2.str().find("1 passed, 1 failed\n"), std::string::npos) << s2.str();
}

// Each scenario starts on a fresh installation; with --app the folder is the one given.
TEST_F(Driver, ScenariosStartFreshUnlessAnApplicationFolderIsGiven) {
    std::string registers =
        write("r.yaml", "- sql: \"INSERT INTO gljg (unit_code, unit_level) VALUES ('A', '1')\"\n");
    std::string unregistered = write("u.yaml", "- check: {control: w_login.rb_wcdw, enabled: true}\n");
    std::ostringstream out;
    EXPECT_EQ(drive::runAll({registers, unregistered}, {}, out), 0) << out.str();

    drive::Options o;
    o.appDir = dir + "app";
    std::string agency = write("a.yaml", "- check: {control: w_login.rb_wcdw, enabled: false}\n");
    std::ostringstream out2;
    EXPECT_EQ(drive::runAll({registers, agency}, o, out2), 0) << out2.str();
    EXPECT_TRUE(fs::exists(dir + "app/vorn11.db"));
    EXPECT_TRUE(fs::exists(dir + "app/vorn11.ini"));
}

}  // namespace
