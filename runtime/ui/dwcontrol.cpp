/*
 * Runs the edit of one data window item at a time, from typing to storing the value, and moves the
 * current row and column for keys, clicks and drags. Typing fills a shared edit state (row,
 * column, text, refusal flag) that stays apart from the buffer until acceptEdit converts the text,
 * lets the script's handlers judge it and calls setItem. Moves by key or click accept the open
 * edit first, and a Rejected outcome keeps the user on the item. The control also listens to its
 * own buffer, so changes made by scripts close or accept the edit and raise the focus events.
 */
#include "runtime/ui/dwcontrol.h"

#include <algorithm>
#include <utility>

#include "runtime/gbk.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "runtime/ui/window.h"

namespace rt::ui {

DataWindowControl::DataWindowControl(std::string name) : Control(std::move(name)) {
    setTabOrder(0);
    // The control is its own listener, so the destructor has to take it off the list again.
    addListener(this);
    // A refused text, unchanged since, is judged again without showing the same refusal twice;
    // the refusal is the reason of a failed update.
    acceptTextHandler = [this] {
        // The quiet flag is set only for this one call, and only when the open edit already stands
        // refused. Any outcome but Accepted gives -1, even RejectedMoved, where the edit has been
        // dropped.
        quietRefusal_ = refused();
        const EditOutcome out = acceptEdit();
        quietRefusal_ = false;
        if (out == EditOutcome::Accepted) return 1;
        setLastError(refused() ? refusal_ : std::string());
        return -1;
    };
}

DataWindowControl::~DataWindowControl() { removeListener(this); }

void DataWindowControl::setRowFocusIndicator(RowFocusIndicator i) {
    if (assignChanged(indicator_, i)) notify(Prop::State);
}

// The edit.

namespace {

// A protected column takes no typing.
bool isProtected(const dw::DataWindow& dw, int column) {
    const auto& cols = dw.definition().columns;
    return column >= 1 && column <= static_cast<int>(cols.size()) &&
           cols[static_cast<size_t>(column - 1)].protect;
}

}  // namespace

// Takes each change of the text while the user types; nothing reaches the buffer here. Moving to
// another item goes through userSetCurrent, which can refuse, and then the new text is dropped.
void DataWindowControl::userEditChange(long row, int column, const std::string& text, int caret) {
    if (!acceptsInput()) return;
    ScriptScope s;
    // Typing into the current item too gives the control the keyboard.
    if (window() && window()->focused() != this) window()->setFocusTo(this);
    if ((row != getRow() || column != getColumn()) && !userSetCurrent(row, column)) return;
    if (isProtected(*this, column)) return;
    // The starting text is kept only when an edit begins on this item, so later keystrokes do not
    // overwrite it and Undo can go back to what was there before typing.
    if (!editing_ || editRow_ != row || editColumn_ != column)
        editOrigin_ = row <= rowCount() ? getItemDisplay(row, column) : std::string();
    editing_ = true;
    // New text has not been judged yet, so the old refusal goes and the next misfit shows its
    // message again.
    refused_ = false;
    refusal_.clear();
    editRow_ = row;
    editColumn_ = column;
    editText_ = text;
    // A caret of 0 or less means the position is not given, and the caret goes behind the text.
    if (caret > 0)
        editSel_.select(text, caret, 0);
    else
        editSel_.toEnd(text);
    if (editchanged) editchanged(row, columnName(column), text);
}

// Enters a whole text and accepts it in one step, without raising editchanged. The outcome is that
// of acceptEdit, or Rejected when the item is protected or cannot be made current.
EditOutcome DataWindowControl::userEdit(long row, int column, const std::string& text) {
    ScriptScope s;
    if (!editing_ || editRow_ != row || editColumn_ != column) {
        if ((row != getRow() || column != getColumn()) && !userSetCurrent(row, column))
            return EditOutcome::Rejected;
    }
    if (isProtected(*this, column)) return EditOutcome::Rejected;
    editing_ = true;
    refused_ = false;
    refusal_.clear();
    editRow_ = row;
    editColumn_ = column;
    editText_ = text;
    editSel_.toEnd(text);
    return acceptEdit();
}

EditOutcome DataWindowControl::userEdit(long row, std::string_view column, const std::string& text) {
    return userEdit(row, columnNumber(column), text);
}

// Drops the typed text without touching the buffer; the notice makes the views show the stored
// item again. It also ends edits whose row is gone or whose script answered to discard the text.
void DataWindowControl::cancelEdit() {
    editing_ = false;
    refused_ = false;
    refusal_.clear();
    editText_.clear();
    notify(Prop::Data);
}

void DataWindowControl::userPaste(const std::string& text) {
    const long row = getRow();
    const int column = getColumn();
    if (row < 1 || column < 1 || column > columnCount()) return;
    // With an edit open the paste goes behind the typed text: "ab" and a paste of "cd" give
    // "abcd". With none open the paste replaces the item's whole text.
    const std::string now = editing_ ? editText_ : std::string();
    userEditChange(row, column, now + (multiLineItem(column) ? text : oneLinePaste(text)));
}

bool DataWindowControl::multiLineItem(int column) const {
    if (!hasDefinition() || column < 1 || column > columnCount()) return false;
    const dw::ColumnDef& c = definition().columns[static_cast<std::size_t>(column - 1)];
    return definition().style == dw::Style::Freeform &&
           (c.type.kind == dw::ColumnType::LongVarchar || c.geometry.height > 40);
}

// Turns a typed display name into its code for drop-down columns that allow typing. A text that
// matches nothing comes back unchanged and is judged like any other input. The column must be
// valid, as it is not checked here.
std::string DataWindowControl::typedCode(int column, const std::string& text) {
    const dw::ColumnDef& c = definition().columns[static_cast<std::size_t>(column - 1)];
    if (!c.edit.allowEdit) return text;
    std::vector<std::pair<std::string, std::string>> items;  // code, name
    if (c.edit.kind == dw::EditStyle::DropDownList) {
        for (const auto& it : c.edit.items) items.emplace_back(it.code, it.display);
    } else if (c.edit.kind == dw::EditStyle::DropDownDW) {
        if (dw::DataWindow* child = getChild(c.name)) {
            const int data = child->columnNumber(c.edit.dataColumn);
            const int shown = child->columnNumber(c.edit.displayColumn);
            // Without a data column in the child the list stays empty; without a display column
            // the data column serves as the name too.
            for (long r = 1; data > 0 && r <= child->rowCount(); ++r)
                items.emplace_back(child->getItem(r, data).toString(),
                                   child->getItem(r, shown > 0 ? shown : data).toString());
        }
    }
    // All codes are tried before any name. With the items 1 = "Open" and 2 = "1", typing "1" stays
    // code 1, though it is also the name of code 2.
    for (const auto& [code, name] : items)
        if (code == text) return text;
    for (const auto& [code, name] : items)
        if (name == text) return code;
    return text;
}

std::string DataWindowControl::getText() const {
    if (editing_) return editText_;
    const long row = getRow();
    const int column = getColumn();
    if (row < 1 || row > rowCount() || column < 1 || column > columnCount()) return "";
    return getItemDisplay(row, column);
}

// Opens an edit on the current item for the script's text functions, or keeps the one already
// open. Returns false when there is no current item, and the callers then do nothing.
bool DataWindowControl::openEdit() {
    if (editing_) return true;
    const long row = getRow();
    const int column = getColumn();
    if (row < 1 || row > rowCount() || column < 1 || column > columnCount()) return false;
    // Has to run before editing_ is set: getText returns the edit's text once an edit is open,
    // which here would be a leftover instead of the item's display text.
    editText_ = getText();
    editing_ = true;
    editRow_ = row;
    editColumn_ = column;
    editSel_.toEnd(editText_);
    return true;
}

void DataWindowControl::setText(const std::string& text) {
    if (!openEdit()) return;
    editText_ = text;
    editSel_.toEnd(text);
    notify(Prop::Text);
}

void DataWindowControl::selectText(int start, int length) {
    if (!openEdit()) return;
    editSel_.select(editText_, start, length);
    notify(Prop::Text);
}

void DataWindowControl::replaceText(const std::string& s) {
    if (!openEdit()) return;
    editText_ = editSel_.replace(editText_, s);
    notify(Prop::Text);
}

// Converts text to the column's type; no value means it does not fit, and problem then may hold
// the reason. The column must be within 1 to the column count, since it indexes the definition
// directly.
std::optional<Value> DataWindowControl::editValue(int column, const std::string& text,
                                                  std::string* problem) const {
    const dw::ColumnDef& def = definition().columns[static_cast<std::size_t>(column - 1)];
    // An empty text is null; a text longer than the column (in GBK bytes), a number beyond its
    // digits and an impossible date do not fit.
    if (text.empty() && !def.type.isText()) return Value::null(def.type.valueType());
    return dw::coerceFitting(Value(text), def.type, problem);
}

// Shows the refusal and remembers it for acceptTextHandler. In quiet mode only the very same
// message is held back; a different reason is still shown.
void DataWindowControl::refuseMisfit(const std::string& text) {
    if (quietRefusal_ && text == refusal_) return;
    refusal_ = text;
    messageBox("数据窗口错误", text, Icon::Exclamation, Buttons::Ok, 1);
}

int DataWindowControl::setTypedItem(long row, std::string_view column, const std::string& text,
                                    Control& typedIn) {
    if (setItem(row, column, Value(text)) == 1) return 1;
    refuseMisfit(lastError() + "。");
    typedIn.setFocus();
    return -1;
}

// Judges the open edit and stores it. Rejected keeps the user on the item, RejectedMoved drops the
// text but lets a move go on, and Accepted also covers the case of no open edit.
EditOutcome DataWindowControl::acceptEdit() {
    if (!editing_) return EditOutcome::Accepted;
    ScriptScope s;
    // Copies are needed because the handlers called below can change or close the edit.
    const long row = editRow_;
    const int column = editColumn_;
    const std::string typed = editText_;
    const std::string col = columnName(column);
    // The item has gone while the edit was open, so there is nowhere to store the text. It counts
    // as accepted, or the user could not move away.
    if (row < 1 || row > rowCount() || column < 1 || column > columnCount()) {
        cancelEdit();
        return EditOutcome::Accepted;
    }
    const std::string text = typedCode(column, typed);
    const dw::ColumnDef& def = definition().columns[static_cast<std::size_t>(column - 1)];

    if (inItemChanged_) {
        // AcceptText inside itemchanged: the text goes in without raising the event again.
        std::optional<Value> v = editValue(column, text);
        if (!v || setItem(row, column, *v) != 1) return EditOutcome::Rejected;
        // Tells the outer acceptEdit, still waiting for its itemchanged handler, that the value is
        // stored and must not be set a second time.
        committed_ = true;
        editing_ = false;
        editText_.clear();
        return EditOutcome::Accepted;
    }

    std::string problem;
    std::optional<Value> value = editValue(column, text, &problem);
    auto refuse = [&](bool showMessage, bool mayMove) {
        if (showMessage)
            refuseMisfit(problem.empty() ? "输入的数据不符合“" + fieldLabel(column) + "”的要求：" + text
                                         : misfitText(column, Value(text), problem) + "。");
        if (mayMove) {
            cancelEdit();
            return EditOutcome::RejectedMoved;
        }
        // The itemerror handler may have closed the edit, and without an open edit there is
        // nothing to mark as refused.
        refused_ = editing_;
        return EditOutcome::Rejected;
    };
    // Lets the itemerror handler choose what happens to a misfit. An empty result means go on with
    // the text as typed; otherwise the outcome is final. Without a handler the message is shown
    // and the edit stays open.
    auto itemError = [&]() -> std::optional<EditOutcome> {
        int r = itemerror ? itemerror(row, col, text) : 0;
        switch (r) {
            case 1:
                return refuse(false, false);
            case 2:
                return std::nullopt;  // accept as typed
            case 3:
                return refuse(false, true);
            default:
                return refuse(true, false);
        }
    };

    if (!value) {
        if (auto out = itemError()) return *out;
        value = Value(text);
    }
    int answer = 0;
    if (itemchanged) {
        // The destructor clears the flag even if the handler throws; left set, it would make every
        // later accept skip itemchanged.
        struct Running {
            DataWindowControl& c;
            explicit Running(DataWindowControl& c) : c(c) { c.inItemChanged_ = true, c.committed_ = false; }
            ~Running() { c.inItemChanged_ = false; }
        } running(*this);
        answer = itemchanged(row, col, text);
    }
    // Read and cleared at once, so a nested accept counts for this call only.
    const bool committed = std::exchange(committed_, false);
    if (answer == 1) {
        refused_ = editing_;
        return EditOutcome::Rejected;
    }
    // Answer 2 discards the text and keeps the stored value, yet lets the focus leave; answer 1
    // above holds the user on the item with the text intact.
    if (answer == 2) {
        cancelEdit();
        return EditOutcome::RejectedMoved;
    }
    if (committed || row > rowCount()) {  // AcceptText took the value, or the script removed the row
        if (editing_) cancelEdit();
        return EditOutcome::Accepted;
    }
    // If the user typed "5" and the handler called setText("12"), the item gets 12. The new text
    // is converted but itemchanged is not asked about it again.
    if (editing_ && editRow_ == row && editColumn_ == column && editText_ != typed) {
        // the script's SetText gives the value
        value = editValue(column, typedCode(column, editText_));
        if (!value) {
            refused_ = true;
            return EditOutcome::Rejected;
        }
    }
    // The buffer refuses what does not fit (a text longer than the column).
    if (setItem(row, column, *value) != 1) {
        if (auto out = itemError()) return *out;
        cancelEdit();
        return EditOutcome::Rejected;
    }
    editing_ = false;
    editText_.clear();
    return EditOutcome::Accepted;
}

// Moving.

bool DataWindowControl::userSetCurrent(long row, int column) {
    ScriptScope s;
    if (editing_ && (row != editRow_ || column != editColumn_)) {
        if (acceptEdit() == EditOutcome::Rejected) return false;
    }
    if (window() && window()->focused() != this) window()->setFocusTo(this);
    if (row != getRow() && row >= 1 && row <= rowCount()) {
        if (rowfocuschanging && rowfocuschanging(getRow(), row) == 1) return false;
        if (setRow(row) != 1) return false;
    }
    if (column >= 1 && column != getColumn()) setColumn(column);
    return true;
}

void DataWindowControl::userClickItem(long row, int column) {
    if (!acceptsInput()) return;
    ScriptScope s;
    // The edit is settled before the clicked handler runs, so the script sees the stored value,
    // and a refused text stops the click altogether.
    if (editing_ && (row != editRow_ || column != editColumn_) && acceptEdit() == EditOutcome::Rejected)
        return;
    if (window() && window()->focused() != this) window()->setFocusTo(this);
    int r = clicked ? clicked(row, columnName(column)) : 0;
    if (r == 1 || row < 1) return;
    userSetCurrent(row, column);
    // A click on a check box that takes input toggles it.
    if (column < 1 || column > columnCount() || getRow() != row || getColumn() != column) return;
    const rt::dw::EditStyle& edit = definition().columns[static_cast<std::size_t>(column - 1)].edit;
    const std::vector<int> takes = tabColumns();
    if (edit.kind != rt::dw::EditStyle::CheckBox ||
        std::find(takes.begin(), takes.end(), column) == takes.end())
        return;
    // Anything other than the on value turns on: with on "Y" and off "N", "Y" gives "N", while "N"
    // or another value gives "Y". Going through userEdit lets itemchanged judge the toggle.
    userEdit(row, column, getItem(row, column).toString() == edit.on ? edit.off : edit.on);
}

void DataWindowControl::userDoubleClickItem(long row, int column) {
    if (!acceptsInput()) return;
    ScriptScope s;
    if (doubleclicked) doubleclicked(row, columnName(column));
}

// Lists the visible, unprotected columns in tab sequence, numbered from 1. Once one column has a
// positive tab order, those without are left out: orders 20, 0, 10 give columns 3, 1. With no
// positive order at all, definition order applies.
std::vector<int> DataWindowControl::tabColumns() const {
    std::vector<std::pair<int, int>> ordered;  // tab order, column
    const auto& cols = definition().columns;
    bool anyOrder = false;
    for (auto& c : cols) anyOrder |= c.tabOrder > 0;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const auto& c = cols[i];
        if (!c.visible || c.protect) continue;
        if (anyOrder && c.tabOrder <= 0) continue;
        ordered.emplace_back(anyOrder ? c.tabOrder : static_cast<int>(i), static_cast<int>(i + 1));
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<int> out;
    for (auto& [o, c] : ordered) out.push_back(c);
    return out;
}

// Moves to the next tab column, wrapping to the first column of the next row. False means there is
// nowhere further to go; a refused move still returns true, so the key counts as used.
bool DataWindowControl::nextItem() {
    ScriptScope s;
    if (editing_) {
        EditOutcome o = acceptEdit();
        if (o == EditOutcome::Rejected) return true;  // stays on the item
    }
    auto seq = tabColumns();
    if (seq.empty() || rowCount() == 0) return false;
    auto it = std::find(seq.begin(), seq.end(), getColumn());
    // With the sequence 2, 3, 5, column 3 leads to 5, and 5 leads to column 2 of the next row. A
    // current column outside the sequence goes to its first column in the same row.
    if (it != seq.end() && it + 1 != seq.end()) return userSetCurrent(getRow(), *(it + 1)) || true;
    if (it == seq.end()) return userSetCurrent(std::max(getRow(), 1L), seq.front()) || true;
    if (getRow() < rowCount()) return userSetCurrent(getRow() + 1, seq.front()) || true;
    return false;
}

bool DataWindowControl::previousItem() {
    ScriptScope s;
    if (editing_) {
        EditOutcome o = acceptEdit();
        if (o == EditOutcome::Rejected) return true;
    }
    auto seq = tabColumns();
    if (seq.empty() || rowCount() == 0) return false;
    auto it = std::find(seq.begin(), seq.end(), getColumn());
    if (it == seq.end()) return userSetCurrent(std::max(getRow(), 1L), seq.back()) || true;
    if (it != seq.begin()) return userSetCurrent(getRow(), *(it - 1)) || true;
    if (getRow() > 1) return userSetCurrent(getRow() - 1, seq.back()) || true;
    return false;
}

bool DataWindowControl::userKey(Key k) {
    if (!enabled()) return false;
    ScriptScope s;
    if (Control::userKey(k)) return true;
    bool enterTabs = enterAsTab || (window() && window()->enterAsTab());
    switch (k) {
        case Key::Tab:
            return nextItem();
        case Key::Enter:
            if (enterTabs) return nextItem();
            // Enter accepts the text but still returns false, so the key is left for the caller to
            // handle as well.
            if (editing_) acceptEdit();
            return false;
        case Key::Down:
            if (getRow() < rowCount()) userSetCurrent(getRow() + 1, getColumn());
            return true;
        case Key::Up:
            if (getRow() > 1) userSetCurrent(getRow() - 1, getColumn());
            return true;
        case Key::Undo:
            if (!editing_) return false;
            // Undo puts the starting text back as if typed: the edit stays open and editchanged is
            // raised.
            userEditChange(editRow_, editColumn_, editOrigin_);
            return true;
        default:
            return false;
    }
}

bool DataWindowControl::runStandardEvent(const std::string& event) {
    ScriptScope s;
    // A script's trigger passes no item: row 0, no column.
    if (event == "clicked") {
        if (clicked) clicked(0, "");
        return true;
    }
    if (event == "doubleclicked") {
        if (doubleclicked) doubleclicked(0, "");
        return true;
    }
    if (event == "rowfocuschanged") {
        if (rowfocuschanged) rowfocuschanged(getRow());
        return true;
    }
    if (event == "itemfocuschanged") {
        if (itemfocuschanged) itemfocuschanged(getRow(), getColumnName());
        return true;
    }
    return Control::runStandardEvent(event);
}

// Drag and drop.

void DataWindowControl::userDragStart(long row) {
    if (!dragAuto || !acceptsInput()) return;
    ScriptScope s;
    if (row >= 1 && row <= rowCount()) userSetCurrent(row, getColumn());
    drag(DragMode::Begin);
}

void DataWindowControl::userDrop(long row, int column) {
    Control* source = draggedObject();
    if (!source) return;
    // The source is fetched before the drag is ended, and the script's handler runs only after
    // that.
    userDragCancel();
    ScriptScope s;
    if (dragdrop) dragdrop(*source, row, columnName(column));
}

// The buffer's notices: keep the views and the row focus events in step.

void DataWindowControl::followCurrent() {
    long row = getRow();
    int column = getColumn();
    if (editing_ && (editRow_ > rowCount())) cancelEdit();
    // A refused edit is gone once a script moves the current item away from it.
    if (editing_ && refused_ && (row != editRow_ || column != editColumn_)) cancelEdit();
    if (row == lastRow_ && column == lastColumn_) return;
    bool rowMoved = row != lastRow_;
    // Stored before the handlers run, so a handler that leads back here finds no change and does
    // not raise the same events again.
    lastRow_ = row;
    lastColumn_ = column;
    notify(Prop::Selection);
    ScriptScope s;
    if (rowMoved && rowfocuschanged) rowfocuschanged(row);
    if (itemfocuschanged && row > 0) itemfocuschanged(row, columnName(column));
}

void DataWindowControl::rowsInserted(long, long) {
    notify(Prop::Items);
    followCurrent();
}

void DataWindowControl::rowsDeleted(long, long) {
    notify(Prop::Items);
    followCurrent();
}

void DataWindowControl::rowsReset() {
    if (editing_) cancelEdit();
    notify(Prop::Items);
    followCurrent();
}

// Also reached when acceptEdit stores its own value, so the edit may already be closed when
// setItem returns there.
void DataWindowControl::itemChanged(long row, int column) {
    if (editing_ && row == editRow_ && column == editColumn_) {
        // a script set the item being edited: the edit shows the new value
        editing_ = false;
        editText_.clear();
    }
    notify(Prop::Data);
}

void DataWindowControl::currentChanged(long, int) {
    // A script moving the current item away from the text being typed ends that edit as
    // AcceptText does: the text goes into its item (itemchanged judges it) before anything else.
    if (editing_ && !refused_ && !inItemChanged_ && (getRow() != editRow_ || getColumn() != editColumn_))
        acceptEdit();
    followCurrent();
}

void DataWindowControl::selectionChanged(long) { notify(Prop::Selection); }

void DataWindowControl::definitionChanged() {
    // The edit refers to its column by number, which may mean another column, or none, in the new
    // definition.
    cancelEdit();
    notify(Prop::State);
}

// Visibility, texts, geometry: the edit stays open.
void DataWindowControl::layoutChanged() { notify(Prop::State); }

}  // namespace rt::ui
