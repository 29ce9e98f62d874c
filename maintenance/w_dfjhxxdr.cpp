#include "maintenance/w_dfjhxxdr.h"

#include "maintenance/code_packages.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace maintenance {

namespace {
const char* kInfo = "提示信息";
const char* kMember = "dfjhxx.txt";
const char* kFailure = "数据导入失败!";
}  // namespace

w_dfjhxxdr::w_dfjhxxdr()
    : DefinedWindow("w_dfjhxxdr"),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      st_currpath(bind<rt::ui::StaticText>("st_currpath")),
      cb_dr(bind<rt::ui::CommandButton>("cb_dr")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_dr.clicked = [this] { cb_dr_clicked(); };
    cb_2.clicked = [this] { closeWindow(); };
}

w_dfjhxxdr::~w_dfjhxxdr() = default;

std::string w_dfjhxxdr::stagingFolder() const { return staged_ ? staged_->folder() : ""; }

void w_dfjhxxdr::open() {
    dw_1.setDataObject("d_dfjhxx");
    dw_1.setTransObject(rt::app().sqlca);
}

void w_dfjhxxdr::cb_1_clicked() {
    const std::string name =
        choosePackage("ARJ", "files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ", sle_1, st_currpath);
    const std::string shown = sle_1.text();
    if (shown.empty()) return;

    // A new choice: whatever was unpacked before no longer counts.
    is_unpack_.clear();
    staged_.reset();
    const std::string lname = rt::str::lower(name);
    if (lname != "dfjhxx.zip" && lname != "dfjhxx.arj") {
        rt::ui::messageBox(kInfo, "所选文件非信息文件，请重新选择！", Icon::Exclamation);
        cb_dr.setEnabled(false);
        return;
    }
    // Only the member, into a folder of the program's own; nothing beside the package changes.
    std::string error;
    staged_ = stageMembers(shown, {kMember}, error);
    if (!staged_) {
        rt::ui::messageBox(kInfo, "文件未被成功解包！\n" + error, Icon::Exclamation);
        return;
    }
    is_unpack_ = "S";
    cb_dr.setEnabled(true);
}

void w_dfjhxxdr::cb_dr_clicked() {
    dw_1.reset();
    if (!importMayStart(sle_1.text(), staged_ ? is_unpack_ : "", "导入信息将覆盖原有信息，继续吗？")) return;

    const std::string member = staged_->file(kMember);
    // A member that does not read is refused with its reason; the classes stay as they were.
    if (dw_1.importFile(member) < 1) {
        rt::ui::messageBox(kInfo, std::string(kFailure) + "\n" + dw_1.lastError(), Icon::Exclamation);
        cb_1.setEnabled(true);
        return;
    }

    rt::ui::HourGlass hourglass;
    auto& sqlca = rt::app().sqlca;
    // The old classes go and the new ones come in one unit of work.
    std::string reason;
    const bool ok = replaceRows(sqlca, "DELETE FROM dfjhxx", dw_1, reason);
    if (!ok) {
        rt::ui::messageBox(kInfo, std::string(kFailure) + "\n" + reason, Icon::Exclamation);
        return;
    }
    rt::ui::messageBox(kInfo, "数据导入成功!!", Icon::Exclamation);
    cb_dr.setEnabled(false);
    staged_.reset();
}

VORN_REGISTER_WINDOW(w_dfjhxxdr);

}  // namespace maintenance
