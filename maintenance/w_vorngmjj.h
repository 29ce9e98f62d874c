// The record identifiers: gives every listed row its twenty-digit identifier text, writes the
// list to "jnjp.txt" in the application folder, and stores the texts on request.
#pragma once

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_vorngmjj : public rt::ui::DefinedWindow {
public:
    w_vorngmjj();
    void open() override;

    rt::ui::CommandButton& cb_2;      // store
    rt::ui::CommandButton& cb_1;      // assign and write the file
    rt::ui::DataWindowControl& dw_1;  // the identifiers

    void cb_1_clicked();
    void cb_2_clicked();
};

}  // namespace maintenance
