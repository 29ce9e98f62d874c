#include "gui/screenshot.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

namespace gui {

bool screenshot(QWidget* widget, const std::string& pngPath) {
    if (!widget) return false;
    QApplication::processEvents();
    QPixmap pm = widget->grab();
    return !pm.isNull() && pm.save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace gui
