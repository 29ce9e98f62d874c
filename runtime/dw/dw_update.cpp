// Retrieval and update through the transaction object.
#include <algorithm>
#include <cctype>

#include "runtime/db/connection.h"
#include "runtime/dw/datawindow.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"

namespace rt::dw {

namespace {

// The single slot shared by setDefaultDbErrorReporter and both report methods. It is built on the
// first call and returned by reference, so an assignment through it is seen by every DataWindow.
// It starts empty, which is why callers test it before calling.
DataWindow::DbErrorReporter& defaultReporter() {
    static DataWindow::DbErrorReporter r;
    return r;
}

// Skips leading blanks and opening parentheses, then compares without regard to case. Only the
// text is lowered, so word must be passed in lower case. The character after the word must not be
// a letter or digit: "(SELECT a" matches "select", "selected" does not.
bool startsWithWord(const std::string& s, const char* word) {
    size_t i = 0;
    while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == '(')) ++i;
    size_t n = std::char_traits<char>::length(word);
    if (s.size() < i + n) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
    return s.size() == i + n || !std::isalnum(static_cast<unsigned char>(s[i + n]));
}

const char* kNotConnected = "数据库未连接";

}  // namespace

void DataWindow::setDefaultDbErrorReporter(DbErrorReporter r) { defaultReporter() = std::move(r); }

// lastError_ is set before dbError runs, so a handler can already read it. A handler returning 1
// ends the reporting; otherwise the default reporter runs only if db::sayReadFailure returns false
// for this text.
void DataWindow::reportRetrieveFailure(int code, const std::string& text, long row) {
    lastError_ = text;
    if (dbError && dbError(code, text, def_->select, Buffer::Primary, row) == 1) return;
    if (!db::sayReadFailure(text) && defaultReporter()) defaultReporter()(*this, code, text);
}

// The counterpart of reportRetrieveFailure for other failures: the caller supplies the statement
// and buffer, and db::sayReadFailure is not consulted. A dbError result of 1 keeps the default
// reporter from running.
void DataWindow::reportDbError(int code, const std::string& text, const std::string& sql, Buffer b,
                               long row) {
    lastError_ = text;
    if (dbError && dbError(code, text, sql, b, row) == 1) return;
    if (defaultReporter()) defaultReporter()(*this, code, text);
}

// Returns 1 when the statement is taken and -1 when it is refused; the definition changes only
// after every check has passed. With a live connection and a definition the statement is opened as
// a trial; without them only its first word is checked.
int DataWindow::setSqlSelect(const std::string& select) {
    if (!startsWithWord(select, "select") && !startsWithWord(select, "with")) return -1;
    if (trans_ && trans_->connected() && hasDefinition()) {
        db::NamedParams params;
        for (const auto& a : def_->arguments) params[a.name] = Value::null(a.type);
        // Parameters the statement names beyond the arguments bind to null for the check.
        std::vector<std::string> names;
        std::string::size_type at = 0;
        // Collects each run of letters, digits and underscores after a colon, so ":dept_no)" gives
        // dept_no. emplace leaves an existing entry alone, so a declared argument keeps its typed
        // null. A colon with no name after it adds nothing.
        while ((at = select.find(':', at)) != std::string::npos) {
            size_t e = ++at;
            while (e < select.size() &&
                   (std::isalnum(static_cast<unsigned char>(select[e])) || select[e] == '_'))
                ++e;
            if (e > at) params.emplace(select.substr(at, e - at), Value());
        }
        // The trial open writes to the transaction's status. The caller's code and text are kept
        // here and put back once the check has passed, so an accepted statement leaves no trace
        // there.
        int code = trans_->SQLCode;
        std::string text = trans_->SQLErrText;
        auto cur = trans_->open(select, params);
        if (!cur) {
            lastError_ = trans_->SQLErrText;
            return -1;
        }
        // RowFiller assigns result columns to database columns purely by position, so a different
        // count would leave columns unfilled or drop results.
        if (cur->columnCount() != def_->databaseColumnCount()) {
            lastError_ = "SELECT 的结果列数与数据窗口的列数不符";
            return -1;
        }
        // The cursor goes before the status is restored, so nothing its closing might write can
        // replace the restored values.
        cur.reset();
        trans_->SQLCode = code;
        trans_->SQLErrText = text;
    }
    editableDef().select = select;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Retrieve

namespace {

// Fills a buffer row straight from the statement: the result's columns go to the database
// columns in order, each converted to its column's type; the others stay null.
class RowFiller : public db::ColumnSink {
public:
    // Works out the per-column facts once, so that each row costs only a copy of blank_. With
    // columns A (database), B (not database) and C (database), dbCols_ becomes {0, 2}, and result
    // column 1 lands in C. The column list is held by reference and must outlive the filler.
    explicit RowFiller(const std::vector<ColumnDef>& cols) : cols_(cols) {
        for (size_t i = 0; i < cols.size(); ++i) {
            if (cols[i].database) dbCols_.push_back(i);
            types_.push_back(cols[i].type.valueType());
            blank_.emplace_back(Value::null(types_.back()));
        }
    }
    // Must be called before each fetch, because the sink methods write through row_. Starting from
    // blank_ gives every cell a null of its column's type, including cells that no result column
    // reaches.
    void start(Row& r) {
        r.values = blank_;
        row_ = &r;
    }
    // The general path. A value already of the column's type is stored as it is, except that a
    // decimal must also have the column's scale; anything else goes through coerce. A value that
    // cannot be converted becomes a typed null and does not stop the retrieval.
    void value(int i, const Value& v) override {
        size_t c;
        if (!column(i, c)) return;
        const Type t = types_[c];
        if (v.type() == t &&
            (t != Type::Decimal || v.isNull() || v.toDecimal().scale() == cols_[c].type.scale)) {
            row_->values[c] = v;
            return;
        }
        auto cv = coerce(v, cols_[c].type);
        row_->values[c] = cv ? *cv : Value::null(t);
    }
    void null(int i) override {
        size_t c;
        if (column(i, c)) row_->values[c].setNull(types_[c]);
    }
    // When the types agree the cell is written directly, without an intermediate Value. Otherwise
    // the call falls back to value() with the result position i, not the column index c, since
    // value() does the mapping again. number() and text() follow the same pattern.
    void integer(int i, std::int64_t v) override {
        size_t c;
        if (!column(i, c)) return;
        if (types_[c] == Type::Integer)
            row_->values[c].setInteger(v);
        else
            value(i, Value(static_cast<long long>(v)));
    }
    void number(int i, double v) override {
        size_t c;
        if (!column(i, c)) return;
        if (types_[c] == Type::Number)
            row_->values[c].setNumber(v);
        else
            value(i, Value(v));
    }
    void text(int i, std::string_view v) override {
        size_t c;
        if (!column(i, c)) return;
        if (types_[c] == Type::String)
            row_->values[c].setText(v);
        else
            value(i, Value(v));
    }

private:
    // Translates a zero-based result position into a column index. Positions beyond the database
    // columns return false, and the callers then ignore the value.
    bool column(int i, size_t& c) const {
        if (i < 0 || static_cast<size_t>(i) >= dbCols_.size()) return false;
        c = dbCols_[static_cast<size_t>(i)];
        return true;
    }
    const std::vector<ColumnDef>& cols_;
    std::vector<size_t> dbCols_;  // position in the result -> column index
    std::vector<Type> types_;
    std::vector<Cell> blank_;
    Row* row_ = nullptr;
};

}  // namespace

// Puts the failure into the transaction object too, if there is one, so code that checks SQLCode
// sees the same error that dbError and the default reporter receive.
bool DataWindow::requireConnection(const std::string& sql) {
    if (trans_ && trans_->connected()) return true;
    if (trans_) {
        trans_->SQLCode = db::kError;
        trans_->SQLErrText = kNotConnected;
    }
    reportDbError(db::kError, kNotConnected, sql, Buffer::Primary, 0);
    return false;
}

// Returns rowCount() at the end, or -1 on failure. retrieveStart can answer 1 to leave everything
// as it is, or 2 to add to the rows already present; other answers empty all three buffers first.
// After 2 the result therefore also counts the older rows.
long DataWindow::retrieveWith(const std::vector<Value>& args) {
    // Stays 0 unless a SELECT retrieval runs to its end; a failed or cancelled one leaves it 0.
    retrievedAt_ = 0;
    // A definition that carries rows but no SELECT is filled from those rows, so this path needs
    // no connection and runs before the connection check.
    if (hasDefinition() && def_->select.empty() && !def_->rows.empty()) {
        int start = retrieveStart ? retrieveStart() : 0;
        if (start == 1) return rowCount();
        if (start != 2) {
            data_->primary.clear();
            data_->filter.clear();
            data_->deleted.clear();
        }
        appendDefinitionRows();
        retrieveChildren();
        notifyAll([](DataWindowListener* l) { l->rowsReset(); });
        if (retrieveEnd) retrieveEnd(rowCount());
        return rowCount();
    }
    if (!hasDefinition() || def_->select.empty()) {
        lastError_ = "数据窗口没有数据对象";
        return -1;
    }
    if (!requireConnection(def_->select)) return -1;
    int start = retrieveStart ? retrieveStart() : 0;
    if (start == 1) return rowCount();
    // RetrieveEnd runs on every way out once RetrieveStart let the retrieval begin.
    auto ended = [this] {
        if (retrieveEnd) retrieveEnd(rowCount());
    };
    // Too many arguments are refused before the buffers are emptied, so the rows on hand survive
    // the mistake. Too few are allowed and are filled up with nulls below.
    if (args.size() > def_->arguments.size()) {
        lastError_ = "检索参数多于数据对象的参数";
        ended();
        return -1;
    }
    db::NamedParams params;
    retrievedWith_.clear();
    for (size_t i = 0; i < def_->arguments.size(); ++i) {
        const auto& a = def_->arguments[i];
        Value v = i < args.size() ? args[i] : Value::null(a.type);
        // Given one value for two declared arguments, the second binds to a null of its own type.
        // A non-null value of another type is converted, and retrievedWith_ keeps the converted
        // values in declaration order.
        params[a.name] = v.type() == a.type || v.isNull() ? v : v.as(a.type);
        retrievedWith_.push_back(params[a.name]);
    }
    if (start != 2) {
        data_->primary.clear();
        data_->filter.clear();
        data_->deleted.clear();
    }
    auto cur = trans_->open(def_->select, params);
    if (!cur) {
        // The buffers may already have been emptied, so the views' row positions are reset and the
        // listeners told before the error is reported. A handler that looks at the DataWindow then
        // finds it consistent.
        for (DataWindow* v : data_->views) v->currentRow_ = 0, v->topRow_ = 0;
        notifyAll([](DataWindowListener* l) { l->rowsReset(); });
        reportRetrieveFailure(trans_->SQLCode, trans_->SQLErrText, 0);
        ended();
        return -1;
    }
    RowFiller filler(def_->columns);
    long got = 0;
    bool cancelled = false;
    int rc;
    std::string failure;
    for (;;) {
        // Each fetch gets its own Row, which joins the primary buffer only after kOk. The row
        // allocated for the fetch that finds the end or an error is simply dropped.
        auto r = std::make_unique<Row>();
        filler.start(*r);
        if ((rc = cur->fetch(filler)) != db::kOk) break;
        data_->primary.push_back(std::move(r));
        ++got;
        // The row is already in the buffer when the handler is asked, so answering 1 keeps it and
        // stops before the next. rc is still kOk then, so a cancelled retrieval is not taken for a
        // failure.
        if (retrieveRow && retrieveRow(got) == 1) {
            cancelled = true;
            break;
        }
    }
    // The error text comes from the cursor, so it has to be copied before the cursor is released.
    if (rc == db::kError) failure = cur->errorText();
    cur.reset();
    // Rows fetched before an error are kept and go through the same steps as a full result.
    // Filtering and sorting come before the views move to the first row, and listeners hear of the
    // change only when the children have been dealt with too.
    if (!filterExpr_.empty()) applyFilter();
    sortAsDefined();
    viewsAtFirstRow();
    retrieveChildren();
    notifyAll([](DataWindowListener* l) { l->rowsReset(); });
    if (!failure.empty()) {
        // Written after the children and listeners have run, so whatever they did on this
        // transaction cannot hide the failure. The success path below sets its status at the same
        // late point.
        trans_->SQLCode = db::kError;
        trans_->SQLErrText = failure;
        reportRetrieveFailure(db::kError, failure, got);
        ended();
        return -1;
    }
    trans_->SQLCode = db::kOk;
    trans_->SQLNRows = got;
    if (!cancelled) retrievedAt_ = data_->changes;
    retrievedSelect_ = def_->select;
    retrievedFilter_ = filterText_;
    ended();
    return rowCount();
}

// Fills the children of drop-down columns that are still empty, have a SELECT and take no
// arguments. A child that already holds rows is left alone, so repeated parent retrievals do not
// read it again.
void DataWindow::retrieveChildren() {
    if (!trans_ || !trans_->connected()) return;
    childrenFilled_ = true;
    for (const auto& c : def_->columns) {
        if (c.edit.kind != EditStyle::DropDownDW) continue;
        DataWindow* ch = nullptr;
        if (getChild(c.name, ch) != 1 || !ch) continue;
        if (ch->rowCount() == 0 && ch->definition().arguments.empty() && !ch->definition().select.empty()) {
            // A child with a transaction object of its own keeps it; only one without gets the
            // parent's.
            if (!ch->transObject()) ch->setTransObject(*trans_);
            if (ch->transObject()->connected()) {
                // the parent's result stays what its own statement left
                int code = trans_->SQLCode;
                long rows = trans_->SQLNRows;
                std::string text = trans_->SQLErrText;
                ch->retrieve();
                trans_->SQLCode = code;
                trans_->SQLNRows = rows;
                trans_->SQLErrText = text;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Update

namespace {

// Statement pieces for one table.
struct Writer {
    const DataObject& def;
    std::vector<int> keys;     // column indices
    std::vector<int> written;  // keys then updatable columns

    // keyValues must run parallel to keys. A null key is written as IS NULL, because "= NULL"
    // matches no row in SQL, and it adds no parameter. Keys a and b with values 5 and null give "
    // WHERE a = ? AND b IS NULL" and one parameter. Parameters are appended, so those of an
    // earlier SET must already be in params.
    std::string where(const std::vector<Value>& keyValues, db::Params& params) const {
        std::string s = " WHERE ";
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i) s += " AND ";
            s += def.columns[static_cast<size_t>(keys[i])].dbName;
            if (keyValues[i].isNull()) {
                s += " IS NULL";
            } else {
                s += " = ?";
                params.push_back(keyValues[i]);
            }
        }
        return s;
    }
};

// Keeps what follows the last dot: "t.code" becomes "code". SET and INSERT column lists use this
// short form, while where() writes dbName in full.
std::string plainName(const std::string& dbName) {
    auto dot = dbName.rfind('.');
    return dot == std::string::npos ? dbName : dbName.substr(dot + 1);
}

}  // namespace

// Looks at every value that would be written and stops at the first that does not fit its column,
// naming row and column counted from 1. Rows in the delete buffer are not examined, since only
// their keys are used. error is left untouched when all values fit.
bool DataWindow::checkValues(std::string& error) const {
    const auto& u = def_->update;
    std::vector<int> written;
    for (const auto& k : u.keys) written.push_back(colIndex(k));
    for (const auto& c : u.columns) written.push_back(colIndex(c));
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        const auto& rows = buf(b);
        for (size_t r = 0; r < rows.size(); ++r) {
            const Row& row = *rows[r];
            if (row.status != RowStatus::NewModified && row.status != RowStatus::DataModified) continue;
            for (int i : written) {
                if (i < 0) continue;
                // For a changed row only the modified columns are tested; a new row has all its
                // written columns tested.
                if (row.status == RowStatus::DataModified && !row.modified[static_cast<size_t>(i)]) continue;
                const Cell& cell = row.values[static_cast<size_t>(i)];
                if (cell.isNull()) continue;  // a null fits every column
                const Value v = cell.value();
                const std::string problem = fitProblem(v, def_->columns[static_cast<size_t>(i)].type);
                if (problem.empty()) continue;
                error = std::string(b == Buffer::Filter ? "过滤掉的" : "") + "第 " + std::to_string(r + 1) +
                        " 行" + misfitText(i + 1, v, problem) + "，数据没有保存。";
                return false;
            }
        }
    }
    return true;
}

// Returns 1 on success and -1 on refusal or failure. Everything that can refuse without the
// database comes first; then deletes, updates and inserts run in that order, so a key released by
// a deleted row can be taken by an updated or new one.
int DataWindow::update(bool accept, bool resetFlags) {
    lastError_.clear();
    lastStatements_.clear();
    if (accept && acceptText() != 1) return -1;  // lastError(): the refusal, if any
    const auto& u = def_->update;
    if (u.table.empty()) {
        lastError_ = "数据对象 " + def_->name + " 不能更新数据库";
        return -1;
    }
    if (!requireConnection("")) return -1;
    if (updateStart && updateStart() == 1) return -1;
    std::string lenError;
    // Done before the transaction begins, so a value that does not fit needs no rollback. The
    // refusal is still reported like a database error, through both the transaction's status and
    // the handlers.
    if (!checkValues(lenError)) {
        trans_->SQLCode = db::kError;
        trans_->SQLErrText = lenError;
        reportDbError(db::kError, lenError, "", Buffer::Primary, 0);
        return -1;
    }

    Writer w{*def_, {}, {}};
    for (const auto& k : u.keys) w.keys.push_back(colIndex(k));
    w.written = w.keys;
    for (const auto& c : u.columns) w.written.push_back(colIndex(c));
    const std::string table = u.table;

    // One unit of work: a transaction of its own, begun explicitly, or part of the one already
    // open, which a failure fails: it rolls back whole, so no savepoint of the update's own is
    // set (on a server two more round trips a save).
    const bool own = trans_->AutoCommit && !trans_->inTransaction();
    // Inside a unit of work of the caller's the rows are saved only by its COMMIT: marked saved
    // now, a ROLLBACK would leave them looking stored and the next save would skip them.
    if (resetFlags && !own) {
        lastError_ = "数据窗口 " + def_->name + " 在尚未提交的事务中更新，修改标志只能在提交之后清除";
        return -1;
    }
    // Outside a unit of work the update commits on its own: kept, the flags would be cleared by no
    // COMMIT, and the next save would write the same rows again.
    if (!resetFlags && own) {
        lastError_ = "数据窗口 " + def_->name + " 不在事务中更新，修改标志只能随它自己的提交清除";
        return -1;
    }
    // Past the two checks above, resetFlags and own are equal: the flags are cleared exactly when
    // this call does its own commit.
    if (own && trans_->begin() == db::kError) {
        reportDbError(trans_->SQLCode, trans_->SQLErrText, "BEGIN", Buffer::Primary, 0);
        return -1;
    }
    // Takes text by value because callers pass trans_->SQLErrText, which a rollback could
    // overwrite. The code is saved before the rollback for the same reason and written back
    // afterwards. Only a transaction begun here is rolled back; the caller's own is left to the
    // caller.
    auto fail = [&](std::string text, const std::string& sql, Buffer b, long row) {
        int code = trans_->SQLCode == db::kOk ? db::kError : trans_->SQLCode;
        if (own) trans_->rollback();
        trans_->SQLCode = code == db::kNotFound ? db::kError : code;
        trans_->SQLErrText = text;
        reportDbError(trans_->SQLCode, text, sql, b, row);
        return -1;
    };
    // Records the statement before executing it, so a failing one is also found in
    // lastStatements_, as its last entry.
    auto run = [&](const std::string& sql, const db::Params& params) {
        lastStatements_.push_back(sql);
        return trans_->execute(sql, params);
    };
    // With original set, the keys are those the row had before editing. The database still stores
    // the row under them, so WHERE must use them even when the key itself was changed.
    auto keyValues = [&](const Row& r, bool original) {
        std::vector<Value> v;
        for (int k : w.keys) {
            size_t i = static_cast<size_t>(k);
            v.push_back((original ? r.originalOf(i) : r.values[i]).value());
        }
        return v;
    };
    const char* kChanged = "要更新或删除的行在检索后已被修改或删除，数据库没有作任何修改。";

    long nDeleted = 0, nUpdated = 0, nInserted = 0;
    // 1. deletes
    for (size_t r = 0; r < data_->deleted.size(); ++r) {
        const Row& row = *data_->deleted[r];
        // These rows were never stored, so there is nothing to delete.
        if (row.status == RowStatus::New || row.status == RowStatus::NewModified) continue;
        db::Params p;
        std::string sql = "DELETE FROM " + table + w.where(keyValues(row, true), p);
        int rc = run(sql, p);
        if (rc == db::kError) return fail(trans_->SQLErrText, sql, Buffer::Delete, static_cast<long>(r + 1));
        // No matching row means that the stored row changed or vanished after retrieval. It is
        // treated as a failure of the whole update, not as a delete already done.
        if (rc == db::kNotFound) return fail(kChanged, sql, Buffer::Delete, static_cast<long>(r + 1));
        ++nDeleted;
    }

    // 2. updates; rows whose keys change move through temporary keys first when more than one
    // changes, so that renumbering (1,2,5 -> 1,2,3; 2 -> 1 and 1 -> 2) never meets itself.
    struct Pending {
        // rowNo counts from 1 within buffer b and serves error reports. row points into that
        // buffer, so the buffers must not lose rows until the update is finished. whereKeys holds
        // the key the database has for the row at the moment, which the temporary move changes.
        Buffer b;
        long rowNo;
        Row* row;
        bool keyChanged;
        std::vector<Value> whereKeys;
    };
    std::vector<Pending> updates, inserts;
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        auto& rows = buf(b);
        for (size_t r = 0; r < rows.size(); ++r) {
            Row* row = rows[r].get();
            if (row->status == RowStatus::NewModified) {
                inserts.push_back({b, static_cast<long>(r + 1), row, false, {}});
            } else if (row->status == RowStatus::DataModified) {
                bool any = false, keyChanged = false;
                for (int c : w.written) {
                    size_t i = static_cast<size_t>(c);
                    if (row->modified[i]) any = true;
                }
                for (int k : w.keys) {
                    size_t i = static_cast<size_t>(k);
                    // A key that was edited and then set back to its old value does not count as
                    // changed.
                    if (row->modified[i] && !row->originalOf(i).same(row->values[i])) keyChanged = true;
                }
                // A row modified only in columns that are not written is left out; its SET list
                // would be empty.
                if (any)
                    updates.push_back({b, static_cast<long>(r + 1), row, keyChanged, keyValues(*row, true)});
            }
        }
    }
    long keyMoves =
        std::count_if(updates.begin(), updates.end(), [](const Pending& p) { return p.keyChanged; });
    if (keyMoves > 1) {
        long seq = 0;
        size_t k0 = static_cast<size_t>(w.keys[0]);
        const auto& keyType = def_->columns[k0].type;
        bool numeric = keyType.valueType() == Type::Integer || keyType.valueType() == Type::Decimal ||
                       keyType.valueType() == Type::Number;
        // For 1 -> 2 and 2 -> 1 the rows first become -4000000000000000001 and
        // -4000000000000000002, and only then 2 and 1, so neither meets the other's old key. Only
        // the first key column takes the temporary value; seq keeps those values distinct.
        for (auto& p : updates) {
            if (!p.keyChanged) continue;
            ++seq;
            // The text literal is split because "d" is a hexadecimal digit and would otherwise be
            // read as part of the \x01 escape.
            Value temp = numeric ? Value(-(4000000000000000000LL + seq))
                                 : Value(
                                       "\x01"
                                       "dw" +
                                       std::to_string(seq));
            // The SET value goes in first, since where() appends the key values after it in the
            // order of the question marks.
            db::Params params{temp};
            std::string sql = "UPDATE " + table + " SET " + plainName(def_->columns[k0].dbName) + " = ?" +
                              w.where(p.whereKeys, params);
            int rc = run(sql, params);
            if (rc == db::kError) return fail(trans_->SQLErrText, sql, p.b, p.rowNo);
            if (rc == db::kNotFound) return fail(kChanged, sql, p.b, p.rowNo);
            // The row is now stored under the temporary key, so the real update below has to look
            // for it there.
            p.whereKeys[0] = temp;
        }
    }
    // Column names as the statements write them, made once for all rows.
    std::vector<std::string> names(def_->columns.size());
    for (int c : w.written)
        if (c >= 0) names[static_cast<size_t>(c)] = plainName(def_->columns[static_cast<size_t>(c)].dbName);
    for (auto& p : updates) {
        db::Params params;
        std::string set;
        // Only changed columns enter SET, and their parameters are added in the same order, ahead
        // of those that where() appends.
        for (int c : w.written) {
            size_t i = static_cast<size_t>(c);
            bool changed = p.row->modified[i];
            // a key moved to a temporary value is written back in full
            bool isKey = std::find(w.keys.begin(), w.keys.end(), c) != w.keys.end();
            if (!changed && !(isKey && keyMoves > 1 && p.keyChanged)) continue;
            if (!set.empty()) set += ", ";
            set += names[i];
            set += " = ?";
            params.push_back(p.row->values[i].value());
        }
        std::string sql = "UPDATE " + table + " SET " + set + w.where(p.whereKeys, params);
        int rc = run(sql, params);
        if (rc == db::kError) return fail(trans_->SQLErrText, sql, p.b, p.rowNo);
        if (rc == db::kNotFound) return fail(kChanged, sql, p.b, p.rowNo);
        ++nUpdated;
    }

    // 3. inserts; the statement names the columns that are not null, made again only when
    // those differ from the row before. Where each statement goes to a server and back, rows
    // go in batches naming every column one of them fills.
    const size_t batch = static_cast<size_t>(std::max(1, trans_->batchRows()));
    constexpr size_t kRowsShown = 2000;
    size_t at = 0;
    while (batch > 1 && at < inserts.size()) {
        // The last batch may be short: 250 rows in batches of 100 go as 100, 100 and 50.
        const size_t end = std::min(inserts.size(), at + batch);
        std::vector<int> filledCols;
        // Takes each column that at least one row of the batch fills. If row 1 fills a and row 2
        // fills b, both are named, and each row passes a null for the other.
        for (int c : w.written)
            for (size_t r = at; r < end; ++r)
                if (!inserts[r].row->values[static_cast<size_t>(c)].isNull()) {
                    filledCols.push_back(c);
                    break;
                }
        if (filledCols.empty()) break;  // rows of nothing: one by one below
        std::vector<std::string> cols;
        std::string named;
        for (int c : filledCols) {
            cols.push_back(names[static_cast<size_t>(c)]);
            named += (named.empty() ? "" : ", ") + cols.back();
        }
        db::Params values;
        values.reserve((end - at) * cols.size());
        for (size_t r = at; r < end; ++r)
            for (int c : filledCols) values.push_back(inserts[r].row->values[static_cast<size_t>(c)].value());
        lastStatements_.push_back("INSERT INTO " + table + " (" + named + ") …");
        // The batch succeeds or fails as one call, so a failure is reported against its first row.
        if (trans_->insertRows(table, cols, values) == db::kError)
            return fail(trans_->SQLErrText, lastStatements_.back(), inserts[at].b, inserts[at].rowNo);
        nInserted += static_cast<long>(end - at);
        at = end;
        if (updateRows && at < inserts.size()) updateRows(nInserted, static_cast<long>(inserts.size()));
    }
    std::vector<char> filled, lastFilled;
    std::string sql;
    for (; at < inserts.size(); ++at) {
        const Pending& p = inserts[at];
        db::Params params;
        params.reserve(w.written.size());
        filled.clear();
        for (int c : w.written) {
            const Cell& cell = p.row->values[static_cast<size_t>(c)];
            filled.push_back(cell.isNull() ? 0 : 1);
            if (!cell.isNull()) params.push_back(cell.value());
        }
        // The statement depends only on which columns are filled. Rows with the same pattern reuse
        // the text, and params holds just the non-null values in the same order as the marks.
        if (sql.empty() || filled != lastFilled) {
            std::string cols, marks;
            cols.reserve(16 * w.written.size());
            for (size_t k = 0; k < w.written.size(); ++k) {
                if (!filled[k]) continue;
                if (!cols.empty()) cols += ", ", marks += ", ";
                cols += names[static_cast<size_t>(w.written[k])];
                marks += "?";
            }
            sql = cols.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                               : "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")";
            lastFilled.swap(filled);
        }
        int rc = run(sql, params);
        if (rc == db::kError) return fail(trans_->SQLErrText, sql, p.b, p.rowNo);
        ++nInserted;
        // Rows sent one at a time (the file) say how far they have come now and then, as batches do.
        if (updateRows && (at + 1) % kRowsShown == 0 && at + 1 < inserts.size())
            updateRows(nInserted, static_cast<long>(inserts.size()));
    }

    // A failed commit goes through fail() as well, so the transaction is rolled back and the
    // modification flags stay set for another attempt.
    if (own && trans_->commit() == db::kError) {
        std::string text = trans_->SQLErrText;
        return fail(text, "COMMIT", Buffer::Primary, 0);
    }
    trans_->SQLCode = db::kOk;
    trans_->SQLErrText.clear();
    trans_->SQLNRows = nDeleted + nUpdated + nInserted;
    // Has to follow the commit, because resetUpdate refuses to work while a transaction is open.
    if (resetFlags) resetUpdate();
    if (updateEnd) updateEnd(nInserted, nUpdated, nDeleted);
    return 1;
}

// Makes the present contents the new baseline for change tracking. Returns -1 and changes nothing
// while a transaction is open, so a caller that updates inside its own transaction calls this
// after its COMMIT.
int DataWindow::resetUpdate() {
    // Rows marked saved while a unit of work is open on their connection would look stored after
    // its ROLLBACK, and the next save would pass them over: the reset follows the COMMIT.
    if (trans_ && trans_->inTransaction()) {
        lastError_ =
            "数据窗口 " + def_->name + " 在尚未提交的事务中不能清除修改标志，修改标志只能在提交之后清除";
        return -1;
    }
    data_->deleted.clear();
    for (Buffer b : {Buffer::Primary, Buffer::Filter})
        for (auto& r : buf(b)) {
            // A New row has not been stored, so it must keep its status.
            if (r->status == RowStatus::New) continue;
            r->status = RowStatus::NotModified;
            // Originals are dropped along with the marks; if they stayed, the next update would
            // search for the row under a key it no longer has.
            r->modified.clear();
            r->dropOriginal();
        }
    return 1;
}

}  // namespace rt::dw
