/*
 * Replaces the database with a backup file the user chooses. cb_1_clicked checks the choice and
 * alone enables the restore button; cb_3_clicked then takes the path back from sle_1 and gives it
 * to confirmAndRestore, which asks, restores and reports. A Variant supplies the class name, the
 * expected file name and the messages, so one class serves several restore windows.
 */
#include "maintenance/w_sjhf.h"

#include "maintenance/dbfile.h"
#include "maintenance/f_open_title.h"
#include "maintenance/w_pwinput.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Buttons;
using rt::ui::Icon;

namespace maintenance {

namespace {
// The two flags make a cancelled dialog pass silently and a finished restore end with a message.
const w_sjhf::Variant kRestore{"w_sjhf", "数据恢复", "vorn11.db", "您选择的文件非数据库备份文件！",
                               false,    true};
}

void confirmAndRestore(rt::ui::StaticText& notice, const std::string& source, bool completion) {
    rt::ui::HourGlass hourglass;
    // Any answer but 1, the OK button, leaves before the notice shows or a file is touched.
    if (rt::ui::messageBox("提示信息", "备份库即将覆盖当前库，继续吗?", Icon::Question, Buttons::OkCancel,
                           2) != 1)
        return;
    notice.show();
    rt::ui::yield();  // the notice is seen before the copy starts
    const FileOutcome r = restoreDatabase(rt::app().sqlca, source);
    notice.hide();
    if (!r.done)
        rt::ui::messageBox("系统提示信息", "数据库恢复失败，当前数据库未作改动。\n" + r.error,
                           Icon::StopSign);
    // The connection is checked even after a failed restore, so both errors can appear; without
    // completion a full success ends silently.
    if (!r.connected)
        rt::ui::messageBox("系统提示信息", "数据库重新连接失败！\n" + r.connectError, Icon::StopSign);
    else if (r.done && completion)
        rt::ui::messageBox("系统提示信息", "数据库恢复完成！", Icon::Information);
}

w_sjhf::w_sjhf() : w_sjhf(kRestore) {}

// v_ copies the Variant but not the texts it points to, so these must outlive the window, as
// string literals do. With completion false gb_1 stays null.
w_sjhf::w_sjhf(const Variant& v)
    : DefinedWindow(v.className),
      cb_5(bind<rt::ui::CommandButton>("cb_5")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      cb_4(bind<rt::ui::CommandButton>("cb_4")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      v_(v) {
    // w_sjhf frames its controls; the earlier window has no group box.
    if (v.completion) gb_1 = &bind<rt::ui::GroupBox>("gb_1");

    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_4.clicked = [this] { closeWindow(); };
    cb_5.clicked = [this] { maintenance::showHelp(className()); };
}

void w_sjhf::open() { openedThroughPrompt(*this); }

// A refused or cancelled choice leaves the restore button disabled, whatever an earlier
// choice did; so does the database in use itself.
void w_sjhf::cb_1_clicked() {
    auto choice = rt::ui::ui().fileOpenDialog("导入文件选择:", "DB", "DB files(*.DB),*.DB");
    const std::string path = choice ? rt::str::trim(choice->path) : "";
    const std::string name = choice ? rt::str::trim(choice->fileName) : "";
    sle_1.setText(path);
    cb_3.setEnabled(false);
    // With refuseCancel set, a cancelled dialog goes on with an empty name, which differs from the
    // expected one and so brings up the refusal below.
    if (name.empty() && !v_.refuseCancel) return;
    if (name != v_.fileName) {
        rt::ui::messageBox("系统信息", v_.refusal, Icon::Information);
        return;
    }
    std::string error;
    const std::string live = databaseFile(rt::app().sqlca, error);
    // The right name does not rule out the live file itself, so the files are compared too.
    if (!live.empty() && rt::files::sameFile(live, path)) {
        rt::ui::messageBox("系统信息", "您选择的是正在使用的数据库，不能用它来恢复。", Icon::Information);
        return;
    }
    cb_3.setEnabled(true);
}

void w_sjhf::cb_3_clicked() { confirmAndRestore(st_1, rt::str::trim(sle_1.text()), v_.completion); }

VORN_REGISTER_WINDOW(w_sjhf);

}  // namespace maintenance
