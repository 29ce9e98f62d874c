/*
 * Offers the record kinds with the workspace's current one preselected and returns the choice. OK
 * answers with a number as text and cancel with the kind's name, so the opener must check which
 * form it received. Both handlers set answered_ before closing, and closeQuery relies on it to
 * send other closes through the cancel handler.
 */
#include "common/w_lr_cglb.h"

#include "common/dialog_close.h"
#include "common/sjcl_workspace.h"
#include "runtime/ui/registry.h"

namespace common {

w_lr_cglb::w_lr_cglb()
    : DefinedWindow("w_lr_cglb"),
      ddlb_1(bind<rt::ui::DropDownListBox>("ddlb_1")),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      st_dispcurlb(bind<rt::ui::StaticText>("st_dispcurlb")),
      st_curyy(bind<rt::ui::StaticText>("st_curyy")),
      st_yy(bind<rt::ui::StaticText>("st_yy")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")) {
    for (const char* kind : kKindNames) ddlb_1.addItem(kind);

    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_exit.clicked = [this] { cb_exit_clicked(); };
}

void w_lr_cglb::open() {
    const std::string kind = workspaceKind();
    st_dispcurlb.setText(kind);
    selectText(ddlb_1, kind);
    ddlb_1.setFocus();
}

int w_lr_cglb::closeQuery() {
    return closeAsCancel(*this, answered_, [this] { cb_exit_clicked(); });
}

void w_lr_cglb::cb_1_clicked() {
    const int number = kindNumber(ddlb_1.text());
    // A text that kindNumber maps to 0 is answered with an empty code, not "0".
    const std::string code = number ? std::to_string(number) : std::string();
    answered_ = true;
    closeWithReturn(rt::Value(code));
}

void w_lr_cglb::cb_exit_clicked() {
    answered_ = true;
    closeWithReturn(rt::Value(workspaceKind()));
}

VORN_REGISTER_WINDOW(w_lr_cglb);

}  // namespace common
