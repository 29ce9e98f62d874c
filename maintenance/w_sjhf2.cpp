#include "maintenance/w_sjhf2.h"

#include "maintenance/w_pwinput.h"
#include "maintenance/w_sjhf.h"
#include "runtime/files.h"
#include "runtime/ui/registry.h"
#include "shell/f_open_title.h"

namespace maintenance {

w_sjhf2::w_sjhf2()
    : Window("w_sjhf2", rt::ui::WindowType::Main),
      cb_5(add<rt::ui::CommandButton>("cb_5")),
      sle_1(add<rt::ui::SingleLineEdit>("sle_1")),
      lb_file(add<rt::ui::ListBox>("lb_file")),
      cb_4(add<rt::ui::CommandButton>("cb_4")),
      cb_3(add<rt::ui::CommandButton>("cb_3")),
      lb_1(add<rt::ui::ListBox>("lb_1")),
      cb_2(add<rt::ui::CommandButton>("cb_2")),
      lb_2(add<rt::ui::ListBox>("lb_2")),
      cb_1(add<rt::ui::CommandButton>("cb_1")),
      st_2(add<rt::ui::StaticText>("st_2")),
      st_1(add<rt::ui::StaticText>("st_1")) {
    setTitle("数据恢复（按目录）");
    setGeometry(0, 0, 520, 360);
    st_2.setText("备份目录：");
    st_2.alignment = rt::ui::StaticText::Align::Right;
    st_2.setGeometry(12, 22, 78, 24);
    sle_1.displayOnly = true;
    st_1.setText("正在恢复数据库，请稍候……");
    st_1.setGeometry(24, 262, 360, 24);
    st_1.hide();
    cb_3.setText("恢复");
    cb_3.setGeometry(188, 306, 96, 32);
    cb_3.setTabOrder(50);
    cb_3.setEnabled(false);
    cb_4.setText("关闭");
    cb_4.setGeometry(296, 306, 96, 32);
    cb_4.setTabOrder(60);
    cb_4.isCancel = true;
    cb_5.setText("帮助");
    cb_5.setGeometry(404, 306, 96, 32);
    cb_5.setTabOrder(70);

    FolderList::Options o;
    o.action = &cb_3;
    o.driveChoiceEnablesAction = true;
    o.folderChoiceEnablesAction = true;
    o.testList = &lb_file;
    folders_ = std::make_unique<FolderList>(*this, o);
    folders_->layOut(96, 18, 400);
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_4.clicked = [this] { closeWindow(); };
    cb_5.clicked = [this] { shell::showHelp(className()); };
}

void w_sjhf2::open() { openedThroughPrompt(*this); }

void w_sjhf2::cb_3_clicked() {
    if (!folders_->folderTest()) return;
    confirmAndRestore(st_1, rt::files::resolveNoCase(rt::files::joinPath(folders_->folder(), "vorn.db")),
                      false);
}

VORN_REGISTER_WINDOW(w_sjhf2);

}  // namespace maintenance
