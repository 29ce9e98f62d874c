// A document shown with the desktop's program for its type, through the desktop's opener
// (xdg-open) where there is one, so that an opener that finds no program is known.
#pragma once

#include <string>

namespace gui {

// 1 when the desktop took the document, -1 when no program could be asked: the opener is
// missing, does not start, or ends with a failure within `waitMs` milliseconds. An opener still
// running then has handed the document to its program. The window repaints meanwhile and takes
// no input.
int openWithDesktop(const std::string& path, int waitMs = 2000);

}  // namespace gui
