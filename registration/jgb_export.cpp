/*
 * Loads two lists from the database when the window opens and later saves each as a text file in a
 * staging folder. The two steps are tied by retrieveError_: open() keeps the first failed
 * retrieval there, and writeMembers() refuses to write while it is set. The export button runs
 * cb_3_clicked(), which a derived class must supply.
 */
#include "registration/jgb_export.h"

#include "maintenance/outside_gbk.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

namespace registration {

JgbExportWindow::JgbExportWindow(const char* className)
    : DefinedWindow(className),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      lb_2(bind<rt::ui::ListBox>("lb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      lb_1(bind<rt::ui::ListBox>("lb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      cb_4(bind<rt::ui::CommandButton>("cb_4")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    maintenance::FolderList::Options o;
    o.emptyFolderListHides = false;
    folders_ = std::make_unique<maintenance::FolderList>(*this, o);
    // The lambda defers the call to the click, because cb_3_clicked() is pure virtual and has no
    // body to run during this constructor.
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

std::vector<std::string> JgbExportWindow::writeMembers(const rt::files::StagingDir& staging,
                                                       const std::string& folder, std::string& error) {
    // Nothing clears retrieveError_, so after one failed retrieval every call on this window ends
    // here.
    if (!retrieveError_.empty()) {
        error = retrieveError_;
        return {};
    }
    // This method writes nothing into folder itself; it is checked first and later only passed on
    // for the failure text.
    if (!rt::files::isAbsolute(folder) || !rt::files::dirExists(folder)) {
        error = "目录不存在：" + folder;
        return {};
    }
    if (!staging.ok()) {
        error = staging.error();
        return {};
    }
    // Names outside GBK are written as GB18030 only when the person agrees.
    std::string bad;
    std::vector<std::string> holders;
    for (auto* part : {&dw_1, &dw_2})
        for (long r = 1; r <= part->rowCount(); ++r)
            if (maintenance::rowOutsideGbk(*part, r, &bad)) {
                // A row with a null name is still listed, by its label alone.
                const rt::Value name = part->getItemString(r, "unit_name");
                holders.push_back((part == &dw_1 ? "管理机构 " : "下属单位 ") +
                                  rt::str::trim(name.isNull() ? std::string() : name.toString()));
            }
    // Text in bad from any row of either list ends the export before the question is asked.
    if (!bad.empty()) {
        error = bad;
        return {};
    }
    // error stays as the caller passed it, so it must come in empty for a refusal to differ from a
    // failure.
    if (!maintenance::askOutsideGbk(holders)) return {};
    std::vector<std::string> members;
    for (auto* part : {&dw_1, &dw_2}) {
        const char* name = part == &dw_1 ? kAgencyMember : kUnitsMember;
        members.push_back(staging.file(name));
        // If the second save fails, the first file stays in staging but its path is not returned.
        if (part->saveAs(members.back(), rt::dw::SaveAsType::Text, false) != 1) {
            error = staging.failureOf(name, folder, part->lastError());
            return {};
        }
    }
    return members;
}

}  // namespace registration
