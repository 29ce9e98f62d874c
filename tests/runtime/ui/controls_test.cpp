// Controls: edits, focus and Enter-as-Tab, lists, directory lists, trees, tabs, menus, views.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "runtime/dw/dataobject.h"
#include "runtime/dw/datawindow.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "tests/support/testui.h"

using namespace rt::ui;
using Log = std::vector<std::string>;

namespace {

// An entry form: three edits, a hidden and a disabled one, OK as the default button.
class w_form : public Window {
public:
    // The members are references to controls that add creates in the window, so they have to be
    // bound here in the initialiser list.
    w_form()
        : Window("w_form"),
          sle_1(add<SingleLineEdit>("sle_1")),
          sle_2(add<SingleLineEdit>("sle_2")),
          sle_hidden(add<SingleLineEdit>("sle_hidden")),
          sle_off(add<SingleLineEdit>("sle_off")),
          sle_3(add<SingleLineEdit>("sle_3")),
          st_1(add<StaticText>("st_1")),
          cb_ok(add<CommandButton>("cb_ok")) {
        // The orders run from 10 to 60 in the listed sequence. That puts sle_hidden at 30 and
        // sle_off at 40, between sle_2 at 20 and sle_3 at 50, so a move on from sle_2 has to step
        // over both.
        int order = 10;
        for (Control* c : {(Control*)&sle_1, (Control*)&sle_2, (Control*)&sle_hidden, (Control*)&sle_off,
                           (Control*)&sle_3, (Control*)&cb_ok}) {
            c->setTabOrder(order);
            order += 10;
        }
        // 15 lies between sle_1 and sle_2, so a static text that did take the focus would break
        // the Enter sequence tested below.
        st_1.setTabOrder(15);  // static texts never take the focus
        sle_hidden.hide();
        sle_off.setEnabled(false);
        cb_ok.isDefault = true;
        for (SingleLineEdit* e : {&sle_1, &sle_2, &sle_3}) {
            // e is captured by value because the loop variable is gone by the time an event fires.
            e->modified = [this, e] { log.push_back("modified:" + e->name()); };
            e->getfocus = [this, e] { log.push_back("getfocus:" + e->name()); };
            e->losefocus = [this, e] { log.push_back("losefocus:" + e->name()); };
        }
        cb_ok.clicked = [this] { log.push_back("ok"); };
    }
    SingleLineEdit &sle_1, &sle_2, &sle_hidden, &sle_off, &sle_3;
    StaticText& st_1;
    CommandButton& cb_ok;
    Log log;
};
VORN_REGISTER_WINDOW(w_form);

class Controls : public vorn::test::AppTest {
protected:
    // open takes the class name as a string and returns a plain Window pointer, hence the cast
    // back to reach the form's own members.
    w_form& form() {
        auto* w = dynamic_cast<w_form*>(open("w_form"));
        EXPECT_NE(w, nullptr);
        return *w;
    }
};

// Each row acts on a newly opened form and compares the whole event log, so a missing, extra or
// misplaced event fails. Enter and leaving both report a typed change, but only once; text set by
// a script raises no modified and also drops a typed change that was still pending.
TEST_F(Controls, SingleLineEditRaisesModifiedOnlyAfterAUserChange) {
    struct Case {
        const char* what;
        std::function<void(w_form&)> act;
        Log expected;
    } cases[] = {
        {"typed, Enter",
         [](w_form& f) {
             f.sle_1.userType("a");
             f.sle_1.userKey(Key::Enter);
         },
         {"modified:sle_1"}},
        {"typed, Enter twice",
         [](w_form& f) {
             f.sle_1.userType("a");
             f.sle_1.userKey(Key::Enter);
             f.sle_1.userKey(Key::Enter);
         },
         {"modified:sle_1"}},
        {"Enter untouched", [](w_form& f) { f.sle_1.userKey(Key::Enter); }, {}},
        {"typed, leaves",
         [](w_form& f) {
             f.sle_1.userType("b");
             f.sle_2.setFocus();
         },
         {"modified:sle_1", "losefocus:sle_1", "getfocus:sle_2"}},
        {"script text, leaves",
         [](w_form& f) {
             f.sle_1.setText("c");
             f.sle_2.setFocus();
         },
         {"losefocus:sle_1", "getfocus:sle_2"}},
        {"typed then script text",
         [](w_form& f) {
             f.sle_1.userType("d");
             f.sle_1.setText("e");
             f.sle_1.userLeave();
         },
         {"losefocus:sle_1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w_form& f = form();
        f.sle_1.setFocus();
        // Opening the form and setting the focus can log events of their own, so the log is
        // emptied just before the action.
        f.log.clear();
        c.act(f);
        EXPECT_EQ(f.log, c.expected);
        // Closes the form so that no text or pending change is carried into the next row.
        closeAll();
    }
}

// An edit limited by a DataWindow column is checked when the focus leaves it. Text that fits
// raises modified and lets the focus go; text that does not fit brings up the message, raises no
// modified and keeps the focus in the edit.
TEST_F(Controls, AnEditHeldToAColumnRefusesWhatDoesNotFitWhereItIsTyped) {
    rt::dw::DataWindow columns;
    // char(8) counts bytes, two for a Chinese character: four characters make 8 and fit, five make
    // 10 and do not. numeric(5,2) leaves 5 - 2 = 3 digits before the point, so 123.45 fits and
    // 1234.5 is refused for its four.
    columns.setDefinition(
        rt::dw::DataObject::fromYaml("style: freeform\ncolumns:\n"
                                     "  - {name: name, type: char(8), caption: 名称}\n"
                                     "  - {name: amount, type: \"numeric(5,2)\", caption: 金额}\n",
                                     "test"));
    struct Case {
        const char* column;
        const char* typed;
        const char* refusal;  // "" when it fits
    } cases[] = {
        {"name", "四个汉字", ""},
        {"name", "abcdefgh", ""},
        {"name", "五个汉字啊",
         "“名称”的值“五个汉字啊”不符合要求：最多 8 个字节（一个汉字算 2 个字节），这里有 10 个字节。"},
        {"amount", "123.45", ""},
        {"amount", "1234.5", "“金额”的值“1234.5”不符合要求：整数部分最多 3 位，小数最多 2 位。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w_form& f = form();
        f.sle_1.limitBy(columns, c.column);
        f.sle_1.setFocus();
        f.log.clear();
        f.sle_1.userType(c.typed);
        const bool fits = std::string(c.refusal).empty();
        // The message has to be announced before the focus moves, because the check and its
        // message run inside setFocus.
        if (!fits) ui.expectMessage("数据窗口错误", c.refusal);
        f.sle_2.setFocus();
        EXPECT_EQ(f.sle_1.misfit().empty(), fits);
        EXPECT_EQ(f.focused(), fits ? static_cast<Control*>(&f.sle_2) : &f.sle_1);
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "modified:sle_1"), fits ? 1 : 0);
        closeAll();
    }
}

TEST_F(Controls, EnterMovesToTheNextFieldWhereTheWindowAsksForIt) {
    w_form& f = form();
    f.setEnterAsTab(true);
    f.sle_1.setFocus();
    f.sle_1.userType("张三");
    f.log.clear();
    EXPECT_TRUE(f.userKey(Key::Enter));
    EXPECT_EQ(f.focused(), &f.sle_2);
    // The change is reported while sle_1 still has the focus; only then do the two focus events
    // follow.
    EXPECT_EQ(f.log, (Log{"modified:sle_1", "losefocus:sle_1", "getfocus:sle_2"}));
    f.userKey(Key::Enter);  // the hidden and the disabled edits are passed over
    EXPECT_EQ(f.focused(), &f.sle_3);
    f.userKey(Key::Enter);
    EXPECT_EQ(f.focused(), &f.cb_ok);
    f.userKey(Key::Enter);  // wraps around
    EXPECT_EQ(f.focused(), &f.sle_1);
    // The last Enter was pressed on the default button itself, and there too it moved the focus
    // instead of clicking.
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "ok"), 0);
    // true moves backwards: sle_1 has the lowest order, so the step before it wraps to cb_ok, the
    // highest.
    f.focusNext(true);
    EXPECT_EQ(f.focused(), &f.cb_ok);
}

// Enter goes to the default button although another control has the focus. The focus moves there
// before clicked runs, so sle_2 has already seen losefocus when ok is logged; sle_2 was not typed
// into, so there is no modified.
TEST_F(Controls, WithoutEnterAsTabEnterClicksTheDefaultButton) {
    w_form& f = form();
    f.sle_2.setFocus();
    f.log.clear();
    f.userKey(Key::Enter);
    EXPECT_EQ(f.log, (Log{"losefocus:sle_2", "ok"}));
    EXPECT_EQ(f.focused(), &f.cb_ok);
}

TEST_F(Controls, KeyScriptThatTakesEnterStopsEnterAsTab) {
    w_form& f = form();
    f.setEnterAsTab(true);
    // The control's key script sees the key before the window acts on it. Returning 1 ends the
    // handling, so no focus event follows; 0 lets the key go on.
    f.sle_1.key = [&](Key k) {
        if (k != Key::Enter) return 0;
        f.log.push_back("key:enter");
        return 1;
    };
    f.sle_1.setFocus();
    f.log.clear();
    f.userKey(Key::Enter);
    EXPECT_EQ(f.log, Log{"key:enter"});
    EXPECT_EQ(f.focused(), &f.sle_1);
}

TEST_F(Controls, FocusSkipsControlsOfPagesNotShown) {
    Window w("w_tabs");
    Tab& tab = w.add<Tab>("tab_1");
    TabPage& p1 = tab.addPage("tabpage_1", "基本信息");
    TabPage& p2 = tab.addPage("tabpage_2", "完成单位");
    auto& a = p1.add<SingleLineEdit>("sle_a");
    auto& b = p2.add<SingleLineEdit>("sle_b");
    a.setTabOrder(10);
    b.setTabOrder(20);
    // The first call starts with no focus and takes sle_a. The second finds nothing else to go to,
    // since sle_b is on the page not shown, and comes round to sle_a again.
    EXPECT_EQ(w.focusNext(), &a);
    EXPECT_EQ(w.focusNext(), &a);
    tab.selectTab(2);
    EXPECT_EQ(w.focusNext(), &b);
    EXPECT_EQ(&w.control<SingleLineEdit>("sle_b"), &b);  // found through its page
    EXPECT_EQ(&w.control<TabPage>("tabpage_2"), &p2);
    // A name that exists but belongs to a control of another type throws the same exception as an
    // unknown name.
    EXPECT_THROW(w.control<CommandButton>("sle_b"), NoSuchControl);
    EXPECT_THROW(w.control("sle_none"), NoSuchControl);
}

// A user's click clears the other buttons of the same group. rb_wcdw and rb_gljg keep the default
// group while rb_other has its own, so clicking the second button unchecks the first and leaves
// the third alone.
TEST_F(Controls, RadioButtonsOfAGroupClearEachOther) {
    Window w("w_radio");
    auto& r1 = w.add<RadioButton>("rb_wcdw");
    auto& r2 = w.add<RadioButton>("rb_gljg");
    auto& r3 = w.add<RadioButton>("rb_other");
    r3.group = "other";
    r3.setChecked(true);
    r1.setChecked(true);
    r2.userClick();
    EXPECT_FALSE(r1.checked());
    EXPECT_TRUE(r2.checked());
    EXPECT_TRUE(r3.checked());
    r1.setChecked(true);  // a script's change touches only that button
    EXPECT_TRUE(r2.checked());
    r1.setTextColor(0xFF0000);
    EXPECT_EQ(r1.textColor(), 0xFF0000u);
    auto& cbx = w.add<CheckBox>("cbx_1");
    int clicks = 0;
    cbx.clicked = [&] { ++clicks; };
    // Two clicks switch the box on and off again, and clicked runs both times. Once the box is
    // disabled a click does nothing and the count stays at 2.
    cbx.userClick();
    cbx.userClick();
    EXPECT_FALSE(cbx.checked());
    EXPECT_EQ(clicks, 2);
    cbx.setEnabled(false);
    cbx.userClick();
    EXPECT_EQ(clicks, 2);
}

// Apart from the plain row, each row breaks a single condition for input: the button's own state,
// the window's, or the page it sits on. A click that gets through therefore points to the one
// check that failed.
TEST_F(Controls, UserActionsReachOnlyControlsThatTakeInput) {
    struct Case {
        const char* what;
        std::function<void(Window&, Tab&, CommandButton&)> setUp;
        bool runs;
    } cases[] = {
        {"plain", [](Window&, Tab&, CommandButton&) {}, true},
        {"disabled", [](Window&, Tab&, CommandButton& b) { b.setEnabled(false); }, false},
        {"hidden", [](Window&, Tab&, CommandButton& b) { b.hide(); }, false},
        {"window disabled", [](Window& w, Tab&, CommandButton&) { w.setEnabled(false); }, false},
        {"page not selected", [](Window&, Tab& t, CommandButton&) { t.selectTab(2); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window w("w_input");
        Tab& tab = w.add<Tab>("tab_1");
        TabPage& p1 = tab.addPage("tabpage_1", "一");
        tab.addPage("tabpage_2", "二");
        auto& b = p1.add<CommandButton>("cb_1");
        int runs = 0;
        b.clicked = [&] { ++runs; };
        c.setUp(w, tab, b);
        b.userClick();
        EXPECT_EQ(runs, c.runs ? 1 : 0);
    }
}

// Positions start at 1 and count characters, not UTF-8 bytes. The caret ends up behind the
// inserted text: start 3 plus two characters gives 5 in the first row. A length of 0 inserts
// without removing anything, and one past the end, such as 99 in "abc", reaches only to the end of
// the text.
TEST(MultiLineEdit, SelectAndReplaceCountCharacters) {
    struct Case {
        std::string text;
        int start, length;
        std::string replacement, expected;
        int position;
    } cases[] = {
        {"科技成果登记", 3, 2, "项目", "科技项目登记", 5},
        {"科技成果", 5, 0, "表", "科技成果表", 6},
        {"abc", 1, 0, "中", "中abc", 2},
        {"abc", 2, 99, "", "a", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MultiLineEdit mle("mle_1");
        mle.setText(c.text);
        mle.selectText(c.start, c.length);
        mle.replaceText(c.replacement);
        EXPECT_EQ(mle.text(), c.expected);
        EXPECT_EQ(mle.position(), c.position);
    }
    MultiLineEdit mle("mle_1");
    mle.setText("科技成果登记");
    mle.selectText(3, 2);
    EXPECT_EQ(mle.selectedText(), "成果");
}

// A paste goes in at the caret; a one-line edit takes it up to its first line break, with tabs
// as blanks, a multi-line edit keeps its breaks. Ctrl+Z brings back the text typing began from.
TEST(Paste, OneLineEditsTakeTheFirstLine) {
    // In the first row the tab becomes a blank and the text stops at the line feed. In the second
    // it stops at the carriage return already, so none is left at the end. In the fourth the paste
    // replaces the one selected character instead of going in beside it.
    struct Case {
        bool multi;
        std::string before;
        int caret, selected;
        std::string pasted, after;
    } cases[] = {
        {false, "", 1, 0, "南京\t农业\n大学", "南京 农业"},
        {false, "省会市", 4, 0, "人民路1号\r\n科技大厦", "省会市人民路1号"},
        {false, "AB", 2, 0, "x\ny", "AxB"},
        {false, "A旧B", 2, 1, "新", "A新B"},
        {true, "第一段", 4, 0, "\r\n第二段", "第一段\r\n第二段"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        SingleLineEdit sle("sle_1");
        MultiLineEdit mle("mle_1");
        // The cast gives both branches the type EditBase, so the same steps drive either control.
        EditBase& e = c.multi ? static_cast<EditBase&>(mle) : sle;
        e.setText(c.before);
        e.userSelect(c.caret, c.selected);
        e.userPaste(c.pasted);
        EXPECT_EQ(e.text(), c.after);
        EXPECT_TRUE(e.edited());
        EXPECT_TRUE(e.userKey(Key::Undo));
        EXPECT_EQ(e.text(), c.before);
    }
    // The leading tab becomes a blank as well; nothing is trimmed.
    EXPECT_EQ(oneLinePaste("\tA\tB"), " A B");
}

// The typed text is taken or refused as a whole, and a refusal leaves the earlier text. Four #
// take up to four digits, so "20" fits and "20245" does not. Under ! letters turn to upper case,
// the hyphen stands for itself, and an empty mask takes any text.
TEST(EditMask, TypingMustFitTheMask) {
    struct Case {
        std::string mask, typed, expected;
    } cases[] = {
        {"####", "2024", "2024"}, {"####", "20a4", "old"},     {"####", "20245", "old"},
        {"####", "20", "20"},     {"!!-##", "ab-12", "AB-12"}, {"!!-##", "ab_12", "old"},
        {"aaaa", "a1中", "old"},  {"", "任意", "任意"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask + " " + c.typed);
        EditMask em("em_1");
        em.mask = c.mask;
        // A script's setText is not held to the mask: "old" goes in even under ####, which makes a
        // refused typing easy to see.
        em.setText("old");
        em.userType(c.typed);
        EXPECT_EQ(em.text(), c.expected);
    }
    EditMask year("em_year");
    year.maskType = EditMask::MaskType::Number;
    year.userType("2024");
    EXPECT_EQ(year.value().toInteger(), 2024);
    year.userType("二〇");
    // Text that is no number makes the value null, not 0 and not the earlier 2024.
    EXPECT_TRUE(year.value().isNull());
}

TEST(DropDownListBox, ItemsSelectionAndEvents) {
    DropDownListBox d("ddlb_1");
    d.sorted = true;
    for (const char* s : {"上海", "北京", "天津", "北京市"}) d.addItem(s);
    EXPECT_EQ(d.items(), (Log{"北京", "北京市", "上海", "天津"}));  // GBK order: pinyin
    EXPECT_EQ(d.totalItems(), 4);
    EXPECT_EQ(d.itemText(3), "上海");
    // Items count from 1; an index below or above the list gives an empty text and no error.
    EXPECT_EQ(d.itemText(0), "");
    EXPECT_EQ(d.itemText(5), "");
    std::vector<int> changes;
    d.selectionchanged = [&](int i) { changes.push_back(i); };

    // The search starts behind the given index and matches the beginning of an item: from 0 it
    // finds 北京 at 1, from 1 it goes on to 北京市 at 2. Without a match the result is 0 and the
    // earlier selection stays, so the last row still shows 天津 from the row before it and the order
    // of the rows matters.
    struct Case {
        std::string text;
        int start, expected;
        std::string selectedText;
    } cases[] = {
        {"北京", 0, 1, "北京"},
        {"北京", 1, 2, "北京市"},
        {"天", 0, 4, "天津"},
        {"广州", 0, 0, "天津"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(d.selectItem(c.text, c.start), c.expected);
        EXPECT_EQ(d.text(), c.selectedText);
    }
    EXPECT_TRUE(changes.empty());  // script selections raise nothing
    d.userSelect(1);
    // Selecting the item that is already selected is no change, so only the first call is
    // recorded.
    d.userSelect(1);
    EXPECT_EQ(changes, std::vector<int>{1});
    // insertItem goes by the given position even with sorted on: 重庆 lands at 1 and pushes the
    // selected 北京 to 2, with its text unchanged.
    d.insertItem("重庆", 1);
    EXPECT_EQ(d.selectedIndex(), 2);
    EXPECT_EQ(d.text(), "北京");
    // Deleting the selected item clears the selection and the text; no neighbour takes its place.
    d.deleteItem(2);
    EXPECT_EQ(d.selectedIndex(), 0);
    EXPECT_EQ(d.text(), "");
    d.userType("不在列表");
    EXPECT_EQ(d.text(), "");  // not editable
    d.allowEdit = true;
    d.userType("不在列表");
    EXPECT_EQ(d.text(), "不在列表");

    DropDownPictureListBox p("ddplb_1");
    p.sorted = true;
    int pa = p.addPicture("a.bmp"), pb = p.addPicture("b.bmp");
    p.addItem("乙", pb);
    p.addItem("甲", pa);
    // 甲 was added second but sorts first, and its picture has to move along with it.
    EXPECT_EQ(p.itemText(1), "甲");
    EXPECT_EQ(p.itemPicture(1), pa);
    EXPECT_EQ(p.itemPicture(2), pb);
}

// Switching Sorted on orders the items already there; the selection follows its item.
TEST(DropDownListBox, SwitchingSortedOnReordersTheItems) {
    DropDownListBox d("ddlb_1");
    for (const char* s : {"天津", "北京", "上海"}) d.addItem(s);
    d.selectItem(1);
    // 天津 is selected at 1 and sorts to 3, so the index changes while the text stays.
    d.setSorted(true);
    EXPECT_EQ(d.items(), (Log{"北京", "上海", "天津"}));
    EXPECT_EQ(d.selectedIndex(), 3);
    EXPECT_EQ(d.text(), "天津");
    d.addItem("重庆");
    EXPECT_EQ(d.itemText(4), "重庆");
    // Switching sorted off leaves the order as it is, but new items now go to the end; sorted, 广州
    // would stand between 北京 and 上海.
    d.setSorted(false);
    d.addItem("广州");
    EXPECT_EQ(d.itemText(5), "广州");

    DropDownPictureListBox p("ddplb_1");
    int pa = p.addPicture("a.bmp"), pb = p.addPicture("b.bmp");
    p.addItem("乙", pb);
    p.addItem("甲", pa);
    p.setSorted(true);
    EXPECT_EQ(p.itemText(1), "甲");
    EXPECT_EQ(p.itemPicture(1), pa);
    EXPECT_EQ(p.itemPicture(2), pb);

    ListBox lb("lb_1");
    lb.multiSelect = true;
    for (const char* s : {"c", "a", "b"}) lb.addItem(s);
    // With multiSelect on, the marks have to be reordered with the items: "c" is marked at 1 and
    // found at 3 after sorting.
    lb.setState(1, true);
    lb.setSorted(true);
    EXPECT_EQ(lb.items(), (Log{"a", "b", "c"}));
    EXPECT_EQ(lb.selectedIndex(), 3);
}

TEST(ListBox, SingleAndMultipleSelection) {
    ListBox lb("lb_1");
    for (const char* s : {"vorn", "cgwcr", "cgwcdw"}) lb.addItem(s);
    lb.userSelect(1);
    lb.userSelect(3);
    EXPECT_EQ(lb.state(1), 0);
    EXPECT_EQ(lb.state(3), 1);
    // state gives 1 for selected, 0 for not selected and -1 for an index outside the list, here 4
    // of 3.
    EXPECT_EQ(lb.state(4), -1);
    EXPECT_EQ(lb.selectedItem(), "cgwcdw");
    // Item 3 stays selected through the change of mode, so adding 1 and 2 makes three. A user's
    // second click on 3 takes it out again, which leaves two, and selectedIndex names the first of
    // them.
    lb.multiSelect = true;
    lb.userSelect(1);
    lb.setState(2, true);
    EXPECT_EQ(lb.totalSelected(), 3);
    lb.userSelect(3);
    EXPECT_EQ(lb.totalSelected(), 2);
    EXPECT_EQ(lb.selectedIndex(), 1);
    lb.deleteItem(1);
    EXPECT_EQ(lb.state(1), 1);  // the states follow their items
    lb.reset();
    EXPECT_EQ(lb.totalItems(), 0);
    EXPECT_EQ(lb.totalSelected(), 0);
}

// Works on a real folder made for each test. It holds names in both cases, a hidden file, a
// Chinese name, a subfolder with a file and an empty one; dir ends in "/", so names and patterns
// can be appended directly.
class DirListTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorn11-dir-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and tmpl holds the
        // real name only after the call.
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        dir = tmpl + "/";
        for (const char* f : {"a.txt", "B.TXT", "c.doc", ".hidden.txt", "成果.txt", "sub/inner.txt"}) {
            // Only sub/inner.txt needs a folder made first; for the other names the parent exists
            // and the call changes nothing.
            std::filesystem::create_directories(std::filesystem::path(dir + f).parent_path());
            std::ofstream(dir + f) << "x";
        }
        std::filesystem::create_directory(dir + "数据");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(DirListTest, TypesSelectFilesFoldersAndRoots) {
    struct Case {
        std::string pattern;
        unsigned type;
        Log expected;  // roots left out
    } cases[] = {
        {"*.txt", 0, {"a.txt", "B.TXT", "成果.txt"}},
        {"*.*", 0, {"a.txt", "B.TXT", "c.doc", "成果.txt"}},
        {"*.txt", 16, {"a.txt", "B.TXT", "成果.txt", "[..]", "[sub]", "[数据]"}},
        {"*.*", 16 + 32768, {"[..]", "[sub]", "[数据]"}},
        {"*.*", 16384 + 32768, {}},
        {"*.txt", 2, {".hidden.txt", "a.txt", "B.TXT", "成果.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type));
        ListBox lb("lb_dir");
        StaticText path("st_path");
        ASSERT_TRUE(lb.dirList(dir + c.pattern, c.type, &path));
        Log got;
        // Entries beginning with "[-" are roots and are set aside here; [-/-] is checked below and
        // has to appear exactly when the type contains kDrives.
        for (auto& i : lb.items())
            if (i.rfind("[-", 0) != 0) got.push_back(i);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(path.text(), dir);
        bool hasRoot = std::find(lb.items().begin(), lb.items().end(), "[-/-]") != lb.items().end();
        EXPECT_EQ(hasRoot, (c.type & ListBox::kDrives) != 0);
    }
}

// dirSelect answers true for a folder or root and gives a path part that a pattern can be appended
// to. For a file it answers false and gives the bare name.
TEST_F(DirListTest, DirSelectGivesAPathPartToListAgain) {
    ListBox lb("lb_dir");
    ASSERT_TRUE(lb.dirList(dir + "*.txt", 16 + 16384));
    std::string sel;
    lb.selectItem("[sub]");
    ASSERT_TRUE(lb.dirSelect(sel));
    EXPECT_EQ(sel, "sub/");
    ASSERT_TRUE(lb.dirList(sel + "*.txt", 16));  // relative to the folder listed before
    EXPECT_EQ(lb.currentFolder(), dir + "sub/");
    EXPECT_EQ(lb.items(), (Log{"inner.txt", "[..]"}));
    lb.selectItem("[..]");
    ASSERT_TRUE(lb.dirSelect(sel));
    // [..] is resolved against sub/, the folder listed last, and currentFolder comes back as dir
    // with no ".." left in it.
    ASSERT_TRUE(lb.dirList(sel + "*.doc", 0));
    EXPECT_EQ(lb.currentFolder(), dir);
    EXPECT_EQ(lb.items(), Log{"c.doc"});
    lb.selectItem(1);
    EXPECT_FALSE(lb.dirSelect(sel));
    EXPECT_EQ(sel, "c.doc");
    ASSERT_TRUE(lb.dirList(dir, 16384 + 32768));
    lb.selectItem("[-/-]");
    ASSERT_TRUE(lb.dirSelect(sel));
    EXPECT_EQ(sel, "/");
    EXPECT_FALSE(lb.dirList(dir + "missing/*.*", 0));
}

TEST(TreeView, LazyChildrenLevelsAndSubtrees) {
    TreeView tv("tv_1");
    int pic = tv.addPicture("folder.bmp");
    int populated = 0;
    // Parent 0 puts the item at the top level. The final true sets the children flag, which
    // announces children before there are any.
    long root = tv.insertItemLast(0, "全部单位", pic, rt::Value("0"), true);
    tv.itempopulate = [&](long h) {
        ++populated;
        tv.insertItemSort(h, "上海", pic, rt::Value("31"), true);
        tv.insertItemSort(h, "北京", pic, rt::Value("11"));
    };
    EXPECT_TRUE(tv.childrenOf(root).empty());
    tv.expandItem(root);
    tv.collapseItem(root);
    // Only the first expansion asks for the children. Asking again would insert 上海 and 北京 a second
    // time.
    tv.expandItem(root);
    EXPECT_EQ(populated, 1);
    auto kids = tv.childrenOf(root);
    ASSERT_EQ(kids.size(), 2u);
    // insertItemSort places by label, so 北京 comes first although it was inserted second.
    EXPECT_EQ(tv.item(kids[0])->label, "北京");
    EXPECT_EQ(tv.item(kids[0])->level, 2);
    EXPECT_EQ(tv.findItem(TreeView::Relation::Parent, kids[0]), root);
    EXPECT_EQ(tv.findItem(TreeView::Relation::Next, kids[0]), kids[1]);
    EXPECT_EQ(tv.findItem(TreeView::Relation::Child, root), kids[0]);
    long sh = kids[1];
    long pd = tv.insertItemLast(sh, "浦东", pic, rt::Value("3101"));
    EXPECT_EQ(tv.item(pd)->level, 3);

    // A node with the children flag whose populate adds nothing loses its expander.
    tv.itempopulate = [](long) {};
    long empty = tv.insertItemLast(root, "天津", pic, rt::Value("12"), true);
    EXPECT_EQ(tv.expandItem(empty), -1);
    EXPECT_FALSE(tv.item(empty)->children);

    std::vector<std::pair<long, long>> changes;
    tv.selectionchanged = [&](long o, long n) { changes.emplace_back(o, n); };
    tv.selectItem(pd);
    // A result of 1 refuses the move: selectItem returns -1, the current item stays and no change
    // is recorded. The one recorded change starts from 0, which means that nothing was selected
    // before.
    tv.selectionchanging = [&](long, long n) { return n == root ? 1 : 0; };
    EXPECT_EQ(tv.selectItem(root), -1);
    EXPECT_EQ(tv.currentItem(), pd);
    EXPECT_EQ(changes, (std::vector<std::pair<long, long>>{{0, pd}}));

    EXPECT_EQ(tv.deleteItem(sh), 1);  // the subtree goes with it
    EXPECT_EQ(tv.item(pd), nullptr);
    EXPECT_EQ(tv.currentItem(), 0);
    // Of the five items inserted, 上海 and 浦东 below it are gone; the root, 北京 and 天津 remain.
    EXPECT_EQ(tv.totalItems(), 3);
    EXPECT_EQ(tv.deleteItem(sh), -1);
}

TEST(Tab, PagesShownHiddenAndSelected) {
    Window w("w_tab");
    Tab& tab = w.add<Tab>("tab_1");
    for (int i = 1; i <= 3; ++i) tab.addPage("tabpage_" + std::to_string(i), "第" + std::to_string(i) + "页");
    EXPECT_EQ(tab.selectedTab(), 1);
    std::vector<std::pair<int, int>> changes;
    tab.selectionchanged = [&](int o, int n) { changes.emplace_back(o, n); };
    tab.userSelect(3);
    tab.setPageVisible(2, false);
    // A hidden page cannot be selected, so the call fails and page 3 stays in front.
    EXPECT_EQ(tab.selectTab(2), -1);
    tab.setPageVisible(3, false);  // hiding the selected page moves to the first shown
    EXPECT_EQ(tab.selectedTab(), 1);
    // The refusing script is set only after page 3 has been hidden, so that move still went
    // through; from here on every selection is refused.
    tab.selectionchanging = [](int, int) { return 1; };
    tab.setPageVisible(3, true);
    EXPECT_EQ(tab.selectTab("tabpage_3"), -1);
    // {1, 3} is the user's choice and {3, 1} comes from hiding the selected page. The two failed
    // calls leave no entry.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 3}, {3, 1}}));
}

// Collects the notices of controls, windows and menus in one log, so that their order can be
// compared too. A property is written as the number of its enum value, and expected entries are
// built from Prop in the same way.
struct Recorder : ControlObserver, WindowObserver, MenuObserver {
    Log seen;
    void changed(Control& c, Prop p) override { seen.push_back(c.name() + ":" + std::to_string(int(p))); }
    void windowChanged(Window& w, Prop p) override {
        seen.push_back(w.className() + ":" + std::to_string(int(p)));
    }
    void windowClosed(Window& w) override { seen.push_back(w.className() + ":closed"); }
    void itemChanged(MenuItem& i) override { seen.push_back(i.name()); }
};

TEST_F(Controls, ViewsHearOfModelChanges) {
    // The window and the picture are given a pointer to r, so r has to live until the window is
    // closed.
    Recorder r;
    Window* w = open("w_form");
    w->setObserver(&r);
    Picture& p = w->add<Picture>("p_1");
    p.setObserver(&r);
    p.setPictureName("login.bmp");
    p.setPictureName("login.bmp");  // no change, no notice
    p.hide();
    w->setTitle("登录");
    close(*w);
    EXPECT_EQ(r.seen,
              (Log{"p_1:" + std::to_string(int(Prop::Picture)), "p_1:" + std::to_string(int(Prop::Visible)),
                   "w_form:" + std::to_string(int(Prop::Text)), "w_form:closed"}));
}

TEST(Menu, ItemsByPathVisibilityAndClicks) {
    Menu m("m_main");
    MenuItem& glrz = m.add("m_glrz", "用户管理");
    MenuItem& m5 = glrz.add("m_5", "导入用户注册信息");
    MenuItem& sep = glrz.add("m_-1", "-");
    MenuItem& exit = m.add("m_exit", "退出");
    EXPECT_EQ(&m.item("m_glrz.m_5"), &m5);
    // find answers null for an unknown path, whereas item throws.
    EXPECT_EQ(m.find("m_glrz.m_none"), nullptr);
    EXPECT_THROW(m.item("m_none"), std::logic_error);
    EXPECT_TRUE(sep.isSeparator());

    int clicks = 0;
    // All three items share one handler, so the count shows how many clicks got through: only the
    // first on m_5, made while its parent was visible.
    m5.clicked = exit.clicked = sep.clicked = [&] { ++clicks; };
    Recorder r;
    m.setObserver(&r);
    EXPECT_TRUE(m5.userClick());
    glrz.setVisible(false);  // a hidden parent hides its items
    EXPECT_FALSE(m5.userClick());
    glrz.setToolbarItemVisible(false);
    exit.setEnabled(false);
    EXPECT_FALSE(exit.userClick());
    EXPECT_FALSE(sep.userClick());
    EXPECT_EQ(clicks, 1);
    // m_glrz appears twice, once for its visibility and once for its toolbar item, and m_exit once
    // for being disabled. Hiding the parent sends no notice for m_5, and clicks send none.
    EXPECT_EQ(r.seen, (Log{"m_glrz", "m_glrz", "m_exit"}));
}

}  // namespace
