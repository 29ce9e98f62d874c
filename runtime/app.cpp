#include "runtime/app.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "runtime/db/sqlite_file.h"
#include "runtime/files.h"
#include "runtime/placement.h"

namespace rt {

App& app() {
    static App a;
    return a;
}

std::string foreignApplicationFolder(const std::string& appFolder, const std::string& profile,
                                     std::string* remedy) {
    if (remedy) remedy->clear();
    struct stat st {};
    if (files::lookAt(appFolder, st, true)) {
        if (std::string why = files::foreignOwnerReason(st.st_uid); !why.empty())
            return "应用目录 " + appFolder + " " + why;
        if (std::string who = files::othersWhoMayWrite(st.st_mode, st.st_gid); !who.empty()) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            if (remedy)
                *remedy =
                    "别的用户可以在其中放入或换掉配置文件、数据库及其日志文件。请去掉该目录的组和其他用户的写"
                    "权限" +
                    std::string("（chmod go-w ") + appFolder + "），或者在只属于自己的目录中启动本系统。";
            return "应用目录 " + appFolder + " " + who + "（权限 " + mode + "）";
        }
        // A folder above that another account may rename could put its own folder in its place.
        if (std::string above = files::unsafeFolderAbove(appFolder); !above.empty()) {
            if (remedy)
                *remedy =
                    "别的用户可以把应用目录改名，换上自己的目录，让本系统把文件写到那里。请在只有自己或系统管"
                    "理员"
                    "才能改动的目录中启动本系统。";
            return "应用目录 " + appFolder + " 所在的目录 " + above;
        }
    }
    // The profile is the one its look-up takes: the person's own, never through a link.
    std::string refused;
    if (files::findOwnFileNoCase(files::folderOf(profile), files::nameOf(profile), &refused).empty() &&
        !refused.empty())
        return "配置文件 " + refused;
    return {};
}

std::string foreignDatabaseFile(const std::string& file) {
    struct stat st {};
    // SQLite follows a link to the database: so does the look at its owner. What is missing, no
    // regular file, or cannot be read is said by the connection.
    const files::FileHandle fd = files::openRegularFile(file, nullptr, false, true);
    if (!fd.valid()) return {};
    std::string why;
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        why = files::foreignOwnerReason(st.st_uid);
        // The records carry secrecy levels: an earlier version's 0644 or a 0666 file is closed.
        if (why.empty() && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
            ::fchmod(fd.get(), st.st_mode & 0700);
    }
    if (!why.empty()) return "数据库文件 " + file + " " + why;
    return db::foreignJournalFile(file);
}

std::string profileFile() { return app().appFolder + kProfileName; }

std::string defaultDataDir() {
    if (const char* d = std::getenv("VORN11_DATA"); d && *d) {
        std::string s = d;
        if (s.back() != '/') s += '/';
        return s;
    }
    return std::string(VORN_SOURCE_DIR) + "/";
}

}  // namespace rt
