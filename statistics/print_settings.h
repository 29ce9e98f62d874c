// The print settings a person chooses for a print of the statistics tables.
#pragma once

#include <optional>
#include <string>

namespace rt::ui {
class DataWindowControl;
}

namespace statistics {

struct PrintChoice {
    bool collate = false;
    int copies = 1;
    std::string fileName;   // print to file when not blank
    std::string pageRange;  // "" all pages
    int rangeInclude = 0;   // 0 all, 1 even, 2 odd
};

// Asks the print dialog about a print of `dw`; nullopt when the person cancelled.
std::optional<PrintChoice> askPrintSettings(rt::ui::DataWindowControl& dw);

}  // namespace statistics
