/*
 * Gives listed records a fixed-width identifier, exports them to a text file and saves them to the
 * database. The two buttons are separate steps: the first changes the list in memory and writes
 * the file, and the second sends the changed rows to the database in one unit of work. Identifiers
 * that are not stored are lost when the window closes.
 */
#include "maintenance/w_vorngmjj.h"

#include "runtime/app.h"
#include "runtime/dw/unit_of_work.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace maintenance {

w_vorngmjj::w_vorngmjj()
    : DefinedWindow("w_vorngmjj"),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
}

void w_vorngmjj::open() {
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve();
}

// A failed write of the file is reported; the identifiers stay in the list either way.
void w_vorngmjj::cb_1_clicked() {
    const long n = dw_1.rowCount();
    rt::ui::HourGlass hourglass;
    // The mask pads with leading zeros to 20 digits, so 123 becomes seventeen zeros followed by
    // 123. With no rows the loop is skipped, but the file is still written.
    for (long row = 1; row <= n; ++row)
        dw_1.setItem(row, "vornid",
                     rt::str::string(dw_1.getItemDecimal(row, "rept_cgid"), "00000000000000000000"));
    const std::string file = rt::app().appFolder + "jnjp.txt";
    // The false leaves out column headings, and 1 is the success result.
    if (dw_1.saveAs(file, rt::dw::SaveAsType::Text, false) != 1)
        rt::ui::messageBox("系统提示信息", "文件 " + file + " 写入失败！\n" + dw_1.lastError(),
                           Icon::StopSign);
}

void w_vorngmjj::cb_2_clicked() {
    rt::dw::UnitOfWork unit(rt::app().sqlca);
    // The update's result is not tested here, as a failure shows up in the commit with its reason.
    unit.update(dw_1);
    if (!unit.commit()) rt::ui::messageBox("系统提示信息", "数据存盘失败!\n" + unit.reason(), Icon::StopSign);
}

VORN_REGISTER_WINDOW(w_vorngmjj);

}  // namespace maintenance
