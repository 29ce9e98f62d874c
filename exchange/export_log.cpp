/*
 * Drives the page that lists entries of an export log again and collects the ticked ones for a
 * re-export. logLayout() and logSelectHead() describe the log view, and batchDefinition() joins
 * them with a condition for one year and several batches. pageShown() sets the default year and
 * batch; later picks either switch dw_2 to one of the named views or go through
 * queryBatchChoice(). The batch choice is shared through lb_3 and sle_pc, and the ticks live in
 * the sfdc column of dw_2.
 */
#include "exchange/export_log.h"

#include "exchange/export_batch.h"
#include "exchange/export_sort.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

namespace exchange {

namespace {
// Serves both as the entry put into the drop-downs and as the text ddlb_2_picked() compares with.
const char* kAll = "所有";
}

std::string logLayout(const ExportLog& log) {
    // Columns in the table's order; on screen by x: tick, batch, year, date, unit code, the
    // log's further columns, name; the registration number far to the right and hidden.
    std::string more;
    // The further columns start at 1390 and the name follows them: with the one further column of
    // recordsLog() the name sits at 1390 + 531 = 1921, with none in awardsLog() at 1390.
    int x = 1390;
    for (const auto& c : log.more) {
        // This text is spliced into the YAML at the start of a line, so each entry brings its own
        // indent and line end.
        more += "  - {name: " + c.name + ", type: " + c.type + ", caption: " + c.caption +
                ", protect: true, x: " + std::to_string(x) + ", width: 150}\n";
        x += 531;
    }
    return R"(style: grid
sort: "dcpc A nf D"
layout: {header_height: 81, detail_height: 77, footer_height: 1, summary_height: 1}
columns:
  - {name: dcpc, type: char(4), caption: 导出批次, tag: 导出批次, protect: true, x: 238, width: 80, alignment: left}
  - {name: nf, type: char(4), caption: 成果年份, tag: 年份, protect: true, x: 554, width: 70}
  - {name: sj, type: date, caption: 导出时间, tag: 时间, protect: true, x: 801, width: 100, format: "yyyy-mm-dd"}
  - {name: item_4, type: char(10), caption: 成果登记号, tag: 成果登记号, protect: true, visible: false, x: 4151, width: 100}
  - {name: item_3, type: char(140), caption: 成果名称, tag: 成果名称, protect: true, x: )" +
           std::to_string(x) + R"(, width: 360}
  - {name: item_dqdm, type: char(3), caption: 单位代码, tag: 地方代码, protect: true, x: 1157, width: 70}
)" + more +
           R"(  - {name: sfdc, type: char(1), caption: 是否导出, tag: 是否导出, edit: {checkbox: {on: "1", off: "0"}}, x: 14, width: 60, taborder: 10}
)";
}

// The select list keeps the column order of logLayout(). A registration number beginning with 2019
// shows 2019 as nf, even if the log's own nf, the export year, is 2020.
std::string logSelectHead(const ExportLog& log) {
    // The registration number's year fills nf.
    std::string s = "SELECT dcpc, substr(item_4, 1, 4), sj, item_4, item_3, item_dqdm";
    for (const auto& c : log.more) s += ", " + c.name;
    return s + ", sfdc FROM " + log.table;
}

// For year "2020" and batches "3" and "5" the condition is nf = :nf AND (dcpc = :b1 OR dcpc =
// :b2), and args becomes "2020", "3", "5". The values in args must stay in the order of
// d->arguments. Here nf is the column of the log table, not the expression of the select list.
std::shared_ptr<rt::dw::DataObject> batchDefinition(const std::string& layout, const std::string& selectHead,
                                                    const std::string& year,
                                                    const std::vector<std::string>& batches,
                                                    std::vector<rt::Value>& args) {
    auto d = rt::dw::DataObject::fromYaml(layout, "log layout");
    d->arguments.clear();
    args.clear();
    d->arguments.push_back({"nf", rt::Type::String});
    args.emplace_back(year);
    std::string sql = selectHead + " WHERE nf = :nf AND (";
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const std::string a = "b" + std::to_string(i + 1);
        d->arguments.push_back({a, rt::Type::String});
        args.emplace_back(batches[i]);
        sql += (i ? " OR dcpc = :" : "dcpc = :") + a;
    }
    // Without a batch the brackets would be empty and the statement invalid; this condition keeps
    // it valid and yields no rows instead of the whole year.
    if (batches.empty()) sql += "1 = 0";
    d->select = sql + ")";
    d->finish();
    return d;
}

// The handlers capture this, so the page must not move while its controls live. The picture is
// disabled during a retrieval, so the batch choice cannot change under it.
BatchPage::BatchPage(BatchPageControls c, BatchPageNames n) : c_(c), n_(std::move(n)) {
    c_.ddlb_1.selectionchanged = [this](int) { ddlb_1_picked(); };
    c_.ddlb_2.selectionchanged = [this](int) { ddlb_2_picked(); };
    c_.p_1.clicked = [this] { p_1_clicked(); };
    c_.rb_7.clicked = [this] { rb_7_clicked(); };
    auto& dw = c_.dw_2;
    dw.retrieveStart = [this] {
        c_.st_status_1.setText("");
        c_.st_status_1.show();
        c_.p_1.setEnabled(false);
        return 0;
    };
    dw.retrieveRow = [this](long row) {
        c_.st_status_1.setText("正在调出数据：" + std::to_string(row));
        return 0;
    };
    dw.retrieveEnd = [this](long) {
        c_.p_1.setEnabled(true);
        c_.st_status_1.hide();
        c_.st_status_1.setText("");
    };
}

void BatchPage::open(rt::ui::DropDownListBox& sortColumns) {
    // This DataWindow is never retrieved; it only carries the layout from which the sort entries
    // are taken.
    rt::dw::DataWindow log;
    log.setDefinition(rt::dw::DataObject::fromYaml(n_.layout, "log layout"));
    fillSortColumns(sortColumns, log);
    c_.p_1.setPictureName(n_.pictureFolder + "butxjt.bmp");
}

void BatchPage::showCount() { c_.sle_5.setText(n_.countText + std::to_string(c_.dw_2.rowCount())); }

void BatchPage::tickAll() {
    for (long r = 1; r <= c_.dw_2.rowCount(); ++r) c_.dw_2.setItem(r, "sfdc", rt::Value("1"));
}

std::string BatchPage::lastBatch(const std::string& year) {
    const long long last = lastBatchNumber(rt::app().sqlca, n_.logTable, year);
    // Both a year without entries (0) and a failed query (-1) give "", and no error text is asked
    // for.
    return last > 0 ? std::to_string(last) : "";
}

void BatchPage::retrieveBatches(const std::string& year) {
    rt::dw::DataWindow ds(n_.batches);
    ds.setTransObject(rt::app().sqlca);
    const long n = ds.retrieve(year);
    c_.lb_pc.reset();
    for (long r = 1; r <= n; ++r) c_.lb_pc.addItem(rt::str::trim(ds.getItemString(r, "dcpc").toString()));
}

void BatchPage::pageShown() {
    rt::ui::HourGlass hourglass;
    auto& sqlca = rt::app().sqlca;
    rt::dw::DataWindow years(n_.years);
    years.setTransObject(sqlca);
    const long n = years.retrieve();
    c_.ddlb_1.reset();
    for (long r = 1; r <= n; ++r) c_.ddlb_1.addItem(rt::str::trim(years.getItemString(r, "nf").toString()));
    // A log without years gets the view of all entries, with "所有" in both drop-downs and the year
    // choice switched off.
    if (n == 0) {
        c_.ddlb_1.insertItem(kAll, 1);
        c_.ddlb_1.selectItem(1);
        // The drop-down's own entry "所有" is not doubled.
        if (c_.ddlb_2.itemText(1) != kAll) c_.ddlb_2.insertItem(kAll, 1);
        c_.ddlb_2.selectItem(1);
        c_.dw_2.setDataObject(n_.all);
        c_.dw_2.setTransObject(sqlca);
        c_.dw_2.retrieve();
        c_.ddlb_1.setEnabled(false);
        // This has to come after retrieve(), whose retrieveEnd handler enables the picture again.
        c_.p_1.setEnabled(false);
    } else {
        c_.ddlb_1.setEnabled(true);
        c_.p_1.setEnabled(true);
        // The default batch: the latest year of the log and its latest batch.
        rt::Value year("");
        // The default only: a failure is said and the lists stay empty.
        sqlca.selectInto("SELECT max(nf) FROM " + n_.logTable, {&year}).orSay();
        const std::string y = year.isNull() ? "" : rt::str::trim(year.toString());
        const std::string batch = y.empty() ? "" : lastBatch(y);
        retrieveBatches(y);
        // A hit of findItem() counts only if the whole entry equals y; otherwise the year is just
        // written into the field.
        if (int i = c_.ddlb_1.findItem(y); i > 0 && c_.ddlb_1.itemText(i) == y)
            c_.ddlb_1.selectItem(i);
        else
            c_.ddlb_1.setText(y);
        c_.sle_pc.setText(batch);
        c_.dw_2.setDataObject(n_.byYearBatch);
        c_.dw_2.setTransObject(sqlca);
        c_.dw_2.retrieve(y, batch);
        // Ticks are set after the retrieval, which replaces the rows, so the default batch starts
        // out wholly selected.
        tickAll();
    }
    showCount();
}

// Each combination has its own data object and argument list: year "2020" with "所有" takes byYear
// with the year alone, "所有" with batch "3" takes byBatch. The rows keep the sfdc they were
// retrieved with, since tickAll() is not called here.
void BatchPage::ddlb_2_picked() {
    const std::string y = c_.ddlb_1.text(), b = c_.ddlb_2.text();
    auto& dw = c_.dw_2;
    auto& sqlca = rt::app().sqlca;
    if (y == kAll && b == kAll) {
        dw.setDataObject(n_.all);
        dw.setTransObject(sqlca);
        dw.retrieve();
    } else if (y == kAll) {
        dw.setDataObject(n_.byBatch);
        dw.setTransObject(sqlca);
        dw.retrieve(rt::str::trim(b));
    } else if (b == kAll) {
        dw.setDataObject(n_.byYear);
        dw.setTransObject(sqlca);
        dw.retrieve(rt::str::trim(y));
    } else {
        dw.setDataObject(n_.byYearBatch);
        dw.setTransObject(sqlca);
        dw.retrieve(rt::str::trim(y), rt::str::trim(b));
    }
    showCount();
}

// lb_3 goes first because it holds the batches singly, while sle_pc may show "3;5", which would be
// bound as one batch that matches nothing. sle_pc is used only when lb_3 is empty, as with a
// default batch. If both are empty, the view stays empty.
void BatchPage::queryBatchChoice() {
    std::vector<std::string> batches;
    if (c_.lb_3.totalItems() > 0)
        for (int i = 1; i <= c_.lb_3.totalItems(); ++i) batches.push_back(c_.lb_3.itemText(i));
    else if (!c_.sle_pc.text().empty())
        batches.push_back(c_.sle_pc.text());
    std::vector<rt::Value> args;
    c_.dw_2.setDefinition(batchDefinition(n_.layout, n_.selectHead, c_.ddlb_1.text(), batches, args));
    c_.dw_2.setTransObject(rt::app().sqlca);
    c_.dw_2.retrieveWith(args);
}

// The batch list is filled for the new year before the view is queried; the rows are not ticked
// here.
void BatchPage::ddlb_1_picked() {
    retrieveBatches(c_.ddlb_1.text());
    c_.ddlb_2.reset();
    queryBatchChoice();
    showCount();
}

// Opening and closing the list both run the whole handler: the selection in lb_pc is copied to
// lb_3 and sle_pc, the view is queried again and every row is ticked, so ticks cleared by hand are
// lost.
void BatchPage::p_1_clicked() {
    const std::string folder = n_.pictureFolder;
    if (c_.lb_pc.visible()) {
        c_.p_1.setPictureName(folder + "butxjt.bmp");
        c_.lb_pc.hide();
    } else {
        c_.p_1.setPictureName(folder + "foldmark.bmp");
        c_.lb_pc.show();
    }
    std::string chosen;
    c_.lb_3.reset();
    for (int i = 1; i <= c_.lb_pc.totalItems(); ++i) {
        if (c_.lb_pc.state(i) != 1) continue;
        const std::string b = c_.lb_pc.itemText(i);
        chosen += (chosen.empty() ? "" : ";") + b;
        c_.lb_3.addItem(b);
    }
    c_.sle_pc.setText(chosen);
    // With nothing selected, the latest batch of the year goes into sle_pc alone; lb_3 stays
    // empty, which makes queryBatchChoice() read it from there.
    if (c_.lb_3.totalItems() == 0) c_.sle_pc.setText(lastBatch(rt::str::trim(c_.ddlb_1.text())));
    queryBatchChoice();
    tickAll();
    c_.rb_7.setEnabled(true);
    showCount();
}

void BatchPage::rb_7_clicked() {
    const long n = c_.dw_2.rowCount();
    for (long r = 1; r <= n; ++r) c_.dw_2.setItem(r, "sfdc", rt::Value("0"));
}

// The ticks are read from the view, not from the log table. A null tick counts as unticked and a
// null key part becomes "". Duplicates stay: a record ticked in two listed batches gives its key
// twice.
std::vector<RecordKey> BatchPage::tickedKeys() const {
    std::vector<RecordKey> keys;
    auto& dw = c_.dw_2;
    for (long r = 1; r <= dw.rowCount(); ++r) {
        rt::Value t = dw.getItemString(r, "sfdc");
        if (t.isNull() || t.toString() != "1") continue;
        rt::Value k = dw.getItemString(r, "item_4"), q = dw.getItemString(r, "item_dqdm");
        keys.push_back({k.isNull() ? "" : k.toString(), q.isNull() ? "" : q.toString()});
    }
    return keys;
}

}  // namespace exchange
