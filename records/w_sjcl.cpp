/*
 * Runs the main entry window: the list of records for one year and one kind, with the commands
 * that add, save, delete, renumber and reclassify them and open their section forms. edit_state (0
 * unchanged, 1 edited, 2 freshly added) and pending_sections (a single space when nothing is owed)
 * decide which commands may run. After a read, user_locrec writes the counter text and loadRow
 * takes the row from it, remembering the stored name and key. The save compares against those
 * remembered values to decide on duplicate checks, number bookkeeping and moving child rows.
 */
#include "records/w_sjcl.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "common/f_validation.h"
#include "common/structures.h"
#include "common/w_jsxh_prompt.h"
#include "records/counters.h"
#include "records/unit_of_work.h"
#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/dw/dataobject.h"
#include "runtime/functions.h"
#include "runtime/ini.h"
#include "runtime/strings.h"
#include "runtime/structures.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace records {

namespace {

using rt::Value;
using rt::fn::openIfRegistered;
using rt::fn::openModalIfRegistered;
using rt::fn::openModalIfRegisteredWithObject;
using rt::ui::CommandButton;
using rt::ui::Icon;
using rt::ui::RowFocusIndicator;

// An add paints the section buttons kBlue; they go back to kBlack as their forms close with
// nothing owed, or when a record is deleted.
constexpr rt::ui::Color kBlue = 0x0000FF;
constexpr rt::ui::Color kBlack = 0x000000;

rt::db::Transaction& sqlca() { return rt::app().sqlca; }

// Null reads as empty text, so flags and keys can be compared directly; callers cannot tell null
// from empty afterwards.
std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }

void info(const std::string& title, const std::string& message) {
    rt::ui::messageBox(title, message, Icon::Information);
}

// Opens a print window on the current record; one left open for another record is closed
// first, so that it opens on this one.
void openForCurrentRecord(const char* window) {
    // A window already showing this record is left open, and the call below then goes to the same
    // window name.
    if (auto* view = rt::ui::find<rt::ui::RecordView>(window);
        view && !(view->shownRecord() == rt::ui::workspaceRecord()))
        rt::ui::close(window);
    openIfRegistered(window);
}

// The tables that carry a record's key besides vorn.
constexpr const char* kChildTables[] = {"cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "hjqk"};

// One statement for each table that carries the record's key besides vorn, and for the export
// log when the record was reported: `head`, the table, `tail`; sent together.
rt::db::Batch eachKeyedTable(bool reported, const char* head, const char* tail,
                             const rt::db::Params& params) {
    rt::db::Batch b;
    // The table name is joined into the statement because a name cannot be a bound parameter. The
    // same params go with every table, so head and tail must use the same placeholders throughout;
    // a reported record gives six statements, an unreported one five.
    for (const char* table : kChildTables) b.push_back({head + std::string(table) + tail, params});
    if (reported) b.push_back({head + std::string("dcqkk") + tail, params});
    return b;
}

// The record's rows there given the new key.
rt::db::Batch rekeyed(bool reported, const std::string& oldNumber, const std::string& oldDqdm,
                      const std::string& newNumber, const std::string& newDqdm) {
    // The parameters follow the placeholders: the new number and code fill SET, the old ones find
    // the rows. Swapping the pairs would look for rows under a key they do not have yet.
    return eachKeyedTable(reported, "UPDATE ",
                          " SET item_4 = ?, item_dqdm = ? WHERE item_4 = ? AND item_dqdm = ?",
                          {Value(newNumber), Value(newDqdm), Value(oldNumber), Value(oldDqdm)});
}

// The record's rows there removed.
rt::db::Batch deletedKeyed(bool reported, const std::string& number, const std::string& dqdm) {
    return eachKeyedTable(reported, "DELETE FROM ", " WHERE item_4 = ? AND item_dqdm = ?",
                          {Value(number), Value(dqdm)});
}

// `more` after the statements of `b`.
void append(rt::db::Batch& b, rt::db::Batch more) {
    // Takes its batch by value, so the statements can be moved out of it; their order is kept.
    for (rt::db::Batched& s : more) b.push_back(std::move(s));
}

// Empties the columns of the intellectual-property and transformation section, which the
// kinds other than applied technology do not have.
int clearIpSection(const Value& number, const Value& dqdm) {
    // The column list comes from the section's own data object, so it follows the form's
    // definition: columns a and b would give "a = NULL, b = NULL". Without a definition or columns
    // it reports kError, the same result as a failed statement, and the caller stops before
    // changing the kind.
    const auto def = rt::dw::findDataObject("d_vorn_zscqcgyy");
    if (!def || def->update.columns.empty()) return rt::db::kError;
    std::string set;
    for (const std::string& column : def->update.columns)
        set += (set.empty() ? "" : ", ") + column + " = NULL";
    return sqlca().execute("UPDATE vorn SET " + set + " WHERE item_4 = ? AND item_dqdm = ?", {number, dqdm});
}

// A year typed or chosen: four digits from 1980 to 2050.
// A command that needs a number of `year` where the year has none left.
void noNumberLeft(const std::string& year, const std::string& refused) {
    rt::ui::messageBox("系统提示", year + "年度的登记号已用完，" + refused, rt::ui::Icon::Exclamation);
}

// The registration number could not be read (the server gone): said, nothing numbered.
void numberUnread(const std::string& refused) { rt::ui::readFailed(sqlca().SQLErrText, refused); }

// Length and digits are checked first, so yearInRange is handed four plain digits. "199" fails on
// length and "19a9" on its third character.
bool validYear(const std::string& year) {
    if (year.size() != 4) return false;
    for (char c : year)
        if (c < '0' || c > '9') return false;
    return common::yearInRange(year);
}

}  // namespace

// Reads the row back out of the counter text: with the prefix followed by "12/340", the part
// before the slash gives 12. Text without the prefix gives 0, and so does the "0/0" shown for an
// empty list, so callers can treat 0 as no row.
long counterRowOf(const std::string& counterText) {
    const std::string prefix = kCounterPrefix;
    if (counterText.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = counterText.substr(prefix.size());
    return static_cast<long>(rt::str::integer(rest.substr(0, rest.find('/'))));
}

w_sjcl::w_sjcl()
    : DefinedWindow("w_sjcl"),
      cb_upcglb(bind<CommandButton>("cb_upcglb")),
      cb_3(bind<CommandButton>("cb_3")),
      cb_sort1(bind<CommandButton>("cb_sort1")),
      rb_9(bind<rt::ui::RadioButton>("rb_9")),
      cb_1(bind<CommandButton>("cb_1")),
      cb_cgzs(bind<CommandButton>("cb_cgzs")),
      cb_printzs(bind<CommandButton>("cb_printzs")),
      rb_jdzs(bind<rt::ui::RadioButton>("rb_jdzs")),
      cb_upyear(bind<CommandButton>("cb_upyear")),
      st_prompt(bind<rt::ui::StaticText>("st_prompt")),
      cb_sort(bind<CommandButton>("cb_sort")),
      cb_jsxh(bind<CommandButton>("cb_jsxh")),
      cb_bott(bind<CommandButton>("cb_bott")),
      cb_next(bind<CommandButton>("cb_next")),
      cb_prior(bind<CommandButton>("cb_prior")),
      cb_top(bind<CommandButton>("cb_top")),
      cb_print(bind<CommandButton>("cb_print")),
      sle_clickrow(bind<rt::ui::SingleLineEdit>("sle_clickrow")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      rb_5(bind<rt::ui::RadioButton>("rb_5")),
      cb_save(bind<CommandButton>("cb_save")),
      cb_exit(bind<CommandButton>("cb_exit")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      cb_help(bind<CommandButton>("cb_help")),
      cb_del(bind<CommandButton>("cb_del")),
      cb_locate(bind<CommandButton>("cb_locate")),
      cb_add(bind<CommandButton>("cb_add")),
      rb_7(bind<rt::ui::RadioButton>("rb_7")),
      rb_6(bind<rt::ui::RadioButton>("rb_6")),
      rb_3(bind<rt::ui::RadioButton>("rb_3")),
      ddlb_zblb(bind<rt::ui::DropDownListBox>("ddlb_zblb")),
      rb_1(bind<rt::ui::RadioButton>("rb_1")),
      rb_2(bind<rt::ui::RadioButton>("rb_2")),
      gb_2(bind<rt::ui::GroupBox>("gb_2")),
      dw_sjcl(bind<rt::ui::DataWindowControl>("dw_sjcl")),
      st_yy(bind<rt::ui::StaticText>("st_yy")),
      sle_year(bind<rt::ui::SingleLineEdit>("sle_year")),
      dw_yy(bind<rt::ui::DataWindowControl>("dw_yy")),
      rb_4(bind<rt::ui::RadioButton>("rb_4")),
      rb_8(bind<rt::ui::RadioButton>("rb_8")),
      gb_3(bind<rt::ui::GroupBox>("gb_3")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      rb_10(bind<rt::ui::RadioButton>("rb_10")) {
    // ---- events
    on("user_locrec", [this] { user_locrec(); });
    // The events registered here by name are raised with postEvent or triggerEvent. Posting lets
    // the current handler finish first; triggering runs the event at once, for callers that need
    // its result on the next line.
    on("ue_rowfocuschanged", [this] { ue_rowfocuschanged(); });
    on("ue_elsecontent", [this] { ue_elsecontent(); });
    on("ue_endpage_end", [this] { ue_endpage_end(); });
    // Puts the kind list back to the last accepted kind, held in kind_text.
    on("ue_restore_kind", [this] { common::selectText(ddlb_zblb, kind_text); });

    cb_add.clicked = [this] { cb_add_clicked(); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_del.clicked = [this] { cb_del_clicked(); };
    cb_upyear.clicked = [this] { cb_upyear_clicked(); };
    cb_upcglb.clicked = [this] { cb_upcglb_clicked(); };
    cb_sort.clicked = [this] { cb_sort_clicked(); };
    cb_sort1.clicked = [this] { cb_sort1_clicked(); };
    cb_exit.clicked = [this] { cb_exit_clicked(); };
    cb_top.clicked = [this] { cb_top_clicked(); };
    cb_prior.clicked = [this] { cb_prior_clicked(); };
    cb_next.clicked = [this] { cb_next_clicked(); };
    cb_bott.clicked = [this] { cb_bott_clicked(); };
    cb_locate.clicked = [this] {
        // Locating would leave the current row, so it is not offered while a record has unsaved
        // edits.
        if (edit_state == 0) rt::ui::open("w_find");
    };
    cb_help.clicked = [] {
        // The help function is looked up by name at the click; when none is registered the button
        // does nothing.
        if (auto help = rt::fn::function<void(const std::string&)>("f_help")) help("w_sjcl");
    };
    // The inner lambda keeps the bare pointer, so the window name passed in must outlive the
    // button. Both callers pass string literals.
    auto printButton = [this](const char* window) {
        return [this, window] {
            if (edit_state > 0) {
                info("系统提示", "当前记录已经修改，但未存盘，请存盘后再打印！");
                dw_sjcl.setFocus();
                return;
            }
            openForCurrentRecord(window);
        };
    };
    cb_print.clicked = printButton("w_vorn_print");
    cb_printzs.clicked = printButton("w_vorn_printzs");
    cb_cgzs.clicked = [] { openForCurrentRecord("w_cgzs_print"); };
    cb_jsxh.clicked = [] {
        // Done also when cancelled; a failed pass has said why, and is not called done.
        const rt::Message answer = rt::ui::openModal("w_jsxh_prompt");
        if (!answer.stringParm.isNull() && answer.stringParm.toString() == common::kPassFailed) return;
        info("提示", "数据整理完成！");
    };
    cb_3.clicked = [] { openIfRegistered("w_unit"); };
    cb_1.clicked = [] { openIfRegistered("w_query"); };

    // Each section button names its data object and opens the section after the click.
    auto section = [this](rt::ui::RadioButton& b, std::function<std::string()> dataobject) {
        // The data object is worked out at the click, not here, because the one for rb_1 depends
        // on the kind shown at that moment. Posting lets the radio buttons settle first, since
        // ue_elsecontent finds the section by looking for the checked button.
        b.clicked = [this, dataobject] {
            section_dataobject = dataobject();
            postEvent("ue_elsecontent");
        };
    };
    auto fixed = [](const char* name) { return [name] { return std::string(name); }; };
    section(rb_1, [this] {
        return std::string(ddlb_zblb.text() == "应用技术" ? "d_vorn_cggk" : "d_vorn_cggk_jcll");
    });
    section(rb_2, fixed("d_vorn_lxpjjl"));
    section(rb_3, fixed("d_vorn_jdwyhmd"));
    section(rb_4, fixed("d_vorn_zscqcgyy"));
    section(rb_5, fixed("d_vorn_dywcdw"));
    section(rb_6, fixed("d_vorn_hzwcdw"));
    section(rb_7, fixed("d_vorn_zyyzry"));
    section(rb_8, fixed("d_vorn_lxpjjl_jcll"));
    section(rb_9, fixed("d_vorn_zlqk"));
    section(rb_10, fixed("d_vorn_dywcdw_jcll"));
    section(rb_jdzs, fixed("d_vorn_jdzsnr"));

    ddlb_zblb.selectionchanged = [this](int index) { ddlb_zblb_selectionchanged(index); };
    sle_year.modified = [this] { sle_year_modified(); };
    sle_year.getfocus = [this] { sle_year_getfocus(); };
    dw_yy.itemchanged = [this](long, const std::string&, const std::string& data) {
        return dw_yy_itemchanged(data);
    };
    // The check of a row move is posted, so it runs after the click that caused it.
    // dw_sjcl_clicked may already have changed the counter by then, which is why a refused move
    // writes the counter back.
    dw_sjcl.rowfocuschanged = [this](long) { postEvent("ue_rowfocuschanged"); };
    dw_sjcl.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        return dw_sjcl_itemchanged(row, column, data);
    };
    dw_sjcl.editchanged = [this](long, const std::string&, const std::string&) { dw_sjcl_editchanged(); };
    dw_sjcl.clicked = [this](long row, const std::string&) {
        dw_sjcl_clicked(row);
        return 0;
    };
    dw_sjcl.itemfocuschanged = [this](long row, const std::string& column) {
        dw_sjcl_itemfocuschanged(row, column);
    };
}

// ---- open, counter, close -------------------------------------------------------------

void w_sjcl::open() {
    rt::App& a = rt::app();
    const std::string ini = rt::profileFile();
    if (rt::ini::profileString(ini, "sjdr", "sjdrid", "0") == "1") {
        rt::ini::setProfileString(ini, "sjdr", "lauto", "1");
        rt::ui::open("w_jsxh_prompt");
    }
    // "1" marks paging to the end in progress, during which ue_rowfocuschanged ignores row moves.
    end_paging = "0";
    subordinate_unit_count = 0;

    Value code, name;
    // The registering-unit choice list (the agency and its subordinate units) is made again only
    // from what was read; a failure is said and 增加 reads the agency again.
    std::string ignored;
    // This call also sets subordinate_unit_count and region_code. The lambda below depends on the
    // count, so the read has to come first.
    if (!readOwnUnit(code, name))
        rt::db::sayReadFailure(sqlca().SQLErrText);
    else
        inOneUnit(
            [&] {
                // Clearing and refilling belong to one unit, so a failed insert fails the clearing
                // with it. With no subordinate units the table stays empty; otherwise the agency
                // goes in first, then its units in unit_no order.
                if (!ran(sqlca().execute("DELETE FROM vorn_djdw"))) return false;
                if (subordinate_unit_count <= 0) return true;
                return ran(sqlca().execute("INSERT INTO vorn_djdw (unit_code, unit_name) VALUES (?, ?)",
                                           {code, name})) &&
                       ran(sqlca().execute("INSERT INTO vorn_djdw (unit_code, unit_name) "
                                           "SELECT unit_code, unit_name FROM xsjg ORDER BY unit_no"));
            },
            ignored);

    dw_yy.setTransObject(a.sqlca);
    if (dw_yy.getChild("yyear", year_list) == 1) {
        year_list->setTransObject(a.sqlca);
        year_list->retrieve();
    }
    dw_yy.insertRow(0);
    // Without a year list, or with an empty one, the current year is offered; otherwise the first
    // listed year is.
    if (!year_list || year_list->rowCount() == 0)
        dw_yy.setItem(1, 1, Value(std::to_string(rt::str::year(rt::str::today()))));
    else
        dw_yy.setItem(1, 1, year_list->getItemString(1, "year"));
    sle_year.setText(text(dw_yy.getItemString(1, 1)));
    data_year = sle_year.text();

    dw_sjcl.setTransObject(a.sqlca);
    if (rt::dw::DataWindow* units = dw_sjcl.getChild("item_dqdm")) {
        units->setTransObject(a.sqlca);
        units->retrieve();
    }
    // The starting state is kind 1, set by hand to agree with what showSectionsOf(1) would give:
    // the same data object and kind_code, with rb_8 and rb_10 hidden.
    section_dataobject = "d_vorn_cggk";
    kind_code = "1";
    ddlb_zblb.selectItem(1);
    rb_10.setVisible(false);
    rb_8.setVisible(false);
    kind_text = ddlb_zblb.text();
    // One space, not an empty string, means that nothing is owed. The tests compare with " ", so
    // assigning "" would keep the commands locked.
    pending_sections = " ";
    // The first list is loaded through the same handler as a typed year. The event is posted, so
    // it runs after this function has finished, with the transaction and the kind already set.
    sle_year.postEvent("modified");
    dw_sjcl.setRowFocusIndicator(RowFocusIndicator::Hand);
}

// Brings the counter, the highlight and the buttons in line with the list's current row. listRead,
// the add and the delete trigger it directly because they rely on its effect at once; a row move
// posts it. It reads edit_state and pending_sections, so callers must set both beforehand.
void w_sjcl::user_locrec() {
    row_count = dw_sjcl.rowCount();
    if (row_count < 1) {
        sle_1.setText(" 当前记录: 0/0 ");
        counter_row = 0;
        setEnabled({&cb_del, &cb_locate, &cb_save, &cb_print, &cb_printzs, &cb_cgzs, &cb_sort, &cb_upyear,
                    &cb_upcglb},
                   false);
    } else {
        counter_row = dw_sjcl.getRow();
        // Keeps the row inside the list: no current row counts as 1, and a position left past the
        // end, say 8 in a list of 7, becomes 7.
        if (counter_row < 1) counter_row = 1;
        if (counter_row > row_count) counter_row = row_count;
        sle_1.setText(kCounterPrefix + std::to_string(counter_row) + "/" + std::to_string(row_count));
        dw_sjcl.setFocus();
        cb_del.setEnabled(true);
        dw_sjcl.selectRow(0, false);
        dw_sjcl.scrollToRow(counter_row);
        // A record flagged "1" is shown by a highlighted row and the focus goes to the counter
        // field; other records get the hand pointer and keep the focus in the list.
        if (text(dw_sjcl.getItemString(counter_row, "item_sjdc")) == "1") {
            dw_sjcl.selectRow(counter_row, true);
            dw_sjcl.setRow(counter_row);
            sle_1.setFocus();
            dw_sjcl.setRowFocusIndicator(RowFocusIndicator::Off);
        } else {
            dw_sjcl.setRowFocusIndicator(RowFocusIndicator::Hand);
        }
        if (edit_state > 0) {
            setEnabled({&cb_locate, &cb_upyear, &cb_upcglb}, false);
            cb_save.setEnabled(true);
        } else {
            setEnabled(
                {&cb_add, &cb_sort, &cb_print, &cb_printzs, &cb_cgzs, &cb_locate, &cb_upyear, &cb_upcglb},
                true);
        }
    }
    // A record with sections still to enter keeps the other roads out of it closed (the add
    // refuses by itself).
    if (pending_sections != " ")
        setEnabled({&cb_locate, &cb_bott, &cb_top, &cb_next, &cb_prior, &cb_sort, &cb_print, &cb_printzs,
                    &cb_upyear, &cb_cgzs, &cb_sort1, &cb_upcglb},
                   false);
    cb_3.setVisible(text(rt::app().registeredLevel) == "1");
}

// Refuses the window's own close and posts the exit command, so its messages appear after the
// query has returned. exiting_ lets the close that follows go through.
int w_sjcl::closeQuery() {
    if (exiting_) return 0;
    post([this] { cb_exit_clicked(); });
    return 1;
}

void w_sjcl::cb_exit_clicked() {
    // An added record with sections still to enter holds the window open, and the list is put back
    // on that record.
    if (pending_sections != " ") {
        info("系统提示",
             "第" + std::to_string(pending_row) + "条" + pending_sections + "尚未输入！不能退出！");
        dw_sjcl.setFocus();
        dw_sjcl.setRow(pending_row);
        return;
    }
    if (edit_state >= 1) {
        if (rt::ui::messageBox("系统信息", "数据窗中尚有未存盘的信息，是否存盘？", Icon::Question,
                               rt::ui::Buttons::YesNo, 2) == 1) {
            // triggerEvent runs the save before returning, so edit_state tells whether it worked.
            // A save that was refused or failed leaves it at 1 or more and the window stays open;
            // answering No goes on to close without writing.
            cb_save.triggerEvent("clicked");
            if (edit_state >= 1) return;
        }
    }
    exiting_ = true;
    closeWindow();
}

// ---- helpers ----------------------------------------------------------------------------

void w_sjcl::setEnabled(std::initializer_list<CommandButton*> buttons, bool on) {
    for (CommandButton* b : buttons) b->setEnabled(on);
}

void w_sjcl::paintSections(rt::ui::Color c) {
    for (rt::ui::RadioButton* b :
         {&rb_1, &rb_2, &rb_3, &rb_4, &rb_5, &rb_6, &rb_7, &rb_8, &rb_9, &rb_10, &rb_jdzs})
        b->setTextColor(c);
}

// Remembers the stored name and key as the baseline for later comparisons. Row 0 clears them but
// leaves current_row alone. An empty loaded_item_4 stands for a record that has no stored key yet,
// which the save uses to decide that there are no child rows to move.
void w_sjcl::loadRow(long row) {
    if (row < 1) {
        loaded_name = loaded_item_4 = loaded_item_dqdm = "";
        return;
    }
    current_row = row;
    loaded_name = text(dw_sjcl.getItemString(row, "item_3"));
    loaded_item_4 = text(dw_sjcl.getItemString(row, "item_4"));
    loaded_item_dqdm = text(dw_sjcl.getItemString(row, "item_dqdm"));
}

// The year's bounds come first and the kind last, in the order the retrieval expects.
// reloadListWithout compares a fresh set with the one last used, to see whether year and kind are
// still the same.
rt::db::Params w_sjcl::listArguments() const {
    rt::db::Params args = rt::db::sqltext::startsWithBounds(sle_year.text());
    args.emplace_back(kind_code);
    return args;
}

void w_sjcl::reloadList() {
    dw_sjcl.retrieveWith(listArguments());
    // Notes the change count that goes with this read; reloadListWithout later uses it to
    // recognise that the list is still current.
    list_changes = rt::db::changesSoFar();
    listRead();
}

// Drops one row from the shown list in place of a full read, after a command has moved that record
// out of the year or kind. changesBefore must be taken before the command writes. For example, a
// list read at count 40 and a command that began at 40 allow the shortcut; a command that began at
// 41 means something else was written in between, and the list is read again.
void w_sjcl::reloadListWithout(long row, const std::string& number, std::uint64_t changesBefore) {
    const rt::db::Params args = listArguments();
    const std::vector<rt::Value>& read = dw_sjcl.retrievalArguments();
    const bool sameList = read.size() == args.size() &&
                          std::equal(args.begin(), args.end(), read.begin(),
                                     [](const rt::Value& a, const rt::Value& b) { return a.same(b); });
    // retrievedWithout stands last because it alters the list; the cheaper tests before it must
    // all hold first, including that the row still carries the expected number.
    if (edit_state <= 0 && changesBefore == list_changes && sameList &&
        text(dw_sjcl.getItemString(row, "item_4")) == number && dw_sjcl.retrievedWithout(row) == 1) {
        list_changes = rt::db::changesSoFar();
        listRead();
        return;
    }
    // The fallback goes through the refresh button's handler, which asks about unsaved edits
    // before it reads the list again.
    cb_sort1.triggerEvent("clicked");
}

void w_sjcl::listRead() {
    owning_unit_changed = false;
    dw_sjcl.setRowFocusIndicator(RowFocusIndicator::Hand);
    // Must be triggered, not posted: the next line takes the row from the counter text that
    // user_locrec has just written.
    triggerEvent("user_locrec");
    loadRow(counterRowOf(sle_1.text()));
}

// Returns true when the caller may replace the list: nothing was unsaved, the save succeeded, or
// the edits were given up. A failed save or a cancel returns false. A caller that gets true must
// read the list again, since giving up the edits resets edit_state but leaves the edited values in
// the buffer.
bool w_sjcl::unsavedSettled(rt::ui::Buttons buttons) {
    if (edit_state <= 0) return true;
    switch (
        rt::ui::messageBox("系统信息", "数据窗中尚有未存盘的信息，是否存盘？", Icon::Question, buttons, 2)) {
        case 1:
            cb_save.triggerEvent("clicked");
            return edit_state <= 0;
        case 2:
            // The list is read again: nothing is left to save.
            edit_state = 0;
            cb_save.setEnabled(false);
            return true;
        default:
            return false;
    }
}

// Reads the agency's code and name and counts its subordinate units. A failed read leaves
// own_unit_read false, which makes cb_add_clicked try again. An agency without a code is given a
// single space for both code and name, so region_code becomes " ".
bool w_sjcl::readOwnUnit(Value& code, Value& name) {
    Value count(0);
    if (sqlca().selectInto("SELECT unit_code, unit_name FROM gljg LIMIT 1", {&code, &name}) ==
            rt::db::kError ||
        sqlca().selectInto("SELECT count(*) FROM xsjg", {&count}) == rt::db::kError)
        return own_unit_read = false;
    if (code.isNull()) code = name = Value(" ");
    region_code = text(code);
    subordinate_unit_count = count.isNull() ? 0 : static_cast<long>(count.toInteger());
    return own_unit_read = true;
}

// Copies the unit name from the database into the list row after a section form has closed.
// setItem would leave the row marked for saving, so its status is put back to NotModified. That is
// sound because ue_elsecontent calls this just for rows without unsaved edits; on an edited row
// the mark would be lost.
void w_sjcl::showStoredUnitName(long row) {
    Value name;
    const rt::db::Read read = sqlca().selectInto(
        "SELECT item_9 FROM vorn WHERE item_4 = ? AND item_dqdm = ?",
        {dw_sjcl.getItemString(row, "item_4"), dw_sjcl.getItemString(row, "item_dqdm")}, {&name});
    if (!read.orSay() || read != rt::db::kOk) return;
    if (text(name) == text(dw_sjcl.getItemString(row, "item_9"))) return;
    dw_sjcl.setItem(row, "item_9", name);
    dw_sjcl.setItemStatus(row, 0, rt::dw::Buffer::Primary, rt::dw::RowStatus::NotModified);
}

// Appends a year that is not listed yet; a year already there is not added twice, and a missing
// year list is tolerated.
void w_sjcl::offerYear(const std::string& year) {
    if (!year_list) return;
    for (long r = 1; r <= year_list->rowCount(); ++r)
        if (text(year_list->getItemString(r, "year")) == year) return;
    const long r = year_list->insertRow(0);
    year_list->setItem(r, 1, Value(year));
}

// Shows the section buttons that belong to the kind and updates kind_code. If the checked button
// becomes hidden, rb_1 takes over: going from kind 1 to 2 with rb_4 checked hides and clears rb_4
// and checks rb_1. Going from 2 to 3 with rb_8 checked changes no selection, as rb_8 stays
// visible.
void w_sjcl::showSectionsOf(int kind) {
    const bool applied = kind == 1;
    for (rt::ui::RadioButton* b : {&rb_2, &rb_4, &rb_5}) b->setVisible(applied);
    for (rt::ui::RadioButton* b : {&rb_8, &rb_10}) b->setVisible(!applied);
    rb_jdzs.setVisible(true);
    bool moved = false;
    for (rt::ui::RadioButton* b : {&rb_2, &rb_4, &rb_5, &rb_8, &rb_10})
        if (!b->visible() && b->checked()) {
            b->setChecked(false);
            moved = true;
        }
    if (moved) rb_1.setChecked(true);
    // rb_1 is the one remaining button whose data object differs by kind, and checking it in code
    // does not run its click handler, so the name is set here.
    if (rb_1.checked()) section_dataobject = applied ? "d_vorn_cggk" : "d_vorn_cggk_jcll";
    kind_code = std::to_string(kind);
}

// Unsaved edits are reported first; `what` finishes the sentence just for the case of sections
// still to enter.
void w_sjcl::refuseLeaving(const std::string& what) {
    if (edit_state > 0)
        info("系统提示", "当前记录已经修改，请先存盘！");
    else
        info("系统提示", "第" + std::to_string(pending_row) + "条" + pending_sections + what);
}

// ---- kind and year ----------------------------------------------------------------------

void w_sjcl::ddlb_zblb_selectionchanged(int index) {
    if (edit_state > 0 || pending_sections != " ") {
        refuseLeaving("尚未输入！不能更改成果类型！");
        // The drop-down has already changed its own text when this event arrives, so a refusal has
        // to put the old kind back.
        common::selectText(ddlb_zblb, kind_text);
        dw_sjcl.setFocus();
        return;
    }
    if (index < 1 || index > 3) return;
    kind_text = ddlb_zblb.text();
    showSectionsOf(index);
    reloadList();
}

// Sends the focus back to the list as soon as the year field gets it, so a new year cannot be
// typed while the record is unfinished.
void w_sjcl::sle_year_getfocus() {
    if (edit_state > 0 || pending_sections != " ") {
        refuseLeaving("尚未输入！不能更改年份！");
        dw_sjcl.setFocus();
    }
}

int w_sjcl::dw_yy_itemchanged(const std::string& data) {
    if (edit_state > 0 || pending_sections != " ") {
        refuseLeaving("尚未输入！不能更改年份！");
        dw_sjcl.setFocus();
        return 2;  // the drop-down keeps the listed year
    }
    // A chosen year takes the same path as a typed one, so validation, the question about unsaved
    // edits and the reload live in one handler. Posting lets the drop-down accept its value first.
    sle_year.setText(data);
    sle_year.postEvent("modified");
    return 0;
}

void w_sjcl::sle_year_modified() {
    const std::string year = rt::str::trim(sle_year.text());
    // A refused year changes nothing, the unsaved record included.
    if (!validYear(year)) {
        info("系统信息", common::kYearRangeMessage);
        // With an unfinished record the field cannot hold the focus, because sle_year_getfocus
        // sends it away, so the old year is restored. Otherwise the typed text stays for
        // correction.
        if (edit_state > 0 || pending_sections != " ")
            sle_year.setText(data_year);  // the year cannot be entered now
        else
            sle_year.setFocus();
        return;
    }
    sle_year.setText(year);
    // When the edits could not be settled, both year controls go back to data_year, since the
    // drop-down may already show the new year.
    if (!unsavedSettled(rt::ui::Buttons::YesNo)) {
        sle_year.setText(data_year);
        dw_yy.setItem(1, 1, Value(data_year));
        return;
    }
    data_year = year;
    offerYear(year);
    dw_yy.setItem(1, 1, Value(year));
    reloadList();
}

// ---- the list's events ------------------------------------------------------------------

void w_sjcl::ue_rowfocuschanged() {
    // current_row is the last row accepted. A move away from it with unsaved edits, or away from
    // pending_row with sections owed, is refused and the list is put back. Should that raise the
    // event again, the row equals current_row and no second message appears.
    const long row = dw_sjcl.getRow();
    const bool changed = edit_state > 0 && row != current_row;
    const bool incomplete = pending_sections != " " && row != pending_row;
    if (changed || incomplete) {
        if (changed)
            info("系统提示", "当前记录已经修改，但未存盘，请存盘后再移动！");
        else
            info("系统提示", "当前记录" + pending_sections + "尚未输入！请输入完成后再移动！");
        dw_sjcl.selectRow(0, false);
        dw_sjcl.setFocus();
        dw_sjcl.setRow(current_row);
        dw_sjcl.setColumn("item_3");
        // The clicked row is not taken: the counter shows the current record again.
        counter_row = current_row;
        sle_1.setText(kCounterPrefix + std::to_string(current_row) + "/" + std::to_string(row_count));
        return;
    }
    // Unsaved edits on the same row keep the remembered key untouched, and moves made while paging
    // to the end are skipped.
    if (edit_state != 0 || end_paging != "0") return;
    current_row = row;
    if (row < 1) {
        loadRow(0);
        return;
    }
    // Compared before loadRow overwrites loaded_item_4. A different number means another record,
    // so a unit choice made for the previous one must not be written to this one.
    if (text(dw_sjcl.getItemString(row, "item_4")) != loaded_item_4) owning_unit_changed = false;
    loadRow(row);
    postEvent("user_locrec");
}

// Shows the clicked row in the counter at once, ahead of the posted check of the move. Row 0 is a
// click outside the rows and just goes into sle_clickrow.
void w_sjcl::dw_sjcl_clicked(long row) {
    sle_clickrow.setText(std::to_string(row));
    if (row == 0) return;
    dw_sjcl.selectRow(0, false);
    if (text(dw_sjcl.getItemString(row, "item_sjdc")) == "1") {
        dw_sjcl.selectRow(row, true);
        sle_1.setFocus();
        dw_sjcl.setRowFocusIndicator(RowFocusIndicator::Off);
    } else {
        dw_sjcl.setRowFocusIndicator(RowFocusIndicator::Hand);
    }
    counter_row = row;
    sle_1.setText(kCounterPrefix + std::to_string(row) + "/" + std::to_string(row_count));
}

void w_sjcl::dw_sjcl_editchanged() {
    // An added record stays at 2 while it is typed into; dw_sjcl_itemfocuschanged offers the unit
    // chooser at 0 and 2 but not at 1.
    if (edit_state != 2) edit_state = 1;
    cb_save.setEnabled(true);
    setEnabled({&cb_locate, &cb_bott, &cb_top, &cb_next, &cb_prior, &cb_sort, &cb_print, &cb_printzs,
                &cb_cgzs, &cb_add, &cb_upyear},
               false);
}

int w_sjcl::dw_sjcl_itemchanged(long row, const std::string& column, const std::string& data) {
    // A new region code: the record takes the next number of the year for it, or its own
    // number back when the code is the one it was loaded with.
    const std::string code = data;
    // An added record has an empty loaded code, so the first code entered counts as new and
    // fetches a number for that unit.
    const bool renumbered = column == "item_dqdm" && code != loaded_item_dqdm;
    bool unread = false;
    const std::string number = renumbered ? next_registration_number(sle_year.text(), code, &unread) : "";
    // An empty number can mean a full year or a failed read; `unread` tells them apart for the
    // message. Returning 2 at this point refuses the code before anything else has changed.
    if (renumbered && number.empty()) {
        unread ? numberUnread("不能改为该单位代码！") : noNumberLeft(sle_year.text(), "不能改为该单位代码！");
        return 2;
    }
    if (edit_state != 2) edit_state = 1;
    cb_save.setEnabled(true);
    cb_locate.setEnabled(false);
    if (column != "item_dqdm") return 0;
    dw_sjcl.setItem(row, "unit_code", Value(code));
    if (!renumbered) {
        // Typing the original code again restores the original number, so the save sees an
        // unchanged key and moves no child rows.
        dw_sjcl.setItem(row, "item_4", Value(loaded_item_4));
        return 0;
    }
    // The last six characters of the registration number are its serial.
    next_serial = rt::str::right(number, 6);
    dw_sjcl.setItem(row, "item_4", Value(number));
    edit_state = 1;
    cb_save.setEnabled(true);
    setEnabled({&cb_locate, &cb_bott, &cb_top, &cb_next, &cb_prior, &cb_sort, &cb_print, &cb_printzs, &cb_add,
                &cb_upyear, &cb_cgzs},
               false);
    return 0;
}

void w_sjcl::dw_sjcl_itemfocuschanged(long row, const std::string& column) {
    // Counts just the arrival from another column, so staying in item_9a does not open the chooser
    // again.
    const bool entered = column == "item_9a" && lastFocusColumn_ != "item_9a";
    lastFocusColumn_ = column;
    if (!entered || row < 1 || (edit_state != 0 && edit_state != 2)) return;
    const std::string old = text(dw_sjcl.getItemString(row, "item_9"));
    rt::str_multifl parm{"d_cdxx_unit1", "d_cdxx_unit2", "", "", "单位名称"};
    const std::optional<rt::Message> answer = openModalIfRegisteredWithObject("w_selectunit", parm);
    if (!answer) return;
    const std::string unit = rt::str::trim(text(answer->stringParm));
    if (unit.empty()) return;
    Value name(owning_unit_name);
    // The targets follow the SELECT order: item_9 goes to the name, then item_37 to index 0,
    // item_63 to index 9, item_163 to 10, item_15 to 11 and item_64 to 12. cb_save_clicked picks
    // values by these positions, so columns and indexes must change together. Reading into copies
    // leaves the members as they were if the read fails.
    std::vector<Value*> targets{&name};
    std::array<Value, 13> values = owning_unit_value;
    for (Value& v : values) targets.push_back(&v);
    const rt::db::Read read = sqlca().selectInto(
        "SELECT item_9, item_37, item_38, item_40, item_41, item_41_2, item_41_3, item_60, "
        "item_61, item_62, item_63, item_163, item_15, item_64 FROM unit WHERE unitcode = ?",
        {Value(unit)}, targets);
    // A unit the table does not hold, or could not be read (said), changes nothing.
    if (!read.orSay() || read != rt::db::kOk) return;
    owning_unit_name = text(name);
    owning_unit_value = values;
    dw_sjcl.setItem(row, "item_9", Value(owning_unit_name));
    dw_sjcl.setItem(row, "outcomebelong", Value(unit));
    dw_sjcl.setColumn("item_3");
    // Set by hand together with the column, so that entering item_9a later counts as a new
    // arrival.
    lastFocusColumn_ = "item_3";
    owning_unit_changed = false;
    if (owning_unit_name != old) {
        // Tells the save to write the chosen unit's other columns too, which are not set in the
        // list row here.
        owning_unit_changed = true;
        edit_state = 1;
        postEvent("user_locrec");
    }
}

// ---- paging -----------------------------------------------------------------------------

void w_sjcl::cb_top_clicked() {
    dw_sjcl.scrollToRow(1);
    setEnabled({&cb_top, &cb_prior}, false);
    setEnabled({&cb_next, &cb_bott}, true);
}

void w_sjcl::cb_prior_clicked() {
    const long top = dw_sjcl.scrollPriorPage();
    // A result of 1 means the first page was reached; lower values are treated the same way.
    if (top <= 1) setEnabled({&cb_prior, &cb_top}, false);
    setEnabled({&cb_next, &cb_bott}, true);
}

void w_sjcl::cb_next_clicked() {
    dw_sjcl.scrollNextPage();
    if (dw_sjcl.lastRowOnPage() == dw_sjcl.rowCount()) setEnabled({&cb_next, &cb_bott}, false);
    setEnabled({&cb_prior, &cb_top}, true);
}

void w_sjcl::cb_bott_clicked() {
    long n = dw_sjcl.rowCount();
    dw_sjcl.scrollToRow(n);
    // Raised before the loop, so that row events caused by the page turns are ignored. It stays up
    // until the posted ue_endpage_end runs, because those events are themselves posted and arrive
    // after this function.
    end_paging = "1";
    // Stops at the last row, and when a page turn no longer advances.
    for (long last = dw_sjcl.lastRowOnPage(); last != row_count;) {
        const long top = dw_sjcl.scrollNextPage();
        const long now = dw_sjcl.lastRowOnPage();
        if (top < 1 || now == last) break;
        n = top;
        last = now;
        st_prompt.setText("已到行数:" + std::to_string(n));
    }
    setEnabled({&cb_bott, &cb_next}, false);
    setEnabled({&cb_prior, &cb_top}, true);
    clearPrompt();
    dw_sjcl.scrollToRow(n - 1);
    postEvent("ue_endpage_end");
}

// Lowers the flag before scrolling, so the move to the last row is handled as an ordinary one and
// loads that record.
void w_sjcl::ue_endpage_end() {
    end_paging = "0";
    dw_sjcl.scrollToRow(row_count);
}

// ---- sections ---------------------------------------------------------------------------

void w_sjcl::ue_elsecontent() {
    const long row = counterRowOf(sle_1.text());
    if (row < 1 || row > dw_sjcl.rowCount()) return;
    const rt::dw::RowStatus status = dw_sjcl.getItemStatus(row, 0);
    // The section forms are given the record's key, so the row must have been stored first; a row
    // that was just inserted has nothing in the database under that key.
    if (edit_state > 0 || status == rt::dw::RowStatus::New || status == rt::dw::RowStatus::NewModified) {
        info("系统提示", "请先存储，再进入子表！");
        return;
    }
    common::str_parm parm;
    parm.registration_number = text(dw_sjcl.getItemString(row, "item_4"));
    parm.record_region_code = text(dw_sjcl.getItemString(row, "item_dqdm"));
    parm.dataobject = section_dataobject;
    parm.achievement_name = text(dw_sjcl.getItemString(row, "item_3"));
    parm.reported_flag = text(dw_sjcl.getItemString(row, "item_sjdc"));

    // In the order the selected button is looked for: its form, its title, and the entry whose
    // absence from the pending list turns it black ("" = black whenever the form closes).
    struct Entry {
        rt::ui::RadioButton* button;
        const char* form;
        const char* title;  // nullptr: the caption
        const char* pending;
    } entries[] = {
        {&rb_1, "w_single_input_cgkg", nullptr, "成果概况,"},
        {&rb_2, "w_single_input", "立项情况、评价情况", "立项情况、评价情况"},
        {&rb_3, "w_multi_input", nullptr, ""},
        {&rb_4, "w_single_input", "知识产权情况、成果转化情况", "知识产权情况、成果转化情况,"},
        {&rb_5, "w_single_input", nullptr, "第一完成单位情况,"},
        {&rb_10, "w_single_input", nullptr, "第一完成单位情况,"},
        {&rb_6, "w_multi_input", nullptr, ""},
        {&rb_7, "w_multi_input", nullptr, "成果完成人员名单,"},
        {&rb_8, "w_single_input", nullptr, "立项情况、评价情况,"},
        {&rb_jdzs, "w_single_input_jdzs", nullptr, ""},
    };
    for (const Entry& e : entries) {
        if (!e.button->checked()) continue;
        // Entries without a title of their own use the button's caption.
        parm.section_title = e.title ? e.title : e.button->text();
        openModalIfRegisteredWithObject(e.form, parm);
        showStoredUnitName(row);
        // Checked after the modal form has closed. While pending_sections still contains the
        // entry's text, for example "第一完成单位情况,", the button keeps its colour.
        if (std::string(e.pending).empty() || pending_sections.find(e.pending) == std::string::npos)
            e.button->setTextColor(kBlack);
        break;
    }
    // Leaving the record becomes possible once nothing is owed; until then the commands listed
    // here stay disabled.
    const bool open = pending_sections == " ";
    setEnabled({&cb_locate, &cb_bott, &cb_top, &cb_next, &cb_prior, &cb_add, &cb_sort, &cb_print, &cb_printzs,
                &cb_upyear, &cb_cgzs, &cb_sort1, &cb_upcglb},
               open);
}

// ---- commands ---------------------------------------------------------------------------

void w_sjcl::cb_add_clicked() {
    if (edit_state > 0) {
        // Earlier edits are saved first. If edit_state is still above 0 afterwards, the save did
        // not go through and no record is added.
        cb_save.triggerEvent("clicked");
        if (edit_state > 0) return;
    }
    if (pending_sections != " ") {
        info("系统提示", "第" + std::to_string(pending_row) + "行" + pending_sections +
                             "尚未输入！请输入完成后再加入新一条！");
        dw_sjcl.setFocus();
        dw_sjcl.setRow(pending_row);
        return;
    }
    const Value answer = rt::ui::openModal("w_lr_year_lb").stringParm;
    const std::string r = text(answer);
    // The answer has the form kind%year: "2%2003" splits at position 1 into kind 2 and year
    // "2003". A null answer, "***", a missing percent sign, a kind outside 1 to 3 or an invalid
    // year ends the command with nothing changed.
    const size_t p = r.find('%');
    if (answer.isNull() || r == "***" || p == std::string::npos) return;
    const long kind = static_cast<long>(rt::str::integer(r.substr(0, p)));
    const std::string year = r.substr(p + 1);
    if (kind < 1 || kind > 3 || !validYear(year)) return;
    // The agency and the number first: a year without a free serial, or a read that failed,
    // changes nothing.
    Value code, level, name;
    // The agency is read again just when the last attempt failed. region_code must be known before
    // the number is asked for, as the number depends on it.
    if (!own_unit_read && !readOwnUnit(code, name)) return numberUnread("不能增加成果！");
    if (sqlca().selectInto("SELECT unit_level, unit_name FROM gljg LIMIT 1", {&level, &name}) ==
        rt::db::kError)
        return numberUnread("不能增加成果！");
    bool unread = false;
    // The number is looked up here but recorded by the save, so an added record that is never
    // saved has noted nothing.
    const std::string number = next_registration_number(year, region_code, &unread);
    if (unread) return numberUnread("不能增加成果！");
    if (number.empty()) return noNumberLeft(year, "不能增加成果！");

    bool switched = false;
    // Moves the window to the chosen kind by hand, as the selection handler would, but leaves the
    // reload until the year has been settled too.
    if (ddlb_zblb.itemText(static_cast<int>(kind)) != ddlb_zblb.text()) {
        ddlb_zblb.selectItem(static_cast<int>(kind));
        kind_text = ddlb_zblb.text();
        showSectionsOf(static_cast<int>(kind));
        switched = true;
    }
    if (year != sle_year.text()) {
        sle_year.setText(year);
        data_year = year;
        offerYear(year);
        dw_yy.setItem(1, 1, Value(year));
        switched = true;
    }
    // One read serves both changes. It must come before insertRow, because reading the list again
    // would discard the new row.
    if (switched) reloadList();

    next_serial = rt::str::right(number, 6);
    const long row = dw_sjcl.insertRow(0);
    if (subordinate_unit_count > 0) dw_sjcl.setItem(row, "unit_code", Value(region_code));
    dw_sjcl.setItem(row, "item_4", Value(number));
    dw_sjcl.setItem(row, "item_cglb", Value(kind_code));
    dw_sjcl.setItem(row, "item_dqdm", Value(region_code));
    dw_sjcl.setItem(row, "item_sjdr", Value("1"));
    dw_sjcl.setItem(row, "item_sjdc", Value("0"));
    dw_sjcl.setItem(row, "item_110", Value("0"));
    dw_sjcl.setItem(row, "outcomebelong", Value(""));
    if (text(level) == "2") dw_sjcl.setItem(row, "item_9", name);

    // Lists the sections the new record owes; until it shrinks to a single space the user cannot
    // leave the record or close the window.
    pending_sections =
        ddlb_zblb.text() == "应用技术" ? common::kPendingSectionsKind1 : common::kPendingSectionsOther;
    pending_row = row;
    edit_state = 2;
    // With current_row on the new row, the posted row event finds no move, and edit_state 2 makes
    // it return before loadRow could fill the remembered values.
    current_row = row;
    // Empty values mark the record as not stored: the save then checks the name for duplicates and
    // notes the number, but moves no child rows.
    loaded_name = loaded_item_4 = loaded_item_dqdm = "";
    owning_unit_changed = false;
    dw_sjcl.scrollToRow(row);
    dw_sjcl.setFocus();
    dw_sjcl.setColumn("item_dqdm");
    paintSections(kBlue);
    cb_save.setEnabled(true);
    setEnabled(
        {&cb_locate, &cb_bott, &cb_top, &cb_next, &cb_prior, &cb_sort, &cb_print, &cb_printzs, &cb_upyear},
        false);
    triggerEvent("user_locrec");
}

void w_sjcl::cb_save_clicked() {
    if (edit_state < 1) return;
    const long row = dw_sjcl.getRow();
    if (row < 1) {
        info("系统提示", "没有可存盘的记录！");
        return;
    }
    // The result is either kNothingMissing or the name of the column that gets the focus.
    const std::string missing = common::f_validation(dw_sjcl, "d_vornmain", row);
    if (missing != common::kNothingMissing) {
        dw_sjcl.setFocus();
        dw_sjcl.setColumn(missing);
        return;
    }
    // Trimmed before both the comparison and the write, so names that differ just in outer blanks
    // count as the same.
    const std::string name = rt::str::trim(text(dw_sjcl.getItemString(row, "item_3")));
    dw_sjcl.setItem(row, "item_3", Value(name));
    // An unchanged name skips the search, which would otherwise find the record itself.
    if (name != loaded_name) {
        st_prompt.setText("正在查重......");
        Value found("");
        if (sqlca().selectInto("SELECT item_4 FROM vorn WHERE item_3 = ? LIMIT 1", {Value(name)}, {&found}) ==
            rt::db::kError) {
            clearPrompt();
            return numberUnread("数据没有存盘！");
        }
        if (!text(found).empty()) {
            info("系统提示", "所输入的成果名称库中已经存在，请重新修改！");
            dw_sjcl.setFocus();
            dw_sjcl.setRow(row);
            dw_sjcl.setColumn("item_3");
            clearPrompt();
            return;
        }
    }
    const std::string year = text(dw_yy.getItemString(1, 1));
    st_prompt.setText("正在存盘.....");

    const std::string number = text(dw_sjcl.getItemString(row, "item_4"));
    const std::string dqdm = text(dw_sjcl.getItemString(row, "item_dqdm"));
    const bool reported = text(dw_sjcl.getItemString(row, "item_sjdc")) == "1";
    // A new code needs its number noted; a changed key also needs the child rows moved and the old
    // number released. An added record gives true and false, a stored one given another code gives
    // true twice, and an edit to the name alone gives false twice.
    const bool newCombination = dqdm != loaded_item_dqdm;
    const bool keyChanged = !loaded_item_4.empty() && (number != loaded_item_4 || dqdm != loaded_item_dqdm);
    std::string reason;
    const bool saved = inOneUnit(
        [&] {
            // The update leaves the row's change marks in place. They are cleared by resetUpdate
            // once the whole unit has succeeded, so after a failure the same edits can be saved
            // again.
            if (dw_sjcl.update(true, false) != 1) {
                reason = dw_sjcl.lastError();
                return false;
            }
            if (owning_unit_changed) {
                // Takes indexes 0 to 9, item_37 to item_63, and then index 12, item_64; the values
                // at 10 and 11 are not written. The WHERE clause uses the new key, which works
                // because the update above has already stored it.
                rt::db::Params p(owning_unit_value.begin(), owning_unit_value.begin() + 10);
                p.push_back(owning_unit_value[12]);
                p.push_back(Value(number));
                p.push_back(Value(dqdm));
                if (!ran(sqlca().execute(
                        "UPDATE vorn SET item_37 = ?, item_38 = ?, item_40 = ?, item_41 = ?, "
                        "item_41_2 = ?, item_41_3 = ?, item_60 = ?, item_61 = ?, item_62 = ?, "
                        "item_63 = ?, item_64 = ? WHERE item_4 = ? AND item_dqdm = ?",
                        p)))
                    return false;
            }
            if (reported && !ran(sqlca().execute("UPDATE dcqkk SET item_3 = ?, item_120 = ? "
                                                 "WHERE item_4 = ? AND item_dqdm = ?",
                                                 {Value(name), dw_sjcl.getItemString(row, "item_120"),
                                                  Value(number), Value(dqdm)})))
                return false;
            rt::db::Batch keyed;
            if (newCombination) {
                st_prompt.setText("正在赋序号......");
                keyed = noting_registration_number(Value(year), Value(kind_code), Value(dqdm), Value(number));
            }
            if (keyChanged) {
                st_prompt.setText("正在存储成果完成单位......");
                append(keyed, rekeyed(reported, loaded_item_4, loaded_item_dqdm, number, dqdm));
                append(keyed, releasing_registration_number(Value(year), Value(kind_code),
                                                            Value(loaded_item_dqdm), Value(loaded_item_4)));
            }
            // When the key is unchanged there is nothing to send, and the unit succeeds without a
            // batch.
            return keyed.empty() || ran(sqlca().executeBatch(keyed));
        },
        reason);
    if (!saved) {
        reportFailure("数据存盘失败!", reason);
        clearPrompt();
        return;
    }
    dw_sjcl.resetUpdate();
    owning_unit_changed = false;
    edit_state = 0;
    // Makes the saved name and key the new baseline; without it the next save would take them as
    // changed again.
    loadRow(row);
    cb_save.setEnabled(false);
    cb_del.setEnabled(true);
    // After an added record's first save these stay disabled until its sections have been entered.
    setEnabled({&cb_locate, &cb_bott, &cb_top, &cb_next, &cb_prior, &cb_sort, &cb_print, &cb_printzs,
                &cb_upyear, &cb_sort1, &cb_upcglb},
               pending_sections == " ");
    cb_add.setEnabled(true);  // it refuses by itself while sections are pending
    clearPrompt();
    info("系统信息", "数据存盘成功!");
}

void w_sjcl::cb_del_clicked() {
    const long row = dw_sjcl.getRow();
    if (row < 1) return;
    const bool reported = text(dw_sjcl.getItemString(row, "item_sjdc")) == "1";
    if (rt::ui::messageBox(
            "系统信息",
            "删除本记录将同时删除与该记录有关的所有子数据并存贮该数据窗中所有修改的数据，确认吗？",
            Icon::Question, rt::ui::Buttons::YesNo, 2) != 1)
        return;
    // Key, year and flag are read before deleteRow, because the row is gone from the list
    // afterwards and the statements below still need them.
    const std::string year = sle_year.text();
    const std::string number = text(dw_sjcl.getItemString(row, "item_4"));
    const std::string dqdm = text(dw_sjcl.getItemString(row, "item_dqdm"));
    // Comparing this count later shows whether deleteRow put the row into the Delete buffer; just
    // then is there a row to move back.
    const long deletedBefore = dw_sjcl.deletedCount();
    dw_sjcl.deleteRow(row);
    std::string reason;
    const bool deleted = inOneUnit(
        [&] {
            if (dw_sjcl.update(true, false) != 1) {
                reason = dw_sjcl.lastError();
                return false;
            }
            rt::db::Batch gone;
            // The name is empty for an added record that was not saved, whose number was never
            // noted, so there is nothing to release.
            if (!loaded_name.empty())
                gone =
                    releasing_registration_number(Value(year), Value(kind_code), Value(dqdm), Value(number));
            append(gone, deletedKeyed(reported, number, dqdm));
            return ran(sqlca().executeBatch(gone));
        },
        reason);
    if (!deleted) {
        // The record stays in the list as it was.
        if (dw_sjcl.deletedCount() > deletedBefore)
            dw_sjcl.rowsMove(dw_sjcl.deletedCount(), dw_sjcl.deletedCount(), rt::dw::Buffer::Delete, dw_sjcl,
                             row, rt::dw::Buffer::Primary);
        // By now a row found in the Delete buffer, the last one there, is back at its old
        // position, so the list matches the database again.
        reportFailure("数据删除失败!", reason);
        dw_sjcl.setRow(row);
        return;
    }
    dw_sjcl.resetUpdate();
    // Both states are cleared before user_locrec is triggered, since it disables buttons according
    // to them.
    edit_state = 0;
    pending_sections = " ";
    owning_unit_changed = false;
    triggerEvent("user_locrec");
    paintSections(kBlack);
    cb_save.setEnabled(false);
    setEnabled({&cb_bott, &cb_top, &cb_next, &cb_prior, &cb_jsxh, &cb_add, &cb_sort1}, true);
    // These commands need a record, so they stay disabled when the deleted one was the last in the
    // list.
    setEnabled({&cb_locate, &cb_sort, &cb_print, &cb_printzs, &cb_upyear}, dw_sjcl.rowCount() > 0);
    cb_upcglb.setEnabled(dw_sjcl.rowCount() > 0);
}

void w_sjcl::cb_upyear_clicked() {
    const std::string newYear = rt::str::trim(text(rt::ui::openModal("w_lr_year").stringParm));
    // A cancelled prompt gives empty text, which validYear turns away, so nothing happens.
    if (newYear == sle_year.text() || !validYear(newYear)) return;
    const long row = dw_sjcl.getRow();
    if (row < 1) return;
    const std::string oldNumber = text(dw_sjcl.getItemString(row, "item_4"));
    const std::string dqdm = text(dw_sjcl.getItemString(row, "item_dqdm"));
    const bool reported = text(dw_sjcl.getItemString(row, "item_sjdc")) == "1";
    bool unread = false;
    // The record takes the next number of the new year under the same unit code; its old serial is
    // not carried over.
    const std::string newNumber = next_registration_number(newYear, dqdm, &unread);
    if (unread) return numberUnread("不能将成果移入该年度！");
    if (newNumber.empty()) return noNumberLeft(newYear, "不能将成果移入该年度！");
    // Taken before the unit writes, so that reloadListWithout can tell this command's own change
    // from earlier ones.
    const std::uint64_t changesBefore = rt::db::changesSoFar();
    std::string reason;
    const bool moved = inOneUnit(
        [&] {
            next_serial = rt::str::right(newNumber, 6);
            st_prompt.setText("正在更改成果完成单位......");
            // The record, its counters and its child rows, in one round trip.
            rt::db::Batch moved{{"UPDATE vorn SET item_4 = ? WHERE item_4 = ? AND item_dqdm = ?",
                                 {Value(newNumber), Value(oldNumber), Value(dqdm)}}};
            append(moved, noting_registration_number(Value(newYear), Value(kind_code), Value(dqdm),
                                                     Value(newNumber)));
            // The unit code stays the same on both sides; just the number in the child rows
            // changes.
            append(moved, rekeyed(reported, oldNumber, dqdm, newNumber, dqdm));
            // The old number is released under the year on show, which is still the one the record
            // is leaving.
            append(moved, releasing_registration_number(Value(sle_year.text()), Value(kind_code), Value(dqdm),
                                                        Value(oldNumber)));
            return ran(sqlca().executeBatch(moved));
        },
        reason);
    if (!moved) {
        clearPrompt();
        reportFailure("数据年份更改失败!", reason);
        return;
    }
    offerYear(newYear);
    st_prompt.setText("数据年份更改完毕!");
    // The record no longer belongs to the year shown, so its row leaves the list; the old number
    // identifies it there.
    reloadListWithout(row, oldNumber, changesBefore);
    clearPrompt();
}

void w_sjcl::cb_upcglb_clicked() {
    const std::string answer = text(rt::ui::openModal("w_lr_cglb").stringParm);
    if (answer == ddlb_zblb.text()) return;
    const std::string oldKind = std::to_string(common::kindNumber(ddlb_zblb.text()));
    // The prompt answers with a kind digit. Other answers, a cancelled prompt's empty text
    // included, and the current kind end the command.
    if ((answer != "1" && answer != "2" && answer != "3") || answer == oldKind) return;
    const long row = dw_sjcl.getRow();
    if (row < 1) return;
    const std::string year = sle_year.text();
    const Value number = dw_sjcl.getItemString(row, "item_4");
    const Value dqdm = dw_sjcl.getItemString(row, "item_dqdm");
    const std::uint64_t changesBefore = rt::db::changesSoFar();
    std::string reason;
    const bool changed = inOneUnit(
        [&] {
            // The section is emptied inside the same unit as the change of kind, so a later
            // failure fails both together.
            if ((answer == "2" || answer == "3") && !ran(clearIpSection(number, dqdm))) return false;
            rt::db::Batch changed{{"UPDATE vorn SET item_cglb = ? WHERE item_4 = ? AND item_dqdm = ?",
                                   {Value(answer), number, dqdm}}};
            // The number stays the same and is noted under the new kind and released under the old
            // one. As the key does not change, the child rows need no update.
            append(changed, noting_registration_number(Value(year), Value(answer), dqdm, number));
            append(changed, releasing_registration_number(Value(year), Value(oldKind), dqdm, number));
            return ran(sqlca().executeBatch(changed));
        },
        reason);
    if (!changed) {
        reportFailure("成果类别更改失败!", reason);
        return;
    }
    st_prompt.setText("成果类别更改完毕!");
    reloadListWithout(row, text(number), changesBefore);
    clearPrompt();
}

void w_sjcl::cb_sort_clicked() {
    const std::optional<rt::Message> answer = openModalIfRegistered("w_sjcl_sort");
    if (!answer) return;
    const std::string criteria = text(answer->stringParm);
    if (criteria.empty() || criteria == "0") return;  // cancelled: the order stays
    // setSort just stores the criteria; the rows are reordered by sort, which runs if the criteria
    // were accepted.
    if (dw_sjcl.setSort(criteria) == 1) dw_sjcl.sort();
}

void w_sjcl::cb_sort1_clicked() {
    // Reads the list again for the current year and kind. Cancelling, or a save that fails, leaves
    // the list and the edits as they are.
    if (unsavedSettled(rt::ui::Buttons::YesNoCancel)) reloadList();
}

VORN_REGISTER_WINDOW(w_sjcl);

}  // namespace records
