// The first-export page of the export windows: the list of the records not yet reported, of
// every year or of one year, each row marked for export; the year chooser; the clearing of the
// marks; the list retrieved again after an export; the progress of the list's retrievals.
#pragma once

#include <string>
#include <vector>

#include "exchange/export_package.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"

namespace exchange {

struct FirstPageControls {
    rt::ui::DataWindowControl& dw_1;  // the records not yet reported; item_sjdc is the mark
    rt::ui::RadioButton& rb_4;        // shows the year chooser
    rt::ui::StaticText& st_3;         // the year chooser: label, list, label
    rt::ui::DropDownListBox& ddlb_year;
    rt::ui::StaticText& st_4;
    rt::ui::StaticText& st_7;       // progress of the list's retrievals
    rt::ui::CommandButton& cb_dc;   // the export waits for the list
    rt::ui::SingleLineEdit& sle_5;  // the window's count field
};

struct FirstPageNames {
    std::string all;     // no argument
    std::string byYear;  // the year as the year list shows it
    std::string years;   // the data years offered, column year
};

// The page's handlers of rb_4, ddlb_year and the list's retrieval are attached to its controls.
class FirstPage {
public:
    FirstPage(FirstPageControls c, FirstPageNames n);

    // The years into the year list (the list bound to the shared connection, not retrieved).
    void open();
    // Every record not yet reported, each marked; the number listed.
    long listAll();
    // The records of the year chosen, each marked; the count field shows their number.
    void listYear();
    // The year chooser shown while rb_4 is checked.
    void rb_4_clicked();
    void showYearChooser(bool shown);
    // Every row unmarked.
    void clearMarks();
    // The list retrieved again in its view (all years, or the year the year list holds).
    void refresh();
    // The marked rows: (row, key) in row order.
    std::vector<std::pair<long, RecordKey>> markedRows() const;
    void setCount(const std::string& prefix, long n);

private:
    void markAll();
    FirstPageControls c_;
    FirstPageNames n_;
};

}  // namespace exchange
