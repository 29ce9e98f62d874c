#include "registration/w_gljgdc.h"

#include "runtime/formats/archive.h"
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
    if (trimmed.back() != '/') sle_1.setText(sle_1.text() + "/");
    const std::string folder = rt::str::trim(sle_1.text());

    std::string error;
    bool ok = writeMembers(folder, error);
    if (ok) {
        auto r = rt::formats::pack(folder + "jgb", {folder + kAgencyMember, folder + kUnitsMember});
        ok = r.ok;
        error = r.error;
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
