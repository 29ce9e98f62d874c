#include "statistics/w_show_shjg.h"

#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/print/compose.h"
#include "runtime/ui/registry.h"
#include "statistics/tjbb_window.h"

namespace statistics {

w_show_shjg::w_show_shjg()
    : DefinedWindow("w_show_shjg"),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      cb_print(bind<rt::ui::CommandButton>("cb_print")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")) {
    cb_exit.clicked = [this] { closeWindow(); };
    cb_print.clicked = [this] { rt::print::printDataWindow(dw_1); };
}

void w_show_shjg::open() {
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.reset();
    const bool dataCheck = rt::ui::isValid("w_sjzl");
    dw_1.setObjectText("line_t", dataCheck ? "数据检测结果" : "统计报表审核结果");
    const std::string report = appFile(dataCheck ? "vorncheck.txt" : "tjbbshjg.txt");
    // The report is read only as the regular file it was written as: what stands there instead
    // (a pipe, a link) is said, and nothing of it is shown.
    bool missing = false;
    if (dw_1.importFile(report) == -5 && (rt::files::notOwnFile(report, &missing), !missing))
        rt::ui::messageBox("提示信息", dw_1.lastError(), rt::ui::Icon::Exclamation);
}

VORN_REGISTER_WINDOW(w_show_shjg);

}  // namespace statistics
