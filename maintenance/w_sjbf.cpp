/*
 * Backs the database up into a folder the user picks. The FolderList works the lists and holds the
 * folder; the backup button has it tested, passes it to backupDatabase and reports the result.
 * Opening uses up the prompt's grant or closes the window.
 */
#include "maintenance/w_sjbf.h"

#include "maintenance/dbfile.h"
#include "maintenance/f_open_title.h"
#include "maintenance/w_pwinput.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace maintenance {

w_sjbf::w_sjbf()
    : DefinedWindow("w_sjbf"),
      cb_5(bind<rt::ui::CommandButton>("cb_5")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      lb_file(bind<rt::ui::ListBox>("lb_file")),
      cb_4(bind<rt::ui::CommandButton>("cb_4")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      lb_1(bind<rt::ui::ListBox>("lb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      lb_2(bind<rt::ui::ListBox>("lb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    // The options point at bound controls, so they are filled in here, after the initialisers have
    // bound them.
    FolderList::Options o;
    o.action = &cb_3;
    o.driveButtonDisablesAction = true;
    o.driveChoiceEnablesAction = true;
    o.folderChoiceEnablesAction = true;
    o.testList = &lb_file;
    folders_ = std::make_unique<FolderList>(*this, o);
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_4.clicked = [this] { closeWindow(); };
    cb_5.clicked = [this] { maintenance::showHelp(className()); };
}

void w_sjbf::open() { openedThroughPrompt(*this); }

void w_sjbf::cb_3_clicked() {
    rt::ui::HourGlass hourglass;
    // A folder that fails the test ends the backup before the notice shows or the database is
    // touched.
    if (!folders_->folderTest()) return;
    st_1.show();
    rt::ui::yield();  // the notice is seen before the copy starts
    const FileOutcome r = backupDatabase(rt::app().sqlca, folders_->folder(), [] { rt::ui::yield(); });
    st_1.hide();
    // Copy and connection are reported separately: a failed copy with a lost connection gives two
    // messages, and a finished copy with a lost connection gives only the connection error.
    if (!r.done) rt::ui::messageBox("系统提示信息", "数据库备份失败！\n" + r.error, Icon::StopSign);
    if (!r.connected)
        rt::ui::messageBox("系统提示信息", "数据库重新连接失败！\n" + r.connectError, Icon::StopSign);
    else if (r.done)
        rt::ui::messageBox("系统提示信息", "数据库备份完成", Icon::Information);
}

VORN_REGISTER_WINDOW(w_sjbf);

}  // namespace maintenance
