// The help button of a window: the help text stored for the key, shown in w_help.
#pragma once

#include <string>

namespace common {

// Sets the program-wide help text to "", reads the help texts stored for `key` (both kept as
// they are when nothing is stored), and opens w_help with the text.
void open_help(const std::string& key);

}  // namespace common
