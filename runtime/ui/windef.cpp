/*
 * Turns YAML descriptions of windows and menus into checked definitions, and builds live objects
 * from those definitions. Reading and building are separate phases: Reader and Parser throw
 * DefinitionError on bad input, while accepted values are copied into lambdas, so no YAML node is
 * needed later. Those lambdas run in stored order when build() or a menu's build function replays
 * them on a new object. windowDefinition() and loadMenu() share a path-keyed caching scheme, so
 * one parsed definition can be built many times; checkDefinitions() bypasses it and collects
 * messages instead of stopping. DefinedWindow joins both phases: it fetches a definition, builds
 * itself from it and finds its controls by name.
 */
#include "runtime/ui/windef.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "runtime/app.h"
#include "runtime/dw/dataobject.h"
#include "runtime/files.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"
#include "runtime/ui/dwcontrol.h"

namespace rt::ui {

namespace {

using K = ControlKind;
using ControlApply = std::function<void(Control&)>;

// Every map is checked against the keys it may hold; a message names the file and the entry.
class Reader {
public:
    explicit Reader(std::string origin) : origin_(std::move(origin)) {}

    // Being noreturn lets the value-returning readers below end in a call to fail() without a
    // dummy return. An empty entry means the message concerns the file as a whole, so the entry
    // part and its separator are left out.
    [[noreturn]] void fail(const std::string& entry, const std::string& what) const {
        throw DefinitionError("窗口定义 " + origin_ + "：" + (entry.empty() ? "" : entry + "：") + what);
    }
    void map(const YAML::Node& n, const std::string& entry) const {
        if (!n.IsMap()) fail(entry, "应为映射");
    }
    std::string str(const YAML::Node& n, const std::string& entry) const {
        if (!n.IsScalar()) fail(entry, "应为文本");
        return n.as<std::string>();
    }
    // Accepts true/yes and false/no in any letter case. Other scalars such as 1 or on, and nodes
    // that are not scalars, fall through to fail().
    bool boolean(const YAML::Node& n, const std::string& entry) const {
        if (n.IsScalar()) {
            std::string s = str::lower(n.as<std::string>());
            if (s == "true" || s == "yes") return true;
            if (s == "false" || s == "no") return false;
        }
        fail(entry, "应为 true 或 false");
    }
    int integer(const YAML::Node& n, const std::string& entry) const {
        if (n.IsScalar()) {
            std::string s = n.as<std::string>();
            char* end = nullptr;
            long v = std::strtol(s.c_str(), &end, 10);
            // The empty test is needed because strtol on "" also leaves end at the terminator.
            // "12px" fails because end stops at the p. Overflowing text is clamped by strtol to
            // the limits of long and then fails the range test. The accepted range is -99999 to
            // 99999, which keeps sums such as x + width well inside an int.
            if (!s.empty() && !*end && v > -100000 && v < 100000) return static_cast<int>(v);
        }
        fail(entry, "应为整数");
    }
    std::vector<std::string> strings(const YAML::Node& n, const std::string& entry) const {
        if (!n.IsSequence()) fail(entry, "应为列表");
        std::vector<std::string> out;
        // Indexes in messages count from 1, so the third element of items is reported as items[3].
        for (std::size_t i = 0; i < n.size(); ++i)
            out.push_back(str(n[i], entry + "[" + std::to_string(i + 1) + "]"));
        return out;
    }
    template <class E>
    E choice(const YAML::Node& n, const std::string& entry,
             std::initializer_list<std::pair<const char*, E>> names) const {
        std::string s = str::lower(str(n, entry));
        std::string all;
        for (auto& [k, v] : names) {
            if (s == k) return v;
            all += (all.empty() ? "" : "、") + std::string(k);
        }
        fail(entry, "应为 " + all + " 之一，而不是 “" + s + "”");
    }

    struct Rect {
        int x, y, w, h;
    };
    // x, y, width and height, all four, inside `bound` (width and height of the parent).
    // A window's x and y may be left out (0); a hidden control may have no size.
    Rect rect(const YAML::Node& n, const std::string& entry, int boundW, int boundH, bool window = false,
              bool hidden = false) const {
        // Testing the first letter is enough to tell the two optional keys of a window from width
        // and height. Because missing keys are rejected here, the default of 0 in the lambda below
        // can apply just to a window's x and y.
        for (const char* k : {"x", "y", "width", "height"})
            if (!n[k] && !(window && (k[0] == 'x' || k[0] == 'y'))) fail(entry, "缺少 " + std::string(k));
        auto at = [&](const char* k) { return n[k] ? integer(n[k], entry + "." + k) : 0; };
        Rect r{at("x"), at("y"), at("width"), at("height")};
        // Hidden controls are excused from having a size, but negative values are refused for them
        // too.
        if (r.x < 0 || r.y < 0 || r.w < 0 || r.h < 0 || (!hidden && (r.w == 0 || r.h == 0)))
            fail(entry, "位置不能为负，宽度与高度应大于 0");
        // The far edges count, not just the origin: in a parent 400 wide, x 350 with width 50 fits
        // exactly, while width 60 reaches 410 and fails.
        if (boundW > 0 && (r.x + r.w > boundW || r.y + r.h > boundH))
            fail(entry,
                 "超出所在的窗口或标签页（" + std::to_string(boundW) + "×" + std::to_string(boundH) + "）");
        return r;
    }

private:
    std::string origin_;
};

// ---- control kinds

struct KindName {
    const char* name;
    K kind;
};
// Maps the lower-case kind names of a definition to ControlKind. Parser::control() searches it
// linearly and also uses the name in messages. There is no row for a tab page, since pages are
// written under the pages key of a tab.
const KindName kKinds[] = {
    {"commandbutton", K::CommandButton},
    {"picturebutton", K::PictureButton},
    {"statictext", K::StaticText},
    {"singlelineedit", K::SingleLineEdit},
    {"multilineedit", K::MultiLineEdit},
    {"editmask", K::EditMask},
    {"checkbox", K::CheckBox},
    {"radiobutton", K::RadioButton},
    {"groupbox", K::GroupBox},
    {"dropdownlistbox", K::DropDownListBox},
    {"dropdownpicturelistbox", K::DropDownPictureListBox},
    {"listbox", K::ListBox},
    {"treeview", K::TreeView},
    {"tab", K::Tab},
    {"picture", K::Picture},
    {"datawindow", K::DataWindow},
};

// Adds a control of the concrete class for the kind and returns it by reference, so the caller can
// run the property steps on it. A new kind needs a row in kKinds and a case here; without the case
// it would end up as a DataWindowControl through the final return.
Control& create(Container& parent, K kind, const std::string& name) {
    switch (kind) {
        case K::CommandButton:
            return parent.add<CommandButton>(name);
        case K::PictureButton:
            return parent.add<PictureButton>(name);
        case K::StaticText:
            return parent.add<StaticText>(name);
        case K::SingleLineEdit:
            return parent.add<SingleLineEdit>(name);
        case K::MultiLineEdit:
            return parent.add<MultiLineEdit>(name);
        case K::EditMask:
            return parent.add<EditMask>(name);
        case K::CheckBox:
            return parent.add<CheckBox>(name);
        case K::RadioButton:
            return parent.add<RadioButton>(name);
        case K::GroupBox:
            return parent.add<GroupBox>(name);
        case K::DropDownListBox:
            return parent.add<DropDownListBox>(name);
        case K::DropDownPictureListBox:
            return parent.add<DropDownPictureListBox>(name);
        case K::ListBox:
            return parent.add<ListBox>(name);
        case K::TreeView:
            return parent.add<TreeView>(name);
        case K::Tab:
            return parent.add<Tab>(name);
        case K::Picture:
            return parent.add<Picture>(name);
        // TabPage is listed to complete the switch. Parsed definitions can't bring it here,
        // because kKinds has no name for it, and buildControls() creates pages through
        // Tab::addPage().
        case K::DataWindow:
        case K::TabPage:
            break;
    }
    return parent.add<DataWindowControl>(name);
}

// ---- the properties a control may carry, in the order they are applied

using Parse = ControlApply (*)(const Reader&, const YAML::Node&, const std::string&);

// One row of the property table. parse runs while the definition is read and reports bad values
// there; the action it returns runs later, once per control built from the definition.
struct Property {
    const char* key;
    std::vector<K> kinds;  // empty: every kind
    Parse parse;
};

const std::vector<K> kButtons{K::CommandButton, K::PictureButton};
const std::vector<K> kEdits{K::SingleLineEdit, K::MultiLineEdit, K::EditMask};
const std::vector<K> kLists{K::DropDownListBox, K::DropDownPictureListBox, K::ListBox};
const std::vector<K> kDropDowns{K::DropDownListBox, K::DropDownPictureListBox};

template <class T>
T& as(Control& c) {
    return static_cast<T&>(c);
}

// Takes one member pointer per button class, so that a single table row can serve both classes
// even though the flag is a separate member in each.
void setButtonFlag(Control& c, bool CommandButton::*cb, bool PictureButton::*pb, bool v) {
    if (auto* b = dynamic_cast<CommandButton*>(&c)) b->*cb = v;
    if (auto* b = dynamic_cast<PictureButton*>(&c)) b->*pb = v;
}

Color color(const Reader& r, const YAML::Node& n, const std::string& entry) {
    std::string s = r.str(n, entry);
    char* end = nullptr;
    // end stays null unless the text has seven characters and starts with #, so the next line
    // catches a wrong shape and leftover characters alike. For example #FF8000 becomes 0xFF8000,
    // which is 16744448, with red in the highest of the three bytes.
    unsigned long v = s.size() == 7 && s[0] == '#' ? std::strtoul(s.c_str() + 1, &end, 16) : 0;
    if (!end || *end) r.fail(entry, "颜色应写作 #RRGGBB");
    return static_cast<Color>(v);
}

const std::vector<Property>& properties() {
    // Built on the first call and shared afterwards. The rows copy kButtons, kEdits and the other
    // kind lists, so the first call has to come after those namespace-level vectors are
    // initialised. Row order is the order of application, which matters where one property depends
    // on another.
    static const std::vector<Property> props = {
        {"text",
         {},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             std::string t = r.str(n, e);
             // The text is captured by value, as in the other rows: the action outlives both this
             // parse call and the YAML node.
             return [t](Control& c) { c.setText(t); };
         }},
        {"taborder",
         {},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             int t = r.integer(n, e);
             if (t < 0) r.fail(e, "应为 0 或正整数");
             return [t](Control& c) { c.setTabOrder(t); };
         }},
        {"visible",
         {},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) { c.setVisible(v); };
         }},
        {"enabled",
         {},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) { c.setEnabled(v); };
         }},
        {"tag",
         {},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             std::string t = r.str(n, e);
             return [t](Control& c) { c.tag = t; };
         }},
        {"default", kButtons,
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) {
                 setButtonFlag(c, &CommandButton::isDefault, &PictureButton::isDefault, v);
             };
         }},
        {"cancel", kButtons,
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return
                 [v](Control& c) { setButtonFlag(c, &CommandButton::isCancel, &PictureButton::isCancel, v); };
         }},
        {"picture",
         {K::PictureButton, K::Picture},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             std::string p = r.str(n, e);
             return [p](Control& c) {
                 if (auto* b = dynamic_cast<PictureButton*>(&c)) b->setPictureName(p);
                 if (auto* b = dynamic_cast<Picture*>(&c)) b->setPictureName(p);
             };
         }},
        {"disabled_picture",
         {K::PictureButton},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             std::string p = r.str(n, e);
             // A plain as<> is enough here because the row admits a single kind; rows that serve
             // unrelated classes test with dynamic_cast instead.
             return [p](Control& c) { as<PictureButton>(c).disabledName = p; };
         }},
        {"original_size",
         {K::Picture},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) { as<Picture>(c).originalSize = v; };
         }},
        {"alignment",
         {K::StaticText},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             using A = StaticText::Align;
             A a = r.choice<A>(n, e, {{"left", A::Left}, {"center", A::Center}, {"right", A::Right}});
             return [a](Control& c) { as<StaticText>(c).alignment = a; };
         }},
        {"color",
         {K::StaticText, K::RadioButton},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             Color v = color(r, n, e);
             return [v](Control& c) {
                 if (auto* t = dynamic_cast<StaticText*>(&c)) t->setTextColor(v);
                 if (auto* t = dynamic_cast<RadioButton*>(&c)) t->setTextColor(v);
             };
         }},
        {"password",
         {K::SingleLineEdit},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) { as<SingleLineEdit>(c).setPassword(v); };
         }},
        {"limit", kEdits,
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             int v = r.integer(n, e);
             if (v < 0) r.fail(e, "应为 0 或正整数");
             // Goes through the shared base class EditBase, so one row covers the three kinds in
             // kEdits.
             return [v](Control& c) { as<EditBase>(c).limit = v; };
         }},
        {"display_only", kEdits,
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) { as<EditBase>(c).displayOnly = v; };
         }},
        {"mask_type",
         {K::EditMask},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             using M = EditMask::MaskType;
             M m = r.choice<M>(n, e,
                               {{"string", M::String},
                                {"number", M::Number},
                                {"date", M::Date},
                                {"datetime", M::DateTime},
                                {"decimal", M::Decimal}});
             return [m](Control& c) { as<EditMask>(c).maskType = m; };
         }},
        {"mask",
         {K::EditMask},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             std::string m = r.str(n, e);
             return [m](Control& c) { as<EditMask>(c).mask = m; };
         }},
        {"checked",
         {K::CheckBox, K::RadioButton},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) {
                 if (auto* b = dynamic_cast<CheckBox*>(&c)) b->setChecked(v);
                 if (auto* b = dynamic_cast<RadioButton*>(&c)) b->setChecked(v);
             };
         }},
        {"group",
         {K::RadioButton},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             std::string g = r.str(n, e);
             return [g](Control& c) { as<RadioButton>(c).group = g; };
         }},
        {"automatic",
         {K::RadioButton},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) { as<RadioButton>(c).automatic = v; };
         }},
        {"sorted", kLists,
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             // Stands before items in the table, so the sort setting is already in place when the
             // entries are added.
             return [v](Control& c) { as<ListBase>(c).setSorted(v); };
         }},
        {"allow_edit", kDropDowns,
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             // Also runs for a dropdownpicturelistbox, so that class has to derive from
             // DropDownListBox for the cast to be valid.
             return [v](Control& c) { as<DropDownListBox>(c).allowEdit = v; };
         }},
        {"multi_select",
         {K::ListBox},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) { as<ListBox>(c).multiSelect = v; };
         }},
        {"extended_select",
         {K::ListBox},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) { as<ListBox>(c).extendedSelect = v; };
         }},
        {"pictures",
         {K::DropDownPictureListBox, K::TreeView},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             std::vector<std::string> p = r.strings(n, e);
             return [p](Control& c) {
                 // Pictures are added in the order of the list, and this row comes before items,
                 // so a picture list is filled before its entries.
                 for (const auto& f : p) {
                     if (auto* d = dynamic_cast<DropDownPictureListBox*>(&c)) d->addPicture(f);
                     if (auto* t = dynamic_cast<TreeView*>(&c)) t->addPicture(f);
                 }
             };
         }},
        {"items", kLists,
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             std::vector<std::string> items = r.strings(n, e);
             return [items](Control& c) {
                 for (const auto& i : items) as<ListBase>(c).addItem(i);
             };
         }},
        {"selected", kLists,
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             int v = r.integer(n, e);
             return [v](Control& c) {
                 // The items row stands earlier in the table, so the entries from the definition
                 // exist by the time one is selected.
                 if (auto* d = dynamic_cast<DropDownListBox*>(&c)) d->selectItem(v);
                 if (auto* l = dynamic_cast<ListBox*>(&c)) l->selectItem(v);
             };
         }},
        {"dataobject",
         {K::DataWindow},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             std::string d = r.str(n, e);
             // The lookup happens at parse time, so a wrong name is reported when the definition
             // is read and not when a window opens. The data object must therefore be known by
             // then. An empty name skips the lookup and is passed on to the control.
             if (!d.empty() && !dw::findDataObject(d)) r.fail(e, "数据对象 “" + d + "” 不存在");
             return [d](Control& c) { as<DataWindowControl>(c).setDataObject(d); };
         }},
        {"enter_as_tab",
         {K::DataWindow},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             bool v = r.boolean(n, e);
             return [v](Control& c) { as<DataWindowControl>(c).enterAsTab = v; };
         }},
        {"row_focus_indicator",
         {K::DataWindow},
         [](const Reader& r, const YAML::Node& n, const std::string& e) -> ControlApply {
             using I = RowFocusIndicator;
             I i = r.choice<I>(n, e, {{"off", I::Off}, {"focusrect", I::FocusRect}, {"hand", I::Hand}});
             return [i](Control& c) { as<DataWindowControl>(c).setRowFocusIndicator(i); };
         }},
    };
    return props;
}

// These keys are read directly by Parser::control() and have no row in properties(). The caller
// treats pages specially, because it belongs to tabs alone.
bool isStructural(const std::string& k) {
    return k == "kind" || k == "name" || k == "x" || k == "y" || k == "width" || k == "height" ||
           k == "pages";
}

// Turns the controls list of one window into ControlDef values, recursing through controls(),
// control() and page() for nested tabs. One Parser serves a whole window, so its name set spans
// the nesting levels. It keeps a reference to the Reader, which must outlive it.
class Parser {
public:
    Parser(const Reader& r) : r_(r) {}

    // The controls of a window or of a page (`onPage` names it); `boundW`, `boundH` the parent's size.
    std::vector<ControlDef> controls(const YAML::Node& list, const std::string& onPage, int boundW,
                                     int boundH) {
        // Builds the path shown in messages. For page p of tab t, onPage is t.p, the list is
        // t.p.controls and its first element is t.p.controls[1]; once the name c is known, the
        // entry becomes t.p.c.
        const std::string where = onPage.empty() ? "controls" : onPage + ".controls";
        if (!list.IsSequence()) r_.fail(where, "应为控件列表");
        std::vector<ControlDef> out;
        for (std::size_t i = 0; i < list.size(); ++i)
            out.push_back(
                control(list[i], where + "[" + std::to_string(i + 1) + "]", onPage, boundW, boundH));
        return out;
    }

private:
    ControlDef control(const YAML::Node& n, const std::string& position, const std::string& onPage,
                       int boundW, int boundH) {
        r_.map(n, position);
        ControlDef d;
        if (!n["name"]) r_.fail(position, "缺少 name");
        d.name = r_.str(n["name"], position + ".name");
        if (d.name.empty()) r_.fail(position, "name 不能为空");
        d.entry = onPage.empty() ? d.name : onPage + "." + d.name;
        // Names must be unique across the window, including controls on different pages and the
        // pages themselves, since a control is later found by its bare name.
        if (!names_.insert(d.name).second) r_.fail(d.entry, "控件名重复");
        if (!n["kind"]) r_.fail(d.entry, "缺少 kind");
        std::string kind = str::lower(r_.str(n["kind"], d.entry + ".kind"));
        auto k = std::find_if(std::begin(kKinds), std::end(kKinds),
                              [&](const KindName& x) { return kind == x.name; });
        if (k == std::end(kKinds)) r_.fail(d.entry, "未知的控件类型 “" + kind + "”");
        d.kind = k->kind;

        const auto& props = properties();
        // Keys are checked before values are parsed, so a misspelt key or one that doesn't suit
        // the kind is an error and not silently ignored. On a control other than a tab, pages goes
        // on to the table search, finds no row there and is refused.
        for (const auto& kv : n) {
            std::string key = kv.first.as<std::string>();
            if (isStructural(key) && (key != "pages" || d.kind == K::Tab)) continue;
            auto p =
                std::find_if(props.begin(), props.end(), [&](const Property& x) { return key == x.key; });
            if (p == props.end() ||
                (!p->kinds.empty() && std::find(p->kinds.begin(), p->kinds.end(), d.kind) == p->kinds.end()))
                r_.fail(d.entry, "未知的键 “" + key + "”（" + std::string(k->name) + "）");
        }
        // visible has to be read ahead of the property loop, because the size rule in rect()
        // depends on it. The loop below reads it again to produce the action that sets it.
        const bool hidden = n["visible"] && !r_.boolean(n["visible"], d.entry + ".visible");
        Reader::Rect g = r_.rect(n, d.entry, boundW, boundH, false, hidden);
        // Geometry is the first step, so the control has its position and size before the other
        // properties are applied.
        d.apply.push_back([g](Control& c) { c.setGeometry(g.x, g.y, g.w, g.h); });
        // Walks the table and not the YAML map, so the order of keys in the file has no effect:
        // with selected written above items, the items are still added first.
        for (const auto& p : props)
            if (n[p.key]) d.apply.push_back(p.parse(r_, n[p.key], d.entry + "." + p.key));

        if (d.kind == K::Tab) {
            // A tab must have a pages list, though the list may be empty.
            if (!n["pages"] || !n["pages"].IsSequence()) r_.fail(d.entry, "标签控件应有 pages 列表");
            const YAML::Node pages = n["pages"];
            for (std::size_t i = 0; i < pages.size(); ++i)
                d.pages.push_back(page(pages[i], d.entry, i + 1, g.w, g.h));
        }
        return d;
    }

    // Reads one page of a tab. A page has no geometry keys, and it accepts a small fixed set of
    // keys instead of the property table. Its controls go back through controls(), so a page may
    // itself hold another tab.
    ControlDef::Page page(const YAML::Node& n, const std::string& tab, std::size_t index, int w, int h) {
        const std::string position = tab + ".pages[" + std::to_string(index) + "]";
        r_.map(n, position);
        ControlDef::Page p;
        if (!n["name"]) r_.fail(position, "缺少 name");
        p.name = r_.str(n["name"], position + ".name");
        p.entry = tab + "." + p.name;
        // Uses the same set as the controls, so a page can't share a name with a control anywhere
        // in the window.
        if (!names_.insert(p.name).second) r_.fail(p.entry, "控件名重复");
        for (const auto& kv : n) {
            std::string key = kv.first.as<std::string>();
            if (key != "name" && key != "text" && key != "picture" && key != "tip" && key != "controls")
                r_.fail(p.entry, "未知的键 “" + key + "”（标签页）");
        }
        if (n["text"]) p.text = r_.str(n["text"], p.entry + ".text");
        if (n["picture"]) {
            std::string pic = r_.str(n["picture"], p.entry + ".picture");
            p.apply.push_back([pic](Control& c) { as<TabPage>(c).pictureName = pic; });
        }
        if (n["tip"]) {
            std::string tip = r_.str(n["tip"], p.entry + ".tip");
            p.apply.push_back([tip](Control& c) { as<TabPage>(c).powerTipText = tip; });
        }
        if (n["controls"]) p.controls = controls(n["controls"], p.entry, w, h);
        return p;
    }

    const Reader& r_;
    std::set<std::string> names_;
};

// Parses the text and makes sure the top level is a map, so callers can look up keys at once. An
// empty document loads as a null node and is refused by the map test.
YAML::Node loadYaml(const std::string& text, const Reader& r) {
    YAML::Node root;
    try {
        root = YAML::Load(text);
    } catch (const YAML::Exception& e) {
        r.fail("", std::string("YAML 格式错误：") + e.what());
    }
    if (!root || !root.IsMap()) r.fail("", "文件应为映射");
    return root;
}

// The name key is optional, but if present it must equal the name derived from the file, compared
// with case.
void checkName(const YAML::Node& root, const Reader& r, const std::string& name) {
    if (root["name"] && r.str(root["name"], "name") != name) r.fail("name", "应与文件名 “" + name + "” 一致");
}

template <class F>
auto guarded(const Reader& r, F&& f) {
    try {
        return f();
    } catch (const YAML::Exception& e) {
        r.fail("", e.what());
    }
}

// ---- menus

void menuItems(const Reader& r, const YAML::Node& list, const std::string& where,
               std::vector<std::function<void(MenuItem&)>>& out) {
    if (!list.IsSequence()) r.fail(where, "应为菜单项列表");
    // Local to this call, so names must differ among siblings but may repeat in other submenus,
    // unlike control names in a window.
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const YAML::Node n = list[i];
        std::string position = where + "[" + std::to_string(i + 1) + "]";
        r.map(n, position);
        if (!n["name"]) r.fail(position, "缺少 name");
        const std::string name = r.str(n["name"], position + ".name");
        // The top-level list name is dropped from the path: an item file at the top is reported as
        // file, and its child open as file.open.
        const std::string entry = (where == "items" ? "" : where + ".") + name;
        if (!names.insert(name).second) r.fail(entry, "菜单项名重复");
        for (const auto& kv : n) {
            std::string key = kv.first.as<std::string>();
            static const char* allowed[] = {
                "name",    "text",    "microhelp", "toolbar_text",    "toolbar_picture",
                "visible", "enabled", "checked",   "toolbar_visible", "items"};
            if (std::none_of(std::begin(allowed), std::end(allowed), [&](const char* a) { return key == a; }))
                r.fail(entry, "未知的键 “" + key + "”（菜单项）");
        }
        if (!n["text"]) r.fail(entry, "缺少 text");
        const std::string text = r.str(n["text"], entry + ".text");
        std::vector<std::function<void(MenuItem&)>> props;
        // Handles an optional text key. The helper itself captures by reference, but the action it
        // stores copies the member pointer and the value, because n and entry are gone when the
        // action runs.
        auto textProp = [&](const char* k, std::string MenuItem::*field) {
            if (!n[k]) return;
            std::string v = r.str(n[k], entry + "." + k);
            props.push_back([field, v](MenuItem& m) { m.*field = v; });
        };
        textProp("microhelp", &MenuItem::microHelp);
        textProp("toolbar_text", &MenuItem::toolbarItemText);
        textProp("toolbar_picture", &MenuItem::toolbarItemName);
        // The same scheme for boolean keys, through a setter member function. A missing key adds
        // no action, so the item keeps the state it was created with.
        auto flag = [&](const char* k, void (MenuItem::*set)(bool)) {
            if (!n[k]) return;
            bool v = r.boolean(n[k], entry + "." + k);
            props.push_back([set, v](MenuItem& m) { (m.*set)(v); });
        };
        flag("visible", &MenuItem::setVisible);
        flag("enabled", &MenuItem::setEnabled);
        flag("checked", &MenuItem::setChecked);
        flag("toolbar_visible", &MenuItem::setToolbarItemVisible);
        std::vector<std::function<void(MenuItem&)>> children;
        // Passes this item's entry path down as the new prefix. The children's actions are
        // collected separately, because they need this item, not its parent, as their target.
        if (n["items"]) menuItems(r, n["items"], entry, children);
        out.push_back([name, text, props, children](MenuItem& parent) {
            // The item has to be added first: both its properties and its children are applied to
            // the reference that add() returns.
            MenuItem& m = parent.add(name, text);
            for (auto& p : props) p(m);
            for (auto& c : children) c(m);
        });
    }
}

WindowType windowType(const Reader& r, const YAML::Node& root) {
    if (!root["type"]) r.fail("", "缺少 type");
    return r.choice<WindowType>(root["type"], "type",
                                {{"main", WindowType::Main},
                                 {"child", WindowType::Child},
                                 {"popup", WindowType::Popup},
                                 {"response", WindowType::Response},
                                 {"mdiframe", WindowType::MdiFrame}});
}

// Makes no complaint about a missing or non-scalar type; it just answers false. That lets
// checkDefinitions() use it to choose a parser before validation has taken place.
bool isMenu(const YAML::Node& root) {
    return root["type"] && root["type"].IsScalar() && str::lower(root["type"].as<std::string>()) == "menu";
}

// A configured data directory takes precedence over the default. With dataDir /data the result is
// /data/windows/, with or without a slash at its end; if both are empty, the path is relative:
// windows/.
std::string folder() {
    std::string dir = app().dataDir.empty() ? defaultDataDir() : app().dataDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "windows/";
}

// Turns a refused read into a DefinitionError that carries both the short origin and the real
// path, along with the reason.
std::string readFile(const std::string& path, const std::string& origin) {
    files::OpenRefusal refused;
    auto bytes = files::readRegularFile(path, &refused);
    if (!bytes)
        throw DefinitionError("窗口定义 " + origin + "：无法读取文件 " + path + "（" + refused.why + "）");
    return *bytes;
}

}  // namespace

// The name comes from the caller and is stored as the definition's name; origin serves as the file
// label in messages. The result holds no reference to the YAML tree or the Reader, so it can be
// cached.
WindowDef parseWindowDef(const std::string& yaml, const std::string& origin, const std::string& name) {
    Reader r(origin);
    const YAML::Node root = loadYaml(yaml, r);
    return guarded(r, [&] {
        for (const auto& kv : root) {
            std::string key = kv.first.as<std::string>();
            static const char* allowed[] = {"name",     "title",    "type",       "x",       "y",
                                            "width",    "height",   "visible",    "enabled", "enter_as_tab",
                                            "help_key", "controls", "over_opener"};
            if (std::none_of(std::begin(allowed), std::end(allowed), [&](const char* a) { return key == a; }))
                r.fail("", "未知的键 “" + key + "”");
        }
        checkName(root, r, name);
        WindowDef d;
        d.name = name;
        d.file = origin;
        d.type = windowType(r, root);
        const Reader::Rect g = r.rect(root, "窗口", 0, 0, true);
        // The offset counts towards the space needed: x 100 with width 800 asks for 900. The
        // message shows the size including the frame.
        if (!Desktop::fits(g.x + g.w, g.y + g.h))
            r.fail("窗口", "连同边框（" + std::to_string(Desktop::frameWidth(g.x + g.w)) + "×" +
                               std::to_string(Desktop::frameHeight(g.y + g.h)) + "）大于可用的屏幕 " +
                               std::to_string(Desktop::width) + "×" + std::to_string(Desktop::height));
        d.apply.push_back([g](Window& w) { w.setGeometry(g.x, g.y, g.w, g.h); });
        if (root["title"]) {
            std::string t = r.str(root["title"], "title");
            d.apply.push_back([t](Window& w) { w.setTitle(t); });
        }
        auto flag = [&](const char* k, void (Window::*set)(bool)) {
            // Absent flags add no step, so the window's own setting stays unless the file states
            // one.
            if (!root[k]) return;
            bool v = r.boolean(root[k], k);
            d.apply.push_back([set, v](Window& w) { (w.*set)(v); });
        };
        flag("visible", &Window::setVisible);
        flag("enabled", &Window::setEnabled);
        flag("enter_as_tab", &Window::setEnterAsTab);
        flag("over_opener", &Window::setOverOpener);
        if (root["help_key"]) {
            std::string h = r.str(root["help_key"], "help_key");
            d.apply.push_back([h](Window& w) { w.setHelpKey(h); });
        }
        if (root["controls"]) {
            Parser p(r);
            // The window's width and height are the bounds for its top-level controls; the empty
            // onPage marks them as not belonging to a page.
            d.controls = p.controls(root["controls"], "", g.w, g.h);
        }
        return d;
    });
}

MenuDef parseMenuDef(const std::string& yaml, const std::string& origin, const std::string& name) {
    Reader r(origin);
    const YAML::Node root = loadYaml(yaml, r);
    return guarded(r, [&] {
        for (const auto& kv : root) {
            std::string key = kv.first.as<std::string>();
            if (key != "name" && key != "type" && key != "items") r.fail("", "未知的键 “" + key + "”");
        }
        checkName(root, r, name);
        if (!isMenu(root)) r.fail("type", "菜单定义应写 type: menu");
        std::vector<std::function<void(MenuItem&)>> items;
        if (root["items"]) menuItems(r, root["items"], "items", items);
        MenuDef d;
        d.name = name;
        d.file = origin;
        // Captures copies of the name and the actions, so one MenuDef can produce any number of
        // independent menus.
        d.build = [name, items] {
            auto m = std::make_unique<Menu>(name);
            for (auto& i : items) i(*m);
            return m;
        };
        return d;
    });
}

namespace {

// Definitions read so far, by path.
std::map<std::string, WindowDef>& windowCache() {
    static std::map<std::string, WindowDef> c;
    return c;
}
std::map<std::string, MenuDef>& menuCache() {
    static std::map<std::string, MenuDef> c;
    return c;
}

template <class D, class P>
const D& cached(std::map<std::string, D>& cache, const std::string& name, P parse) {
    // The folder is worked out on each call and is part of the key, so a changed data directory
    // leads to separate entries.
    const std::string path = folder() + name + ".yaml";
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    const std::string origin = "windows/" + name + ".yaml";
    return cache.emplace(path, parse(readFile(path, origin), origin, name)).first->second;
}

}  // namespace

const WindowDef& windowDefinition(const std::string& className) {
    return cached(windowCache(), className, parseWindowDef);
}

std::unique_ptr<Menu> loadMenu(const std::string& menuName) {
    // The definition is shared through the cache, but the menu is built anew on each call and
    // belongs to the caller.
    return cached(menuCache(), menuName, parseMenuDef).build();
}

// Checks the .yaml files in a folder and returns the messages; an empty result means that no
// problem was found. A file contributes at most one message, because parsing stops at its first
// error, but the remaining files are still checked.
std::vector<std::string> checkDefinitions(const std::string& dir) {
    std::vector<std::string> errors;
    std::vector<std::filesystem::path> files;
    std::string unread;
    for (const auto& e : rt::files::folderEntries(dir, &unread))
        if (std::filesystem::path(e.name).extension() == ".yaml")
            files.push_back(std::filesystem::path(rt::files::joinPath(dir, e.name)));
    // A problem reading the folder is reported as a message of its own, and the entries that were
    // returned are checked all the same.
    if (!unread.empty()) errors.push_back("窗口定义目录 " + dir + "：" + unread);
    // Sorting gives the messages a stable order that doesn't depend on how the folder is listed.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        const std::string origin = "windows/" + f.filename().string();
        try {
            const std::string text = readFile(f.string(), origin);
            const std::string name = f.stem().string();
            Reader r(origin);
            // This load serves to choose the parser, which then loads the text again. Menus are
            // also built and discarded, while windows are only parsed, so errors that arise while
            // a window is built don't show up here.
            if (isMenu(loadYaml(text, r)))
                parseMenuDef(text, origin, name).build();
            else
                parseWindowDef(text, origin, name);
        } catch (const DefinitionError& e) {
            errors.push_back(e.what());
        }
    }
    return errors;
}

namespace {

// Creates the controls in definition order and replays their steps, with geometry first. For a tab
// it goes on to the pages, applies the page's own steps and then recurses with the page as the
// parent.
void buildControls(Container& parent, const std::vector<ControlDef>& defs) {
    for (const ControlDef& d : defs) {
        Control& c = create(parent, d.kind, d.name);
        for (const auto& a : d.apply) a(c);
        if (d.kind != K::Tab) continue;
        Tab& tab = as<Tab>(c);
        for (const auto& p : d.pages) {
            TabPage& page = tab.addPage(p.name, p.text);
            for (const auto& a : p.apply) a(page);
            buildControls(page, p.controls);
        }
    }
}

}  // namespace

// Applies a parsed definition to an existing window: type first, then the window's own properties,
// then its controls, so the window has its size before controls are added.
void build(Window& w, const WindowDef& def) {
    w.setType(def.type);
    for (const auto& a : def.apply) a(w);
    buildControls(w, def.controls);
}

// Fetches the definition before any part of the window is constructed, so a missing or faulty file
// throws without leaving a half-built window.
DefinedWindow::DefinedWindow(const std::string& className)
    : DefinedWindow(className, windowDefinition(className)) {}

// Takes a ready definition, which is used just during construction. The file label is copied
// because bound() and wrongKind() need it later for their messages.
DefinedWindow::DefinedWindow(const std::string& className, const WindowDef& def)
    : Window(className, def.type), file_(def.file) {
    build(*this, def);
}

// Returns a reference and so can't report absence by null: a name the definition lacks throws,
// naming the window, the file and the control.
Control& DefinedWindow::bound(const std::string& name) const {
    if (Control* c = findControl(name)) return *c;
    throw DefinitionError("窗口 " + className() + "：定义 " + file_ + " 中没有控件 " + name);
}

// Only composes the message for a control that exists but has another type; raising the error is
// left to the caller.
std::string DefinedWindow::wrongKind(const std::string& name) const {
    return "窗口 " + className() + "：定义 " + file_ + " 中的控件 " + name + " 类型不符";
}

}  // namespace rt::ui
