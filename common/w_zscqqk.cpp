#include "common/w_zscqqk.h"

#include "runtime/ui/registry.h"

namespace common {

using rt::ui::Key;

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

    // Enter moves to the next field as Tab does; the DataWindow does not take the Enter itself.
    dw_1.on("ue_enter_to_tab", [this] {
        if (!dw_1.userKey(Key::Tab)) focusNext();
    });
    dw_1.key = [this](Key k) {
        if (k != Key::Enter) return 0;
        dw_1.triggerEvent("ue_enter_to_tab");
        return 1;
    };
}

VORN_REGISTER_WINDOW(w_zscqqk);

}  // namespace common
