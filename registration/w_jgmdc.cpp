#include "registration/w_jgmdc.h"

#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace registration {

w_jgmdc::w_jgmdc() : JgbExportWindow("w_jgmdc") {}

void w_jgmdc::cb_3_clicked() {
    rt::ui::HourGlass hourglass;
    const std::string trimmed = rt::str::trim(sle_1.text());
    // An empty folder would put the package into the root folder.
    if (trimmed.empty()) {
        rt::ui::messageBox("系统提示信息", "请选择导出文件目录", Icon::Information);
        return;
    }
    const std::string folder = trimmed.back() == '/' ? trimmed : trimmed + "/";

    // The members are written and packed in the private folder: only the archive is put in the
    // folder, as the members go into it.
    std::string error;
    rt::files::StagingDir staging;
    const std::vector<std::string> members = writeMembers(staging, folder, error);
    if (members.empty() && error.empty()) return;
    bool ok = !members.empty();
    if (ok) {
        auto r = rt::formats::packArj(staging.file("jgb.arj"), members);
        ok = r.ok;
        error = staging.shownIn(r.error, folder);
    }
    if (ok) ok = rt::files::placeFile(staging.file("jgb.arj"), folder + "jgb.arj", &error);
    // Files of the members' names in the folder went into the archive: they do not stay beside it.
    if (ok)
        for (const char* name : {kAgencyMember, kUnitsMember}) rt::files::fileDelete(folder + name);
    if (!ok) {
        rt::ui::messageBox("系统提示信息", "注册信息导出失败！\n" + error, Icon::StopSign);
        return;
    }
    rt::ui::messageBox("系统提示信息",
                       "导出的注册信息存放在" + trimmed +
                           "目录下的jgb.arj文件中。使用v2.0版系统时，可使用该文件直接将注册信息导入。",
                       Icon::Information);
}

VORN_REGISTER_WINDOW(w_jgmdc);

}  // namespace registration
