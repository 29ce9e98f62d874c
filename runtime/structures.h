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

}  // namespace rt
