#include "maintenance/w_delay.h"

#include "runtime/ui/registry.h"

namespace maintenance {

w_delay_base::w_delay_base(const char* className, const char* title, const char* notice)
    : Window(className, rt::ui::WindowType::Response),
      gb_1(add<rt::ui::GroupBox>("gb_1")),
      st_1(add<rt::ui::StaticText>("st_1")),
      cb_1(add<rt::ui::CommandButton>("cb_1")) {
    setTitle(title);
    setGeometry(0, 0, 380, 190);
    gb_1.setGeometry(12, 8, 356, 110);
    st_1.setText(notice);
    st_1.alignment = rt::ui::StaticText::Align::Center;
    st_1.setGeometry(28, 36, 324, 60);
    cb_1.setText("确定");
    cb_1.setGeometry(142, 134, 96, 32);
    cb_1.setTabOrder(10);
    cb_1.isDefault = true;
    cb_1.clicked = [this] { closeWindow(); };
}

w_delay::w_delay() : w_delay_base("w_delay", "系统提示", "正在生成数据文件，完成后请按“确定”继续。") {}

w_delay_hf::w_delay_hf() : w_delay_base("w_delay_hf", "系统提示", "正在恢复数据，完成后请按“确定”继续。") {}

w_delay1::w_delay1() : w_delay_base("w_delay1", "系统提示", "正在解开数据文件，完成后请按“确定”继续。") {}

VORN_REGISTER_WINDOW(w_delay);
VORN_REGISTER_WINDOW(w_delay_hf);
VORN_REGISTER_WINDOW(w_delay1);

}  // namespace maintenance
