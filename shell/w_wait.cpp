#include "shell/w_wait.h"

#include "runtime/ui/registry.h"

namespace shell {

w_wait::w_wait() : Window("w_wait", rt::ui::WindowType::Popup), st_1(add<rt::ui::StaticText>("st_1")) {
    setTitle("请稍候");
    setGeometry(0, 0, 360, 110);
    st_1.setText("正在处理数据，请稍候……");
    st_1.alignment = rt::ui::StaticText::Align::Center;
    st_1.setGeometry(20, 36, 320, 30);
}

void closeWait() {
    if (auto* w = rt::ui::find<w_wait>("w_wait")) {
        w->allowClose();
        rt::ui::close(*w);
    }
}

w_sk::w_sk()
    : Window("w_sk"),
      cb_4(add<rt::ui::CommandButton>("cb_4")),
      cb_3(add<rt::ui::CommandButton>("cb_3")),
      cb_2(add<rt::ui::CommandButton>("cb_2")),
      cb_1(add<rt::ui::CommandButton>("cb_1")) {}

VORN_REGISTER_WINDOW(w_wait);
VORN_REGISTER_WINDOW(w_mywin);
VORN_REGISTER_WINDOW(w_sk);

}  // namespace shell
