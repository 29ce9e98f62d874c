// The text a widget or an item's delegate puts on the screen, read from its painting: only the
// characters that land inside what is painted (the page and the painter's clip) count.
#pragma once

#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace drive {

// What `paint` draws as text on a page of `size`, in the order drawn, blanks at its end dropped
// (a person sees none).
QString drawnText(QSize size, const std::function<void(QPainter&)>& paint);

}  // namespace drive
