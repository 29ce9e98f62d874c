// Structures handed between the windows of both libraries (opened by class name with the
// structure as the parameter object).
#pragma once

#include <string>

namespace rt {

// The parameter of the tree pickers (w_selectfl, w_selectunit): the data objects of tree
// levels one to four below the root, then the title (the root's label and the tail of the
// caption). Unused levels stay empty.
struct str_multifl {
    std::string dataobject1;
    std::string dataobject2;
    std::string dataobject3;
    std::string dataobject4;
    std::string title;
};

// The print settings exchanged with the print dialog w_print_page. All text; copies "0" means
// the user cancelled. Members 6 to 10 are carried unused; the printer is the caller's, unread.
struct s_print_attribute {
    std::string collate;
    std::string copies;
    std::string filename;      // blank: the printer
    std::string range;         // blank: every page
    std::string rangeinclude;  // "0" every page of the range, "1" even, "2" odd
    std::string spare6, spare7, spare8, spare9, spare10;
    std::string printer;
    // The pages of the document to print, which a range must hold; 0 when the caller does not say.
    int pages = 0;
};

}  // namespace rt
