// The save-as dialog: a file name, a type (dBASE, text, Excel) and the headings choice, handed
// back as a str_saveas; a cancelled dialog answers file_type "0". It writes nothing itself.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace common {

class w_saveas : public rt::ui::DefinedWindow {
public:
    w_saveas();
    void open() override;
    int closeQuery() override;

    rt::ui::StaticText& st_curpath;
    rt::ui::ListBox& lb_1;
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_1;
    rt::ui::CheckBox& cbx_header;
    rt::ui::RadioButton& rb_dbf;
    rt::ui::RadioButton& rb_text;
    rt::ui::RadioButton& rb_excel;
    rt::ui::SingleLineEdit& sle_filename;
    rt::ui::GroupBox& gb_2;
    rt::ui::GroupBox& gb_1;

    std::string file_extension = "dbf";
    std::string file_type_name = "dBASE3!";
    std::string headings_flag = "false";

    // Brings the extension of the typed name in line with file_extension.
    void ue_replfilename();
    void cb_1_clicked();
    void cb_2_clicked();

private:
    void chooseType(const char* extension, const char* typeName);
    bool answered_ = false;
};

}  // namespace common
