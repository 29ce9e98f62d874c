// The second-level classes of the local project sources: the classes of one first-level source,
// numbered by their position, added, deleted and saved; export and import of the package.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace maintenance {

class w_dfjhxx : public rt::ui::DefinedWindow {
public:
    w_dfjhxx();
    void open() override;

    rt::ui::GroupBox& gb_1;
    rt::ui::StaticText& st_1;
    rt::ui::DropDownListBox& ddlb_1;  // the first-level sources: name, 50 blanks, "/", code
    rt::ui::GroupBox& gb_2;
    rt::ui::StaticText& st_2;
    rt::ui::DataWindowControl& dw_1;  // the classes of the chosen source
    rt::ui::CommandButton& cb_add;
    rt::ui::CommandButton& cb_del;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_export;
    rt::ui::CommandButton& cb_import;
    rt::ui::CommandButton& cb_exit;

    void ddlb_1_selectionchanged();
    void cb_add_clicked();
    void cb_del_clicked();
    // Numbers the named classes 1, 2, 3... in their order, drops the unnamed ones and stores
    // them; true when stored. A failure is reported and leaves the database as it was.
    bool cb_save_clicked();
    void cb_exit_clicked();

    const std::string& chosenCode() const { return is_code_; }
    bool unsaved() const { return ib_changed_; }

    int closeQuery() override;

private:
    // With unsaved rows (what is being typed counts), asks whether to save them and saves on
    // Yes; false when that save failed.
    bool askToSave();
    std::string is_code_;
    bool ib_changed_ = false;
    bool closing_ = false;
    int shownItem_ = 0;  // the item of ddlb_1 whose classes dw_1 shows
};

}  // namespace maintenance
