/*
 * Chooses fields with two lists and keeps the choice in the table vorn_gbxm. open() fills dw_1
 * with candidates, retrieves dw_selected and takes the fields found there out of dw_1.
 * cb_1_clicked() then rewrites the table from dw_selected and closes the window. The row order of
 * dw_selected is what counts: xh is numbered anew from it when storing.
 */
#include "pickers/w_sele_gbitem.h"

#include <cstdio>

#include "runtime/app.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::Value;
using rt::dw::Buffer;

namespace pickers {

namespace {
// Zero padding keeps xh in number order when sorted as text, up to 999: 7 gives "007", 12 gives
// "012".
std::string number3(long n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03ld", n);
    return buf;
}
std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }
}  // namespace

w_sele_gbitem::w_sele_gbitem()
    : dual_list_window("w_sele_gbitem", {}, true),
      st_2(bind<rt::ui::StaticText>("st_2")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      st_6(bind<rt::ui::StaticText>("st_6")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      gb_4(bind<rt::ui::GroupBox>("gb_4")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { closeWindow(); };
    cb_3.clicked = [this] { resetLists(); };
}

void w_sele_gbitem::open() {
    auto& sqlca = rt::app().sqlca;
    dw_1.setTransObject(sqlca);
    dw_1.reset();
    dw_selected.setTransObject(sqlca);
    dw_selected.retrieve();

    // insertRow(0) appends and returns the new row's number, so xh follows the order of the calls:
    // the first candidate gets "001".
    auto add = [&](const std::string& name, const std::string& code) {
        const long r = dw_1.insertRow(0);
        dw_1.setItem(r, "zdmc", Value(name));
        dw_1.setItem(r, "zddm", Value(code));
        dw_1.setItem(r, "xh", Value(number3(r)));
    };
    // Without an active query the four fixed fields are the whole offer.
    const rt::ui::QueryView* q = rt::ui::activeQueryView();
    if (q)
        for (const std::string& item : q->allColumnItems()) {
            const rt::ui::ColumnItem c = rt::ui::splitColumnItem(item);
            add(c.caption, c.name);
        }
    add("公报内容", "item_13");
    add("主要人员", "item_180");
    add("合作单位", "item_170");
    add("专利详细情况", "item_no");
    keepCandidates();

    // What was chosen before is not offered again.
    for (long j = 1; j <= dw_selected.rowCount(); ++j) {
        const std::string code = text(dw_selected.getItemString(j, "zddm"));
        for (long r = 1; r <= dw_1.rowCount(); ++r)
            if (text(dw_1.getItemString(r, "zddm")) == code) {
                // The move shortens dw_1, so the scan ends at the match; the next code starts
                // again from row 1.
                dw_1.rowsMove(r, r, Buffer::Primary, dw_1, 1, Buffer::Delete);
                break;
            }
    }
    dw_selected.resetUpdate();
}

// The old choice is replaced as one unit of work: on any failure nothing changes.
void w_sele_gbitem::cb_1_clicked() {
    const long n = dw_selected.rowCount();
    if (n == 0) {
        rt::ui::messageBox("错误!", "请选择要生成的成果公报字段项目! ");
        return;
    }
    rt::ui::HourGlass hourglass;
    auto& sqlca = rt::app().sqlca;
    // DELETE runs only once begin() has succeeded, and a failure of either keeps the insert loop
    // from starting.
    bool ok = sqlca.begin() == 0 && sqlca.execute("DELETE FROM vorn_gbxm") >= 0;
    for (long i = 1; ok && i <= n; ++i) {
        // Set before the INSERT below reads xh back; the third chosen row is stored as "003"
        // whatever number it carried before.
        dw_selected.setItem(i, "xh", Value(number3(i)));
        ok = sqlca.execute("INSERT INTO vorn_gbxm (zddm, zbmc, xh) VALUES (?, ?, ?)",
                           {dw_selected.getItemString(i, "zddm"), dw_selected.getItemString(i, "zbmc"),
                            dw_selected.getItemString(i, "xh")}) >= 0;
    }
    if (ok) ok = sqlca.commit() == 0;
    if (!ok) {
        // The text is copied before rollback() so that the rollback's own outcome cannot replace
        // it.
        const std::string error = sqlca.SQLErrText;
        sqlca.rollback();
        rt::ui::messageBox("错误!", "成果公报字段存储失败！\n" + error, rt::ui::Icon::StopSign);
        return;
    }
    closeWindow();
}

VORN_REGISTER_WINDOW(w_sele_gbitem);

}  // namespace pickers
