// Showing a document the program saved.
#pragma once

#include <string>

namespace rt::ui {

// Asks the desktop to show a document the program saved, and tells the person where it was
// saved; when the desktop has no program that opens it, says that too. 1 shown, -1 not.
int showDocument(const std::string& path);

}  // namespace rt::ui
