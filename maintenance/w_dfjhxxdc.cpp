#include "maintenance/w_dfjhxxdc.h"

#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace maintenance {

w_dfjhxxdc::w_dfjhxxdc()
    : Window("w_dfjhxxdc", rt::ui::WindowType::Main),
      dw_1(add<rt::ui::DataWindowControl>("dw_1")),
      cb_4(add<rt::ui::CommandButton>("cb_4")),
      lb_1(add<rt::ui::ListBox>("lb_1")),
      lb_2(add<rt::ui::ListBox>("lb_2")),
      cb_3(add<rt::ui::CommandButton>("cb_3")),
      sle_1(add<rt::ui::SingleLineEdit>("sle_1")),
      cb_2(add<rt::ui::CommandButton>("cb_2")),
      cb_1(add<rt::ui::CommandButton>("cb_1")),
      st_1(add<rt::ui::StaticText>("st_1")),
      gb_1(add<rt::ui::GroupBox>("gb_1")) {
    setTitle("导出地方课题来源二级分类");
    setGeometry(0, 0, 520, 360);
    dw_1.setGeometry(0, 0, 0, 0);
    dw_1.hide();
    gb_1.setText("导出目录");
    gb_1.setGeometry(12, 8, 496, 280);
    st_1.setText("目录：");
    st_1.alignment = rt::ui::StaticText::Align::Right;
    st_1.setGeometry(24, 38, 60, 24);
    sle_1.setGeometry(90, 34, 300, 26);
    sle_1.setTabOrder(10);
    cb_1.setText("驱动器");
    cb_1.setGeometry(400, 32, 96, 30);
    cb_1.setTabOrder(20);
    cb_2.setText("目录");
    cb_2.setGeometry(400, 70, 96, 30);
    cb_2.setTabOrder(30);
    lb_2.setGeometry(90, 66, 300, 210);
    lb_2.hide();
    lb_1.setGeometry(90, 66, 300, 210);
    lb_1.hide();
    cb_3.setText("导出");
    cb_3.setGeometry(300, 306, 96, 32);
    cb_3.setTabOrder(40);
    cb_4.setText("关闭");
    cb_4.setGeometry(408, 306, 96, 32);
    cb_4.setTabOrder(50);
    cb_4.isCancel = true;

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
    if (trimmed.back() != '/') sle_1.setText(sle_1.text() + "/");
    const std::string folder = rt::str::trim(sle_1.text());

    const std::string member = folder + "dfjhxx.TXT";
    std::string error;
    bool ok = rt::files::isAbsolute(folder) && rt::files::dirExists(folder);
    if (!ok) error = "目录不存在：" + folder;
    if (ok && dw_1.saveAs(member, rt::dw::SaveAsType::Text, false) != 1) {
        ok = false;
        error = dw_1.lastError();
    }
    if (ok) {
        auto r = rt::formats::pack(folder + "dfjhxx", {member});
        ok = r.ok;
        error = r.error;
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
