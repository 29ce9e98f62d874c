#include "shell/w_help.h"

#include "runtime/print/compose.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace shell {

w_help::w_help()
    : Window("w_help", rt::ui::WindowType::Popup),
      cb_print(add<rt::ui::CommandButton>("cb_print")),
      cb_1(add<rt::ui::CommandButton>("cb_1")),
      dw_1(add<rt::ui::DataWindowControl>("dw_1")),
      mle_1(add<rt::ui::MultiLineEdit>("mle_1")) {
    setTitle("帮助信息");
    setGeometry(0, 0, 640, 480);
    dw_1.setDataObject("d_help");
    dw_1.hide();
    mle_1.setGeometry(10, 10, 620, 410);
    mle_1.displayOnly = true;
    cb_print.setText("打印");
    cb_print.setGeometry(420, 432, 96, 32);
    cb_print.setTabOrder(10);
    cb_1.setText("关闭");
    cb_1.setGeometry(530, 432, 96, 32);
    cb_1.setTabOrder(20);
    cb_1.isCancel = true;
    cb_print.clicked = [this] { cb_print_clicked(); };
    cb_1.clicked = [this] { closeWindow(); };
}

void w_help::open() {
    mle_1.setText(stringParm().toString());
    dw_1.reset();
    dw_1.insertRow(0);
    dw_1.setItem(1, "helptext", rt::Value(mle_1.text()));
}

// The runtime's DataWindow print with its default settings; the result is not reported.
void w_help::cb_print_clicked() {
    rt::print::printDataWindow(dw_1);
}

VORN_REGISTER_WINDOW(w_help);

}  // namespace shell
