/*
 * Turns a picture name into a file path, a pixmap or an icon. loadIcon asks loadPixmap, which asks
 * picturePath for the file and decodes its bytes; an empty path or a null pixmap passes failure
 * back up. Only loadIcon then tries the stock names. Nothing is cached but the stock table, so
 * each call searches and reads again.
 */
#include "gui/pictures.h"

#include <QApplication>
#include <QStyle>
#include <filesystem>
#include <map>

#include "runtime/app.h"
#include "runtime/files.h"

namespace fs = std::filesystem;

namespace gui {

namespace {

// Changes ASCII letters only, so the bytes of UTF-8 characters stay intact whatever the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string picturePath(const std::string& name) {
    // The empty test must come first, since back() on an empty string is undefined. A final '!'
    // marks a stock name, which has no file.
    if (name.empty() || name.back() == '!') return {};
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    if (fs::path(n).is_absolute()) return rt::files::entryExists(n) ? n : std::string();
    // Folders in a relative name are dropped: "img\Logo.bmp" is searched for as "Logo.bmp".
    const std::string file = fs::path(n).filename().string();
    // Order is precedence: a picture in the application folder hides one of the same name in the
    // resources.
    std::vector<fs::path> dirs;
    if (!rt::app().appFolder.empty()) dirs.push_back(rt::app().appFolder);
    std::string data = rt::app().dataDir.empty() ? rt::defaultDataDir() : rt::app().dataDir;
    if (!data.empty()) {
        dirs.push_back(fs::path(data) / "resources");
        dirs.push_back(fs::path(data) / "resources" / "pictures");
    }
    // Only a file of the person's own or root's is taken, never a link or a pipe.
    for (const auto& d : dirs) {
        if (auto p = rt::files::findOwnFileNoCase(d.string(), file); !p.empty()) return p;
    }
    return {};
}

QPixmap loadPixmap(const std::string& name) {
    std::string p = picturePath(name);
    if (p.empty()) return {};
    const std::optional<std::string> bytes = rt::files::readOwnFile(p);
    QPixmap pm;
    // Without bytes, or with bytes Qt cannot decode, the pixmap stays null.
    if (bytes)
        pm.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size()));
    return pm;
}

QIcon loadIcon(const std::string& name) {
    if (QPixmap pm = loadPixmap(name); !pm.isNull()) return QIcon(pm);
    static const std::map<std::string, QStyle::StandardPixmap> stock = {
        {"exit!", QStyle::SP_DialogCloseButton},
        {"close!", QStyle::SP_DialogCloseButton},
        {"save!", QStyle::SP_DialogSaveButton},
        {"open!", QStyle::SP_DialogOpenButton},
        {"help!", QStyle::SP_DialogHelpButton},
        {"print!", QStyle::SP_FileIcon},
        {"query!", QStyle::SP_FileDialogContentsView},
        {"search!", QStyle::SP_FileDialogContentsView},
        {"delete!", QStyle::SP_TrashIcon},
        {"insert!", QStyle::SP_FileIcon},
        {"ok!", QStyle::SP_DialogOkButton},
        {"cancel!", QStyle::SP_DialogCancelButton},
        {"custom050!", QStyle::SP_DirIcon},
        {"folder!", QStyle::SP_DirIcon},
    };
    // The keys are lower case, so "Exit!" finds "exit!"; an unknown name gives a null icon.
    if (auto it = stock.find(lower(name)); it != stock.end())
        return QApplication::style()->standardIcon(it->second);
    return {};
}

}  // namespace gui
