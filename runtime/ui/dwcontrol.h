// The DataWindow control: a DataWindow on a window, with the events of the control and the
// edit of the current item. A database error is kept in lastError(); the windows report the
// failure of their operation themselves.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/dw/datawindow.h"
#include "runtime/ui/control.h"
#include "runtime/ui/controls.h"

namespace rt::ui {

enum class RowFocusIndicator { Off, FocusRect, Hand };

// How the user's edit of an item ended.
enum class EditOutcome {
    Accepted,       // the value is in the buffer
    Rejected,       // refused; the focus stays on the item with the text typed
    RejectedMoved,  // refused; the item shows its former value and the focus may move on
};

class DataWindowControl : public Control, public dw::DataWindow, private dw::DataWindowListener {
public:
    explicit DataWindowControl(std::string name);
    ~DataWindowControl() override;
    ControlKind kind() const override { return ControlKind::DataWindow; }

    // ---- events (column "" when none)
    std::function<int(long row, const std::string& column)> clicked;  // 1: the focus does not move
    std::function<int(long row, const std::string& column)> doubleclicked;
    std::function<int(long currentRow, long newRow)> rowfocuschanging;  // 1 keeps the row
    std::function<void(long currentRow)> rowfocuschanged;
    // 0 accept the value, 1 reject it (the focus stays), 2 reject it but let the focus move.
    std::function<int(long row, const std::string& column, const std::string& data)> itemchanged;
    // A value that does not fit the column: 0 reject with the standard message, 1 reject silently,
    // 2 accept it anyway (when it can be stored), 3 reject silently and let the focus move.
    std::function<int(long row, const std::string& column, const std::string& data)> itemerror;
    std::function<void(long row, const std::string& column, const std::string& data)> editchanged;
    std::function<void(long row, const std::string& column)> itemfocuschanged;
    std::function<void(Control& source, long row, const std::string& column)> dragdrop;

    // ---- the edit of the current item
    // The text the user is typing into the current item ("" when not editing).
    const std::string& editText() const { return editText_; }
    bool editing() const { return editing_; }
    // The pending edit was refused (its text stands, its refusal shown).
    bool refused() const { return editing_ && refused_; }
    // Its itemchanged judges the pending edit now.
    bool judging() const { return inItemChanged_; }
    // The user types: the edit text changes (editchanged), nothing reaches the buffer yet.
    // `caret` is the person's insertion point (1-based characters); 0 puts it after the text.
    void userEditChange(long row, int column, const std::string& text, int caret = 0);
    // The user typed `text` into an item and leaves it: itemerror / itemchanged decide.
    EditOutcome userEdit(long row, int column, const std::string& text);
    EditOutcome userEdit(long row, std::string_view column, const std::string& text);
    // Ends a pending edit as userEdit does (AcceptText calls it). Called inside itemchanged it
    // puts the value into the buffer without raising itemchanged again. When itemchanged
    // changed the edit text (setText) and answers 0, the new text is the value accepted.
    EditOutcome acceptEdit();

    // GetText, SetText, SelectText, ReplaceText of the current item's edit, as the scripts call
    // them. GetText: the text being typed, else the current item as its edit shows it. SetText
    // opens the edit on the current item with `text`, the caret after it; ReplaceText replaces
    // the selection (the caret, when none) and puts the caret after the new text. The buffer
    // takes the text when the edit is accepted. Without a current item they do nothing.
    std::string getText() const;
    void setText(const std::string& text) override;
    void selectText(int start, int length);
    void replaceText(const std::string& s);
    int position() const { return editSel_.start; }
    int selectedLength() const { return editSel_.length; }
    // Drops a pending edit.
    void cancelEdit();
    // The user pastes into the current item: a one-line item takes the text up to its first
    // line break.
    void userPaste(const std::string& text);
    // A freeform field of a long text or more than one line high keeps the line breaks typed.
    bool multiLineItem(int column) const;
    // A value typed into another field of the window (`typedIn`) put into an item: 1, or -1 when
    // it does not fit, with the same message as the item's own edit gives (the field and its
    // limit) and the keyboard back in `typedIn`; the item keeps its value.
    int setTypedItem(long row, std::string_view column, const std::string& text, Control& typedIn);

    // ---- moving
    // The user moves to an item: the pending edit is accepted first, rowfocuschanging may refuse.
    bool userSetCurrent(long row, int column);
    // The user clicks an item (row 0 for outside the rows): clicked, then the focus moves.
    void userClickItem(long row, int column);
    void userDoubleClickItem(long row, int column);
    void userClick() override { userClickItem(getRow(), getColumn()); }
    // Tab, Enter (with Enter-as-Tab), the arrows, Ctrl+Z (the edit's text back to the item's).
    // False when the focus should leave the control.
    bool userKey(Key k) override;
    // The next item in the tab sequence (the next row's first at the end of a row); false at the
    // very end.
    bool nextItem();
    // The item before in the tab sequence (the row before's last at the start of a row); false
    // at the very start.
    bool previousItem();
    bool userBackTab() override { return enabled() && previousItem(); }

    // Enter moves to the next item as Tab does (also when the window asks for it).
    bool enterAsTab = false;
    RowFocusIndicator rowFocusIndicator() const { return indicator_; }
    void setRowFocusIndicator(RowFocusIndicator i);

    // ---- drag and drop (drag, draggedObject, dragAuto of Control)
    // The user presses the button on a row: with dragAuto the drag begins there.
    void userDragStart(long row);
    // The drag is released over a row of this control: dragdrop runs with the dragged control.
    void userDrop(long row, int column);
    void userDrop() override { userDrop(0, 0); }

    // Columns the tab sequence visits, in order (1-based numbers).
    std::vector<int> tabColumns() const;

protected:
    bool runStandardEvent(const std::string& event) override;

private:
    void refuseMisfit(const std::string& text);
    // DataWindowListener
    void rowsInserted(long, long) override;
    void rowsDeleted(long, long) override;
    void rowsReset() override;
    void itemChanged(long, int) override;
    void currentChanged(long, int) override;
    void selectionChanged(long) override;
    void definitionChanged() override;
    void layoutChanged() override;
    void followCurrent();
    // Opens the edit on the current item with its shown text; false when there is none.
    bool openEdit();
    // An editable drop-down takes the name of one of its items for that item's code.
    std::string typedCode(int column, const std::string& text);
    // The value the edit text stands for in `column`; nullopt when it does not fit.
    std::optional<Value> editValue(int column, const std::string& text, std::string* problem = nullptr) const;

    std::string editText_;
    std::string editOrigin_;     // the item's text when the edit began
    std::string refusal_;        // the text of the last refusal shown
    bool quietRefusal_ = false;  // a script judges the refused text again
    bool editing_ = false;
    long editRow_ = 0;
    int editColumn_ = 0;
    TextSelection editSel_;
    bool inItemChanged_ = false;  // itemchanged of the edit is running
    bool committed_ = false;      // AcceptText inside it put the value into the buffer
    bool refused_ = false;        // the pending edit was refused: it goes when the current item moves
    long lastRow_ = 0;
    int lastColumn_ = 0;
    RowFocusIndicator indicator_ = RowFocusIndicator::Off;
};

}  // namespace rt::ui
