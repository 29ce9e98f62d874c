/*
 * Finds out whether a connection's properties carry a password, and narrows a file's permissions
 * to its owner; neither function calls the other.
 */
#include "runtime/db/profile_secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/db/sqltext.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace rt::db {

bool holdsPassword(const Transaction& t) {
    if (!str::trim(t.DBPass).empty() || !str::trim(t.LogPass).empty()) return true;
    // The driver takes "PWD=" and "Password=" alike as the password.
    return sqltext::namesKey(t.DBParm, "PWD") || sqltext::namesKey(t.DBParm, "PASSWORD");
}

void closeProfile(const std::string& path) {
    const files::FileHandle fd = files::openRegularFile(path);
    if (!fd.valid()) return;
    struct stat st {};
    // Both calls go through the descriptor, so the file examined is the one changed: 0644 becomes
    // 0600, while 0600 is left as it is.
    if (::fstat(fd.get(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd.get(), st.st_mode & 0700);
}

}  // namespace rt::db
