#include "runtime/app.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "runtime/db/sqlite_file.h"
#include "runtime/files.h"

namespace rt {

App& app() {
    static App a;
    return a;
}

namespace {

// Whether the group holds the person alone (a group of its own, as a umask of 002 serves):
// the person is in it and no other account is, by its list or as its first group.
bool groupOfThePersonAlone(gid_t gid) {
    const uid_t me = ::geteuid();
    const struct passwd* pw = ::getpwuid(me);
    if (pw == nullptr) return false;
    const std::string name = pw->pw_name;
    bool in = pw->pw_gid == gid;
    const struct group* gr = ::getgrgid(gid);
    if (gr == nullptr) return false;
    for (char** m = gr->gr_mem; m && *m; ++m) {
        if (name != *m) return false;
        in = true;
    }
    if (!in) return false;
    bool alone = true;
    ::setpwent();
    while (const struct passwd* other = ::getpwent())
        if (other->pw_gid == gid && other->pw_uid != me && other->pw_uid != 0) alone = false;
    ::endpwent();
    return alone;
}

// Who besides the person may write a folder of this mode and group; "" when nobody may.
std::string othersWhoMayWrite(const struct stat& st) {
    if ((st.st_mode & S_IWOTH) != 0) return "所有用户都可以写入";
    if ((st.st_mode & S_IWGRP) == 0 || groupOfThePersonAlone(st.st_gid)) return {};
    const struct group* gr = ::getgrgid(st.st_gid);
    return "用户组" + std::string(gr ? std::string(" ") + gr->gr_name : "") + "（组号 " +
           std::to_string(st.st_gid) + "）的成员都可以写入";
}

}  // namespace

std::string foreignApplicationFolder(const std::string& appFolder, const std::string& profile,
                                     std::string* remedy) {
    if (remedy) remedy->clear();
    struct stat st {};
    if (::stat(appFolder.c_str(), &st) == 0) {
        if (std::string why = files::foreignOwnerReason(st.st_uid); !why.empty())
            return "应用目录 " + appFolder + " " + why;
        if (std::string who = othersWhoMayWrite(st); !who.empty()) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            if (remedy)
                *remedy =
                    "别的用户可以在其中放入或换掉配置文件、数据库及其日志文件。请去掉该目录的组和其他用户的写"
                    "权限" +
                    std::string("（chmod go-w ") + appFolder + "），或者在只属于自己的目录中启动本系统。";
            return "应用目录 " + appFolder + " " + who + "（权限 " + mode + "）";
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
    // What is missing or no regular file is said by the connection.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // SQLite follows a link to the database: so does the look at its owner.
    const files::FileHandle fd = files::openRegularFile(file, nullptr, false, true);
    if (!fd.valid()) return {};  // the connection says why it cannot be read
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
