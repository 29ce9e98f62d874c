// Structures handed between the windows of the data-processing library.
#pragma once

#include <string>

#include "runtime/value.h"

namespace common {

// The record handed to a section entry form when it opens.
struct str_parm {
    std::string section_title;
    std::string registration_number;  // item_4
    std::string record_region_code;   // item_dqdm
    std::string dataobject;           // the section's data object
    std::string achievement_name;     // item_3, for display
    std::string reported_flag;        // item_sjdc, "1" reported
};

// The answer of w_saveas. file_type "0" marks a cancelled dialog.
struct str_saveas {
    std::string file_name;
    std::string file_type;  // "dBASE3!", "Text!", "Excel!" or "0"
    std::string headings;   // "true" or "false"; "" when cancelled
};

// The parameter of w_djhmax_qr: a proposed number and a record kind.
struct str_cglbmax {
    long number = 0;
    rt::Value kind;  // "1", "2" or "3"
};

}  // namespace common
