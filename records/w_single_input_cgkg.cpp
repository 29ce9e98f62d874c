/*
 * Runs the form for one record section: it spreads the stored columns over single boxes and date
 * parts, and on saving checks those parts and packs them back. open() takes the parameters and
 * retrieves into dw_1, whose retrieveRow handler does the unpacking. The two page controls share
 * dw_1's rows, so checks and writing go through dw_1 alone. Edit handlers raise ii_unsaved, a
 * committed write clears it, and the close logic reads it to decide whether to ask. The save
 * checks also store derived values, so they must run before write().
 */
#include "records/w_single_input_cgkg.h"

#include <array>

#include "common/enter_as_tab.h"
#include "common/f_help.h"
#include "common/f_lookup.h"
#include "common/f_validation.h"
#include "common/sjcl_workspace.h"
#include "records/section_print.h"
#include "records/unit_of_work.h"
#include "runtime/app.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/structures.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace records {

using rt::Value;
using rt::ui::Icon;
using rt::ui::Key;

namespace {

// These two data objects select the special branches below. A section with any other one is still
// validated and written, but without unpacking, field rules or packing.
constexpr const char* kKind1 = "d_vorn_cggk";
constexpr const char* kKind23 = "d_vorn_cggk_jcll";
constexpr const char* kSaved = "数据存盘成功!";
constexpr const char* kNotSaved = "数据存盘失败!";

// The industry boxes in the order they are tested and packed; the code is the number.
constexpr std::array<int, 20> kIndustry = {1,  2,  3,  4,  5,  7,  20, 8,  21, 9,
                                           10, 22, 23, 24, 25, 26, 27, 28, 29, 30};
// Used for packing and unpacking only; unticking goes by the longer box list of highTechGroup().
constexpr std::array<int, 11> kHighTechCodes = {1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// A box's column name is the prefix followed by its number, such as hydm7.
struct Group {
    const char* prefix;
    std::vector<int> boxes;
};
const Group& industryGroup() {
    static const Group g{"hydm", {kIndustry.begin(), kIndustry.end()}};
    return g;
}
// For the single-choice rule the high-tech group also holds boxes 2 and 4, which stand for no code.
const Group& highTechGroup() {
    static const Group g{"gxjsdm", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
    return g;
}
const Group& goalGroup() {
    static const Group g{"shjjmb", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
    return g;
}

// The number is not padded here, unlike in code(): box 7 is the column hydm7, but its code is
// "07;".
std::string box(const char* prefix, int n) { return prefix + std::to_string(n); }
// Gives 7 as "07;" and 20 as "20;". The fixed three characters matter twice: a packed list longer
// than 3 holds more than one code, and a search for "01;" cannot hit inside "21;".
std::string code(int n) { return (n < 10 ? "0" : "") + std::to_string(n) + ";"; }

// The null test comes first, so toString() is reached only for a value that is there.
bool blank(const Value& v) { return v.isNull() || rt::str::trim(v.toString()).empty(); }

// Ticking a box of the group unticks its other boxes; any other change does nothing.
void singleChoice(rt::ui::DataWindowControl& dw, const Group& g, long row) {
    // The control's current column decides, so a change in a column outside the group leaves
    // ticked at 0 and ends the rule.
    const std::string column = dw.getColumnName();
    int ticked = 0;
    for (int n : g.boxes)
        if (column == box(g.prefix, n)) {
            ticked = n;
            break;
        }
    // editText() is the text being entered; unticking a box gives something other than "1" and
    // leaves the rest of the group alone.
    if (ticked == 0 || dw.editText() != "1") return;
    for (int n : g.boxes)
        if (n != ticked) dw.setItem(row, box(g.prefix, n), Value("0"));
}

// The codes of the ticked boxes, in the given order.
std::string pack(const rt::dw::DataWindow& dw, long row, const char* prefix, const auto& boxes) {
    // The list follows the order of the boxes passed in, not the numeric one: with kIndustry,
    // boxes 8 and 20 pack to "20;08;".
    std::string list;
    for (int n : boxes)
        if (dw.getItemString(row, box(prefix, n)).toString() == "1") list += code(n);
    return list;
}

// Ticks the box of every code of the list; boxes of absent codes are left as they are.
void unpack(rt::dw::DataWindow& dw, long row, const char* list, const char* prefix, const auto& codes) {
    // A null list changes nothing. The order of codes in the text is irrelevant, and a code that
    // is not in codes is ignored.
    const Value text = dw.getItemString(row, list);
    if (text.isNull()) return;
    for (int n : codes)
        if (text.toString().find(code(n)) != std::string::npos) dw.setItem(row, box(prefix, n), Value("1"));
}

// The whole-number value of a date part; 0 for one that is no number.
long long number(const std::string& part) { return rt::str::integer(part); }

// Entering the column entry opens the picker, the choice goes to target, and the cursor then moves
// to focus.
struct Picker {
    const char* entry;
    const char* levels;  // "ztflh" or "xkfl"
    const char* title;
    const char* target;
    const char* focus;
};
// The two xkfl pickers put the cursor on item_12 rather than on the column they fill.
constexpr Picker kPickers[] = {
    {"ztflh1", "ztflh", "中图分类号", "item_12", "item_12"},
    {"ztflh2", "ztflh", "中图分类号", "item_12_1", "item_12_1"},
    {"xkfl1", "xkfl", "学科分类", "item_15", "item_12"},
    {"xkfl2", "xkfl", "学科分类", "item_15_1", "item_12"},
};

// Strikes a section's title and its comma from the pending-section list.
void strikeSection(std::string& list, const std::string& title) {
    // The comma belongs to the key, so striking B from "A,B,C," leaves "A,C,". A title that is not
    // listed changes nothing.
    const std::string key = title + ",";
    const std::size_t at = list.find(key);
    if (at != std::string::npos) list.erase(at, key.size());
}

}  // namespace

w_single_input_cgkg::w_single_input_cgkg()
    : DefinedWindow("w_single_input_cgkg"),
      tab_1(bind<rt::ui::Tab>("tab_1")),
      tabpage_13_1(bind<rt::ui::TabPage>("tabpage_13_1")),
      dw_13_1(bind<rt::ui::DataWindowControl>("dw_13_1")),
      tabpage_13(bind<rt::ui::TabPage>("tabpage_13")),
      dw_13(bind<rt::ui::DataWindowControl>("dw_13")),
      cb_help(bind<rt::ui::CommandButton>("cb_help")),
      sle_retval(bind<rt::ui::SingleLineEdit>("sle_retval")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_print(bind<rt::ui::CommandButton>("cb_print")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_close(bind<rt::ui::CommandButton>("cb_close")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    // Attached before open() retrieves; otherwise the rows would arrive without their boxes and
    // date parts filled.
    dw_1.retrieveRow = [this](long row) {
        dw_1_retrieverow(row);
        return 0;
    };
    dw_1.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        return dw_1_itemchanged(row, column, data);
    };
    // Raised while typing, before the field is accepted, so closing in the middle of an edit still
    // asks.
    dw_1.editchanged = [this](long, const std::string&, const std::string&) { ii_unsaved = 1; };
    dw_1.itemfocuschanged = [this](long row, const std::string& column) {
        dw_1_itemfocuschanged(row, column);
    };
    common::enterAsTab(*this, dw_1);
    on("ue_enter_to_tab", [this] { focusNext(); });
    // Both pages get the same handlers; the pointer is captured by value because the loop variable
    // is gone when they run.
    for (rt::ui::DataWindowControl* page : {&dw_13_1, &dw_13}) {
        page->editchanged = [this, page](long, const std::string&, const std::string&) {
            page_editchanged(*page);
        };
        page->itemchanged = [this](long, const std::string&, const std::string&) {
            ii_unsaved = 1;
            return 0;
        };
    }
    tab_1.selectionchanged = [this](int, int newIndex) { tab_1_selectionchanged(newIndex); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_close.clicked = [this] { cb_close_clicked(); };
    cb_help.clicked = [this] { cb_help_clicked(); };
    cb_print.clicked = [this] { cb_print_clicked(); };
}

void w_single_input_cgkg::open() {
    // The pointer form of any_cast gives null for a parameter of another type, and parm then keeps
    // its defaults.
    if (const auto* p = std::any_cast<common::str_parm>(&powerObjectParm())) parm = *p;
    setTitle(parm.section_title);
    sle_2.setText(parm.achievement_name);
    dw_1.setDataObject(parm.dataobject);
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve(parm.registration_number, parm.record_region_code, std::string(" "));
    // Kind 2 and 3 records need their own page layouts, put in place before the rows are shared
    // below.
    if (parm.dataobject == kKind23) {
        dw_13.setDataObject("d_vorn_cggk_13_jcll");
        dw_13_1.setDataObject("d_vorn_cggk_13_1_jcll");
    }
    // The pages show dw_1's own rows, so they need no retrieval, and their edits are written
    // together with dw_1.
    dw_1.shareData(dw_13);
    dw_1.shareData(dw_13_1);
    dw_1.setFocus();
}

// ---- loading

void w_single_input_cgkg::dw_1_retrieverow(long row) {
    const std::string section = rt::str::trim(parm.dataobject);
    if (section == kKind1 || section == kKind23) {
        // A record without a value in item_1 starts with "1".
        if (dw_1.getItemString(row, "item_1").isNull()) dw_1.setItem(row, "item_1", Value("1"));
        const Value date = dw_1.getItemDate(row, "item_121");
        if (date.isNull()) {
            for (const char* part : {"yy", "mm", "dd"}) dw_1.setItem(row, part, Value(""));
        } else {
            // The fixed layout allows cutting by position: "2005.03.09" gives "2005" at 0, "03" at
            // 5 and "09" at 8.
            const std::string text = rt::str::formatDate(*date.toDate(), "yyyy.mm.dd");
            dw_1.setItem(row, "yy", Value(text.substr(0, 4)));
            dw_1.setItem(row, "mm", Value(text.substr(5, 2)));
            dw_1.setItem(row, "dd", Value(text.substr(8, 2)));
        }
        // Keywords: the first four pieces before a ";", the rest as the last one found.
        std::array<std::string, 5> keyword;
        const Value stored = dw_1.getItemString(row, "item_14");
        if (!stored.isNull()) {
            std::string rest = stored.toString();
            std::size_t n = 1;
            // Each ";" closes one piece and moves n on. For "a;b;c" the loop fills the first two
            // keywords and ends with n at 3 and "c" left, which becomes the third.
            for (std::size_t p = rest.find(';'); p != std::string::npos; p = rest.find(';'), ++n) {
                if (n <= 4) keyword[n - 1] = rest.substr(0, p);
                rest = rest.substr(p + 1);
            }
            if (!rest.empty() && n <= 5) keyword[n - 1] = rest;
        }
        // All five columns are set, so unused ones hold an empty text instead of null.
        for (std::size_t i = 0; i < keyword.size(); ++i)
            dw_1.setItem(row, "ztc" + std::to_string(i + 1), Value(keyword[i]));
        unpack(dw_1, row, "item_125", "hydm", kIndustry);
    }
    if (section == kKind1) {
        unpack(dw_1, row, "item_124_1", "gxjsdm", kHighTechCodes);
        // A stored list is cut to its first character, "A;B;" becoming "A", because the save
        // compares this column with single-character codes.
        const Value form = dw_1.getItemString(row, "item_123");
        if (!form.isNull() && form.toString().find(';') != std::string::npos)
            dw_1.setItem(row, "item_123", Value(form.toString().substr(0, 1)));
    }
    if (section == kKind23) unpack(dw_1, row, "item_200", "shjjmb", goalGroup().boxes);
}

// ---- field rules

int w_single_input_cgkg::dw_1_itemchanged(long row, const std::string& column, const std::string& data) {
    // Raised before any rule runs, so even a refused entry counts as unsaved.
    ii_unsaved = 1;
    const std::string section = rt::str::trim(parm.dataobject);
    if (section != kKind1 && section != kKind23) return 0;
    // This only informs; the chosen value is kept and the remaining rules still run.
    if (column == "item_1" && (data == "2" || data == "3" || data == "4"))
        rt::ui::messageBox("提示", "对于涉密的成果最好不要使用本系统，请按照科技保密规定处理！",
                           Icon::Information);
    // The length test must come first, as column[3] needs four characters.
    if (column.size() == 4 && column.compare(0, 3, "ztc") == 0 && column[3] >= '1' && column[3] <= '5') {
        // A ";" would split one keyword into two when the record is next loaded.
        if (data.find(';') != std::string::npos) {
            rt::ui::messageBox("提示", "关键词中不能含有分号“;”，多个关键词请分别填入各栏！",
                               Icon::Information);
            // A result of 1 refuses the entry, and item_14 keeps its previous value.
            return 1;
        }
        Value text;
        for (int i = 1; i <= 5; ++i) {
            const std::string name = "ztc" + std::to_string(i);
            // The changed column is taken from data, because its new text is not yet in the row
            // while this handler runs.
            const Value k = name == column ? Value(data) : dw_1.getItemString(row, name);
            if (i == 1) {
                text = k;
            } else if (!blank(k)) {
                // Blank keywords are skipped, so "a", blank, "c" joins to "a;c", and the next load
                // shows them in the first two columns without the gap.
                text = blank(text) ? k : Value(text.toString() + ";" + k.toString());
            }
        }
        // Column numbers start at 1 and the columns vector at 0, hence the subtraction. If item_14
        // is absent, the limit is 0 and the length test is off.
        const int column14 = dw_1.columnNumber("item_14");
        const int limit =
            column14 > 0 ? dw_1.definition().columns[static_cast<std::size_t>(column14 - 1)].type.maxBytes()
                         : 0;
        if (limit > 0 && !text.isNull() &&
            rt::gbk::byteLength(text.toString()) > static_cast<std::size_t>(limit)) {
            // The limit counts GBK bytes, and a Chinese character takes two, so the message halves
            // it for the character count.
            rt::ui::messageBox("提示",
                               "关键词合计不能超过" + std::to_string(limit) + "个字节（" +
                                   std::to_string(limit / 2) + "个汉字），请删减！",
                               Icon::Information);
            return 1;
        }
        dw_1.setItem(row, "item_14", text);
    }
    // All three rules may run after every change, since each one acts only on a tick in its own
    // group.
    wf_single_choice_gxjsdm(row);
    wf_single_choice_hydm(row);
    wf_single_choice_shjjmb(row);
    return 0;
}

void w_single_input_cgkg::wf_single_choice_gxjsdm(long row) { singleChoice(dw_1, highTechGroup(), row); }
void w_single_input_cgkg::wf_single_choice_hydm(long row) { singleChoice(dw_1, industryGroup(), row); }
void w_single_input_cgkg::wf_single_choice_shjjmb(long row) { singleChoice(dw_1, goalGroup(), row); }

void w_single_input_cgkg::dw_1_itemfocuschanged(long row, const std::string& column) {
    for (const Picker& p : kPickers) {
        if (column != p.entry) continue;
        // Four data object names are built, one per level: "ztflh" gives d_cdxx_ztflh1 to
        // d_cdxx_ztflh4.
        const std::string levels = std::string("d_cdxx_") + p.levels;
        const rt::str_multifl tree{levels + "1", levels + "2", levels + "3", levels + "4", p.title};
        const rt::Message answer = rt::ui::openModalWithParmObject("w_selectfl", tree);
        sle_retval.setText(answer.stringParm.isNull() ? "" : answer.stringParm.toString());
        // A null answer or the text "null" means nothing was chosen: the target keeps its value
        // and only the cursor moves.
        if (!answer.stringParm.isNull() && sle_retval.text() != "null") {
            dw_1.setItem(row, p.target, Value(sle_retval.text()));
            dw_1.setColumn(p.focus);
            ii_unsaved = 1;
        } else {
            dw_1.setColumn(p.focus);
        }
        return;
    }
}

// ---- pages

void w_single_input_cgkg::tab_1_selectionchanged(int newIndex) {
    // Page 2 holds dw_13. The row test guards the reads of row 1 below.
    if (newIndex != 2 || dw_1.rowCount() < 1) return;
    const Value abstract = dw_13_1.getItemString(1, "item_13_1");
    const Value text = dw_13.getItemString(1, "item_13");
    // The abstract is copied only into a blank text, so words already entered there are not
    // overwritten.
    if (!blank(abstract) && blank(text)) dw_13.setItem(1, "item_13", abstract);
}

void w_single_input_cgkg::page_editchanged(rt::ui::DataWindowControl& page) {
    ii_unsaved = 1;
    // Accepted at each keystroke, so the shared row is up to date when the save, which accepts
    // only dw_1's pending text, reads it.
    page.acceptText();
}

// ---- save

void w_single_input_cgkg::refuse(const char* title, const char* text, const char* column) {
    // Callers write "return refuse(...), false": the comma operator runs the refusal and then
    // yields false.
    rt::ui::messageBox(title, text, Icon::Information);
    dw_1.setFocus();
    dw_1.setColumn(column);
}

void w_single_input_cgkg::cb_save_clicked() {
    rt::App& a = rt::app();
    if (a.registeredLevel.toString() == "1") {
        // The registration-date lookup: a value marks an installation that requires the date.
        Value mark;
        // With no matching row, mark stays null and the flag keeps its earlier value; a failed
        // read ends the save before anything is checked.
        if (a.sqlca.selectInto("SELECT unit_djbz FROM gljg WHERE TRIM(unit_djbz) <> ''", {&mark}) ==
            rt::db::kError)
            return rt::ui::readFailed(a.sqlca.SQLErrText, kNotSaved);
        if (!mark.isNull()) a.registrationDateFlag = Value("Y");
    }
    // Brings the field still being edited into the row before the checks read it.
    dw_1.acceptText();
    const long row = dw_1.getRow();
    if (row < 1 || row > dw_1.rowCount()) {
        // A record that is not stored: nothing can be saved.
        rt::ui::messageBox("系统信息", kNotSaved, Icon::Information);
        return;
    }
    const bool overview = parm.dataobject == kKind1 || parm.dataobject == kKind23;
    // The first refusal ends the save, so the user sees one message at a time.
    if (overview && !(checkDatesAndPeriod(row) && checkAbstractAndIndustry(row))) return;
    if (!checkKindLists(row)) return;
    // Runs after the checks, when the dates and lists they derive are already in dw_1. The result
    // names the column to go to.
    const std::string missing = common::f_validation(dw_1, parm.dataobject, row);
    if (missing != common::kNothingMissing) {
        dw_1.setFocus();
        dw_1.setColumn(missing);
        return;
    }
    write();
}

bool w_single_input_cgkg::checkDatesAndPeriod(long row) {
    // Null columns read as empty text, so the tests below need only one kind of "not entered".
    const auto text = [&](const char* column) {
        const Value v = dw_1.getItemString(row, column);
        return v.isNull() ? std::string() : v.toString();
    };
    // Registration date: year 1991 to 2051, month 1 to 12, day 1 to 31, then a real date.
    const std::string year = rt::str::trim(text("yy"));
    std::string month = text("mm");
    std::string day = rt::str::trim(text("dd"));
    // number() gives 0 for text that is no number, so letters fail the range test as well.
    if (!year.empty() && (number(year) < 1991 || number(year) > 2051))
        return refuse("系统提示信息", "非法登记年份！", "yy"), false;
    if (!month.empty() && (number(month) < 1 || number(month) > 12))
        return refuse("系统提示信息", "非法登记月份！", "mm"), false;
    if (!day.empty() && (number(day) < 1 || number(day) > 31))
        return refuse("系统提示信息", "非法登记日期！", "dd"), false;
    const bool dateEntered = !year.empty() || !month.empty() || !day.empty();
    // Dates are compared as text further down, which orders them rightly only with two-digit
    // months: "2005.09" sorts before "2005.10", but "2005.9" would sort after it.
    if (!month.empty()) month = common::date_s(Value(month)).toString();
    if (!day.empty()) day = common::date_s(Value(day)).toString();

    // Research period: a year of four digits and a month of 1 to 12 for each end; both ends
    // or neither.
    struct End {
        const char* year;
        const char* month;
        const char* badYear;
        const char* badMonth;
        std::string value;  // yyyy.mm, "" when empty
    };
    End ends[] = {{"yy_s", "mm_s", "非法研究起始年份！", "非法研究起始月份！", ""},
                  {"yy_e", "mm_e", "非法研究终止年份！", "非法研究终止月份！", ""}};
    for (End& e : ends) {
        const std::string y = rt::str::trim(text(e.year));
        const std::string m = rt::str::trim(text(e.month));
        // An end left wholly empty is skipped. A half-filled one is refused: a missing year fails
        // the four-digit test, and a missing month counts as 0.
        if (y.empty() && m.empty()) continue;
        if (y.size() != 4 || y.find_first_not_of("0123456789") != std::string::npos)
            return refuse("系统提示信息", e.badYear, e.year), false;
        if (number(m) < 1 || number(m) > 12) return refuse("系统提示信息", e.badMonth, e.month), false;
        e.value = y + "." + common::date_s(Value(m)).toString();
    }
    // True when exactly one end is filled; the cursor goes to the empty one.
    if (ends[0].value.empty() != ends[1].value.empty())
        return refuse("错误提示", "研究起止时间请同时填写起始和终止年月！",
                      ends[0].value.empty() ? "yy_s" : "yy_e"),
               false;
    const std::string& start = ends[0].value;
    const std::string& end = ends[1].value;

    if (dateEntered) {
        const std::string dateText = year + "." + month + "." + day;
        // Catches what the separate ranges let through, such as 2005.02.31; a partly filled date
        // is refused here too.
        const auto date = rt::Date::parse(dateText);
        if (year.empty() || month.empty() || day.empty() || !date)
            return refuse("系统提示信息", "非法日期！", "dd"), false;
        // Only year and month are compared: for a registration on 2005.03.09 an end of 2005.03
        // passes and 2005.04 is refused.
        if (!end.empty() && end > year + "." + month)
            return refuse("错误提示", "研究终止时间不应大于登记日期！", "yy_e"), false;
        // The three parts are only for entry; the date itself is kept in item_121.
        dw_1.setItem(row, "item_121", Value(*date));
    } else if (rt::app().registrationDateFlag.toString() == "Y") {
        rt::ui::messageBox("系统提示信息", "成果登记时间不能为空！", Icon::Information);
        return false;
    } else {
        // Emptying all three parts therefore removes a date stored earlier.
        dw_1.setItem(row, "item_121", Value::null(rt::Type::Date));
    }
    // Both ends are filled or both empty by now. The same month for start and end is allowed.
    if (!start.empty() && start > end) return refuse("错误提示", "起始时间不应大于终止时间！", "yy_s"), false;
    // A period from 2003.01 to 2005.03 is stored as "2003.01   至2005.03".
    dw_1.setItem(row, "item_8", start.empty() ? Value::null(rt::Type::String) : Value(start + "   至" + end));
    return true;
}

bool w_single_input_cgkg::checkAbstractAndIndustry(long row) {
    const Value abstract = dw_1.getItemString(row, "item_13_1");
    if (!abstract.isNull()) {
        // Measured in GBK bytes: 300 and 4000 equal 150 and 2000 Chinese characters, while a Latin
        // letter counts as half of one. A null abstract is not measured, but an empty one has 0
        // bytes and is refused.
        const std::size_t bytes = rt::gbk::byteLength(abstract.toString());
        if (bytes < 300 || bytes > 4000) {
            rt::ui::messageBox("系统提示信息", "成果简介请不少于150字,不超过2000字", Icon::Information);
            // The abstract's page is brought forward first, so that the focus lands on a visible
            // field.
            tab_1.selectTab(1);
            dw_13_1.setFocus();
            dw_13_1.setColumn("item_13_1");
            return false;
        }
    }
    const std::string industries = pack(dw_1, row, "hydm", kIndustry);
    // Still needed beside the single-choice rule: a stored list with two codes ticks two boxes on
    // loading, and that rule acts only when a box is ticked.
    if (industries.size() > 3) return refuse("错误提示", "应用行业只能选择一项！", "hydm1"), false;
    dw_1.setItem(row, "item_125", Value(industries));
    const Value cooperation = dw_1.getItemString(row, "item_201");
    // The description belongs to choice "9" alone, so any other choice clears it.
    if (!cooperation.isNull() && cooperation.toString() != "9") dw_1.setItem(row, "yjxs_qt_sm", Value(""));
    return true;
}

bool w_single_input_cgkg::checkKindLists(long row) {
    const auto value = [&](const char* column) { return dw_1.getItemString(row, column); };
    // True when "9" is chosen but its description is null or only spaces.
    const auto otherWithout = [&](const char* coded, const char* description) {
        return value(coded).toString() == "9" && blank(value(description));
    };
    const char* kOtherForm = "成果体现形式选择为“其他”时请具体说明";
    const char* kOtherCooperation = "合作形式选择为“其他”时请具体说明";
    if (parm.dataobject == kKind1) {
        const std::string fields = pack(dw_1, row, "gxjsdm", kHighTechCodes);
        if (fields.size() > 3) return refuse("错误提示", "高新技术领域只能选择一项！", "gxjsdm1"), false;
        dw_1.setItem(row, "item_124_1", Value(fields));
        const Value form = value("item_123");
        if (!form.isNull() && form.toString() != "9") dw_1.setItem(row, "cgtxxs_qt_sm_yy", Value(""));
        // pos() gives 0 when the text is not found, so both columns are emptied for a form outside
        // A to F.
        if (!form.isNull() && rt::str::pos("ABCDEF", form.toString()) == 0) {
            dw_1.setItem(row, "cgtxxs_bzh", Value(""));
            dw_1.setItem(row, "cgtxxs_bzmc", Value(""));
        }
        if (otherWithout("item_123", "cgtxxs_qt_sm_yy"))
            return refuse("系统提示信息", kOtherForm, "cgtxxs_qt_sm_yy"), false;
        if (otherWithout("item_201", "yjxs_qt_sm"))
            return refuse("系统提示信息", kOtherCooperation, "yjxs_qt_sm"), false;
    }
    if (parm.dataobject == kKind23) {
        const std::string goals = pack(dw_1, row, "shjjmb", goalGroup().boxes);
        if (goals.size() > 3) return refuse("错误提示", "社会经济目标只能选择一项！", "shjjmb1"), false;
        dw_1.setItem(row, "item_200", Value(goals));
        const Value form = value("item_210");
        // As for the other kind, a description left over from an earlier "9" is cleared before the
        // missing-description test.
        if (!form.isNull() && form.toString() != "9") dw_1.setItem(row, "cgtxxs_qt_sm_rj", Value(""));
        if (otherWithout("item_210", "cgtxxs_qt_sm_rj"))
            return refuse("系统提示信息", kOtherForm, "cgtxxs_qt_sm_rj"), false;
        if (otherWithout("item_201", "yjxs_qt_sm"))
            return refuse("系统提示信息", kOtherCooperation, "yjxs_qt_sm"), false;
    }
    return true;
}

// Writes the section in one unit of work; the flags are reset and the section struck from the
// workspace's list only after the commit.
void w_single_input_cgkg::write() {
    std::string reason;
    // On failure ii_unsaved stays raised, which keeps the form open when the save came from
    // closing.
    if (!records::writeInOneUnit(dw_1, nullptr, reason)) {
        records::reportFailure(kNotSaved, reason);
        return;
    }
    ii_unsaved = 0;
    // The pending list is updated only if there is a workspace state to hold it.
    if (common::sjcl_workspace* ws = common::workspaceState())
        strikeSection(ws->pending_sections, parm.section_title);
    rt::ui::messageBox("系统信息", kSaved, Icon::Information);
}

// ---- help, print, close

void w_single_input_cgkg::cb_help_clicked() {
    common::open_help(dw_1.dataObject() == kKind1 ? "w_sjcl_yy_cggk" : "w_sjcl_rj_cggk");
}

// One print job on the default printer: the title, the achievement's name between two rules,
// then the section.
void w_single_input_cgkg::cb_print_clicked() { printSection(title(), sle_2.text(), {&dw_1}); }

void w_single_input_cgkg::cb_close_clicked() {
    // The second button, No, is the default, so saving takes a deliberate choice.
    if (ii_unsaved != 0) {
        const int answer = rt::ui::messageBox("系统信息", "数据窗中有尚未存盘的信息，是否存盘？",
                                              Icon::Question, rt::ui::Buttons::YesNo, 2);
        if (answer == 1) {
            cb_save_clicked();
            // Still raised means the save was refused or failed; the form stays open with the
            // entries.
            if (ii_unsaved > 0) return;
            closing_ = true;
            closeWindow();
            return;
        }
    }
    // Reached with nothing unsaved or after a No: a required field missing from the row still
    // keeps the form open.
    const std::string missing = common::f_validation(dw_1, parm.dataobject, dw_1.getRow());
    if (missing != common::kNothingMissing) return;
    // Set before closeWindow(), so that closeQuery() lets the close through instead of asking
    // again.
    closing_ = true;
    closeWindow();
}

// Closed by its title bar, the form asks as its close button does.
int w_single_input_cgkg::closeQuery() {
    if (closing_) return 0;
    // The close is refused for now and the question posted to run afterwards; if it ends in
    // closing, closing_ is set and the second request passes.
    post([this] { cb_close_clicked(); });
    return 1;
}

VORN_REGISTER_WINDOW(w_single_input_cgkg);

}  // namespace records
