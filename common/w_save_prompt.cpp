#include "common/w_save_prompt.h"

#include "runtime/ui/registry.h"

namespace common {

w_save_prompt::w_save_prompt()
    : Window("w_save_prompt", rt::ui::WindowType::Popup),
      st_e(add<rt::ui::StaticText>("st_e")),
      st_w(add<rt::ui::StaticText>("st_w")),
      st_r(add<rt::ui::StaticText>("st_r")),
      st_err(add<rt::ui::StaticText>("st_err")),
      st_write(add<rt::ui::StaticText>("st_write")),
      st_read(add<rt::ui::StaticText>("st_read")),
      st_filename(add<rt::ui::StaticText>("st_filename")),
      st_1(add<rt::ui::StaticText>("st_1")),
      st_prompt(add<rt::ui::StaticText>("st_prompt")),
      st_char(add<rt::ui::StaticText>("st_char")) {
    setTitle("请稍候");
    setGeometry(0, 0, 420, 150);
    st_prompt.setGeometry(20, 16, 380, 24);
    st_1.setText("文件：");
    st_1.setGeometry(20, 48, 60, 24);
    st_filename.setGeometry(80, 48, 320, 24);
    st_char.setText("请稍候……");
    st_char.setGeometry(20, 84, 380, 24);
    // The status labels of the window definition, not written by any script.
    st_r.setText("读");
    st_r.setGeometry(20, 116, 20, 20);
    st_read.setGeometry(40, 116, 60, 20);
    st_w.setText("写");
    st_w.setGeometry(120, 116, 20, 20);
    st_write.setGeometry(140, 116, 60, 20);
    st_e.setText("错");
    st_e.setGeometry(220, 116, 20, 20);
    st_err.setGeometry(240, 116, 60, 20);
    for (rt::ui::StaticText* t : {&st_r, &st_read, &st_w, &st_write, &st_e, &st_err}) t->setVisible(false);
}

VORN_REGISTER_WINDOW(w_save_prompt);

}  // namespace common
