#include "pickers/w_sjdr_upyear.h"

#include "common/dialog_close.h"
#include "runtime/strings.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace pickers {

w_sjdr_upyear::w_sjdr_upyear()
    : DefinedWindow("w_sjdr_upyear"),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      st_dispcuryear(bind<rt::ui::StaticText>("st_dispcuryear")),
      st_curyy(bind<rt::ui::StaticText>("st_curyy")),
      st_yy(bind<rt::ui::StaticText>("st_yy")),
      sle_year(bind<rt::ui::SingleLineEdit>("sle_year")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")) {
    // The focus going to 取消 checks nothing: cancel hands back the record's own year.
    sle_year.losefocus = [this] {
        if (focused() != &cb_exit && !acceptedYear(sle_year.text())) report();
    };
    // The year is checked before it is handed back, also when Enter pressed OK; leaving the box
    // for this button has just refused it and taken the focus back.
    cb_1.clicked = [this] {
        if (!acceptedYear(sle_year.text())) {
            if (!sle_year.hasFocus()) report();
            return;
        }
        answered_ = true;
        closeWithReturn(rt::Value(sle_year.text()));
    };
    cb_exit.clicked = [this] {
        answered_ = true;
        closeWithReturn(rt::Value(currentYear()));
    };
}

// Closed by its title bar: as 取消.
int w_sjdr_upyear::closeQuery() {
    return common::closeAsCancel(*this, answered_, [this] { cb_exit.clicked(); });
}

bool w_sjdr_upyear::acceptedYear(const std::string& text) {
    const std::string t = rt::str::trim(text);
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 6) return false;
    const long y = std::stol(t);
    return y >= 1980 && y <= 2050;
}

void w_sjdr_upyear::report() {
    rt::ui::messageBox("系统信息", "年份输入必须在1980～2050之间!");
    sle_year.setFocus();
}

std::string w_sjdr_upyear::currentYear() const {
    rt::ui::Window* import = rt::ui::find("w_sjdr_copy");
    if (!import) return "";
    auto& dw = import->control<rt::ui::DataWindowControl>("dw_1");
    const long row = dw.getRow();
    if (row < 1) return "";
    const rt::Value number = dw.getItemString(row, "item_4");
    return number.isNull() ? "" : number.toString().substr(0, 4);
}

void w_sjdr_upyear::open() { st_dispcuryear.setText(currentYear()); }

VORN_REGISTER_WINDOW(w_sjdr_upyear);

}  // namespace pickers
