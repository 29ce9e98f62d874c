// The widget under a point of the screen as the pointer finds it there. A window system stacks
// the top-level windows (the last one shown, raised or activated on top); the offscreen platform
// finds the window under a point by creation order alone, so there the order is followed here.
#pragma once

#include <QPoint>

class QWidget;

namespace gui {

// Follows the order of the windows from now on (the front end does it when it starts).
void trackStacking();
// Makes the top-level `top`, shown, a window of the program as a whole for the window system
// (on X11: transient for the program's group rather than for the one window it belongs to): it
// stays over the frame, and a window manager minimises it alone.
void belongToProgram(QWidget* top);

// The widget under the global point `g`: the window really on top; on a real display the
// window system's own answer.
QWidget* widgetAt(QPoint g);

}  // namespace gui
