#include "common/w_zscqqk.h"

#include "common/enter_as_tab.h"
#include "runtime/ui/registry.h"

namespace common {

w_zscqqk::w_zscqqk()
    : Window("w_zscqqk", rt::ui::WindowType::Main),
      dw_1(add<rt::ui::DataWindowControl>("dw_1")),
      sle_mc(add<rt::ui::SingleLineEdit>("sle_mc")),
      st_2(add<rt::ui::StaticText>("st_2")) {
    setTitle("知识产权情况");
    setGeometry(0, 0, 480, 300);
    st_2.setText("成果名称：");
    st_2.setGeometry(16, 16, 90, 24);
    sle_mc.setGeometry(110, 14, 350, 26);
    sle_mc.setTabOrder(10);
    dw_1.setDataObject("d_zscqqk");
    dw_1.setGeometry(16, 52, 448, 230);
    dw_1.setTabOrder(20);

    common::enterAsTab(*this, dw_1);
}

VORN_REGISTER_WINDOW(w_zscqqk);

}  // namespace common
