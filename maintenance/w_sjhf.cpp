#include "maintenance/w_sjhf.h"

#include <filesystem>

#include "maintenance/dbfile.h"
#include "maintenance/w_pwinput.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "shell/f_open_title.h"

using rt::ui::Buttons;
using rt::ui::Icon;

namespace maintenance {

namespace {
const w_sjhf::Variant kRestore{"w_sjhf", "数据恢复", "vorn11.db", "您选择的文件非数据库备份文件！",
                               false,    true};
}

void confirmAndRestore(rt::ui::StaticText& notice, const std::string& source, bool completion) {
    rt::ui::HourGlass hourglass;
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
    if (!r.connected)
        rt::ui::messageBox("系统提示信息", "数据库重新连接失败！\n" + r.connectError, Icon::StopSign);
    else if (r.done && completion)
        rt::ui::messageBox("系统提示信息", "数据库恢复完成！", Icon::Information);
}

w_sjhf::w_sjhf() : w_sjhf(kRestore) {}

w_sjhf::w_sjhf(const Variant& v)
    : Window(v.className, rt::ui::WindowType::Main),
      cb_5(add<rt::ui::CommandButton>("cb_5")),
      sle_1(add<rt::ui::SingleLineEdit>("sle_1")),
      cb_4(add<rt::ui::CommandButton>("cb_4")),
      cb_3(add<rt::ui::CommandButton>("cb_3")),
      cb_1(add<rt::ui::CommandButton>("cb_1")),
      st_1(add<rt::ui::StaticText>("st_1")),
      v_(v) {
    // w_sjhf frames its controls; the earlier window has no group box.
    if (v.completion) gb_1 = &add<rt::ui::GroupBox>("gb_1");
    setTitle(v.title);
    setGeometry(0, 0, 560, 230);
    if (gb_1) {
        gb_1->setText("备份文件");
        gb_1->setGeometry(12, 8, 536, 140);
    }
    sle_1.displayOnly = true;
    sle_1.setGeometry(28, 40, 400, 26);
    cb_1.setText("选择文件…");
    cb_1.setGeometry(436, 38, 100, 30);
    cb_1.setTabOrder(10);
    st_1.setText("正在恢复数据库，请稍候……");
    st_1.setGeometry(28, 90, 400, 24);
    st_1.hide();
    cb_3.setText("恢复");
    cb_3.setGeometry(224, 172, 96, 32);
    cb_3.setTabOrder(20);
    cb_3.setEnabled(false);
    cb_4.setText("关闭");
    cb_4.setGeometry(332, 172, 96, 32);
    cb_4.setTabOrder(30);
    cb_4.isCancel = true;
    cb_5.setText("帮助");
    cb_5.setGeometry(440, 172, 96, 32);
    cb_5.setTabOrder(40);

    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_4.clicked = [this] { closeWindow(); };
    cb_5.clicked = [this] { shell::showHelp(className()); };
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
    if (name.empty() && !v_.refuseCancel) return;
    if (name != v_.fileName) {
        rt::ui::messageBox("系统信息", v_.refusal, Icon::Information);
        return;
    }
    std::string error;
    const std::string live = databaseFile(rt::app().sqlca, error);
    std::error_code ec;
    if (!live.empty() && std::filesystem::equivalent(live, path, ec)) {
        rt::ui::messageBox("系统信息", "您选择的是正在使用的数据库，不能用它来恢复。", Icon::Information);
        return;
    }
    cb_3.setEnabled(true);
}

void w_sjhf::cb_3_clicked() { confirmAndRestore(st_1, rt::str::trim(sle_1.text()), v_.completion); }

VORN_REGISTER_WINDOW(w_sjhf);

}  // namespace maintenance
