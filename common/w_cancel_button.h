// The window shown while a query's result list is retrieved: the count of rows so far and a
// button that stops the retrieval through continue_retrieval.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace common {

// 1 while a query retrieval may go on; 0 once the user asked to stop it or it has ended.
extern int continue_retrieval;

class w_cancel_button : public rt::ui::DefinedWindow {
public:
    w_cancel_button();

    rt::ui::StaticText& st_2;
    rt::ui::CommandButton& cb_1;
    rt::ui::StaticText& st_count;
    rt::ui::StaticText& st_1;
};

}  // namespace common
