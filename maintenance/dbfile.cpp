/*
 * Copies or replaces the database file behind the shared connection, closing the connection around
 * the file work and reopening it whatever the result. A restore prepares and checks its copy
 * before anything is closed, then swaps it in and confirms the swap only once a connection opens
 * on it. In the FileOutcome, done and connected are independent: a backup may succeed and the
 * reconnect still fail.
 */
#include "maintenance/dbfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "maintenance/schema.h"
#include "runtime/files.h"
#include "runtime/placement.h"
#include "runtime/syserror.h"

namespace maintenance {

namespace {

using rt::files::sameFile;

// Closes the connection (open work is rolled back, never committed) and settles a journal left
// beside the file by SQLite's own rule.
bool closeForCopy(rt::db::Transaction& sqlca, const std::string& file, std::string& error) {
    sqlca.disconnect();
    return rt::db::settleSqliteJournal(file, error);
}

void reconnect(rt::db::Transaction& sqlca, FileOutcome& out) {
    out.connected = sqlca.connect() == 0;
    if (!out.connected) out.connectError = sqlca.SQLErrText;
}

}  // namespace

const rt::db::RequiredTables& systemTables() {
    static const rt::db::RequiredTables required = [] {
        rt::db::RequiredTables r;
        for (const TableDef& t : tables())
            if (t.group == TableGroup::Record) r.emplace_back(t.name, t.primaryKey);
        return r;
    }();
    return required;
}

std::string databaseFile(const rt::db::Transaction& sqlca, std::string& error) {
    std::string file = rt::db::sqliteFile(sqlca);
    if (file.empty()) error = "数据库不是本机上的数据库文件（" + sqlca.DBMS + "），不能备份或恢复";
    return file;
}

FileOutcome backupDatabase(rt::db::Transaction& sqlca, const std::string& folder,
                           const std::function<void()>& step) {
    FileOutcome out;
    const std::string live = databaseFile(sqlca, out.error);
    if (live.empty()) return out;
    if (sameFile(rt::files::folderOf(live), folder)) {
        out.error = "不能备份到数据库所在的目录 " + folder;
        return out;
    }
    const std::string target = rt::files::joinPath(folder, kDatabaseFile);
    // A different folder can still hold a link that leads to the live file; copying onto it would
    // overwrite the source.
    if (sameFile(live, target)) {
        out.error = "不能备份到数据库文件自身";
        return out;
    }
    sqlca.disconnect();
    out.done = rt::db::copySqliteFile(live, target, systemTables(), out.error, step);
    reconnect(sqlca, out);
    return out;
}

namespace {
std::string incomingName(const std::string& live) {
    return rt::files::joinPath(rt::files::folderOf(live), "." + rt::files::nameOf(live) + ".restore");
}
std::string keptName(const std::string& live) {
    return rt::files::joinPath(rt::files::folderOf(live), "." + rt::files::nameOf(live) + ".old");
}
}  // namespace

void tidyDatabaseFolder(const std::string& live) {
    const std::string kept = keptName(live);
    if (rt::files::entryExists(kept)) {
        // With no live file the kept one is the only copy, so it is renamed back and not deleted.
        // A new file created under the live name before this test would make the kept one be
        // removed.
        if (!rt::files::entryExists(live))
            rt::files::renameFile(kept, live);
        else
            rt::files::removeFile(kept);
    }
    rt::files::removeFile(incomingName(live));
    rt::files::removeFile(rt::db::sqliteJournal(incomingName(live)));
    rt::db::removeCopyLeftovers(rt::files::folderOf(live), rt::files::nameOf(live));
}

FileOutcome restoreDatabase(rt::db::Transaction& sqlca, const std::string& source) {
    FileOutcome out;
    const std::string live = databaseFile(sqlca, out.error);
    if (live.empty()) return out;
    if (sameFile(live, source)) {
        out.error = "不能用正在使用的数据库自身来恢复";
        return out;
    }
    const std::string folder = rt::files::folderOf(live);
    // The copy is made in the private folder and put in place by one rename over the live file.
    rt::files::StagingDir staging;
    if (!staging.ok()) {
        out.error = staging.error();
        return out;
    }
    const std::string incoming = staging.file(kDatabaseFile);
    // A refused source returns without reconnecting: the connection was never closed, and
    // connected still holds its initial true.
    if (!rt::db::backupSqliteFile(source, incoming, systemTables(), out.error)) return out;

    struct stat sb {};
    // The mask drops the file type bits and keeps the permissions: 0100440 gives 0440, and the
    // owner's write bit added below makes it 0640.
    const std::optional<mode_t> liveMode =
        rt::files::lookAt(live, sb, true) ? std::optional<mode_t>(sb.st_mode & 07777) : std::nullopt;
    // SQLite could replay a journal left under the live name into the restored file, so the swap
    // is given up when the journal cannot be settled.
    if (!closeForCopy(sqlca, live, out.error)) {
        reconnect(sqlca, out);
        return out;
    }
    // The old file comes back unless the connection opens on the new one.
    // The restored file keeps the mode the database had, writable by its owner.
    rt::files::Placement placement;
    if (liveMode)
        placement.add(incoming, live, *liveMode | S_IWUSR);
    else
        placement.addPrivate(incoming, live);
    if (std::string why; !placement.place(&why)) {
        // Drops the first line of the reason; without a line break find gives npos, npos + 1 wraps
        // to 0 and the whole text stays.
        out.error = "无法替换数据库文件 " + live + ": " + why.substr(why.find('\n') + 1);
        reconnect(sqlca, out);
        return out;
    }
    reconnect(sqlca, out);
    if (!out.connected) {
        // The message is built before the second reconnect, which can overwrite connectError;
        // withdraw comes first so that this reconnect opens the old file.
        out.error = "恢复后的数据库无法连接: " + out.connectError;
        placement.withdraw();
        reconnect(sqlca, out);
        return out;
    }
    placement.keep();
    const std::string log = rt::files::joinPath(folder, "vorn11.log");
    if (rt::files::entryExists(log)) rt::files::fileDelete(log);
    out.done = true;
    return out;
}

}  // namespace maintenance
