// The import of a registration package ("jgb.zip", or the earlier "jgb.arj"): its two members
// replace the stored agency registration and subordinate units in one unit of work.
#pragma once

#include <memory>
#include <string>

#include "maintenance/code_packages.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"
#include "runtime/ui/window.h"

namespace registration {

class w_jgmdr : public rt::ui::DefinedWindow {
public:
    w_jgmdr();
    void open() override;

    rt::ui::CommandButton& cb_1;      // choose and unpack
    rt::ui::SingleLineEdit& sle_1;    // the package
    rt::ui::StaticText& st_currpath;  // the package's folder, ending in "/"
    rt::ui::CommandButton& cb_dr;     // import
    rt::ui::DataWindowControl& dw_1;  // the agency registration rows of the package
    rt::ui::DataWindowControl& dw_2;  // its subordinate units
    rt::ui::CommandButton& cb_2;      // close

    void cb_1_clicked();
    void cb_dr_clicked();

    // "S" once both members of an accepted package have been taken out.
    const std::string& unpackMark() const { return is_unpack_; }
    // The private folder holding the members taken out; "" when none.
    std::string stagingFolder() const;

private:
    std::string is_unpack_;
    std::unique_ptr<maintenance::StagedMembers> staging_;
};

}  // namespace registration
