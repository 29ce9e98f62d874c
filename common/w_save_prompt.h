// The saving notice: names the activity (st_prompt) and the file (st_filename); the window that
// opens it writes both and closes it when its work is done.
#pragma once

#include <functional>
#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace common {

class w_save_prompt : public rt::ui::DefinedWindow {
public:
    w_save_prompt();

    rt::ui::StaticText& st_e;
    rt::ui::StaticText& st_w;
    rt::ui::StaticText& st_r;
    rt::ui::StaticText& st_err;
    rt::ui::StaticText& st_write;
    rt::ui::StaticText& st_read;
    rt::ui::StaticText& st_filename;
    rt::ui::StaticText& st_1;
    rt::ui::StaticText& st_prompt;
    rt::ui::StaticText& st_char;
};

// Runs `save` under the saving notice: "正在存贮" and the file's name; the notice closes when the
// save returns. The save's result.
int save_with_prompt(const std::string& file, const std::function<int()>& save);

}  // namespace common
