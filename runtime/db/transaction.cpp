/*
 * Runs the statements of a connection and keeps their result. Transaction checks through
 * ensureUnit that a backend is there and a transaction is open where needed, hands the statement
 * to the backend, and stores the Outcome through record in SQLCode, SQLErrText and SQLNRows. The
 * Backend methods here build batches, bulk inserts and value lists out of plain execute and query,
 * with alone making several statements one unit. Results of reads come back as Read or Rows, which
 * pass a failure nobody looked at to the one reporter set for the program. A global counter moves
 * with calls that may change data.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>

#include "runtime/db/connection.h"
#include "runtime/db/sqltext.h"
#include "runtime/strings.h"

namespace rt::db {

// Transactions do not nest: a begin inside an open one does nothing and gives a default Outcome,
// and the first commit ends the whole.
Outcome Backend::begin() {
    if (inTransaction()) return {};
    return execute("BEGIN", Params{});
}
Outcome Backend::commit() {
    if (!inTransaction()) return {};
    return execute("COMMIT", Params{});
}
// With nothing open this does nothing, so disconnect can call it without asking first.
Outcome Backend::rollback() {
    if (!inTransaction()) return {};
    return execute("ROLLBACK", Params{});
}

Outcome Backend::insertRows(const std::string& table, const std::vector<std::string>& columns,
                            const Params& values) {
    // The most values put into one statement, except that a row wider than this still goes whole.
    constexpr size_t kValues = 4000;
    const size_t width = columns.size();
    // The test for no columns comes first because it guards the division by width.
    if (width == 0 || values.size() % width != 0) return {kError, "插入的值与列数不符", 0};
    // The table and column names go into the text as they are; only the values are bound.
    std::string head = "INSERT INTO " + table + " (", row = "(";
    for (size_t c = 0; c < width; ++c) {
        head += (c ? ", " : "") + columns[c];
        row += c ? ", ?" : "?";
    }
    head += ") VALUES ";
    row += ")";
    // Whole rows a statement: with 3 columns 4000 / 3 = 1333, so 2000 rows go as one statement of
    // 1333 and one of 667.
    const size_t per = std::max<size_t>(1, kValues / width);
    // Only an insert that needs more than one statement asks for a transaction of its own.
    return alone(values.size() > per * width, [&] {
        Outcome all;
        for (size_t at = 0; at < values.size() && all.code != kError; at += per * width) {
            const size_t end = std::min(values.size(), at + per * width);
            std::string sql = head;
            for (size_t r = at; r < end; r += width) sql += r == at ? row : ", " + row;
            Outcome o = execute(sql, Params(values.begin() + static_cast<std::ptrdiff_t>(at),
                                            values.begin() + static_cast<std::ptrdiff_t>(end)));
            // A failure replaces the running sum and ends the loop at its next test, so the caller
            // gets the error and not the rows counted before it.
            all = o.code == kError ? o : Outcome{kOk, "", all.rowCount + o.rowCount};
        }
        return all;
    });
}

namespace {
// Values of a list a statement on the file: within SQLite's limit of parameters with the others.
constexpr size_t kListSlice = 500;
const char* kNoListTest = "语句中没有值列表的条件";

// The statement of the slice [from, from + n) of the list, the list's values among the others.
Params sliceParams(const Params& params, size_t at, const Params& list, size_t from, size_t n) {
    // With params {x, y}, at 1 and a slice {a, b} the result is {x, a, b, y}, the order of the "?"
    // in the statement. The min keeps the range valid when fewer params were given than the
    // statement has before its test.
    Params p(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(std::min(at, params.size())));
    p.insert(p.end(), list.begin() + static_cast<std::ptrdiff_t>(from),
             list.begin() + static_cast<std::ptrdiff_t>(from + n));
    if (at < params.size()) p.insert(p.end(), params.begin() + static_cast<std::ptrdiff_t>(at), params.end());
    return p;
}

// The rows of the list's slices, one statement after another.
class SlicedCursor : public Cursor {
public:
    // Takes over the cursor queryList opened for the first slice, so next_ starts at 0: it is the
    // start of the slice being read, not of the one to come.
    SlicedCursor(Backend& b, std::string sql, Params params, Params list, std::unique_ptr<Cursor> first,
                 size_t at)
        : b_(b),
          sql_(std::move(sql)),
          params_(std::move(params)),
          list_(std::move(list)),
          cur_(std::move(first)),
          at_(at) {}
    int columnCount() const override { return cur_ ? cur_->columnCount() : 0; }
    std::string columnName(int i) const override { return cur_ ? cur_->columnName(i) : std::string(); }
    int fetch(std::vector<Value>& row) override {
        return step([&] { return cur_->fetch(row); });
    }
    int fetch(ColumnSink& sink) override {
        return step([&] { return cur_->fetch(sink); });
    }
    // error_ is set only when a later slice could not be opened; a failed fetch is told by the
    // current cursor.
    std::string errorText() const override { return error_.empty() && cur_ ? cur_->errorText() : error_; }

private:
    template <class F>
    int step(F f) {
        // Loops so that slices without rows are passed over. Only the end of a slice moves on; a
        // row or an error goes straight to the caller.
        for (;;) {
            // No cursor is left once a slice could not be opened, so further fetches keep failing
            // instead of looking like the end of the rows.
            if (!cur_) return error_.empty() ? kNotFound : kError;
            const int rc = f();
            if (rc != kNotFound) return rc;
            // For 1200 values the slices begin at 0, 500 and 1000 and hold 500, 500 and 200.
            next_ += kListSlice;
            if (next_ >= list_.size()) return kNotFound;
            const size_t n = std::min(kListSlice, list_.size() - next_);
            // Not used afterwards: the list test stands at the same place in each slice's
            // statement, which at_ already holds.
            size_t at = 0;
            Outcome o;
            cur_.reset();  // its statement serves the next slice
            auto c = b_.query(sqltext::listTest(sql_, n, false, at),
                              sliceParams(params_, at_, list_, next_, n), o);
            if (!c) {
                // Must not stay empty, since step tells a failure from the end by it.
                error_ = o.errorText.empty() ? std::string("读取数据失败") : o.errorText;
                return kError;
            }
            cur_ = std::move(c);
        }
    }
    // Held by reference, so the backend has to outlive the cursor.
    Backend& b_;
    std::string sql_;
    Params params_, list_;
    std::unique_ptr<Cursor> cur_;
    size_t at_, next_ = 0;
    std::string error_;
};
}  // namespace

// Rows of a long list come slice by slice, so an ORDER BY holds within one slice only. Under NOT
// the test would go wrong, as each slice would let through rows the other slices name.
std::unique_ptr<Cursor> Backend::queryList(const std::string& sql, const Params& params, const Params& list,
                                           Outcome& out) {
    size_t at = 0;
    const size_t n = std::min(kListSlice, list.size());
    const std::string first = sqltext::listTest(sql, n, false, at);
    if (first.empty()) {
        out = {kError, kNoListTest, 0};
        return nullptr;
    }
    auto c = query(first, sliceParams(params, at, list, 0, n), out);
    // A failure, or a list that fits one statement, needs no slicing. An empty list also ends
    // here, after running with IN (NULL) and no list values.
    if (!c || list.size() <= kListSlice) return c;
    return std::make_unique<SlicedCursor>(*this, sql, params, list, std::move(c), at);
}

Outcome Backend::executeList(const std::string& sql, const Params& params, const Params& list) {
    size_t at = 0;
    // Tested before alone, so a statement without a list test fails without opening a transaction.
    if (sqltext::listTest(sql, 0, false, at).empty()) return {kError, kNoListTest, 0};
    return alone(list.size() > kListSlice, [&] {
        Outcome all;
        // The test for 0 lets an empty list run its statement once, so that its errors and its
        // count are reported like any other.
        for (size_t from = 0; from == 0 || from < list.size(); from += kListSlice) {
            const size_t n = std::min(kListSlice, list.size() - from);
            Outcome o = execute(sqltext::listTest(sql, n, false, at), sliceParams(params, at, list, from, n));
            if (o.code == kError) return o;
            all.rowCount += o.rowCount;
        }
        // A slice that touches no row is no failure by itself; "not found" is given only when the
        // slices together touched none.
        if (all.rowCount == 0 && sqltext::reportsNotFound(sql)) all.code = kNotFound;
        return all;
    });
}

// Runs work as a unit: begin before it, commit after it, rollback when it fails. Inside a
// transaction already open it does none of these, and undoing a failed part is left to whoever
// opened it.
Outcome Backend::alone(bool own, const std::function<Outcome()>& work) {
    if (own && !inTransaction()) {
        if (Outcome o = begin(); o.code == kError) return o;
    } else {
        own = false;
    }
    Outcome o = work();
    if (own) {
        // The result of the rollback is dropped so that the caller gets the error that caused it.
        if (o.code == kError)
            rollback();
        else if (Outcome c = commit(); c.code == kError)
            return c;
    }
    return o;
}

namespace {
// The failure `o` of `statement`, its text after the statement's `what`.
Outcome failedIn(const Batched& statement, Outcome o) {
    if (!statement.what.empty()) o.errorText = statement.what + ": " + o.errorText;
    return o;
}
}  // namespace

Outcome Backend::executeBatch(const Batch& statements) {
    // Stops at the first failure, before the later statements run. A single statement asks for no
    // transaction. "Not found" does not stop the batch; it only adds its count.
    return alone(statements.size() > 1, [&] {
        Outcome all;
        for (const Batched& s : statements) {
            Outcome o = execute(s.sql, s.params);
            if (o.code == kError) return failedIn(s, std::move(o));
            all.rowCount += o.rowCount;
        }
        return all;
    });
}

namespace {
const char* kNotConnected = "数据库未连接";

// A target takes the column's value in its own type; an untyped target (a null string)
// takes the value as it comes.
Value intoTarget(const Value& target, const Value& v) {
    // Comes before the null test, so an untyped target also takes a null in the type the column
    // gives it.
    if (target.type() == Type::String && target.isNull()) return v;
    // The target keeps its type when the column is null, so a number stays a number, with no
    // value.
    if (v.isNull()) return Value::null(target.type());
    if (v.type() == target.type()) return v;
    return v.as(target.type());
}
}  // namespace

namespace {
// A local static is made on first use, so it is ready even for a call made while other globals are
// still being set up.
ReadFailureReporter& readReporter() {
    static ReadFailureReporter r;
    return r;
}

// Keeps a cursor's failed fetch until someone looks at it.
class WatchedCursor : public Cursor {
public:
    explicit WatchedCursor(std::unique_ptr<Cursor> c) : c_(std::move(c)) {}
    int columnCount() const override { return c_->columnCount(); }
    std::string columnName(int i) const override { return c_->columnName(i); }
    int fetch(std::vector<Value>& row) override { return note(c_->fetch(row)); }
    int fetch(ColumnSink& sink) override { return note(c_->fetch(sink)); }
    std::string errorText() const override {
        // Asking for the text counts as having seen the failure; looked is mutable because this
        // method is const.
        looked = true;
        return failed ? reason : c_->errorText();
    }
    bool failed = false;
    mutable bool looked = false;
    std::string reason;

private:
    int note(int rc) {
        // Keeps the first failure with its text as it was then. looked is cleared because a look
        // taken before the failure did not see it.
        if (rc == kError && !failed) {
            failed = true;
            looked = false;
            reason = c_->errorText();
        }
        return rc;
    }
    std::unique_ptr<Cursor> c_;
};
}  // namespace

void setReadFailureReporter(ReadFailureReporter r) { readReporter() = std::move(r); }

bool sayReadFailure(const std::string& reason) {
    // With no reporter set nothing is said and the result is false.
    if (!readReporter()) return false;
    readReporter()(reason);
    return true;
}

Read::~Read() {
    // A failed read that nobody asked about is reported when it goes away, so it cannot pass for
    // an empty result.
    if (!looked_ && code_ == kError) sayReadFailure(reason_);
}

bool Read::orSay() const {
    // Set before anything is said, so that the destructor does not report the same failure again.
    // "Not found" is no failure here and gives true.
    looked_ = true;
    if (code_ != kError) return true;
    sayReadFailure(reason_);
    return false;
}

// Wraps the cursor in a WatchedCursor, which the casts in settle and failed rely on. A null cursor
// means the opening failed, and reason tells why.
Rows::Rows(std::unique_ptr<Cursor> c, std::string reason)
    : cursor_(c ? std::make_unique<WatchedCursor>(std::move(c)) : nullptr), reason_(std::move(reason)) {}

Rows::Rows(Rows&& o) noexcept
    : cursor_(std::move(o.cursor_)), reason_(std::move(o.reason_)), looked_(o.looked_) {
    // The emptied object has no cursor, which settle would take for a failed opening; marking it
    // as looked at keeps it silent.
    o.looked_ = true;
}

Rows& Rows::operator=(Rows&& o) noexcept {
    if (this != &o) {
        // The rows held until now are about to be dropped, so a failure of theirs nobody saw is
        // reported first.
        settle();
        cursor_ = std::move(o.cursor_);
        reason_ = std::move(o.reason_);
        looked_ = o.looked_;
        o.looked_ = true;
    }
    return *this;
}

Rows::~Rows() { settle(); }

void Rows::reset() {
    settle();
    cursor_.reset();
}

void Rows::settle() {
    if (!cursor_) {
        if (!looked_) sayReadFailure(reason_);
        looked_ = true;
        return;
    }
    auto* w = static_cast<WatchedCursor*>(cursor_.get());
    // A failed fetch is reported here unless failed or errorText was asked after it. Marking it
    // looked at keeps a second settle from repeating it.
    if (w->failed && !w->looked) sayReadFailure(w->reason);
    w->looked = true;
}

bool Rows::orSay() const {
    // Covers the opening only: the cursor's own mark is untouched, so a later fetch that fails
    // unseen is still reported by settle.
    looked_ = true;
    if (cursor_) return true;
    sayReadFailure(reason_);
    return false;
}

bool Rows::failed() const {
    looked_ = true;
    if (!cursor_) return true;
    auto* w = static_cast<WatchedCursor*>(cursor_.get());
    w->looked = true;
    return w->failed;
}

std::string Rows::errorText() const {
    looked_ = true;
    return cursor_ ? cursor_->errorText() : reason_;
}

namespace {
// One counter for the connections of the whole program. Equal readings of changesSoFar mean that
// no counted call began in between.
std::atomic<std::uint64_t> changes{0};

// Anything but a plain read may have changed what a database holds.
bool mayWrite(const std::string& sql) {
    // When unsure it answers yes: blank text, a leading comment or WITH counts as a write, which
    // costs only a needless step of the counter.
    size_t i = sql.find_first_not_of(" \t\r\n(");
    return i == std::string::npos || str::upper(sql.substr(i, 6)) != "SELECT";
}
}  // namespace

std::uint64_t changesSoFar() { return changes.load(); }

Transaction::Transaction() = default;

// Work left open when the object goes away without a disconnect is rolled back.
Transaction::~Transaction() = default;

void Transaction::record(const Outcome& o) {
    SQLCode = o.code;
    // The text of an earlier error is cleared by any outcome that is not one.
    SQLErrText = o.code == kError ? o.errorText : std::string();
    SQLNRows = o.rowCount;
    // Comes last, so the fields already hold the outcome when reconnected runs.
    if (backend_ && backend_->takeReconnected() && reconnected) reconnected();
}

int Transaction::connect() {
    ++changes;
    // Connecting again first closes the old connection, which rolls back its open work.
    if (backend_) disconnect();
    std::string dbms = str::upper(sqltext::trim(DBMS));
    std::string error;
    if (dbms.empty()) {
        error = "未指定数据库接口 (DBMS 为空)";
    } else if (dbms == "SQLITE") {
        std::string path = sqltext::trim(Database);
        if (path.empty()) {
            error = "未指定数据库文件 (Database 为空)";
        } else {
            // Joined without a separator, so baseFolder has to end in "/".
            if (path.front() != '/') path = baseFolder + path;
            backend_ = openSqlite(path, false, error);
        }
    } else if (dbms == "ODBC") {
        std::string cs = sqltext::connectStringFromDbParm(DBParm);
        if (cs.empty())
            error = "未指定 ODBC 连接串 (DBParm 中的 ConnectString)";
        else
            backend_ = openOdbc(cs, error);
    } else {
        error = "不支持的数据库接口: " + sqltext::trim(DBMS);
    }
    if (!backend_) {
        record({kError, error.empty() ? std::string("无法连接数据库") : error, 0});
        return SQLCode;
    }
    record({});
    return SQLCode;
}

int Transaction::disconnect() {
    ++changes;
    if (!backend_) {
        record({kError, kNotConnected, 0});
        return SQLCode;
    }
    // Work still open is never committed half-done by a disconnect: it is rolled back.
    Outcome o = backend_->rollback();
    // The connection goes even when the rollback failed; its outcome is recorded afterwards and
    // stays to be read.
    backend_.reset();
    record(o);
    return SQLCode;
}

bool Transaction::inTransaction() const { return backend_ && backend_->inTransaction(); }

bool Transaction::ensureUnit() {
    if (!backend_) {
        record({kError, kNotConnected, 0});
        return false;
    }
    // With AutoCommit off the first statement, a read included, opens a transaction that stays
    // open until commit, rollback or disconnect. On false the reason is already recorded, so
    // callers return SQLCode as it stands.
    if (!AutoCommit && !backend_->inTransaction()) {
        Outcome o = backend_->begin();
        if (o.code == kError) {
            record(o);
            return false;
        }
    }
    return true;
}

int Transaction::execute(const std::string& sql, const Params& params) {
    // Counted before the statement runs, so one that fails is counted too.
    ++changes;
    if (!ensureUnit()) return SQLCode;
    record(backend_->execute(sql, params));
    return SQLCode;
}

int Transaction::execute(const std::string& sql, const NamedParams& params) {
    ++changes;
    if (!ensureUnit()) return SQLCode;
    record(backend_->execute(sql, params));
    return SQLCode;
}

Read Transaction::selectInto(const std::string& sql, const Params& params, std::vector<Value*> targets) {
    if (mayWrite(sql)) ++changes;
    if (!ensureUnit()) return {SQLCode, SQLErrText};
    Outcome o;
    auto c = backend_->query(sql, params, o);
    if (!c) {
        record(o);
        return {SQLCode, SQLErrText};
    }
    // Tested before the fetch, so no target is touched on this failure, and row[i] below has a
    // column for each target. Columns beyond the targets are ignored.
    if (static_cast<size_t>(c->columnCount()) < targets.size()) {
        record({kError, "SELECT INTO 的目标多于查询的列", 0});
        return {SQLCode, SQLErrText};
    }
    std::vector<Value> row;
    // Only the first row is read. On an error or no row the targets keep what they held.
    int rc = c->fetch(row);
    if (rc == kError) {
        record({kError, c->errorText(), 0});
    } else if (rc == kNotFound) {
        record({kNotFound, "", 0});
    } else {
        // A null pointer among the targets passes over its column.
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i]) *targets[i] = intoTarget(*targets[i], row[i]);
        record({kOk, "", 1});
    }
    return {SQLCode, SQLErrText};
}

int Transaction::executeBatch(const Batch& statements) {
    ++changes;
    if (!ensureUnit()) return SQLCode;
    record(backend_->executeBatch(statements));
    return SQLCode;
}

int Transaction::insertRows(const std::string& table, const std::vector<std::string>& columns,
                            const Params& values) {
    ++changes;
    if (!ensureUnit()) return SQLCode;
    record(backend_->insertRows(table, columns, values));
    return SQLCode;
}

Rows Transaction::openList(const std::string& sql, const Params& params, const Params& list) {
    if (mayWrite(sql)) ++changes;
    if (!ensureUnit()) return {nullptr, SQLErrText};
    Outcome o;
    auto c = backend_->queryList(sql, params, list, o);
    // Opening rows records success with a count of 0. SQLErrText is then empty, so the Rows below
    // carries a reason only when the opening failed.
    record(c ? Outcome{} : o);
    return {std::move(c), SQLErrText};
}

int Transaction::executeList(const std::string& sql, const Params& params, const Params& list) {
    ++changes;
    if (!ensureUnit()) return SQLCode;
    record(backend_->executeList(sql, params, list));
    return SQLCode;
}

Rows Transaction::open(const std::string& sql, const Params& params) {
    if (mayWrite(sql)) ++changes;
    if (!ensureUnit()) return {nullptr, SQLErrText};
    Outcome o;
    auto c = backend_->query(sql, params, o);
    record(c ? Outcome{} : o);
    return {std::move(c), SQLErrText};
}

Rows Transaction::open(const std::string& sql, const NamedParams& params) {
    if (mayWrite(sql)) ++changes;
    if (!ensureUnit()) return {nullptr, SQLErrText};
    Outcome o;
    auto c = backend_->query(sql, params, o);
    record(c ? Outcome{} : o);
    return {std::move(c), SQLErrText};
}

// Puts off the key checks of the whole transaction, but only when that would cover each unique
// index of the tables: one that no deferrable constraint holds is still checked at once, and the
// answer is then false. An open transaction is needed because SET CONSTRAINTS lasts only to its
// end.
bool Transaction::deferKeys(const std::vector<std::string>& tables) {
    if (dialect() != Dialect::PostgreSQL || !inTransaction() || tables.empty()) return false;
    // The unique indexes of the tables that no deferrable constraint holds.
    std::string sql =
        "SELECT COUNT(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid LEFT JOIN pg_constraint k ON "
        "k.conindid = i.indexrelid AND k.conrelid = c.oid WHERE i.indisunique AND pg_table_is_visible(c.oid) "
        "AND (k.oid IS NULL OR NOT k.condeferrable) AND c.relname IN (";
    Params names;
    for (const std::string& t : tables) {
        // names is still empty at the first table, so two tables give "IN (?, ?" and the closing
        // parenthesis is added with the query.
        sql += names.empty() ? "?" : ", ?";
        names.emplace_back(t);
    }
    Value immediate;
    // Anything but a plain count of 0 means no: a failed query, a null, or one index that cannot
    // wait.
    if (selectInto(sql + ")", names, {&immediate}).failed() || immediate.isNull() || immediate.toInteger() != 0)
        return false;
    return execute("SET CONSTRAINTS ALL DEFERRED") != kError;
}

int Transaction::begin() {
    ++changes;
    record(backend_ ? backend_->begin() : Outcome{kError, kNotConnected, 0});
    return SQLCode;
}

int Transaction::commit() {
    ++changes;
    record(backend_ ? backend_->commit() : Outcome{kError, kNotConnected, 0});
    return SQLCode;
}

int Transaction::rollback() {
    // Counted as well, since a rollback takes back what was readable inside the transaction.
    ++changes;
    record(backend_ ? backend_->rollback() : Outcome{kError, kNotConnected, 0});
    return SQLCode;
}

}  // namespace rt::db
