#include "runtime/app.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "runtime/files.h"

namespace rt {

App& app() {
    static App a;
    return a;
}

std::string foreignApplicationFolder(const std::string& appFolder, const std::string& profile) {
    struct stat st {};
    if (::stat(appFolder.c_str(), &st) == 0)
        if (std::string why = files::foreignOwnerReason(st.st_uid); !why.empty())
            return "应用目录 " + appFolder + " " + why;
    if (::stat(profile.c_str(), &st) == 0)
        if (std::string why = files::foreignOwnerReason(st.st_uid); !why.empty())
            return "配置文件 " + profile + " " + why;
    return {};
}

std::string foreignDatabaseFile(const std::string& file) {
    struct stat st {};
    // What is missing or no regular file is said by the connection.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};  // the connection says why it cannot be read
    std::string why;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        why = files::foreignOwnerReason(st.st_uid);
        // The records carry secrecy levels: an earlier version's 0644 or a 0666 file is closed.
        if (why.empty() && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
            ::fchmod(fd, st.st_mode & 0700);
    }
    ::close(fd);
    return why.empty() ? why : "数据库文件 " + file + " " + why;
}

std::string defaultDataDir() {
    if (const char* d = std::getenv("VORN11_DATA"); d && *d) {
        std::string s = d;
        if (s.back() != '/') s += '/';
        return s;
    }
    return std::string(VORN_SOURCE_DIR) + "/";
}

}  // namespace rt
