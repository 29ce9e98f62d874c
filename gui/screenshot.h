// Pictures of windows for checking the look by eye.
#pragma once

#include <string>

class QWidget;

namespace gui {

// Renders the widget (with its children) into a PNG file; true on success.
bool screenshot(QWidget* widget, const std::string& pngPath);

}  // namespace gui
