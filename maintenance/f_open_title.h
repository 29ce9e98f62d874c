// The help lookup: the help title and text stored for a help key.
#pragma once

#include <string>

namespace maintenance {

// Reads the help row of `key` into the program-wide help title and help text; a key without
// a row (or a failed read) leaves both as they were.
void f_open_title(const std::string& key);

// The help protocol of every help button: reset the help text, look the key up, open w_help
// with the text.
void showHelp(const std::string& key);

}  // namespace maintenance
