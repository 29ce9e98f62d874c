#include "statistics/print_settings.h"

#include "runtime/ui/dwcontrol.h"

namespace statistics {

std::optional<PrintChoice> askPrintSettings(rt::ui::DataWindowControl& dw) {
    PrintChoice c;
    c.copies = dw.printSettings().copies;
    return c;
}

}  // namespace statistics
