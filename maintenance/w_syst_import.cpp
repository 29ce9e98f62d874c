#include "maintenance/w_syst_import.h"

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
const char* kFailure = "系统表更新失败!";
}  // namespace

w_syst_import::w_syst_import()
    : DefinedWindow("w_syst_import"),
      st_1(bind<rt::ui::StaticText>("st_1")),
      ddlb_1(bind<rt::ui::DropDownListBox>("ddlb_1")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_currpath(bind<rt::ui::StaticText>("st_currpath")),
      cb_dr(bind<rt::ui::CommandButton>("cb_dr")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")) {
    for (const auto& p : codePackages()) ddlb_1.addItem(std::string(p.caption) + "（" + p.fileName + "）");

    ddlb_1.selectionchanged = [this](int index) { ddlb_1_selectionchanged(index); };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_dr.clicked = [this] { cb_dr_clicked(); };
    cb_2.clicked = [this] { closeWindow(); };
}

w_syst_import::~w_syst_import() = default;

std::string w_syst_import::stagingFolder() const { return staged_ ? staged_->folder() : ""; }

void w_syst_import::ddlb_1_selectionchanged(int index) {
    const auto& packages = codePackages();
    if (index >= 1 && index <= static_cast<int>(packages.size())) {
        const CodePackage* chosen = &packages[static_cast<size_t>(index - 1)];
        // What was unpacked for another package is never imported as this one.
        if (chosen != package_) {
            is_unpack_.clear();
            staged_.reset();
        }
        package_ = chosen;
        dw_1.setDataObject(package_->dataObject);
        is_filename_ = package_->fileName;
    }
    cb_1.setEnabled(true);
    cb_1.setText("请选择导入文件(文件名：" + is_filename_ + ")");
    dw_1.setTransObject(rt::app().sqlca);
}

void w_syst_import::cb_1_clicked() {
    const std::string name = choosePackage("ZIP", "ZIP files(*.ZIP),*.ZIP", sle_1, st_currpath);
    if (sle_1.text().empty()) return;

    // A new choice: whatever was unpacked before no longer counts.
    is_unpack_.clear();
    staged_.reset();
    if (rt::str::lower(name) != is_filename_ || is_filename_.empty()) {
        rt::ui::messageBox(kInfo, "所选文件非所要的代码文件，请重新选择！", Icon::Exclamation);
        cb_dr.setEnabled(false);
        return;
    }
    // Only the member, into a folder of the program's own; nothing beside the package changes.
    std::string error;
    staged_ = stageMembers(sle_1.text(), {memberName(is_filename_)}, error);
    if (!staged_) {
        rt::ui::messageBox(kInfo, "文件未被成功解包！\n" + error, Icon::Exclamation);
        return;
    }
    is_unpack_ = "S";
    cb_dr.setEnabled(true);
}

void w_syst_import::cb_dr_clicked() {
    dw_1.reset();
    if (!importMayStart(sle_1.text(), package_ && staged_ ? is_unpack_ : "",
                        "导入信息将覆盖系统原有系统信息，继续吗？"))
        return;

    const std::string member = staged_->file(memberName(is_filename_));
    // An empty member imports nothing; one that does not read is refused with its reason. The
    // table stays as it was.
    if (const long imported = dw_1.importFile(member); imported <= 0) {
        if (imported != -2)
            rt::ui::messageBox(kInfo, std::string(kFailure) + "\n" + dw_1.lastError(), Icon::Exclamation);
        return;
    }

    rt::ui::HourGlass hourglass;
    sle_2.show();
    auto& sqlca = rt::app().sqlca;
    // The old rows go and the new ones come in one unit of work.
    std::string reason;
    const bool ok = replaceRows(sqlca, package_->deleteSql, dw_1, reason);
    sle_2.hide();
    if (ok)
        rt::ui::messageBox(kInfo, "系统表更新成功!!", Icon::Exclamation);
    else
        rt::ui::messageBox(kInfo, std::string(kFailure) + "\n" + reason, Icon::Exclamation);
}

VORN_REGISTER_WINDOW(w_syst_import);

}  // namespace maintenance
