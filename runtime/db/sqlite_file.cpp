/*
 * Works on SQLite databases as files: resolves their path, turns down missing, empty or foreign
 * ones, verifies their content, copies them and clears a leftover journal. SQLite handles are
 * opened through openDb, which first looks at the journal files beside the database.
 * copySqliteFile copies raw bytes under a read lock into a staged file and then puts it in place,
 * while backupSqliteFile lets SQLite's backup API write straight to the target. Both run
 * checkSqliteFile on the result and delete a copy that fails. The checks and copies report failure
 * as false with a message in `error`.
 */
#include "runtime/db/sqlite_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/db/sqltext.h"
#include "runtime/files.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"

namespace rt::db {

namespace {

// An SQLite handle closed when it goes.
struct Db {
    sqlite3* db = nullptr;
    ~Db() {
        if (db) sqlite3_close_v2(db);
    }
    // A failed open usually still leaves a handle that holds the reason; after an open, a null db
    // means SQLite could not allocate one.
    std::string message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

// The side files are looked at before SQLite opens the database, because SQLite may apply a
// journal as soon as it first reads the file.
bool openDb(Db& d, const std::string& path, int flags, std::string& error) {
    if (const std::string foreign = foreignJournalFile(path); !foreign.empty()) {
        error = "无法打开数据库 " + path + ": " + foreign;
        return false;
    }
    if (sqlite3_open_v2(path.c_str(), &d.db, flags, heldFolderVfs()) == SQLITE_OK) {
        sqlite3_extended_result_codes(d.db, 0);
        return true;
    }
    error = "无法打开数据库 " + path + ": " + d.message();
    return false;
}

// The file a database is read from, opened once by the file layer (SQLite follows a link to the
// database: so does this open).
files::FileHandle openDatabaseFile(const std::string& path) {
    return files::openRegularFile(path, nullptr, false, true);
}

// A file shorter than 16 bytes fails on the length alone, so memcmp sees only a full header.
bool hasSqliteHeader(int fd) {
    static const char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    char head[16] = {};
    return ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
           std::memcmp(head, kMagic, sizeof head) == 0;
}

// Results are ignored, as the caller already has an error to report. The journal goes too: left
// behind, it could be applied to a later database of the same name.
void removeQuietly(const std::string& path) {
    files::removeFile(path);
    files::removeFile(sqliteJournal(path));
}

// Reads errno as it stands, so call it before anything else that may change it.
std::string systemError() { return rt::systemReason(errno); }

// Copies the bytes of `from`, open at `in`, into the open descriptor, `step` after each part;
// flushes them to disk.
bool copyBytes(const std::string& from, int in, int fd, long long& written, std::string& error,
               const std::function<void()>& step) {
    std::vector<char> buf(1 << 16);
    written = 0;
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "读取 " + from + " 失败: " + systemError();
            ok = false;
            break;
        }
        // write may take less than it is given: if 40000 of 65536 bytes are accepted, the next
        // round asks for the remaining 25536.
        for (ssize_t off = 0; off < n;) {
            ssize_t m = ::write(fd, buf.data() + off, static_cast<size_t>(n - off));
            if (m < 0) {
                if (errno == EINTR) continue;
                error = "写入备份文件失败: " + systemError();
                ok = false;
                // This leaves the inner loop only; the test of ok after it ends the copy.
                break;
            }
            off += m;
            written += m;
        }
        if (!ok) break;
        if (step) step();
    }
    // EINVAL means the descriptor does not support syncing, which is not counted as a failed copy.
    // Other errors are, since data may not have reached the disk.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
        error = "写入备份文件失败: " + systemError();
        ok = false;
    }
    return ok;
}

}  // namespace

std::string sqliteFile(const Transaction& t) {
    if (str::upper(sqltext::trim(t.DBMS)) != "SQLITE") return {};
    std::string path = sqltext::trim(t.Database);
    if (path.empty()) return {};
    // A relative path is appended as it is, so baseFolder has to end in a slash: "/data/" and
    // "app.db" give "/data/app.db".
    if (path.front() != '/') path = t.baseFolder + path;
    return path;
}

std::string sqliteJournal(const std::string& dbFile) { return dbFile + "-journal"; }

// An empty result means none of the three was objected to; the first objection ends the search.
// Rollback mode uses -journal, WAL mode the other two.
std::string foreignJournalFile(const std::string& dbFile) {
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        const std::string file = dbFile + side;
        if (std::string why = files::notOwnFile(file); !why.empty())
            return "数据库的日志文件 " + file + " " + why;
    }
    return {};
}

std::string noDatabaseFile(const std::string& path) {
    if (struct stat st{}; files::lookAt(path, st, true) && S_ISREG(st.st_mode)) return {};
    // An empty answer here is taken to mean that nothing exists at the path; otherwise the message
    // says what stands there instead of a regular file.
    const std::string what = files::notRegularFile(files::heldPath(path));
    return what.empty() ? "数据库文件不存在: " + path : "数据库文件 " + path + " " + what;
}

namespace {
// Whether the file open at fd, named path, can be a whole SQLite database.
bool isDatabaseAt(int fd, const std::string& path, std::string& error) {
    struct stat sb {};
    char head[16] = {};
    const bool sized = ::fstat(fd, &sb) == 0;
    // pread leaves the offset at the start, which copySqliteFile relies on when it later copies
    // from this same descriptor. An empty file or a failed fstat skips the read with got at 0: the
    // first has its own message below, the second ends at the header test.
    const ssize_t got = sized && sb.st_size > 0 ? ::pread(fd, head, sizeof head, 0) : 0;
    // Kept now, because building a message may change errno.
    const int readErrno = errno;
    if (sized && sb.st_size == 0) {
        error = "数据库文件 " + path + " 是空文件（0 字节），不是完整的数据库";
        return false;
    }
    if (got < 0) {
        error = "无法读取数据库文件 " + path + ": " + rt::systemReason(readErrno);
        return false;
    }
    static const char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    if (got != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kMagic, sizeof head) != 0) {
        error = path + " 不是数据库文件";
        return false;
    }
    return true;
}
}  // namespace

namespace {
// The file at path opened once, when it can be a whole SQLite database; invalid with the reason.
files::FileHandle openWholeDatabase(const std::string& path, std::string& error) {
    // The assignment also clears an old message when the path passes.
    if (error = noDatabaseFile(path); !error.empty()) return {};
    files::OpenRefusal refused;
    files::FileHandle fd = files::openRegularFile(path, &refused, false, true);
    if (!fd.valid()) {
        error = "无法读取数据库文件 " + path + ": " + refused.why;
        return {};
    }
    if (!isDatabaseAt(fd.get(), path, error)) return {};
    return fd;
}
}  // namespace

bool isDatabaseFile(const std::string& path, std::string& error) {
    // Looks at the size and header only; damage further inside is found by checkSqliteFile, not
    // here.
    return openWholeDatabase(path, error).valid();
}

bool checkSqliteFile(const std::string& path, const RequiredTables& required, std::string& error) {
    const files::FileHandle fd = openDatabaseFile(path);
    if (!fd.valid()) {
        error = "文件不存在: " + path;
        return false;
    }
    // Tested before SQLite sees the file, because SQLite accepts a zero-byte file as a valid empty
    // database.
    if (!hasSqliteHeader(fd.get())) {
        error = path + " 不是数据库文件";
        return false;
    }
    Db d;
    if (!openDb(d, path, SQLITE_OPEN_READONLY, error)) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d.db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
        error = path + ": " + d.message();
        return false;
    }
    // integrity_check gives the single row "ok" for a sound database and otherwise rows describing
    // problems, of which the first is reported.
    int rc = sqlite3_step(st);
    std::string verdict = rc == SQLITE_ROW && sqlite3_column_text(st, 0)
                              ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                              : "";
    // Must be read before the statement is finalized, while the handle still holds the step's
    // error.
    if (rc != SQLITE_ROW) verdict = d.message();
    sqlite3_finalize(st);
    if (verdict != "ok") {
        error = path + " 已损坏: " + verdict;
        return false;
    }
    // Preparing is enough to make SQLite resolve the names, so nothing is run. Table t with
    // columns id and name gives "SELECT id, name FROM t WHERE 1 = 0"; without columns, "SELECT 1"
    // tests the table alone. Names go in unquoted and must be valid SQL as they stand.
    for (const auto& [table, columns] : required) {
        std::string sql = "SELECT ";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
        if (columns.empty()) sql += "1";
        sql += " FROM " + table + " WHERE 1 = 0";
        st = nullptr;
        if (sqlite3_prepare_v2(d.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            error = path + " 不是本系统的数据库 (表 " + table + "): " + d.message();
            sqlite3_finalize(st);
            return false;
        }
        sqlite3_finalize(st);
    }
    return true;
}

void removeCopyLeftovers(const std::string& folder, const std::string& name) {
    // For "a.db" the prefix is ".a.db.tmp-", and exactly six more characters must follow:
    // ".a.db.tmp-x1Y2z3" is removed, ".a.db.tmp-x1" stays.
    const std::string prefix = "." + name + ".tmp-";
    for (const auto& e : files::folderEntries(folder))
        if (e.name.rfind(prefix, 0) == 0 && e.name.size() == prefix.size() + 6)
            files::removeFile(files::joinPath(folder, e.name));
}

bool copySqliteFile(const std::string& from, const std::string& to, const RequiredTables& required,
                    std::string& error, const std::function<void()>& step) {
    // The bytes copied are those of the file checked: it is opened once.
    const files::FileHandle in = openWholeDatabase(from, error);
    if (!in.valid()) return false;
    // Declared after `in`, so it is destroyed first. Closing a descriptor drops the process's
    // POSIX locks on that file, so `in` must not close while SQLite's read lock is needed.
    Db src;
    // Read-write comes first because a read-only handle cannot roll back the journal of an
    // interrupted transaction. If that fails, only the outcome of the read-only try is reported.
    if (!openDb(src, from, SQLITE_OPEN_READWRITE, error)) {
        error.clear();
        if (!openDb(src, from, SQLITE_OPEN_READONLY, error)) return false;
    }
    // Waits up to five seconds for another program's lock. BEGIN alone takes none; the SELECT
    // after it obtains the read lock.
    sqlite3_busy_timeout(src.db, 5000);
    // The read lock: no writer changes the file while it is copied.
    if (sqlite3_exec(src.db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        error = "无法读取数据库 " + from + ": " + src.message();
        return false;
    }
    const std::string folder = files::folderOf(to);
    removeCopyLeftovers(folder, files::nameOf(to));
    // Staged in the private folder, readable by the user alone, then put in place.
    std::string temp;
    int fd = files::createStagedFile(files::nameOf(to), temp);
    if (fd < 0) {
        error = "无法建立临时文件: " + systemError();
        return false;
    }
    long long written = 0;
    bool ok = copyBytes(from, in.get(), fd, written, error, step);
    struct stat source {
    }, copy{};
    // Measured while both descriptors are open and the read lock is still held.
    const bool sized = ::fstat(in.get(), &source) == 0 && ::fstat(fd, &copy) == 0;
    // Some file systems report a failed write only at close. The close happens in either case, but
    // an earlier error keeps its message.
    if (::close(fd) != 0 && ok) {
        error = "写入备份文件失败: " + systemError();
        ok = false;
    }
    if (ok) {
        if (!sized || source.st_size != written || copy.st_size != source.st_size) {
            error = "备份文件的大小与数据库不符";
            ok = false;
        }
    }
    // Ends the read lock on the failure path as well; the source is no longer needed.
    sqlite3_exec(src.db, "COMMIT", nullptr, nullptr, nullptr);
    // The staged file is checked before placement, so a bad copy does not replace an existing
    // backup.
    if (ok) ok = checkSqliteFile(temp, required, error);
    if (ok) {
        // A backup is the user's alone, also where it replaces an older one.
        files::Placement placement;
        placement.add(temp, to, 0600);
        if (std::string why; !placement.place(&why)) {
            // Keeps what follows the first line break: "a\nb" gives "b". Without a break, npos + 1
            // wraps to 0 and the whole text stays.
            error = "无法写入 " + to + ": " + why.substr(why.find('\n') + 1);
            ok = false;
        }
    }
    if (!ok) removeQuietly(temp);
    return ok;
}

bool settleSqliteJournal(const std::string& file, std::string& error) {
    const std::string journal = sqliteJournal(file);
    if (!files::entryExists(journal)) return true;
    // Opened for writing so that SQLite can itself roll back an interrupted transaction from the
    // journal before anything is deleted.
    Db d;
    if (!openDb(d, file, SQLITE_OPEN_READWRITE, error)) return false;
    sqlite3_busy_timeout(d.db, 5000);
    if (sqlite3_exec(d.db, "BEGIN IMMEDIATE; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        error = "无法处理数据库的日志文件 " + journal + ": " + d.message();
        return false;
    }
    // Under the write lock a journal still there is one SQLite does not apply.
    bool ok = !files::entryExists(journal) || files::removeFile(journal);
    if (!ok) error = "无法删除数据库的日志文件 " + journal + ": " + systemError();
    // Nothing was changed, so this just gives up the write lock. It follows the removal, as
    // another writer could otherwise have started a journal of its own under that name.
    sqlite3_exec(d.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

bool backupSqliteFile(const std::string& from, const std::string& to, const RequiredTables& required,
                      std::string& error) {
    // Refusing an existing target also means that the cleanup of a failed backup does not delete
    // an earlier one.
    if (files::entryExists(to)) {
        error = "文件已存在: " + to;
        return false;
    }
    const files::FileHandle in = openDatabaseFile(from);
    if (!in.valid()) {
        error = "文件不存在: " + from;
        return false;
    }
    if (!hasSqliteHeader(in.get())) {
        error = from + " 不是数据库文件";
        return false;
    }
    bool ok = false;
    {
        // This scope closes both handles before the target is opened again for checking or
        // removed.
        Db src, dst;
        if (openDb(src, from, SQLITE_OPEN_READONLY, error) &&
            openDb(dst, to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error)) {
            sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
            if (!b) {
                error = dst.message();
            } else {
                // -1 copies all pages in one step, and full success is SQLITE_DONE, not SQLITE_OK.
                int rc = sqlite3_backup_step(b, -1);
                // Comes before the error codes are read, because finishing records the backup's
                // error on the destination handle.
                sqlite3_backup_finish(b);
                ok = rc == SQLITE_DONE;
                if (!ok) {
                    int srcCode = sqlite3_errcode(src.db), dstCode = sqlite3_errcode(dst.db);
                    // The destination's reason is preferred, then the source's; if neither handle
                    // holds an error, the general text for rc is used.
                    std::string why = dstCode != SQLITE_OK   ? dst.message()
                                      : srcCode != SQLITE_OK ? src.message()
                                                             : sqlite3_errstr(rc);
                    error = "复制数据库失败: " + why;
                }
            }
        }
    }
    if (ok) ok = checkSqliteFile(to, required, error);
    if (!ok) removeQuietly(to);
    return ok;
}

}  // namespace rt::db
