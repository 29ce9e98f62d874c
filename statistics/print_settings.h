// The print settings of a print of the statistics tables, chosen in the print dialog.
#pragma once

namespace rt::ui {
class DataWindowControl;
}

namespace statistics {

// Asks the print dialog about a print of `dw` and sets what it answers on `dw` (a value the
// print does not take, such as copies that are no number, keeps the former setting), always
// landscape. False when the person cancelled: nothing is set.
bool choosePrintSettings(rt::ui::DataWindowControl& dw);

}  // namespace statistics
