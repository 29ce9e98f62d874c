/*
 * Shows the help text passed as the window's string parameter and prints it. Opening puts the text
 * both in the edit and in the DataWindow, and the print button prints the DataWindow.
 */
#include "shell/w_help.h"

#include "runtime/print/compose.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace shell {

w_help::w_help()
    : DefinedWindow("w_help"),
      cb_print(bind<rt::ui::CommandButton>("cb_print")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      mle_1(bind<rt::ui::MultiLineEdit>("mle_1")) {
    cb_print.clicked = [this] { cb_print_clicked(); };
    cb_1.clicked = [this] { closeWindow(); };
}

void w_help::open() {
    mle_1.setText(stringParm().toString());
    // Clearing first makes the inserted row number 1, the row setItem fills.
    dw_1.reset();
    dw_1.insertRow(0);
    dw_1.setItem(1, "helptext", rt::Value(mle_1.text()));
}

// The runtime's DataWindow print with its default settings; the result is not reported.
void w_help::cb_print_clicked() { rt::print::printDataWindow(dw_1); }

VORN_REGISTER_WINDOW(w_help);

}  // namespace shell
