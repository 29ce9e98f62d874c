/*
 * Grabs a widget through Qt's own painting, not from the screen.
 */
#include "gui/screenshot.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "runtime/files.h"

namespace gui {

bool screenshot(QWidget* widget, const std::string& pngPath) {
    if (!widget) return false;
    // Queued events run first, so that pending layout changes reach the picture.
    QApplication::processEvents();
    rt::files::createDirectory(rt::files::folderOf(pngPath));
    QPixmap pm = widget->grab();
    return !pm.isNull() && pm.save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace gui
