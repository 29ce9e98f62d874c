// The new data year of the import window's current record: shows its year, takes a new one
// from 1980 to 2050; OK hands the typed year back, cancel the record's own year.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace pickers {

class w_sjdr_upyear : public rt::ui::DefinedWindow {
public:
    w_sjdr_upyear();
    void open() override;
    int closeQuery() override;

    rt::ui::CommandButton& cb_exit;
    rt::ui::StaticText& st_dispcuryear;
    rt::ui::StaticText& st_curyy;
    rt::ui::StaticText& st_yy;
    rt::ui::SingleLineEdit& sle_year;
    rt::ui::CommandButton& cb_1;

    // The year of the import window's current record; "" when there is none.
    std::string currentYear() const;
    static bool acceptedYear(const std::string& text);

private:
    void report();
    bool answered_ = false;  // a button handed the year back
};

}  // namespace pickers
