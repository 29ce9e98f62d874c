// Pictures named by the windows: files shipped with the program, or stock names ("Exit!").
#pragma once

#include <QIcon>
#include <QPixmap>
#include <string>

namespace gui {

// The file a picture name refers to: an absolute path, or a name looked up (without regard to
// letter case, the exact name first) in the application folder, then in the program's
// resources, taking only a regular file of the person's own or root's. "" when there is none.
// A picture is read only from such a file, never through a link or from a pipe.
std::string picturePath(const std::string& name);
QPixmap loadPixmap(const std::string& name);
// A pixmap, or for a stock name the matching standard icon; null when neither exists.
QIcon loadIcon(const std::string& name);

}  // namespace gui
