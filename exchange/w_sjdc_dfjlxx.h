// The export of local award records: the first export of the records not yet reported into
// the award-records and field-information files, packed beside them and logged by batch
// (tabpage_1), and the re-export of logged batches (tabpage_2). Opened by its class name.
#pragma once

#include <memory>
#include <string>

#include "exchange/export_first.h"
#include "exchange/export_log.h"
#include "maintenance/folderlist.h"
#include "runtime/placement.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace exchange {

// The files of an award export into a folder with a package code: "jlxx" + code + ".TXT",
// "jlxxzdxx" + code + ".TXT" and the package of both, named after the base name.
struct AwardFiles {
    std::string folder;  // ends in "/"
    std::string base, records, fields, package;
};
AwardFiles awardFiles(const std::string& folder, const std::string& code);

class w_sjdc_dfjlxx : public rt::ui::DefinedWindow {
public:
    w_sjdc_dfjlxx();
    void open() override;

    rt::ui::DataWindowControl& dw_3;
    rt::ui::DataWindowControl& dw_sort;
    rt::ui::Tab& tab_1;
    rt::ui::SingleLineEdit& sle_5;

    // tabpage_1
    rt::ui::TabPage& tabpage_1;
    rt::ui::StaticText& st_7;
    rt::ui::CommandButton& cb_5;
    rt::ui::RadioButton& rb_5;
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::StaticText& st_status;
    rt::ui::DropDownListBox& ddlb_year;
    rt::ui::StaticText& st_4;
    rt::ui::StaticText& st_3;
    rt::ui::RadioButton& rb_4;
    rt::ui::RadioButton& rb_3;
    rt::ui::RadioButton& rb_desc;
    rt::ui::RadioButton& rb_asc;
    rt::ui::CommandButton& cb_exit;
    rt::ui::DropDownListBox& ddlb_sortcol;
    rt::ui::CommandButton& cb_dc;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::ListBox& lb_file;
    rt::ui::DataWindowControl& dw_8;

    // tabpage_2
    rt::ui::TabPage& tabpage_2;
    rt::ui::DataWindowControl& dw_7k;
    rt::ui::ListBox& lb_3;
    rt::ui::ListBox& lb_pc;
    rt::ui::Picture& p_1;
    rt::ui::SingleLineEdit& sle_pc;
    rt::ui::SingleLineEdit& sle_1_1;
    rt::ui::StaticText& st_status_1;
    rt::ui::ListBox& lb_file_1;
    rt::ui::DropDownListBox& ddlb_2;
    rt::ui::DropDownListBox& ddlb_1;
    rt::ui::CommandButton& cb_3;
    rt::ui::RadioButton& rb_desc_1;
    rt::ui::RadioButton& rb_asc_1;
    rt::ui::DropDownListBox& ddlb_sortcol_1;
    rt::ui::CommandButton& cb_exit2;
    rt::ui::DataWindowControl& dw_7;
    rt::ui::RadioButton& rb_7;
    rt::ui::DataWindowControl& dw_2;

    maintenance::FolderList& folders1() { return *folders1_; }
    maintenance::FolderList& folders2() { return *folders2_; }
    BatchPage& batchPage() { return *batches_; }
    FirstPage& firstPage() { return *first_; }

    // The window values shared by both pages.
    const std::string& sortDirection() const { return sortDirection_; }
    const std::string& driveRoot() const { return driveRoot_; }
    const std::string& logView() const { return logLayout_; }

    void wf_sort_column(const std::string& item, const std::string& direction);
    void wf_sort_column_1(const std::string& item, const std::string& direction);

    void tab_1_selectionchanged();
    void rb_3_clicked();
    void rb_5_clicked();
    void cb_dc_clicked();
    void cb_3_clicked();

private:
    // Writes the output list and the field-information list into the folder and packs them;
    // the files are put in place by `placed`. False with the reason.
    // Asks before records with characters outside GBK are written; false to stop. A value no
    // encoding holds stops with `failed` and the record and field.
    bool outsideGbkAllowed(rt::ui::DataWindowControl& out, const std::string& failed);
    // The files' names go to `names`.
    bool writeFiles(rt::ui::DataWindowControl& out, const std::string& folder, rt::files::Placement& placed,
                    AwardFiles& names, std::string& why);

    std::unique_ptr<maintenance::FolderList> folders1_, folders2_;
    std::unique_ptr<BatchPage> batches_;
    std::unique_ptr<FirstPage> first_;
    std::string sortDirection_ = "a", driveRoot_, logLayout_;
};

}  // namespace exchange
