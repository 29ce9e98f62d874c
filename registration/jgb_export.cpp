#include "registration/jgb_export.h"

#include "runtime/app.h"
#include "runtime/files.h"

namespace registration {

JgbExportWindow::JgbExportWindow(const char* className, const char* title)
    : Window(className, rt::ui::WindowType::Main),
      dw_1(add<rt::ui::DataWindowControl>("dw_1")),
      dw_2(add<rt::ui::DataWindowControl>("dw_2")),
      sle_1(add<rt::ui::SingleLineEdit>("sle_1")),
      lb_2(add<rt::ui::ListBox>("lb_2")),
      cb_1(add<rt::ui::CommandButton>("cb_1")),
      lb_1(add<rt::ui::ListBox>("lb_1")),
      cb_2(add<rt::ui::CommandButton>("cb_2")),
      cb_3(add<rt::ui::CommandButton>("cb_3")),
      cb_4(add<rt::ui::CommandButton>("cb_4")),
      st_1(add<rt::ui::StaticText>("st_1")),
      gb_1(add<rt::ui::GroupBox>("gb_1")) {
    setTitle(title);
    setGeometry(0, 0, 520, 360);
    dw_1.setGeometry(0, 0, 0, 0);
    dw_1.hide();
    dw_2.setGeometry(0, 0, 0, 0);
    dw_2.hide();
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

    maintenance::FolderList::Options o;
    o.emptyFolderListHides = false;
    folders_ = std::make_unique<maintenance::FolderList>(*this, o);
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_4.clicked = [this] { closeWindow(); };
}

void JgbExportWindow::open() {
    dw_1.setDataObject("d_userid");
    dw_1.setTransObject(rt::app().sqlca);
    dw_2.setDataObject("d_userlist");
    dw_2.setTransObject(rt::app().sqlca);
    // A failed retrieval would write an empty package as if it were the registration.
    for (auto* part : {&dw_1, &dw_2})
        if (part->retrieve() < 0 && retrieveError_.empty()) retrieveError_ = part->lastError();
}

bool JgbExportWindow::writeMembers(const std::string& folder, std::string& error) {
    if (!retrieveError_.empty()) {
        error = retrieveError_;
        return false;
    }
    if (!rt::files::isAbsolute(folder) || !rt::files::dirExists(folder)) {
        error = "目录不存在：" + folder;
        return false;
    }
    for (auto* part : {&dw_1, &dw_2}) {
        const std::string member = folder + (part == &dw_1 ? kAgencyMember : kUnitsMember);
        if (part->saveAs(member, rt::dw::SaveAsType::Text, false) != 1) {
            error = part->lastError();
            return false;
        }
    }
    return true;
}

}  // namespace registration
