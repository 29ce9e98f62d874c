#include "maintenance/dbfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "maintenance/schema.h"
#include "runtime/files.h"
#include "runtime/syserror.h"

namespace fs = std::filesystem;

namespace maintenance {

namespace {

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// Closes the connection so that the database file is whole on disk: open work is committed,
// and a journal left by an interrupted write is rolled back by one more open and close.
bool closeForCopy(rt::db::Transaction& sqlca, const std::string& file, std::string& error) {
    sqlca.disconnect();
    std::error_code ec;
    if (fs::exists(rt::db::sqliteJournal(file), ec) && sqlca.connect() == 0) sqlca.disconnect();
    if (fs::exists(rt::db::sqliteJournal(file), ec)) {
        error = "数据库的日志文件 " + rt::db::sqliteJournal(file) + " 尚在，数据库文件不完整";
        return false;
    }
    return true;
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

FileOutcome backupDatabase(rt::db::Transaction& sqlca, const std::string& folder) {
    FileOutcome out;
    const std::string live = databaseFile(sqlca, out.error);
    if (live.empty()) return out;
    if (sameFile(rt::files::folderOf(live), folder)) {
        out.error = "不能备份到数据库所在的目录 " + folder;
        return out;
    }
    const std::string target = rt::files::joinPath(folder, kDatabaseFile);
    if (sameFile(live, target)) {
        out.error = "不能备份到数据库文件自身";
        return out;
    }
    if (closeForCopy(sqlca, live, out.error))
        out.done = rt::db::copyClosedSqliteFile(live, target, systemTables(), out.error);
    reconnect(sqlca, out);
    return out;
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
    const std::string name = rt::files::nameOf(live);
    const std::string incoming = rt::files::joinPath(folder, "." + name + ".restore");
    const std::string kept = rt::files::joinPath(folder, "." + name + ".old");
    std::error_code ec;
    fs::remove(incoming, ec);
    fs::remove(rt::db::sqliteJournal(incoming), ec);
    if (!rt::db::backupSqliteFile(source, incoming, systemTables(), out.error)) return out;

    if (!closeForCopy(sqlca, live, out.error)) {
        fs::remove(incoming, ec);
        reconnect(sqlca, out);
        return out;
    }
    // The old file stays under a second name until the connection is open on the new one.
    fs::remove(kept, ec);
    bool linked = ::link(live.c_str(), kept.c_str()) == 0 || std::rename(live.c_str(), kept.c_str()) == 0;
    if (!linked || std::rename(incoming.c_str(), live.c_str()) != 0) {
        out.error = "无法替换数据库文件 " + live + ": " + rt::systemReason(errno);
        if (linked && !fs::exists(live, ec)) std::rename(kept.c_str(), live.c_str());
        fs::remove(incoming, ec);
        fs::remove(kept, ec);
        reconnect(sqlca, out);
        return out;
    }
    rt::files::setWritable(live);
    reconnect(sqlca, out);
    if (!out.connected) {
        // Back to the old database.
        out.error = "恢复后的数据库无法连接: " + out.connectError;
        std::rename(kept.c_str(), live.c_str());
        reconnect(sqlca, out);
        return out;
    }
    fs::remove(kept, ec);
    const std::string log = rt::files::joinPath(folder, "vorn11.log");
    if (fs::exists(log, ec)) {
        rt::files::setWritable(log);
        rt::files::fileDelete(log);
    }
    out.done = true;
    return out;
}

}  // namespace maintenance
