/*
 * Exports the classes retrieved at opening as a text member inside a zip package, both placed in
 * the folder named in sle_1. The export runs as a chain of steps sharing ok and error: the first
 * failure records its reason, the later steps are skipped, and one message at the end reports it.
 */
#include "maintenance/w_dfjhxxdc.h"

#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace maintenance {

w_dfjhxxdc::w_dfjhxxdc()
    : DefinedWindow("w_dfjhxxdc"),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_4(bind<rt::ui::CommandButton>("cb_4")),
      lb_1(bind<rt::ui::ListBox>("lb_1")),
      lb_2(bind<rt::ui::ListBox>("lb_2")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    FolderList::Options o;
    o.emptyFolderListHides = false;
    folders_ = std::make_unique<FolderList>(*this, o);
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_4.clicked = [this] { closeWindow(); };
}

void w_dfjhxxdc::open() {
    dw_1.setDataObject("d_dfjhxx");
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve();
}

void w_dfjhxxdc::cb_3_clicked() {
    rt::ui::HourGlass hourglass;
    const std::string trimmed = rt::str::trim(sle_1.text());
    if (trimmed.empty()) {
        rt::ui::messageBox("系统提示信息", "请选择导出文件目录", Icon::Information);
        return;
    }
    // The names below are appended directly to the folder, so it must end in a slash: "/data/out"
    // becomes "/data/out/", giving "/data/out/dfjhxx.zip".
    if (trimmed.back() != '/') sle_1.setText(sle_1.text() + "/");
    const std::string folder = rt::str::trim(sle_1.text());

    // The member and the package are made in the private folder and put in place together.
    std::string error;
    // A relative path is refused as well as a missing folder, and both get the same message.
    bool ok = rt::files::isAbsolute(folder) && rt::files::dirExists(folder);
    if (!ok) error = "目录不存在：" + folder;
    // This stays in scope until the handler ends, because the member written into it is still
    // needed when the package is made and placed.
    rt::files::StagingDir staging;
    if (ok && !staging.ok()) {
        ok = false;
        error = staging.error();
    }
    const std::string member = staging.file("dfjhxx.TXT"), package = staging.file("dfjhxx.zip");
    // A result other than 1 is a failure; the reason is built from the member's name, the target
    // folder and the control's last error.
    if (ok && dw_1.saveAs(member, rt::dw::SaveAsType::Text, false) != 1) {
        ok = false;
        error = staging.failureOf("dfjhxx.TXT", folder, dw_1.lastError());
    }
    if (ok) {
        rt::files::Placement placement;
        ok = rt::formats::packAndPlace(staging, {{member, folder + "dfjhxx.TXT"}}, package,
                                       folder + "dfjhxx.zip", folder, placement, error);
    }
    if (!ok) {
        rt::ui::messageBox("系统提示信息", "'地方课题来源二级分类'信息导出失败！\n" + error, Icon::StopSign);
        return;
    }
    rt::ui::messageBox("系统提示信息",
                       "导出的'地方课题来源二级分类'信息存放在" + folder + "目录下的dfjhxx.zip文件中。",
                       Icon::Information);
}

VORN_REGISTER_WINDOW(w_dfjhxxdc);

}  // namespace maintenance
