// The stored records that share an imported record's name and first completing unit ("name;unit"),
// or its name alone (a bare name passed as a string object), opened by the import's duplicate
// check; deletes the first of them with its child rows and steps its number counter back, in one
// unit of work.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace rt::dw {
class UnitOfWork;
}

namespace maintenance {

class w_vorn_pc1 : public rt::ui::DefinedWindow {
public:
    w_vorn_pc1();
    void open() override;

    rt::ui::CommandButton& cb_2;  // delete the first listed record
    rt::ui::SingleLineEdit& sle_pc;
    rt::ui::CommandButton& cb_1;      // close
    rt::ui::DataWindowControl& dw_1;  // the records found

    void cb_2_clicked();

private:
    // Removes the record of row 1 everywhere; false with the reason.
    bool deleteFirst(rt::dw::UnitOfWork& unit, std::string& error);
};

}  // namespace maintenance
