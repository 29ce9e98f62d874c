#include "common/w_cancel_button.h"

#include "runtime/ui/registry.h"

namespace common {

int continue_retrieval = 0;

w_cancel_button::w_cancel_button()
    : Window("w_cancel_button", rt::ui::WindowType::Popup),
      st_2(add<rt::ui::StaticText>("st_2")),
      cb_1(add<rt::ui::CommandButton>("cb_1")),
      st_count(add<rt::ui::StaticText>("st_count")),
      st_1(add<rt::ui::StaticText>("st_1")) {
    setTitle("正在检索");
    setGeometry(0, 0, 300, 130);
    st_2.setText("已检索记录数：");
    st_2.setGeometry(20, 20, 120, 24);
    st_count.setText("0");
    st_count.setGeometry(140, 20, 120, 24);
    st_1.setText("点击“停止”可中止检索。");
    st_1.setGeometry(20, 50, 260, 24);
    cb_1.setText("停止");
    cb_1.setGeometry(105, 84, 90, 30);
    cb_1.setTabOrder(10);
    cb_1.isCancel = true;
    cb_1.clicked = [] { continue_retrieval = 0; };
}

VORN_REGISTER_WINDOW(w_cancel_button);

}  // namespace common
