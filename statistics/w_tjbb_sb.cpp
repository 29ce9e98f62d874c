/*
 * Saves the statistics rows of the report window's year as one dBASE file in the chosen folder.
 * Opening the window builds the file name from upload_code. The OK handler checks the folder,
 * reads the year from the report window, then retrieves into that window's dw_3 and saves from it.
 */
#include "statistics/w_tjbb_sb.h"

#include "common/w_save_prompt.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "statistics/tjbb_window.h"

namespace statistics {

w_tjbb_sb::w_tjbb_sb() : upload_window("w_tjbb_sb") {
    cb_ok.clicked = [this] { cb_ok_clicked(); };
}

void w_tjbb_sb::open() {
    upload_window::open();
    st_tjbb.setText("TJBB" + upload_code + ".DBF");
}

std::string w_tjbb_sb::initialFolder() const { return rt::app().appFolder; }

// The file is written whole (beside its place, then renamed); the completion is said only
// after that.
void w_tjbb_sb::cb_ok_clicked() {
    if (!folderAccepted()) return;
    tjbb_window* report = reportWindow();
    if (!report) return;
    rt::ui::HourGlass hourglass;
    chooser().listPath(st_curr_path.text());
    auto* prompt = dynamic_cast<common::w_save_prompt*>(rt::ui::open("w_save_prompt"));
    if (prompt) prompt->st_prompt.setText("正在生成上报数据库");
    const std::string path = completedFolder() + st_tjbb.text();
    // A null year is passed to the retrieve as an empty string.
    const rt::Value year = report->dw_yy.getItemString(1, 1);
    report->dw_3.setTransObject(rt::app().sqlca);
    const long rows = report->dw_3.retrieve(year.isNull() ? std::string() : year.toString());
    if (prompt) prompt->st_filename.setText(path);
    // A negative row count skips saveAs, so a failed retrieve writes no file.
    const int written = rows < 0 ? -1 : report->dw_3.saveAs(path, rt::dw::SaveAsType::DBase3, true);
    // Closed before the outcome is tested, so neither failure return leaves the prompt open.
    if (prompt) prompt->closeWindow();
    if (rows < 0) {
        rt::ui::messageBox("错误", "生成上报数据库失败！\n" + report->dw_3.lastError(),
                           rt::ui::Icon::StopSign);
        return;
    }
    if (written != 1) {
        rt::ui::messageBox("错误", "生成上报数据库失败！\n" + path + ": " + report->dw_3.lastError(),
                           rt::ui::Icon::StopSign);
        return;
    }
    rt::ui::messageBox("提示", "生成上报数据库完成!\n文件：" + path, rt::ui::Icon::Information);
}

VORN_REGISTER_WINDOW(w_tjbb_sb);

}  // namespace statistics
