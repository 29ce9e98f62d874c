#include "runtime/db/profile_secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/strings.h"

namespace rt::db {

bool holdsPassword(const Transaction& t) {
    if (!str::trim(t.DBPass).empty() || !str::trim(t.LogPass).empty()) return true;
    // "PWD=" as a key of the connect string: at its start or after a ";" or a quote.
    const std::string parm = str::upper(t.DBParm);
    for (size_t at = parm.find("PWD"); at != std::string::npos; at = parm.find("PWD", at + 1)) {
        size_t before = at;
        while (before > 0 && parm[before - 1] == ' ') --before;
        if (before > 0 && parm[before - 1] != ';' && parm[before - 1] != '\'' && parm[before - 1] != '"' &&
            parm[before - 1] != ',')
            continue;
        size_t after = at + 3;
        while (after < parm.size() && parm[after] == ' ') ++after;
        if (after < parm.size() && parm[after] == '=') return true;
    }
    return false;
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
