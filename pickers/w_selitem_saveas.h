// The fields of the queried achievements saved to a file: the query's fields dragged into the
// chosen list in the order of the file's columns; Excel, text or dBASE, with or without headings;
// coded values written as their names.
#pragma once

#include <string>

#include "pickers/dual_list.h"

namespace pickers {

class w_selitem_saveas : public dual_list_window {
public:
    w_selitem_saveas();
    void open() override;

    rt::ui::StaticText& st_6;
    rt::ui::CommandButton& cb_none;
    rt::ui::CommandButton& cb_all;
    rt::ui::DataWindowControl& dw_2;  // the file's data
    rt::ui::StaticText& st_curpath;
    rt::ui::ListBox& lb_1;
    rt::ui::SingleLineEdit& sle_filename;
    rt::ui::RadioButton& rb_excel;
    rt::ui::RadioButton& rb_text;
    rt::ui::RadioButton& rb_dbf;
    rt::ui::CheckBox& cbx_header;
    rt::ui::CommandButton& cb_1;  // save
    rt::ui::CommandButton& cb_2;  // close
    rt::ui::GroupBox& gb_1;
    rt::ui::GroupBox& gb_2;
    rt::ui::GroupBox& gb_4;

    std::string dw_style = "form";
    std::string file_ext = "xls", file_type = "Excel!", header_flag = "true";

    void ue_replfilename();
    void cb_1_clicked();

    // The name of a code of a column as the file shows it (the value itself when no rule
    // names it); "" for null.
    static std::string decoded(const std::string& column, const rt::Value& value);
    // The file name with the type's extension put in place of a three-letter one.
    static std::string replacedExtension(const std::string& name, const std::string& ext);
    // The file name ending in the type's extension (appended unless it already ends so).
    static std::string withExtension(const std::string& name, const std::string& ext);

private:
    void setType(const char* ext, const char* type);
};

}  // namespace pickers
