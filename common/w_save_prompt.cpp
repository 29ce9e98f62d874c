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

VORN_REGISTER_WINDOW(w_save_prompt);

}  // namespace common
