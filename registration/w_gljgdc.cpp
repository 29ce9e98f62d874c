/*
 * Checks the folder typed in sle_1, has the inherited writeMembers() fill a staging folder, then
 * packs both members into jgb.zip and places all three files, keeping the reason of a failure in
 * `error` for the final message.
 */
#include "registration/w_gljgdc.h"

#include "runtime/formats/archive.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace registration {

w_gljgdc::w_gljgdc() : JgbExportWindow("w_gljgdc") {}

void w_gljgdc::cb_3_clicked() {
    rt::ui::HourGlass hourglass;
    const std::string trimmed = rt::str::trim(sle_1.text());
    if (trimmed.empty()) {
        rt::ui::messageBox("系统提示信息", "请选择导出文件目录", Icon::Information);
        return;
    }
    // File names are appended directly to the folder: "/out" becomes "/out/", which gives
    // "/out/jgb.zip".
    if (trimmed.back() != '/') sle_1.setText(sle_1.text() + "/");
    const std::string folder = rt::str::trim(sle_1.text());

    // The members and the package are made in the private folder and put in place as one set:
    // nothing is read back from the folder.
    std::string error;
    rt::files::StagingDir staging;
    const std::vector<std::string> members = writeMembers(staging, folder, error);
    // No members and no reason ends the command without a further message.
    if (members.empty() && error.empty()) return;
    bool ok = !members.empty();
    if (ok) {
        rt::files::Placement placement;
        // The pairing relies on order: members[0] is the agency file, members[1] the units file.
        ok = rt::formats::packAndPlace(
            staging, {{members[0], folder + kAgencyMember}, {members[1], folder + kUnitsMember}},
            staging.file("jgb.zip"), folder + "jgb.zip", folder, placement, error);
    }
    if (!ok) {
        rt::ui::messageBox("系统提示信息", "'用户注册信息'信息导出失败！\n" + error, Icon::StopSign);
        return;
    }
    rt::ui::messageBox("系统提示信息", "导出的'用户注册信息'信息存放在" + folder + "目录下的jgb.zip文件中。",
                       Icon::Information);
}

VORN_REGISTER_WINDOW(w_gljgdc);

}  // namespace registration
