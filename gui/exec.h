// Start-up of the Qt front end.
#pragma once

#include <functional>

// Creates the QApplication (font, translations), installs the Qt front end as the program's
// Ui, runs start() and then the event loop until the last window closes. Returns the exit code.
int vorn11_gui_exec(int argc, char** argv, std::function<void()> start);
