// The merge-agency chooser (through a stand-in of the import window) and the unit picker.
#include <gtest/gtest.h>

#include "registration/merge_target.h"
#include "registration/w_jgxz.h"
#include "registration/w_selectunit.h"
#include "runtime/structures.h"
#include "tests/registration/fixture.h"
#include "tests/support/testui.h"

using registration::w_jgxz;
using registration::w_selectunit;
using rt::ui::Buttons;
using rt::ui::Icon;
using regtest::storeUnits;
using vorn::test::Installation;

namespace reg2 {
namespace {

// The import window as the chooser sees it.
class ImportStandIn : public registration::MergeTarget {
public:
    // Each field starts with a marker text, so a test can tell a field the chooser left alone from
    // one it cleared.
    ImportStandIn(std::string mode, std::string code) : mode_(std::move(mode)), code_(std::move(code)) {
        for (auto* f : {&jgdm_, &jgmc_, &wcdw_}) f->setText("前值");
    }
    std::string packageMode() const override { return mode_; }
    std::string packageCode() const override { return code_; }
    rt::ui::StaticText& st_jgdm() override { return jgdm_; }
    rt::ui::StaticText& st_jgmc() override { return jgmc_; }
    rt::ui::StaticText& st_wcdw() override { return wcdw_; }
    // "code|name|unit code"
    std::string fields() const { return jgdm_.text() + "|" + jgmc_.text() + "|" + wcdw_.text(); }

private:
    std::string mode_, code_;
    // These are built before the constructor body runs, which is why the body can already set
    // their texts.
    rt::ui::StaticText jgdm_{"st_jgdm"}, jgmc_{"st_jgmc"}, wcdw_{"st_wcdw"};
};

class MergeChooser : public vorn::test::InstallationsTest {
protected:
    Installation inst;
    void SetUp() override {
        exec(
            "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', "
            "'华北科技成果管理中心')");
        // "B'01" would break a statement that pasted the code between quotes. " A01 " equals the
        // agency's own code once its blanks are cut, so the two rows must be told apart by
        // position.
        storeUnits({{"B'01", "引号研究所"}, {" A01 ", "同码研究所"}, {"C02", "第三研究所"}});
    }
    // Opens the chooser for the stand-in; `act` works in it and must close it.
    void choose(ImportStandIn& target, const std::function<void(w_jgxz&)>& act) {
        // Registered before the window opens, because opening a modal window does not return until
        // it is closed. The cast to a reference throws if another window class turns up.
        ui.expectModal("w_jgxz", [&](rt::ui::Window& w) { act(dynamic_cast<w_jgxz&>(w)); });
        rt::ui::runScript([&] {
            rt::ui::openModalWithParmObject("w_jgxz", static_cast<registration::MergeTarget*>(&target));
        });
    }
    // getSelectedRow looks for the next selected row after the given one and returns 0 when there
    // is none, so starting at 0 collects them all in ascending order.
    static std::vector<long> highlighted(w_jgxz& w) {
        std::vector<long> out;
        for (long r = w.dw_1.getSelectedRow(0); r > 0; r = w.dw_1.getSelectedRow(r)) out.push_back(r);
        return out;
    }
};

// Mode "cgjg" looks for the package code without regard to case ("b'01" finds "B'01" in row 3) and
// writes code and name. Mode "wcdw" takes row 1, the own agency, whatever the package code is, and
// writes only the third field.
TEST_F(MergeChooser, PreselectsByPackageAndWritesTheFieldsOfItsMode) {
    struct Case {
        const char* mode;
        const char* code;
        long preselected;  // 0: none
        const char* fields;
    };
    // Rows: 1 the own agency, then " A01 ", "B'01", "C02".
    for (const Case& c :
         {Case{"cgjg", "b'01", 3, "B'01|引号研究所|前值"}, Case{"cgjg", "c02", 4, "C02|第三研究所|前值"},
          Case{"wcdw", "C02", 1, "前值|前值|A01"}, Case{"", "", 0, ""}}) {
        // Names the mode and code in a failure, since all cases share the same checks.
        SCOPED_TRACE(c.mode + std::string("/") + c.code);
        ImportStandIn target(c.mode, c.code);
        choose(target, [&](w_jgxz& w) {
            EXPECT_EQ(w.st_1.text(), "请选择本次上报成果归并机构");
            EXPECT_EQ(w.dw_1.rowCount(), 4);
            EXPECT_EQ(w.dw_1.getItemString(1, "unit_name").toString(), "华北科技成果管理中心");
            EXPECT_EQ(highlighted(w), c.preselected ? std::vector<long>{c.preselected} : std::vector<long>{});
            if (!c.preselected) {
                // Nothing fits: the user picks the row with the code stored with blanks.
                w.dw_1.userClickItem(2, 1);
                EXPECT_EQ(highlighted(w), std::vector<long>{2});
                // A double click must not act as OK here; the window closes only through the
                // button below.
                w.dw_1.userDoubleClickItem(2, 1);
                EXPECT_TRUE(w.isOpen());
            }
            vorn::test::click(w.cb_1);
        });
        // In the case without a mode the picked row holds " A01 ", and the field gets "A01" with
        // the blanks cut. Only the third field is written, as in mode "wcdw".
        EXPECT_EQ(target.fields(), c.preselected ? c.fields : "前值|前值|A01");
    }
}

// Both ways out empty all three fields, even the third one, which OK in mode "cgjg" would have
// left alone.
TEST_F(MergeChooser, CancelAndTheTitleBarClearTheFields) {
    for (bool titleBar : {false, true}) {
        ImportStandIn target("cgjg", "C02");
        choose(target, [&](w_jgxz& w) {
            if (titleBar)
                rt::ui::runScript([&] { w.userClose(); });
            else
                vorn::test::click(w.cb_2);
        });
        EXPECT_EQ(target.fields(), "||");
    }
}

class UnitPicker : public vorn::test::InstallationsTest {
protected:
    Installation inst;
    void SetUp() override {
        // Units without an upper unit form the first level of the tree. Unit 300 has the same
        // endlevel 1 as the parents but nothing below it, and "101  " is stored with trailing
        // blanks to show where they are kept or cut.
        unit("100", "", "华北研究院", 1);
        unit("200", "", "华南研究院", 1);
        unit("101  ", "100", "华北研究院一所", 0);
        unit("102", "100", "华北研究院二所", 0);
        unit("300", "", "无下属单位", 1);
    }
    // An empty upper code is stored as null and not as an empty text.
    static void unit(const std::string& code, const std::string& up, const std::string& name, int end) {
        exec("INSERT INTO unit (unitcode, upunitcode, item_9, endlevel) VALUES (?, ?, ?, ?)",
             {rt::Value(code), up.empty() ? rt::Value() : rt::Value(up), rt::Value(name), rt::Value(end)});
    }
    // Opens the picker as the record and query windows do; `act` works in it and must close it.
    std::string pick(const std::function<void(w_selectunit&)>& act, const std::string& title = "单位名称") {
        ui.expectModal("w_selectunit", [&](rt::ui::Window& w) { act(dynamic_cast<w_selectunit&>(w)); });
        // The title serves twice: it ends the window title and labels the root of the tree.
        rt::str_multifl parm{"d_cdxx_unit1", "d_cdxx_unit2", "", "", title};
        auto m = rt::ui::runScript([&] { return rt::ui::openModalWithParmObject("w_selectunit", parm); });
        return m.stringParm.toString();
    }
    static std::vector<std::string> labels(rt::ui::TreeView& tv, long parent) {
        std::vector<std::string> out;
        for (long h : tv.childrenOf(parent)) out.push_back(tv.item(h)->label);
        return out;
    }
    // Returns 0 when no child has the label.
    static long child(rt::ui::TreeView& tv, long parent, const std::string& label) {
        for (long h : tv.childrenOf(parent))
            if (tv.item(h)->label == label) return h;
        return 0;
    }
};

TEST_F(UnitPicker, LoadsTheFirstLevelAtOpenAndTheSecondOnExpand) {
    std::string got = pick([&](w_selectunit& w) {
        EXPECT_TRUE(w.title().ends_with("单位名称:")) << w.title();
        auto& tv = w.tv_1;
        long root = tv.findItem(rt::ui::TreeView::Relation::Root);
        EXPECT_EQ(tv.item(root)->label, "单位名称");
        EXPECT_EQ(labels(tv, root), (std::vector<std::string>{"华北研究院", "华南研究院", "无下属单位"}));
        long north = child(tv, root, "华北研究院");
        EXPECT_TRUE(tv.childrenOf(north).empty());  // not loaded before it is expanded
        EXPECT_TRUE(tv.item(north)->children);
        rt::ui::runScript([&] { tv.userExpand(north); });
        EXPECT_EQ(labels(tv, north), (std::vector<std::string>{"华北研究院一所", "华北研究院二所"}));
        long first = child(tv, north, "华北研究院一所");
        EXPECT_FALSE(tv.item(first)->children);
        // The root is level 1, so a unit below a first-level unit is level 3.
        EXPECT_EQ(tv.item(first)->level, 3);
        long none = child(tv, root, "无下属单位");
        // Expanding a unit with no subordinates must simply leave it without children.
        rt::ui::runScript([&] { tv.userExpand(none); });
        EXPECT_TRUE(tv.childrenOf(none).empty());

        // The unit chosen last counts; the root leaves it as it was.
        rt::ui::runScript([&] { tv.userSelect(first); });
        rt::ui::runScript([&] { tv.userSelect(root); });
        vorn::test::click(w.cb_1);
    });
    // The tree hands back the code with its blanks cut: stored "101  ", returned "101". The list
    // in the next test returns it uncut.
    EXPECT_EQ(got, "101");
}

TEST_F(UnitPicker, SearchesWithTheTextBoundAndBackToTheTree) {
    std::string got = pick([&](w_selectunit& w) {
        // A text of blanks only starts no search, so the tree stays in view.
        w.sle_1.setText("   ");
        vorn::test::click(w.cb_3);
        EXPECT_TRUE(w.tv_1.visible());
        EXPECT_FALSE(w.dw_1.visible());

        // As a bound value this is just a name that no unit has, giving 0 rows. Pasted into the
        // statement it would change the condition.
        w.sle_1.setText("  ' OR 1=1 --  ");
        vorn::test::click(w.cb_3);
        EXPECT_FALSE(w.tv_1.visible());
        EXPECT_EQ(w.dw_1.rowCount(), 0);

        // The blanks around the text are cut and the rest is matched inside the name, so only
        // 华北研究院一所 is found.
        w.sle_1.setText(" 一所 ");
        vorn::test::click(w.cb_3);
        ASSERT_EQ(w.dw_1.rowCount(), 1);
        rt::ui::runScript([&] { w.dw_1.userClickItem(1, 1); });
        // Going back to the tree keeps the unit chosen in the list, and OK then returns it.
        vorn::test::click(w.cb_4);
        EXPECT_TRUE(w.tv_1.visible());
        vorn::test::click(w.cb_1);
    });
    // Chosen in the list, the code comes as stored.
    EXPECT_EQ(got, "101  ");
}

TEST_F(UnitPicker, RefusesTheTitleAndCancelGivesNothing) {
    // Nothing chosen yet: OK hands back "".
    EXPECT_EQ(pick([&](w_selectunit& w) { vorn::test::click(w.cb_1); }), "");
    // Under an empty title the start value is the title itself.
    EXPECT_EQ(pick(
                  [&](w_selectunit& w) {
                      // The start value equals the title, which OK refuses to return. The window
                      // stays open, so Cancel has to close it.
                      ui.expectMessage("错误", "不能选择单位名！");
                      vorn::test::click(w.cb_1);
                      EXPECT_TRUE(w.isOpen());
                      vorn::test::click(w.cb_2);
                  },
                  ""),
              "");
    EXPECT_EQ(pick([&](w_selectunit& w) {
                  auto& tv = w.tv_1;
                  long south = child(tv, tv.findItem(rt::ui::TreeView::Relation::Root), "华南研究院");
                  rt::ui::runScript([&] { tv.userSelect(south); });
                  // A unit is chosen at this point, so the empty result shows that Cancel drops
                  // the choice.
                  EXPECT_EQ(w.chosenCode(), "200");
                  vorn::test::click(w.cb_2);
              }),
              "");
}

}  // namespace
}  // namespace reg2
