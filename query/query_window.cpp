/*
 * Runs the query window: it retrieves records into dw_1, narrows them with a typed expression, and
 * browses, prints, sorts and batch-edits the rows. With oneYear the list follows the year picker
 * at once, otherwise cb_find starts the retrieval. Conditions gather in mle_1 and are applied as a
 * filter in memory. The handlers share il_rowcount, il_currow, is_zblb and applied_, and
 * user_locrec brings counter and buttons in line after a change of the row count. Deleting,
 * merging and renumbering each save inside a unit of work and put the list back on failure.
 */
#include "query/query_window.h"

#include <algorithm>
#include <optional>

#include "common/f_help.h"
#include "common/structures.h"
#include "common/w_cancel_button.h"
#include "query/expression.h"
#include "records/unit_of_work.h"
#include "runtime/app.h"
#include "runtime/functions.h"
#include "runtime/gbk.h"
#include "runtime/ini.h"
#include "runtime/print/compose.h"
#include "runtime/strings.h"
#include "runtime/structures.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace query {

namespace {

using rt::Value;
using rt::ui::Buttons;
using rt::ui::CommandButton;
using rt::ui::DataWindowControl;
using rt::ui::Icon;

constexpr const char* kCounter = " 当前记录: ";
constexpr const char* kEmptyCounter = " 当前记录: 0/0 ";
constexpr const char* kTitle = "系统提示信息";
constexpr const char* kNotRenumbered = "所选成果没有重新赋值。";
// The tables that hold a record's child rows under its key.
constexpr const char* kChildTables[] = {"cgwcr", "jdwyhmd", "cgwcdw", "zlqk", "hjqk"};
// Width of the export log's item_120.
constexpr std::size_t kExportLogNumberBytes = 20;

rt::db::Transaction& sqlca() { return rt::app().sqlca; }

std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }

// Saves the list's deletions and, of its changed rows, only `columns`: what the command
// changed. The other changes of the list (the marks) are not stored.
int saveOnly(DataWindowControl& dw, std::initializer_list<const char*> columns) {
    // An update also writes changed rows of the Filter buffer, so both buffers are gone through;
    // otherwise marks on rows hidden by the filter would be stored along with the command.
    for (rt::dw::Buffer b : {rt::dw::Buffer::Primary, rt::dw::Buffer::Filter})
        for (long row = 1; row <= dw.rowCount(b); ++row) {
            if (dw.getItemStatus(row, 0, b) != rt::dw::RowStatus::DataModified) continue;
            for (int c = 1; c <= dw.columnCount(); ++c) {
                const std::string name = dw.columnName(c);
                // An empty column list, as cb_del_clicked passes, clears every column of a
                // modified row, so such a row is not written.
                if (std::none_of(columns.begin(), columns.end(), [&](const char* k) { return name == k; }))
                    dw.setItemStatus(row, c, b, rt::dw::RowStatus::NotModified);
            }
        }
    // The second argument keeps the update flags and the delete buffer as they are. The caller
    // clears them with resetUpdate once the whole unit has succeeded; cleared here, a later
    // failing statement would leave a deleted row nowhere to come back from.
    return dw.update(true, false);
}

// Puts values of the list back as they were before a command that failed.
struct Restore {
    // A row number of the Primary buffer, which holds only while nothing is sorted, filtered or
    // deleted between saving and restoring.
    long row;
    const char* column;
    Value value;
};
void restore(DataWindowControl& dw, const std::vector<Restore>& saved) {
    for (const Restore& r : saved) {
        dw.setItem(r.row, r.column, r.value);
        // setItem marks the column as modified, so the status is set back after it; in the other
        // order the old value would count as a change in the next save.
        dw.setItemStatus(r.row, r.column, rt::dw::Buffer::Primary, rt::dw::RowStatus::NotModified);
    }
}

void enable(std::initializer_list<CommandButton*> buttons, bool on) {
    for (CommandButton* b : buttons) b->setEnabled(on);
}

// UTF-8 continuation bytes have the bit pattern 10xxxxxx and are skipped, so a character is
// counted once, at its first byte.
int characters(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The year in row 1 of a year picker; null when there is none.
Value yearOf(const DataWindowControl& dw) {
    if (dw.rowCount() < 1) return Value();
    Value v = dw.getItemString(1, 1);
    // A blank year counts as none, so callers need to test for null only.
    if (v.isNull() || rt::str::trim(v.toString()).empty()) return Value();
    return v;
}

// Year 2003 gives "2003000000" with the lower tail and "2003999999" with the upper one. A missing
// year stays a null of type String.
Value yearBound(const Value& year, const char* tail) {
    return year.isNull() ? Value::null(rt::Type::String) : Value(year.toString() + tail);
}

// Rows of a two-value lookup as value-list items; rows whose name is empty are left out when
// `skipEmptyName`, an absent name is one blank when `blankName` and no entry when `dropNullName`.
void addLookup(std::vector<std::string>& items, const std::string& sql, const rt::db::Params& params,
               bool skipEmptyName, bool blankName, bool dropNullName = false) {
    // A list offered: a failure is said.
    auto cur = sqlca().open(sql, params);
    if (!cur.orSay()) return;
    std::vector<Value> row;
    // Any result but kOk ends the loop, and rows read until then stay in the list.
    while (cur->fetch(row) == rt::db::kOk) {
        if (row.size() < 2) break;
        const std::string code = rt::str::trim(text(row[0]));
        std::string name = rt::str::trim(text(row[1]));
        // A null name is "" by now, so this flag drops null and blank names alike before the two
        // other flags are looked at.
        if (skipEmptyName && name.empty()) continue;
        if (dropNullName && row[1].isNull()) continue;
        if (row[1].isNull() && blankName) {
            // Code "07" becomes "07" followed by five blanks; codeOfValue still finds the code in
            // front of the first four.
            items.push_back(code + "    " + " ");
            continue;
        }
        items.push_back(valueListItem(code, name));
    }
}

bool oneOf(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

}  // namespace

// Controls taken with maybe are pointers and null in a window that lacks them, so each use needs a
// test; those taken with bind are references and are used without one.
QueryWindow::QueryWindow(const std::string& className, QueryConfig config)
    : DefinedWindow(className),
      dw_hjqkk(maybe<DataWindowControl>("dw_hjqkk")),
      dw_hjqk(maybe<DataWindowControl>("dw_hjqk")),
      cb_del(maybe<CommandButton>("cb_del")),
      cb_5(maybe<CommandButton>("cb_5")),
      dw_unitexpert(maybe<DataWindowControl>("dw_unitexpert")),
      dw_unit(maybe<DataWindowControl>("dw_unit")),
      sle_retval(maybe<rt::ui::SingleLineEdit>("sle_retval")),
      cb_3(maybe<CommandButton>("cb_3")),
      rb_add(maybe<rt::ui::RadioButton>("rb_add")),
      rb_remove(maybe<rt::ui::RadioButton>("rb_remove")),
      cb_4(maybe<CommandButton>("cb_4")),
      dw_zlqkk(maybe<DataWindowControl>("dw_zlqkk")),
      dw_zlqk(maybe<DataWindowControl>("dw_zlqk")),
      cb_2(maybe<CommandButton>("cb_2")),
      dw_8(maybe<DataWindowControl>("dw_8")),
      dw_jdmdk(maybe<DataWindowControl>("dw_jdmdk")),
      dw_jdmd(maybe<DataWindowControl>("dw_jdmd")),
      dw_wcdwk(maybe<DataWindowControl>("dw_wcdwk")),
      dw_wcdw(maybe<DataWindowControl>("dw_wcdw")),
      dw_wcrk(maybe<DataWindowControl>("dw_wcrk")),
      dw_wcr(maybe<DataWindowControl>("dw_wcr")),
      cb_find(maybe<CommandButton>("cb_find")),
      dw_yy1(maybe<DataWindowControl>("dw_yy1")),
      st_4(maybe<rt::ui::StaticText>("st_4")),
      dw_3(bind<DataWindowControl>("dw_3")),
      dw_yy(bind<DataWindowControl>("dw_yy")),
      cb_1(bind<CommandButton>("cb_1")),
      cb_bott(bind<CommandButton>("cb_bott")),
      cb_next(bind<CommandButton>("cb_next")),
      cb_prior(bind<CommandButton>("cb_prior")),
      cb_top(bind<CommandButton>("cb_top")),
      ddlb_colname_all(bind<rt::ui::DropDownListBox>("ddlb_colname_all")),
      dw_2(bind<DataWindowControl>("dw_2")),
      cb_selefd(bind<CommandButton>("cb_selefd")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      cb_sort(bind<CommandButton>("cb_sort")),
      cb_saveas(bind<CommandButton>("cb_saveas")),
      cb_gbtxt(bind<CommandButton>("cb_gbtxt")),
      cb_help(bind<CommandButton>("cb_help")),
      cb_pr(bind<CommandButton>("cb_pr")),
      cb_tj(bind<CommandButton>("cb_tj")),
      cb_ykh(bind<CommandButton>("cb_ykh")),
      cb_zkh(bind<CommandButton>("cb_zkh")),
      cb_clsbds(bind<CommandButton>("cb_clsbds")),
      cb_reset(bind<CommandButton>("cb_reset")),
      cb_query(bind<CommandButton>("cb_query")),
      cb_addbds(bind<CommandButton>("cb_addbds")),
      ddlb_data(bind<rt::ui::DropDownListBox>("ddlb_data")),
      ddlb_op(bind<rt::ui::DropDownListBox>("ddlb_op")),
      ddlb_colname(bind<rt::ui::DropDownListBox>("ddlb_colname")),
      cb_not(bind<CommandButton>("cb_not")),
      cb_or(bind<CommandButton>("cb_or")),
      cb_and(bind<CommandButton>("cb_and")),
      mle_1(bind<rt::ui::MultiLineEdit>("mle_1")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      cb_exit(bind<CommandButton>("cb_exit")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      dw_1(bind<DataWindowControl>("dw_1")),
      st_yy(bind<rt::ui::StaticText>("st_yy")),
      gb_2(maybe<rt::ui::GroupBox>("gb_2")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      ddlb_zblb(bind<rt::ui::DropDownListBox>("ddlb_zblb")),
      config_(std::move(config)) {
    // Registered by name so that postEvent can run them after the current handler has returned.
    on("user_open", [this] { user_open(); });
    on("user_locrec", [this] { user_locrec(); });

    if (cb_find) cb_find->clicked = [this] { cb_find_clicked(); };
    dw_yy.itemchanged = [this](long, const std::string&, const std::string& data) {
        year_itemchanged(data);
        return 0;
    };
    // Both pickers share one handler, which gets the entered text but not which picker it came
    // from.
    if (dw_yy1) dw_yy1->itemchanged = dw_yy.itemchanged;
    ddlb_zblb.repeatFires = true;  // the kind shown, picked again, empties the list for a new search
    ddlb_zblb.selectionchanged = [this](int index) { ddlb_zblb_selectionchanged(index); };
    ddlb_colname.selectionchanged = [this](int) { ddlb_colname_selectionchanged(); };

    cb_addbds.clicked = [this] { cb_addbds_clicked(); };
    cb_and.clicked = [this] { insert_fragment(" And "); };
    cb_or.clicked = [this] { insert_fragment(" Or "); };
    cb_not.clicked = [this] { insert_fragment(" Not "); };
    cb_zkh.clicked = [this] { insert_fragment("("); };
    cb_ykh.clicked = [this] { insert_fragment(")"); };
    cb_1.clicked = [this] { insert_fragment(" "); };
    cb_query.clicked = [this] { cb_query_clicked(); };
    cb_reset.clicked = [this] { cb_reset_clicked(); };
    cb_clsbds.clicked = [this] { cb_clsbds_clicked(); };

    if (rb_add) rb_add->clicked = [this] { mark_rows("1"); };
    if (rb_remove) rb_remove->clicked = [this] { mark_rows("0"); };
    if (cb_del) cb_del->clicked = [this] { cb_del_clicked(); };
    if (cb_3) cb_3->clicked = [this] { cb_3_clicked(); };
    if (cb_4) cb_4->clicked = [this] { cb_4_clicked(); };

    cb_pr.clicked = [this] { cb_pr_clicked(); };
    cb_sort.clicked = [this] { cb_sort_clicked(); };
    cb_saveas.clicked = [] { rt::fn::openIfRegistered("w_selitem_saveas"); };
    cb_selefd.clicked = [] { rt::fn::openIfRegistered("w_sele_gbitem"); };
    cb_gbtxt.clicked = [this] { rt::fn::openIfRegistered(config_.bulletinWindow); };
    cb_tj.clicked = [] { rt::fn::openIfRegistered("w_query_tj"); };
    if (cb_5) cb_5->clicked = [] { rt::fn::openIfRegistered("w_achievesum"); };
    if (cb_2) cb_2->clicked = [] { rt::fn::openIfRegistered("w_query_sjdc"); };

    cb_top.clicked = [this] { cb_top_clicked(); };
    cb_prior.clicked = [this] { cb_prior_clicked(); };
    cb_next.clicked = [this] { cb_next_clicked(); };
    cb_bott.clicked = [this] { cb_bott_clicked(); };
    dw_1.clicked = [this](long row, const std::string&) {
        dw_1_clicked(row);
        return 0;
    };
    dw_1.doubleclicked = [this](long row, const std::string&) {
        dw_1_doubleclicked(row);
        return 0;
    };
    dw_1.retrieveStart = [this] {
        retrieve_start();
        return 0;
    };
    dw_1.retrieveRow = [this](long row) { return retrieve_row(row); };
    dw_1.retrieveEnd = [this](long) { retrieve_finished(); };
    cb_help.clicked = [this] { cb_help_clicked(); };
    cb_exit.clicked = [this] { closeWindow(); };
}

// ---- opening ----------------------------------------------------------------------------

void QueryWindow::open() {
    const std::string ini = rt::app().appFolder + config_.iniName;
    // A missing entry counts as "0". When it is "1", lauto is written first, so the entry is
    // already in place while the modal prompt runs.
    if (rt::ini::profileString(ini, "sjdr", "sjdrid", "0") == "1") {
        rt::ini::setProfileString(ini, "sjdr", "lauto", "1");
        rt::fn::openModalIfRegistered("w_jsxh_prompt");
    }
    // Posted rather than called, so the pickers and the list are filled only after open has
    // returned.
    postEvent("user_open");
}

// The three objects of a kind change together with is_zblb. A DataWindow control needs its
// transaction set again after its object changes, so call setTransObject before the next
// retrieval.
void QueryWindow::set_views(const KindView& v) {
    is_zblb = v.kind;
    dw_1.setDataObject(v.resultObject);
    dw_2.setDataObject(v.itemsObject);
    dw_3.setDataObject(v.allObject);
}

// Order matters here: the pickers get their years before list_year reads startYear, and the views
// are set before the transactions and before the column lists, which are read from the objects in
// dw_2 and dw_3.
void QueryWindow::user_open() {
    rt::App& a = rt::app();
    for (DataWindowControl* picker : {&dw_yy, dw_yy1}) {
        if (!picker) continue;
        picker->setTransObject(a.sqlca);
        // The drop-down list of years is a DataWindow of its own and needs its own transaction and
        // retrieval.
        if (rt::dw::DataWindow* years = picker->getChild("yyear")) {
            years->setTransObject(a.sqlca);
            years->retrieve();
        }
        if (picker->rowCount() == 0) picker->insertRow(0);
        rt::dw::DataWindow* years = picker->getChild("yyear");
        // Preselects the first year of the list; when the list has no rows the picker keeps what
        // its row holds.
        if (years && years->rowCount() > 0) picker->setItem(1, "yyear", years->getItemString(1, "year"));
    }
    if (!config_.views.empty()) set_views(config_.views.front());
    ddlb_zblb.selectItem(1);
    dw_1.setTransObject(a.sqlca);
    dw_2.setTransObject(a.sqlca);
    dw_3.setTransObject(a.sqlca);
    if (config_.oneYear) list_year(startYear());
    user_locrec();
    fill_field_chooser();
    wf_build_column_list(dw_3, ddlb_colname_all);
    if (config_.agencyOnlyButtons) {
        // At any level but "1" the buttons are hidden, a null level included, since text turns it
        // into "".
        const bool agency = text(a.registeredLevel) == "1";
        for (CommandButton* b : {cb_4, &cb_tj, cb_3, &cb_selefd, &cb_gbtxt, cb_5, &cb_sort, &cb_saveas})
            if (b) b->setVisible(agency);
    }
}

// Called directly after a list is filled and posted after a filter or a reset. It relies on
// il_rowcount, so bring that up to date first. With no rows the counter shows 0/0 and the row
// commands are switched off; a filter that leaves nothing therefore disables cb_query until a
// reset brings rows back or a condition is added.
void QueryWindow::user_locrec() {
    if (il_rowcount < 1) {
        sle_1.setText(kEmptyCounter);
        il_currow = 0;
        enable({&cb_query, &cb_tj, &cb_pr, &cb_saveas, &cb_sort, &cb_selefd, &cb_gbtxt}, false);
        return;
    }
    il_currow = dw_1.getRow();
    set_counter(il_currow);
    dw_1.setFocus();
    highlight(il_currow);
    enable({&cb_query, &cb_tj, &cb_pr, &cb_saveas, &cb_sort, &cb_selefd, &cb_gbtxt}, true);
}

// Columns are taken from last to first and each goes in at position 1, so the list ends up in
// column order. The returned text is the last one built, the item of column 1, or "" when there
// are no columns.
std::string QueryWindow::wf_build_column_list(DataWindowControl& source, rt::ui::DropDownListBox& target) {
    target.reset();
    std::string item;
    for (int i = source.columnCount(); i >= 1; --i) {
        const std::string n = std::to_string(i);
        item = columnListItem(source.describe("#" + n + ".Tag"), source.describe("#" + n + ".Name"));
        target.insertItem(item, 1);
    }
    return item;
}

void QueryWindow::fill_field_chooser() {
    const std::string first = wf_build_column_list(dw_2, ddlb_colname);
    if (first.empty())
        ddlb_colname.setText("");
    else
        ddlb_colname.selectItem(1);
    // Called by hand so that the value box matches the newly filled column list, also when that
    // list is empty.
    ddlb_colname_selectionchanged();
}

void QueryWindow::ddlb_zblb_selectionchanged(int index) {
    // The list position counts from 1 and the views from 0, so index 2 takes views[1]. An index
    // outside the views leaves the current kind in place.
    if (index >= 1 && index <= static_cast<int>(config_.views.size()))
        set_views(config_.views[static_cast<size_t>(index - 1)]);
    // With oneYear the new kind is listed at once. Otherwise the old rows are dropped and cb_find
    // is enabled for a new search, which also refills the field chooser.
    if (config_.oneYear) {
        list_year(startYear());
        user_locrec();
        dw_2.setTransObject(rt::app().sqlca);
        fill_field_chooser();
        return;
    }
    dw_1.setTransObject(rt::app().sqlca);
    wf_build_column_list(dw_3, ddlb_colname_all);
    dw_1.reset();
    il_rowcount = 0;
    user_locrec();
    if (cb_find) cb_find->setEnabled(true);
}

// ---- retrieval ----------------------------------------------------------------------------

std::string QueryWindow::startYear() const { return text(yearOf(dw_yy)); }
// With a single picker the end year equals the start year.
std::string QueryWindow::endYear() const { return dw_yy1 ? text(yearOf(*dw_yy1)) : startYear(); }

void QueryWindow::cb_find_clicked() {
    const Value start = yearOf(dw_yy), end = dw_yy1 ? yearOf(*dw_yy1) : start;
    il_rowcount = 0;
    // Years are compared as text, which gives the right order for years of equal length. The check
    // needs both of them; a missing one goes into the retrieval as null.
    if (!start.isNull() && !end.isNull() && start.toString() > end.toString()) {
        rt::ui::messageBox("选择错误!", "起始年不能大于终止年！", Icon::Information);
        return;
    }
    std::string object;
    // Looks up the result object by the current kind; when no view has that kind, the last one in
    // the configuration is used.
    for (const KindView& v : config_.views)
        if (v.kind == is_zblb) object = v.resultObject;
    if (object.empty() && !config_.views.empty()) object = config_.views.back().resultObject;
    if (dw_8) dw_8->setDataObject(object);
    dw_1.setDataObject(object);
    dw_1.setTransObject(rt::app().sqlca);
    const Value low = yearBound(start, "000000"), high = yearBound(end, "999999");
    // An object that declares only the two bounds lists all kinds, so the kind is passed only
    // where a third argument exists.
    const bool allKinds = dw_1.definition().arguments.size() < 3;
    const long n = checked(allKinds ? dw_1.retrieve(low, high) : dw_1.retrieve(low, high, Value(is_zblb)));
    // Retrieved rows start out marked, so a batch command right after a search takes the whole
    // result until marks are removed. After a failure n is 0 and the loop does not run.
    for (long row = 1; row <= n; ++row) dw_1.setItem(row, "item_sjdr", Value("1"));
    cb_reset_clicked();
    dw_2.setTransObject(rt::app().sqlca);
    fill_field_chooser();
    // Switched on again by year_itemchanged and ddlb_zblb_selectionchanged, when the list no
    // longer fits the choice.
    if (cb_find) cb_find->setEnabled(false);
}

long QueryWindow::checked(long retrieved) {
    // Called here as well, because a retrieval that fails may not reach retrieveEnd, and the
    // window would stay disabled with the cancel window open. After a normal end retrieving_ is
    // already false and this does nothing.
    retrieve_finished();
    if (retrieved >= 0) return retrieved;
    // Rows of a failed retrieval are not a result.
    const std::string reason = dw_1.lastError().empty() ? sqlca().SQLErrText : dw_1.lastError();
    // Drops rows fetched before the failure, so callers can treat the returned 0 as an empty
    // result. The reason is read first; the list's own message goes before the transaction's.
    dw_1.reset();
    rt::ui::messageBox(kTitle, reason.empty() ? "检索数据失败！" : "检索数据失败！\n" + reason,
                       Icon::Information);
    return 0;
}

// The records of one data year and the window's kind; the row count is the rows listed.
void QueryWindow::list_year(const std::string& year) {
    // The year as typed: its "%" and "_" are no wildcards.
    std::string pattern;
    for (char c : year) {
        // "20_4" becomes "20!_4%", so the statement behind dw_1 has to name "!" as its escape
        // character. An empty year gives "%" alone, which matches any year.
        if (c == '%' || c == '_' || c == '!') pattern += '!';
        pattern += c;
    }
    dw_1.setTransObject(rt::app().sqlca);
    checked(dw_1.retrieve(Value(pattern + "%"), Value(is_zblb)));
    // Counts the rows that are really in the list, so it is 0 after a failure, when checked has
    // reset dw_1.
    il_rowcount = dw_1.rowCount();
}

void QueryWindow::year_itemchanged(const std::string& entered) {
    if (config_.oneYear) {
        // The entered text is used because the picker's row does not hold it yet while itemchanged
        // runs.
        list_year(entered.empty() ? startYear() : entered);
        user_locrec();
        return;
    }
    // Without oneYear a new year only empties the list; the retrieval waits for cb_find.
    dw_1.reset();
    il_rowcount = 0;
    user_locrec();
    if (cb_find) cb_find->setEnabled(true);
}

void QueryWindow::retrieve_start() {
    retrieving_ = true;
    // Must be 1 before the first row arrives, since retrieve_row stops the retrieval on 0. The
    // window is disabled next because retrieve_row yields to the message loop, where another
    // button could start a second command on a half-filled list.
    common::continue_retrieval = 1;
    setEnabled(false);
    rt::ui::open("w_cancel_button");
}

int QueryWindow::retrieve_row(long row) {
    // Keeps the position at retrieval, which cb_reset_clicked sorts by to bring back the first
    // order.
    if (config_.numberRows) dw_1.setItem(row, "jlh", Value(static_cast<long long>(row)));
    if (auto* c = rt::ui::find<common::w_cancel_button>("w_cancel_button"))
        c->st_count.setText(std::to_string(dw_1.rowCount()));
    rt::ui::yield();  // the cancel button is pressed between rows
    // A result of 1 stops the DataWindow's retrieval, 0 lets it go on.
    return common::continue_retrieval == 0 ? 1 : 0;
}

void QueryWindow::retrieve_finished() {
    // Reached from retrieveEnd and from checked; only the first call per retrieval does the work.
    if (!retrieving_) return;
    retrieving_ = false;
    common::continue_retrieval = 0;
    if (rt::ui::isValid("w_cancel_button")) rt::ui::close("w_cancel_button");
    setEnabled(true);
}

// ---- browsing -----------------------------------------------------------------------------

void QueryWindow::set_counter(long row) {
    sle_1.setText(kCounter + std::to_string(row) + "/" + std::to_string(il_rowcount));
}

// selectRow with 0 clears the selection of all rows, so at most one row stays selected. An
// argument of 0 leaves none.
void QueryWindow::highlight(long row) {
    dw_1.selectRow(0, false);
    if (row > 0) dw_1.selectRow(row, true);
}

void QueryWindow::cb_top_clicked() {
    dw_1.scrollToRow(1);
    dw_1.setRow(1);
    highlight(1);
    set_counter(1);
    // Nothing lies before the first row, so the backward buttons go off and the forward ones on.
    enable({&cb_top, &cb_prior}, false);
    enable({&cb_next, &cb_bott}, true);
}

void QueryWindow::cb_prior_clicked() {
    const long top = dw_1.scrollPriorPage();
    // scrollPriorPage gives the row now at the top of the page; at row 1 there is no earlier page
    // to go to.
    if (top <= 1) enable({&cb_prior, &cb_top}, false);
    dw_1.setRow(top);
    highlight(top);
    set_counter(top);
    enable({&cb_next, &cb_bott}, true);
}

void QueryWindow::cb_next_clicked() {
    const long top = dw_1.scrollNextPage();
    // The end is judged by the last row shown, not by the new top row: with 25 rows and rows 16 to
    // 25 on the page, top is 16 but the end is reached.
    if (dw_1.lastRowOnPage() == il_rowcount) enable({&cb_next, &cb_bott}, false);
    dw_1.setRow(top);
    highlight(top);
    set_counter(top);
    enable({&cb_prior, &cb_top}, true);
}

void QueryWindow::cb_bott_clicked() {
    dw_1.scrollToRow(il_rowcount);
    dw_1.setRow(il_rowcount);
    highlight(il_rowcount);
    set_counter(il_rowcount);
    enable({&cb_bott, &cb_next}, false);
    enable({&cb_prior, &cb_top}, true);
}

void QueryWindow::dw_1_clicked(long row) {
    // A click outside the rows, as on a header, comes with row 0 and keeps the current record.
    if (row <= 0) return;
    highlight(row);
    il_currow = row;
    set_counter(row);
}

void QueryWindow::dw_1_doubleclicked(long row) {
    // Ignored while a retrieval runs, which is recognised by its open cancel window, and for
    // clicks outside the rows.
    if (rt::ui::isValid("w_cancel_button") || row < 1 || row > dw_1.rowCount()) return;
    common::str_parm parm;
    parm.section_title = text(dw_1.getItemString(row, "item_cglb"));
    parm.registration_number = text(dw_1.getItemString(row, "item_4"));
    parm.record_region_code = text(dw_1.getItemString(row, "item_dqdm"));
    parm.achievement_name = text(dw_1.getItemString(row, "item_3"));
    // With kindFromRow the row's own kind goes to the detail window and also becomes is_zblb,
    // which the field chooser and cb_4_clicked read later. Otherwise the window's kind replaces
    // the row's.
    if (config_.kindFromRow)
        is_zblb = parm.section_title;
    else
        parm.section_title = is_zblb;
    rt::fn::openIfRegisteredWithObject(config_.detailWindow, parm);
}

void QueryWindow::cb_help_clicked() { common::open_help(className()); }

// ---- the expression builder ---------------------------------------------------------------

void QueryWindow::ddlb_colname_selectionchanged() {
    rt::ui::HourGlass hourglass;
    const std::string column = columnOfItem(ddlb_colname.text());
    std::string key = column;
    // For kinds that sort after "1" these three columns take their values from another key, so
    // item_51 is looked up as item_51_l.
    if (is_zblb > "1" && oneOf(column, {"item_305", "item_51", "item_21"})) key += "_l";
    ddlb_data.reset();
    ddlb_data.setText("");
    std::optional<std::string> picked;
    std::vector<std::string> items;
    int op = 1;
    bool listed = true;
    // One stem names all four levels: d_cdxx_xkfl gives d_cdxx_xkfl1 to d_cdxx_xkfl4. No answer
    // and the answer "null" both become an empty text. Setting listed to false skips the filling
    // of the list below and leaves the operator as it was.
    auto pick = [&](const char* level, const char* title) {
        const std::string l(level);
        rt::str_multifl parm{l + "1", l + "2", l + "3", l + "4", title};
        const auto answer = rt::fn::openModalIfRegisteredWithObject("w_selectfl", parm);
        const std::string code = answer ? text(answer->stringParm) : std::string();
        picked = code == "null" ? std::string() : code;
        listed = false;
    };
    const bool old = config_.oldFieldChooser;
    if (oneOf(column, {"item_12", "item_12_1"})) {
        pick("d_cdxx_ztflh", old ? "学科分类（中图分类号）" : "中图分类号");
    } else if (!old && oneOf(column, {"item_15", "item_15_1"})) {
        pick("d_cdxx_xkfl", "学科分类号");
    } else if (column == "item_64") {
        // the first completing unit's affiliated ministry: every row of its code table
        addLookup(items, "SELECT xxdm, xxmc FROM cdxx_lsbw ORDER BY xxdm", {}, false, false);
    } else if (column == "item_63") {
        // ... and its region
        addLookup(items, "SELECT xxdm, xxmc FROM cdxx_dqdm ORDER BY xxdm", {}, true, false);
    } else if (!old && column == "item_41_1") {
        addLookup(items, "SELECT item_41_1, xxmc FROM dfjhxx ORDER BY item_41_1", {}, true, false);
    } else if (column == "item_dqdm" || (!old && column == "outcomebelong")) {
        // The one row taken from gljg comes first, followed by the rows of xsjg or of unit.
        Value code, name;
        sqlca().selectInto("SELECT unit_code, unit_name FROM gljg LIMIT 1", {&code, &name}).orSay();
        items.push_back(valueListItem(text(code), text(name)));
        // For xsjg the old chooser leaves out rows whose name is null; otherwise they are offered
        // with a blank name.
        if (column == "item_dqdm")
            addLookup(items, "SELECT unit_code, unit_name FROM xsjg ORDER BY unit_no", {}, false, !old, old);
        else
            addLookup(items, "SELECT unitcode, item_9 FROM unit ORDER BY unitcode", {}, false, true);
    } else {
        // Any other column is looked up in cdxx_zd by its key. A column without entries there
        // leaves items empty and so becomes a free text box below.
        addLookup(items, "SELECT xxdm, xxmc, xh FROM cdxx_zd WHERE zddm = ? ORDER BY xh", {Value(key)}, true,
                  false);
        // These columns preselect the seventh operator instead of the first.
        if (oneOf(column,
                  {"item_125", "item_124_1", "item_126", "item_32_1", "item_200", "item_14", "wyytyyy"}))
            op = 7;
    }
    if (listed) {
        ddlb_data.setSorted(false);
        for (const std::string& item : items) ddlb_data.addItem(item);
        ddlb_data.setSorted(true);
        ddlb_data.setVisible(true);
        if (ddlb_data.totalItems() > 0) ddlb_data.selectItem(1);
        ddlb_op.selectItem(op);
    }
    // An empty list means that the value is typed: editing is allowed, and the text starts with
    // the picked code or, for the two months, with a format hint. Once there are entries, only
    // these can be chosen.
    if (ddlb_data.totalItems() == 0) {
        ddlb_data.setAllowEdit(true);
        if (picked)
            ddlb_data.setText(*picked);
        else if (column == "brq" || column == "erq")
            ddlb_data.setText("yyyy.mm");
        else
            ddlb_data.setText("");
    } else {
        ddlb_data.setAllowEdit(false);
    }
}

void QueryWindow::cb_addbds_clicked() {
    rt::ui::HourGlass hourglass;
    const std::string column = columnOfItem(ddlb_colname.text());
    // The type comes from dw_1, not from dw_2 that supplied the column, because the finished
    // expression filters dw_1.
    const std::string colType = dw_1.describe(column + ".ColType");
    const Condition c = buildCondition(column, colType, ddlb_op.text(), ddlb_data.text());
    if (!c.ok()) {
        rt::ui::messageBox("错误", c.refusal, Icon::Information);
        // The typed value and the expression are left untouched, so the user can correct the value
        // and try again.
        ddlb_data.setFocus();
        return;
    }
    ddlb_data.setText("");
    // Replaces the selected text or, with no selection, inserts at the caret, so a condition can
    // go between fragments already there.
    mle_1.replaceText(c.text);
    mle_1.setFocus();
    cb_query.setEnabled(true);
}

void QueryWindow::insert_fragment(const std::string& literal) {
    mle_1.replaceText(literal);
    // Puts the caret behind the last character. The position counts characters, not bytes: "包含" is
    // 2 characters but 6 bytes.
    mle_1.selectText(characters(mle_1.text()) + 1, 0);
}

void QueryWindow::cb_query_clicked() {
    const std::string expression = mle_1.text();
    // setFilter refuses an expression it cannot parse, so the return below leaves the rows as they
    // are and applied_ still names the filter in force.
    if (rt::str::trim(expression).empty() || dw_1.setFilter(expression) != 1) {
        rt::ui::messageBox("提示", "检索表达式错误！不能查询！", Icon::Information);
        return;
    }
    // Works on all retrieved rows, so a second query replaces the first and does not narrow its
    // result.
    dw_1.filter();
    applied_ = expression;
    il_rowcount = dw_1.rowCount();
    // With marksOnFilter every row that passes is marked again, so marks removed by hand earlier
    // are lost for these rows.
    if (config_.marksOnFilter)
        for (long row = 1; row <= il_rowcount; ++row) dw_1.setItem(row, "item_sjdr", Value("1"));
    postEvent("user_locrec");
}

void QueryWindow::cb_reset_clicked() {
    // An empty filter brings all hidden rows back into view, and only after that is the row count
    // taken again.
    dw_1.setFilter("");
    dw_1.filter();
    applied_.clear();
    dw_1.setSort("jlh A");
    dw_1.sort();
    il_rowcount = dw_1.rowCount();
    mle_1.setText("");
    postEvent("user_locrec");
}

void QueryWindow::cb_clsbds_clicked() {
    mle_1.setText("");
    // With no expression there is nothing to run; adding a condition enables the button again.
    cb_query.setEnabled(false);
}

// ---- marks and batch operations -----------------------------------------------------------

bool QueryWindow::marked(long row) const { return text(dw_1.getItemString(row, "item_sjdr")) == "1"; }

// Rows count from 1, so callers can read 0 as "nothing marked". Rows hidden by the filter are not
// looked at, and the batch commands pass over them too.
long QueryWindow::first_marked() const {
    for (long row = 1; row <= dw_1.rowCount(); ++row)
        if (marked(row)) return row;
    return 0;
}

void QueryWindow::mark_rows(const char* flag) {
    // Only rows in view change; those hidden by the filter keep their marks.
    for (long row = 1; row <= dw_1.rowCount(); ++row) dw_1.setItem(row, "item_sjdr", Value(flag));
}

void QueryWindow::cb_del_clicked() {
    bool confirmed = false;
    // The loop header has no step: after a successful deletion the next row moves up to the same
    // number, so row advances only when the current row stays.
    for (long row = 1; row <= dw_1.rowCount();) {
        if (!marked(row)) {
            ++row;
            continue;
        }
        const std::string name = text(dw_1.getItemString(row, "item_3"));
        // Asked for each marked row on its own, with No as the default button; a refusal keeps
        // that row and goes on to the next.
        if (rt::ui::messageBox(
                "系统信息",
                "删除'" + name +
                    "'将同时删除与该记录有关的所有子数据并存贮该数据窗中所有修改的数据，确认吗？",
                Icon::Question, Buttons::YesNo, 2) != 1) {
            ++row;
            continue;
        }
        confirmed = true;
        // Read before deleteRow, because afterwards the row number stands for another record.
        const Value number = dw_1.getItemString(row, "item_4"), dqdm = dw_1.getItemString(row, "item_dqdm");
        dw_1.deleteRow(row);
        std::string reason;
        const bool deleted = records::inOneUnit(
            [&] {
                if (saveOnly(dw_1, {}) != 1) {
                    reason = dw_1.lastError();
                    return false;
                }
                // Child rows are found by number and region together; one table that fails makes
                // the whole deletion fail.
                for (const char* table : kChildTables)
                    if (!records::ran(sqlca().execute(
                            std::string("DELETE FROM ") + table + " WHERE item_4 = ? AND item_dqdm = ?",
                            {number, dqdm})))
                        return false;
                return true;
            },
            reason);
        if (deleted) {
            // Empties the delete buffer, so the next deletion does not send this record again.
            dw_1.resetUpdate();
            continue;  // the next row now stands at this position
        }
        // The record stays whole, in its place in the list.
        const long d = dw_1.deletedCount();
        // The row just deleted is the last one in the Delete buffer, and it goes back in front of
        // the row that took its place.
        if (d > 0) dw_1.rowsMove(d, d, rt::dw::Buffer::Delete, dw_1, row, rt::dw::Buffer::Primary);
        records::reportFailure("删除成果'" + name + "'失败!", reason);
        ++row;
    }
    // Opened once after the loop if at least one deletion was confirmed, whether or not it
    // succeeded.
    if (confirmed) rt::fn::openModalIfRegistered("w_jsxh_prompt");
}

void QueryWindow::cb_3_clicked() {
    if (first_marked() == 0) {
        rt::ui::messageBox(kTitle, "请选择要归并的成果！！！");
        return;
    }
    const rt::str_multifl parm{"d_cdxx_unit1", "d_cdxx_unit2", "", "", "单位名称"};
    const auto answer = rt::fn::openModalIfRegisteredWithObject("w_selectunit", parm);
    if (!answer) return;
    const std::string code = rt::str::trim(text(answer->stringParm));
    if (sle_retval) sle_retval->setText(code);
    // An empty choice ends the command before any row is touched.
    if (code.empty()) return;
    Value name;
    if (sqlca().selectInto("SELECT item_9 FROM unit WHERE unitcode = ?", {Value(code)}, {&name}) ==
        rt::db::kError)
        return rt::ui::readFailed(sqlca().SQLErrText, "成果没有归并。");
    if (rt::ui::messageBox(kTitle, "是否将所选择的成果都归并到'" + text(name) + "'", Icon::Exclamation,
                           Buttons::OkCancel, 2) != 1)
        return;
    std::vector<Restore> before;
    for (long row = 1; row <= dw_1.rowCount(); ++row)
        if (marked(row)) {
            // The old value has to be saved before setItem overwrites it, since restore needs it
            // when the save fails.
            before.push_back({row, "outcomebelong", dw_1.getItemString(row, "outcomebelong")});
            dw_1.setItem(row, "outcomebelong", Value(code));
        }
    std::string reason;
    const bool saved = records::inOneUnit(
        [&] {
            // The marks in item_sjdr are changes of the list too; naming the one column keeps them
            // out of the save.
            if (saveOnly(dw_1, {"outcomebelong"}) == 1) return true;
            reason = dw_1.lastError();
            return false;
        },
        reason);
    if (saved) {
        dw_1.resetUpdate();
        return;
    }
    // Must run before anything sorts or filters the list, as the saved values are tied to row
    // numbers.
    restore(dw_1, before);
    records::reportFailure("成果归并失败!", reason);
}

void QueryWindow::cb_4_clicked() {
    const long n = dw_1.rowCount();
    if (n == 0 || first_marked() == 0) {
        rt::ui::messageBox(kTitle, "无可重赋号的记录！");
        return;
    }
    // The kind of the rows in view: the numbers' letter and counter follow it.
    std::string kind;
    bool mixed = false;
    for (long row = 1; row <= n; ++row) {
        const std::string k = text(dw_1.getItemString(row, "item_cglb"));
        if (row == 1)
            kind = k;
        else if (k != kind)
            mixed = true;
    }
    // The first row sets the kind. With refuseMixedKinds one differing row is enough to refuse;
    // without it only the first row's kind has to be "1", "2" or "3".
    if ((mixed && config_.refuseMixedKinds) || !oneOf(kind, {"1", "2", "3"})) {
        rt::ui::messageBox(kTitle, "每次只对同一种成果类型的成果赋值！");
        return;
    }
    // Mixed rows can get this far, so the window's own kind, when it is one of the three, decides
    // letter and counter instead of the first row's.
    if (!config_.refuseMixedKinds && oneOf(is_zblb, {"1", "2", "3"})) kind = is_zblb;
    // Numbers are handed out in row order, so the rows are first put in order of dqdm. This has to
    // come before changes is filled, because that stores row numbers.
    dw_1.setSort("dqdm A");
    dw_1.sort();
    const std::string start = startYear(), end = endYear();
    // One of the years may be missing: 2003 with an empty end year counts as 2003. Two different
    // years, or none at all, are refused.
    if ((!start.empty() && !end.empty() && start != end) || (start.empty() && end.empty())) {
        rt::ui::messageBox(kTitle, "每次只对一年的成果赋值！！！");
        return;
    }
    const std::string year = start.empty() ? end : start;
    if (rt::ui::messageBox(kTitle, "是否真要对窗口中所选成果重新赋值？", Icon::Question, Buttons::YesNo, 2) !=
        1)
        return;
    Value prefixValue;
    Value counter;
    // No number is proposed that was not read.
    if (sqlca().selectInto("SELECT unit_code FROM gljg LIMIT 1", {&prefixValue}) == rt::db::kError ||
        sqlca().selectInto("SELECT xh FROM vorn_dfdjh WHERE year = ? AND cglb = ?",
                           {Value(year), Value(kind)}, {&counter}) == rt::db::kError)
        return rt::ui::readFailed(sqlca().SQLErrText, kNotRenumbered);
    const std::string prefix = rt::str::trim(text(prefixValue));
    // A null counter means that none was found for this year and kind: the proposal is 1, and the
    // counter row is inserted at the end instead of updated.
    const bool newCounter = counter.isNull();
    const long proposal = newCounter ? 1 : static_cast<long>(counter.toInteger()) + 1;
    const auto answer =
        rt::fn::openModalIfRegisteredWithObject("w_djhmax_qr", common::str_cglbmax{proposal, Value(kind)});
    if (!answer || answer->doubleParm < 1) return;
    // One less than the confirmed number, because the loop below counts up before use. With a
    // stored counter of 17 the proposal is 18; once confirmed, serial is 17 and the first marked
    // row gets 18.
    long serial = static_cast<long>(answer->doubleParm) - 1;
    const std::string letter = kind == "1" ? "Y" : kind == "2" ? "R" : "J";
    rt::App& a = rt::app();
    // At level "1" a non-blank unit_djbz in gljg switches dating on. The flag belongs to the
    // application, so it stays on after this command.
    if (config_.registrationDateSwitch && text(a.registeredLevel) == "1") {
        Value mark;
        if (sqlca().selectInto("SELECT unit_djbz FROM gljg WHERE TRIM(unit_djbz) <> ''", {&mark}) ==
            rt::db::kError)
            return rt::ui::readFailed(sqlca().SQLErrText, kNotRenumbered);
        if (!mark.isNull()) a.registrationDateFlag = Value("Y");
    }
    const bool dating = text(a.registrationDateFlag) == "Y";

    // The new numbers, checked against their columns before anything is written.
    struct Change {
        long row;
        std::string number;
        Value oldNumber, oldDate;
    };
    std::vector<Change> changes;
    // columnNumber counts from 1 and the vector from 0. A width of 0 means that no limit is
    // checked for the column.
    const std::size_t width = static_cast<std::size_t>(
        dw_1.definition().columns.at(static_cast<size_t>(dw_1.columnNumber("item_120") - 1)).type.maxBytes());
    for (long row = 1; row <= n; ++row) {
        if (!marked(row)) continue;
        std::string digits = std::to_string(++serial);
        // Serial 18 becomes "0018", so prefix "12", year 2003 and kind "1" give "122003Y0018".
        // From 10000 on no zeros are added and the number grows longer.
        if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
        const std::string number = prefix + year + letter + digits;
        const bool reported = text(dw_1.getItemString(row, "item_sjdc")) == "1";
        // Measured in GBK, where a Chinese character takes two bytes, and not in the three it has
        // in UTF-8.
        const std::size_t bytes = rt::gbk::byteLength(number);
        // Rows whose item_sjdc is "1" also get their number written to dcqkk, so the limit of that
        // table applies to them as well. One number that is too long ends the command for all
        // rows.
        if ((width > 0 && bytes > width) || (reported && bytes > kExportLogNumberBytes)) {
            rt::ui::messageBox(kTitle, "地方部门登记号" + number + "超出字段长度，未作任何改动。");
            return;
        }
        changes.push_back({row, number, dw_1.getItemString(row, "item_120"), dw_1.getItem(row, "item_121")});
    }
    std::string reason;
    const bool saved = records::inOneUnit(
        [&] {
            for (const Change& c : changes) {
                // Keeps the number in dcqkk equal to the one in the list, under the same key of
                // number and region.
                if (text(dw_1.getItemString(c.row, "item_sjdc")) == "1" &&
                    !records::ran(
                        sqlca().execute("UPDATE dcqkk SET item_120 = ? WHERE item_4 = ? AND item_dqdm = ?",
                                        {Value(c.number), dw_1.getItemString(c.row, "item_4"),
                                         dw_1.getItemString(c.row, "item_dqdm")})))
                    return false;
                if (dw_1.setItem(c.row, "item_120", Value(c.number)) != 1) return false;
                // A date already present is kept; only renumbered rows without one get today's.
                if (dating && rt::str::trim(text(dw_1.getItemString(c.row, "item_121"))).empty() &&
                    dw_1.setItem(c.row, "item_121", Value(rt::Date::today())) != 1)
                    return false;
            }
            if (saveOnly(dw_1, {"item_120", "item_121"}) != 1) {
                reason = dw_1.lastError();
                return false;
            }
            // serial now holds the last number given: three rows starting at 18 store 20. It is
            // saved in the same unit as the numbers, so that counter and numbers do not drift
            // apart.
            const Value last(static_cast<long long>(serial));
            return records::ran(
                newCounter ? sqlca().execute("INSERT INTO vorn_dfdjh (year, cglb, xh) VALUES (?, ?, ?)",
                                             {Value(year), Value(kind), last})
                           : sqlca().execute("UPDATE vorn_dfdjh SET xh = ? WHERE year = ? AND cglb = ?",
                                             {last, Value(year), Value(kind)}));
        },
        reason);
    if (saved) {
        dw_1.resetUpdate();
        return;
    }
    std::vector<Restore> before;
    // All changes are put back, also those the failed run never reached; there the old value
    // simply replaces itself.
    for (const Change& c : changes) {
        before.push_back({c.row, "item_120", c.oldNumber});
        before.push_back({c.row, "item_121", c.oldDate});
    }
    restore(dw_1, before);
    records::reportFailure("重新赋号失败!", reason);
}

// ---- print and sort -----------------------------------------------------------------------

void QueryWindow::cb_pr_clicked() {
    if (rt::ui::messageBox("打印确认", "本操作将打印屏幕数据窗中所列内容，确认吗？", Icon::Question,
                           Buttons::YesNo, 2) != 1)
        return;
    const long job = rt::print::printOpen();
    const std::string rule(81, '=');
    rt::print::print(job, "查询结果列表");
    rt::print::print(job, rule);
    // Prints the filter in force, not the text in mle_1, which may have been edited since the last
    // query.
    rt::print::print(job, "查询检索式: " + applied_);
    rt::print::print(job, rule);
    rt::print::printDataWindow(job, dw_1);
    rt::print::printClose(job);
}

namespace {

// The research months (brq, erq) are parts of item_8: the list sorts them by the columns that
// hold those parts.
std::string sortOfMonths(const std::string& criteria) {
    // "brq A, item_3 D" becomes "item_8_s A, item_3 D": the keys are split at commas, the column
    // is the text up to the first blank, and the direction behind it is kept.
    std::string out;
    for (std::size_t start = 0; start <= criteria.size();) {
        std::size_t end = criteria.find(',', start);
        if (end == std::string::npos) end = criteria.size();
        std::string key = rt::str::trim(criteria.substr(start, end - start));
        const std::string column = key.substr(0, key.find(' '));
        if (column == "brq" || column == "erq")
            key = (column == "brq" ? "item_8_s" : "item_8_e") + key.substr(column.size());
        out += (out.empty() ? "" : ", ") + key;
        start = end + 1;
    }
    return out;
}

}  // namespace

void QueryWindow::cb_sort_clicked() {
    const auto answer = rt::fn::openModalIfRegistered("w_selitem_sort");
    if (!answer) return;
    const std::string criteria = rt::str::trim(text(answer->stringParm));
    if (criteria.empty() || criteria == "0") return;  // a cancelled choice keeps the order
    // A sort that the DataWindow refuses leaves order and counter unchanged.
    if (dw_1.setSort(sortOfMonths(criteria)) != 1) return;
    dw_1.sort();
    // The current record keeps its place in the new order: the counter names its row.
    il_currow = dw_1.getRow();
    set_counter(il_currow);
}

rt::dw::DataWindow* QueryWindow::workList(const std::string& name) {
    // Controls the window lacks are null and skipped, and a name that matches none of the others
    // gives null, so the caller has to test the result.
    for (DataWindowControl* d : {dw_8, dw_wcr, dw_wcrk, dw_wcdw, dw_wcdwk, dw_jdmd, dw_jdmdk, dw_zlqk,
                                 dw_zlqkk, dw_hjqk, dw_hjqkk, dw_unit, dw_unitexpert})
        if (d && d->name() == name) return d;
    return nullptr;
}

}  // namespace query
