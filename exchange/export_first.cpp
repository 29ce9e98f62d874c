/*
 * Runs the page that lists unreported records and marks them for export. The constructor attaches
 * the handlers, open() fills the year list and binds dw_1, and listAll() or listYear() then
 * switches dw_1 to its view, retrieves and marks the rows. The marks live only in the item_sjdc
 * column of dw_1, where markedRows() reads them back, and refresh() tells the current view from
 * the data object set there.
 */
#include "exchange/export_first.h"

#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/ui/ui.h"

namespace exchange {

namespace {
std::string text(const rt::Value& v) { return v.isNull() ? "" : v.toString(); }
}  // namespace

// The handlers capture this, so the page must stay at its address for as long as the controls can
// fire; a copy would not receive the events.
FirstPage::FirstPage(FirstPageControls c, FirstPageNames n) : c_(c), n_(std::move(n)) {
    c_.rb_4.clicked = [this] { rb_4_clicked(); };
    c_.ddlb_year.repeatFires = true;  // the year shown, picked again after every year was listed
    c_.ddlb_year.selectionchanged = [this](int) { listYear(); };
    auto& dw = c_.dw_1;
    dw.retrieveStart = [this] {
        // The export button stays off until retrieveEnd, so no export can start from a half-filled
        // list.
        c_.cb_dc.setEnabled(false);
        c_.st_7.show();
        c_.st_7.setText("正在库中搜索未导出数据，请等候......");
        return 0;
    };
    dw.retrieveRow = [this](long row) {
        c_.st_7.setText("正在工作: " + std::to_string(row));
        return 0;
    };
    dw.retrieveEnd = [this](long) {
        c_.cb_dc.setEnabled(true);
        c_.st_7.setText("");
        c_.st_7.hide();
    };
}

void FirstPage::open() {
    auto& sqlca = rt::app().sqlca;
    rt::dw::DataWindow years(n_.years);
    years.setTransObject(sqlca);
    const long n = years.retrieve();
    c_.ddlb_year.reset();
    for (long r = 1; r <= n; ++r) c_.ddlb_year.addItem(text(years.getItemString(r, "year")));
    c_.dw_1.setTransObject(sqlca);
}

void FirstPage::setCount(const std::string& prefix, long n) { c_.sle_5.setText(prefix + std::to_string(n)); }

void FirstPage::markAll() {
    for (long r = 1; r <= c_.dw_1.rowCount(); ++r) c_.dw_1.setItem(r, "item_sjdc", rt::Value("1"));
}

void FirstPage::showYearChooser(bool shown) {
    for (rt::ui::Control* c : std::initializer_list<rt::ui::Control*>{&c_.st_3, &c_.st_4, &c_.ddlb_year})
        c->setVisible(shown);
}

// The count field is only cleared here; the caller gets the number and can show it through
// setCount(), whereas listYear() fills the field itself.
long FirstPage::listAll() {
    c_.st_3.hide();
    c_.st_4.hide();
    c_.sle_5.setText("");
    rt::ui::HourGlass h;
    c_.ddlb_year.hide();
    c_.dw_1.setDataObject(n_.all);
    c_.dw_1.setTransObject(rt::app().sqlca);
    const long n = c_.dw_1.retrieve();
    if (n > 0) markAll();
    return n;
}

void FirstPage::listYear() {
    rt::ui::HourGlass h;
    c_.sle_5.setText("");
    c_.dw_1.setDataObject(n_.byYear);
    c_.dw_1.setTransObject(rt::app().sqlca);
    c_.dw_1.retrieveWith(rt::db::sqltext::startsWithBounds(c_.ddlb_year.text()));
    setCount("工作区未导出成果数：", c_.dw_1.rowCount());
    markAll();
}

void FirstPage::rb_4_clicked() { showYearChooser(c_.rb_4.checked()); }

void FirstPage::clearMarks() {
    for (long r = 1; r <= c_.dw_1.rowCount(); ++r) c_.dw_1.setItem(r, "item_sjdc", rt::Value("0"));
}

// Unlike listAll() and listYear(), this sets no marks and leaves the count field alone, so
// item_sjdc holds what the query returned.
void FirstPage::refresh() {
    if (c_.dw_1.dataObject() == n_.byYear)
        c_.dw_1.retrieveWith(rt::db::sqltext::startsWithBounds(c_.ddlb_year.text()));
    else
        c_.dw_1.retrieve();
}

std::vector<std::pair<long, RecordKey>> FirstPage::markedRows() const {
    std::vector<std::pair<long, RecordKey>> rows;
    for (long r = 1; r <= c_.dw_1.rowCount(); ++r) {
        // A null mark reads as "" and counts as unmarked. The row numbers returned hold only until
        // the list is retrieved or sorted again.
        if (text(c_.dw_1.getItemString(r, "item_sjdc")) != "1") continue;
        rows.push_back(
            {r, {text(c_.dw_1.getItemString(r, "item_4")), text(c_.dw_1.getItemString(r, "item_dqdm"))}});
    }
    return rows;
}

}  // namespace exchange
