// The database connection and the transaction object the scripts share.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace rt::db {

// Result codes after a statement, as the transaction object reports them.
enum : int { kOk = 0, kNotFound = 100, kError = -1 };

// The SQL a backend speaks where the servers differ (types, catalogs).
enum class Dialect { SQLite, PostgreSQL, Other };

// Positional parameters bind to "?" in order; named ones bind to ":name".
using Params = std::vector<Value>;
using NamedParams = std::map<std::string, Value>;

struct Outcome {
    int code = kOk;         // 0, 100 or -1
    std::string errorText;  // the database's message for a failure
    long rowCount = 0;      // rows affected (or fetched)
};

// One statement of a batch: its text and its positional values.
struct Batched {
    std::string sql;
    Params params;
    std::string what;  // names the statement in a failure's text ("what: reason"); empty: none
};
using Batch = std::vector<Batched>;

// Takes the columns of a fetched row one by one, straight from the statement (0-based).
class ColumnSink {
public:
    virtual ~ColumnSink() = default;
    virtual void value(int i, const Value& v) = 0;
    virtual void null(int i) { value(i, Value()); }
    virtual void integer(int i, std::int64_t v) { value(i, Value(static_cast<long long>(v))); }
    virtual void number(int i, double v) { value(i, Value(v)); }
    virtual void text(int i, std::string_view v) { value(i, Value(v)); }
    // Columns whose stored values are text or null (declared as text), by index: read as text
    // without asking the type first.
    std::vector<bool> textColumns;
};

// A forward-only result set.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual int columnCount() const = 0;
    virtual std::string columnName(int i) const = 0;  // 0-based
    // Fetches the next row into `row` (resized to columnCount). 0 = row, 100 = end, -1 = error.
    virtual int fetch(std::vector<Value>& row) = 0;
    // The same, each column handed to `sink` as it is read.
    virtual int fetch(ColumnSink& sink) {
        int rc = fetch(row_);
        if (rc == kOk)
            for (size_t i = 0; i < row_.size(); ++i) sink.value(static_cast<int>(i), row_[i]);
        return rc;
    }
    virtual std::string errorText() const = 0;

private:
    std::vector<Value> row_;
};

// A backend: SQLite (embedded file) or ODBC.
class Backend {
public:
    virtual ~Backend() = default;
    virtual Outcome execute(const std::string& sql, const Params& params) = 0;
    virtual Outcome execute(const std::string& sql, const NamedParams& params) = 0;
    // Opens a cursor; on failure returns nullptr and fills `out`.
    virtual std::unique_ptr<Cursor> query(const std::string& sql, const Params& params, Outcome& out) = 0;
    virtual std::unique_ptr<Cursor> query(const std::string& sql, const NamedParams& params,
                                          Outcome& out) = 0;
    virtual bool inTransaction() const = 0;
    virtual std::string dbmsName() const = 0;
    virtual Dialect dialect() const { return Dialect::SQLite; }
    // True when the database can be read but not written (a read-only file or folder).
    virtual bool readOnly() const { return false; }
    // Rows worth sending in one statement: 1 where a statement costs no round trip (the file),
    // more where each one goes to a server and back.
    virtual int batchRows() const { return 1; }
    // Rows of the same columns with bound values, `values` holding them row after row: the one
    // way many rows are written. The file steps one prepared statement a row; the default sends
    // multi-row INSERT … VALUES of at most 4,000 values; a server that would parse each of those
    // values takes the rows column by column. rowCount is the rows written.
    virtual Outcome insertRows(const std::string& table, const std::vector<std::string>& columns,
                               const Params& values);
    // A statement asked about a list of text values (or nulls): `sql` holds one list test
    // (sqltext::inList), whose values are `list`; `params` are its other "?" in order. The file
    // runs it a slice of the list a statement, "IN (?, …)", its rows those of each slice in turn
    // (so no aggregate or order over the whole list); a server takes the whole list as one
    // array. An UPDATE or DELETE counts the rows of all slices, and goes whole or not at all.
    virtual std::unique_ptr<Cursor> queryList(const std::string& sql, const Params& params,
                                              const Params& list, Outcome& out);
    virtual Outcome executeList(const std::string& sql, const Params& params, const Params& list);
    // Writes that do not depend on each other's results, as one: the file runs them in turn; a
    // server takes them in one round trip and answers each in turn. The first failure fails the
    // whole (its text; on the file and for a batch of one, after the statement's `what`: a server
    // does not say which statement of several failed); outside a unit of work the batch is one,
    // all of it or none. rowCount is the rows all of them affected.
    virtual Outcome executeBatch(const Batch& statements);
    // One program per server database: takes the server's session lock for this program,
    // `holder` being "machine:folder", ended with the connection. kNotFound with the holder
    // ("计算机 … 上应用目录 … 中已经运行的本系统") in errorText when another program holds it. Nothing on a
    // file, whose folder lock keeps it.
    virtual Outcome hold(const std::string& holder) { return {}; }
    // Whether a lost connection was made again since the last call.
    virtual bool takeReconnected() { return false; }
    // Unit of work. The defaults issue BEGIN / COMMIT / ROLLBACK; commit and rollback with no
    // transaction open succeed and do nothing.
    virtual Outcome begin();
    virtual Outcome commit();
    virtual Outcome rollback();

protected:
    // `work` as a unit of work of its own when `own` and none is open: committed when it
    // succeeded, rolled back when it failed.
    Outcome alone(bool own, const std::function<Outcome()>& work);
};

// The program-wide report of a read that failed and that no caller looked at ("读取数据失败。"
// and the reason): DataWindow retrievals report through it too. False when none is installed.
using ReadFailureReporter = std::function<void(const std::string& reason)>;
void setReadFailureReporter(ReadFailureReporter r);
bool sayReadFailure(const std::string& reason);

// The result of a read (0 a row, 100 not found, -1 failed). It must be looked at: the build
// refuses code that drops it. Looking at it (its code, as an int or through ok/failed) leaves the
// failure to the caller, who says its own text; a failure nobody looked at is said when the
// result goes, before the command goes on.
class [[nodiscard]] Read {
public:
    Read(int code, std::string reason) : code_(code), reason_(std::move(reason)) {}
    Read(Read&& o) noexcept : code_(o.code_), reason_(std::move(o.reason_)), looked_(o.looked_) {
        o.looked_ = true;
    }
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;
    Read& operator=(Read&&) = delete;
    ~Read();
    operator int() const {
        looked_ = true;
        return code_;
    }
    bool ok() const { return int(*this) == kOk; }
    bool failed() const { return int(*this) == kError; }
    const std::string& reason() const { return reason_; }
    // Goes on without a failure text of its own: a failure is said now, by the program-wide
    // report. False when the read failed.
    bool orSay() const;

private:
    int code_;
    std::string reason_;
    mutable bool looked_ = false;
};

// A cursor opened by the transaction. Testing it (`if (!rows)`) looks at a failed open; a fetch
// that failed is looked at through failed() or errorText(). A failure nobody looked at is said
// when the rows go.
class [[nodiscard]] Rows {
public:
    Rows() = default;
    Rows(std::unique_ptr<Cursor> c, std::string reason);
    Rows(Rows&& o) noexcept;
    Rows& operator=(Rows&& o) noexcept;
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    ~Rows();
    explicit operator bool() const {
        looked_ = true;
        return cursor_ != nullptr;
    }
    Cursor* operator->() const { return cursor_.get(); }
    Cursor& operator*() const { return *cursor_; }
    Cursor* get() const { return cursor_.get(); }
    friend bool operator==(const Rows& r, std::nullptr_t) { return !r; }
    // Closes the cursor (a failure nobody looked at is said).
    void reset();
    // The open or a fetch failed (looks at it).
    bool failed() const;
    // Goes on without a failure text of its own: a failed open is said now, by the program-wide
    // report, and answers false; a fetch that fails later is said when the rows go.
    bool orSay() const;
    // The reason of the failure (looks at it).
    std::string errorText() const;

private:
    void settle();
    std::unique_ptr<Cursor> cursor_;
    std::string reason_;  // of a failed open
    mutable bool looked_ = false;
};

// The transaction object: connection properties, auto-commit, and the result of the last
// statement (SQLCode, SQLErrText, SQLNRows).
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Connection properties, filled from the profile before connect.
    std::string DBMS, Database, UserId, DBPass, LogId, LogPass, ServerName, DBParm;
    bool AutoCommit = false;
    // Folder that a relative database path is taken against (ends in "/").
    std::string baseFolder;

    // Said when a lost connection to the server was made again by a command.
    std::function<void()> reconnected;

    // Result of the last statement.
    int SQLCode = 0;
    std::string SQLErrText;
    long SQLNRows = 0;

    int connect();  // sets SQLCode/SQLErrText
    int disconnect();
    bool connected() const { return backend_ != nullptr; }

    // INSERT, UPDATE, DELETE, DDL.
    int execute(const std::string& sql, const Params& params = {});
    int execute(const std::string& sql, const NamedParams& params);
    // Lets `execute(sql, {a, b})` pick positional parameters (a two-element list would
    // otherwise also match the map's iterator-pair constructor).
    int execute(const std::string& sql, std::initializer_list<Value> params) {
        return execute(sql, Params(params));
    }
    // Single-row SELECT INTO: targets are set only when a row is found (code 0);
    // 100 leaves them unchanged.
    Read selectInto(const std::string& sql, const Params& params, std::vector<Value*> targets);
    Read selectInto(const std::string& sql, std::vector<Value*> targets) {
        return selectInto(sql, {}, std::move(targets));
    }
    // Writes that do not depend on each other's results, in one round trip (Backend::executeBatch).
    int executeBatch(const Batch& statements);
    // Many rows of the same columns, `values` row after row (Backend::insertRows).
    int insertRows(const std::string& table, const std::vector<std::string>& columns, const Params& values);
    // A statement about a list of values (Backend::queryList, executeList).
    Rows openList(const std::string& sql, const Params& params, const Params& list);
    int executeList(const std::string& sql, const Params& params, const Params& list);
    // A cursor; empty on failure (SQLCode -1).
    Rows open(const std::string& sql, const Params& params = {});
    Rows open(const std::string& sql, const NamedParams& params);
    Rows open(const std::string& sql, std::initializer_list<Value> params) {
        return open(sql, Params(params));
    }

    // Explicit unit of work on an auto-commit connection: begin, then commit or rollback.
    int begin();
    int commit();
    int rollback();
    bool inTransaction() const;
    // Puts the check of the unique keys of `tables` off to the COMMIT of the open unit of work;
    // true only when every one of them now waits for it (a key that cannot wait is checked row by
    // row as before). Always false on the file and outside a unit of work.
    bool deferKeys(const std::vector<std::string>& tables);
    Dialect dialect() const { return backend_ ? backend_->dialect() : Dialect::SQLite; }
    int batchRows() const { return backend_ ? backend_->batchRows() : 1; }

    Backend* backend() const { return backend_.get(); }
    // For tests and tools: a connection to an explicit backend.
    void attach(std::unique_ptr<Backend> b) { backend_ = std::move(b); }

private:
    void record(const Outcome& o);
    bool ensureUnit();  // connected; with AutoCommit off, a transaction open
    std::unique_ptr<Backend> backend_;
};

// How many calls of any transaction of the program may have changed a database so far
// (writes, units begun or ended, connections): what was read when it stood at n still
// stands while it does.
std::uint64_t changesSoFar();

// Opens the SQLite file `path`; nullptr with `error` set when it cannot.
// With `create` false a missing file is an error (never an empty database by accident).
std::unique_ptr<Backend> openSqlite(const std::string& path, bool create, std::string& error);
// Opens an ODBC connection from a connect string.
std::unique_ptr<Backend> openOdbc(const std::string& connectString, std::string& error);
// How long a statement on a server waits for its answer before the connection counts as lost
// (20 s unless set).
void setServerAnswerSeconds(int seconds);
int serverAnswerSeconds();
// The calling thread's turn while a call waits on the server longer than a moment: called about
// every 40 ms with the milliseconds waited, and once more with `ended` when the answer is in. A
// front end keeps its windows painted there and shows that the program waits; nothing it runs may
// use the database (a statement from inside the hook is refused). Installs `hook` (empty for
// none) and returns the one before.
using WaitHook = std::function<void(int waitedMs, bool ended)>;
WaitHook setWaitHook(WaitHook hook);
// The server connections' threads not wholly ended (for tests and tools).
int serverThreadsRunning();

}  // namespace rt::db
