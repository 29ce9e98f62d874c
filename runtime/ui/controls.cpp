/*
 * Implements the behaviour of the window controls in two layers: setters change state and call
 * notify, while the user... methods take a person's input, go through those setters or the same
 * fields, and then run the script's handlers. A handler that reports a change runs after the state
 * is stored, so it reads the new value; trees and tabs also ask a selectionchanging handler first,
 * which can refuse. Edits share one caret model that counts characters and is mapped onto UTF-8
 * bytes by charOffsets. Lists keep their texts in items_, and subclasses hold selection, flags or
 * pictures beside them, kept in step by three hooks that run once items_ has changed.
 */
#include "runtime/ui/controls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "runtime/ui/window.h"

namespace fs = std::filesystem;

namespace rt::ui {

namespace {

template <class F, class... A>
void fire(const F& f, A&&... args) {
    // An unset handler returns before the scope is opened, so firing an event nobody handles has
    // no effect.
    if (!f) return;
    ScriptScope s;
    f(std::forward<A>(args)...);
}

// Offsets of the code points of a UTF-8 text, with text.size() at the end.
std::vector<std::size_t> charOffsets(const std::string& t) {
    // The result has one entry more than there are characters: "a中" gives 0, 1, 4, so size minus
    // one is the count, and off[i] to off[i + 1] bounds character i. An empty text gives the
    // single entry 0.
    std::vector<std::size_t> off;
    for (std::size_t i = 0; i < t.size(); i += gbk::utf8SeqLen(t, i)) off.push_back(i);
    off.push_back(t.size());
    return off;
}

// The sort key of a list item: GBK bytes (pinyin order for the common characters), with
// Latin letters compared without case.
std::string sortKey(const std::string& s) {
    // A text that has no GBK form is keyed by its own bytes, so it still gets a fixed place in the
    // order.
    std::string k = gbk::tryToGbk(s).value_or(s);
    for (std::size_t i = 0; i < k.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(k[i]);
        // A GBK trail byte can have the value of an ASCII capital, so lowering it would turn the
        // character into another one.
        if (c >= 0x81) {
            ++i;  // the trail byte of a double-byte character stays as it is
        } else if (c >= 'A' && c <= 'Z') {
            k[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return k;
}

// The raw texts break ties between equal keys: "ABC" and "abc" share a key, and the capitals then
// come first. Only identical strings count as equal, which gives the sorts and the binary search a
// definite order.
bool listLess(const std::string& a, const std::string& b) {
    std::string ka = sortKey(a), kb = sortKey(b);
    return ka != kb ? ka < kb : a < b;
}

// An empty prefix matches every text, and a text shorter than the prefix never matches.
bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

}  // namespace

void PictureButton::setPictureName(const std::string& p) {
    if (assignChanged(picture_, p)) notify(Prop::Picture);
}

void StaticText::setTextColor(Color c) {
    if (assignChanged(textColor_, c)) notify(Prop::Color);
}

// Edits.

void TextSelection::select(const std::string& text, int s, int n) {
    const int chars = static_cast<int>(charOffsets(text).size()) - 1;
    // The start may be one past the last character, which is the insertion point at the end. In a
    // text of 5 characters, selecting 10 from position 4 gives start 4 and length 5 + 1 - 4 = 2.
    start = std::clamp(s, 1, chars + 1);
    length = std::clamp(n, 0, chars + 1 - start);
}

std::string TextSelection::selected(const std::string& text) const {
    auto off = charOffsets(text);
    const int chars = static_cast<int>(off.size()) - 1;
    // The selection is stored apart from the text, so both ends are cut to the text passed in
    // before they index the offsets.
    const int a = std::min(start - 1, chars), b = std::min(start - 1 + length, chars);
    return text.substr(off[a], off[b] - off[a]);
}

std::string TextSelection::replace(const std::string& text, const std::string& s) {
    auto off = charOffsets(text);
    const int chars = static_cast<int>(off.size()) - 1;
    // Both ends are worked out before start and length are overwritten below. For "abcd" with
    // start 2, length 2 and "X", a is 1 and b is 3; the result is "aXd" and the caret moves to 3,
    // just before the "d".
    const int a = std::min(start - 1, chars), b = std::min(start - 1 + length, chars);
    start = a + 1 + static_cast<int>(charOffsets(s).size()) - 1;
    length = 0;
    return text.substr(0, off[a]) + s + text.substr(off[b]);
}

void TextSelection::toEnd(const std::string& text) {
    // The offsets number one more than the characters, which is exactly the 1-based position
    // behind the last one.
    start = static_cast<int>(charOffsets(text).size());
    length = 0;
}

void EditBase::setText(const std::string& t) {
    // Dropping the edited mark also discards a pending `modified` from earlier typing. The caret
    // is moved before the base stores the text, so it already suits the new text at that point.
    edited_ = false;
    sel_.toEnd(t);
    Control::setText(t);
    notify(Prop::Selection);
}

void EditBase::selectText(int start, int length) {
    sel_.select(text(), start, length);
    notify(Prop::Selection);
}

void EditBase::replaceText(const std::string& s) {
    // The base setter is called directly because EditBase::setText would send the caret to the end
    // and clear edited_. Typing that was waiting for its `modified` therefore still gets it.
    Control::setText(sel_.replace(text(), s));
    notify(Prop::Selection);
}

std::string oneLinePaste(std::string_view pasted) {
    // With no line break the search gives npos, and substr then takes the whole text.
    std::string line(pasted.substr(0, pasted.find_first_of("\r\n")));
    std::replace(line.begin(), line.end(), '\t', ' ');
    return line;
}

void EditBase::userPaste(const std::string& text) {
    // The merged text goes through the virtual userType, so a paste meets the same display-only
    // check, limit and mask as typing and marks the field edited.
    userType(sel_.replace(this->text(), multiLine() ? text : oneLinePaste(text)));
}

void EditBase::userType(const std::string& text) {
    if (displayOnly || !acceptsInput()) return;
    // The text is remembered only at the first change since edited_ was last cleared, so undo goes
    // back over the whole run of typing and not just the last key.
    if (!edited_) beforeTyping_ = this->text();
    std::string t = text;
    if (limit > 0) {
        auto off = charOffsets(t);
        // The limit counts characters but resize counts bytes, so the cut is made at a character's
        // offset. With limit 2, "a中b" has offsets 0, 1, 4, 5 and is cut at byte 4, leaving "a中"
        // whole.
        if (static_cast<int>(off.size()) - 1 > limit) t.resize(off[limit]);
    }
    sel_.toEnd(t);
    Control::setText(t);
    edited_ = true;
}

void EditBase::limitBy(const dw::DataWindow& dw, std::string column) {
    // Only the address is kept, so the DataWindow must outlive this edit or be replaced by another
    // call. The column is kept by name and looked up at each check, so it follows the definition
    // in force at that time.
    limitDw_ = &dw;
    limitColumn_ = std::move(column);
}

std::string EditBase::misfit() const {
    // Column numbers start at 1 here. Without a DataWindow, without a definition, or with a name
    // that yields no number, c is below 1 and the text counts as fitting.
    const int c = limitDw_ && limitDw_->hasDefinition() ? limitDw_->columnNumber(limitColumn_) : 0;
    if (c < 1) return "";
    const Value typed(text());
    const std::string problem =
        dw::fitProblem(typed, limitDw_->definition().columns[static_cast<std::size_t>(c - 1)].type);
    return problem.empty() ? "" : limitDw_->misfitText(c, typed, problem) + "。";
}

void EditBase::fireModified() {
    if (!edited_) return;
    // The fit is checked before edited_ is cleared. A refused text thus stays marked as edited,
    // and the next Enter or leave checks it again.
    if (const std::string why = misfit(); !why.empty()) {
        messageBox("数据窗口错误", why, Icon::Exclamation, Buttons::Ok, 1);
        setFocus();
        return;
    }
    // The mark is cleared before the handler runs, so a handler that leads back here does not
    // raise `modified` a second time for the same edit.
    edited_ = false;
    fire(modified);
}

bool EditBase::userKey(Key k) {
    if (Control::userKey(k)) return true;
    if (k == Key::Undo && edited_) {
        // edited_ is already set, so userType leaves beforeTyping_ alone and a repeated undo gives
        // the same text. The field stays edited, and `modified` still follows on Enter or leaving.
        userType(beforeTyping_);
        return true;
    }
    // Enter is reported as not consumed even when `modified` ran, which lets the caller go on with
    // its own handling of the key.
    if (k == Key::Enter) fireModified();
    return false;
}

void EditBase::userLeave() {
    // While the window still has this edit as its focus, the leave is handed to the window by
    // clearing the focus, and no event is raised directly here. The other branch raises the events
    // itself, both inside one scope.
    if (Window* w = window(); w && w->focused() == this) {
        w->setFocusTo(nullptr);
    } else {
        ScriptScope s;
        fireModified();
        if (losefocus) losefocus();
    }
}

bool EditBase::runStandardEvent(const std::string& event) {
    if (event == "modified") {
        // An event triggered by name runs the handler at once: neither edited_ nor the column fit
        // is consulted, and edited_ keeps its value.
        fire(modified);
        return true;
    }
    return Control::runStandardEvent(event);
}

void SingleLineEdit::setPassword(bool p) {
    if (assignChanged(password_, p)) notify(Prop::State);
}

Value EditMask::value() const {
    // The text is converted on every call, so nothing is cached that could fall out of step with
    // it.
    std::string t = text();
    switch (maskType) {
        case MaskType::String:
            return Value(t);
        case MaskType::Number:
            return Value(t).as(Type::Number);
        case MaskType::Decimal:
            return Value(t).as(Type::Decimal);
        case MaskType::Date:
            return Value(t).as(Type::Date);
        case MaskType::DateTime:
            return Value(t).as(Type::DateTime);
    }
    return Value();
}

bool EditMask::fits(const std::string& text) const {
    // Only a non-empty string mask is enforced while typing; for the number and date types any
    // text passes here, and value() does the conversion.
    if (mask.empty() || maskType != MaskType::String) return true;
    auto off = charOffsets(text);
    std::size_t n = off.size() - 1;
    // Only too long a text is refused for its length, because a shorter one may be half typed.
    // With mask "##-!", "12-" fits, while "1a" fails at its second character.
    if (n > mask.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        std::string ch = text.substr(off[i], off[i + 1] - off[i]);
        char m = mask[i];
        bool ascii = ch.size() == 1;
        unsigned char c = ascii ? static_cast<unsigned char>(ch[0]) : 0;
        switch (m) {
            case '#':
                if (!ascii || !std::isdigit(c)) return false;
                break;
            case '!':
            case '^':
                if (!ascii || !std::isalpha(c)) return false;
                break;
            case 'a':
                if (!ascii || !std::isalnum(c)) return false;
                break;
            // This position takes any single character, including one outside ASCII.
            case 'x':
                break;
            default:
                if (ch != std::string(1, m)) return false;
        }
    }
    return true;
}

void EditMask::userType(const std::string& text) {
    // A refused text returns before anything is touched, so the old text and the edited mark stay.
    if (!fits(text)) return;
    std::string t = text;
    // The check accepts letters of either case, so the case is forced here: with mask "!!^",
    // typing "abC" stores "ABc".
    if (maskType == MaskType::String)
        for (std::size_t i = 0; i < t.size() && i < mask.size(); ++i) {
            if (mask[i] == '!') t[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
            if (mask[i] == '^') t[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
        }
    EditBase::userType(t);
}

void CheckBox::setChecked(bool c) {
    if (assignChanged(checked_, c)) notify(Prop::Checked);
}

void CheckBox::userClick() {
    if (!acceptsInput()) return;
    ScriptScope s;
    if (window()) window()->setFocusTo(this);
    // The toggle comes before the handler, which can therefore read the new state from checked().
    setChecked(!checked_);
    if (clicked) clicked();
}

void RadioButton::setChecked(bool c) {
    if (assignChanged(checked_, c)) notify(Prop::Checked);
}

void RadioButton::setTextColor(Color c) {
    if (assignChanged(textColor_, c)) notify(Prop::Color);
}

void RadioButton::userClick() {
    if (!acceptsInput()) return;
    ScriptScope s;
    if (window()) window()->setFocusTo(this);
    if (automatic) {
        // Clicking a button that is already checked leaves it checked. It is set before the others
        // are cleared, so the group is not left without a checked button in between.
        setChecked(true);
        if (parent()) {
            for (auto& c : parent()->controls()) {
                auto* rb = dynamic_cast<RadioButton*>(c.get());
                // Group names are compared as plain text, so automatic buttons with an empty group
                // in the same container form one group together. Buttons that are not automatic
                // are neither cleared here nor changed by their own click.
                if (rb && rb != this && rb->automatic && rb->group == group) rb->setChecked(false);
            }
        }
    }
    if (clicked) clicked();
}

// Lists.

int ListBase::addItem(const std::string& item) {
    int index = totalItems() + 1;
    if (sorted) {
        // The binary search needs items_ to be in listLess order already. An equal item goes
        // behind those present: adding "b" to "a", "c" finds offset 1 and returns index 2.
        auto it = std::upper_bound(items_.begin(), items_.end(), item, listLess);
        index = static_cast<int>(it - items_.begin()) + 1;
    }
    items_.insert(items_.begin() + (index - 1), item);
    // The hook runs after items_ has grown and before the view is told, so the subclass's per-item
    // data matches the items when the view reads them.
    itemsInserted(index);
    notify(Prop::Items);
    return index;
}

int ListBase::insertItem(const std::string& item, int index) {
    // An index out of range means append: with 3 items, both 0 and 9 become 4. The sorted flag is
    // not consulted, so the item goes where the caller puts it.
    if (index < 1 || index > totalItems() + 1) index = totalItems() + 1;
    items_.insert(items_.begin() + (index - 1), item);
    itemsInserted(index);
    notify(Prop::Items);
    return index;
}

int ListBase::deleteItem(int index) {
    if (index < 1 || index > totalItems()) return -1;
    items_.erase(items_.begin() + (index - 1));
    // The hook gets the index the item had before removal, although items_ is already shorter by
    // then.
    itemRemoved(index);
    notify(Prop::Items);
    return totalItems();
}

void ListBase::reset() {
    while (!items_.empty()) {
        items_.pop_back();
        // Items go from the back, so the removed one's number is the new size plus one and no
        // remaining item changes its number. The view is notified once, after the loop.
        itemRemoved(static_cast<int>(items_.size()) + 1);
    }
    notify(Prop::Items);
}

std::string ListBase::itemText(int i) const {
    if (i < 1 || i > totalItems()) return "";
    return items_[i - 1];
}

int ListBase::findItem(const std::string& text, int start) const {
    // A negative start counts as 0 and the search does not wrap round. The prefix is compared byte
    // for byte, so case matters here although it does not in the sort key.
    for (int i = std::max(start, 0) + 1; i <= totalItems(); ++i)
        if (startsWith(items_[i - 1], text)) return i;
    return 0;
}

void ListBase::setSorted(bool on) {
    bool was = sorted;
    sorted = on;
    // Sorting happens only when the flag goes from off to on; setting it again leaves the present
    // order alone.
    if (!on || was) return;
    std::vector<int> from(items_.size());
    // Positions are sorted instead of the strings, so the same permutation can be passed to the
    // hook. The items "c", "a", "b" give from = 1, 2, 0. The stable sort keeps identical texts in
    // their order, so their states or pictures do not swap.
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<int>(i);
    std::stable_sort(from.begin(), from.end(),
                     [this](int a, int b) { return listLess(items_[a], items_[b]); });
    std::vector<std::string> items;
    items.reserve(items_.size());
    for (int i : from) items.push_back(items_[i]);
    items_ = std::move(items);
    itemsReordered(from);
    notify(Prop::Items);
}

// The base holds nothing per item beyond the text, so its hooks are empty. A subclass with
// parallel data overrides all three and passes on to its own base where that keeps state too.
void ListBase::itemsInserted(int) {}
void ListBase::itemRemoved(int) {}
void ListBase::itemsReordered(const std::vector<int>&) {}

namespace {
// Per-item values in the new order of the items.
template <class V>
void reorder(V& v, const std::vector<int>& from) {
    // Values that do not match the items one for one are left as they are, since the permutation
    // would index past their end.
    if (v.size() != from.size()) return;
    V out;
    out.reserve(v.size());
    for (int i : from) out.push_back(v[static_cast<size_t>(i)]);
    v = std::move(out);
}
}  // namespace

int DropDownListBox::selectItem(const std::string& text, int start) {
    int i = findItem(text, start);
    if (i == 0) return 0;
    selectItem(i);
    return i;
}

int DropDownListBox::selectItem(int index) {
    if (index < 0 || index > totalItems()) return -1;
    // This is the script's way to select: it sets index and text together but runs no handler. The
    // `selectionchanged` event is added by userSelect.
    selected_ = index;
    Control::setText(index ? items_[index - 1] : std::string());
    notify(Prop::Selection);
    return index;
}

void DropDownListBox::userSelect(int index) {
    if (!acceptsInput() || index < 1 || index > totalItems()) return;
    ScriptScope s;
    // The comparison must come first, because selectItem overwrites selected_.
    bool changed = index != selected_;
    selectItem(index);
    if ((changed || repeatFires) && selectionchanged) selectionchanged(index);
}

void DropDownListBox::setAllowEdit(bool on) {
    if (allowEdit == on) return;
    allowEdit = on;
    notify(Prop::State);
}

void DropDownListBox::userType(const std::string& text) {
    if (!allowEdit || !acceptsInput()) return;
    ScriptScope s;
    // The typed text is matched exactly against the items. Without a match no item is selected;
    // among duplicates the last one wins, since the loop does not stop early.
    selected_ = 0;
    for (int i = 1; i <= totalItems(); ++i)
        if (items_[i - 1] == text) selected_ = i;
    Control::setText(text);
    // Unlike an edit, this control raises `modified` on each call and keeps no edited mark.
    if (modified) modified();
}

void DropDownListBox::itemsInserted(int index) {
    // An insert at or before the selected item pushes it down: with item 2 selected, inserting at
    // 2 makes it 3. Since index is at least 1, a selection of 0 stays 0.
    if (selected_ >= index) ++selected_;
}

void DropDownListBox::itemRemoved(int index) {
    if (selected_ == index) {
        // Removing the selected item also clears the shown text; removing an earlier one only
        // lowers the number, so the same item stays selected.
        selected_ = 0;
        Control::setText("");
    } else if (selected_ > index) {
        --selected_;
    }
}

void DropDownListBox::itemsReordered(const std::vector<int>& from) {
    // With item 3 selected and from = 1, 2, 0, the match is at i = 1, so the selection becomes 2.
    // The break is needed because selected_ now holds the new number and must not be compared
    // again. No selection looks for -1, which never matches.
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i] == selected_ - 1) {
            selected_ = static_cast<int>(i) + 1;
            notify(Prop::Selection);
            break;
        }
}

bool DropDownListBox::runStandardEvent(const std::string& event) {
    if (event == "selectionchanged") {
        fire(selectionchanged, selected_);
        return true;
    }
    if (event == "modified") {
        fire(modified);
        return true;
    }
    return ListBase::runStandardEvent(event);
}

int DropDownPictureListBox::addPicture(const std::string& file) {
    pictures_.push_back(file);
    notify(Prop::Picture);
    return static_cast<int>(pictures_.size());
}

int DropDownPictureListBox::addItem(const std::string& item, int picture) {
    // The base class decides the position and reports it through itemsInserted, which has no
    // argument for the picture, so the number waits in this field. It goes back to 0 afterwards,
    // so that items added through the plain overloads get picture 0.
    pendingPicture_ = picture;
    int i = ListBase::addItem(item);
    pendingPicture_ = 0;
    return i;
}

int DropDownPictureListBox::insertItem(const std::string& item, int picture, int index) {
    pendingPicture_ = picture;
    int i = ListBase::insertItem(item, index);
    pendingPicture_ = 0;
    return i;
}

int DropDownPictureListBox::itemPicture(int i) const {
    if (i < 1 || i > static_cast<int>(itemPictures_.size())) return 0;
    return itemPictures_[i - 1];
}

void DropDownPictureListBox::itemsInserted(int index) {
    // itemPictures_ runs parallel to items_, so the entry goes in at the very index the item took.
    itemPictures_.insert(itemPictures_.begin() + (index - 1), pendingPicture_);
    DropDownListBox::itemsInserted(index);
}

void DropDownPictureListBox::itemRemoved(int index) {
    itemPictures_.erase(itemPictures_.begin() + (index - 1));
    DropDownListBox::itemRemoved(index);
}

void DropDownPictureListBox::itemsReordered(const std::vector<int>& from) {
    reorder(itemPictures_, from);
    DropDownListBox::itemsReordered(from);
}

// ListBox.

int ListBox::state(int index) const {
    if (index < 1 || index > totalItems()) return -1;
    return states_[index - 1] ? 1 : 0;
}

int ListBox::setState(int index, bool on) {
    if (index < 1 || index > totalItems()) return -1;
    // In single-select, switching an item on clears all the others first; switching one off
    // touches that item alone.
    if (on && !multiSelect && !extendedSelect) std::fill(states_.begin(), states_.end(), false);
    states_[index - 1] = on;
    notify(Prop::Selection);
    return 1;
}

int ListBox::totalSelected() const {
    return static_cast<int>(std::count(states_.begin(), states_.end(), true));
}

int ListBox::selectedIndex() const {
    for (int i = 0; i < totalItems(); ++i)
        if (states_[i]) return i + 1;
    return 0;
}

std::string ListBox::selectedItem() const { return itemText(selectedIndex()); }

int ListBox::selectItem(int index) {
    if (index < 0 || index > totalItems()) return -1;
    // This clears every other item even in the multi-select modes; use setState to add to a
    // selection.
    std::fill(states_.begin(), states_.end(), false);
    if (index) states_[index - 1] = true;
    notify(Prop::Selection);
    return index;
}

int ListBox::selectItem(const std::string& text, int start) {
    int i = findItem(text, start);
    if (i) selectItem(i);
    return i;
}

void ListBox::userSelect(int index) {
    if (!acceptsInput() || index < 1 || index > totalItems()) return;
    ScriptScope s;
    if (window()) window()->setFocusTo(this);
    if (multiSelect || extendedSelect)
        setState(index, !states_[index - 1]);
    else
        selectItem(index);
    if (selectionchanged) selectionchanged(index);
}

// states_ has one flag per item, and new items start unselected. The removal and reorder hooks
// below keep that pairing, which state() and selectedIndex() rely on when they index it by item.
void ListBox::itemsInserted(int index) { states_.insert(states_.begin() + (index - 1), false); }
void ListBox::itemRemoved(int index) { states_.erase(states_.begin() + (index - 1)); }
void ListBox::itemsReordered(const std::vector<int>& from) {
    reorder(states_, from);
    notify(Prop::Selection);
}

std::vector<std::string> driveRoots() {
    std::vector<std::string> roots{"/"};
    // A home that is unset, empty or "/" adds no entry, as "/" is already in the list.
    if (const char* home = std::getenv("HOME"); home && *home && std::string(home) != "/") {
        // Normalising keeps a trailing slash, so it is stripped separately: "/home/me/" becomes
        // "/home/me".
        std::string h = fs::path(home).lexically_normal().string();
        while (h.size() > 1 && h.back() == '/') h.pop_back();
        roots.push_back(h);
    }
    auto addMounts = [&](const fs::path& base, bool userLevel) {
        std::vector<std::string> found;
        for (const auto& e : files::folderEntries(base.string()))
            if (e.isFolder()) found.push_back((base / e.name).string());
        std::sort(found.begin(), found.end());
        for (auto& f : found) {
            // Desktop mounts live one level down, under the user's name.
            const char* user = std::getenv("USER");
            // The folder named after the user is replaced by the folders inside it, while the
            // other folders under the base are listed themselves. With userLevel off, a folder
            // with that name gets no special treatment.
            if (userLevel && user && fs::path(f).filename() == user) {
                std::vector<std::string> inner;
                for (const auto& e : files::folderEntries(f))
                    if (e.isFolder()) inner.push_back((fs::path(f) / e.name).string());
                std::sort(inner.begin(), inner.end());
                roots.insert(roots.end(), inner.begin(), inner.end());
            } else {
                roots.push_back(f);
            }
        }
    };
    addMounts("/media", true);
    addMounts("/mnt", false);
    return roots;
}

bool ListBox::dirList(const std::string& where, unsigned type, StaticText* pathText) {
    std::string folder, pattern;
    auto slash = where.rfind('/');
    if (slash == std::string::npos) {
        pattern = where;
    } else {
        folder = where.substr(0, slash + 1);
        pattern = where.substr(slash + 1);
    }
    // "*.*" is widened to "*" so that names without a dot match too.
    if (pattern.empty() || pattern == "*.*") pattern = "*";
    fs::path dir;
    if (!folder.empty() && folder[0] == '/') {
        dir = folder;
    } else {
        // A relative folder starts from the last listed folder, then the application's folder,
        // then the working directory. The error_code overload keeps a failed lookup of the working
        // directory from throwing.
        std::string base = folder_;
        if (base.empty()) base = app().appFolder;
        if (std::error_code cwd; base.empty()) base = fs::current_path(cwd).string() + "/";
        dir = fs::path(base) / folder;
    }
    // Normalising resolves the ".." that dirSelect hands back, so "/data/a/" joined with "../"
    // becomes "/data/".
    dir = dir.lexically_normal();
    if (!files::isFolder(dir.string())) return false;

    std::vector<std::string> files, folders;
    std::string unread;
    const auto entries = files::folderEntries(dir.string(), &unread);
    // Both failure exits come before the list is cleared, so a failed call leaves the old items
    // and current folder in place.
    if (!unread.empty()) return false;
    // Type 0 lists writable files only, kReadOnly adds the read-only ones, and kReadOnly with
    // kExclusive leaves just the read-only ones.
    bool wantReadWrite = !(type & kExclusive);
    bool wantReadOnly = (type & kReadOnly) != 0;
    bool wantHidden = (type & kHidden) != 0;
    for (const auto& e : entries) {
        const std::string& name = e.name;
        // A leading dot marks a hidden entry, and this applies to folders as well as files.
        bool hidden = !name.empty() && name[0] == '.';
        if (hidden && !wantHidden) continue;
        if (e.isFolder()) {
            // Folders are collected whatever the pattern, so the list can still be used to move
            // about when only "*.txt" is asked for.
            if (type & kFolders) folders.push_back(name);
            continue;
        }
        if (!e.isFile()) continue;
        if (!files::matchesPattern(name, pattern)) continue;
        bool readOnly = !e.writable;
        if (readOnly ? wantReadOnly : wantReadWrite) files.push_back(name);
    }
    std::sort(files.begin(), files.end(), listLess);
    std::sort(folders.begin(), folders.end(), listLess);

    // The items are written directly, without addItem and its hooks, so states_ must be rebuilt to
    // the same length below. The order is files, folders, then roots, whatever `sorted` says.
    items_.clear();
    states_.clear();
    for (auto& f : files) items_.push_back(f);
    if (type & kFolders) {
        // The root folder has no parent, so it gets no "[..]" entry.
        if (dir != dir.root_path()) items_.push_back("[..]");
        for (auto& f : folders) items_.push_back("[" + f + "]");
    }
    if (type & kDrives)
        for (auto& r : driveRoots()) items_.push_back("[-" + r + "-]");
    states_.assign(items_.size(), false);
    folder_ = dir.string();
    if (folder_.back() != '/') folder_ += '/';
    if (pathText) pathText->setText(folder_);
    notify(Prop::Items);
    return true;
}

bool ListBox::dirSelect(std::string& selected) const {
    int i = selectedIndex();
    if (i == 0) {
        selected.clear();
        return false;
    }
    const std::string& t = items_[i - 1];
    // Roots are tested before folders, since both are wrapped in square brackets. "[-/home/me-]"
    // gives "/home/me/", while "[-/-]" gives "/" and gets no second slash. The length check leaves
    // at least one character for back() to read.
    if (t.size() > 4 && startsWith(t, "[-") && t.compare(t.size() - 2, 2, "-]") == 0) {
        selected = t.substr(2, t.size() - 4);
        if (selected.back() != '/') selected += '/';
        return true;
    }
    if (t.size() > 2 && t.front() == '[' && t.back() == ']') {
        selected = t.substr(1, t.size() - 2) + "/";
        return true;
    }
    selected = t;
    return false;
}

// TreeView.

int TreeView::addPicture(const std::string& file) {
    pictures_.push_back(file);
    notify(Prop::Picture);
    return static_cast<int>(pictures_.size());
}

std::vector<long> TreeView::childrenOf(long handle) const {
    std::vector<long> out;
    // Each call scans the whole of order_ and keeps the handles with this parent, so the cost
    // grows with the tree. Children of different parents may be mixed in order_; only the order
    // within one parent matters.
    for (long h : order_) {
        auto it = items_.find(h);
        if (it != items_.end() && it->second.parent == handle) out.push_back(h);
    }
    return out;
}

long TreeView::insertAt(long parent, const std::string& label, int picture, const Value& data, bool children,
                        int mode) {
    // A bad parent is refused before a handle is taken.
    if (parent != 0 && !items_.count(parent)) return -1;
    Item it;
    it.handle = next_++;
    it.label = label;
    it.data = data;
    it.pictureIndex = it.selectedPictureIndex = picture;
    it.children = children;
    it.parent = parent;
    it.level = parent ? items_[parent].level + 1 : 1;
    // The siblings are read before the new item is stored, so it cannot be found among them.
    auto sibs = childrenOf(parent);
    long before = 0;  // insert before this sibling; 0: after the last
    if (mode == 1 && !sibs.empty()) before = sibs.front();
    // The item goes before the first sibling that sorts after it, and so behind equal labels. This
    // gives sorted children only when the siblings were in order already.
    if (mode == 2)
        for (long s : sibs)
            if (listLess(label, items_[s].label)) {
                before = s;
                break;
            }
    items_[it.handle] = it;
    // order_ keeps each item's position among its siblings; children are found by parent.
    if (before)
        order_.insert(std::find(order_.begin(), order_.end(), before), it.handle);
    else
        order_.push_back(it.handle);
    // The parent's populated flag is left alone, so its first expansion still runs itempopulate
    // even when children were inserted beforehand.
    if (parent) items_[parent].children = true;
    notify(Prop::Items);
    return it.handle;
}

long TreeView::insertItemLast(long parent, const std::string& label, int picture, const Value& data,
                              bool children) {
    return insertAt(parent, label, picture, data, children, 0);
}
long TreeView::insertItemFirst(long parent, const std::string& label, int picture, const Value& data,
                               bool children) {
    return insertAt(parent, label, picture, data, children, 1);
}
long TreeView::insertItemSort(long parent, const std::string& label, int picture, const Value& data,
                              bool children) {
    return insertAt(parent, label, picture, data, children, 2);
}

int TreeView::deleteItem(long handle) {
    if (!items_.count(handle)) return -1;
    std::vector<long> doomed{handle};
    // The list grows while it is walked, which gathers the subtree level by level. The loop goes
    // by index because push_back may move the elements.
    for (std::size_t i = 0; i < doomed.size(); ++i)
        for (long c : childrenOf(doomed[i])) doomed.push_back(c);
    // The parent is read first, because the item is gone after the loop below.
    long parent = items_[handle].parent;
    for (long h : doomed) {
        items_.erase(h);
        order_.erase(std::find(order_.begin(), order_.end(), h));
        // Deleting the current item clears the selection without running the selection handlers.
        if (current_ == h) current_ = 0;
    }
    // A parent that lost its last child drops its expander and collapses, but its populated flag
    // stays as it was.
    if (parent && childrenOf(parent).empty()) {
        items_[parent].children = false;
        items_[parent].expanded = false;
    }
    notify(Prop::Items);
    return 1;
}

void TreeView::deleteAll() {
    // next_ is not reset, so a handle from before the clearing cannot name a later item.
    items_.clear();
    order_.clear();
    current_ = 0;
    notify(Prop::Items);
}

const TreeView::Item* TreeView::item(long handle) const {
    auto it = items_.find(handle);
    return it == items_.end() ? nullptr : &it->second;
}

bool TreeView::getItem(long handle, Item& out) const {
    auto* i = item(handle);
    if (!i) return false;
    out = *i;
    return true;
}

int TreeView::setItem(long handle, const Item& in) {
    auto it = items_.find(handle);
    if (it == items_.end()) return -1;
    // Handle, parent, level, expanded and populated are not taken from the caller, so a changed
    // copy cannot move an item or alter its expansion.
    Item& i = it->second;
    i.label = in.label;
    i.data = in.data;
    i.pictureIndex = in.pictureIndex;
    i.selectedPictureIndex = in.selectedPictureIndex;
    i.children = in.children;
    i.bold = in.bold;
    notify(Prop::Items);
    return 1;
}

long TreeView::findItem(Relation r, long handle) const {
    switch (r) {
        case Relation::Root:
        // Both relations ignore the handle and give the first root item.
        case Relation::FirstVisible: {
            auto roots = childrenOf(0);
            return roots.empty() ? 0 : roots.front();
        }
        case Relation::Current:
            return current_;
        case Relation::Parent: {
            auto* i = item(handle);
            return i ? i->parent : 0;
        }
        case Relation::Child: {
            if (!item(handle)) return 0;
            auto kids = childrenOf(handle);
            return kids.empty() ? 0 : kids.front();
        }
        case Relation::Next:
        case Relation::Previous: {
            auto* i = item(handle);
            if (!i) return 0;
            auto sibs = childrenOf(i->parent);
            // The position is signed, so stepping back from the first sibling gives -1, which the
            // range test turns into 0.
            auto pos = std::find(sibs.begin(), sibs.end(), handle) - sibs.begin();
            pos += r == Relation::Next ? 1 : -1;
            return pos >= 0 && pos < static_cast<long>(sibs.size()) ? sibs[pos] : 0;
        }
    }
    return 0;
}

int TreeView::expandItem(long handle) {
    auto it = items_.find(handle);
    if (it == items_.end()) return -1;
    ScriptScope s;
    if (it->second.children && !it->second.populated) {
        // The flag is set before the handler runs, so a handler that expands the same item does
        // not start populating it again.
        it->second.populated = true;
        if (itempopulate) itempopulate(handle);
        // The handler may have deleted the item, which would leave the old iterator dangling, so
        // it is looked up afresh.
        it = items_.find(handle);
        if (it == items_.end()) return -1;
        // When populating brought no children, the expander is taken away and the call returns -1
        // below.
        if (childrenOf(handle).empty()) it->second.children = false;
    }
    if (childrenOf(handle).empty()) return -1;
    // An item that is already expanded returns 1 without a notification or an event.
    if (!it->second.expanded) {
        it->second.expanded = true;
        notify(Prop::Items);
        if (itemexpanded) itemexpanded(handle);
    }
    return 1;
}

int TreeView::collapseItem(long handle) {
    auto it = items_.find(handle);
    if (it == items_.end()) return -1;
    if (it->second.expanded) {
        it->second.expanded = false;
        notify(Prop::Items);
        fire(itemcollapsed, handle);
    }
    return 1;
}

int TreeView::selectItem(long handle) {
    if (handle != 0 && !items_.count(handle)) return -1;
    // Selecting the current item again succeeds without asking or telling any handler. Handle 0 is
    // accepted and clears the selection.
    if (handle == current_) return 1;
    ScriptScope s;
    long old = current_;
    // current_ has not changed yet, so a refusal needs nothing undone.
    if (selectionchanging && selectionchanging(old, handle) == 1) return -1;
    current_ = handle;
    notify(Prop::Selection);
    if (selectionchanged) selectionchanged(old, handle);
    return 1;
}

void TreeView::userDoubleClick(long handle) {
    ScriptScope s;
    // The result is ignored, so the double-click handlers run even when selectionchanging refused
    // the selection.
    selectItem(handle);
    if (treeDoubleClicked) treeDoubleClicked(handle);
    if (doubleclicked) doubleclicked();
}

// Tab.

TabPage& Tab::addPage(const std::string& name, const std::string& text) {
    // Names are checked against the whole window, but only when the tab already belongs to one.
    if (window() && window()->findControl(name))
        throw std::logic_error("control " + name + " already exists");
    // Each page is allocated on its own, so the returned reference stays valid when pages_ grows.
    auto p = std::make_unique<TabPage>(name);
    p->setText(text);
    p->tab_ = this;
    p->attachTo(window(), parent());
    pages_.push_back(std::move(p));
    // The first page becomes the selected one without running the selection handlers.
    if (selected_ == 0) selected_ = 1;
    notify(Prop::Items);
    return *pages_.back();
}

TabPage& Tab::page(int index) const {
    if (index < 1 || index > pageCount())
        throw NoSuchControl("no tab page " + std::to_string(index) + " in " + name());
    return *pages_[index - 1];
}

TabPage& Tab::page(const std::string& name) const {
    for (auto& p : pages_)
        if (p->name() == name) return *p;
    throw NoSuchControl("no tab page " + name + " in " + this->name());
}

int Tab::indexOf(const TabPage& p) const {
    for (int i = 0; i < pageCount(); ++i)
        if (pages_[i].get() == &p) return i + 1;
    return 0;
}

int Tab::selectTab(int index) {
    // A bad or hidden page gives -1 here, whereas page() throws for a bad index.
    if (index < 1 || index > pageCount() || !pages_[index - 1]->visible()) return -1;
    if (index == selected_) return 1;
    ScriptScope s;
    int old = selected_;
    if (selectionchanging && selectionchanging(old, index) == 1) return -1;
    selected_ = index;
    notify(Prop::Selection);
    if (selectionchanged) selectionchanged(old, index);
    return 1;
}

int Tab::selectTab(const std::string& name) {
    for (int i = 0; i < pageCount(); ++i)
        if (pages_[i]->name() == name) return selectTab(i + 1);
    return -1;
}

void Tab::setPageVisible(int index, bool v) {
    if (index < 1 || index > pageCount()) return;
    // Visibility changes first because selectTab refuses hidden pages: the page just hidden must
    // not be picked again, and one just shown must be selectable.
    pages_[index - 1]->setVisible(v);
    notify(Prop::Items);
    if (!v && index == selected_) {
        for (int i = 1; i <= pageCount(); ++i)
            if (pages_[i - 1]->visible()) {
                selectTab(i);
                return;
            }
        // With no visible page left, the selection becomes 0 and no selection handler runs. The
        // next page to be shown is then selected through the branch below.
        selected_ = 0;
        notify(Prop::Selection);
    } else if (v && selected_ == 0) {
        selectTab(index);
    }
}

void Picture::setPictureName(const std::string& p) {
    if (assignChanged(picture_, p)) notify(Prop::Picture);
}

}  // namespace rt::ui
