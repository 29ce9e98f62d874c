/*
 * Prepares the choice of an upload folder and finds the report window the upload reads. On opening
 * it takes that window's class from the message parameter, reads the agency code, then posts the
 * chooser's own start. Folder text is trimmed and resolved against the application folder both
 * when it is checked and when it is completed. Failed checks end in refuse(), which puts the focus
 * back on the folder field.
 */
#include "statistics/upload_window.h"

#include "common/f_help.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "statistics/tjbb_window.h"

namespace statistics {

upload_window::upload_window(const std::string& className)
    : DefinedWindow(className),
      cb_help(bind<rt::ui::CommandButton>("cb_help")),
      st_6(bind<rt::ui::StaticText>("st_6")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      pb_1(bind<rt::ui::PictureButton>("pb_1")),
      st_tjbb(bind<rt::ui::StaticText>("st_tjbb")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      sle_dir(bind<rt::ui::SingleLineEdit>("sle_dir")),
      tv_1(bind<rt::ui::TreeView>("tv_1")),
      ddplb_drive(bind<rt::ui::DropDownPictureListBox>("ddplb_drive")),
      st_curr_path(bind<rt::ui::StaticText>("st_curr_path")),
      cb_close(bind<rt::ui::CommandButton>("cb_close")),
      cb_ok(bind<rt::ui::CommandButton>("cb_ok")),
      lb_file(bind<rt::ui::ListBox>("lb_file")),
      gb_2(bind<rt::ui::GroupBox>("gb_2")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    // initialFolder() is still pure virtual while this constructor runs, so it goes in as a
    // callback, to be called only once the derived window exists.
    common::FolderChooser::Options o;
    o.initialText = [this] { return initialFolder(); };
    chooser_ = std::make_unique<common::FolderChooser>(*this, o);
    cb_close.clicked = [this] { cb_close_clicked(); };
    cb_help.clicked = [this] { common::open_help(this->className()); };
}

upload_window::~upload_window() = default;

void upload_window::open() {
    // A null or empty parameter leaves the default class "w_tjbb".
    const rt::Value parm = rt::app().message.stringParm;
    if (!parm.isNull() && !parm.toString().empty()) reportClass_ = parm.toString();
    rt::Value code;
    // The files are named after the agency: one not read is said and the window goes.
    if (!rt::app().sqlca.selectInto("SELECT unit_code FROM gljg", {&code}).orSay()) {
        post([this] { closeWindow(); });
        return;
    }
    // Trimming comes first, so " . " also counts as no code.
    upload_code = code.isNull() ? "" : rt::str::trim(code.toString());
    if (upload_code == ".") upload_code.clear();
    post([this] { chooser_->ue_postopen(); });
}

void upload_window::refuse(const std::string& text) {
    rt::ui::messageBox("错误", text, rt::ui::Icon::StopSign);
    sle_dir.setFocus();
}

bool upload_window::folderAccepted() {
    if (sle_dir.text().empty()) {
        refuse("请确定生成上报文件位置!");
        return false;
    }
    if (!chooser_->listPath(resolved(rt::str::trim(sle_dir.text())))) {
        refuse("非法路径!");
        return false;
    }
    return true;
}

// A relative folder lies below the application folder, the current directory of the original.
std::string upload_window::resolved(const std::string& folder) {
    // The parts are joined with no separator, so appFolder must itself end in one.
    return rt::files::isAbsolute(folder) ? folder : rt::app().appFolder + folder;
}

// For "out" the field then shows "out/" and the result is appFolder + "out/"; a final "/" is not
// doubled, so repeated calls agree.
std::string upload_window::completedFolder() {
    std::string folder = rt::str::trim(sle_dir.text());
    if (folder.empty() || folder.back() != '/') folder += '/';
    sle_dir.setText(folder);
    return resolved(folder);
}

// Looked up at each call instead of kept, because the report window may close meanwhile.
tjbb_window* upload_window::reportWindow() {
    auto* w = rt::ui::find<tjbb_window>(reportClass_);
    if (!w) refuse("年度统计窗口已关闭，不能生成上报文件！请先打开年度统计。");
    return w;
}

void upload_window::cb_close_clicked() {
    chooser_->listPath(st_curr_path.text());
    closeWindow();
}

}  // namespace statistics
