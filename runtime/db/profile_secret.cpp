#include "runtime/db/profile_secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/files.h"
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
    const files::FileHandle fd = files::openRegularFile(path);
    if (!fd.valid()) return;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd.get(), st.st_mode & 0700);
}

}  // namespace rt::db
