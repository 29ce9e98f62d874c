// Pictures named by the windows: files shipped with the program, or stock names ("Exit!").
#pragma once

#include <QIcon>
#include <QPixmap>
#include <string>

namespace gui {

// The file a picture name refers to: an absolute path, or a name looked up (without regard to
// letter case) in the program's resources. "" when there is none.
std::string picturePath(const std::string& name);
QPixmap loadPixmap(const std::string& name);
// A pixmap, or for a stock name the matching standard icon; null when neither exists.
QIcon loadIcon(const std::string& name);

}  // namespace gui
