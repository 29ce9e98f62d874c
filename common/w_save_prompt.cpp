/*
 * Shows a notice while a save runs. save_with_prompt opens the window, fills in its texts, calls
 * the save on the same thread of control and then closes the window, passing the save's result
 * through unchanged.
 */
#include "common/w_save_prompt.h"

#include "runtime/ui/registry.h"

namespace common {

w_save_prompt::w_save_prompt()
    : DefinedWindow("w_save_prompt"),
      st_e(bind<rt::ui::StaticText>("st_e")),
      st_w(bind<rt::ui::StaticText>("st_w")),
      st_r(bind<rt::ui::StaticText>("st_r")),
      st_err(bind<rt::ui::StaticText>("st_err")),
      st_write(bind<rt::ui::StaticText>("st_write")),
      st_read(bind<rt::ui::StaticText>("st_read")),
      st_filename(bind<rt::ui::StaticText>("st_filename")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      st_prompt(bind<rt::ui::StaticText>("st_prompt")),
      st_char(bind<rt::ui::StaticText>("st_char")) {}

int save_with_prompt(const std::string& file, const std::function<int()>& save) {
    rt::ui::Window* prompt = rt::ui::open("w_save_prompt");
    // The save runs even if the opened window is not of this type; only the texts are left out.
    if (auto* p = dynamic_cast<w_save_prompt*>(prompt)) {
        p->st_prompt.setText("正在存贮");
        p->st_filename.setText(file);
    }
    const int result = save();
    // The window may have been closed during the save, so it is checked before use.
    if (rt::ui::isValid(prompt)) prompt->closeWindow();
    return result;
}

VORN_REGISTER_WINDOW(w_save_prompt);

}  // namespace common
