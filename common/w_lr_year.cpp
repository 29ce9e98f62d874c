#include "common/w_lr_year.h"

#include "common/dialog_close.h"
#include "common/sjcl_workspace.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace common {

using rt::ui::Key;

w_lr_year::w_lr_year()
    : DefinedWindow("w_lr_year"),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      st_dispcuryear(bind<rt::ui::StaticText>("st_dispcuryear")),
      st_curyy(bind<rt::ui::StaticText>("st_curyy")),
      st_yy(bind<rt::ui::StaticText>("st_yy")),
      sle_year(bind<rt::ui::SingleLineEdit>("sle_year")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")) {
    sle_year.losefocus = [this] { sle_year_losefocus(); };
    // Enter checks the year before OK answers.
    sle_year.key = [this](Key k) {
        if (k != Key::Enter || yearInRange(sle_year.text())) return 0;
        refuseYear(sle_year, false);
        return 1;
    };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_exit.clicked = [this] { cb_exit_clicked(); };
}

void w_lr_year::open() {
    const std::string year = workspaceYear();
    st_dispcuryear.setText(year);
    sle_year.setText(year);
    sle_year.setFocus();
}

int w_lr_year::closeQuery() {
    return closeAsCancel(*this, answered_, [this] { cb_exit_clicked(); });
}

void w_lr_year::sle_year_losefocus() {
    // The focus going to 取消 checks nothing: cancel answers the workspace's year.
    if (focused() == &cb_exit) return;
    if (!yearInRange(sle_year.text())) refuseYear(sle_year, false);
}

void w_lr_year::cb_1_clicked() {
    if (!yearInRange(sle_year.text())) {
        // Leaving the field for this button has just refused the year and taken the focus
        // back; otherwise refuse it here.
        if (!sle_year.hasFocus()) refuseYear(sle_year, false);
        return;
    }
    answered_ = true;
    closeWithReturn(rt::Value(sle_year.text()));
}

void w_lr_year::cb_exit_clicked() {
    answered_ = true;
    closeWithReturn(rt::Value(workspaceYear()));
}

VORN_REGISTER_WINDOW(w_lr_year);

}  // namespace common
