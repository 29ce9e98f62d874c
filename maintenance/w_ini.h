// The initialisation window: after the stored password and a confirmation it rebuilds the
// record tables empty and empties the tables derived from the records, in one unit of work.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_ini : public rt::ui::DefinedWindow {
public:
    w_ini();
    void open() override;

    rt::ui::SingleLineEdit& sle_1;  // the password
    rt::ui::StaticText& st_1;
    rt::ui::StaticText& st_2;  // progress notice, shown while the tables are rebuilt
    rt::ui::GroupBox& gb_1;
    rt::ui::CommandButton& cb_1;  // initialise
    rt::ui::CommandButton& cb_2;  // change the password
    rt::ui::CommandButton& cb_3;  // close
    rt::ui::CommandButton& cb_4;  // help

    void cb_1_clicked();
    void cb_2_clicked();
    void cb_4_clicked();

private:
    // Drops, creates and empties; false with the database's message in `error`.
    bool rebuildTables(std::string& error);
};

}  // namespace maintenance
