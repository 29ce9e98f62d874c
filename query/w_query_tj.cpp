/*
 * Turns the results of the open query window into a cross table of counts, which can then be
 * previewed, paged, saved and printed. Both item lists hold entries that pack caption, column name
 * and code table into one string, taken apart again when a choice is used. Choosing a column item
 * binds dw_bl and opens a modal chooser that fills it, so dw_bl is ready before the run. The run
 * loads the row values into dw_zl, cuts the grid dw_tj down to the rows of dw_bl and hands the
 * counting to TjCount. A change in either list empties dw_tj, so old counts do not stay beside a
 * new choice.
 */
#include "query/w_query_tj.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/f_help.h"
#include "common/f_saveas.h"
#include "common/paging.h"
#include "common/structures.h"
#include "common/w_save_prompt.h"
#include "query/tj_count.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/functions.h"
#include "runtime/gbk.h"
#include "runtime/print/compose.h"
#include "runtime/print/printer.h"
#include "runtime/strings.h"
#include "runtime/structures.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"

namespace query {

using rt::Value;
using rt::ui::CommandButton;
using rt::ui::DataWindowControl;

namespace {

constexpr const char* kTable = "d_vorn_query_tj";
// Both person captions are five Chinese characters, ten bytes in GBK. The run recognises them by
// the first ten bytes of an entry, so a caption of another length would no longer match.
constexpr const char* kPersonName = "研制人姓名";
constexpr const char* kPersonRank = "研制人排名";

rt::db::Transaction& sqlca() { return rt::app().sqlca; }

void refuse(const std::string& title, const std::string& text) {
    rt::ui::messageBox(title, text, rt::ui::Icon::Information);
}

// A Describe answer as a whole number; 0 when it is not one.
long describedNumber(const rt::dw::DataWindow& dw, const std::string& property) {
    const std::string s = dw.describe(property);
    return rt::str::isNumber(s) ? static_cast<long>(rt::str::integer(s)) : 0;
}

// The title fitted to the right edge of the last count heading, plus a margin.
void fitTitle(rt::dw::DataWindow& tj, long columns, long margin) {
    // With 3 columns the width is bl3_t.x + bl3_t.width + margin. A property that is not a number
    // counts as 0, so a missing heading leaves only the margin.
    const std::string heading = "bl" + std::to_string(columns) + "_t";
    const long w = describedNumber(tj, heading + ".x") + describedNumber(tj, heading + ".width") + margin;
    tj.setObjectWidth("title", static_cast<int>(w));
}

}  // namespace

// "Region   /item_5&d_x" gives label "Region", column "item_5" and table "d_x". Without "&" the
// whole entry serves as the table name; without "/", or with "/" behind "&", the column stays
// empty.
ItemEntry splitItemEntry(const std::string& entry) {
    const std::size_t p = entry.find('/');
    const std::size_t q = entry.find('&');
    ItemEntry e;
    e.label = rt::str::trim(entry.substr(0, p == std::string::npos ? entry.size() : p));
    if (p != std::string::npos && (q == std::string::npos || q > p))
        e.column = entry.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1);
    e.table = q == std::string::npos ? entry : entry.substr(q + 1);
    return e;
}

// The 30 blanks stand between the caption and the technical part; splitItemEntry trims them off
// the label again.
std::string itemEntry(const std::string& caption, const std::string& column, const std::string& table) {
    return caption + std::string(30, ' ') + "/" + column + "&" + table;
}

w_query_tj::w_query_tj()
    : DefinedWindow("w_query_tj"),
      st_3(bind<rt::ui::StaticText>("st_3")),
      cb_help(bind<CommandButton>("cb_help")),
      dw_cgwcr(bind<DataWindowControl>("dw_cgwcr")),
      dw_1(bind<DataWindowControl>("dw_1")),
      cb_cancel_preview(bind<CommandButton>("cb_cancel_preview")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      sle_factor(bind<rt::ui::SingleLineEdit>("sle_factor")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      cb_end(bind<CommandButton>("cb_end")),
      cb_first(bind<CommandButton>("cb_first")),
      cb_next(bind<CommandButton>("cb_next")),
      cb_prior(bind<CommandButton>("cb_prior")),
      cb_preview(bind<CommandButton>("cb_preview")),
      cb_1(bind<CommandButton>("cb_1")),
      dw_bl(bind<DataWindowControl>("dw_bl")),
      dw_zl(bind<DataWindowControl>("dw_zl")),
      st_bl(bind<rt::ui::StaticText>("st_bl")),
      cb_print(bind<CommandButton>("cb_print")),
      cb_tj(bind<CommandButton>("cb_tj")),
      cb_exit(bind<CommandButton>("cb_exit")),
      st_zl(bind<rt::ui::StaticText>("st_zl")),
      dw_tj(bind<DataWindowControl>("dw_tj")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      ddlb_bl(bind<rt::ui::DropDownListBox>("ddlb_bl")),
      ddlb_zl(bind<rt::ui::DropDownListBox>("ddlb_zl")) {
    ddlb_zl.selectionchanged = [this](int) { ddlb_zl_selectionchanged(); };
    ddlb_bl.selectionchanged = [this](int) { ddlb_bl_selectionchanged(); };
    cb_exit.clicked = [this] { closeWindow(); };
    dw_tj.clicked = [this](long, const std::string&) {
        dw_tj_clicked();
        return 0;
    };
    dw_tj.losefocus = [this] { dw_tj.triggerEvent("clicked"); };
    cb_tj.clicked = [this] { cb_tj_clicked(); };
    cb_preview.clicked = [this] { cb_preview_clicked(); };
    cb_cancel_preview.clicked = [this] { cb_cancel_preview_clicked(); };
    sle_factor.modified = [this] { sle_factor_modified(); };
    // b is captured by value, so each handler keeps its own button after the loop has moved on.
    for (CommandButton* b : {&cb_first, &cb_prior, &cb_next, &cb_end})
        b->clicked = [this, b] { page_clicked(*b); };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_print.clicked = [this] { cb_print_clicked(); };
    cb_help.clicked = [this] { cb_help_clicked(); };
    // Numbering starts afresh with each retrieve. The blank start values make the first row count
    // as a new record unless its keys are null or a single blank themselves.
    dw_cgwcr.retrieveStart = [this] {
        is_last_item_4 = " ";
        is_last_item_dqdm = " ";
        il_record_no = 0;
        return 0;
    };
    // Numbers records, not rows: rows that follow each other with the same item_4 and item_dqdm
    // share one jlh. Keys (A,1), (A,1), (B,1) get 1, 1, 2. Rows of one record must arrive
    // together, or it is numbered twice.
    dw_cgwcr.retrieveRow = [this](long row) {
        const Value k4 = dw_cgwcr.getItemString(row, "item_4"), kd = dw_cgwcr.getItemString(row, "item_dqdm");
        // A comparison with a null side is no difference.
        const bool differs = (!k4.isNull() && k4.toString() != is_last_item_4) ||
                             (!kd.isNull() && kd.toString() != is_last_item_dqdm);
        if (differs) {
            // A null key leaves the last known value in place, so the next row is compared with
            // the last value that was not null.
            is_last_item_4 = k4.isNull() ? is_last_item_4 : k4.toString();
            is_last_item_dqdm = kd.isNull() ? is_last_item_dqdm : kd.toString();
            ++il_record_no;
        }
        dw_cgwcr.setItem(row, "jlh", Value(il_record_no));
        return 0;
    };
}

void w_query_tj::open() {
    rt::db::Transaction& t = sqlca();
    // The statistical items: the fields with a code table, in their order.
    // A failure is said; the lists then hold only the person's items.
    if (auto cursor = t.open("SELECT zddm, zdmc, xh, dmb FROM zdxx WHERE dmb IS NOT NULL AND trim(dmb) <> '' "
                             "ORDER BY xh, zddm");
        cursor.orSay()) {
        std::vector<Value> row;
        while (cursor->fetch(row) == 0) {
            std::string column = row[0].isNull() ? "" : rt::str::trim(row[0].toString());
            // A trailing "_l" is cut from the field name: "item_5_l" becomes "item_5". The length
            // test comes first because size() - 2 would wrap around on a shorter name.
            if (column.size() >= 2 && column.compare(column.size() - 2, 2, "_l") == 0)
                column.erase(column.size() - 2);
            const std::string caption = row[1].isNull() ? "" : rt::str::trim(row[1].toString());
            const std::string entry = itemEntry(caption, column, row[3].isNull() ? "" : row[3].toString());
            // Both lists get the identical string, which lets the run detect the same item on both
            // sides by comparing the texts.
            ddlb_zl.addItem(entry);
            ddlb_bl.addItem(entry);
        }
    }
    // The person's name is offered only as a row item and the rank only as a column item; the run
    // accepts the rank only together with the name.
    ddlb_zl.addItem(itemEntry(kPersonName, "item_180", "d_cdxx_name"));
    ddlb_bl.addItem(itemEntry(kPersonRank, "item_187", "d_cdxx_sort"));
    ddlb_zl.setText("");
    ddlb_bl.setText("");
    for (DataWindowControl* d : {&dw_cgwcr, &dw_1, &dw_bl, &dw_zl, &dw_tj}) d->setTransObject(t);
    ddlb_zl.setFocus();
}

// Two rows in dw give "Select zl,bl1,bl2 from vorn_cxtj"; with no rows only zl is selected.
std::string w_query_tj::wf_build_select(const rt::dw::DataWindow& dw) const {
    std::string columns = "zl";
    for (long i = 1; i <= dw.rowCount(); ++i) columns += ",bl" + std::to_string(i);
    return "Select " + columns + " from vorn_cxtj";
}

int w_query_tj::wf_saveas_bytype(const std::string& file, const std::string& type,
                                 const std::string& headings, const rt::dw::DataWindow& dw) {
    // The columns the table shows, headed by their heading texts; removed ones are not written.
    auto def = std::make_shared<rt::dw::DataObject>();
    // Source column numbers, counted from 1, of the columns that are kept. If columns 1 and 3 are
    // visible this holds 1, 3, and column 2 of the copy is read from column 3 of dw.
    std::vector<int> kept;
    const rt::dw::DataObject& own = dw.definition();
    for (std::size_t i = 0; i < own.columns.size(); ++i) {
        if (!own.columns[i].visible) continue;
        rt::dw::ColumnDef c = own.columns[i];
        // The text is taken from the live object, since the run rewrites the headings after the
        // definition is loaded. A column without a heading object keeps its own caption.
        if (own.textIndex(c.name + "_t") >= 0) c.caption = dw.objectText(c.name + "_t");
        c.edit = rt::dw::EditStyle();
        def->columns.push_back(std::move(c));
        kept.push_back(static_cast<int>(i) + 1);
    }
    rt::dw::DataStore shown;
    if (!def->columns.empty()) {
        def->finish();
        shown.setDefinition(def);
    }
    for (long r = 1; r <= dw.rowCount(); ++r) {
        const long to = shown.insertRow(0);
        for (std::size_t k = 0; k < kept.size(); ++k)
            shown.setItem(to, static_cast<int>(k) + 1, dw.getItem(r, kept[k]));
    }
    return common::f_saveas_bytype(file, type, headings, shown);
}

// ---- the item lists and the grid

void w_query_tj::emptyTable() {
    dw_tj.setDataObject("");
    dw_tj.setTransObject(sqlca());
}

void w_query_tj::ddlb_zl_selectionchanged() { emptyTable(); }

// The order matters: dw_bl must have its data object and transaction before the modal chooser
// opens, because the chooser copies the selected rows straight into it. The chooser receives the
// whole entry, as it needs both the table and the column name.
void w_query_tj::ddlb_bl_selectionchanged() {
    emptyTable();
    const std::string text = ddlb_bl.text();
    if (text.empty()) return;
    const std::size_t q = text.find('&');
    dw_bl.setDataObject(q == std::string::npos ? text : text.substr(q + 1));
    dw_bl.setTransObject(sqlca());
    rt::ui::openModalWithParm("w_select_bl", Value(text));
}

void w_query_tj::dw_tj_clicked() {
    // After emptyTable there is no layout and so no title to fit.
    if (!dw_tj.hasDefinition()) return;
    fitTitle(dw_tj, dw_bl.rowCount(), 5);
}

// ---- the statistics run

void w_query_tj::runButtons(bool enabled) {
    // The run yields to the event loop while counting, so a click could arrive in the middle.
    // Disabling these buttons keeps them from starting a second run, a save, a print or a close on
    // a half-filled table.
    for (CommandButton* b : {&cb_help, &cb_exit, &cb_print, &cb_1, &cb_tj}) b->setEnabled(enabled);
}

// The checks on the choices come first and return with nothing changed. From runButtons(false) on,
// an early exit has to call restore and switch redrawing of dw_tj back on, or the window stays
// locked and the table frozen.
void w_query_tj::cb_tj_clicked() {
    rt::ui::HourGlass busy;
    const std::string zlText = ddlb_zl.text(), blText = ddlb_bl.text();
    if (zlText.empty()) return refuse("错误", "主栏不能为空值！");
    if (zlText == blText) return refuse("选择错误", "主栏和宾栏不能相同！");
    const std::string z = rt::gbk::leftBytes(zlText, 10), b = rt::gbk::leftBytes(blText, 10);
    // The name may stand alone or with the rank. Refused are the name with another column item and
    // the rank with another row item.
    if ((z == kPersonName && !blText.empty() && b != kPersonRank) || (b == kPersonRank && z != kPersonName))
        return refuse("选择错误", "研制人姓名与研制人排名，只能有这一种组合！");

    std::string plan_flag;
    st_3.setText("");
    st_3.setText("正在统计，请稍候:");
    lastProgress_ = st_3.text();
    st_3.show();
    runButtons(false);
    auto restore = [this] {
        st_3.hide();
        runButtons(true);
    };

    dw_tj.setDataObject(kTable);
    dw_tj.setRedraw(false);
    dw_tj.setTransObject(sqlca());
    const ItemEntry zl = splitItemEntry(zlText);
    dw_tj.setObjectText("zl_t", zl.label);
    dw_zl.setDataObject(zl.table);
    dw_zl.setTransObject(sqlca());
    // These code tables are retrieved without an argument; the others take the column name to pick
    // their codes.
    static const std::unordered_set<std::string> withoutArgument = {
        "d_cdxx_dqdm", "d_dwsx_qyjjlx", "d_ktly_gjjh", "d_cdxx_name", "d_ktly_gjjh_new"};
    if (withoutArgument.count(zl.table))
        dw_zl.retrieve();
    else
        dw_zl.retrieve(zl.column);
    // A first row whose second column is blank is dropped, so it does not become a row of the
    // table. A null there is kept.
    if (dw_zl.rowCount() > 0) {
        const Value first = dw_zl.getItemString(1, 2);
        if (!first.isNull() && rt::str::trim(first.toString()).empty()) dw_zl.deleteRow(1);
    }
    // For this table the rows come from two objects: those of d_cdxx_dqdm1 are appended behind the
    // ones already in dw_zl.
    if (zl.table == "d_cdxx_dqdm") {
        dw_1.setDataObject("d_cdxx_dqdm1");
        dw_1.setTransObject(sqlca());
        dw_1.retrieve();
        if (dw_1.rowCount() > 0)
            dw_1.rowsCopy(1, dw_1.rowCount(), rt::dw::Buffer::Primary, dw_zl, dw_zl.rowCount() + 1,
                          rt::dw::Buffer::Primary);
    }
    std::string blColumn, blLabel;
    if (!blText.empty()) {
        const ItemEntry bl = splitItemEntry(blText);
        blColumn = bl.column;
        blLabel = bl.label;
        // A column name beginning with "sl" marks a numeric item, and only one side may be
        // numeric. The grid is already bound here, so it is emptied before leaving.
        if (zl.column.rfind("sl", 0) == 0 && blColumn.rfind("sl", 0) == 0) {
            refuse("选择错误", "主栏和宾栏不能同为数字项统计！");
            emptyTable();
            dw_tj.setRedraw(true);
            restore();
            return;
        }
    } else {
        // Without a column item one made-up row stands in, so blCount is 1 and the grid keeps a
        // single total column.
        dw_bl.setDataObject("d_cdxx_xkfl");
        dw_bl.setTransObject(sqlca());
        dw_bl.insertRow(0);
        dw_bl.setItem(1, "xxmc", Value("合    计"));
    }
    const long blCount = dw_bl.rowCount();
    // Without a column item blLabel is empty and the title simply begins with "按".
    const std::string title = "\n" + blLabel + "按" + zl.label + "分类统计\n";
    // The layout has places for 20 columns, the same limit the chooser enforces. With 3 chosen
    // values bl1 to bl3 get their headings, and bl4 to bl20 are removed together with theirs.
    for (long i = 1; i <= 20; ++i) {
        const std::string name = "bl" + std::to_string(i);
        if (i <= blCount) {
            const Value heading = dw_bl.getItemString(i, "xxmc");
            dw_tj.setObjectText(name + "_t", heading.isNull() ? "" : heading.toString());
        } else {
            dw_tj.destroyObject(name);
            dw_tj.destroyObject(name + "_t");
        }
    }
    fitTitle(dw_tj, blCount, 0);
    dw_tj.setObjectText("title", title);

    // The count works on the query window's data, so that window must still be open when the run
    // starts.
    rt::ui::QueryView* q = rt::ui::activeQueryView();
    if (!q) {
        dw_tj.setRedraw(true);
        restore();
        refuse("错误", "数据查询窗口已经关闭，不能统计！");
        return;
    }
    TjCount count(*this, *q, zl.column, blColumn, plan_flag);
    std::string error;
    if (!count.run(
            [this](long row) {
                // The text changes with each report, but events are let in only at every 256th
                // row.
                st_3.setText("正在统计，请稍候:" + std::to_string(row));
                lastProgress_ = st_3.text();
                if (row % 256 == 0) rt::ui::yield();
            },
            error)) {
        // No counts shown that were not read.
        dw_tj.reset();
        dw_tj.setRedraw(true);
        restore();
        // A run can also end early with no error text; then the table is cleared without a
        // message.
        if (!error.empty()) rt::ui::readFailed(error, "没有统计。");
        return;
    }
    // Posted rather than called, so the title is fitted to the final headings once this handler
    // has finished.
    dw_tj.postEvent("clicked");
    restore();
}

// ---- preview, zoom and paging

void w_query_tj::cb_preview_clicked() {
    // Preview and cancel enable each other, so after a click exactly one of the two can be
    // pressed.
    dw_tj.setPrintPreview(true);
    cb_preview.setEnabled(false);
    cb_cancel_preview.setEnabled(true);
}

void w_query_tj::cb_cancel_preview_clicked() {
    dw_tj.setPrintPreview(false);
    cb_cancel_preview.setEnabled(false);
    cb_preview.setEnabled(true);
}

void w_query_tj::sle_factor_modified() { rt::print::setZoomText(dw_tj, sle_factor.text()); }

void w_query_tj::page_clicked(CommandButton& button) {
    common::page_clicked(dw_tj, {cb_first, cb_prior, cb_next, cb_end}, button);
}

// ---- save, print and help

void w_query_tj::cb_1_clicked() {
    const rt::Message m = rt::ui::openModal("w_saveas");
    // answer points into m, so m must outlive its use. The cast gives null when the dialog
    // returned no str_saveas; that and file type "0" both end without saving.
    const auto* answer = std::any_cast<common::str_saveas>(&m.powerObjectParm);
    if (!answer || answer->file_type == "0") return;
    rt::ui::HourGlass busy;
    if (answer->file_name.empty()) {
        refuse("错误!", "文件子目录或文件名输入不正确!");
        return;
    }
    std::string file = answer->file_name;
    // A relative name is placed under the application folder, not the current directory.
    if (!rt::files::isAbsolute(file)) file = rt::app().appFolder + file;
    const int result = common::save_with_prompt(
        file, [&] { return wf_saveas_bytype(file, answer->file_type, answer->headings, dw_tj); });
    if (result == -1) {
        refuse("错误!", "文件子目录或文件名输入不正确!");
        return;
    }
    refuse("完成!", "存贮完成!");
}

void w_query_tj::cb_print_clicked() {
    rt::s_print_attribute sent;
    // The page count is sent along so that the dialog knows how many pages there are.
    sent.pages = rt::print::pageCount(dw_tj);
    const std::optional<rt::Message> m = rt::fn::openModalIfRegisteredWithObject("w_print_page", sent);
    // No message means the dialog is not registered and nothing was opened. Copies "0" in the
    // answer ends without printing.
    if (!m) return;
    const auto* answer = std::any_cast<rt::s_print_attribute>(&m->powerObjectParm);
    if (!answer || answer->copies == "0") return;
    rt::ui::HourGlass busy;
    rt::s_print_attribute a = *answer;
    const std::string file = rt::print::printFileName(a.filename);
    if (!file.empty() && !rt::files::isAbsolute(file)) a.filename = rt::app().appFolder + file;
    // The chosen attributes must be set on dw_tj before the job starts, since printDataWindow
    // receives nothing but the control.
    rt::print::applyPrintAttribute(dw_tj, a);
    rt::print::printDataWindow(dw_tj);
}

void w_query_tj::cb_help_clicked() { common::open_help("w_query_tj"); }

VORN_REGISTER_WINDOW(w_query_tj);

}  // namespace query
