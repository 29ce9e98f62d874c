// The embedded SQLite backend.
//
// Binding: strings as text, integers as int64, numbers as double, booleans as 0/1, dates as
// "yyyy-mm-dd" and date-times as "yyyy-mm-dd hh:mm:ss" text. A decimal is bound as its plain
// text ("12.50"): a column declared numeric/decimal (NUMERIC affinity) stores it as a number,
// so it compares and sums numerically, while a text column keeps the exact digits. No digit is
// ever lost to a binary floating-point conversion on the way in.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <unordered_map>

#include "runtime/db/connection.h"
#include "runtime/db/sqlite_file.h"
#include "runtime/db/sqltext.h"
#include "runtime/files.h"
#include "runtime/placement.h"

namespace rt::db {

namespace {

struct Handle {
    sqlite3* db = nullptr;
    ~Handle() {
        // Deferred close: statements still held by cursors keep the handle alive until
        // they are finalized.
        if (db) sqlite3_close_v2(db);
    }
};

// The database's message, after the reason in Chinese for the failures a person can act on.
std::string message(sqlite3* db) {
    if (!db) return "内存不足";
    const std::string m = sqlite3_errmsg(db);
    const char* reason = nullptr;
    switch (sqlite3_errcode(db) & 0xff) {
        case SQLITE_READONLY:
            reason = "数据库文件只读，不能写入";
            break;
        case SQLITE_CANTOPEN:
            reason = "无法打开数据库文件或其日志文件";
            break;
        case SQLITE_FULL:
            reason = "磁盘已满";
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            reason = "数据库正被其他程序使用";
            break;
        case SQLITE_IOERR:
            reason = "读写数据库文件出错";
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            reason = "数据库文件已损坏";
            break;
        case SQLITE_CONSTRAINT:
            // The database's own words name tables and columns: the person gets the reason only.
            switch (sqlite3_extended_errcode(db)) {
                case SQLITE_CONSTRAINT_UNIQUE:
                case SQLITE_CONSTRAINT_PRIMARYKEY:
                    return "与已有的记录重复";
                case SQLITE_CONSTRAINT_NOTNULL:
                    return "缺少必须填写的内容";
                case SQLITE_CONSTRAINT_FOREIGNKEY:
                    return "所关联的记录不存在";
                case SQLITE_CONSTRAINT_CHECK:
                    return "数据不符合要求";
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return reason ? std::string(reason) + "（" + m + "）" : m;
}

int bindValue(sqlite3_stmt* st, int idx, const Value& v) {
    if (v.isNull()) return sqlite3_bind_null(st, idx);
    switch (v.type()) {
        case Type::Integer:
            return sqlite3_bind_int64(st, idx, v.toInteger());
        case Type::Number:
            return sqlite3_bind_double(st, idx, v.toNumber());
        case Type::Boolean:
            return sqlite3_bind_int(st, idx, v.toBool() ? 1 : 0);
        case Type::String: {
            const std::string& s = v.textRef();
            return sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        case Type::Decimal:
        case Type::Date:
        case Type::DateTime: {
            std::string s = v.toString();
            return sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
    }
    return SQLITE_MISUSE;
}

Value columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return Value(static_cast<long long>(sqlite3_column_int64(st, i)));
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(st, i));
        case SQLITE_NULL:
            return Value();
        case SQLITE_BLOB: {
            const void* p = sqlite3_column_blob(st, i);
            int n = sqlite3_column_bytes(st, i);
            return Value(std::string(static_cast<const char*>(p), p ? n : 0));
        }
        default: {
            const unsigned char* p = sqlite3_column_text(st, i);
            int n = sqlite3_column_bytes(st, i);
            return Value(std::string(reinterpret_cast<const char*>(p), p ? n : 0));
        }
    }
}

// Binds positional parameters starting at `next`; advances `next` by the statement's count.
bool bindPositional(sqlite3* db, sqlite3_stmt* st, const Params& params, size_t& next, std::string& err) {
    int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        if (next >= params.size()) {
            err = "SQL 参数个数不符: 语句需要更多参数";
            return false;
        }
        if (bindValue(st, i, params[next++]) != SQLITE_OK) {
            err = message(db);
            return false;
        }
    }
    return true;
}

bool bindNamed(sqlite3* db, sqlite3_stmt* st, const NamedParams& params, std::string& err) {
    int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        const char* name = sqlite3_bind_parameter_name(st, i);
        if (!name || name[0] == '?') {
            err = "SQL 参数没有名称 (应为 :name)";
            return false;
        }
        auto it = params.find(name + 1);
        if (it == params.end()) it = params.find(name);
        if (it == params.end()) {
            err = std::string("缺少 SQL 参数: ") + (name + 1);
            return false;
        }
        if (bindValue(st, i, it->second) != SQLITE_OK) {
            err = message(db);
            return false;
        }
    }
    return true;
}

// Statements of queries kept prepared by their text once their cursor is done, so that a view
// retrieved record by record parses its statement once.
class QueryPool {
public:
    sqlite3_stmt* take(const std::string& sql) {
        auto it = idle_.find(sql);
        if (it == idle_.end()) return nullptr;
        sqlite3_stmt* st = it->second;
        idle_.erase(it);
        return st;
    }
    void give(const std::string& sql, sqlite3_stmt* st) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (closed_) {
            sqlite3_finalize(st);
            return;
        }
        if (idle_.size() >= kSize) clear();
        idle_.emplace(sql, st);
    }
    // The connection goes: every statement held is finalized, and those given back later too.
    void close() {
        clear();
        closed_ = true;
    }

    void clear() {
        for (auto& [text, st] : idle_) sqlite3_finalize(st);
        idle_.clear();
    }

private:
    static constexpr std::size_t kSize = 32;
    std::unordered_multimap<std::string, sqlite3_stmt*> idle_;
    bool closed_ = false;
};

class SqliteCursor : public Cursor {
public:
    SqliteCursor(std::shared_ptr<Handle> h, std::shared_ptr<QueryPool> pool, std::string sql,
                 sqlite3_stmt* st)
        : h_(std::move(h)), pool_(std::move(pool)), sql_(std::move(sql)), st_(st) {}
    ~SqliteCursor() override { pool_->give(sql_, st_); }

    int columnCount() const override { return sqlite3_column_count(st_); }
    std::string columnName(int i) const override {
        const char* n = sqlite3_column_name(st_, i);
        return n ? n : "";
    }
    using Cursor::fetch;
    int fetch(std::vector<Value>& row) override {
        if (done_) return kNotFound;
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) {
            int n = columnCount();
            row.resize(n);
            for (int i = 0; i < n; ++i) row[i] = columnValue(st_, i);
            return kOk;
        }
        return finish(rc);
    }
    int fetch(ColumnSink& sink) override {
        if (done_) return kNotFound;
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) {
            const int n = columnCount();
            const auto& textOnly = sink.textColumns;
            for (int i = 0; i < n; ++i) {
                if (static_cast<std::size_t>(i) < textOnly.size() && textOnly[i]) {
                    const unsigned char* p = sqlite3_column_text(st_, i);
                    if (!p) {
                        sink.null(i);
                        continue;
                    }
                    sink.text(
                        i, std::string_view(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st_, i)));
                    continue;
                }
                switch (sqlite3_column_type(st_, i)) {
                    case SQLITE_INTEGER:
                        sink.integer(i, sqlite3_column_int64(st_, i));
                        break;
                    case SQLITE_FLOAT:
                        sink.number(i, sqlite3_column_double(st_, i));
                        break;
                    case SQLITE_NULL:
                        sink.null(i);
                        break;
                    case SQLITE_BLOB: {
                        const void* p = sqlite3_column_blob(st_, i);
                        const int len = sqlite3_column_bytes(st_, i);
                        sink.text(i, std::string_view(static_cast<const char*>(p), p ? len : 0));
                        break;
                    }
                    default: {
                        const unsigned char* p = sqlite3_column_text(st_, i);
                        const int len = sqlite3_column_bytes(st_, i);
                        sink.text(i, std::string_view(reinterpret_cast<const char*>(p), p ? len : 0));
                    }
                }
            }
            return kOk;
        }
        return finish(rc);
    }
    std::string errorText() const override { return err_; }

private:
    int finish(int rc) {
        done_ = true;
        if (rc == SQLITE_DONE) {
            sqlite3_reset(st_);  // release the read lock at once
            return kNotFound;
        }
        err_ = message(h_->db);
        sqlite3_reset(st_);
        return kError;
    }
    std::shared_ptr<Handle> h_;
    std::shared_ptr<QueryPool> pool_;
    std::string sql_;
    sqlite3_stmt* st_;
    bool done_ = false;
    std::string err_;
};

class SqliteBackend : public Backend {
public:
    explicit SqliteBackend(std::shared_ptr<Handle> h) : h_(std::move(h)) {}
    ~SqliteBackend() override {
        clearCache();
        pool_->close();
    }

    Outcome execute(const std::string& sql, const Params& params) override {
        size_t next = 0;
        Outcome o = run(sql, [&](sqlite3_stmt* st, std::string& err) {
            return bindPositional(h_->db, st, params, next, err);
        });
        if (o.code != kError && next != params.size()) {
            o.code = kError;
            o.errorText = "SQL 参数个数不符: 参数多于语句所需";
        }
        return o;
    }
    Outcome execute(const std::string& sql, const NamedParams& params) override {
        return run(sql,
                   [&](sqlite3_stmt* st, std::string& err) { return bindNamed(h_->db, st, params, err); });
    }
    // One statement, prepared once, stepped for each row; all the rows or none, as one statement
    // of many rows.
    Outcome insertRows(const std::string& table, const std::vector<std::string>& columns,
                       const Params& values) override {
        const size_t width = columns.size();
        if (width == 0 || values.size() % width != 0) return Backend::insertRows(table, columns, values);
        std::string sql = "INSERT INTO " + table + " (", marks;
        for (size_t c = 0; c < width; ++c) {
            sql += (c ? ", " : "") + columns[c];
            marks += c ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        const bool several = values.size() > width, inUnit = inTransaction();
        if (several) {
            Outcome o = inUnit ? execute("SAVEPOINT insert_rows", Params{}) : begin();
            if (o.code == kError) return o;
        }
        Outcome all;
        for (size_t at = 0; at < values.size() && all.code != kError; at += width) {
            size_t next = at;
            Outcome o = run(sql, [&](sqlite3_stmt* st, std::string& err) {
                return bindPositional(h_->db, st, values, next, err);
            });
            if (o.code == kError) all = o;
            all.rowCount += o.rowCount;
        }
        if (!several) return all;
        if (all.code == kError) {
            if (inUnit)
                execute("ROLLBACK TO insert_rows", Params{}), execute("RELEASE insert_rows", Params{});
            else
                rollback();
            all.rowCount = 0;
            return all;
        }
        Outcome o = inUnit ? execute("RELEASE insert_rows", Params{}) : commit();
        return o.code == kError ? o : all;
    }

    std::unique_ptr<Cursor> query(const std::string& sql, const Params& params, Outcome& out) override {
        sqlite3_stmt* st = prepareQuery(sql, out);
        if (!st) return nullptr;
        size_t next = 0;
        if (!bindPositional(h_->db, st, params, next, out.errorText) || next != params.size()) {
            if (out.errorText.empty()) out.errorText = "SQL 参数个数不符: 参数多于语句所需";
            out.code = kError;
            pool_->give(sql, st);
            return nullptr;
        }
        return std::make_unique<SqliteCursor>(h_, pool_, sql, st);
    }
    std::unique_ptr<Cursor> query(const std::string& sql, const NamedParams& params, Outcome& out) override {
        sqlite3_stmt* st = prepareQuery(sql, out);
        if (!st) return nullptr;
        if (!bindNamed(h_->db, st, params, out.errorText)) {
            out.code = kError;
            pool_->give(sql, st);
            return nullptr;
        }
        return std::make_unique<SqliteCursor>(h_, pool_, sql, st);
    }

    bool inTransaction() const override { return sqlite3_get_autocommit(h_->db) == 0; }
    // A file SQLite opened read-only, or a folder where no journal can be made.
    bool readOnly() const override {
        if (sqlite3_db_readonly(h_->db, "main") == 1) return true;
        const char* file = sqlite3_db_filename(h_->db, "main");
        if (!file || !*file) return false;
        const std::string folder = std::filesystem::path(file).parent_path().string();
        return !folder.empty() && !files::mayWrite(folder);
    }
    std::string dbmsName() const override { return "SQLite"; }

    Outcome begin() override {
        if (inTransaction()) return {};
        return execute("BEGIN", Params{});
    }
    Outcome commit() override {
        if (!inTransaction()) return {};
        return execute("COMMIT", Params{});
    }
    Outcome rollback() override {
        if (!inTransaction()) return {};
        return execute("ROLLBACK", Params{});
    }

private:
    sqlite3_stmt* prepareQuery(const std::string& sql, Outcome& out) {
        if (sqlite3_stmt* st = pool_->take(sql)) {
            out = {};
            return st;
        }
        return prepare(sql, out);
    }
    sqlite3_stmt* prepare(const std::string& sql, Outcome& out) {
        out = {};
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h_->db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
            SQLITE_OK) {
            out.code = kError;
            out.errorText = message(h_->db);
            return nullptr;
        }
        if (!st) {
            out.code = kError;
            out.errorText = "SQL 语句为空";
        }
        return st;
    }

    // Statements without rows to fetch (INSERT, UPDATE, DELETE) are kept prepared by their text,
    // so a list written row by row parses its statement once.
    static constexpr size_t kCacheSize = 64;
    void clearCache() {
        for (auto& [text, st] : cache_) sqlite3_finalize(st);
        cache_.clear();
    }
    sqlite3_stmt* cached(const std::string& sql) {
        auto it = cache_.find(sql);
        return it == cache_.end() ? nullptr : it->second;
    }
    static bool cacheable(const std::string& kind) {
        return kind == "INSERT" || kind == "UPDATE" || kind == "DELETE" || kind == "REPLACE";
    }

    // Runs every statement of `sql` in turn; `bind` binds each one's parameters.
    template <class Bind>
    Outcome run(const std::string& sql, Bind bind) {
        if (sqlite3_stmt* st = cached(sql)) {
            std::string err;
            Outcome o;
            if (!bind(st, err)) {
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
                return {kError, err, 0};
            }
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            std::string e = rc == SQLITE_DONE ? "" : message(h_->db);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (rc != SQLITE_DONE) return {kError, e, 0};
            o.rowCount = sqlite3_changes(h_->db);
            const std::string kind = sqltext::leadingKeyword(sql);
            if ((kind == "UPDATE" || kind == "DELETE") && o.rowCount == 0) o.code = kNotFound;
            return o;
        }
        Outcome o;
        const char* p = sql.c_str();
        const char* end = p + sql.size();
        bool any = false, several = false;
        sqlite3_stmt* keep = nullptr;
        std::string lastKind;
        while (p < end) {
            sqlite3_stmt* st = nullptr;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(h_->db, p, static_cast<int>(end - p), &st, &tail) != SQLITE_OK) {
                std::string e = message(h_->db);
                sqlite3_finalize(keep);
                return {kError, e, o.rowCount};
            }
            p = tail;
            if (!st) continue;  // blanks or a comment
            any = true;
            std::string err;
            if (!bind(st, err)) {
                sqlite3_finalize(st);
                sqlite3_finalize(keep);
                return {kError, err, o.rowCount};
            }
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) {
                std::string e = message(h_->db);
                sqlite3_finalize(st);
                sqlite3_finalize(keep);
                return {kError, e, o.rowCount};
            }
            lastKind = sqltext::leadingKeyword(sqlite3_sql(st));
            // A query kept from before a change of the tables is prepared afresh.
            if (!cacheable(lastKind) && lastKind != "SELECT" && lastKind != "BEGIN" && lastKind != "COMMIT" &&
                lastKind != "ROLLBACK")
                pool_->clear();
            if (cacheable(lastKind)) o.rowCount += sqlite3_changes(h_->db);
            // A text of one statement that writes is kept for the next time.
            if (keep) {
                sqlite3_finalize(keep);
                keep = nullptr;
                several = true;
            }
            if (cacheable(lastKind) && !several) {
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
                keep = st;
            } else {
                several = true;
                sqlite3_finalize(st);
            }
        }
        if (keep) {
            if (cache_.size() >= kCacheSize) clearCache();
            cache_.emplace(sql, keep);
        }
        if (!any) return {kError, "SQL 语句为空", 0};
        if ((lastKind == "UPDATE" || lastKind == "DELETE") && o.rowCount == 0) o.code = kNotFound;
        return o;
    }

    std::shared_ptr<Handle> h_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
    std::shared_ptr<QueryPool> pool_ = std::make_shared<QueryPool>();
};

}  // namespace

std::unique_ptr<Backend> openSqlite(const std::string& path, bool create, std::string& error) {
    error.clear();
    if (path.empty()) {
        error = "未指定数据库文件";
        return nullptr;
    }
    // Through its folder's descriptor, as SQLite reaches it (links followed).
    struct stat st {};
    bool exists = files::lookAt(path, st, true);
    // A folder, a FIFO or a device is said for what it is, and never opened.
    if (exists || !create) error = noDatabaseFile(path);
    // A journal SQLite would play into the file must be the person's.
    if (const std::string foreign = error.empty() ? foreignJournalFile(path) : ""; !foreign.empty())
        error = "无法打开数据库 " + path + ": " + foreign;
    if (!error.empty()) return nullptr;
    const char* vfs = heldFolderVfs();
    // A new database is readable by the user alone (the records carry secrecy levels): made so
    // before the library opens it, never by its name afterwards.
    if (!exists && create) {
        const int fd = files::createPrivateFile(path);
        if (fd >= 0) ::close(fd);
    }
    auto h = std::make_shared<Handle>();
    // A connection is only ever used by the thread that opened it: no locking per call.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &h->db, flags, vfs);
    if (rc != SQLITE_OK) {
        error = "无法打开数据库 " + path + ": " + message(h->db);
        return nullptr;
    }
    sqlite3_extended_result_codes(h->db, 0);
    sqlite3_busy_timeout(h->db, 5000);
    // The database file is copied for backup and restore while the program runs, so all data
    // lives in the file itself between transactions: rollback journal, not WAL.
    const char* setup =
        "PRAGMA foreign_keys=OFF;"
        "PRAGMA journal_mode=DELETE;"
        "PRAGMA synchronous=FULL;"
        "SELECT count(*) FROM sqlite_master;";
    char* msg = nullptr;
    if (sqlite3_exec(h->db, setup, nullptr, nullptr, &msg) != SQLITE_OK) {
        error = "无法打开数据库 " + path + ": " + (msg ? msg : message(h->db));
        sqlite3_free(msg);
        return nullptr;
    }
    return std::make_unique<SqliteBackend>(std::move(h));
}

}  // namespace rt::db
