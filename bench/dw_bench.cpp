// DataWindow figures next to the same work done with hand-written sqlite3 calls:
// retrieve 100,000 rows of a 154-column table, filter them with a three-term expression,
// sort by two columns, update 10,000 modified rows in one unit of work. The peak memory of each
// side is measured from the start of its part.
//
//   bench_dw_bench [rows]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/peak.h"
#include "runtime/db/connection.h"
#include "runtime/dw/datawindow.h"

using rt::Value;
using bench::Clock;
using bench::ms;

namespace {

// The count includes id, so the data columns run from c1 to c153. The filter, the sort and the
// updates in main name columns up to c13 literally, so those must stay within the range.
constexpr int kColumns = 154;

// Column i (0 = id): a repeating mix of text, numbers, amounts and dates.
std::string columnName(int i) { return i == 0 ? "id" : "c" + std::to_string(i); }
// The names written out in main depend on this mapping: c4 and c12 are text, c1, c5, c9 and c13
// are integers, and c2 is numeric. Changing the cycle changes what the filter, the sort and the
// updates compare and write.
int kindOf(int i) { return i == 0 ? 1 : i % 4; }  // 0 text, 1 integer, 2 numeric, 3 date
// Both the CREATE TABLE statement and the DataWindow definition take their types from here, so the
// table and its description cannot disagree.
std::string sqlType(int i) {
    switch (kindOf(i)) {
        case 0:
            return "char(20)";
        case 1:
            return "integer";
        case 2:
            return "numeric(12,2)";
        default:
            return "date";
    }
}

// Serves sqlite3_step as well as open, prepare and exec, which is why SQLITE_ROW and SQLITE_DONE
// pass along with SQLITE_OK. Anything else prints the connection's last error and ends the
// program.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void createTable(const std::string& path, long rows) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    std::string ddl = "CREATE TABLE big (";
    for (int i = 0; i < kColumns; ++i) ddl += (i ? ", " : "") + columnName(i) + " " + sqlType(i);
    ddl += ", PRIMARY KEY (id))";
    check(sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, nullptr), db, "create");
    std::string ins = "INSERT INTO big VALUES (";
    for (int i = 0; i < kColumns; ++i) ins += i ? ",?" : "?";
    ins += ")";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, ins.c_str(), -1, &st, nullptr), db, "prepare insert");
    // One transaction holds all the inserts; without it SQLite would commit each row separately,
    // and filling the table would take far longer.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    char buf[64];
    // Ids run without gaps from 1 to rows. Both update parts count on this when they address ids 1
    // to updates.
    for (long r = 1; r <= rows; ++r) {
        for (int i = 0; i < kColumns; ++i) {
            switch (kindOf(i)) {
                case 0:
                    // The values follow from r and i alone, so each run builds the same data. Row
                    // 166 gets "14558文本4" in c4, 5151 in c5 and 21.60 in c2, and so passes all
                    // three terms of the filter in main.
                    std::snprintf(buf, sizeof buf, "%ld文本%d", (r * 7919 + i) % 100000, i);
                    // SQLITE_TRANSIENT makes SQLite copy the text at once. The next text or date
                    // column overwrites buf before the row is stepped.
                    sqlite3_bind_text(st, i + 1, buf, -1, SQLITE_TRANSIENT);
                    break;
                case 1:
                    sqlite3_bind_int64(st, i + 1, i == 0 ? r : (r * 31 + i) % 10000);
                    break;
                case 2:
                    // Amounts run from 0.00 to 999.99, so the filter's limit of 500 cuts the range
                    // in half.
                    sqlite3_bind_double(st, i + 1, static_cast<double>((r * 13 + i) % 100000) / 100.0);
                    break;
                default:
                    // The day stays between 1 and 28, so the date is valid in every month. Row 59
                    // gives 2029-12-04.
                    std::snprintf(buf, sizeof buf, "20%02ld-%02ld-%02ld", r % 30, r % 12 + 1, r % 28 + 1);
                    sqlite3_bind_text(st, i + 1, buf, -1, SQLITE_TRANSIENT);
                    break;
            }
        }
        check(sqlite3_step(st), db, "insert");
        // A stepped statement must be reset before values can be bound to it again.
        sqlite3_reset(st);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Builds the DataWindow's description: the same select as handRetrieve, then the update table with
// id as its key. The update columns start at c1, hence the separator test against 1 instead of 0.
std::string definition() {
    std::string y = "style: grid\nselect: SELECT ";
    for (int i = 0; i < kColumns; ++i) y += (i ? ", " : "") + columnName(i);
    y += " FROM big ORDER BY id\nupdate: {table: big, key: [id], columns: [";
    for (int i = 1; i < kColumns; ++i) y += (i > 1 ? ", " : "") + columnName(i);
    y += "]}\ncolumns:\n";
    for (int i = 0; i < kColumns; ++i)
        y += "  - {name: " + columnName(i) + ", type: \"" + sqlType(i) + "\"}\n";
    return y;
}

// The hand-written side keeps rows as the program's values too.
using Rows = std::vector<std::vector<Value>>;

Rows handRetrieve(sqlite3* db) {
    std::string sql = "SELECT ";
    for (int i = 0; i < kColumns; ++i) sql += (i ? ", " : "") + columnName(i);
    sql += " FROM big ORDER BY id";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare select");
    Rows rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<Value> r(kColumns);
        for (int i = 0; i < kColumns; ++i) {
            // The type is asked for each value, not taken from the declaration. SQLite stores a
            // whole amount in a numeric column as an integer, so 6.00 in c2 of row 46 arrives as
            // SQLITE_INTEGER. A null leaves the Value as it was constructed.
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    r[i] = Value(static_cast<long long>(sqlite3_column_int64(st, i)));
                    break;
                case SQLITE_FLOAT:
                    r[i] = Value(sqlite3_column_double(st, i));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    r[i] = Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                             sqlite3_column_bytes(st, i)));
            }
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    // Both sides update this many rows. A run with 500 rows updates 500, so no id beyond the table
    // is addressed.
    long updates = std::min(10000L, rows);
    std::string dir = (std::filesystem::temp_directory_path() / "dw_bench_XXXXXX").string();
    // mkdtemp replaces the X's inside dir itself, so the database path can only be put together
    // afterwards.
    if (!mkdtemp(dir.data())) return 1;
    std::string path = dir + "/big.db";
    std::printf("creating %ld rows of %d columns...\n", rows, kColumns);
    createTable(path, rows);

    // Filter: c5 (integer) > 5000 and c4 (text) like '1%' and c2 (numeric) < 500
    const char* filterText = "c5 > 5000 and c4 like '1%' and c2 < 500";
    const char* sortText = "c9 A, c1 D";

    // ---- hand-written sqlite3
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    handRetrieve(db);  // warm the page cache so both sides read from memory
    bench::resetPeak();
    // The value read is in kilobytes and is turned into megabytes to match peakMb. It is
    // subtracted only for the bytes per cell; the printed peak is the whole figure.
    const double handBase = bench::memoryKb("VmRSS:") / 1024.0;
    // retrieval: the better of two runs on each side (the machine may be busy)
    Rows hand;
    double handRetrieveMs = 1e18;
    for (int run = 0; run < 2; ++run) {
        // Freeing the previous run's rows here keeps that work out of the timing and keeps two
        // full results from being in memory together.
        hand.clear();
        auto a = Clock::now();
        hand = handRetrieve(db);
        handRetrieveMs = std::min(handRetrieveMs, ms(a, Clock::now()));
    }
    auto t1 = Clock::now();
    std::vector<size_t> kept;
    for (size_t r = 0; r < hand.size(); ++r) {
        const auto& v = hand[r];
        const std::string& text = v[4].textRef();
        // The same three terms as filterText, with like '1%' written as a test of the first
        // character.
        if (v[5].toInteger() > 5000 && !text.empty() && text[0] == '1' && v[2].toNumber() < 500)
            kept.push_back(r);
    }
    auto t2 = Clock::now();
    // The sort covers all retrieved rows, not just the kept ones, and moves row numbers while the
    // rows stay in place.
    std::vector<size_t> order(hand.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // c9 ascending, then c1 descending, as in sortText. Rows 1 and 10001 both hold 40 in c9 and 32
    // in c1; for such ties the stable sort keeps the id order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        int c = hand[a][9].toInteger() < hand[b][9].toInteger()
                    ? -1
                    : hand[a][9].toInteger() > hand[b][9].toInteger();
        if (c) return c < 0;
        return hand[a][1].toInteger() > hand[b][1].toInteger();
    });
    auto t3 = Clock::now();
    // t3 has already been taken, so preparing this statement counts as part of the update time.
    sqlite3_stmt* up = nullptr;
    check(sqlite3_prepare_v2(db, "UPDATE big SET c12 = ?, c13 = ? WHERE id = ?", -1, &up, nullptr), db,
          "prepare");
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (long r = 1; r <= updates; ++r) {
        std::string s = "手写" + std::to_string(r);
        sqlite3_bind_text(up, 1, s.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(up, 2, r);
        sqlite3_bind_int64(up, 3, r);
        check(sqlite3_step(up), db, "update");
        sqlite3_reset(up);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    auto t4 = Clock::now();
    sqlite3_finalize(up);
    sqlite3_close(db);
    // The rows are released before the DataWindow's base is read, so that they don't count in it.
    // The hand-written side's peak is a high-water mark and is not lowered by this.
    hand.clear();
    hand.shrink_to_fit();
    const double handPeak = bench::peakMb();
    bench::resetPeak();
    const double dwBase = bench::memoryKb("VmRSS:") / 1024.0;

    // ---- DataWindow
    rt::db::Transaction tr;
    std::string err;
    auto backend = rt::db::openSqlite(path, false, err);
    if (!backend) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    tr.attach(std::move(backend));
    tr.AutoCommit = true;
    rt::dw::DataStore dw;
    if (dw.create(definition(), &err) != 1) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    dw.setTransObject(tr);
    long got = 0;
    double dwRetrieveMs = 1e18;
    for (int run = 0; run < 2; ++run) {
        dw.reset();
        auto a = Clock::now();
        got = dw.retrieve();
        dwRetrieveMs = std::min(dwRetrieveMs, ms(a, Clock::now()));
    }
    auto d1 = Clock::now();
    dw.setFilter(filterText);
    dw.filter();
    auto d2 = Clock::now();
    // The count has to be read here, before the filter text is changed for the sort.
    long filtered = dw.rowCount();
    dw.setFilter("");
    dw.filter();
    dw.setSort(sortText);
    // Only sort() lies between d3s and d3; setting the sort text is left out of the time.
    auto d3s = Clock::now();
    dw.sort();
    auto d3 = Clock::now();
    // Back to id order, so that row r is the record with id r and setItem changes the same ids as
    // the hand-written update. Neither this sort nor the setItem calls are timed.
    dw.setSort("id A");
    dw.sort();
    for (long r = 1; r <= updates; ++r) {
        dw.setItem(r, "c4", Value("窗口" + std::to_string(r)));
        dw.setItem(r, "c5", Value(static_cast<int>(r)));
    }
    auto d4s = Clock::now();
    int urc = dw.update();
    auto d4 = Clock::now();
    // The figures are printed only if both sides did the same work: every row retrieved, the
    // update successful, and as many rows kept by the DataWindow's filter as by the loop above.
    if (got != rows || urc != 1 || static_cast<size_t>(filtered) != kept.size()) {
        std::fprintf(stderr, "mismatch: retrieved %ld, update %d (%s), filtered %ld vs %zu\n", got, urc,
                     dw.lastError().c_str(), filtered, kept.size());
        return 1;
    }

    std::printf("%-34s %12s %12s %8s\n", "", "DataWindow", "sqlite3", "ratio");
    // A ratio above 1 means the DataWindow took longer. A time of zero on the sqlite3 side prints
    // 0.00 instead of dividing by it.
    auto line = [](const char* what, double a, double b) {
        std::printf("%-34s %9.1f ms %9.1f ms %7.2fx\n", what, a, b, b > 0 ? a / b : 0.0);
    };
    line("retrieve 100,000 x 154", dwRetrieveMs, handRetrieveMs);
    line("filter (3 terms)", ms(d1, d2), ms(t1, t2));
    line("sort (2 columns)", ms(d3s, d3), ms(t2, t3));
    line("update 10,000 rows, one unit", ms(d4s, d4), ms(t3, t4));
    std::printf("rows kept by the filter: %ld\n", filtered);
    const double dwPeak = bench::peakMb();
    const double cells = static_cast<double>(rows) * kColumns;
    std::printf(
        "peak memory: DataWindow %.1f MB (%.1f bytes a cell), sqlite3 into values %.1f MB (%.1f bytes a "
        "cell)\n",
        dwPeak, (dwPeak - dwBase) * 1048576.0 / cells, handPeak, (handPeak - handBase) * 1048576.0 / cells);
    std::filesystem::remove_all(dir);
    return 0;
}
