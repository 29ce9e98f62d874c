/*
 * Shows, prints and writes to Word the certificate of the workspace's current record, either for
 * its completing units or for one completing person. Opening copies the record's key and texts
 * into window values and fills the choice lists; each later choice turns these into an argument
 * list and retrieves dw_1, the preview. For Word, the same arguments go to dw_2, whose retrieveEnd
 * handler copies the row into the bookmarks of the loaded document. word_, ib_word and missing_
 * carry the state between the click on cb_word and that handler, so the document must be loaded
 * before dw_2 is retrieved.
 */
#include "certificates/w_cgzs_print.h"

#include "runtime/app.h"
#include "runtime/functions.h"
#include "runtime/print/compose.h"
#include "runtime/strings.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/show_document.h"
#include "runtime/ui/ui.h"

using rt::Value;
using rt::ui::Buttons;
using rt::ui::Icon;

namespace certificates {

namespace {

// The argument lists have exactly this many unit places, and the message texts name the number 6
// themselves, so a change here touches the data objects and those texts too.
constexpr int kMaxUnits = 6;

rt::db::Transaction& sqlca() { return rt::app().sqlca; }

std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }

// Only the blank (code 32) goes, at both ends; tabs and full-width spaces stay.
std::string trimBlanks(const std::string& s) {
    // For "  a b " first is 2 and the last non-blank is at 4, so three characters, "a b", remain.
    // An empty or all-blank text must leave early, because substr from npos would throw.
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A number as the runtime writes it without a format: a whole number as its digits alone.
Value numberText(const Value& v) {
    // A null stays null here, so that the caller can decide what stands for it.
    if (v.isNull()) return v;
    return Value(v.toString());
}

}  // namespace

// Each name serves twice: as the bookmark in the template and as the column of dw_2 it is filled
// from. A name added here therefore has to exist in both d_cgzs1_a and the unit template.
const std::vector<std::string>& unitBookmarks() {
    static const std::vector<std::string> names = {"vtitle",  "vitem_120", "jhwcdw1", "jhwcdw2",
                                                   "jhwcdw3", "jhwcdw4",   "jhwcdw5", "jhwcdw6",
                                                   "fzjg",    "year",      "month",   "day"};
    return names;
}

// The same double use as for the units, with the columns of d_cgzs2 and the person template.
const std::vector<std::string>& personBookmarks() {
    static const std::vector<std::string> names = {"vitem_180", "vcity",     "vitem_120", "vitem_3",
                                                   "item_185",  "pitem_180", "vitem_187", "vmax",
                                                   "vfzjg",     "year",      "month",     "day"};
    return names;
}

w_cgzs_print::w_cgzs_print()
    : DefinedWindow("w_cgzs_print"),
      cb_word(bind<rt::ui::CommandButton>("cb_word")),
      cb_print(bind<rt::ui::CommandButton>("cb_print")),
      cb_setup(bind<rt::ui::CommandButton>("cb_setup")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      sle_factor(bind<rt::ui::SingleLineEdit>("sle_factor")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      lb_1(bind<rt::ui::ListBox>("lb_1")),
      p_1(bind<rt::ui::Picture>("p_1")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      ddlb_wcr(bind<rt::ui::DropDownListBox>("ddlb_wcr")),
      dw_cgzs_wcr(bind<rt::ui::DataWindowControl>("dw_cgzs_wcr")),
      dw_cgzs_wcdw(bind<rt::ui::DataWindowControl>("dw_cgzs_wcdw")),
      cbx_1(bind<rt::ui::CheckBox>("cbx_1")),
      rb_2(bind<rt::ui::RadioButton>("rb_2")),
      rb_1(bind<rt::ui::RadioButton>("rb_1")),
      gb_3(bind<rt::ui::GroupBox>("gb_3")),
      gb_2(bind<rt::ui::GroupBox>("gb_2")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      lb_wcdw(bind<rt::ui::ListBox>("lb_wcdw")),
      sle_wcdw(bind<rt::ui::SingleLineEdit>("sle_wcdw")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")) {
    // Both radio buttons run one handler, which reads the state of rb_1 to tell which certificate
    // is meant.
    rb_1.clicked = [this] { rb_1_clicked(); };
    rb_2.clicked = [this] { rb_1_clicked(); };
    p_1.clicked = [this] { p_1_clicked(); };
    cbx_1.clicked = [this] { cbx_1_clicked(); };
    ddlb_wcr.selectionchanged = [this](int) { ddlb_wcr_selectionchanged(); };
    cb_word.clicked = [this] { cb_word_clicked(); };
    cb_print.clicked = [this] { cb_print_clicked(); };
    cb_setup.clicked = [this] { cb_setup_clicked(); };
    sle_factor.modified = [this] { sle_factor_modified(); };
    cb_1.clicked = [this] { closeWindow(); };
    // This connection is what fills the Word document: nothing else calls the fill, and retrieving
    // dw_2 sets it off.
    dw_2.retrieveEnd = [this](long) { dw_2_retrieveend(); };
}

w_cgzs_print::~w_cgzs_print() = default;

void w_cgzs_print::open() {
    dw_1.setTransObject(sqlca());
    dw_1.setPrintPreview(true);
    dw_cgzs_wcr.setTransObject(sqlca());
    dw_cgzs_wcdw.setTransObject(sqlca());

    // The record that is current in the workspace when the window opens.
    shown_ = rt::ui::workspaceRecord();
    // The workspace is looked up twice, once as the interface that holds counter_row and once as
    // the window whose controls can be searched. Without it, or without a valid current row, the
    // window stays open with nothing retrieved.
    auto* ws = rt::ui::find<rt::ui::RecordWorkspace>("w_sjcl");
    rt::ui::Window* wsWindow = rt::ui::find("w_sjcl");
    if (!ws || !wsWindow) return;
    const long row = ws->counter_row;
    auto* list = dynamic_cast<rt::ui::DataWindowControl*>(wsWindow->findControl("dw_sjcl"));
    if (row <= 0 || !list || row > list->rowCount()) return;

    Value agency("");
    // No certificate of an issuer not read: said, nothing shown.
    if (!sqlca().selectInto("SELECT unit_code, unit_name FROM gljg", {&agency, &is_fzjg}).orSay()) return;
    is_item_4 = list->getItemString(row, "item_4");
    is_item_dqdm = list->getItemString(row, "item_dqdm");
    is_item_9 = list->getItemString(row, "item_9");
    is_item_3 = list->getItemString(row, "item_3");
    is_item_120 = list->getItemString(row, "item_120");

    const long units = dw_cgzs_wcdw.retrieve(is_item_4, is_item_dqdm);
    const long persons = dw_cgzs_wcr.retrieve(is_item_4, is_item_dqdm);
    // Going backwards and inserting at position 1 leaves the units in their row order. With units
    // U1 and U2 the list ends as is_item_9, U1, U2, since the record's own first unit is put in
    // front last.
    for (long i = units; i >= 1; --i) lb_wcdw.insertItem(text(dw_cgzs_wcdw.getItemString(i, "item_170")), 1);
    lb_wcdw.insertItem(text(is_item_9), 1);
    for (long i = persons; i >= 1; --i)
        ddlb_wcr.insertItem(text(dw_cgzs_wcr.getItemString(i, "item_180")), 1);

    // The place of the certificates: the region's name of the agency's code (a three-digit code
    // is its province's), else the ministry's; "*" stands for nothing found.
    is_city = Value("*");
    // The function is looked up by name and may be absent; is_city then keeps its "*" and the
    // table cdxx_lsbw is asked instead.
    if (auto region = rt::fn::function<void(const Value&, Value&)>("select_province_name"))
        region(agency, is_city);
    if (!is_city.isNull() && is_city.toString() == "*")
        if (!sqlca().selectInto("SELECT xxmc FROM cdxx_lsbw WHERE xxdm = ?", {agency}, {&is_city}).orSay())
            return;
    // The marker must not reach the certificate, so a place still not found becomes an empty text.
    if (!is_city.isNull() && is_city.toString() == "*") is_city = Value("");

    dw_1.retrieveWith(firstUnitArguments());
}

// Ten values in the order the unit certificate takes them: two for the record's key, six unit
// places, the issuer and the place. Only the first unit place is used, by is_item_9.
std::vector<Value> w_cgzs_print::firstUnitArguments() const {
    return {is_item_4, is_item_dqdm, is_item_9, Value(""), Value(""),
            Value(""), Value(""),    Value(""), is_fzjg,   is_city};
}

std::vector<Value> w_cgzs_print::chosenUnitArguments() const {
    std::vector<Value> args = {is_item_4, is_item_dqdm};
    // The loop runs over all six places however few units were chosen, so that is_fzjg and is_city
    // keep the ninth and tenth position as in firstUnitArguments.
    for (int i = 1; i <= kMaxUnits; ++i) args.emplace_back(lb_1.itemText(i));
    args.push_back(is_fzjg);
    args.push_back(is_city);
    return args;
}

// ---- the choice

void w_cgzs_print::rb_1_clicked() {
    // Switching changes the controls and the data object of dw_1 but retrieves nothing. The data
    // come with the next choice of units or of a person, and those handlers give dw_1 its
    // transaction again first.
    gb_2.setText("");
    if (rb_1.checked()) {
        gb_2.setText("请选择完成单位");
        sle_wcdw.setVisible(true);
        ddlb_wcr.setVisible(false);
        cbx_1.setVisible(true);
        dw_1.setDataObject("d_cgzs1_a");
        p_1.setVisible(true);
    } else {
        gb_2.setText("请选择完成人");
        ddlb_wcr.setVisible(true);
        sle_wcdw.setVisible(false);
        cbx_1.setVisible(false);
        dw_1.setDataObject("d_cgzs2");
        p_1.setVisible(false);
    }
    lb_wcdw.setVisible(false);
    dw_1.setPrintPreview(true);
}

// The selected items of lb_wcdw (or all of them) become the chosen units.
void w_cgzs_print::takeUnits(bool all) {
    // lb_1 keeps the units one by one for the arguments, while sle_wcdw shows them joined, as in
    // "A;B". Both follow the order of lb_wcdw, not the order of clicking, and an empty sle_wcdw
    // later means that no unit was chosen.
    std::string chosen;
    lb_1.reset();
    for (int i = 1; i <= lb_wcdw.totalItems(); ++i) {
        if (!all && lb_wcdw.state(i) != 1) continue;
        const std::string unit = lb_wcdw.itemText(i);
        chosen += chosen.empty() ? unit : ";" + unit;
        lb_1.addItem(unit);
    }
    sle_wcdw.setText(chosen);
}

void w_cgzs_print::p_1_clicked() {
    // One picture opens and closes the list, and each click, opening or closing, goes on to take
    // the current selection and retrieve.
    if (lb_wcdw.visible()) {
        p_1.setPictureName("butxjt.bmp");
        lb_wcdw.setVisible(false);
    } else {
        p_1.setPictureName("foldmark.bmp");
        lb_wcdw.setVisible(true);
    }
    // More than six selected units would not fit the arguments. The list is kept open for a
    // correction, and the units taken earlier and the preview stay as they were.
    if (lb_wcdw.totalSelected() > kMaxUnits) {
        rt::ui::messageBox("系统提示信息", "完成单位的选择一次不得超过6个", Icon::Information, Buttons::Ok);
        lb_wcdw.setVisible(true);
        return;
    }
    sle_wcdw.setText("");
    takeUnits(false);
    dw_1.setTransObject(sqlca());
    // With nothing selected the certificate falls back to the record's first unit.
    dw_1.retrieveWith(sle_wcdw.text().empty() ? firstUnitArguments() : chosenUnitArguments());
}

void w_cgzs_print::cbx_1_clicked() {
    dw_1.setTransObject(sqlca());
    // The count includes is_item_9 at the head of the list, so "all" works with at most five
    // further units. The test comes before the box's state is read and so holds for unchecking
    // too.
    if (lb_wcdw.totalItems() > kMaxUnits) {
        rt::ui::messageBox("系统提示信息", "成果完成单位总计超过6个，不能进行全选", Icon::Information,
                           Buttons::Ok);
        return;
    }
    if (cbx_1.checked()) {
        p_1.setVisible(false);
        // The entries are marked as well, although takeUnits(true) does not look at their state,
        // so that the list agrees with the units taken.
        for (int i = 1; i <= lb_wcdw.totalItems(); ++i) lb_wcdw.setState(i, true);
        lb_wcdw.setVisible(false);
        takeUnits(true);
        dw_1.retrieveWith(chosenUnitArguments());
    } else {
        p_1.setVisible(true);
        // Clearing the marks keeps a later click on p_1 from bringing the whole selection back.
        for (int i = 1; i <= lb_wcdw.totalItems(); ++i) lb_wcdw.setState(i, false);
        sle_wcdw.setText("");
        lb_1.reset();
        dw_1.retrieveWith(firstUnitArguments());
    }
}

void w_cgzs_print::ddlb_wcr_selectionchanged() {
    const std::string name = ddlb_wcr.text();
    Value rank(""), highest("");
    const long n = dw_cgzs_wcr.rowCount();
    // The chosen entry's own row: two persons of one name keep their own ranks.
    const long chosen = ddlb_wcr.selectedIndex();
    // Entry k of the list was made from row k, so the index finds the person directly; comparing
    // the name confirms it. If rows 2 and 4 carry the same name and entry 4 is chosen, the rank
    // comes from row 4, where a search by name would stop at row 2.
    if (chosen >= 1 && chosen <= n && text(dw_cgzs_wcr.getItemString(chosen, "item_180")) == name) {
        rank = numberText(dw_cgzs_wcr.getItemNumber(chosen, "item_187"));
    } else {
        for (long r = 1; r <= n; ++r) {
            const Value v = dw_cgzs_wcr.getItemString(r, "item_180");
            if (!v.isNull() && v.toString() == name) {
                rank = numberText(dw_cgzs_wcr.getItemNumber(r, "item_187"));
                break;
            }
        }
    }
    // The highest rank is read from the last row, which relies on dw_cgzs_wcr delivering its rows
    // in ascending item_187.
    if (n > 0) highest = numberText(dw_cgzs_wcr.getItemNumber(n, "item_187"));
    if (rank.isNull()) rank = Value("");
    if (highest.isNull()) highest = Value("");
    const std::vector<Value> args = {is_item_4, is_item_dqdm, is_city,     is_item_120, is_item_3,
                                     is_item_9, is_fzjg,      Value(name), rank,        highest};
    dw_1.setTransObject(sqlca());
    dw_1.retrieveWith(args);
    // Set only while cb_word_clicked is running. The Word document then gets the same arguments as
    // the preview, and this retrieval fills it.
    if (ib_word) {
        dw_2.setTransObject(sqlca());
        dw_2.retrieveWith(args);
    }
}

// ---- Word

void w_cgzs_print::cb_word_clicked() {
    const bool unit = rb_1.checked();
    const std::string folder = rt::app().appFolder;
    // An empty path means that no template was found; it is turned into a failed Result so that
    // this case and a failed load share one message.
    const std::string templ = rt::formats::templatePath(folder, unit ? kUnitTemplate : kPersonTemplate);
    auto doc = std::make_unique<rt::formats::Docx>();
    const rt::formats::Result loaded =
        templ.empty() ? rt::formats::Result::failure(std::string("找不到证书模板") +
                                                     (unit ? kUnitTemplate : kPersonTemplate) + "。")
                      : doc->load(templ);
    if (!loaded) {
        rt::ui::messageBox("错误", "不能启动Word!\n" + loaded.error, Icon::StopSign, Buttons::Ok);
        ib_word = false;
        return;
    }
    word_ = std::move(doc);
    ib_word = true;
    // A name left from an earlier run would make dw_2_retrieveend return at once and leave the new
    // document unfilled.
    missing_.clear();
    // Every way out of the handler lets the document go.
    struct Release {
        w_cgzs_print& w;
        ~Release() {
            w.word_.reset();
            w.ib_word = false;
        }
    } release{*this};

    if (unit) {
        // The data object is set before the retrieval because dw_2_retrieveend reads its name to
        // choose the list of bookmarks.
        dw_2.setDataObject("d_cgzs1_a");
        dw_2.setTransObject(sqlca());
        dw_2.retrieveWith(sle_wcdw.text().empty() ? firstUnitArguments() : chosenUnitArguments());
    } else {
        dw_2.setDataObject("d_cgzs2");
        // With ib_word set, this handler retrieves dw_2 as well as dw_1, so the person certificate
        // needs no retrieval of its own here.
        ddlb_wcr_selectionchanged();
    }
    // The fill ends at a bookmark the template lacks: no document then.
    if (!missing_.empty()) {
        rt::ui::messageBox("错误",
                           "证书没有生成Word文档！\n模板" +
                               std::string(unit ? kUnitTemplate : kPersonTemplate) + "中没有书签" + missing_ +
                               "。",
                           Icon::StopSign, Buttons::Ok);
        return;
    }
    // The result gets its own name, wcdwzs1.docx or wcrzs1.docx, so the template is not
    // overwritten. The folder and the name are joined as they are, so appFolder has to end with a
    // separator.
    const std::string path = folder + (unit ? kUnitDocument : kPersonDocument);
    rt::formats::Result saved = word_->saveAs(path);
    if (!saved) {
        rt::ui::messageBox("错误", "证书文档存盘失败!\n" + saved.error, Icon::StopSign, Buttons::Ok);
        return;
    }
    rt::ui::showDocument(path);
}

// One bookmark of the certificate document gets the value ("" for a null); false when the
// document has no such bookmark.
bool w_cgzs_print::fill(const std::string& bookmark, const Value& value) {
    // Without a document there is nothing to fill, and that counts as success. Otherwise the
    // missing name is kept in missing_, which stops the fill and is shown in the message of
    // cb_word_clicked.
    if (!word_ || word_->setBookmarkText(bookmark, value)) return true;
    missing_ = bookmark;
    return false;
}

void w_cgzs_print::dw_2_retrieveend() {
    // dw_2 may be retrieved with no document being made, and after a missing bookmark nothing more
    // is to be filled.
    if (!word_ || !missing_.empty()) return;
    const bool unit = dw_2.dataObject() == "d_cgzs1_a";
    auto textOf = [this](const std::string& column) {
        // If the retrieval brought no row, the value is null and the bookmark is emptied instead
        // of a row being read that does not exist.
        const Value v = dw_2.rowCount() >= 1 ? dw_2.getItemString(1, column) : Value();
        return v.isNull() ? v : Value(trimBlanks(v.toString()));
    };
    auto numberOf = [this](const std::string& column) {
        return numberText(dw_2.rowCount() >= 1 ? dw_2.getItemNumber(1, column) : Value());
    };
    const std::vector<std::string>& names = unit ? unitBookmarks() : personBookmarks();
    for (const std::string& name : names) {
        bool filled = true;
        // These three columns are read as numbers, the others as text with the blanks trimmed at
        // both ends.
        if (name == "year" || name == "month" || name == "day") {
            filled = fill(name, numberOf(name));
        } else if (name == "item_185") {
            const Value v = textOf(name);
            filled = fill(name, v.isNull() ? Value("") : v);
        } else {
            filled = fill(name, textOf(name));
        }
        if (!filled) return;
    }
}

// ---- preview and printing

// The typed zoom, when it is a percentage the preview takes.
void w_cgzs_print::applyZoom() {
    const std::string z = rt::str::trim(sle_factor.text());
    // An entry that is no number, or lies outside 1 to 1000, leaves the zoom as it was: " 85 "
    // sets 85, "2000" changes nothing. The range is tested on the wide type, before the cast to
    // int.
    if (!rt::str::isNumber(z)) return;
    const long long percent = rt::str::integer(z);
    if (percent >= 1 && percent <= 1000) dw_1.setPrintZoom(static_cast<int>(percent));
}

void w_cgzs_print::sle_factor_modified() { applyZoom(); }

void w_cgzs_print::cb_print_clicked() {
    dw_1.setTransObject(sqlca());
    // Preview is switched on before the zoom is applied, the same order as in cb_setup_clicked.
    dw_1.setPrintPreview(true);
    applyZoom();
    // Only the unit certificate sets an orientation; for the person certificate the current
    // setting of dw_1 is left alone.
    if (rb_1.checked()) dw_1.setPrintOrientation(1);
    rt::ui::HourGlass busy;
    rt::print::printDataWindow(dw_1);
}

void w_cgzs_print::cb_setup_clicked() {
    // Once the setup dialog has returned, the preview and the typed zoom are applied again.
    rt::ui::ui().printSetup();
    dw_1.setPrintPreview(true);
    applyZoom();
}

VORN_REGISTER_WINDOW(w_cgzs_print);

}  // namespace certificates
