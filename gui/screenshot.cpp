#include "gui/screenshot.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <filesystem>

namespace gui {

bool screenshot(QWidget* widget, const std::string& pngPath) {
    if (!widget) return false;
    QApplication::processEvents();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(pngPath).parent_path(), ec);
    QPixmap pm = widget->grab();
    return !pm.isNull() && pm.save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace gui
