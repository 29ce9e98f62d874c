// The import of a local-plan class package ("dfjhxx.zip", or the earlier "dfjhxx.arj"): its
// member replaces every stored class in one unit of work.
#pragma once

#include <memory>
#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class StagedMembers;

class w_dfjhxxdr : public rt::ui::DefinedWindow {
public:
    w_dfjhxxdr();
    ~w_dfjhxxdr() override;
    void open() override;

    rt::ui::CommandButton& cb_2;      // close
    rt::ui::DataWindowControl& dw_1;  // the member's rows
    rt::ui::StaticText& st_currpath;  // the package's folder, ending in "/"
    rt::ui::CommandButton& cb_dr;     // import
    rt::ui::SingleLineEdit& sle_1;    // the package
    rt::ui::CommandButton& cb_1;      // choose and unpack

    void cb_1_clicked();
    void cb_dr_clicked();

    // "S" once the member of an accepted package has been taken out.
    const std::string& unpackMark() const { return is_unpack_; }
    // The program's own folder the member was taken out into ("" before).
    std::string stagingFolder() const;

private:
    std::string is_unpack_;
    std::unique_ptr<StagedMembers> staged_;
};

}  // namespace maintenance
