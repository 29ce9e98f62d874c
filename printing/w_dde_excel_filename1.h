// The older road of the registration form into Word: finds or asks for the Word program's
// path and hands it back; each retrieval of dw_1 by its opener fills the registration form
// djb.docx of the application folder from row 1, bookmark by column.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace printing {

class w_dde_excel_filename1 : public rt::ui::DefinedWindow {
public:
    w_dde_excel_filename1();
    void open() override;
    int closeQuery() override;

    rt::ui::DataWindowControl& dw_1;
    rt::ui::StaticText& st_windowback;
    rt::ui::StaticText& st_2;
    rt::ui::CommandButton& cb_cancel;
    rt::ui::CommandButton& cb_ok;
    rt::ui::SingleLineEdit& sle_path;
    rt::ui::StaticText& st_example;

    void cb_ok_clicked();
    void cb_cancel_clicked();
    // Sends row 1 of dw_1 into the document.
    void dw_1_retrieveend();

private:
    bool answered_ = false;
};

}  // namespace printing
