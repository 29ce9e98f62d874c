/*
 * Runs the one-row form for a section of an achievement record, where the data object named in the
 * opening parameter decides whether project, intellectual property or unit rules apply. Retrieval
 * unpacks stored code lists such as "1;3;" into tick-box columns, the change rules keep those
 * boxes and their dependent fields consistent while the user edits, and saving packs them back. A
 * save runs in a fixed order: accept the pending entry, section checks and packing, required
 * fields, awards, then one database transaction. The changed flags link saving and closing: they
 * are cleared after a successful commit, and the close logic reads them to learn whether the save
 * went through.
 */
#include "records/w_single_input.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/enter_as_tab.h"
#include "common/f_help.h"
#include "common/f_lookup.h"
#include "common/f_validation.h"
#include "common/sjcl_workspace.h"
#include "records/dates.h"
#include "records/section_codes.h"
#include "records/section_print.h"
#include "runtime/app.h"
#include "runtime/dw/unit_of_work.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace records {

using rt::Decimal;
using rt::Value;
using rt::ui::Icon;

namespace {

using namespace records::sections;

constexpr const char* kSaved = "数据存盘成功!";
constexpr const char* kNotSaved = "数据存盘失败!";
// Prompt text placed in an empty cgzhsm at retrieval. unitSave recognises it by exact comparison
// and empties the field again, so both places have to use this same constant or the prompt would
// be stored as if it were the user's entry.
constexpr const char* kHint = "包括项目详细技术状况、市场状况、项目团队情况等";

// Finds the code list belonging to a column. An unknown column yields the first list instead of an
// error, so a mistyped name would quietly pack the wrong boxes.
const CodeList& ipList(const std::string& column) {
    for (const CodeList& l : ipCodeLists())
        if (column == l.column) return l;
    return ipCodeLists().front();
}

// item_45 stands apart from the others: ipRules clears it with an integer null where the rest take
// a decimal null, and patentsAndIncomes skips it when it zeroes the amounts a mode does not keep.
constexpr std::array<const char*, 13> kTransferAmounts = {
    "item_45", "zwzhxyzsr", "item_151_1", "item_152_1", "item_153", "item_154", "hzzhsr",
    "jszrsr",  "zscqzrsr",  "jsxksr",     "zscqxksr",   "jszjsr",   "jirgzj"};
// These parts add up to item_149, and the ones whose name starts with "item_142_" also add up to
// item_142. fundingTotals relies on that prefix, so a new part named this way joins the subtotal
// without further code.
constexpr std::array<const char*, 10> kFundingParts = {"item_141", "item_142_1", "item_142_2", "item_142_3",
                                                       "item_143", "item_144",   "item_145",   "item_148",
                                                       "item_243", "item_244"};
// Unscaled 999999999 at scale 2 gives 9999999.99, the figure quoted in the refusal message of
// fundingTotals.
const Decimal kNumeric92Limit(999999999, 2);  // the largest value of numeric(9,2)

// The transformation incomes kept by each mode; the others are set to 0.
struct Mode {
    const char* code;
    std::vector<const char*> kept;
    // Null for modes 01 and 02, which have no pair to compare; patentsAndIncomes tests this
    // pointer before it touches `second` or `message`.
    const char* first;  // must not be smaller than `second`
    const char* second;
    const char* message;
};
const std::vector<Mode>& modes() {
    static const std::vector<Mode> m = {
        {"01", {"zwzhxyzsr", "item_151_1", "item_152_1", "item_153", "item_154"}, nullptr, nullptr, nullptr},
        {"02", {"hzzhsr"}, nullptr, nullptr, nullptr},
        {"03", {"jszrsr", "zscqzrsr"}, "jszrsr", "zscqzrsr", "'技术转让收入'应不小于'知识产权转让收入'"},
        {"04", {"jsxksr", "zscqxksr"}, "jsxksr", "zscqxksr", "'技术许可收入'应不小于'知识产权许可收入'"},
        {"05", {"jszjsr", "jirgzj"}, "jszjsr", "jirgzj", "'技术作价投资收入'应不小于'技术入股股权折价收入'"},
    };
    return m;
}

// Blanks count as empty because several rules clear a field by writing a single space instead of
// an empty string.
bool blank(const Value& v) { return v.isNull() || rt::str::trim(v.toString()).empty(); }
// Plain substring search, so a short code would also be found inside a longer one. Passing the
// code together with its ";" narrows the match to the end of an entry.
bool contains(const Value& list, const std::string& part) {
    return !list.isNull() && list.toString().find(part) != std::string::npos;
}
// A null amount counts as zero, which lets sums and comparisons run over fields the user left
// empty.
Decimal amount(const Value& v) { return v.isNull() ? Decimal() : v.toDecimal(); }

}  // namespace

// Binds the control references by name and attaches the handlers. The handlers capture `this`, so
// they are valid only as long as the window is. retrieveRow must be attached before open()
// retrieves, since it is what turns the stored lists into ticked boxes.
w_single_input::w_single_input()
    : DefinedWindow("w_single_input"),
      st_del(bind<rt::ui::StaticText>("st_del")),
      st_add(bind<rt::ui::StaticText>("st_add")),
      cb_zlqk(bind<rt::ui::CommandButton>("cb_zlqk")),
      cb_help(bind<rt::ui::CommandButton>("cb_help")),
      sle_retval(bind<rt::ui::SingleLineEdit>("sle_retval")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_print(bind<rt::ui::CommandButton>("cb_print")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_close(bind<rt::ui::CommandButton>("cb_close")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")) {
    dw_1.retrieveRow = [this](long row) {
        dw_1_retrieverow(row);
        return 0;
    };
    dw_1.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        return dw_1_itemchanged(row, column, data);
    };
    // Marks the section as changed while the user is still typing, before itemchanged sees the
    // finished entry, so closing in the middle of an entry still brings up the save question.
    dw_1.editchanged = [this](long, const std::string&, const std::string&) {
        ib_section_changed = true;
        if (projectSection()) dateTypingAid(dw_1, "item_34", {4, 7});
    };
    dw_1.itemfocuschanged = [this](long row, const std::string& column) {
        dw_1_itemfocuschanged(row, column);
    };
    common::enterAsTab(*this, dw_1);
    dw_2.clicked = [this](long row, const std::string&) {
        if (row > 0) dw_2.setRowFocusIndicator(rt::ui::RowFocusIndicator::Hand);
        return 0;
    };
    st_add.clicked = [this] { st_add_clicked(); };
    st_del.clicked = [this] { st_del_clicked(); };
    cb_zlqk.clicked = [this] { cb_zlqk_clicked(); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_close.clicked = [this] { cb_close_clicked(); };
    cb_help.clicked = [this] { cb_help_clicked(); };
    cb_print.clicked = [this] { cb_print_clicked(); };
}

// Decides whether the awards grid dw_2 takes part in showing, retrieving, checking and saving. The
// name is trimmed so that padding in the parameter does not defeat the comparison.
bool w_single_input::projectSection() const {
    const std::string name = rt::str::trim(parm.dataobject);
    return name == kProject1 || name == kProject23;
}

void w_single_input::open() {
    // If the opener passed some other type, the cast gives null and parm keeps its default
    // contents.
    if (const auto* p = std::any_cast<common::str_parm>(&powerObjectParm())) parm = *p;
    setTitle(parm.section_title);
    gb_1.setText(parm.section_title);
    sle_2.setText(parm.achievement_name);
    const std::string name = rt::str::trim(parm.dataobject);
    dw_1.setDataObject(name);
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve(parm.registration_number, parm.record_region_code, std::string(" "));
    const bool project = projectSection();
    dw_2.setVisible(project);
    if (project) {
        dw_2.setTransObject(rt::app().sqlca);
        dw_2.retrieve(parm.registration_number, parm.record_region_code);
    } else {
        // Stretches the section down to the lower edge of the hidden awards grid. With dw_1 at y
        // 100 and dw_2 at y 500 with height 200, the new height is 500 + 200 - 100 = 600.
        dw_1.resize(dw_1.width(),
                    dw_2.y() + dw_2.height() - dw_1.y());  // the awards' place goes to the section
    }
    // Has to follow the retrieve, because prefillUnit judges from the retrieved row whether the
    // unit is new.
    if (name == kUnit1 || name == kUnit23) prefillUnit();
    dw_1.setFocus();
    st_add.setVisible(project);
    st_del.setVisible(project);
}

// A new first completing unit takes the owning unit's particulars, or the installation's.
void w_single_input::prefillUnit() {
    // A filled item_62 means the unit has been entered before, so its particulars are not
    // overwritten. This method does not set the changed flag for what it fills in.
    if (dw_1.rowCount() < 1 || !dw_1.getItemString(1, "item_62").isNull()) return;
    auto& sqlca = rt::app().sqlca;
    const Value owner = dw_1.getItemString(1, "outcomebelong");
    const std::string code = owner.isNull() ? "" : rt::str::trim(owner.toString());
    const auto set = [this](const char* column, const Value& v) { dw_1.setItem(1, column, v); };
    if (code.empty()) {
        std::array<Value, 7> t;
        for (Value& v : t) v = Value("");
        // Defaults only from what was read: a failure is said and the fields are left as they are.
        if (!sqlca
                 .selectInto(
                     "SELECT unit_level, unit_addr, unit_zip, unit_tel, '', '', unit_email FROM gljg LIMIT 1",
                     {}, {&t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6]})
                 .orSay())
            return;
        // Address, postcode, telephone and mail are taken over only at unit_level "2". item_64 and
        // item_63 are set at any level, from the two constant '' columns of the query, so they
        // become empty strings.
        if (!t[0].isNull() && t[0].toString() == "2") {
            set("item_37", t[1]);
            set("item_38", t[2]);
            set("item_41_2", t[3]);
            set("item_61", t[6]);
        }
        set("item_64", t[4]);
        set("item_63", t[5]);
        return;
    }
    // The targets are matched to the select list by position, and the set calls below use the same
    // indexes. A column inserted in the middle of the query would shift every value after it into
    // the wrong field.
    std::array<Value, 10> t;
    for (Value& v : t) v = Value("");
    if (!sqlca
             .selectInto("SELECT item_37, item_38, item_41_2, item_40, item_61, item_64, item_9, item_62, "
                         "item_60, item_63 "
                         "FROM unit WHERE unitcode = ?",
                         {Value(code)},
                         {&t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6], &t[7], &t[8], &t[9]})
             .orSay())
        return;
    set("item_37", t[0]);
    set("item_38", t[1]);
    set("item_41_2", t[2]);
    set("item_40", t[3]);
    set("item_61", t[4]);
    set("item_64", t[5]);
    set("item_62", t[7]);
    set("item_60", t[8]);
    set("item_63", t[9]);
}

// ---- retrieval

void w_single_input::showPatentObjects(bool ticked) {
    // Changes visibility only. The hidden fields keep their values until patentsAndIncomes clears
    // them at the save.
    for (const char* o : kPatentObjects) dw_1.setObjectVisible(o, ticked);
}
void w_single_input::showFormThreeObjects(bool ticked) {
    for (const char* o : kFormThreeObjects) dw_1.setObjectVisible(o, ticked);
}

// Translates one stored row into what the form shows, the reverse of the packing done by
// projectSave, patentsAndIncomes, reasonsAndRoutes and unitSave. A code added to one side needs
// its counterpart on the other, or a tick would be lost between saving and reopening.
void w_single_input::dw_1_retrieverow(long row) {
    const std::string name = rt::str::trim(parm.dataobject);
    const auto get = [&](const char* column) { return dw_1.getItemString(row, column); };
    const auto tick = [&](const char* box) { dw_1.setItem(row, box, Value("1")); };
    // Captured before the code below may rewrite item_51, so that closing without saving can tell
    // what the record held on opening. The column test is needed because data objects of other
    // sections may lack item_51.
    is_item_51_old = dw_1.columnNumber("item_51") > 0 ? get("item_51") : Value::null();
    if (name == kProject1 || name == kProject23) {
        const Value sources = get("item_126");
        for (const Source& s : kSources) {
            if (!contains(sources, std::string(s.code) + ";")) continue;
            tick(s.box);
            // Sources with a retrieved name set the dfjhbs text and are remembered in is_ktly,
            // which makes the rechoice column work right after opening. If several match, the last
            // one in kSources stays.
            if (*s.retrievedName) {
                dw_1.setItem(row, "dfjhbs", Value(s.retrievedName));
                is_ktly = s.code;
            }
        }
        const Value plan = get("item_41_1");
        if (!plan.isNull()) dw_1.setItem(row, "dfjhxs", plan);
        const Value g = get("gjkjjh");
        if (!g.isNull()) {
            // A copy of the value as read. The column may be rewritten to "99" a few lines on, and
            // the class test after that still has to see the original code such as "17".
            const std::string code = g.toString();
            if (code == "01")
                dw_1.setItem(row, "gjkjjhfl", Value("1")), dw_1.setItem(row, "gjkjjh_135", Value("2"));
            if (code == "02")
                dw_1.setItem(row, "gjkjjhfl", Value("1")), dw_1.setItem(row, "gjkjjh_135", Value("1"));
            if (code == "17" || code == "21")
                dw_1.setItem(row, "gjkjjh", Value("99")), dw_1.setItem(row, "gjkjjhfl", Value("2"));
            const Value again = get("item_126");
            // The test for an empty code matters: searching for an empty string succeeds at
            // position 0, so a blank plan would otherwise be put in class 2.
            if (!again.isNull() && again.toString() == "01" && !code.empty() &&
                std::string(kClass2Plans).find(code) != std::string::npos)
                dw_1.setItem(row, "gjkjjhfl", Value("2"));
        }
        // The date parts show the stored evaluation date; absent parts stay empty.
        setDateParts(dw_1, row, get("item_34"), {"pjrq_yy", "pjrq_mm", "pjrq_dd"});
    }
    if (name == kIp) {
        for (const CodeList& l : ipCodeLists()) {
            const Value list = get(l.column);
            for (const auto& [box, code] : l.boxes)
                if (contains(list, code)) tick(box);
        }
        Value forms = get("item_51");
        // The values "2" and "4" are turned into the list form "1;". The local copy is changed
        // too, because the button and the boxes below are derived from it; a stored "4" therefore
        // ends up with zscqxz1 ticked.
        if (!forms.isNull() && (forms.toString() == "2" || forms.toString() == "4")) {
            dw_1.setItem(row, "item_51", Value("1;"));
            forms = Value("1;");
        }
        cb_zlqk.setVisible(contains(forms, "1"));
        if (contains(forms, "1")) tick("zscqxz1");
        if (contains(forms, "3")) tick("zscqxz2");
        if (contains(forms, "9")) tick("zscqxz3");
        // Visibility follows the boxes and not the list, so these two calls have to come after the
        // ticks above.
        showPatentObjects(get("zscqxz1").toString() == "1");
        showFormThreeObjects(get("zscqxz2").toString() == "1");
        const Value promotion = get("item_161");
        for (const char* code : {"1", "2", "3", "4", "5", "9"})
            if (contains(promotion, std::string(code) + ";")) tick(("tgxs" + std::string(code)).c_str());
    }
    if (name == kUnit1 || name == kUnit23) {
        const Value attribute = get("item_62");
        // Position and code part ways at the end: codes "1" to "4" belong to dwsx1 to dwsx4, but
        // "9" belongs to dwsx5. A match sets its box to "1" and the other four to "0"; a null or
        // unlisted code leaves the boxes as retrieved. unitSave uses the same table in reverse.
        const char* codes[] = {"1", "2", "3", "4", "9"};
        for (int i = 0; i < 5 && !attribute.isNull(); ++i) {
            if (attribute.toString() != codes[i]) continue;
            for (int b = 0; b < 5; ++b)
                dw_1.setItem(row, "dwsx" + std::to_string(b + 1), Value(b == i ? "1" : "0"));
        }
        if (name == kUnit1 && (get("cgzhsm").isNull() || get("cgzhsm").toString().empty()))
            dw_1.setItem(row, "cgzhsm", Value(kHint));
    }
}

// ---- field rules

int w_single_input::dw_1_itemchanged(long row, const std::string& column, const std::string& text) {
    // The result tells the data window what to do with the entry: 0 accepts it, 1 refuses it, and
    // 2 drops the typed text in favour of the value the rule has already set in the row.
    ib_section_changed = true;
    const std::string name = rt::str::trim(parm.dataobject);
    const bool unit = name == kUnit1 || name == kUnit23;
    int result = 0;
    if (unit) unitAttributeRule(row, column, text);
    if (name == kIp) result = ipRules(row, column, text);
    if (name == kProject1 || name == kProject23) result = projectRules(row, column, text);
    if (unit) unitBoxRules(row, column, text);
    return result;
}

int w_single_input::projectRules(long row, const std::string& column, const std::string& text) {
    if (column == "item_34") return dateTyped(dw_1, row, "item_34", text, {"pjrq_yy", "pjrq_mm", "pjrq_dd"});
    int result = 0;
    if (column == "pjrq_yy" || column == "pjrq_mm" || column == "pjrq_dd") {
        // The part is written to the row first, because the date is joined from the stored columns
        // and the typed text has not arrived there yet. Result 2 then keeps the value set here.
        dw_1.setItem(row, column, Value(text));
        result = 2;
        evaluationDateFromParts(row);
    }
    if (column == "gjkjjh_135") {
        // A listed choice makes the national source the sole one: ktly1 is ticked and the other
        // source boxes are cleared. Anything else unticks ktly1 and blanks the choice. The empty
        // text is excluded first since find would accept it.
        if (!text.empty() && std::string("1,2,3,4,5,9").find(text) != std::string::npos) {
            for (const Source& s : kSources)
                dw_1.setItem(row, s.box, Value(s.box == std::string("ktly1") ? "1" : "0"));
        } else {
            dw_1.setItem(row, "ktly1", Value("0"));
            dw_1.setItem(row, "gjkjjh_135", Value(" "));
            result = 2;
        }
    }
    if (column == "gjkjjh_135_qt" && text != "99") dw_1.setItem(row, "gjkjjh_135_qt_sm", Value(""));
    // Emptied on each pass so that the class dialog below opens only for a source ticked by this
    // very change; a leftover code would bring it up again after an unrelated edit.
    is_ktly = "";
    for (const Source& s : kSources) {
        if (column != s.box || column == "ktly1" || text != "1") continue;
        // Sources exclude one another. Ticking a local one also clears ktly1, and with it the
        // three national plan columns lose their meaning and are blanked.
        for (const Source& other : kSources)
            if (other.box != s.box) dw_1.setItem(row, other.box, Value("0"));
        for (const char* c : {"gjkjjh", "gjkjjhfl", "gjkjjh_135"}) dw_1.setItem(row, c, Value(" "));
        is_ktly = s.code;
    }
    if (!is_ktly.empty()) chooseLocalPlan(row, true);
    // Funding columns are not touched by the rules above, so the two results cannot compete; a
    // nonzero one from the totals is passed on as it is.
    const int totals = fundingTotals(row, column, text);
    return totals != 0 ? totals : result;
}

// The local-plan class of the source in is_ktly: chosen when the source has classes, emptied
// when it has none. After a tick a cancelled choice empties the class; a re-choice keeps it.
void w_single_input::chooseLocalPlan(long row, bool afterTick) {
    rt::dw::DataStore classes;
    classes.setDataObject("d_cdxx_dfjhxx_edit");
    classes.setTransObject(rt::app().sqlca);
    // A count of zero or below covers both a source without classes and a failed retrieve; either
    // way the class is emptied and no dialog appears.
    if (classes.retrieve(is_ktly) <= 0) {
        dw_1.setItem(row, "item_41_1", Value(""));
        dw_1.setItem(row, "dfjhxs", Value(""));
        return;
    }
    const rt::Message answer = rt::ui::openModalWithParm("w_dfjhxx_choice", Value(is_ktly));
    const std::string chosen = answer.stringParm.isNull() ? "" : answer.stringParm.toString();
    if (!afterTick && chosen.empty()) return;
    // The answer is name + "/" + code; a class code holds no "/", a name may.
    const std::size_t slash = chosen.rfind('/');
    // Splits at the last slash: "A/B/03" gives the code "03" and the name "A/B". An answer without
    // a slash, including the empty one of a cancelled choice after a tick, empties both columns.
    dw_1.setItem(row, "item_41_1", Value(slash == std::string::npos ? "" : chosen.substr(slash + 1)));
    dw_1.setItem(row, "dfjhxs", Value(slash == std::string::npos ? "" : chosen.substr(0, slash)));
    // Leaves the rechoice column, so that entering it again is a new focus change and can open the
    // dialog once more.
    if (!afterTick) dw_1.setColumn("item_127");
}

// Recomputes both sums after a funding part changes. It returns 0 for other columns and for text
// that is no number, 1 when a sum is out of range, and 2 when the value has been stored here.
int w_single_input::fundingTotals(long row, const std::string& column, const std::string& text) {
    if (std::find(kFundingParts.begin(), kFundingParts.end(), column) == kFundingParts.end()) return 0;
    const Value before = dw_1.getItemDecimal(row, column);
    const std::string typed = rt::str::trim(text);
    const auto entered = typed.empty() ? std::optional<Decimal>() : Decimal::parse(typed);
    if (!typed.empty() && !entered) return 0;  // no number: the entry's own check refuses it
    // Stored before summing, so the loop below can read the parts from the row without treating
    // the edited one specially. An emptied entry becomes null and adds nothing.
    dw_1.setItem(row, column, entered ? Value(*entered) : Value::null(rt::Type::Decimal));
    Decimal total, local;
    for (const char* part : kFundingParts) {
        const Decimal v = amount(dw_1.getItemDecimal(row, part));
        total = total + v;
        // Position 0 of rfind makes this a prefix test. With item_141 = 10, item_142_1 = 5 and
        // item_142_2 = 2.5 the total is 17.50 and the local sum 7.50.
        if (std::string(part).rfind("item_142_", 0) == 0) local = local + v;
    }
    const auto tooLarge = [](const Decimal& d) { return d > kNumeric92Limit || d < -kNumeric92Limit; };
    // The local sum is tested on its own because a negative amount in another part can keep the
    // total within range while the local sum is beyond it. The old value goes back into the row
    // before the message is shown, so the totals still match their parts.
    if (tooLarge(total) || tooLarge(local)) {
        dw_1.setItem(row, column, before);
        rt::ui::messageBox("系统提示", "经费投入合计超出9999999.99万元，请核对！", Icon::Information);
        return 1;
    }
    dw_1.setItem(row, "item_149", Value(total.rescaled(2)));
    dw_1.setItem(row, "item_142", Value(local.rescaled(2)));
    return 2;
}

int w_single_input::ipRules(long row, const std::string& column, const std::string& text) {
    int result = 0;
    if (column == "item_32") {
        // Status "3" rules out a transformation mode and its amounts, so they are cleared at once.
        // The null has to carry the type of its column, hence the separate case for item_45.
        if (text == "3") {
            dw_1.setItem(row, "zhfs", Value(" "));
            for (const char* c : kTransferAmounts)
                dw_1.setItem(
                    row, c, Value::null(c == std::string("item_45") ? rt::Type::Integer : rt::Type::Decimal));
        }
        // The reasons in wyytyyy apply to statuses "2" and "3"; under another status both the
        // boxes and the packed list are emptied, so no old reason is saved along.
        if (text != "3" && text != "2") {
            for (const auto& [box, code] : ipList("wyytyyy").boxes) dw_1.setItem(row, box, Value("0"));
            dw_1.setItem(row, "wyytyyy", Value(""));
        }
    }
    if (column == "zhfs") {
        const Value status = dw_1.getItemString(row, "item_32");
        // With status "3" only the blank mode is let through. The user has to change the status
        // first, and reasonsAndRoutes blanks the mode again at the save for the same reason.
        if (!status.isNull() && status.toString() == "3" && text != " ") {
            dw_1.setItem(row, "zhfs", Value(" "));
            result = 2;  // the blank, not the chosen mode, stays
            rt::ui::messageBox("系统提示信息", "应用状态为“未应用”，请更改应用状态后再选择转化方式！",
                               Icon::Information);
        }
    }
    if (column == "zscqxz1") showPatentObjects(text == "1");
    if (column == "zscqxz2") showFormThreeObjects(text == "1");
    if (column == "zscqxz1") {
        // Ticking opens the patent grid at once, since a ticked box without stored patents is
        // refused at the save. Unticking just hides the button; stored patents are removed by a
        // later save, after a question.
        cb_zlqk.setVisible(text == "1");
        if (text == "1") cb_zlqk_clicked();
    }
    return result;
}

void w_single_input::unitAttributeRule(long row, const std::string& column, const std::string& text) {
    // Ownership in item_41_3 belongs to attribute "3", so a change to another attribute resets it
    // together with item_163.
    if (column != "item_62" || text == "3") return;
    dw_1.setItem(row, "item_163", Value("0"));
    dw_1.setItem(row, "item_41_3", Value(" "));
}

void w_single_input::unitBoxRules(long row, const std::string& column, const std::string& text) {
    // Reacts to ticks only. Unticking a box selects no other, so a group can end up with nothing
    // ticked.
    if (text != "1") return;
    for (int b = 1; b <= 5; ++b) {
        if (column != "dwsx" + std::to_string(b)) continue;
        for (int other = 1; other <= 5; ++other)
            if (other != b) dw_1.setItem(row, "dwsx" + std::to_string(other), Value("0"));
        // Emptied even when dwsx3 itself was ticked, so the ownership has to be chosen afresh;
        // unitSave insists on it for that box.
        dw_1.setItem(row, "item_41_3", Value(""));
        return;
    }
    if (column == "kyzzqy1") dw_1.setItem(row, "kyzzqy2", Value("0"));
    if (column == "kyzzqy2") dw_1.setItem(row, "kyzzqy1", Value("0"));
}

void w_single_input::dw_1_itemfocuschanged(long row, const std::string& column) {
    if (!projectSection()) return;
    if (column == "rechoice" && !is_ktly.empty()) chooseLocalPlan(row, false);
    // Asked again instead of using the parameter, because a re-choice just above may have moved
    // the focus to item_127.
    const std::string now = dw_1.getColumnName();
    for (const Source& s : kSources)
        if (now == s.box && *s.focusName) dw_1.setItem(row, "dfjhbs", Value(s.focusName));
}

// ---- awards, patents, help, print

void w_single_input::st_add_clicked() {
    ib_awards_changed = true;
    // Counted before the insert: with two awards present the new one gets number 3. The key
    // columns are copied from row 1 of the section, which ties the award to the same record.
    const long number = dw_2.rowCount() + 1;
    const long row = dw_2.insertRow(0);
    dw_2.setRow(row);
    dw_2.scrollToRow(row);
    dw_2.setRowFocusIndicator(rt::ui::RowFocusIndicator::Hand);
    dw_2.setItem(row, "item_no", Value(number));
    dw_2.setItem(row, "item_4", dw_1.getItemString(1, "item_4"));
    dw_2.setItem(row, "item_dqdm", dw_1.getItemString(1, "item_dqdm"));
}

void w_single_input::st_del_clicked() {
    ib_awards_changed = true;
    long row = dw_2.getRow();
    dw_2.acceptText();
    if (row > 0) {
        const auto trimmed = [&](const char* c) {
            const Value v = dw_2.getItemString(row, c);
            return v.isNull() ? std::string() : rt::str::trim(v.toString());
        };
        const std::string award = trimmed("jlmc");
        const std::string project = trimmed("hjxmmc");
        // A row with neither award nor project name is removed without a question. Otherwise the
        // user must confirm, and the second button, No, is preselected.
        bool remove = award.empty() && project.empty();
        if (!remove)
            remove =
                rt::ui::messageBox(
                    "系统信息", "删除奖励名称为“" + award + "”、获奖项目为“" + project + "”的奖励，确认吗？",
                    Icon::Question, rt::ui::Buttons::YesNo, 2) == 1;
        if (remove) dw_2.deleteRow(row);
    }
    if (dw_2.rowCount() > 0) {
        row = dw_2.getRow();
        // Rows above the current one keep their numbers, so renumbering starts there. After
        // deleting row 2 of 3, the former third award becomes number 2. The lower bound of 1
        // guards against a grid without a current row.
        for (long r = std::max(row, 1L); r <= dw_2.rowCount(); ++r) dw_2.setItem(r, "item_no", Value(r));
    }
}

void w_single_input::cb_zlqk_clicked() {
    // Filled by position, so the order must match the fields of str_parm. The fourth value names
    // the data object, by which the opened grid form decides that it shows patents.
    const common::str_parm patents{"专利详细情况",
                                   dw_1.getItemString(1, "item_4").toString(),
                                   dw_1.getItemString(1, "item_dqdm").toString(),
                                   "d_vorn_zlqk",
                                   sle_2.text(),
                                   ""};
    if (rt::ui::isRegistered("w_multi_input")) rt::ui::openModalWithParmObject("w_multi_input", patents);
}

void w_single_input::cb_help_clicked() {
    static const std::pair<const char*, const char*> keys[] = {{kProject1, "w_sjcl_lxpj"},
                                                               {kIp, "w_sjcl_zscq"},
                                                               {kUnit1, "w_sjcl_dywcdw_yy"},
                                                               {kUnit23, "w_sjcl_dywcdw_rj"},
                                                               {kProject23, "w_sjcl_rj_lxpj"}};
    std::string key;
    for (const auto& [object, k] : keys)
        if (dw_1.dataObject() == object) key = k;
    common::open_help(key);
}

void w_single_input::cb_print_clicked() { printSection(title(), sle_2.text(), {&dw_1}); }

// ---- save

void w_single_input::refuse(const char* title, const char* text, const char* column) {
    // Message first, then the focus moves to the field to be corrected; a null column leaves the
    // focus where it is. Callers write `return refuse(...), false` to report and stop in one
    // statement.
    rt::ui::messageBox(title, text, Icon::Information);
    if (column) {
        dw_1.setFocus();
        dw_1.setColumn(column);
    }
}

// Returns nothing, so a caller learns of success from the cleared changed flags. The section steps
// come before the required-field check so that it sees the packed columns and not their state
// before the edits. A refusal may leave fields already changed in the row, but the database is
// untouched until write().
void w_single_input::cb_save_clicked() {
    if (dw_1.acceptText() != 1) {
        rt::ui::messageBox("系统信息", kNotSaved, Icon::Information);
        return;
    }
    const std::string name = rt::str::trim(parm.dataobject);
    const long row = dw_1.getRow();
    if (row < 1 || row > dw_1.rowCount()) {
        rt::ui::messageBox("系统信息", kNotSaved, Icon::Information);
        return;
    }
    // Carries the user's consent from the check to the write; it stays false unless the question
    // about deleting patents was answered with OK.
    bool deletePatents = false;
    if (projectSection() && !projectSave(row)) return;
    if (name == kIp && !(patentsAndIncomes(row, deletePatents) && reasonsAndRoutes(row))) return;
    if ((name == kUnit1 || name == kUnit23) && !unitSave(row)) return;
    const std::string missing = common::f_validation(dw_1, name, row);
    if (missing != common::kNothingMissing) {
        dw_1.setFocus();
        dw_1.setColumn(missing);
        return;
    }
    if (projectSection() && !awardsValid()) return;
    write(deletePatents);
}

// The evaluation date of the year, month and day fields: "" without a year, nullopt when the
// joined text is no date.
std::optional<std::string> w_single_input::joinedEvaluationDate(long row) {
    return joinedDate(dw_1.getItemString(row, "pjrq_yy"), dw_1.getItemString(row, "pjrq_mm"),
                      dw_1.getItemString(row, "pjrq_dd"));
}

// A changed part shows at once in the date field; a part that makes no date leaves it for the save.
void w_single_input::evaluationDateFromParts(long row) {
    if (const auto joined = joinedEvaluationDate(row)) dw_1.setItem(row, "item_34", Value(*joined));
}

bool w_single_input::projectSave(long row) {
    const auto get = [&](const char* c) { return dw_1.getItemString(row, c); };
    // Compares a column with a fixed text and treats null as no match, so an untouched box counts
    // as not ticked.
    const auto is = [&](const char* c, const char* v) { return get(c).toString() == v && !get(c).isNull(); };
    const std::string sub = get("gjkjjh_135").toString();
    std::string sources;
    const bool national = is("ktly1", "1");
    if (national) {
        sources = "01;";
        if (sub != "9") {
            dw_1.setItem(row, "gjkjjh_135_qt", Value(""));
            dw_1.setItem(row, "gjkjjh_135_qt_sm", Value(""));
        } else {
            const Value plan = get("gjkjjh_135_qt");
            Value explanation = get("gjkjjh_135_qt_sm");
            if (explanation.isNull()) explanation = Value("");
            // For plans "03", "04" and "05" the explanation is looked up in the code table and
            // replaces what was typed. If no name is found the explanation is empty, and the check
            // below refuses the save.
            if (!plan.isNull() && !plan.toString().empty() &&
                std::string("03,04,05").find(plan.toString()) != std::string::npos) {
                Value planName("");
                if (rt::app().sqlca.selectInto("SELECT xxmc FROM cdxx_zd WHERE zddm = 'gjkjjh' AND xxdm = ?",
                                               {plan}, {&planName}) == rt::db::kError)
                    return rt::ui::readFailed(rt::app().sqlca.SQLErrText, kNotSaved), false;
                explanation = planName.isNull() ? Value("") : planName;
                dw_1.setItem(row, "gjkjjh_135_qt_sm", explanation);
            }
            if (rt::str::trim(explanation.toString()).empty())
                return refuse("系统提示", "国家科技计划为“其他”时请具体说明", "gjkjjh_135_qt"), false;
        }
    }
    // item_126 receives one code, not a collection: a ticked local source replaces "01;", and
    // among several the last in kSources stays. With no box ticked it is stored empty.
    for (const Source& s : kSources)
        if (s.box != std::string("ktly1") && is(s.box, "1")) sources = std::string(s.code) + ";";
    dw_1.setItem(row, "item_126", Value(sources));
    if (national && blank(get("item_127")))
        return refuse("错误提示", "国家项目必须填写课题编号", "item_127"), false;
    if (national && blank(get("item_127_1")))
        return refuse("错误提示", "国家项目必须填写课题名称", "item_127_1"), false;
    if (sources == "19;" && blank(get("ktly_qt_sm")))
        return refuse("系统提示", "课题来源为“其他”时请具体说明", "ktly_qt_sm"), false;
    if (sources != "19;") dw_1.setItem(row, "ktly_qt_sm", Value(""));
    const Value form = get("item_21");
    if (is("item_21", "9") && blank(get("pjxs_qt_sm")))
        return refuse("系统提示", "评价形式为“其他”时请具体说明", "pjxs_qt_sm"), false;
    if (!form.isNull() && form.toString() != "9") dw_1.setItem(row, "pjxs_qt_sm", Value(""));

    // The evaluation date from its year, month and day.
    const auto joined = joinedEvaluationDate(row);
    // Only parts that form no date are refused here. A missing year gives an empty string, which
    // passes this step and empties item_34.
    if (!joined) return refuse("系统提示信息", "非法日期！", "pjrq_dd"), false;
    dw_1.setItem(row, "item_34", Value(*joined));
    return true;
}

bool w_single_input::patentsAndIncomes(long row, bool& deletePatents) {
    const auto get = [&](const char* c) { return dw_1.getItemString(row, c); };
    const auto is = [&](const char* c, const char* v) { return !get(c).isNull() && get(c).toString() == v; };
    // Counts what is stored in the table, since the patents are kept by the grid form and are not
    // part of this row.
    Value count(0L);
    if (rt::app().sqlca.selectInto("SELECT count(*) FROM zlqk WHERE item_4 = ? AND item_dqdm = ?",
                                   {Value(parm.registration_number), Value(parm.record_region_code)},
                                   {&count}) == rt::db::kError)
        return rt::ui::readFailed(rt::app().sqlca.SQLErrText, kNotSaved), false;
    const long patents = count.isNull() ? 0 : static_cast<long>(count.toDecimal().toInt());
    if (is("zscqxz1", "1") && patents == 0)
        return refuse("系统提示信息", "请输入专利详细情况", nullptr), false;
    // Stored patents go only with a save that succeeds, and only when the box is not ticked.
    if (patents > 0 && !is("zscqxz1", "1")) {
        const int answer = rt::ui::messageBox("系统提示信息", "此操作将删除专利详细情况!!!继续吗？",
                                              Icon::Exclamation, rt::ui::Buttons::OkCancel, 2);
        // Cancelling ticks the box again, so the patents stay and the list built below still
        // contains "1;".
        if (answer == 1)
            deletePatents = true;
        else
            dw_1.setItem(row, "zscqxz1", Value("1"));
    }
    // Compares with an explicit "0", so a box that is null leaves its dependent fields alone.
    if (is("zscqxz1", "0")) {
        dw_1.setItem(row, "item_51_1", Value("1"));
        dw_1.setItem(row, "patent_type", Value(""));
    }
    if (is("zscqxz2", "0"))
        for (const char* c : {"item_52", "item_53", "item_52_a", "item_53_a", "item_52_b", "item_53_b"})
            dw_1.setItem(row, c, Value(""));
    // Rebuilt from the boxes in fixed order; ticking the first and the third gives "1;9;", and no
    // tick gives an empty list.
    std::string forms;
    if (is("zscqxz1", "1")) forms += "1;";
    if (is("zscqxz2", "1")) forms += "3;";
    if (is("zscqxz3", "1")) forms += "9;";
    dw_1.setItem(row, "item_51", Value(forms));

    const Value mode = get("zhfs");
    const Mode* chosen = nullptr;
    for (const Mode& m : modes())
        if (!mode.isNull() && mode.toString() == m.code) chosen = &m;
    // Zeroes the amounts the mode does not keep: with mode "03" jszrsr and zscqzrsr survive and
    // the others become 0. Without a recognised mode nothing is kept, apart from item_45.
    for (const char* c : kTransferAmounts) {
        if (c == std::string("item_45")) continue;
        const bool kept =
            chosen && std::find_if(chosen->kept.begin(), chosen->kept.end(),
                                   [c](const char* k) { return std::string(k) == c; }) != chosen->kept.end();
        if (!kept) dw_1.setItem(row, c, Value(Decimal()));
    }
    // The part may equal the whole but not exceed it: 5 against 8 is refused, 8 against 8 passes.
    // An empty amount is compared as zero.
    if (chosen && chosen->first &&
        amount(dw_1.getItemDecimal(row, chosen->first)) < amount(dw_1.getItemDecimal(row, chosen->second)))
        return refuse("系统提示", chosen->message, chosen->first), false;
    return true;
}

bool w_single_input::reasonsAndRoutes(long row) {
    const auto get = [&](const char* c) { return dw_1.getItemString(row, c); };
    const auto ticked = [&](const char* c) { return !get(c).isNull() && get(c).toString() == "1"; };
    // Joins the codes of the ticked boxes in the order of the list, each closed by ";", so nothing
    // ticked gives an empty string.
    const auto pack = [&](const CodeList& l) {
        std::string list;
        for (const auto& [box, code] : l.boxes)
            if (ticked(box)) list += std::string(code) + ";";
        return list;
    };
    dw_1.setItem(row, "wyytyyy", Value(pack(ipList("wyytyyy"))));
    const Value other = get("wyytyyy_qt");
    const Value status = get("item_32");
    const std::string s = status.isNull() ? "" : status.toString();
    // The "other" reason needs a text under statuses "2" and "3", with a message fitting each;
    // under another status the tick is not checked.
    if (!status.isNull() && s == "2" && ticked("nouse99") && blank(other))
        return refuse("错误提示", "请具体说明应用后停用的其他原因", nullptr), false;
    if (!status.isNull() && s == "3") {
        if (ticked("nouse99") && blank(other))
            return refuse("错误提示", "请具体说明未应用的其他原因", nullptr), false;
        if (!get("zhfs").isNull() && get("zhfs").toString() != " ") dw_1.setItem(row, "zhfs", Value(" "));
    }
    dw_1.setItem(row, "yyxg", Value(pack(ipList("yyxg"))));
    // Built before the check but stored after it, so a refusal over the missing explanation leaves
    // the previous zytj in the row.
    const std::string routes = pack(ipList("zytj"));
    if (ticked("zytj4") && blank(get("zytj_qt_sm")))
        return refuse("系统提示", "请说明其他转移途径！", "zytj_qt_sm"), false;
    dw_1.setItem(row, "zytj", Value(routes));
    if (!get("zytj4").isNull() && get("zytj4").toString() == "0") dw_1.setItem(row, "zytj_qt_sm", Value(""));
    dw_1.setItem(row, "zhzfzc", Value(pack(ipList("zhzfzc"))));
    dw_1.setItem(row, "dwzhzczc", Value(pack(ipList("dwzhzczc"))));
    return true;
}

bool w_single_input::unitSave(long row) {
    const auto get = [&](const char* c) { return dw_1.getItemString(row, c); };
    const auto is = [&](const char* c, const char* v) { return !get(c).isNull() && get(c).toString() == v; };
    if (rt::str::trim(parm.dataobject) == kUnit1) {
        if (is("ncqzhfs", "9") && blank(get("ncqzhfs_qt")))
            return refuse("系统提示", "拟采取的转化方式为“其他”时请具体说明", "ncqzhfs_qt"), false;
        if (get("zhxqyx").isNull()) dw_1.setItem(row, "zhxqyx", Value(" "));
        if (!get("ncqzhfs").isNull() && !is("ncqzhfs", "9")) dw_1.setItem(row, "ncqzhfs_qt", Value(""));
        // Takes the prompt out again before the write, so text the user never entered is not
        // stored. Any edit to it makes it the user's own and it is kept.
        if (is("cgzhsm", kHint)) dw_1.setItem(row, "cgzhsm", Value(""));
    }
    const Value ownership = get("item_41_3");
    if (is("dwsx3", "1") && (ownership.isNull() || ownership.toString().empty()))
        return refuse("系统提示", "企业所有制属性必填！", "item_41_3"), false;
    if (is("dwsx5", "1") && blank(get("dwsx_qt_sm")))
        return refuse("系统提示", "单位属性为“其他”时请具体说明", "dwsx_qt_sm"), false;
    // An explanation left from an earlier choice is dropped once the box is off; a null box
    // changes nothing.
    if (!get("dwsx5").isNull() && !is("dwsx5", "1")) dw_1.setItem(row, "dwsx_qt_sm", Value(""));
    std::string attribute;
    const char* codes[] = {"1", "2", "3", "4", "9"};
    // Without a break the last ticked box decides, and dwsx5 yields "9". With nothing ticked
    // item_62 becomes an empty string.
    for (int b = 0; b < 5; ++b)
        if (is(("dwsx" + std::to_string(b + 1)).c_str(), "1")) attribute = codes[b];
    dw_1.setItem(row, "item_62", Value(attribute));
    if (!get("dwsx3").isNull() && !is("dwsx3", "1")) dw_1.setItem(row, "item_41_3", Value(""));
    return true;
}

// Award rows whose entries are all blank go; every other row must hold its required fields.
bool w_single_input::awardsValid() {
    dw_2.acceptText();
    const int columns = dw_2.columnCount();
    // Runs from the bottom up, since deleting a row moves the later ones and an upward loop would
    // skip the one that slides into its place.
    for (long r = dw_2.rowCount(); r >= 1; --r) {
        bool empty = true;
        for (int c = 1; c <= columns && empty; ++c) {
            const std::string name = dw_2.columnName(c);
            // st_add_clicked fills these three itself, so they do not show that the user entered
            // anything; counting them would keep every blank row alive.
            if (name == "item_4" || name == "item_dqdm" || name == "item_no") continue;
            empty = blank(dw_2.getItemString(r, c));
        }
        if (empty) dw_2.deleteRow(r);
    }
    // The awards left keep their order, numbered 1..n without the gaps of the dropped rows.
    for (long i = 1; i <= dw_2.rowCount(); ++i)
        if (dw_2.getItemNumber(i, "item_no").isNull() ||
            dw_2.getItemNumber(i, "item_no").toDecimal().toInt() != i)
            dw_2.setItem(i, "item_no", Value(i));
    // Stops at the first award lacking a required field and leaves the grid on that row and column
    // for the user to fill in.
    for (long i = 1; i <= dw_2.rowCount(); ++i) {
        dw_2.setRow(i);
        const std::string missing = common::f_validation(dw_2, "d_vorn_hjqk", i);
        if (missing != common::kNothingMissing) {
            dw_2.setRow(i);
            dw_2.setFocus();
            dw_2.setColumn(missing);
            return false;
        }
    }
    return true;
}

// The section, the awards and the removal of the patents in one unit of work; the flags and
// the pending list change only after the commit.
void w_single_input::write(bool deletePatents) {
    auto& sqlca = rt::app().sqlca;
    const long row = dw_1.getRow();
    // The counts before they are zeroed. If the commit fails they go back into the row, which then
    // again agrees with the patents still in the table.
    const Value applied = dw_1.getItemDecimal(row, "item_51_2");
    const Value granted = deletePatents ? dw_1.getItemDecimal(row, "item_51_3") : Value();
    rt::dw::UnitOfWork unit(sqlca);
    if (deletePatents) {
        // The delete is attempted only if the unit of work is in order, and its outcome is handed
        // to the unit, so a failed delete also stops the commit.
        unit.check(unit.ok() &&
                   sqlca.execute("DELETE FROM zlqk WHERE item_4 = ? AND item_dqdm = ?",
                                 {Value(parm.registration_number), Value(parm.record_region_code)}) == 0);
        // Zeroed before the update below, so the counts reach the database in the same transaction
        // that removes the patents.
        dw_1.setItem(row, "item_51_2", Value(Decimal()));
        dw_1.setItem(row, "item_51_3", Value(Decimal()));
    }
    unit.update(dw_1);
    if (projectSection()) unit.update(dw_2);
    if (!unit.commit()) {
        if (deletePatents) {
            dw_1.setItem(row, "item_51_2", applied);
            dw_1.setItem(row, "item_51_3", granted);
        }
        rt::ui::messageBox("系统信息",
                           unit.reason().empty() ? kNotSaved : std::string(kNotSaved) + "\n" + unit.reason(),
                           Icon::Information);
        // Leaves the changed flags set, which is how the close logic sees that the save failed and
        // keeps the window open.
        return;
    }
    if (projectSection()) ib_awards_changed = false;
    ib_section_changed = false;
    common::strikeWorkspaceSection(parm.section_title);
    rt::ui::messageBox("系统信息", kSaved, Icon::Information);
}

// ---- close

void w_single_input::cb_close_clicked() {
    const std::string name = rt::str::trim(parm.dataobject);
    // Yes saves and closes only if the flags were cleared. No carries on to the cleanup and the
    // final check. The No button is preselected.
    if (ib_section_changed || ib_awards_changed) {
        const int answer = rt::ui::messageBox("系统信息", "数据窗中有尚未存盘的信息，是否存盘？",
                                              Icon::Question, rt::ui::Buttons::YesNo, 2);
        if (answer == 1) {
            cb_save_clicked();
            if (ib_section_changed || ib_awards_changed) return;
            closing_ = true;
            closeWindow();
            return;
        }
        // Patents entered for a section that had none stay only with a saved section.
        if (name == kIp && !is_item_51_old.isNull() &&
            (is_item_51_old.toString() == "3" || rt::str::trim(is_item_51_old.toString()).empty())) {
            auto& sqlca = rt::app().sqlca;
            const rt::db::Params key = {Value(parm.registration_number), Value(parm.record_region_code)};
            // Patents and their counts in vorn go together or not at all: each step runs only if
            // the one before succeeded, and any failure ends in a rollback.
            bool ok = sqlca.begin() == rt::db::kOk;
            ok = ok && sqlca.execute("DELETE FROM zlqk WHERE item_4 = ? AND item_dqdm = ?", key) == 0;
            ok = ok && sqlca.execute(
                           "UPDATE vorn SET item_51_2 = 0, item_51_3 = 0 WHERE item_4 = ? AND item_dqdm = ?",
                           key) == 0;
            if (!(ok && sqlca.commit() == rt::db::kOk)) sqlca.rollback();
        }
    }
    // Reached also when nothing was changed or saving was declined, so a row that lacks a required
    // field keeps the window open and gets the focus.
    const std::string missing = common::f_validation(dw_1, name, dw_1.getRow());
    if (missing != common::kNothingMissing) {
        dw_1.setFocus();
        dw_1.setColumn(missing);
        return;
    }
    // Must be set before closeWindow(), or closeQuery would refuse this close as well and post the
    // whole procedure again.
    closing_ = true;
    closeWindow();
}

int w_single_input::closeQuery() {
    if (closing_) return 0;
    // Closing by other means than the button is refused with 1 and rerouted: the button's logic
    // runs once this query has returned, and its own closeWindow() is then let through by the
    // flag.
    post([this] { cb_close_clicked(); });
    return 1;
}

VORN_REGISTER_WINDOW(w_single_input);

}  // namespace records
