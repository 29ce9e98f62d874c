// The export window: the first export of the records not yet reported into a report package,
// logged by batch (tabpage_1), and, at a management agency, the re-export of logged batches
// (tabpage_2).
#pragma once

#include <memory>
#include <string>

#include "exchange/export_first.h"
#include "exchange/export_log.h"
#include "maintenance/folderlist.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace exchange {

class w_sjdc : public rt::ui::DefinedWindow {
public:
    w_sjdc();
    void open() override;

    rt::ui::DataWindowControl& dw_sort;
    rt::ui::CommandButton& cb_4;
    rt::ui::Tab& tab_1;
    rt::ui::SingleLineEdit& sle_5;

    // tabpage_1
    rt::ui::TabPage& tabpage_1;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::DataWindowControl& dw_sm;
    rt::ui::StaticText& st_7;
    rt::ui::StaticText& st_status;
    rt::ui::RadioButton& rb_3;
    rt::ui::RadioButton& rb_4;
    rt::ui::StaticText& st_3;
    rt::ui::StaticText& st_4;
    rt::ui::DropDownListBox& ddlb_year;
    rt::ui::RadioButton& rb_5;
    rt::ui::RadioButton& rb_6;
    rt::ui::RadioButton& rb_1;
    rt::ui::RadioButton& rb_2;
    rt::ui::RadioButton& rb_asc;
    rt::ui::RadioButton& rb_desc;
    rt::ui::DropDownListBox& ddlb_sortcol;
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::ListBox& lb_file;
    rt::ui::CommandButton& cb_dc;
    rt::ui::CommandButton& cb_exit;

    // tabpage_2
    rt::ui::TabPage& tabpage_2;
    rt::ui::DataWindowControl& dw_2;
    rt::ui::DropDownListBox& ddlb_1;
    rt::ui::DropDownListBox& ddlb_2;
    rt::ui::ListBox& lb_pc;
    rt::ui::ListBox& lb_3;
    rt::ui::SingleLineEdit& sle_pc;
    rt::ui::Picture& p_1;
    rt::ui::RadioButton& rb_7;
    rt::ui::StaticText& st_status_1;
    rt::ui::StaticText& st_9;
    rt::ui::DataWindowControl& dw_5_1;  // appraisal committee members of a re-export
    rt::ui::DataWindowControl& dw_4_1;  // completing persons
    rt::ui::DataWindowControl& dw_3_1;  // completing units
    rt::ui::RadioButton& rb_asc_1;
    rt::ui::RadioButton& rb_desc_1;
    rt::ui::DropDownListBox& ddlb_sortcol_1;
    rt::ui::SingleLineEdit& sle_1_1;
    rt::ui::ListBox& lb_file_1;
    rt::ui::CommandButton& cb_3;
    rt::ui::CommandButton& cb_exit2;

    maintenance::FolderList& folders1() { return *folders1_; }
    maintenance::FolderList& folders2() { return *folders2_; }
    BatchPage& batchPage() { return *batches_; }
    FirstPage& firstPage() { return *first_; }

    // The window values shared by both pages.
    const std::string& sortDirection() const { return sortDirection_; }
    const std::string& classifiedExport() const { return classified_; }
    const std::string& driveRoot() const { return driveRoot_; }

    void wf_sort_column(const std::string& item, const std::string& direction);
    void wf_sort_column_1(const std::string& item, const std::string& direction);
    // Registers the ODBC data source "cl" for the dBASE driver; nothing calls it.
    void wf_register_data_source(const std::string& database);

    void tab_1_selectionchanged();
    void rb_3_clicked();
    void rb_6_clicked();
    void cb_dc_clicked();
    void cb_3_clicked();
    void cb_4_clicked();

private:
    std::unique_ptr<maintenance::FolderList> folders1_, folders2_;
    std::unique_ptr<BatchPage> batches_;
    std::unique_ptr<FirstPage> first_;
    std::string sortDirection_, classified_ = "N", driveRoot_, logLayout_;
};

}  // namespace exchange
