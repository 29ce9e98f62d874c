// The standard controls of a window: buttons, texts, edits, lists, trees, tabs, pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/control.h"
#include "runtime/value.h"

namespace rt::dw {
class DataWindow;
}

namespace rt::ui {

// Colours are 0xRRGGBB.
using Color = std::uint32_t;
// The text of a disabled control is drawn in this grey, whatever colour it was given.
constexpr Color kDisabledText = 0x808080;

class CommandButton : public Control {
public:
    using Control::Control;
    ControlKind kind() const override { return ControlKind::CommandButton; }
    // Enter (default) or Escape (cancel) clicks this button.
    bool isDefault = false, isCancel = false;
};

class PictureButton : public Control {
public:
    using Control::Control;
    ControlKind kind() const override { return ControlKind::PictureButton; }
    const std::string& pictureName() const { return picture_; }
    void setPictureName(const std::string& p);
    std::string disabledName;
    bool isDefault = false, isCancel = false;

private:
    std::string picture_;
};

class StaticText : public Control {
public:
    using Control::Control;
    ControlKind kind() const override { return ControlKind::StaticText; }
    bool focusable() const override { return false; }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    enum class Align { Left, Center, Right };
    Align alignment = Align::Left;

private:
    Color textColor_ = 0x000000;
};

class GroupBox : public Control {
public:
    using Control::Control;
    ControlKind kind() const override { return ControlKind::GroupBox; }
    bool focusable() const override { return false; }
};

// The caret and selection in an edit's text: positions and lengths count characters, 1-based
// as the scripts have them; length 0 is the insertion point alone.
struct TextSelection {
    int start = 1, length = 0;
    // Selects within `text`, clamped to it.
    void select(const std::string& text, int start, int length);
    std::string selected(const std::string& text) const;
    // `text` with the selection replaced by `s` (inserted at the insertion point); the caret
    // then stands after `s`.
    std::string replace(const std::string& text, const std::string& s);
    // The caret after the last character.
    void toEnd(const std::string& text);
};

// What a one-line field takes of a pasted text: the text up to its first line break, with
// tabs as blanks.
std::string oneLinePaste(std::string_view pasted);

// Edits raise `modified` when the user changed the text and then pressed Enter or left the field.
class EditBase : public Control {
public:
    using Control::Control;
    std::function<void()> modified;
    int limit = 0;  // characters; 0 is no limit
    // A script's text: no `modified` follows; the caret stands after the text.
    void setText(const std::string& t) override;
    bool displayOnly = false;

    // SelectText, ReplaceText, Position, SelectedText of the scripts (TextSelection's rules).
    void selectText(int start, int length);
    // A script's ReplaceText: no `modified` follows.
    void replaceText(const std::string& s);
    int position() const { return sel_.start; }
    int selectedLength() const { return sel_.length; }
    std::string selectedText() const { return sel_.selected(text()); }
    // The front end reports the person's caret and selection.
    void userSelect(int start, int length) { selectText(start, length); }

    // The user typed: replaces the text and marks it edited.
    virtual void userType(const std::string& text);
    // The user pastes at the caret (over the selection): a one-line edit takes the text up to
    // its first line break.
    void userPaste(const std::string& text);
    virtual bool multiLine() const { return false; }
    // Enter pressed: `modified` when edited (then Enter-as-Tab or a default button). Ctrl+Z
    // brings back the text the person's typing began from.
    bool userKey(Key k) override;
    // The user leaves the field: `modified` when edited, then `losefocus`.
    void userLeave();
    bool edited() const { return edited_; }
    // The column of a DataWindow whose type holds the typed text (a text in GBK bytes): a text
    // that does not fit is refused as the person leaves the field, naming the field by the
    // column's caption and the limit; the keyboard stays in the field and `modified` waits.
    void limitBy(const dw::DataWindow& dw, std::string column);
    // Why the text does not fit that column ("" when it fits or no column limits it).
    std::string misfit() const;

protected:
    bool runStandardEvent(const std::string& event) override;
    void fireModified();

private:
    bool edited_ = false;
    const dw::DataWindow* limitDw_ = nullptr;
    std::string limitColumn_;
    std::string beforeTyping_;  // the text when the person began typing
    TextSelection sel_;
    friend class Window;
    friend class Control;
};

class SingleLineEdit : public EditBase {
public:
    using EditBase::EditBase;
    ControlKind kind() const override { return ControlKind::SingleLineEdit; }
    // A field only the program fills (display only) shows its text and takes no focus.
    bool focusable() const override { return !displayOnly && EditBase::focusable(); }
    bool password() const { return password_; }
    void setPassword(bool p);

private:
    bool password_ = false;
};

class MultiLineEdit : public EditBase {
public:
    using EditBase::EditBase;
    ControlKind kind() const override { return ControlKind::MultiLineEdit; }
    bool multiLine() const override { return true; }
};

class EditMask : public EditBase {
public:
    using EditBase::EditBase;
    ControlKind kind() const override { return ControlKind::EditMask; }
    enum class MaskType { String, Number, Date, DateTime, Decimal };
    MaskType maskType = MaskType::String;
    std::string mask;  // "####", "yyyy.mm.dd", "!!!!"
    // The text as a value of the mask type; null when it does not convert.
    Value value() const;
    // Typing that does not fit the mask is refused: '#' takes a digit, '!' a letter made upper
    // case, 'a' a letter or digit, other characters of a string mask stand for themselves; no
    // more characters than the mask has.
    void userType(const std::string& text) override;
    bool fits(const std::string& text) const;
};

class CheckBox : public Control {
public:
    using Control::Control;
    ControlKind kind() const override { return ControlKind::CheckBox; }
    bool checked() const { return checked_; }
    void setChecked(bool c);
    // A click toggles, then runs `clicked`.
    void userClick() override;

private:
    bool checked_ = false;
};

class RadioButton : public Control {
public:
    using Control::Control;
    ControlKind kind() const override { return ControlKind::RadioButton; }
    bool checked() const { return checked_; }
    void setChecked(bool c);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    // A click checks the button and clears the others of its group in the same container,
    // when `automatic`; then runs `clicked`.
    bool automatic = true;
    std::string group;
    void userClick() override;

private:
    bool checked_ = false;
    Color textColor_ = 0x000000;
};

// Items are numbered from 1; 0 means none.
class ListBase : public Control {
public:
    using Control::Control;
    bool sorted = false;
    // The Sorted property: switching it on puts the items in order at once (the selection
    // stays on its item).
    void setSorted(bool on);
    // Appends (or inserts in order when sorted); returns the item's index.
    int addItem(const std::string& item);
    // Inserts before `index`; returns the item's index.
    int insertItem(const std::string& item, int index);
    int deleteItem(int index);  // the remaining count, -1 for a bad index
    void reset();
    int totalItems() const { return static_cast<int>(items_.size()); }
    // The text of item i; "" when out of range.
    std::string itemText(int i) const;
    const std::vector<std::string>& items() const { return items_; }
    // The first item after `start` whose text begins with `text`; 0 when none.
    int findItem(const std::string& text, int start = 0) const;
    std::function<void(int index)> selectionchanged;

protected:
    virtual void itemsInserted(int index);
    virtual void itemRemoved(int index);
    // The items were put in a new order: new item i (0-based) was item from[i].
    virtual void itemsReordered(const std::vector<int>& from);
    std::vector<std::string> items_;
};

class DropDownListBox : public ListBase {
public:
    using ListBase::ListBase;
    ControlKind kind() const override { return ControlKind::DropDownListBox; }
    bool allowEdit = false;
    // Picking the item already shown runs `selectionchanged` too (for a list whose choice acts).
    bool repeatFires = false;
    // AllowEdit set by a script: the view follows.
    void setAllowEdit(bool on);
    // Selects the first item after `start` beginning with `text`; its index, 0 when none
    // (the selection is then unchanged).
    int selectItem(const std::string& text, int start = 0);
    // Selects item `index` (0 clears the selection and the text); returns it, -1 when out of range.
    int selectItem(int index);
    int selectedIndex() const { return selected_; }
    // The user picks item `index` from the list: selection, text, then `selectionchanged`.
    void userSelect(int index);
    // The user types into an editable drop-down.
    void userType(const std::string& text);
    std::function<void()> modified;

protected:
    void itemsInserted(int index) override;
    void itemRemoved(int index) override;
    void itemsReordered(const std::vector<int>& from) override;
    bool runStandardEvent(const std::string& event) override;

private:
    int selected_ = 0;
};

class DropDownPictureListBox : public DropDownListBox {
public:
    using DropDownListBox::DropDownListBox;
    ControlKind kind() const override { return ControlKind::DropDownPictureListBox; }
    // Pictures are numbered from 1 in the order added.
    int addPicture(const std::string& file);
    const std::vector<std::string>& pictures() const { return pictures_; }
    int addItem(const std::string& item, int picture);
    int insertItem(const std::string& item, int picture, int index);
    using ListBase::addItem;
    using ListBase::insertItem;
    int itemPicture(int i) const;

protected:
    void itemsInserted(int index) override;
    void itemRemoved(int index) override;
    void itemsReordered(const std::vector<int>& from) override;

private:
    std::vector<std::string> pictures_;
    std::vector<int> itemPictures_;
    int pendingPicture_ = 0;
};

class ListBox : public ListBase {
public:
    using ListBase::ListBase;
    ControlKind kind() const override { return ControlKind::ListBox; }
    bool multiSelect = false;
    bool extendedSelect = false;

    // 1 selected, 0 not, -1 out of range.
    int state(int index) const;
    int setState(int index, bool on);
    int totalSelected() const;
    // The first selected item; 0 when none.
    int selectedIndex() const;
    std::string selectedItem() const;
    // Selects one item (clearing the others in single-select).
    int selectItem(int index);
    int selectItem(const std::string& text, int start = 0);
    // The user clicks item `index`: single-select selects it alone; multi-select toggles it.
    void userSelect(int index);

    // Directory types of DirList.
    enum : unsigned {
        kFiles = 0,
        kReadOnly = 1,
        kHidden = 2,
        kSystem = 4,
        kFolders = 16,
        kArchive = 32,
        kDrives = 16384,
        kExclusive = 32768
    };
    // Fills the list with the entries matching `where` (a folder and a pattern, "/data/*.txt", or a
    // pattern alone, taken in the list's current folder): files as names, folders as "[name]"
    // (with "[..]"), the roots as "[-/-]", "[-/home/me-]", "[-/media/usb-]". Shows the folder in
    // `pathText` when given. False when the folder cannot be read.
    bool dirList(const std::string& where, unsigned type, StaticText* pathText = nullptr);
    // The selected entry as a path part: a root gives the root followed by "/" , a folder its
    // name followed by "/", a file its name. True for a folder or a root.
    bool dirSelect(std::string& selected) const;
    // The folder the last dirList listed (absolute, ending in "/").
    const std::string& currentFolder() const { return folder_; }

protected:
    void itemsInserted(int index) override;
    void itemRemoved(int index) override;
    void itemsReordered(const std::vector<int>& from) override;

private:
    std::vector<bool> states_;
    std::string folder_;
};

// The roots DirList offers in place of drives.
std::vector<std::string> driveRoots();

class TreeView : public Control {
public:
    using Control::Control;
    ControlKind kind() const override { return ControlKind::TreeView; }

    struct Item {
        long handle = 0;
        std::string label;
        Value data;
        int pictureIndex = 0, selectedPictureIndex = 0;
        bool children = false;  // shows an expander before the children are inserted
        bool expanded = false;
        bool populated = false;  // itempopulate has run
        bool bold = false;
        int level = 0;    // 1 for a root item
        long parent = 0;  // 0 for a root item
    };
    enum class Relation { Root, Child, Next, Previous, Parent, Current, FirstVisible };

    int addPicture(const std::string& file);
    const std::vector<std::string>& pictures() const { return pictures_; }

    // Handles are > 0; parent 0 inserts a root item. -1 on a bad parent.
    long insertItemLast(long parent, const std::string& label, int picture, const Value& data = Value(),
                        bool children = false);
    long insertItemFirst(long parent, const std::string& label, int picture, const Value& data = Value(),
                         bool children = false);
    long insertItemSort(long parent, const std::string& label, int picture, const Value& data = Value(),
                        bool children = false);
    // Removes the item with its subtree; 1, or -1 for a bad handle.
    int deleteItem(long handle);
    void deleteAll();
    // A copy of the item; false for a bad handle.
    bool getItem(long handle, Item& out) const;
    const Item* item(long handle) const;
    // Writes back label, data, pictures, children flag, bold.
    int setItem(long handle, const Item& in);
    // 0 when none.
    long findItem(Relation r, long handle = 0) const;
    std::vector<long> childrenOf(long handle) const;  // 0: the roots
    // Expands (running itempopulate the first time for an item with the children flag).
    int expandItem(long handle);
    int collapseItem(long handle);
    // Selects the item: selectionchanging (1 refuses), then selectionchanged.
    int selectItem(long handle);
    long currentItem() const { return current_; }
    int totalItems() const { return static_cast<int>(order_.size()); }

    std::function<void(long handle)> itempopulate;
    std::function<int(long oldHandle, long newHandle)> selectionchanging;
    std::function<void(long oldHandle, long newHandle)> selectionchanged;
    std::function<void(long handle)> itemexpanded, itemcollapsed;
    std::function<void(long handle)> treeDoubleClicked;

    void userSelect(long handle) { selectItem(handle); }
    void userExpand(long handle) { expandItem(handle); }
    void userDoubleClick(long handle);

private:
    long insertAt(long parent, const std::string& label, int picture, const Value& data, bool children,
                  int mode);
    std::vector<std::string> pictures_;
    std::map<long, Item> items_;
    std::vector<long> order_;  // roots and children, in display order (depth first)
    long next_ = 1;
    long current_ = 0;
};

class Tab;

class TabPage : public Control, public Container {
public:
    using Control::Control;
    ControlKind kind() const override { return ControlKind::TabPage; }
    Window* containerWindow() const override { return window(); }
    bool focusable() const override { return false; }
    Tab* tab() const { return tab_; }
    std::string pictureName;
    std::string powerTipText;

private:
    friend class Tab;
    Tab* tab_ = nullptr;
};

// Pages are numbered from 1.
class Tab : public Control {
public:
    using Control::Control;
    ControlKind kind() const override { return ControlKind::Tab; }
    TabPage& addPage(const std::string& name, const std::string& text);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    TabPage& page(int index) const;
    TabPage& page(const std::string& name) const;
    int indexOf(const TabPage& p) const;
    int selectedTab() const { return selected_; }
    // Selects a page: selectionchanging(old, new) may refuse with 1; then selectionchanged.
    // A hidden page cannot be selected (-1).
    int selectTab(int index);
    int selectTab(const std::string& name);
    // Shows or hides a page's tab; hiding the selected page selects the first visible one.
    void setPageVisible(int index, bool v);
    std::function<int(int oldIndex, int newIndex)> selectionchanging;
    std::function<void(int oldIndex, int newIndex)> selectionchanged;
    void userSelect(int index) { selectTab(index); }

private:
    std::vector<std::unique_ptr<TabPage>> pages_;
    int selected_ = 0;
};

class Picture : public Control {
public:
    using Control::Control;
    ControlKind kind() const override { return ControlKind::Picture; }
    bool focusable() const override { return false; }
    const std::string& pictureName() const { return picture_; }
    void setPictureName(const std::string& p);
    bool originalSize = false;

private:
    std::string picture_;
};

}  // namespace rt::ui
