#include <string>

#include "common/sjcl_workspace.h"
#include "common/structures.h"
#include "runtime/ini.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "tests/common/standin_sjcl.h"
#include "tests/records/workspace_fixture.h"

namespace {

using recordstest::WorkspaceTest;
using rt::Value;

// The text colour of a section button whose title is still pending; a struck one turns black.
constexpr rt::ui::Color kBlue = 0x0000FF;

class Workspace : public WorkspaceTest {};

TEST_F(Workspace, OpensOnTheFirstListedYearWithAnEmptyCounter) {
    auto& w = openWorkspace();
    EXPECT_EQ(w.sle_year.text(), std::to_string(rt::str::year(rt::str::today())));
    EXPECT_EQ(w.sle_1.text(), " 当前记录: 0/0 ");
    EXPECT_EQ(w.counter_row, 0);
    // With no record listed, the buttons that act on a record or move it are disabled, while
    // adding stays possible.
    for (auto* b : {&w.cb_del, &w.cb_locate, &w.cb_save, &w.cb_print, &w.cb_upyear, &w.cb_upcglb})
        EXPECT_FALSE(b->enabled()) << b->name();
    EXPECT_TRUE(w.cb_add.enabled());
    EXPECT_FALSE(w.cb_3.visible()) << "shown at level 1 only";
    EXPECT_EQ(w.ddlb_zblb.text(), "应用技术");
}

TEST_F(Workspace, TheYearListGivesTheDefaultYearAndTheListIsRetrievedForIt) {
    record("2019000001", "A01", "1", "旧成果");
    record("2021000001", "A01", "1", "新成果");
    record("2021000002", "A01", "2", "软科学成果");
    auto& w = openWorkspace();
    // 2021 is chosen although 2019 was stored first. Of its two records, one has kind 1, the kind
    // the workspace opens on, so a single row is listed.
    EXPECT_EQ(w.sle_year.text(), "2021");
    EXPECT_EQ(w.dw_sjcl.rowCount(), 1);
    EXPECT_EQ(w.sle_1.text(), " 当前记录: 1/1");
    EXPECT_EQ(w.loaded_item_4, "2021000001");
}

TEST_F(Workspace, TheRegisteringUnitsAreTheAgencyAndItsSubordinateUnits) {
    // A row left from an earlier session, which opening must clear even when there is nothing to
    // put in its place.
    exec("INSERT INTO vorn_djdw (unit_code, unit_name) VALUES ('OLD', '上次的单位')");
    openWorkspace();
    EXPECT_EQ(count("SELECT count(*) FROM vorn_djdw"), 0) << "no subordinate units: no choice";
    // Closes the first window so that the next opening rebuilds the unit table from the new
    // subordinate units.
    rt::ui::closeAll();
    exec(
        "INSERT INTO xsjg (unit_code, unit_no, unit_name) VALUES ('B02', 2, '下属二'), ('B01', 1, '下属一')");
    auto& w = openWorkspace();
    EXPECT_EQ(rows("SELECT unit_code, unit_name FROM vorn_djdw ORDER BY unit_code"),
              (std::vector<std::string>{"A01|华南理工研究所", "B01|下属一", "B02|下属二"}));
    EXPECT_EQ(w.dw_sjcl.getChild("item_dqdm")->rowCount(), 3);
    add(1, "2024");
    // A new record starts with the agency itself as its registering unit, though two others could
    // be chosen.
    EXPECT_EQ(item(1, "item_dqdm"), "A01");
    EXPECT_EQ(item(1, "unit_code"), "A01");
}

TEST_F(Workspace, RecomputesTheCountersFirstWhenTheConfigurationAsks) {
    record("2024000003", "A01", "1");
    openWorkspace();
    EXPECT_EQ(count("SELECT count(*) FROM vorn_dmtj"), 0) << "not asked";
    rt::ui::closeAll();
    // The setting is read on opening, so it is written between the two openings and the second one
    // fills the table.
    rt::ini::setProfileString(folder.iniFile(), "sjdr", "sjdrid", "1");
    openWorkspace();
    EXPECT_EQ(rows("SELECT year, cglb, dqdm, item_4 FROM vorn_dmtj"),
              (std::vector<std::string>{"2024|1|A01|2024000003"}));
}

// cb_jsxh says the tidying is done after the prompt closes, cancelled or run; a pass that
// failed has said so and is not called done.
TEST_F(Workspace, TheCounterButtonCallsTheTidyingDoneUnlessItsPassFailed) {
    record("2024000003", "A01", "1");
    auto& w = openWorkspace();
    struct Case {
        const char* button;
        bool failing;
    };
    // The failing case comes last because its trigger stays in place. By then the successful pass
    // has stored the counter that the final check expects to survive the failure.
    for (const Case c : {Case{"cb_cancel", false}, Case{"cb_js", false}, Case{"cb_js", true}}) {
        SCOPED_TRACE(std::string(c.button) + (c.failing ? " failing" : ""));
        if (c.failing)
            exec(
                "CREATE TRIGGER refuse BEFORE INSERT ON vorn_dmtj BEGIN SELECT RAISE(ABORT, 'refused'); END");
        ui.expectModal("w_jsxh_prompt", [&c](rt::ui::Window& d) { d.control(c.button).userClick(); });
        if (c.failing)
            ui.expectMessage("系统信息", "登记号计数重新计算失败，原有计数保持不变。\nrefused", 1,
                             rt::ui::Icon::StopSign);
        else
            ui.expectMessage("提示", "数据整理完成！", 1, rt::ui::Icon::Information);
        click(w.cb_jsxh);
    }
    EXPECT_EQ(rows("SELECT year, cglb, dqdm, item_4 FROM vorn_dmtj"),
              (std::vector<std::string>{"2024|1|A01|2024000003"}));
}

TEST_F(Workspace, AddNumbersTheRecordAndSaveStoresItWithItsCounter) {
    record("2024000007", "A01", "2");  // serials count over every kind
    auto& w = openWorkspace();
    add(1, "2024");
    ASSERT_EQ(w.dw_sjcl.rowCount(), 1);
    // The highest serial of 2024 is 7, held by a record of kind 2. The new record of kind 1
    // therefore gets 8, padded to six digits after the year: 2024000008.
    EXPECT_EQ(item(1, "item_4"), "2024000008");
    EXPECT_EQ(item(1, "item_sjdr"), "1");
    EXPECT_EQ(item(1, "item_9"), "华南理工研究所") << "a completing unit is the first completing unit";
    EXPECT_EQ(w.pending_sections, common::kPendingSectionsKind1);
    // State 2 marks a record that is added but not yet stored; the save below brings it back to 0.
    EXPECT_EQ(w.edit_state, 2);
    EXPECT_EQ(w.sle_1.text(), " 当前记录: 1/1");
    for (auto* b : {&w.rb_1, &w.rb_2, &w.rb_3, &w.rb_4, &w.rb_5, &w.rb_6, &w.rb_7, &w.rb_8, &w.rb_9, &w.rb_10,
                    &w.rb_jdzs})
        EXPECT_EQ(b->textColor(), kBlue) << b->name();

    // The blanks around the name are there to show that the save stores it trimmed.
    type(1, "item_3", "  高效节能电机  ");
    ui.expectMessage("系统信息", "数据存盘成功!");
    click(w.cb_save);
    // The filter on kind 1 leaves out the seeded record of kind 2.
    EXPECT_EQ(rows("SELECT item_4, item_3, item_cglb, item_sjdr FROM vorn WHERE item_cglb = '1'"),
              (std::vector<std::string>{"2024000008|高效节能电机|1|1"}));
    // Saving also moves the counter on to the new number, under the record's own kind.
    EXPECT_EQ(rows("SELECT year, cglb, dqdm, item_4 FROM vorn_dmtj"),
              (std::vector<std::string>{"2024|1|A01|2024000008"}));
    EXPECT_EQ(w.edit_state, 0);

    // The sections are still to be entered: every road out of the record is closed, and the
    // add says why.
    for (auto* b : {&w.cb_sort1, &w.cb_upyear, &w.cb_upcglb, &w.cb_bott, &w.cb_locate})
        EXPECT_FALSE(b->enabled()) << b->name();
    ui.expectMessage("系统提示", std::string("第1行") + common::kPendingSectionsKind1 +
                                     "尚未输入！请输入完成后再加入新一条！");
    click(w.cb_add);
    ui.expectMessage("系统提示",
                     std::string("第1条") + common::kPendingSectionsKind1 + "尚未输入！不能退出！");
    click(w.cb_exit);
    // The refused exit must leave the window open, not merely show its message.
    EXPECT_TRUE(rt::ui::find("w_sjcl"));
}

TEST_F(Workspace, ADuplicateNameIsRefusedAndNothingIsWritten) {
    record("2024000001", "A01", "1", "同名成果");
    auto& w = openWorkspace();
    w.sle_year.setText("2024");
    add(1, "2024");
    // The seeded record is row 1, so the added one is row 2.
    type(2, "item_3", "同名成果");
    ui.expectMessage("系统提示", "所输入的成果名称库中已经存在，请重新修改！");
    click(w.cb_save);
    EXPECT_EQ(count("SELECT count(*) FROM vorn"), 1);
    // The refused record stays in the list as an unsaved add, so the user can change its name and
    // save again.
    EXPECT_EQ(w.edit_state, 2);
}

TEST_F(Workspace, LeavingAChangedOrIncompleteRecordIsRefused) {
    record("2024000001", "A01", "1", "甲");
    record("2024000002", "A01", "1", "乙");
    auto& w = openWorkspace();
    type(1, "item_3", "甲改");
    ui.expectMessage("系统提示", "当前记录已经修改，但未存盘，请存盘后再移动！");
    // The move is made from code, and the refusal has to put the current row back to 1.
    rt::ui::runScript([&] { w.dw_sjcl.setRow(2); });
    EXPECT_EQ(w.dw_sjcl.getRow(), 1);

    ui.expectMessage("系统提示", "当前记录已经修改，请先存盘！");
    // Selecting an item from code is followed by the event by hand, so that the window reacts as
    // it would to the user's choice. The refusal then restores the earlier kind.
    rt::ui::runScript([&] {
        w.ddlb_zblb.selectItem(2);
        w.ddlb_zblb.triggerEvent("selectionchanged");
    });
    EXPECT_EQ(w.ddlb_zblb.text(), "应用技术");
}

TEST_F(Workspace, ARefusedYearKeepsTheUnsavedRecord) {
    record("2024000001", "A01", "1", "甲");
    auto& w = openWorkspace();
    type(1, "item_3", "甲改");
    // 1979 and 2051 lie just outside the two limits, 199 is too short and "abcd" is no number.
    for (const char* bad : {"1979", "2051", "199", "abcd"}) {
        ui.expectMessage("系统信息", "年份输入必须在1980～2050之间!");
        rt::ui::runScript([&] {
            w.sle_year.setText(bad);
            w.sle_year.triggerEvent("modified");
        });
        // The edit must survive each refusal. A list read again for the bad year would reset the
        // state and lose the typed name.
        EXPECT_EQ(w.edit_state, 1) << bad;
        EXPECT_EQ(item(1, "item_3"), "甲改") << bad;
    }
}

// 刷新 over an edit: 是 stores it first, 否 gives it up, 取消 keeps it and reads nothing.
TEST_F(Workspace, RefreshOverAnEditAsksFirst) {
    // stored is the name expected in the database, listed the one in the window. They differ for
    // answer 3, where the edit lives on in the list alone.
    struct Case {
        int answer;
        const char* stored;
        const char* listed;
        int editState;
        bool saveEnabled;
    } cases[] = {
        {1, "甲改", "甲改", 0, false},
        {2, "甲", "甲", 0, false},
        {3, "甲", "甲改", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each answer starts from the same single record, whatever the case before it stored.
        exec("DELETE FROM vorn");
        record("2024000001", "A01", "1", "甲");
        auto& w = openWorkspace();
        type(1, "item_3", "甲改");
        ui.expectMessage("系统信息", "数据窗中尚有未存盘的信息，是否存盘？", c.answer, rt::ui::Icon::Question,
                         rt::ui::Buttons::YesNoCancel);
        // Answer 1 runs the normal save, which reports its success; the other answers must show no
        // second message.
        if (c.answer == 1) ui.expectMessage("系统信息", "数据存盘成功!");
        click(w.cb_sort1);
        EXPECT_EQ(count("SELECT count(*) FROM vorn WHERE item_3 = '" + std::string(c.stored) + "'"), 1);
        EXPECT_EQ(item(1, "item_3"), c.listed);
        EXPECT_EQ(w.edit_state, c.editState);
        EXPECT_EQ(w.cb_save.enabled(), c.saveEnabled);
        // Answer 3 leaves the state at 1. It is cleared so that the window closes with no edit
        // marked as unsaved.
        w.edit_state = 0;
        w.closeWindow();
    }
}

TEST_F(Workspace, AnAcceptedYearJoinsTheYearListOnce) {
    auto& w = openWorkspace();
    // The same year is entered twice, with blanks around it. It is accepted at the lower limit,
    // trimmed, and must not be listed a second time.
    for (int i = 0; i < 2; ++i)
        rt::ui::runScript([&] {
            w.sle_year.setText(" 1980 ");
            w.sle_year.triggerEvent("modified");
        });
    EXPECT_EQ(w.sle_year.text(), "1980");
    long listed = 0;
    for (long r = 1; r <= w.year_list->rowCount(); ++r)
        listed += w.year_list->getItemString(r, "year").toString() == "1980";
    EXPECT_EQ(listed, 1);
}

TEST_F(Workspace, PagingToTheEndMakesTheLastRecordCurrent) {
    for (int i = 1; i <= 23; ++i) {
        std::string n = std::to_string(i);
        // Pads the serial to six digits: 7 gives 2024000007 and 23 gives 2024000023, so the
        // numbers sort as text in the order they were created.
        record("2024" + std::string(6 - n.size(), '0') + n, "A01", "1", "成果" + n);
    }
    auto& w = openWorkspace();
    // Five rows a page spread the 23 records over several pages, so the last record lies well
    // beyond the first page.
    w.dw_sjcl.setRowsPerPage(5);
    click(w.cb_bott);
    EXPECT_EQ(w.sle_1.text(), " 当前记录: 23/23");
    EXPECT_EQ(w.current_row, 23);
    // The record loaded must follow the current row; a counter at 23/23 alone would not show that.
    EXPECT_EQ(w.loaded_item_4, "2024000023");
    EXPECT_EQ(w.end_paging, "0");
    EXPECT_FALSE(w.cb_bott.enabled());
    click(w.cb_top);
    EXPECT_EQ(w.current_row, 1);
}

// A section form of the test: takes the parameter and strikes its title when told to save.
struct Seen {
    common::str_parm parm;
    bool save = true;
};
Seen seen;

class w_single_input_cgkg_standin : public rt::ui::Window {
public:
    w_single_input_cgkg_standin() : Window("w_single_input_cgkg", rt::ui::WindowType::Response) {}
    void open() override {
        // The cast throws if the workspace passes anything but a str_parm, so the type of the
        // parameter is checked too.
        seen.parm = std::any_cast<common::str_parm>(powerObjectParm());
        if (seen.save) common::strikeWorkspaceSection(seen.parm.section_title);
        // Posted, so the window closes after open has returned and not in the middle of it.
        post([this] { closeWindow(); });
    }
};

// An empty grid window with no behaviour of its own; the modal handler in the test reads its
// parameter and closes it.
class w_multi_input_standin : public rt::ui::Window {
public:
    w_multi_input_standin() : Window("w_multi_input", rt::ui::WindowType::Response) {}
};

TEST_F(Workspace, ASectionOpensItsFormWithTheRecordAndStrikesItsTitle) {
    auto& w = openWorkspace();
    w.sle_year.setText("2024");
    add(1, "2024");
    ui.expectMessage("系统提示", "请先存储，再进入子表！");
    // The added record is not stored yet, so no form may open. No modal is expected here, just the
    // message.
    click(w.rb_1);

    type(1, "item_3", "新型材料");
    ui.expectMessage("系统信息", "数据存盘成功!");
    click(w.cb_save);

    // The persons' grid opens on the record; closed without a save the section stays pending.
    rt::ui::registerWindow("w_multi_input", [] { return std::make_unique<w_multi_input_standin>(); });
    ui.expectModal("w_multi_input", [](rt::ui::Window& g) {
        EXPECT_EQ(std::any_cast<common::str_parm>(g.powerObjectParm()).dataobject, "d_vorn_zyyzry");
        g.closeWindow();
    });
    click(w.rb_7);
    EXPECT_EQ(w.rb_7.textColor(), kBlue);

    rt::ui::registerWindow("w_single_input_cgkg",
                           [] { return std::make_unique<w_single_input_cgkg_standin>(); });
    // The first visit closes without striking, the second strikes. Together they show that the
    // button's colour follows the pending list and not the mere opening of the form.
    seen.save = false;
    click(w.rb_1);
    EXPECT_EQ(w.rb_1.textColor(), kBlue) << "closed without saving";
    seen.save = true;
    click(w.rb_1);
    EXPECT_EQ(seen.parm.section_title, "成果概况");
    EXPECT_EQ(seen.parm.registration_number, "2024000001");
    EXPECT_EQ(seen.parm.record_region_code, "A01");
    EXPECT_EQ(seen.parm.dataobject, "d_vorn_cggk");
    EXPECT_EQ(seen.parm.achievement_name, "新型材料");
    EXPECT_EQ(seen.parm.reported_flag, "0");
    EXPECT_EQ(w.rb_1.textColor(), 0x000000u);
    EXPECT_EQ(w.pending_sections,
              "立项情况、评价情况,知识产权情况、成果转化情况,第一完成单位情况,成果完成人员名单, ");
    // One title is struck but four remain, so adding another record is still barred.
    EXPECT_FALSE(w.cb_add.enabled());

    // The last title struck opens the list again.
    w.pending_sections = "成果概况, ";
    // Striking "成果概况," from the shortened list leaves a single blank. That blank is the form of a
    // list with nothing pending, and it enables the buttons again.
    click(w.rb_1);
    EXPECT_EQ(w.pending_sections, " ");
    for (auto* b : {&w.cb_add, &w.cb_locate, &w.cb_upyear, &w.cb_sort1})
        EXPECT_TRUE(b->enabled()) << b->name();
}

// The cases take a title at the start, one in the middle, one that is not listed, which leaves the
// text as it was, and the last one, which leaves just the trailing blank.
TEST(StrikeSection, RemovesTheFirstOccurrenceWithItsComma) {
    struct {
        const char* pending;
        const char* title;
        const char* after;
    } cases[] = {
        {common::kPendingSectionsOther, "成果概况", "立项情况、评价情况,第一完成单位情况,成果完成人员名单, "},
        {common::kPendingSectionsOther, "第一完成单位情况", "成果概况,立项情况、评价情况,成果完成人员名单, "},
        {common::kPendingSectionsOther, "鉴定证书内容", common::kPendingSectionsOther},
        {"成果完成人员名单, ", "成果完成人员名单", " "},
    };
    for (auto& c : cases) EXPECT_EQ(common::strikeSection(c.pending, c.title), c.after) << c.title;
}

}  // namespace

namespace {

// The comparisons are strict, so controls that merely touch do not overlap: one at x 0 with width
// 10 and one at x 10 fail the test 10 < 10.
bool overlap(const rt::ui::Control& a, const rt::ui::Control& b) {
    return a.x() < b.x() + b.width() && b.x() < a.x() + a.width() && a.y() < b.y() + b.height() &&
           b.y() < a.y() + a.height();
}

// For every kind, the controls shown lie inside the window and apart from each other (a group
// box only frames others), and the list's columns fit its width.
TEST_F(Workspace, NothingShownOverlapsOrLeavesTheWindow) {
    auto& w = openWorkspace();
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        // The event has to follow the selection, since what the window shows depends on the kind.
        // The visible controls are therefore collected afresh in each round.
        rt::ui::runScript([&] {
            w.ddlb_zblb.selectItem(kind);
            w.ddlb_zblb.triggerEvent("selectionchanged");
        });
        std::vector<const rt::ui::Control*> shown;
        for (const auto& c : w.controls())
            if (c->visible() && c->kind() != rt::ui::ControlKind::GroupBox) shown.push_back(c.get());
        for (const rt::ui::Control* c : shown) {
            EXPECT_TRUE(c->x() >= 0 && c->y() >= 0 && c->x() + c->width() <= w.width() &&
                        c->y() + c->height() <= w.height())
                << c->name();
            // Comparing the addresses takes each pair once and never sets a control against
            // itself.
            for (const rt::ui::Control* d : shown)
                if (c < d) EXPECT_FALSE(overlap(*c, *d)) << c->name() << " / " << d->name();
        }
    }
    EXPECT_LE(w.width(), 1366);
    // Leaves at most 668 of the 768 for the window itself.
    EXPECT_LE(w.height(), 768 - 100) << "room for the frame's title, menu and tool bar";
    int columns = 40;  // the row header and the scroll bar
    // Hidden columns take up no width, so they are left out of the sum.
    for (const auto& c : w.dw_sjcl.definition().columns)
        if (c.visible) columns += c.geometry.width;
    EXPECT_LE(columns, w.dw_sjcl.width());
}

// A stand-in workspace registered by one test is gone when the test ends: the tests of one
// program running in one process each open the real window again.
TEST(StandIns, GoWithTheTestThatRegisteredThem) {
    {
        // Lives in its own block because the registrations must end with it; the checks after the
        // block run once it is destroyed.
        vorn::test::TestUi ui;
        rt::ui::registerWindow("w_sjcl", [] { return std::make_unique<commontest::w_sjcl_standin>(); });
        // One name replaces a real window and the other is new, so the two checks cover both
        // outcomes: the real window comes back, and the extra name disappears.
        rt::ui::registerWindow("w_standin_only",
                               [] { return std::make_unique<commontest::w_sjcl_standin>(); });
    }
    EXPECT_NE(dynamic_cast<records::w_sjcl*>(rt::ui::construct("w_sjcl").get()), nullptr);
    EXPECT_FALSE(rt::ui::isRegistered("w_standin_only"));
}

}  // namespace
