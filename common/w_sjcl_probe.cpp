#include "common/w_sjcl_probe.h"

#include "runtime/app.h"
#include "runtime/ui/registry.h"

w_sjcl_probe::w_sjcl_probe()
    : Window("w_sjcl_probe", rt::ui::WindowType::Popup), st_1(add<rt::ui::StaticText>("st_1")) {
    setTitle("数据处理库");
    st_1.setGeometry(10, 10, 200, 24);
}

void w_sjcl_probe::open() { st_1.setText(rt::app().message.stringParm.toString()); }

VORN_REGISTER_WINDOW(w_sjcl_probe);
