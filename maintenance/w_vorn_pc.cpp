#include "maintenance/w_vorn_pc.h"

#include "runtime/app.h"
#include "runtime/ui/registry.h"

namespace maintenance {

w_vorn_pc::w_vorn_pc()
    : Window("w_vorn_pc", rt::ui::WindowType::Main),
      dw_1(add<rt::ui::DataWindowControl>("dw_1")),
      cb_1(add<rt::ui::CommandButton>("cb_1")) {
    setTitle("成果记录一览");
    setGeometry(0, 0, 780, 460);
    dw_1.setGeometry(12, 12, 756, 370);
    dw_1.setTabOrder(10);
    cb_1.setText("关闭");
    cb_1.setGeometry(668, 400, 100, 32);
    cb_1.setTabOrder(20);
    cb_1.isCancel = true;
    dw_1.setDataObject("d_vorn_pc");
    cb_1.clicked = [this] { closeWindow(); };
}

void w_vorn_pc::open() {
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve();
}

VORN_REGISTER_WINDOW(w_vorn_pc);

}  // namespace maintenance
