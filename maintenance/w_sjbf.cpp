#include "maintenance/w_sjbf.h"

#include "maintenance/dbfile.h"
#include "maintenance/w_pwinput.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "shell/f_open_title.h"

using rt::ui::Icon;

namespace maintenance {

w_sjbf::w_sjbf()
    : Window("w_sjbf", rt::ui::WindowType::Main),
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
      st_1(add<rt::ui::StaticText>("st_1")),
      gb_1(add<rt::ui::GroupBox>("gb_1")) {
    setTitle("数据备份");
    setGeometry(0, 0, 520, 380);
    gb_1.setText("备份目录");
    gb_1.setGeometry(12, 8, 496, 300);
    st_2.setText("目录：");
    st_2.alignment = rt::ui::StaticText::Align::Right;
    st_2.setGeometry(24, 38, 60, 24);
    sle_1.displayOnly = true;
    st_1.setText("正在备份数据库，请稍候……");
    st_1.setGeometry(24, 274, 360, 24);
    st_1.hide();
    cb_3.setText("备份");
    cb_3.setGeometry(188, 326, 96, 32);
    cb_3.setTabOrder(50);
    cb_4.setText("关闭");
    cb_4.setGeometry(296, 326, 96, 32);
    cb_4.setTabOrder(60);
    cb_4.isCancel = true;
    cb_5.setText("帮助");
    cb_5.setGeometry(404, 326, 96, 32);
    cb_5.setTabOrder(70);

    FolderList::Options o;
    o.action = &cb_3;
    o.driveButtonDisablesAction = true;
    o.driveChoiceEnablesAction = true;
    o.folderChoiceEnablesAction = true;
    o.testList = &lb_file;
    folders_ = std::make_unique<FolderList>(*this, o);
    folders_->layOut(90, 34, 406);
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_4.clicked = [this] { closeWindow(); };
    cb_5.clicked = [this] { shell::showHelp(className()); };
}

void w_sjbf::open() { openedThroughPrompt(*this); }

void w_sjbf::cb_3_clicked() {
    rt::ui::HourGlass hourglass;
    if (!folders_->folderTest()) return;
    st_1.show();
    rt::ui::yield();  // the notice is seen before the copy starts
    const FileOutcome r = backupDatabase(rt::app().sqlca, folders_->folder());
    st_1.hide();
    if (!r.done) rt::ui::messageBox("系统提示信息", "数据库备份失败！\n" + r.error, Icon::StopSign);
    if (!r.connected)
        rt::ui::messageBox("系统提示信息", "数据库重新连接失败！\n" + r.connectError, Icon::StopSign);
    else if (r.done)
        rt::ui::messageBox("系统提示信息", "数据库备份完成", Icon::Information);
}

VORN_REGISTER_WINDOW(w_sjbf);

}  // namespace maintenance
