/*
 * Binds the text controls of the progress notice and rewrites its count line on request, yielding
 * after each change so that the new number gets painted.
 */
#include "printing/w_prompt.h"

#include <string>

#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace printing {

w_prompt::w_prompt()
    : DefinedWindow("w_prompt"),
      st_e(bind<rt::ui::StaticText>("st_e")),
      st_content(bind<rt::ui::StaticText>("st_content")),
      st_prompt(bind<rt::ui::StaticText>("st_prompt")) {}

void w_prompt::showCount(long records) {
    st_content.setText("已统计记录：" + std::to_string(records));
    rt::ui::yield();
}

VORN_REGISTER_WINDOW(w_prompt);

}  // namespace printing
