#include "runtime/db/profile_secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/db/sqltext.h"
#include "runtime/strings.h"

namespace rt::db {

bool holdsPassword(const Transaction& t) {
    if (!str::trim(t.DBPass).empty() || !str::trim(t.LogPass).empty()) return true;
    // The driver takes "PWD=" and "Password=" alike as the password.
    return sqltext::namesKey(t.DBParm, "PWD") || sqltext::namesKey(t.DBParm, "PASSWORD");
}

void closeProfile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
}

}  // namespace rt::db
