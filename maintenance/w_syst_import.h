// The update of a code table from its code-table package: choose the package, pick the
// package file (its member is taken out into a private folder), then replace the table's rows with the
// member's rows in one unit of work.
#pragma once

#include <memory>
#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace maintenance {

struct CodePackage;
class StagedMembers;

class w_syst_import : public rt::ui::DefinedWindow {
public:
    w_syst_import();

    rt::ui::StaticText& st_1;
    rt::ui::DropDownListBox& ddlb_1;  // the six packages
    rt::ui::CommandButton& cb_1;      // picks and unpacks the package file
    rt::ui::SingleLineEdit& sle_1;    // the picked file
    rt::ui::StaticText& st_currpath;  // its folder, ending in "/"
    rt::ui::CommandButton& cb_dr;     // the import
    rt::ui::DataWindowControl& dw_1;  // the member's rows
    rt::ui::SingleLineEdit& sle_2;    // shown while the table is written
    rt::ui::CommandButton& cb_2;      // close

    void ddlb_1_selectionchanged(int index);
    void cb_1_clicked();
    void cb_dr_clicked();

    // The expected file name ("" until a package is chosen) and the unpack mark ("S" once the
    // member of an accepted package file has been taken out).
    const std::string& expectedFile() const { return is_filename_; }
    const std::string& unpackMark() const { return is_unpack_; }
    // The private folder holding the member taken out; "" when none.
    std::string stagingFolder() const;
    ~w_syst_import() override;

private:
    const CodePackage* package_ = nullptr;
    std::string is_filename_;
    std::string is_unpack_;
    std::unique_ptr<StagedMembers> staged_;
};

}  // namespace maintenance
