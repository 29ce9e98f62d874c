// The DataWindow control: the user's edits through itemchanged and itemerror, row focus,
// Enter as Tab across items, drag and drop between two controls.
#include "runtime/ui/dwcontrol.h"

#include <gtest/gtest.h>

#include "runtime/ui/registry.h"
#include "tests/support/testui.h"

using namespace rt::ui;
using Log = std::vector<std::string>;

namespace {

const char* kForm = R"yaml(
style: grid
columns:
  - {name: item_4, type: char(10), caption: 登记号, taborder: 10}
  - {name: item_3, type: char(8), caption: 成果名称, taborder: 20}
  - {name: amount, type: "numeric(10,2)", caption: 金额, taborder: 30}
  - {name: item_sjdc, type: char(1), caption: 已上报, protect: true}
)yaml";

class w_dwform : public Window {
public:
    w_dwform()
        : Window("w_dwform"), dw_1(add<DataWindowControl>("dw_1")), dw_2(add<DataWindowControl>("dw_2")) {
        for (DataWindowControl* d : {&dw_1, &dw_2}) {
            std::string err;
            EXPECT_EQ(d->create(kForm, &err), 1) << err;
        }
        dw_1.setTabOrder(10);
        dw_2.setTabOrder(20);
        dw_1.itemchanged = [this](long row, const std::string& col, const std::string& data) {
            log.push_back("itemchanged:" + std::to_string(row) + ":" + col + ":" + data);
            return answer;
        };
        dw_1.rowfocuschanged = [this](long row) { log.push_back("rowfocuschanged:" + std::to_string(row)); };
        dw_1.rowfocuschanging = [this](long, long) { return keepRow ? 1 : 0; };
    }
    DataWindowControl &dw_1, &dw_2;
    int answer = 0;
    bool keepRow = false;
    Log log;
};
VORN_REGISTER_WINDOW(w_dwform);

class DwControl : public vorn::test::AppTest {
protected:
    void SetUp() override {
        w = dynamic_cast<w_dwform*>(open("w_dwform"));
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < 2; ++i) w->dw_1.insertRow(0);
        w->dw_1.setItem(1, "item_4", rt::Value("2020A"));
        w->dw_1.setItem(1, "item_3", rt::Value("旧名称"));
        w->log.clear();
    }
    w_dwform* w = nullptr;
};

TEST_F(DwControl, ItemChangedAnswerDecidesValueAndFocus) {
    struct Case {
        int answer;
        EditOutcome outcome;
        std::string stored;
        bool focusMovesOn;
    } cases[] = {
        {0, EditOutcome::Accepted, "新名称", true},
        {1, EditOutcome::Rejected, "旧名称", false},
        {2, EditOutcome::RejectedMoved, "旧名称", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        w->dw_1.setItem(1, "item_3", rt::Value("旧名称"));
        w->dw_1.userSetCurrent(1, 2);
        w->answer = c.answer;
        w->log.clear();
        w->dw_1.userEditChange(1, 2, "新名称");
        EXPECT_EQ(w->dw_1.getItemString(1, "item_3").toString(), "旧名称");  // typing reaches no buffer
        EXPECT_EQ(w->dw_1.userEdit(1, 2, "新名称"), c.outcome);
        EXPECT_EQ(w->log, Log{"itemchanged:1:item_3:新名称"});
        EXPECT_EQ(w->dw_1.getItemString(1, "item_3").toString(), c.stored);
        // Tab: a refused value keeps the focus on the item (and asks again).
        w->answer = 0;
        w->dw_1.userKey(Key::Tab);
        if (c.focusMovesOn) {
            EXPECT_EQ(w->dw_1.getColumnName(), "amount");
        } else {
            EXPECT_EQ(w->dw_1.getColumnName(), "amount");  // the second answer, 0, accepted it
            EXPECT_EQ(w->dw_1.getItemString(1, "item_3").toString(), "新名称");
        }
        w->dw_1.cancelEdit();
    }
}

TEST_F(DwControl, RejectedValueKeepsTheFocusOnTheItem) {
    w->answer = 1;
    w->dw_1.userSetCurrent(1, 2);
    EXPECT_EQ(w->dw_1.userEdit(1, 2, "坏值"), EditOutcome::Rejected);
    EXPECT_FALSE(w->dw_1.userSetCurrent(2, 2));  // the row cannot be left
    EXPECT_EQ(w->dw_1.getRow(), 1);
    EXPECT_EQ(w->dw_1.editText(), "坏值");
    EXPECT_EQ(w->dw_1.acceptText(), -1);  // a script's AcceptText meets the same answer
    w->answer = 0;
    EXPECT_EQ(w->dw_1.acceptText(), 1);
    EXPECT_EQ(w->dw_1.getItemString(1, "item_3").toString(), "坏值");
}

TEST_F(DwControl, SetItemByAScriptRaisesNoItemChanged) {
    w->dw_1.setItem(2, "item_3", rt::Value("脚本"));
    w->dw_1.setItem(2, "amount", rt::Value(3.5));
    EXPECT_EQ(w->log, Log{});
}

TEST_F(DwControl, ValueThatDoesNotFitGoesThroughItemError) {
    struct Case {
        const char* what;
        int column;
        std::string text;
        int answer;  // -1: no itemerror script
        EditOutcome outcome;
        bool message;
    } cases[] = {
        {"not a number, default", 3, "一百", -1, EditOutcome::Rejected, true},
        {"not a number, silent", 3, "abc", 1, EditOutcome::Rejected, false},
        {"not a number, move on", 3, "abc", 3, EditOutcome::RejectedMoved, false},
        {"too long", 2, "一二三四五", 1, EditOutcome::Rejected, false},
        {"a number", 3, "12.5", 1, EditOutcome::Accepted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w->dw_1.cancelEdit();
        Log errors;
        w->dw_1.itemerror = nullptr;
        if (c.answer >= 0)
            w->dw_1.itemerror = [&, a = c.answer](long, const std::string& col, const std::string&) {
                errors.push_back(col);
                return a;
            };
        if (c.message) ui.expectAnyMessage(1);
        w->log.clear();
        EXPECT_EQ(w->dw_1.userEdit(1, c.column, c.text), c.outcome);
        bool accepted = c.outcome == EditOutcome::Accepted;
        EXPECT_EQ(w->log.size(), accepted ? 1u : 0u);  // itemchanged only for a value that fits
        if (c.message) {
            ASSERT_NE(ui.lastMessage(), nullptr);
            EXPECT_EQ(ui.lastMessage()->icon, Icon::Exclamation);
        }
    }
    EXPECT_EQ(w->dw_1.getItemNumber(1, "amount").toNumber(), 12.5);
}

// AcceptText inside itemchanged puts the value in at once, so that the script reads it; the
// event is not raised again, and what the script wrote afterwards stays.
TEST_F(DwControl, AcceptTextInsideItemChangedCommitsOnce) {
    w->dw_1.itemchanged = [this](long row, const std::string& col, const std::string& data) {
        w->log.push_back("itemchanged:" + col + ":" + data);
        EXPECT_EQ(w->dw_1.acceptText(), 1);
        w->log.push_back("read:" + w->dw_1.getItemString(row, "item_3").toString());
        w->dw_1.setItem(row, "item_4", rt::Value("2021" + data));
        return 0;
    };
    w->dw_1.userSetCurrent(1, 2);
    EXPECT_EQ(w->dw_1.userEdit(1, 2, "新"), EditOutcome::Accepted);
    EXPECT_EQ(w->log, (Log{"itemchanged:item_3:新", "read:新"}));
    EXPECT_EQ(w->dw_1.getItemString(1, "item_4").toString(), "2021新");
    EXPECT_FALSE(w->dw_1.editing());
}

// The scripts' edit operations: the typing aid that appends "." once the year is complete,
// and a value that itemchanged replaces with SetText before accepting.
TEST_F(DwControl, ScriptsEditTheTextOfTheCurrentItem) {
    w->dw_1.editchanged = [this](long, const std::string&, const std::string&) {
        std::string t = w->dw_1.getText();
        if (t.size() != 4) return;
        w->dw_1.setText("");
        w->dw_1.replaceText(t + ".");
    };
    w->dw_1.userSetCurrent(1, 2);
    EXPECT_EQ(w->dw_1.getText(), "旧名称");  // no edit open: the item as shown
    w->dw_1.userEditChange(1, 2, "196");
    EXPECT_EQ(w->dw_1.getText(), "196");
    w->dw_1.userEditChange(1, 2, "1965");
    EXPECT_EQ(w->dw_1.editText(), "1965.");
    EXPECT_EQ(w->dw_1.position(), 6);  // the caret after the "."
    w->dw_1.selectText(1, 2);
    w->dw_1.replaceText("20");
    EXPECT_EQ(w->dw_1.editText(), "2065.");
    EXPECT_EQ(w->dw_1.position(), 3);

    w->dw_1.itemchanged = [this](long, const std::string&, const std::string& data) {
        w->log.push_back("itemchanged:" + data);
        w->dw_1.setText(" ");
        return 0;
    };
    EXPECT_EQ(w->dw_1.userEdit(1, 2, "02"), EditOutcome::Accepted);
    EXPECT_EQ(w->log, Log{"itemchanged:02"});
    EXPECT_EQ(w->dw_1.getItemString(1, "item_3").toString(), " ");
}

// Showing or hiding objects keeps what is being typed; new columns end it.
TEST_F(DwControl, VisibilityChangeKeepsThePendingEdit) {
    w->dw_1.userSetCurrent(1, 2);
    w->dw_1.userEditChange(1, 2, "半截");
    EXPECT_EQ(w->dw_1.setObjectVisible("amount", false), 1);
    EXPECT_EQ(w->dw_1.modify("item_4.visible=0"), "");
    EXPECT_TRUE(w->dw_1.editing());
    EXPECT_EQ(w->dw_1.getText(), "半截");
    std::string err;
    ASSERT_EQ(w->dw_1.create(kForm, &err), 1) << err;
    EXPECT_FALSE(w->dw_1.editing());
}

// A script moving the current item (SetRow, SetColumn) ends the edit of the item being typed
// into, as AcceptText does: the text reaches its own item through itemchanged, once.
TEST_F(DwControl, AScriptsMoveEndsThePendingEdit) {
    w->dw_1.userSetCurrent(1, 2);
    w->dw_1.userEditChange(1, 2, "新名");
    w->log.clear();
    EXPECT_EQ(w->dw_1.setRow(2), 1);
    EXPECT_EQ(w->log, (Log{"itemchanged:1:item_3:新名", "rowfocuschanged:2"}));
    EXPECT_FALSE(w->dw_1.editing());
    EXPECT_EQ(w->dw_1.getItemString(1, "item_3").toString(), "新名");

    // Refused, the text goes with the move (its refusal was shown) and the item keeps its value.
    w->answer = 1;
    w->dw_1.userEditChange(2, 2, "另名");
    EXPECT_EQ(w->dw_1.setColumn(3), 1);
    EXPECT_FALSE(w->dw_1.editing());
    EXPECT_TRUE(w->dw_1.getItemString(2, "item_3").isNull());
}

// An editable drop-down takes the name of an item for its code: the name Ctrl+Z brings back
// goes in as the code the row held; a text no item has goes in as typed.
TEST_F(DwControl, AnEditableDropDownTakesAnItemsNameForItsCode) {
    std::string err;
    ASSERT_EQ(w->dw_1.create(R"yaml(
style: grid
columns:
  - {name: item_dqdm, type: char(3), caption: 登记单位, taborder: 10,
     edit: {ddlb: {items: [{display: 省科技厅, code: A01}, {display: 市科技局, code: B02}], allow_edit: true}}}
)yaml",
                             &err),
              1)
        << err;
    w->dw_1.insertRow(0);
    w->dw_1.setItem(1, 1, rt::Value("A01"));
    w->dw_1.userSetCurrent(1, 1);
    w->dw_1.userEditChange(1, 1, "省厅");
    EXPECT_TRUE(w->dw_1.userKey(Key::Undo));
    EXPECT_EQ(w->dw_1.editText(), "省科技厅");
    w->log.clear();
    EXPECT_EQ(w->dw_1.acceptEdit(), EditOutcome::Accepted);
    EXPECT_EQ(w->log, Log{"itemchanged:1:item_dqdm:A01"});
    EXPECT_EQ(w->dw_1.getItemString(1, 1).toString(), "A01");
    EXPECT_EQ(w->dw_1.userEdit(1, 1, "市科技局"), EditOutcome::Accepted);
    EXPECT_EQ(w->dw_1.getItemString(1, 1).toString(), "B02");
    EXPECT_EQ(w->dw_1.userEdit(1, 1, "C3"), EditOutcome::Accepted);
    EXPECT_EQ(w->dw_1.getItemString(1, 1).toString(), "C3");
    EXPECT_FALSE(w->dw_1.userKey(Key::Undo));  // no edit open: nothing to bring back
}

TEST_F(DwControl, RowFocusEventsAndRefusal) {
    w->dw_1.userSetCurrent(1, 1);
    w->log.clear();
    w->dw_1.userClickItem(2, 1);
    EXPECT_EQ(w->log, Log{"rowfocuschanged:2"});
    w->keepRow = true;
    w->dw_1.userKey(Key::Up);
    EXPECT_EQ(w->dw_1.getRow(), 2);
    w->keepRow = false;
    w->dw_1.setRow(1);  // a script's SetRow is followed too
    EXPECT_EQ(w->log.back(), "rowfocuschanged:1");
    int clicks = 0;
    w->dw_1.clicked = [&](long row, const std::string&) {
        ++clicks;
        return row == 2 ? 1 : 0;  // 1: the click does not move the focus
    };
    w->dw_1.userClickItem(2, 1);
    EXPECT_EQ(w->dw_1.getRow(), 1);
    EXPECT_EQ(clicks, 1);
}

// A script's TriggerEvent passes no item, whatever row is current.
TEST_F(DwControl, TriggeredClickPassesRowZero) {
    w->dw_1.setRow(2);
    Log seen;
    w->dw_1.clicked = [&](long row, const std::string& col) {
        seen.push_back("clicked:" + std::to_string(row) + ":" + col);
        return 0;
    };
    w->dw_1.doubleclicked = [&](long row, const std::string& col) {
        seen.push_back("doubleclicked:" + std::to_string(row) + ":" + col);
        return 0;
    };
    EXPECT_EQ(w->dw_1.triggerEvent("clicked"), 1);
    EXPECT_EQ(w->dw_1.triggerEvent("doubleclicked"), 1);
    w->dw_1.userClickItem(1, 2);
    EXPECT_EQ(seen, (Log{"clicked:0:", "doubleclicked:0:", "clicked:1:item_3"}));
    EXPECT_EQ(w->dw_1.getRow(), 1);
}

TEST_F(DwControl, EnterMovesAcrossItemsThenRowsThenControls) {
    w->setEnterAsTab(true);
    w->dw_1.setFocus();
    w->dw_1.userSetCurrent(1, 1);
    Log visited;
    for (int i = 0; i < 6; ++i) {
        w->userKey(Key::Enter);
        if (w->focused() == &w->dw_1)
            visited.push_back(std::to_string(w->dw_1.getRow()) + w->dw_1.getColumnName());
        else
            visited.push_back(w->focused()->name());
    }
    // the protected column is passed over; after the last item the next control takes the focus
    EXPECT_EQ(visited, (Log{"1item_3", "1amount", "2item_4", "2item_3", "2amount", "dw_2"}));
}

TEST_F(DwControl, DragRowsFromOneControlToTheOther) {
    w->dw_1.dragAuto = true;
    w->dw_2.dragdrop = [&](Control& source, long row, const std::string&) {
        auto& from = dynamic_cast<DataWindowControl&>(source);
        from.rowsCopy(from.getRow(), from.getRow(), rt::dw::Buffer::Primary, w->dw_2, row + 1,
                      rt::dw::Buffer::Primary);
        w->log.push_back("drop:" + source.name());
    };
    w->dw_1.userDragStart(1);
    EXPECT_EQ(DataWindowControl::draggedObject(), &w->dw_1);
    w->dw_2.userDrop(0, 0);
    EXPECT_EQ(DataWindowControl::draggedObject(), nullptr);
    EXPECT_EQ(w->log.back(), "drop:dw_1");
    ASSERT_EQ(w->dw_2.rowCount(), 1);
    EXPECT_EQ(w->dw_2.getItemString(1, "item_4").toString(), "2020A");
    w->dw_2.userDrop(0, 0);  // nothing dragged: nothing happens
    EXPECT_EQ(w->dw_2.rowCount(), 1);
    w->dw_1.setRowFocusIndicator(RowFocusIndicator::Hand);
    EXPECT_EQ(w->dw_1.rowFocusIndicator(), RowFocusIndicator::Hand);
}

TEST_F(DwControl, ButtonAndPointerScriptsDragTheSelectedRows) {
    // The pickers' pattern: the press sets a flag, the first movement begins the drag, the
    // other list takes the rows on release; a release over the list itself moves nothing.
    bool pressed = false;
    for (DataWindowControl* d : {&w->dw_1, &w->dw_2}) {
        d->mousedown = [&] { pressed = true; };
        d->mouseup = [&] { pressed = false; };
        d->mousemove = [&, d] {
            if (pressed && d->rowCount() > 0) d->drag(DragMode::Begin);
        };
        d->dragdrop = [&, d](Control& source, long, const std::string&) {
            auto* from = dynamic_cast<DataWindowControl*>(&source);
            if (!from || from == d) return;
            long row = from->getSelectedRow(0);
            if (row)
                from->rowsMove(row, row, rt::dw::Buffer::Primary, *d, d->rowCount() + 1,
                               rt::dw::Buffer::Primary);
        };
    }
    w->dw_1.selectRow(1, true);
    w->dw_1.userMouse(Mouse::Move);  // no press yet: no drag
    EXPECT_EQ(Control::draggedObject(), nullptr);
    w->dw_1.userMouse(Mouse::Down);
    w->dw_1.userMouse(Mouse::Move);
    EXPECT_EQ(Control::draggedObject(), &w->dw_1);
    w->dw_1.userDrop(1, 1);  // released over itself
    EXPECT_EQ(w->dw_1.rowCount(), 2);
    EXPECT_EQ(Control::draggedObject(), nullptr);

    w->dw_1.userMouse(Mouse::Move);
    w->dw_2.userDrop(0, 0);
    EXPECT_EQ(w->dw_1.rowCount(), 1);
    EXPECT_EQ(w->dw_2.rowCount(), 1);
    EXPECT_EQ(w->dw_2.getItemString(1, "item_4").toString(), "2020A");

    w->dw_1.userMouse(Mouse::Up);
    w->dw_1.userMouse(Mouse::Move);
    Control::userDragCancel();
    EXPECT_EQ(Control::draggedObject(), nullptr);
}

// A database error shows no message of its own: the window reports its operation's failure.
TEST_F(DwControl, DatabaseErrorIsKeptNotShown) {
    const char* def =
        "style: grid\nselect: SELECT item_4 FROM t\ncolumns:\n  - {name: item_4, type: char(10)}\n";
    rt::db::Transaction tr;  // never connected
    std::string err;
    ASSERT_EQ(w->dw_2.create(def, &err), 1) << err;
    w->dw_2.setTransObject(tr);
    int seen = 0;
    w->dw_2.dbError = [&](int, const std::string&, const std::string&, rt::dw::Buffer, long) {
        return ++seen, 0;
    };
    EXPECT_EQ(w->dw_2.retrieve(), -1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(w->dw_2.lastError(), "数据库未连接");
    EXPECT_TRUE(ui.messages().empty());
}

TEST(KeyState, HeldKeysAreReported) {
    EXPECT_FALSE(keyDown(Key::Shift));
    setKeyDown(Key::Shift, true);
    EXPECT_TRUE(keyDown(Key::Shift));
    EXPECT_FALSE(keyDown(Key::Ctrl));
    setKeyDown(Key::Shift, false);
    EXPECT_FALSE(keyDown(Key::Shift));
}

}  // namespace

namespace {

TEST_F(DwControl, AProtectedColumnTakesNoTyping) {
    w->dw_1.setItem(1, "item_sjdc", rt::Value("0"));
    w->dw_1.userEditChange(1, 4, "1");
    EXPECT_FALSE(w->dw_1.editing());
    EXPECT_EQ(w->dw_1.userEdit(1, 4, "1"), EditOutcome::Rejected);
    EXPECT_EQ(w->dw_1.getItemString(1, "item_sjdc").toString(), "0");
    EXPECT_TRUE(w->log.empty());  // no itemchanged
    // protected by a script, the same
    w->dw_1.setColumnProtect("item_3", true);
    EXPECT_EQ(w->dw_1.userEdit(1, 2, "新名称"), EditOutcome::Rejected);
    EXPECT_EQ(w->dw_1.getItemString(1, "item_3").toString(), "旧名称");
}

}  // namespace
