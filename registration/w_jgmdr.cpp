/*
 * Replaces the stored agency data from a package in two steps that must run in order. The choose
 * step checks the package's name, unpacks two text members into a staging folder and enables the
 * import button. The import step loads them into two DataWindows, then empties and refills the
 * tables gljg and xsjg. The staging object and the unpack mark link the steps, and a new choice
 * clears both before the package is examined.
 */
#include "registration/w_jgmdr.h"

#include <filesystem>

#include "maintenance/code_packages.h"
#include "runtime/app.h"
#include "runtime/dw/unit_of_work.h"
#include "runtime/files.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace registration {

namespace {
const char* kInfo = "提示信息";
const char* kFailed = "数据导入失败!";
const char* kAgency = "gljg.txt";
const char* kUnits = "xsjg.txt";

// Why a member could not be read, naming the member rather than the private folder.
std::string memberReason(const rt::dw::DataWindow& dw, const std::string& folder, const char* member) {
    std::string why = dw.lastError();
    const std::string prefix = folder + "/";
    // Each erase shortens the text, so the loop ends. With folder "/tmp/a", "/tmp/a/gljg.txt: bad"
    // becomes "gljg.txt: bad".
    for (auto at = why.find(prefix); at != std::string::npos; at = why.find(prefix))
        why.erase(at, prefix.size());
    // With the member's name added where it is absent, the result is never empty; cb_dr_clicked
    // takes an empty error for success.
    if (why.find(member) == std::string::npos) why = std::string(member) + "：" + why;
    return why;
}
}  // namespace

w_jgmdr::w_jgmdr()
    : DefinedWindow("w_jgmdr"),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_currpath(bind<rt::ui::StaticText>("st_currpath")),
      cb_dr(bind<rt::ui::CommandButton>("cb_dr")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_dr.clicked = [this] { cb_dr_clicked(); };
    cb_2.clicked = [this] { closeWindow(); };
}

void w_jgmdr::open() {
    dw_1.setDataObject("d_jgmdr_gljg");
    dw_1.setTransObject(rt::app().sqlca);
    dw_2.setDataObject("d_userlist");
    dw_2.setTransObject(rt::app().sqlca);
}

std::string w_jgmdr::stagingFolder() const { return staging_ ? staging_->folder() : ""; }

void w_jgmdr::cb_1_clicked() {
    const std::string name =
        maintenance::choosePackage("ARJ", "files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ", sle_1, st_currpath);
    const std::string shown = sle_1.text();
    // With no package shown, the mark and the staging stay as they were.
    if (shown.empty()) return;

    // A new choice: whatever was taken out before no longer counts.
    is_unpack_.clear();
    staging_.reset();
    cb_dr.setEnabled(false);
    const std::string lname = rt::str::lower(name);
    // Compared in lower case, so "JGB.ZIP" passes; a refused name leaves the import button
    // disabled.
    if (lname != "jgb.zip" && lname != "jgb.arj") {
        rt::ui::messageBox(kInfo, "所选文件非机构信息文件，请重新选择！", Icon::Exclamation);
        return;
    }
    // Only the two members are taken, into a folder of the window's own.
    std::string error;
    staging_ = maintenance::stageMembers(shown, {kAgency, kUnits}, error);
    if (!staging_) {
        rt::ui::messageBox(kInfo, "文件未被成功解包！\n" + error, Icon::Exclamation);
        return;
    }
    is_unpack_ = "S";
    cb_dr.setEnabled(true);
}

void w_jgmdr::cb_dr_clicked() {
    // Emptied before the question, so declining it leaves both lists empty too.
    dw_1.reset();
    dw_2.reset();
    if (!maintenance::importMayStart(sle_1.text(), staging_ ? is_unpack_ : "",
                                     "导入信息将覆盖系统原有机构信息，继续吗？"))
        return;

    const std::string agencyFile = rt::files::joinPath(stagingFolder(), kAgency);
    const std::string unitsFile = rt::files::joinPath(stagingFolder(), kUnits);
    std::string error;
    // The agency file must give at least one row. For the units -2 is accepted as well, while 0 or
    // another negative result stops the import before the database is touched.
    if (dw_1.importFile(agencyFile) < 1) {
        error = memberReason(dw_1, stagingFolder(), kAgency);
    } else if (long n = dw_2.importFile(unitsFile); n < 1 && n != -2) {
        error = memberReason(dw_2, stagingFolder(), kUnits);
    }
    if (!error.empty()) {
        rt::ui::messageBox(kInfo, std::string(kFailed) + "\n" + error, Icon::Exclamation);
        return;
    }

    rt::ui::HourGlass hourglass;
    // The old registration goes and the package's comes in one unit of work.
    rt::dw::UnitOfWork unit(rt::app().sqlca);
    // The deletes must come before the updates, or they would remove the rows just written. No
    // step is tested singly: commit() gives the one answer for all four.
    unit.execute("DELETE FROM gljg");
    unit.execute("DELETE FROM xsjg");
    unit.update(dw_1);
    unit.update(dw_2);
    if (!unit.commit()) {
        error = unit.reason().empty() ? "未知错误" : unit.reason();
        rt::ui::messageBox(kInfo, std::string(kFailed) + "\n" + error, Icon::Exclamation);
        return;
    }
    rt::ui::messageBox(kInfo, "数据导入成功!!", Icon::Exclamation);
    // Deleted only after a successful commit, so a failed import can be tried again without
    // unpacking.
    rt::files::fileDelete(agencyFile);
    rt::files::fileDelete(unitsFile);
}

VORN_REGISTER_WINDOW(w_jgmdr);

}  // namespace registration
