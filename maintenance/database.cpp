/*
 * Creates, fills, recognises and upgrades the program's database, either an SQLite file or a
 * schema on a server. The table definitions drive it: createSchema turns them into statements, and
 * loadStarterData then reads one tab-separated file per table and checks each cell against its
 * column's type. Neither opens a transaction, so their callers, createDatabase for a new file and
 * populateDatabase for an open connection, make the two one unit. upgradeSchema compares an
 * existing database with the same definitions and adds what it lacks.
 */
#include "maintenance/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <map>
#include <set>
#include <sstream>

#include "maintenance/dbfile.h"
#include "maintenance/schema.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"
#include "runtime/ui/ui.h"

namespace maintenance {

namespace fs = std::filesystem;

namespace {

// Keeps empty cells, so n tabs give n + 1 cells: a tab at the end of a line yields a last empty
// cell, and the count can be checked against the header.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> r;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            r.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    r.push_back(cur);
    return r;
}

// Runs on single cells after the line was split, which is how a text value can hold a tab or a
// line end at all. Stepping past both characters of a pair matters: two backslashes and an n give
// one backslash and an n, not a line end. An unknown pair or a lone last backslash stays as it is.
std::string unescape(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == 'n') {
                r += '\n';
                ++i;
                continue;
            }
            if (n == 't') {
                r += '\t';
                ++i;
                continue;
            }
            if (n == '\\') {
                r += '\\';
                ++i;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

// The cell as a value of its column's type; nullopt when it does not convert.
std::optional<rt::Value> cellValue(const ColumnDef& c, const std::string& text) {
    ColumnType t = c.parsedType();
    // An empty cell is a null of the column's type, for text columns too, so a starter file cannot
    // give an empty string.
    if (text.empty()) {
        switch (t.kind) {
            case ColumnType::Kind::Integer:
                return rt::Value::null(rt::Type::Integer);
            case ColumnType::Kind::Numeric:
                return rt::Value::null(rt::Type::Decimal);
            case ColumnType::Kind::Date:
                return rt::Value::null(rt::Type::Date);
            default:
                return rt::Value::null(rt::Type::String);
        }
    }
    switch (t.kind) {
        case ColumnType::Kind::Integer: {
            auto d = rt::Decimal::parse(text);
            // A fraction is refused, not rounded: "12.5" makes the whole load fail.
            if (!d || d->scale() != 0) return std::nullopt;
            return rt::Value(static_cast<long long>(d->toInt()));
        }
        case ColumnType::Kind::Numeric: {
            auto d = rt::Decimal::parse(text);
            if (!d) return std::nullopt;
            return rt::Value(*d);
        }
        case ColumnType::Kind::Date: {
            auto d = rt::Date::parse(text);
            if (!d) return std::nullopt;
            return rt::Value(*d);
        }
        default:
            return rt::Value(unescape(text));
    }
}

// The file's name without its ending names the table, and its first line names the columns, in any
// order and not necessarily all of them. Rows go in by batches, so an error in a late line can
// leave earlier batches inserted until the caller rolls back.
bool loadFile(rt::db::Backend& db, const fs::path& file, std::string& error) {
    std::string fname = file.filename().string();
    const TableDef* t = findTable(file.stem().string());
    if (!t) {
        error = fname + ": 数据库中没有表 " + file.stem().string();
        return false;
    }
    rt::files::OpenRefusal refused;
    const auto bytes = rt::files::readRegularFile(file.string(), &refused);
    if (!bytes) {
        error = fname + ": 无法读取（" + refused.why + "）";
        return false;
    }
    std::istringstream in(*bytes);
    std::string line;
    if (!std::getline(in, line)) {
        error = fname + ": 缺少标题行";
        return false;
    }
    // Files with CR LF line ends are accepted; a CR left here would become part of the last
    // column's name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<const ColumnDef*> cols;
    for (const std::string& name : splitTabs(line)) {
        const ColumnDef* c = t->column(name);
        if (!c) {
            error = fname + ": 表 " + t->name + " 没有列 " + name;
            return false;
        }
        cols.push_back(c);
    }
    std::vector<std::string> names;
    for (const ColumnDef* c : cols) names.push_back(c->name);
    // Where each statement goes to a server and back, many rows go in one.
    const int batch = std::max(1, db.batchRows());
    // The values of all waiting rows, one row after another in the order of the header: two rows
    // of three columns make six entries.
    rt::db::Params params;
    int rows = 0, firstLine = 0, lineNo = 1;
    // Sends the waiting rows and empties the buffer; with none waiting it succeeds at once. A
    // batch fails as a whole, so the message gives its range of lines, such as 2–101, and a single
    // line only when the batch held one row. On failure the buffer stays filled, and the callers
    // stop there.
    auto flush = [&] {
        if (rows == 0) return true;
        rt::db::Outcome o = db.insertRows(t->name, names, params);
        if (o.code == rt::db::kError) {
            const std::string lines = rows == 1 ? std::to_string(firstLine)
                                                : std::to_string(firstLine) + "–" + std::to_string(lineNo);
            error = fname + " 第 " + lines + " 行: " + o.errorText;
            return false;
        }
        params.clear();
        rows = 0;
        return true;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are skipped but counted, so the line numbers in messages match the file.
        if (line.empty()) continue;
        std::vector<std::string> cells = splitTabs(line);
        if (cells.size() != cols.size()) {
            error = fname + " 第 " + std::to_string(lineNo) + " 行: 应有 " + std::to_string(cols.size()) +
                    " 个值，实有 " + std::to_string(cells.size()) + " 个";
            return false;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            auto v = cellValue(*cols[i], cells[i]);
            if (!v) {
                error = fname + " 第 " + std::to_string(lineNo) + " 行: 列 " + cols[i]->name + " 的值 \"" +
                        cells[i] + "\" 不是 " + cols[i]->type;
                return false;
            }
            params.push_back(*v);
        }
        // Remembers where the batch begins, for the message of flush; the count goes up in the
        // same step.
        if (rows++ == 0) firstLine = lineNo;
        if (rows == batch && !flush()) return false;
    }
    // Sends what is left of an incomplete batch: with 250 rows and batches of 100, the loop sends
    // two and the last 50 go here.
    return flush();
}

// SQLite keeps its rollback journal beside the database under the same name with "-journal" added,
// so the two go together.
void removeDatabaseFiles(const std::string& path) {
    rt::files::removeFile(path);
    rt::files::removeFile(path + "-journal");
}

// ".vorn11.db.new-": the name a database under construction has beside its final name.
std::string newPrefix(const std::string& path) { return "." + rt::files::nameOf(path) + ".new-"; }

// What a creation killed on the way left beside `path`.
void removeStaleTemporaries(const std::string& path) {
    // Matching by prefix catches every random suffix, and a journal left beside such a file as
    // well.
    const std::string prefix = newPrefix(path), folder = rt::files::folderOf(path);
    for (const auto& e : rt::files::folderEntries(folder))
        if (e.name.rfind(prefix, 0) == 0) rt::files::removeFile(rt::files::joinPath(folder, e.name));
}

// The new name reaches the disk with the folder.
void syncFolder(const std::string& path) {
    // Syncing a file does not promise that its directory entry is on disk; that takes a sync of
    // the folder itself. A folder that cannot be opened is passed over, as the database already
    // stands under its name.
    int fd = ::open(rt::files::folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// "/opt/app" and "/opt/app/" both give "/opt/app/resources/starter/"; an empty dataDir means the
// program's default one.
std::string starterFolder(const std::string& dataDir) {
    std::string d = dataDir.empty() ? rt::defaultDataDir() : dataDir;
    if (!d.empty() && d.back() != '/') d += '/';
    return d + "resources/starter/";
}

// Stops at the first statement that fails and undoes nothing: the caller must have a transaction
// open and roll it back.
bool createSchema(rt::db::Backend& db, std::string& error, const Progress& progress) {
    const Dialect d = db.dialect();
    const auto& all = tables();
    int done = 0;
    for (const TableDef& t : all) {
        for (const std::string& sql : createStatements(t, d)) {
            rt::db::Outcome o = db.execute(sql, rt::db::Params{});
            if (o.code == rt::db::kError) {
                error = t.name + ": " + o.errorText;
                return false;
            }
        }
        // The total is one more than the number of tables, which keeps the last step for the
        // starter data: three tables report 1, 2 and 3 of 4, and populateDatabase reports the end.
        if (progress) progress(++done, static_cast<int>(all.size()) + 1);
    }
    for (const std::string& sql : serverFunctions(d)) {
        rt::db::Outcome o = db.execute(sql, rt::db::Params{});
        if (o.code == rt::db::kError) {
            error = o.errorText;
            return false;
        }
    }
    return true;
}

bool loadStarterData(rt::db::Backend& db, const std::string& folder, std::string& error) {
    if (!rt::files::isFolder(folder)) {
        error = "找不到初始数据目录 " + folder;
        return false;
    }
    std::vector<fs::path> files;
    for (const auto& e : rt::files::folderEntries(folder))
        if (e.isFile() && fs::path(e.name).extension() == ".tsv")
            files.push_back(fs::path(rt::files::joinPath(folder, e.name)));
    // The folder's listing promises no order; sorting makes the file names decide which table is
    // loaded first, the same on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files)
        if (!loadFile(db, f, error)) return false;
    return true;
}

// The new database is built under a temporary name beside `path` and put in place only when
// its starter data are committed: a kill on the way leaves no half-made file under the name.
bool createDatabase(const std::string& path, std::string* error, const std::string& dataDir) {
    std::string err;
    auto fail = [&](const std::string& e) {
        if (error) *error = e;
        return false;
    };
    // An existing entry is refused before anything is written or cleared away.
    if (rt::files::entryExists(path)) return fail("数据库文件已存在: " + path);
    removeStaleTemporaries(path);
    // Made new beside its name, the user's alone (the records carry secrecy levels).
    std::string temp;
    int fd = -1;
    static std::random_device device;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        std::string suffix;
        // Six base-36 digits from one 32-bit number, lowest digit first: 37 gives "110000". 36 to
        // the sixth is about 2.2 billion, below the 4.3 billion values of the number, so every
        // position can vary.
        for (std::uint32_t r = device(), i = 0; i < 6; ++i, r /= 36)
            suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[r % 36];
        temp = rt::files::joinPath(rt::files::folderOf(path), newPrefix(path) + suffix);
        fd = rt::files::createPrivateFile(temp);
        // Only a name already taken is worth another try; any other error would come back each
        // time, so the loop ends and the message below reports it.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail("无法建立数据库 " + path + ": " + rt::systemReason(errno));
    ::close(fd);
    auto db = rt::db::openSqlite(temp, true, err);
    bool ok = db != nullptr;
    if (ok) {
        // Tables and starter data share one transaction, so a failure in either undoes both.
        rt::db::Outcome o = db->begin();
        if (o.code == rt::db::kError) {
            err = o.errorText;
            ok = false;
        }
    }
    if (ok) ok = createSchema(*db, err);
    if (ok) ok = loadStarterData(*db, starterFolder(dataDir), err);
    if (ok) {
        rt::db::Outcome o = db->commit();
        if (o.code == rt::db::kError) {
            err = o.errorText;
            ok = false;
        }
    }
    if (!ok && db) db->rollback();
    // The connection must be closed before the file gets its final name, so that nothing is still
    // being written under the temporary one.
    db.reset();
    // Put in place without replacing a file that appeared meanwhile.
    if (ok && !rt::files::linkFile(temp, path, &err)) {
        // The name was free at the start, so another process must have made the file meanwhile;
        // that file is kept and the new one dropped.
        if (errno == EEXIST) err = "数据库文件已存在";
        ok = false;
    }
    // Runs on success too: by then the data are reachable under the final name, and only the
    // temporary name goes.
    removeDatabaseFiles(temp);
    if (!ok) return fail("无法建立数据库 " + path + ": " + err);
    syncFolder(path);
    return true;
}

bool populateDatabase(rt::db::Transaction& sqlca, std::string* error, const std::string& dataDir,
                      const Progress& progress) {
    std::string err;
    rt::db::Backend* db = sqlca.backend();
    bool ok = db != nullptr;
    if (!ok) err = "数据库未连接";
    // A transaction already open belongs to the caller: the work joins it, and committing or
    // rolling back is left to the caller, even on failure.
    bool own = ok && !db->inTransaction();
    if (own && db->begin().code == rt::db::kError) {
        ok = false;
        err = "无法开始事务";
    }
    if (ok) ok = createSchema(*db, err, progress) && loadStarterData(*db, starterFolder(dataDir), err);
    // Reported before the commit, so a full bar does not yet mean the data are kept.
    if (ok && progress) progress(1, 1);
    if (own) {
        if (ok) {
            rt::db::Outcome o = db->commit();
            if (o.code == rt::db::kError) {
                ok = false;
                err = o.errorText;
                db->rollback();
            }
        } else {
            db->rollback();
        }
    }
    if (!ok && error) *error = err;
    return ok;
}

// Asks for each expected column by name. The condition 1 = 0 returns no rows, but the database
// still has to resolve every name, so a missing column fails the test just as a missing table
// does. The first failure ends the check.
bool isSystemDatabase(rt::db::Transaction& sqlca, std::string* why) {
    for (const auto& [table, columns] : systemTables()) {
        std::string sql = "SELECT ";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
        sql += " FROM " + table + " WHERE 1 = 0";
        if (!sqlca.open(sql)) {
            if (why) *why = "不是本系统的数据库（缺少表 " + table + "）";
            return false;
        }
    }
    return true;
}

bool isEmptyServerDatabase(rt::db::Transaction& sqlca) {
    if (sqlca.dialect() == Dialect::SQLite) return false;
    rt::Value n;
    if (sqlca.selectInto(
            "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()", {&n}) !=
        rt::db::kOk)
        return false;
    return !n.isNull() && n.toInteger() == 0;
}

bool fillServerDatabase(rt::db::Transaction& sqlca, std::string* error, const std::string& dataDir) {
    // Progress is shown once the work has taken more than a second.
    const auto start = std::chrono::steady_clock::now();
    bool shown = false;
    // Called after each table and once at the end, so the first report comes with the first call
    // past one second. From then on shown lets each call through, and a quick fill shows nothing.
    auto progress = [&](int done, int total) {
        if (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) return;
        shown = true;
        rt::ui::ui().showProgress("正在建立数据库结构和初始数据……", done, total);
        rt::ui::ui().yield();
    };
    const bool ok = populateDatabase(sqlca, error, dataDir, progress);
    // Reached on failure too, so the progress display does not stay up behind an error message.
    if (shown) rt::ui::ui().hideProgress();
    return ok;
}

namespace {
// The names of the indexes the database holds, lower case, each with its definition where the
// database tells it; nullopt when it cannot tell.
std::optional<std::map<std::string, std::string>> presentIndexes(rt::db::Transaction& sqlca) {
    // Both queries give two columns so that one loop can read them; SQLite's second is an empty
    // text, as its definitions are not needed.
    auto cur = sqlca.open(sqlca.dialect() == Dialect::PostgreSQL
                              ? "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema()"
                              : "SELECT name, '' FROM sqlite_master WHERE type = 'index'");
    if (!cur) return std::nullopt;
    std::map<std::string, std::string> names;
    std::vector<rt::Value> row;
    while (cur->fetch(row) == rt::db::kOk)
        if (row.size() > 1 && !row[0].isNull())
            names[rt::str::lower(row[0].toString())] = row[1].isNull() ? "" : row[1].toString();
    // The loop ends the same way for the last row and for an error. A list cut short would make
    // existing indexes look missing, so it is given up whole.
    if (cur.failed()) return std::nullopt;
    return names;
}

// A server's index made before its columns were kept in the file's order of nulls: the order
// the commands ask for cannot be read from it.
bool nullsOrderedApart(const std::string& definition, Dialect d) {
    // PostgreSQL sorts nulls last in an ascending index unless told otherwise, and its definition
    // text then does not mention nulls. SQLite puts them first by itself, so its indexes are not
    // remade.
    return d == Dialect::PostgreSQL && definition.find("NULLS FIRST") == std::string::npos;
}
}  // namespace

// Only adds: missing tables, columns and indexes. Existing columns keep their type, and surplus
// ones stay. Table and column changes must all succeed together, while index changes are tried one
// by one afterwards and do not affect the result.
bool upgradeSchema(rt::db::Transaction& sqlca, std::string* error) {
    std::vector<std::string> statements, indexes;
    const Dialect d = sqlca.dialect();
    // Without a list of indexes the upgrade still runs, but the indexes of existing tables are
    // left as they are.
    const auto present = presentIndexes(sqlca);
    for (const TableDef& t : tables()) {
        // Reads no rows, only the column names. A table that cannot be opened is taken as missing
        // and gets its full set of creation statements, so the column comparison is skipped for
        // it.
        auto probe = sqlca.open("SELECT * FROM " + t.name + " WHERE 1 = 0");
        if (!probe) {
            for (const std::string& sql : createStatements(t, d)) statements.push_back(sql);
            continue;
        }
        if (present)
            for (const IndexDef& ix : t.indexes) {
                // Three cases: an index present in the right order is left alone, a missing one
                // gets a CREATE, and one with the other order of nulls gets a DROP directly
                // followed by its CREATE. makeIndexes relies on those two standing side by side.
                const auto held = present->find(rt::str::lower(ix.name));
                if (held != present->end() && !nullsOrderedApart(held->second, d)) continue;
                if (held != present->end()) indexes.push_back("DROP INDEX " + ix.name);
                indexes.push_back(createIndexSql(t, ix, d));
            }
        // Hides the index list of the same name: from here to the end of the loop, present means
        // the table's columns, in lower case.
        std::set<std::string> present;
        for (int i = 0; i < probe->columnCount(); ++i) present.insert(rt::str::lower(probe->columnName(i)));
        probe.reset();
        // An added column lands at the end of the table, whatever its place in the definition, so
        // the order of columns can differ between a new and an upgraded database.
        for (const ColumnDef& c : t.columns)
            if (!present.count(rt::str::lower(c.name)))
                statements.push_back("ALTER TABLE " + t.name + " ADD COLUMN " + c.name + " " +
                                     columnTypeSql(c, d));
    }
    // An index added since is made after the tables and columns, each on its own: one that the
    // database cannot take (a file that cannot be written) leaves the commands slower, not
    // different.
    // One made again goes with its DROP in one unit: it is either the old index or the new.
    auto makeIndexes = [&] {
        for (size_t i = 0; i < indexes.size(); ++i) {
            // For DROP a, CREATE a, CREATE b, the first round runs both statements on a and moves
            // i past the second; the next round takes b alone.
            const bool remade = indexes[i].rfind("DROP INDEX ", 0) == 0 && i + 1 < indexes.size();
            if (sqlca.begin() != rt::db::kOk) return;
            bool ok = sqlca.execute(indexes[i]) != rt::db::kError;
            if (remade) ok = ok && sqlca.execute(indexes[++i]) != rt::db::kError;
            // A failed index is undone and the loop goes on with the next; only a transaction that
            // cannot begin ends the work.
            if (!ok || sqlca.commit() != rt::db::kOk) sqlca.rollback();
        }
    };
    // With no tables or columns to add, the result is success whatever becomes of the indexes.
    if (statements.empty()) {
        makeIndexes();
        return true;
    }
    std::string err;
    bool ok = sqlca.begin() == rt::db::kOk;
    for (size_t i = 0; ok && i < statements.size(); ++i) {
        ok = sqlca.execute(statements[i]) != rt::db::kError;
        // Taken at once, while SQLErrText still belongs to the failed statement; the rollback
        // below could replace it.
        if (!ok) err = statements[i] + ": " + sqlca.SQLErrText;
    }
    if (ok && sqlca.commit() != rt::db::kOk) {
        ok = false;
        err = sqlca.SQLErrText;
    }
    if (!ok) {
        // Covers a transaction that could not begin, where no statement has set a message yet.
        if (err.empty()) err = sqlca.SQLErrText;
        if (sqlca.inTransaction()) sqlca.rollback();
        if (error) *error = err;
        return false;
    }
    // Comes after the commit because an index may name a column that has only just been added.
    makeIndexes();
    return true;
}

// appFolder and the file name are joined without adding a separator. An existing entry is only
// checked, never replaced: a damaged file gives an error, not a fresh database in its place.
bool ensureDatabase(const std::string& appFolder, std::string* error, const std::string& dataDir) {
    std::string path = appFolder + kDatabaseFile;
    if (rt::files::entryExists(path)) {
        // A file that is no whole database is not taken for one.
        std::string why;
        if (!rt::db::isDatabaseFile(path, why)) {
            if (error) *error = why;
            return false;
        }
        return true;
    }
    return createDatabase(path, error, dataDir);
}

}  // namespace maintenance
