// The progress notice of a long computation: the opener writes st_prompt and st_content while
// it works and closes the window when it is done. No buttons, no behaviour of its own.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace printing {

class w_prompt : public rt::ui::DefinedWindow {
public:
    w_prompt();

    rt::ui::StaticText& st_e;
    rt::ui::StaticText& st_content;
    rt::ui::StaticText& st_prompt;

    // st_content as the computations write it, "已统计记录：" and the count, shown at once
    // (pending painting runs) while the opener keeps control.
    void showCount(long records);
};

}  // namespace printing
