/*
 * Edits the rows of one section of a record in a single DataWindow; the data object passed at
 * opening selects the rules that apply to persons, committee, units or patents. Opening retrieves
 * and prepares the rows, edits set ii_modified, and saving validates, sorts, numbers and writes
 * them in one unit of work. For patents that unit also updates two counts in the record, and the
 * open detail form is refreshed after the commit. Leaving runs through cb_exit_clicked, which may
 * first offer to save.
 */
#include "records/w_multi_input.h"

#include <algorithm>
#include <functional>

#include "common/enter_as_tab.h"
#include "common/f_help.h"
#include "common/f_validation.h"
#include "common/sjcl_workspace.h"
#include "records/dates.h"
#include "records/unit_of_work.h"
#include "records/w_single_input.h"
#include "runtime/app.h"
#include "runtime/functions.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace records {

using rt::Value;
using rt::ui::Icon;

namespace {

constexpr const char* kPersons = "d_vorn_zyyzry";
constexpr const char* kCommittee = "d_vorn_jdwyhmd";
constexpr const char* kUnits = "d_vorn_hzwcdw";
constexpr const char* kPatents = "d_vorn_zlqk";
constexpr const char* kSaved = "数据存盘成功!";
constexpr const char* kNotSaved = "数据存盘失败!";
constexpr const char* kChairman = "主任委员";

// Null and empty text look alike here, so callers that must tell them apart also ask isNull().
std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }

}  // namespace

w_multi_input::w_multi_input()
    : DefinedWindow("w_multi_input"),
      cb_help(bind<rt::ui::CommandButton>("cb_help")),
      sle_mc(bind<rt::ui::SingleLineEdit>("sle_mc")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_del(bind<rt::ui::CommandButton>("cb_del")),
      cb_add(bind<rt::ui::CommandButton>("cb_add")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    // Typing already counts as an edit, before the field is left, so the save button is available
    // at once. After four bytes, as in "1965", the dot is added.
    dw_1.editchanged = [this](long, const std::string&, const std::string&) {
        changed();
        dateTypingAid(dw_1, "item_182", {4});
    };
    // The edit is noted before the value is examined, so a refused value also leaves the form
    // marked as modified.
    dw_1.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        changed();
        return dw_1_itemchanged(row, column, data);
    };
    common::enterAsTab(*this, dw_1);
    cb_add.clicked = [this] { cb_add_clicked(); };
    cb_del.clicked = [this] { cb_del_clicked(); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_exit.clicked = [this] { cb_exit_clicked(); };
    cb_help.clicked = [this] { cb_help_clicked(); };
}

bool w_multi_input::is(const char* dataobject) const { return rt::str::trim(parm.dataobject) == dataobject; }

void w_multi_input::changed() {
    ii_modified = 1;
    cb_save.setEnabled(true);
}

void w_multi_input::open() {
    // Opened only over a record, with the section to show: without it the window closes at once.
    const auto* p = std::any_cast<common::str_parm>(&powerObjectParm());
    if (!p) {
        // The flag must be set before closeWindow: otherwise closeQuery would refuse the close and
        // post the exit command instead.
        closing_ = true;
        closeWindow();
        return;
    }
    parm = *p;
    setTitle(parm.section_title);
    gb_1.setText(parm.section_title);
    sle_mc.setText(parm.achievement_name);
    // The order matters: the data object first, then its connection, then the retrieval that needs
    // both.
    dw_1.setDataObject(rt::str::trim(parm.dataobject));
    dw_1.setTransObject(rt::app().sqlca);
    const long rows = dw_1.retrieve(parm.registration_number, parm.record_region_code);
    if (is(kPatents))
        dw_1.setColumn("patent_st");
    else
        dw_1.setColumn(1);
    dw_1.setFocus();
    dw_1.setRowFocusIndicator(rt::ui::RowFocusIndicator::Hand);
    if (is(kPersons)) {
        // Year and month of each person as its entry parts.
        for (long r = 1; r <= rows; ++r)
            setDateParts(dw_1, r, dw_1.getItemString(r, "item_182"), {"wyy", "wmm"});
        storeFlagsAtOpen();
    }
    if (is(kCommittee)) wf_renumber_rows();
    // Filling the date parts and the sort codes marks rows as changed; clearing those marks means
    // that opening the window leaves nothing to save.
    dw_1.resetUpdate();
}

// The persons' flag is "0" unless it is "1", stored at once in a unit of work of its own.
void w_multi_input::storeFlagsAtOpen() {
    // Stays false when there are no rows or each one already holds "1"; then no unit of work is
    // started.
    bool any = false;
    for (long r = 1; r <= dw_1.rowCount(); ++r) {
        if (text(dw_1.getItemString(r, "item_188")) == "1" && !dw_1.getItemString(r, "item_188").isNull())
            continue;
        dw_1.setItem(r, "item_188", Value("0"));
        any = true;
    }
    if (!any) return;
    std::string reason;
    if (!writeInOneUnit(dw_1, nullptr, reason)) reportFailure(kNotSaved, reason);
}

// Looks up the code of each member's role and sorts by it, then by item_190. The running numbers
// in column 1 are not touched here, so a caller that needs them in the new order must number the
// rows afterwards, as the save does.
void w_multi_input::wf_renumber_rows() {
    auto& sqlca = rt::app().sqlca;
    for (long i = 1; i <= dw_1.rowCount(); ++i) {
        Value code = Value::null();
        const Value role = dw_1.getItemString(i, "item_191");
        if (!role.isNull())
            // The order only: a failure is said and the row sorts last.
            sqlca.selectInto("SELECT xxdm FROM cdxx_zd WHERE zddm = 'item_191' AND xxmc = ?", {role}, {&code})
                .orSay();
        // Covers a null role and a role without an entry as well as a failed lookup.
        if (code.isNull()) code = Value("9");
        dw_1.setItem(i, "item_191a", code);
    }
    dw_1.setSort("item_191a A, item_190 A");
    dw_1.sort();
}

// ---- editing

int w_multi_input::dw_1_itemchanged(long row, const std::string& column, const std::string& typed) {
    // Two part columns are passed, so this date takes a year or a year and month, but no day.
    if (column == "item_182") return dateTyped(dw_1, row, "item_182", typed, {"wyy", "wmm"});
    if (column == "item_191" && typed == kChairman) {
        // A second chairman is refused with answer 1. The searches leave out the row being edited:
        // for row 3 of 5 they cover rows 1 to 2 and 4 to 5. The first is skipped for row 1, which
        // has no rows above it.
        const std::string chairman = std::string("item_191='") + kChairman + "'";
        if (row > 1 && dw_1.find(chairman, 1, row - 1) > 0) return 1;
        if (dw_1.find(chairman, row + 1, dw_1.rowCount()) > 0) return 1;
    }
    return 0;
}

void w_multi_input::cb_add_clicked() {
    // A new row is added only when the current one has its required fields; otherwise the cursor
    // goes to the missing column and nothing changes.
    const std::string missing =
        common::f_validation(dw_1, rt::str::trim(parm.dataobject) + " %", dw_1.getRow());
    if (missing != common::kNothingMissing) {
        dw_1.setFocus();
        dw_1.setColumn(missing);
        return;
    }
    ii_modified = 1;
    // Counted before the insertion: with three rows this is 4, which is also the position of the
    // row that insertRow(0) appends.
    const long next = dw_1.rowCount() + 1;
    const long row = dw_1.insertRow(0);
    dw_1.setRow(row);
    dw_1.scrollToRow(row);
    dw_1.setItem(row, 1, Value(next));
    if (is(kPersons)) dw_1.setItem(row, "item_188", Value("0"));
    // These two values tie the row to its record; open retrieves by the same pair.
    dw_1.setItem(row, "item_4", Value(parm.registration_number));
    dw_1.setItem(row, "item_dqdm", Value(parm.record_region_code));
    dw_1.setFocus();
    // Column 1 already holds the running number, so entry starts in the second.
    dw_1.setColumn(2);
    cb_save.setEnabled(true);
}

void w_multi_input::cb_del_clicked() {
    ii_modified = 1;
    if (dw_1.getRow() > 0) dw_1.deleteRow(dw_1.getRow());
    // Rows above the current one keep their numbers. After row 2 of 4 is deleted, the former rows
    // 3 and 4 move up and are numbered 2 and 3.
    if (dw_1.rowCount() >= 1)
        for (long i = std::max(dw_1.getRow(), 1L); i <= dw_1.rowCount(); ++i) dw_1.setItem(i, 1, Value(i));
    if (is(kCommittee)) wf_renumber_rows();
    cb_save.setEnabled(true);
}

// ---- save

void w_multi_input::cb_save_clicked() {
    const std::string section = rt::str::trim(parm.dataobject);
    // Brings the field still being edited into the row before anything is read from it.
    dw_1.acceptText();
    if (is(kPersons)) {
        for (long i = 1; i <= dw_1.rowCount(); ++i) {
            // The stored date is rebuilt from its entry parts, which can be edited on their own:
            // "1965" and "3" give "1965.03", and a blank year gives an empty text.
            const auto joined = joinedYearMonth(dw_1.getItemString(i, "wyy"), dw_1.getItemString(i, "wmm"));
            if (!joined) {
                rt::ui::messageBox("系统提示信息", "非法日期！", Icon::Information);
                dw_1.setRow(i);
                dw_1.setFocus();
                dw_1.setColumn("item_182");
                return;
            }
            // Only a differing value is set, so unchanged rows are not marked for update. The null
            // test is needed because text() would make a null date equal to an empty one.
            if (text(dw_1.getItemString(i, "item_182")) != *joined ||
                dw_1.getItemString(i, "item_182").isNull())
                dw_1.setItem(i, "item_182", Value(*joined));
        }
    }
    // Runs before validation and numbering, so both work on the rows it leaves.
    rt::fn::function<void(rt::dw::DataWindow&)>("f_deldwline")(dw_1);
    for (long i = 1; i <= dw_1.rowCount(); ++i) {
        dw_1.setRow(i);
        // The first row with a missing field ends the save with the cursor on that field; nothing
        // has been written to the database by then.
        const std::string missing = common::f_validation(dw_1, section, i);
        if (missing != common::kNothingMissing) {
            dw_1.setRow(i);
            dw_1.setFocus();
            dw_1.setColumn(missing);
            return;
        }
    }
    // Sorting has to precede the numbering below, so that the numbers follow the final order.
    if (is(kCommittee)) wf_renumber_rows();
    if (is(kPersons)) dw_1.setSort("item_187 A"), dw_1.sort();
    if (is(kUnits)) dw_1.setSort("item_176 A"), dw_1.sort();
    // Column 1 must equal the row's position; a row in position 2 that holds 3 or null gets 2, and
    // rows already right are left unmarked.
    for (long i = 1; i <= dw_1.rowCount(); ++i)
        if (dw_1.getItemNumber(i, 1).isNull() || dw_1.getItemNumber(i, 1).toDecimal().toInt() != i)
            dw_1.setItem(i, 1, Value(i));

    // The rows, and for the patents the record's two counts, in one unit of work.
    PatentSummary summary;
    std::string reason;
    // Called after the rows are written but before the commit, so the patent counts include the
    // rows just saved. Other sections answer true without a query.
    const auto counts = [&](std::string& why) { return !is(kPatents) || patentSummary(summary, why); };
    if (!writeInOneUnit(dw_1, counts, reason)) {
        reportFailure(kNotSaved, reason);
        return;
    }
    // Reached only after the commit. On a failure the update marks and ii_modified stay, so the
    // user can save again.
    dw_1.resetUpdate();
    ii_modified = 0;
    if (is(kPatents)) {
        il_item_51_2 = summary.applied;
        il_item_51_3 = summary.granted;
        showPatentSummary(summary);
    } else {
        common::strikeWorkspaceSection(parm.section_title);
    }
    rt::ui::messageBox("系统信息", kSaved, Icon::Information);
}

// Counts the patents in the table rather than in the window. Three patents, two of kind "1" and
// one of kind "3", with one of the three in patent_st '2', give status "3", kinds "1;3;", applied
// 3 and granted 1. With no patents the status is "1" and kinds stays empty.
bool w_multi_input::patentSummary(PatentSummary& s, std::string& reason) {
    auto& sqlca = rt::app().sqlca;
    const rt::db::Params key = {Value(parm.registration_number), Value(parm.record_region_code)};
    const auto count = [&](const std::string& condition, long& n) {
        Value v = Value::null();
        // Only fixed conditions are appended to the statement; the record's key is bound as
        // parameters.
        if (sqlca.selectInto("SELECT count(*) FROM zlqk WHERE item_4 = ? AND item_dqdm = ?" + condition, key,
                             {&v}) < 0) {
            reason = sqlca.SQLErrText;
            return false;
        }
        n = v.isNull() ? 0 : static_cast<long>(v.toDecimal().toInt());
        return true;
    };
    long all = 0, granted = 0;
    if (!count("", all) || !count(" AND patent_st = '2'", granted)) return false;
    if (all > 0) {
        s.status = granted > 0 ? "3" : "2";
        for (const char* kind : {"1", "2", "3"}) {
            long n = 0;
            if (!count(std::string(" AND patent_ty = '") + kind + "'", n)) return false;
            if (n > 0) s.kinds += std::string(kind) + ";";
        }
    } else {
        s.status = "1";
    }
    s.applied = all;
    s.granted = granted;
    const rt::db::Params update = {Value(s.applied), Value(s.granted), key[0], key[1]};
    // Any result but 0 counts as failure here, while the counts above fail only below 0. Answering
    // false makes writeInOneUnit undo the patent rows too.
    if (sqlca.execute("UPDATE vorn SET item_51_2 = ?, item_51_3 = ? WHERE item_4 = ? AND item_dqdm = ?",
                      update) != 0) {
        reason = sqlca.SQLErrText;
        return false;
    }
    return true;
}

// The summary goes into the detail row of the open detail form, which then counts as changed.
void w_multi_input::showPatentSummary(const PatentSummary& s) {
    auto* form = dynamic_cast<w_single_input*>(rt::ui::find("w_single_input"));
    // With no detail form open, or none of its rows loaded, there is nothing to refresh; the
    // counts are already committed.
    if (!form || form->dw_1.rowCount() < 1) return;
    auto& d = form->dw_1;
    d.setItem(1, "item_51_1", Value(s.status));
    // Without patents item_51 is set to a single space; otherwise the list of kinds goes into
    // patent_type.
    if (s.status == "1")
        d.setItem(1, "item_51", Value(" "));
    else
        d.setItem(1, "patent_type", Value(s.kinds));
    form->ib_section_changed = true;
    d.setItem(1, "item_51_2", Value(rt::Decimal(s.applied, 0)));
    d.setItem(1, "item_51_3", Value(rt::Decimal(s.granted, 0)));
}

// ---- leaving

void w_multi_input::cb_exit_clicked() {
    // A save that stops at a bad date, a missing field or a database error leaves ii_modified set,
    // so the window stays open.
    if (!askToSaveBeforeClosing(ii_modified, [this] { cb_save_clicked(); })) return;
    // These checks also run when the user declined to save, and they look at the rows in the
    // window.
    if (is(kPersons)) {
        if (dw_1.rowCount() == 0) {
            rt::ui::messageBox("提示", "成果完成人员名单不能为空！", Icon::Information);
            return;
        }
        // A lone row must be complete, so that one unfinished row does not pass for a list; with
        // two or more rows the fields are not checked here.
        if (dw_1.rowCount() == 1) {
            const std::string missing = common::f_validation(dw_1, kPersons, 1);
            if (missing != common::kNothingMissing) {
                dw_1.setRow(1);
                dw_1.setFocus();
                dw_1.setColumn(missing);
                return;
            }
        }
    }
    closing_ = true;
    closeWindow();
}

int w_multi_input::closeQuery() {
    // A close that did not come from cb_exit_clicked is refused and the exit command is posted, to
    // run after this event returns. That command asks and checks, then closes with the flag set,
    // and this test lets it through.
    if (closing_) return 0;
    post([this] { cb_exit_clicked(); });
    return 1;
}

void w_multi_input::cb_help_clicked() {
    static const std::pair<const char*, const char*> keys[] = {{kCommittee, "w_sjcl_jdwyh"},
                                                               {kUnits, "w_sjcl_hzwcdw"},
                                                               {kPersons, "w_sjcl_cgwcr"},
                                                               {kPatents, "w_sjcl_zlqk"}};
    std::string key;
    // The key stays empty when the data object is none of the four.
    for (const auto& [object, k] : keys)
        if (dw_1.dataObject() == object) key = k;
    common::open_help(key);
}

VORN_REGISTER_WINDOW(w_multi_input);

}  // namespace records
