// The ODBC backend, through unixODBC.
//
// Named parameters (":name") are turned into "?" markers before the statement is prepared;
// every value goes to the driver as a bound parameter. Decimals travel as their plain text
// with the DECIMAL type, dates and date-times as ODBC date/timestamp structures.
#include <dirent.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "runtime/db/connection.h"
#include "runtime/db/sqltext.h"
#include "runtime/strings.h"

namespace rt::db {

namespace {

const char* const kLostConnection =
    "与数据库服务器的连接已断开，数据没有写入；请检查数据库服务器，待它恢复后再执行本操作";

const char* const kBusy = "正在等待数据库服务器应答，不能同时进行另一项数据库操作";

// How long a statement waits for the server's answer, and a login for the server.
std::atomic<int> answerSeconds{20};
constexpr int kConnectSeconds = 10;

// The one program on a server database holds this session lock of the server.
constexpr const char* kHoldKey = "1987010011";

// The reason in Chinese for the failures a person can act on, by SQLSTATE; nullptr when none.
// `only` is set when the reason stands alone (the server's words name tables and columns).
const char* reasonFor(const std::string& state, bool& only) {
    only = false;
    static const struct {
        const char* state;
        const char* reason;
        bool only;
    } reasons[] = {
        {"23505", "与已有的记录重复", true},
        {"23502", "缺少必须填写的内容", true},
        {"23503", "所关联的记录不存在", true},
        {"23514", "数据不符合要求", true},
        {"22001", "内容超出该项允许的长度", false},
        {"22003", "数值超出该项允许的范围", false},
        {"22P02", "数据的格式不正确", false},
        {"22007", "日期的格式不正确", false},
        {"22008", "日期超出允许的范围", false},
        {"28P01", "数据库用户名或口令不正确", false},
        {"28000", "数据库服务器拒绝了该用户的登录", false},
        {"3D000", "数据库服务器上没有该数据库", false},
        {"42501", "数据库用户没有操作该数据的权限", false},
        {"42P01", "数据库中没有该表", false},
        {"42703", "数据库中没有该列", false},
        {"42883", "数据库服务器不支持该函数或运算", false},
        {"40001", "与其他用户同时进行的操作冲突，请重试", false},
        {"40P01", "与其他用户同时进行的操作冲突，请重试", false},
        {"53100", "数据库服务器的磁盘已满", false},
        {"53300", "数据库服务器的连接数已满", false},
        {"57014", "操作已被取消", false},
        {"25P02", "本次操作中先前的语句已失败", false},
    };
    for (const auto& r : reasons)
        if (state == r.state) {
            only = r.only;
            return r.reason;
        }
    if (state.rfind("08", 0) == 0 || state.rfind("57P0", 0) == 0) return kLostConnection;
    return nullptr;
}

struct Diagnostic {
    std::string state;  // of the first record
    std::string text;   // the reason in Chinese, then the driver's and the server's words
    bool lost = false;  // the connection to the server is gone
};

Diagnostic diagnose(SQLSMALLINT type, SQLHANDLE h, bool connecting = false) {
    Diagnostic d;
    std::string words;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {0};
        SQLCHAR text[1024] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &len);
        if (!SQL_SUCCEEDED(rc)) break;
        if (d.state.empty()) d.state = reinterpret_cast<char*>(state);
        std::string t = reinterpret_cast<char*>(text);
        // The driver's own trailer after the server's message says nothing more.
        for (const char* tail : {";\nError while executing the query", ";\nError while preparing parameters"})
            if (size_t at = t.find(tail); at != std::string::npos) t.erase(at);
        if (!words.empty()) words += "\n";
        words += "[" + std::string(reinterpret_cast<char*>(state)) + "] " + t;
    }
    if (words.empty()) {
        d.text = "ODBC 驱动报告错误";
        return d;
    }
    // A driver that lost its server says so in words more often than by state.
    for (const char* gone :
         {"server closed the connection", "no connection to the server", "could not send",
          "could not receive", "connection not open", "terminating connection", "connection pointer is NULL"})
        if (words.find(gone) != std::string::npos) d.lost = true;
    // A rule of the database that refuses the change says why in its own words.
    if (d.state == "P0001") {
        std::string t = words.substr(words.find("] ") + 2);
        if (t.rfind("ERROR:", 0) == 0) t = sqltext::trim(t.substr(6));
        d.text = t;
        return d;
    }
    bool only = false;
    const char* reason = reasonFor(d.state, only);
    if (reason == kLostConnection) d.lost = true;
    if (d.lost) reason = connecting ? "无法连接数据库服务器" : kLostConnection;
    // The driver reports a refused login as a failed connection; the server's words say why.
    if (connecting)
        for (const char* refused : {"28P01", "password authentication failed", "no password supplied"})
            if (words.find(refused) != std::string::npos) {
                d.lost = false;
                reason = reasonFor("28P01", only);
            }
    d.text = reason ? (only ? std::string(reason) : std::string(reason) + "（" + words + "）") : words;
    return d;
}

std::string diagnostics(SQLSMALLINT type, SQLHANDLE h) { return diagnose(type, h).text; }

// The connections' threads running, counted until each thread's last per-thread state is gone.
std::atomic<int> threadsRunning{0};
struct Running {
    Running() { ++threadsRunning; }
    ~Running() { --threadsRunning; }
};

// The calling thread's turn while a call waits on the server (none until a front end installs one).
std::mutex hookMutex;
WaitHook waitHook;
thread_local int inWaitHook = 0;  // the calling thread is inside the hook

// How long a call runs before the hook is first given the turn, and how often after.
constexpr auto kMoment = std::chrono::milliseconds(100);
constexpr auto kSlice = std::chrono::milliseconds(40);
// How long the caller waits for an answer, and the connection's thread for the next call, awake.
constexpr auto kHandOver = std::chrono::microseconds(400);
constexpr auto kAwake = std::chrono::microseconds(2000);
// A run of calls, each shorter than a moment, one hard on the other (less than a moment between
// them): the hook is given the turn a moment after its last turn or the run's start, so that a
// command of many short statements keeps the windows painted as one long statement does.
thread_local std::chrono::steady_clock::time_point lastCallEnd, runTurn;

struct Conn {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    bool lost = false;                    // the server went away: every later statement fails at once
    bool aborted = false;                 // a statement of the open unit of work failed
    std::vector<int> sockets;             // the connection's own, shut when the server does not answer
    std::atomic<bool> unanswered{false};  // the server did not answer in time
    std::string dbms;                     // the server's product name
    void note(std::string& error) {
        if (error.rfind(kLostConnection, 0) != 0) return;
        lost = true;
        if (unanswered && error.find("秒内没有应答") == std::string::npos)
            error = std::string(kLostConnection) + "\n数据库服务器在 " + std::to_string(answerSeconds) +
                    " 秒内没有应答";
    }

    // Every ODBC call that can wait on the server runs here: on the connection's own thread,
    // while the calling thread waits in slices and gives the wait hook its turn, so that the
    // windows stay painted. A wait past the bound (`bounded`) is ended by shutting the
    // connection's sockets: the driver's read returns as from a lost connection.
    void call(const std::function<void()>& job, bool bounded = true) {
        // A child after a fork has no such thread; a call from inside the hook (which the entry
        // points refuse) would find it busy.
        if (::getpid() != t_->owner || inWaitHook > 0) return job();
        std::unique_lock<std::mutex> l(t_->m);
        t_->job = &job;
        t_->done = false;
        t_->posted.store(true, std::memory_order_release);
        t_->finished.store(false, std::memory_order_relaxed);
        t_->cv.notify_one();
        const auto start = std::chrono::steady_clock::now();
        // Most answers come within a moment: waiting for one without sleeping saves the two
        // wake-ups of a sleeping hand-over on every statement.
        l.unlock();
        Thread::spin(kHandOver, [&] { return t_->finished.load(std::memory_order_acquire); });
        l.lock();
        const auto deadline = start + std::chrono::seconds(answerSeconds.load());
        if (start - lastCallEnd >= kMoment) runTurn = start;
        bool turned = false;
        auto hook = [&](bool ended) {
            WaitHook h;
            {
                std::lock_guard<std::mutex> g(hookMutex);
                h = waitHook;
            }
            if (!h) return;
            ++inWaitHook;
            h(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count()),
              ended);
            --inWaitHook;
            runTurn = std::chrono::steady_clock::now();
        };
        t_->doneCv.wait_until(l, runTurn + kMoment, [&] { return t_->done; });
        while (!t_->done) {
            l.unlock();
            if (inWaitHook == 0) {
                turned = true;
                hook(false);
            }
            if (bounded && !unanswered && !sockets.empty() && std::chrono::steady_clock::now() >= deadline) {
                unanswered = true;
                for (int fd : sockets) ::shutdown(fd, SHUT_RDWR);
            }
            l.lock();
            t_->doneCv.wait_for(l, kSlice, [&] { return t_->done; });
        }
        l.unlock();
        // A short call whose run is due its turn has it as it ends.
        if (!turned && inWaitHook == 0 && std::chrono::steady_clock::now() >= runTurn + kMoment) {
            turned = true;
            hook(false);
        }
        if (turned) hook(true);
        lastCallEnd = std::chrono::steady_clock::now();
        if (t_->failed) std::rethrow_exception(std::exchange(t_->failed, nullptr));
    }

    Conn() : t_(std::make_shared<Thread>()) {
        t_->owner = ::getpid();
        thread_ = std::thread([t = t_] { t->serve(); });
    }
    ~Conn() {
        call(
            [this] {
                if (connected) SQLDisconnect(dbc);
                if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
                if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
            },
            false);
        if (::getpid() != t_->owner) {  // a parent's lock may be held in a child: left alone
            thread_.detach();
            return;
        }
        {
            std::lock_guard<std::mutex> l(t_->m);
            t_->quit = true;
            t_->cv.notify_one();
        }
        // Wholly ended here: a thread still ending as the process exits frees its per-thread state
        // in the libraries it used while the exit cleans those libraries up.
        thread_.join();
    }

private:
    // The connection's thread: it ends once told to, after the connection is gone.
    struct Thread {
        std::mutex m;
        std::condition_variable cv, doneCv;
        const std::function<void()>* job = nullptr;
        bool done = false, quit = false;
        std::exception_ptr failed;
        pid_t owner = 0;
        std::atomic<bool> posted{false}, finished{false};  // hints for the spins; the state is under m
        // Until `ready` or `span` has gone by, without sleeping.
        template <class Ready>
        static void spin(std::chrono::microseconds span, Ready ready) {
            const auto end = std::chrono::steady_clock::now() + span;
            for (int i = 0; !ready(); ++i) {
                if ((i & 63) == 63 && std::chrono::steady_clock::now() >= end) return;
                std::this_thread::yield();
            }
        }
        void serve() {
            thread_local Running running;
            std::unique_lock<std::mutex> l(m);
            for (;;) {
                // The next statement of a command follows at once: it finds the thread awake.
                if (!job && !quit) {
                    l.unlock();
                    spin(kAwake, [&] { return posted.load(std::memory_order_acquire); });
                    l.lock();
                }
                cv.wait(l, [&] { return job || quit; });
                if (!job) return;
                const auto* j = std::exchange(job, nullptr);
                posted.store(false, std::memory_order_relaxed);
                l.unlock();
                try {
                    (*j)();
                } catch (...) {
                    failed = std::current_exception();
                }
                l.lock();
                done = true;
                finished.store(true, std::memory_order_release);
                doneCv.notify_one();
            }
        }
    };
    std::shared_ptr<Thread> t_;
    std::thread thread_;
};

// The sockets the process holds open.
std::set<int> openSockets() {
    std::set<int> fds;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            const int fd = std::atoi(e->d_name);
            struct stat st {};
            if (fd != ::dirfd(d) && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) fds.insert(fd);
        }
        ::closedir(d);
    }
    return fds;
}

struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~Statement() {
        if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
};

// One bound parameter and the storage the driver reads at execute time.
struct ParamBuf {
    SQLSMALLINT ctype = SQL_C_CHAR, sqltype = SQL_VARCHAR;
    SQLULEN size = 1;
    SQLSMALLINT digits = 0;
    std::string text;
    SQLBIGINT i = 0;
    double d = 0;
    SQL_DATE_STRUCT date{};
    SQL_TIMESTAMP_STRUCT ts{};
    SQLLEN ind = 0;
};

ParamBuf makeParam(const Value& v) {
    ParamBuf p;
    if (v.isNull()) {
        p.ind = SQL_NULL_DATA;
        return p;
    }
    switch (v.type()) {
        case Type::Integer:
        case Type::Boolean:
            p.ctype = SQL_C_SBIGINT;
            p.sqltype = SQL_BIGINT;
            p.i = v.toInteger();
            p.size = 19;
            break;
        case Type::Number:
            p.ctype = SQL_C_DOUBLE;
            p.sqltype = SQL_DOUBLE;
            p.d = v.toNumber();
            p.size = 15;
            break;
        case Type::Decimal: {
            Decimal d = v.toDecimal();
            p.text = d.toString();
            p.sqltype = SQL_DECIMAL;
            p.digits = static_cast<SQLSMALLINT>(d.scale());
            p.size = std::max<SQLULEN>(p.text.size(), 1);
            p.ind = static_cast<SQLLEN>(p.text.size());
            break;
        }
        case Type::Date: {
            Date d = *v.toDate();
            p.ctype = SQL_C_TYPE_DATE;
            p.sqltype = SQL_TYPE_DATE;
            p.date = {static_cast<SQLSMALLINT>(d.year), static_cast<SQLUSMALLINT>(d.month),
                      static_cast<SQLUSMALLINT>(d.day)};
            p.size = 10;
            break;
        }
        case Type::DateTime: {
            DateTime t = *v.toDateTime();
            p.ctype = SQL_C_TYPE_TIMESTAMP;
            p.sqltype = SQL_TYPE_TIMESTAMP;
            p.ts = {static_cast<SQLSMALLINT>(t.date.year),
                    static_cast<SQLUSMALLINT>(t.date.month),
                    static_cast<SQLUSMALLINT>(t.date.day),
                    static_cast<SQLUSMALLINT>(t.hour),
                    static_cast<SQLUSMALLINT>(t.minute),
                    static_cast<SQLUSMALLINT>(t.second),
                    0};
            p.size = 19;
            break;
        }
        case Type::String:
            p.text = v.toString();
            p.size = std::max<SQLULEN>(p.text.size(), 1);
            p.ind = static_cast<SQLLEN>(p.text.size());
            break;
    }
    return p;
}

bool bindAll(SQLHSTMT st, std::vector<ParamBuf>& bufs, std::string& err) {
    for (size_t k = 0; k < bufs.size(); ++k) {
        ParamBuf& p = bufs[k];
        SQLPOINTER ptr = nullptr;
        SQLLEN len = 0;
        switch (p.ctype) {
            case SQL_C_SBIGINT:
                ptr = &p.i;
                break;
            case SQL_C_DOUBLE:
                ptr = &p.d;
                break;
            case SQL_C_TYPE_DATE:
                ptr = &p.date;
                break;
            case SQL_C_TYPE_TIMESTAMP:
                ptr = &p.ts;
                break;
            default:
                ptr = p.text.data();
                len = static_cast<SQLLEN>(p.text.size());
        }
        SQLRETURN rc = SQLBindParameter(st, static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT, p.ctype,
                                        p.sqltype, p.size, p.digits, ptr, len, &p.ind);
        if (!SQL_SUCCEEDED(rc)) {
            err = diagnostics(SQL_HANDLE_STMT, st);
            return false;
        }
    }
    return true;
}

// Reads column `col` (1-based) of the current row as text or bytes; false when null.
bool readChunks(SQLHSTMT st, SQLUSMALLINT col, SQLSMALLINT ctype, std::string& out, std::string& err) {
    out.clear();
    char buf[4096];
    for (;;) {
        SQLLEN ind = 0;
        SQLRETURN rc = SQLGetData(st, col, ctype, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(rc)) {
            err = diagnostics(SQL_HANDLE_STMT, st);
            return true;
        }
        if (ind == SQL_NULL_DATA) return false;
        size_t room = ctype == SQL_C_CHAR ? sizeof buf - 1 : sizeof buf;
        if (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) {
            out.append(buf, room);
            continue;  // truncated: more to come
        }
        out.append(buf, static_cast<size_t>(ind));
        return true;
    }
}

struct ColumnInfo {
    std::string name;
    SQLSMALLINT type = SQL_VARCHAR;
    SQLULEN size = 0;  // as the driver describes it: characters of a text, digits of a number
    SQLSMALLINT digits = 0;
    bool plainNumbers = false;  // a decimal without the zeros its scale pads it with, as the file holds it
};

// The value of a column read as text (`present` false when null), as the column's type makes it.
Value fromText(const ColumnInfo& info, bool present, std::string s) {
    if (!present) {
        switch (info.type) {
            case SQL_DECIMAL:
            case SQL_NUMERIC:
                return Value::null(Type::Decimal);
            case SQL_TYPE_DATE:
                return Value::null(Type::Date);
            case SQL_TYPE_TIMESTAMP:
                return Value::null(Type::DateTime);
            default:
                return Value();
        }
    }
    switch (info.type) {
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            if (auto d = Decimal::parse(s)) {
                if (info.plainNumbers) {
                    Decimal v = *d;
                    while (v.scale() > 0 && v.mantissa() % 10 == 0)
                        v = Decimal(v.mantissa() / 10, v.scale() - 1);
                    return Value(v);
                }
                if (info.digits > d->scale() && info.digits <= 18) return Value(d->rescaled(info.digits));
                return Value(*d);
            }
            break;
        case SQL_TYPE_DATE:
            if (auto d = Date::parse(s)) return Value(*d);
            break;
        case SQL_TYPE_TIMESTAMP: {
            std::string t = s.size() > 19 && s[19] == '.' ? s.substr(0, 19) : s;
            if (auto d = DateTime::parse(t)) return Value(*d);
            break;
        }
        default:
            break;
    }
    return Value(std::move(s));
}

bool isInteger(SQLSMALLINT type) {
    return type == SQL_TINYINT || type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_BIGINT ||
           type == SQL_BIT;
}
bool isReal(SQLSMALLINT type) { return type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE; }
bool isBinary(SQLSMALLINT type) {
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// Reads column `col` (1-based) of the current row, a call at a time.
Value readColumn(SQLHSTMT st, SQLUSMALLINT col, const ColumnInfo& info, std::string& err) {
    if (isInteger(info.type)) {
        SQLBIGINT v = 0;
        SQLLEN ind = 0;
        SQLRETURN rc = SQLGetData(st, col, SQL_C_SBIGINT, &v, 0, &ind);
        if (SQL_SUCCEEDED(rc))  // else not an integer after all: read as text
            return ind == SQL_NULL_DATA ? Value::null(Type::Integer) : Value(static_cast<long long>(v));
    } else if (isReal(info.type)) {
        double v = 0;
        SQLLEN ind = 0;
        SQLRETURN rc = SQLGetData(st, col, SQL_C_DOUBLE, &v, 0, &ind);
        if (SQL_SUCCEEDED(rc)) return ind == SQL_NULL_DATA ? Value::null(Type::Number) : Value(v);
    } else if (isBinary(info.type)) {
        std::string s;
        if (!readChunks(st, col, SQL_C_BINARY, s, err)) return Value();
        return Value(std::move(s));
    }
    std::string s;
    const bool present = readChunks(st, col, SQL_C_CHAR, s, err);
    return fromText(info, present, std::move(s));
}

// A column read with its block of rows: the block's values side by side, `width` bytes each.
// Binary columns are read a value at a time (ctype 0), as is a value longer than its room.
struct BoundColumn {
    SQLSMALLINT ctype = 0;
    SQLLEN width = 0;
    std::unique_ptr<char[]> data;
    std::unique_ptr<SQLLEN[]> ind;
};

// The bytes of a block's buffers, the most rows of a block, the characters a text column has
// room for (a long text: the most of them are short) and the bytes of a character's UTF-8.
constexpr size_t kBlockBytes = 512 << 10;
constexpr size_t kBlockRows = 512;
constexpr SQLULEN kLongestRoom = 4000, kLongTextRoom = 340;
constexpr SQLLEN kCharBytes = 3;

class OdbcCursor : public Cursor {
public:
    OdbcCursor(std::shared_ptr<Conn> c, std::unique_ptr<Statement> st, std::vector<ParamBuf> bufs,
               bool plainNumbers)
        : c_(std::move(c)), st_(std::move(st)), bufs_(std::move(bufs)) {
        SQLSMALLINT n = 0;
        SQLNumResultCols(st_->h, &n);
        for (SQLSMALLINT i = 1; i <= n; ++i) {
            SQLCHAR name[256] = {0};
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(st_->h, i, name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
            cols_.push_back({reinterpret_cast<char*>(name), type, size, digits, plainNumbers});
        }
    }
    ~OdbcCursor() override {
        c_->call(
            [this] {
                if (!done_) SQLCloseCursor(st_->h);
                st_.reset();
            },
            false);
    }

    int columnCount() const override { return static_cast<int>(cols_.size()); }
    std::string columnName(int i) const override {
        return i >= 0 && i < columnCount() ? cols_[i].name : std::string();
    }
    int fetch(std::vector<Value>& row) override {
        const int rc = next();
        if (rc != kOk) return rc;
        row.resize(cols_.size());
        const Cell* c = ahead_.row();
        for (size_t i = 0; i < cols_.size(); ++i)
            row[i] = c[i].len == Cell::kHeld ? std::move(ahead_.held[c[i].at]) : value(i, c[i]);
        return kOk;
    }
    // Text columns the sink asks for as text go to it as the block held them, without a value.
    int fetch(ColumnSink& sink) override {
        const int rc = next();
        if (rc != kOk) return rc;
        const Cell* c = ahead_.row();
        const auto& textOnly = sink.textColumns;
        for (size_t i = 0; i < cols_.size(); ++i) {
            const int at = static_cast<int>(i);
            if (i < textOnly.size() && textOnly[i] && i < plainText_.size() && plainText_[i]) {
                if (c[i].len == Cell::kNull) {
                    sink.null(at);
                    continue;
                }
                if (c[i].len >= 0) {
                    sink.text(at, ahead_.text(c[i]));
                    continue;
                }
            }
            if (c[i].len == Cell::kHeld)
                sink.value(at, ahead_.held[c[i].at]);
            else
                sink.value(at, value(i, c[i]));
        }
        return kOk;
    }
    std::string errorText() const override { return err_; }

private:
    static constexpr size_t kAhead = 2048;
    static constexpr size_t kAheadBytes = 16 << 20;

    // A value of the rows read ahead: its text's span, a null, a number as the block held it,
    // or a value read on its own.
    struct Cell {
        enum : std::int32_t { kNull = -1, kHeld = -2, kInteger = -3, kReal = -4 };
        std::int32_t len = kNull;
        std::uint32_t at = 0;
    };
    // The rows read ahead, a row's cells side by side; the rows are handed out in turn.
    struct Ahead {
        std::vector<Cell> cells;
        std::string bytes;
        std::vector<Value> held;
        size_t width = 0, rows = 0, next = 0;
        bool empty() const { return next == rows; }
        const Cell* row() const { return cells.data() + (next - 1) * width; }
        std::string_view text(const Cell& c) const {
            return std::string_view(bytes).substr(c.at, static_cast<size_t>(c.len));
        }
        void clear() {
            cells.clear();
            bytes.clear();
            held.clear();
            rows = next = 0;
        }
        void add(std::string_view s) {
            cells.push_back({static_cast<std::int32_t>(s.size()), static_cast<std::uint32_t>(bytes.size())});
            bytes += s;
        }
        void hold(Value v) {
            cells.push_back({Cell::kHeld, static_cast<std::uint32_t>(held.size())});
            held.push_back(std::move(v));
        }
        // The cells of a row begun but not ended go.
        void endRow(bool whole) {
            if (whole)
                ++rows;
            else
                cells.resize(rows * width);
        }
    };

    // The next row made the current one: kOk, or the end or the failure.
    int next() {
        if (inWaitHook > 0) {
            err_ = kBusy;
            return kError;
        }
        if (ahead_.empty() && !done_) {
            ahead_.clear();
            readAhead();
        }
        if (!ahead_.empty()) {
            ++ahead_.next;
            return kOk;
        }
        return std::exchange(failed_, false) ? kError : kNotFound;
    }
    // Column i's value of the cell, as readColumn would read it.
    Value value(size_t i, const Cell& c) const {
        switch (c.len) {
            case Cell::kNull:
                return i < nulls_.size() ? nulls_[i] : fromText(cols_[i], false, {});
            case Cell::kHeld:
                return ahead_.held[c.at];
            case Cell::kInteger: {
                SQLBIGINT x;
                std::memcpy(&x, ahead_.bytes.data() + c.at, sizeof x);
                return Value(static_cast<long long>(x));
            }
            case Cell::kReal: {
                double x;
                std::memcpy(&x, ahead_.bytes.data() + c.at, sizeof x);
                return Value(x);
            }
            default:
                return fromText(cols_[i], true, std::string(ahead_.text(c)));
        }
    }

    // The next rows, read on the connection's thread a hand-over at a time: blocks of rows into
    // bound buffers where the driver takes them, else a value at a time.
    void readAhead() {
        c_->call([this] {
            if (!bindTried_) {
                bindTried_ = true;
                bound_ = bindBlock();
            }
            if (bound_)
                readBlocks();
            else
                readRows();
        });
        if (failed_) {
            c_->note(err_);
            c_->aborted = true;
        }
    }
    void readRows() {
        ahead_.width = cols_.size();
        for (size_t n = 0; n < kAhead && !done_; ++n) {
            SQLRETURN rc = SQLFetch(st_->h);
            if (rc == SQL_NO_DATA) return finish();
            if (!SQL_SUCCEEDED(rc)) {
                err_ = diagnostics(SQL_HANDLE_STMT, st_->h);
                return fail();
            }
            for (size_t i = 0; i < cols_.size(); ++i) {
                ahead_.hold(readColumn(st_->h, static_cast<SQLUSMALLINT>(i + 1), cols_[i], err_));
                if (!err_.empty()) {
                    ahead_.endRow(false);
                    return fail();
                }
            }
            ahead_.endRow(true);
        }
    }

    // Binds every column but the binary ones to buffers of a block of rows; false, nothing bound,
    // when the driver refuses.
    bool bindBlock() {
        if (cols_.empty()) return false;
        cells_.resize(cols_.size());
        size_t rowBytes = 0;
        for (size_t i = 0; i < cols_.size(); ++i) {
            const ColumnInfo& c = cols_[i];
            BoundColumn& b = cells_[i];
            if (isInteger(c.type)) {
                b.ctype = SQL_C_SBIGINT;
                b.width = sizeof(SQLBIGINT);
            } else if (isReal(c.type)) {
                b.ctype = SQL_C_DOUBLE;
                b.width = sizeof(double);
            } else if (!isBinary(c.type)) {
                const bool longText = c.type == SQL_LONGVARCHAR || c.type == SQL_WLONGVARCHAR || c.size == 0;
                const SQLULEN chars = longText ? kLongTextRoom : std::min(c.size, kLongestRoom);
                b.ctype = SQL_C_CHAR;
                b.width = static_cast<SQLLEN>(chars) * kCharBytes + 8;  // a sign, a point, the end
            }
            rowBytes += static_cast<size_t>(b.width) + sizeof(SQLLEN);
        }
        if (std::none_of(cells_.begin(), cells_.end(), [](const BoundColumn& b) { return b.ctype != 0; })) {
            cells_.clear();
            return false;  // binary columns only: read as they come
        }
        rows_ = std::clamp<size_t>(kBlockBytes / rowBytes, 1, kBlockRows);
        status_.reset(new SQLUSMALLINT[rows_]);
        SQLHSTMT h = st_->h;
        bool ok = SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE,
                                               reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) &&
                  SQL_SUCCEEDED(
                      SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows_), 0)) &&
                  SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0)) &&
                  SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status_.get(), 0));
        for (size_t i = 0; ok && i < cols_.size(); ++i) {
            BoundColumn& b = cells_[i];
            if (!b.ctype) continue;
            b.data.reset(new char[static_cast<size_t>(b.width) * rows_]);
            b.ind.reset(new SQLLEN[rows_]);
            ok = SQL_SUCCEEDED(
                SQLBindCol(h, static_cast<SQLUSMALLINT>(i + 1), b.ctype, b.data.get(), b.width, b.ind.get()));
        }
        if (ok) {
            for (size_t i = 0; i < cols_.size(); ++i) {
                const SQLSMALLINT t = cols_[i].type;
                const SQLSMALLINT c = cells_[i].ctype;
                nulls_.push_back(c == SQL_C_SBIGINT ? Value::null(Type::Integer)
                                 : c == SQL_C_DOUBLE ? Value::null(Type::Number)
                                                     : fromText(cols_[i], false, {}));
                plainText_.push_back(c == SQL_C_CHAR && t != SQL_DECIMAL && t != SQL_NUMERIC &&
                                     t != SQL_TYPE_DATE && t != SQL_TYPE_TIMESTAMP);
            }
            return true;
        }
        SQLFreeStmt(h, SQL_UNBIND);
        SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        cells_.clear();
        return false;
    }

    // Blocks of rows until a hand-over's worth; a value the buffer does not hold whole (or of a
    // row the driver could not convert) read again on its own, its row made the current one.
    void readBlocks() {
        ahead_.width = cols_.size();
        for (size_t got = 0; got < kAhead && ahead_.bytes.size() < kAheadBytes && !done_;) {
            SQLRETURN rc = SQLFetch(st_->h);
            if (rc == SQL_NO_DATA) return finish();
            if (!SQL_SUCCEEDED(rc)) {
                err_ = diagnostics(SQL_HANDLE_STMT, st_->h);
                return fail();
            }
            // Room for a hand-over's rows, once a block shows there are more.
            if (fetched_ == rows_ && ahead_.cells.capacity() < kAhead * ahead_.width)
                ahead_.cells.reserve(kAhead * ahead_.width);
            for (SQLULEN r = 0; r < fetched_; ++r, ++got) {
                const bool rowFailed = status_[r] == SQL_ROW_ERROR;
                bool positioned = rows_ == 1;
                for (size_t i = 0; i < cols_.size(); ++i) {
                    if (!rowFailed && cell(i, r)) continue;
                    if (!positioned && !SQL_SUCCEEDED(SQLSetPos(st_->h, static_cast<SQLSETPOSIROW>(r + 1),
                                                                SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
                        err_ = diagnostics(SQL_HANDLE_STMT, st_->h);
                        ahead_.endRow(false);
                        return fail();
                    }
                    positioned = true;
                    ahead_.hold(readColumn(st_->h, static_cast<SQLUSMALLINT>(i + 1), cols_[i], err_));
                    if (!err_.empty()) {
                        ahead_.endRow(false);
                        return fail();
                    }
                }
                ahead_.endRow(true);
            }
        }
    }

    // Column `i` of row `r` of the block kept among the rows read ahead; false when not held
    // whole (nothing kept).
    bool cell(size_t i, SQLULEN r) {
        const BoundColumn& b = cells_[i];
        const SQLLEN ind = b.ctype ? b.ind[r] : 0;
        const char* at = b.data.get() + static_cast<size_t>(b.width) * r;
        switch (b.ctype) {
            case 0:
                return false;
            case SQL_C_SBIGINT:
            case SQL_C_DOUBLE:
                if (ind == SQL_NULL_DATA) {
                    ahead_.cells.push_back({});
                    return true;
                }
                ahead_.cells.push_back({b.ctype == SQL_C_SBIGINT ? Cell::kInteger : Cell::kReal,
                                        static_cast<std::uint32_t>(ahead_.bytes.size())});
                ahead_.bytes.append(at, 8);
                return true;
            default:
                if (ind == SQL_NULL_DATA) {
                    ahead_.cells.push_back({});
                    return true;
                }
                if (ind < 0 || ind >= b.width) return false;
                ahead_.add(std::string_view(at, static_cast<size_t>(ind)));
                return true;
        }
    }

    void fail() {
        failed_ = true;
        finish();
    }
    void finish() {
        done_ = true;
        SQLCloseCursor(st_->h);
    }
    std::shared_ptr<Conn> c_;
    std::unique_ptr<Statement> st_;
    std::vector<ParamBuf> bufs_;
    std::vector<ColumnInfo> cols_;
    Ahead ahead_;
    std::vector<Value> nulls_;     // by column, a null as the block holds it
    std::vector<bool> plainText_;  // by column: its text is its value
    bool done_ = false, failed_ = false;
    std::string err_;
    // The block's buffers, once bound.
    bool bindTried_ = false, bound_ = false;
    std::vector<BoundColumn> cells_;
    size_t rows_ = 1;
    SQLULEN fetched_ = 0;
    std::unique_ptr<SQLUSMALLINT[]> status_;
};

std::shared_ptr<Conn> connectServer(const std::string& connectString, std::string& error);

class OdbcBackend : public Backend {
public:
    OdbcBackend(std::shared_ptr<Conn> c, std::string connectString)
        : c_(std::move(c)), connectString_(std::move(connectString)), name_(c_->dbms) {
        if (name_.find("PostgreSQL") != std::string::npos) dialect_ = Dialect::PostgreSQL;
    }

    Outcome execute(const std::string& sql, const Params& params) override {
        Outcome o;
        auto st = run(sql, &params, nullptr, o);
        return o;
    }
    Outcome execute(const std::string& sql, const NamedParams& params) override {
        Outcome o;
        auto st = run(sql, nullptr, &params, o);
        return o;
    }
    std::unique_ptr<Cursor> query(const std::string& sql, const Params& params, Outcome& out) override {
        return open(sql, &params, nullptr, out);
    }
    std::unique_ptr<Cursor> query(const std::string& sql, const NamedParams& params, Outcome& out) override {
        return open(sql, nullptr, &params, out);
    }

    bool inTransaction() const override { return inTx_; }
    std::string dbmsName() const override {
        return "ODBC" + (name_.empty() ? std::string() : " (" + name_ + ")");
    }
    Dialect dialect() const override { return dialect_; }
    int batchRows() const override { return dialect_ == Dialect::PostgreSQL ? 2000 : 200; }
    // On PostgreSQL the rows go as one array of each column's values, unnested into the table:
    // the server parses one value a column, not one a cell (a third of the time of VALUES rows).
    Outcome insertRows(const std::string& table, const std::vector<std::string>& columns,
                       const Params& values) override {
        const size_t width = columns.size();
        if (dialect_ != Dialect::PostgreSQL || width == 0 || values.size() % width != 0)
            return Backend::insertRows(table, columns, values);
        Outcome o;
        const auto* types = columnTypes(table, o);
        if (!types) return o.code == kError ? o : Backend::insertRows(table, columns, values);
        std::string sql = "INSERT INTO " + table + " (", arrays;
        for (size_t c = 0; c < width; ++c) {
            auto t = types->find(str::lower(columns[c]));
            if (t == types->end()) return Backend::insertRows(table, columns, values);  // the server says why
            sql += (c ? ", " : "") + columns[c];
            arrays += (c ? ", ?::" : "?::") + t->second + "[]";
        }
        sql += ") SELECT * FROM unnest(" + arrays + ")";
        // Statements of a few megabytes each, however long the texts; all of them or none.
        constexpr size_t kBytes = 4 << 20;
        std::vector<size_t> ends;
        for (size_t at = 0, bytes = 0; at < values.size(); at += width) {
            for (size_t c = 0; c < width; ++c) bytes += values[at + c].textRef().size() + 8;
            if (bytes >= kBytes || at + width == values.size()) ends.push_back(at + width), bytes = 0;
        }
        const bool own = ends.size() > 1 && !inTx_;
        if (own && (o = begin()).code == kError) return o;
        Outcome all;
        for (size_t k = 0, at = 0; k < ends.size() && all.code != kError; at = ends[k++]) {
            Params params;
            for (size_t c = 0; c < width; ++c)
                params.emplace_back(sqltext::pgArray(values, at + c, width, (ends[k] - at) / width));
            o = execute(sql, params);
            all = o.code == kError ? o : Outcome{kOk, "", all.rowCount + o.rowCount};
        }
        if (own) {
            if (all.code == kError)
                rollback();
            else if ((o = commit()).code == kError)
                return o;
        }
        return all;
    }

    // On PostgreSQL the whole list goes as one array: one statement, whatever its length.
    std::unique_ptr<Cursor> queryList(const std::string& sql, const Params& params, const Params& list,
                                      Outcome& out) override {
        Params p;
        const std::string text = arrayList(sql, params, list, p);
        if (text.empty()) return Backend::queryList(sql, params, list, out);
        return query(text, p, out);
    }
    Outcome executeList(const std::string& sql, const Params& params, const Params& list) override {
        Params p;
        const std::string text = arrayList(sql, params, list, p);
        return text.empty() ? Backend::executeList(sql, params, list) : execute(text, p);
    }

    // On PostgreSQL the writes go as one text of several statements, one round trip; the result
    // of each is read in turn, and any failure fails the whole.
    Outcome executeBatch(const Batch& statements) override {
        bool writes = dialect_ == Dialect::PostgreSQL && statements.size() > 1;
        for (const Batched& b : statements) {
            const std::string k = sqltext::leadingKeyword(b.sql);
            writes = writes && (k == "INSERT" || k == "UPDATE" || k == "DELETE");
        }
        if (!writes) return Backend::executeBatch(statements);
        Outcome o;
        if (!ready(o)) return o;
        std::string text;
        std::vector<ParamBuf> bufs;
        for (const Batched& b : statements) {
            std::vector<std::string> names;
            int positional = 0;
            std::string one = sqltext::trim(sqltext::namedToPositional(b.sql, names, positional));
            while (!one.empty() && one.back() == ';') one = sqltext::trim(one.substr(0, one.size() - 1));
            if (!names.empty() || static_cast<size_t>(positional) != b.params.size())
                return {kError,
                        static_cast<size_t>(positional) + names.size() > b.params.size()
                            ? "SQL 参数个数不符: 语句需要更多参数"
                            : "SQL 参数个数不符: 参数多于语句所需",
                        0};
            text += (text.empty() ? "" : ";\n") + sqltext::likeAsFile(sqltext::nullsOrderedAsFile(one));
            for (const Value& v : b.params) bufs.push_back(makeParam(v));
        }
        return alone(true, [&] {
            c_->call([&] {
                std::unique_ptr<Statement> st;
                // A failure comes back without saying which statement failed: none is named.
                send(st, text, bufs, o);
                if (o.code == kError) return;
                // The first statement's count is in; each of the others follows as a result of its own.
                long results = 1, rows = o.rowCount;
                for (SQLRETURN rc; (rc = SQLMoreResults(st->h)) != SQL_NO_DATA; ++results) {
                    if (!SQL_SUCCEEDED(rc)) {
                        o = {kError, diagnostics(SQL_HANDLE_STMT, st->h), 0};
                        c_->note(o.errorText);
                        noteFailure();
                        return;
                    }
                    SQLLEN n = 0;
                    if (SQL_SUCCEEDED(SQLRowCount(st->h, &n)) && n > 0) rows += n;
                }
                o = {kOk, "", rows};
                if (results != static_cast<long>(statements.size())) {
                    o = {kError, "数据库服务器没有回答批中的每一条语句", 0};
                    noteFailure();
                }
            });
            return o;
        });
    }

    Outcome begin() override {
        if (inTx_) return {};
        if (Outcome o; !ready(o)) return o;
        Outcome o;
        c_->call([&] {
            if (!SQL_SUCCEEDED(SQLSetConnectAttr(
                    c_->dbc, SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), 0)))
                o = {kError, diagnostics(SQL_HANDLE_DBC, c_->dbc), 0};
        });
        if (o.code != kOk) return o;
        inTx_ = true;
        c_->aborted = false;
        return {};
    }
    Outcome commit() override {
        // A statement of the unit failed and none of it may stand: the server would answer the
        // COMMIT of an aborted transaction by rolling it back, and say nothing.
        if (inTx_ && c_->aborted) {
            endTran(SQL_ROLLBACK);
            return {kError, reasonAfterFailure(), 0};
        }
        return endTran(SQL_COMMIT);
    }
    Outcome rollback() override { return endTran(SQL_ROLLBACK); }

private:
    Outcome endTran(SQLSMALLINT how) {
        if (!inTx_) return {};
        Outcome o;
        if (refused(o)) return o;
        if (c_->lost) {
            // The server ended the transaction with the connection: nothing of it was kept.
            inTx_ = false;
            return how == SQL_COMMIT ? Outcome{kError, kLostConnection, 0} : Outcome{};
        }
        c_->call([&] {
            if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, c_->dbc, how))) {
                o = {kError, diagnostics(SQL_HANDLE_DBC, c_->dbc), 0};
                c_->note(o.errorText);
            }
            SQLSetConnectAttr(c_->dbc, SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)), 0);
        });
        inTx_ = false;
        c_->aborted = false;
        return o;
    }

    // The statement with its list test as one array parameter, `p` its parameters; "" where the
    // list goes in slices.
    std::string arrayList(const std::string& sql, const Params& params, const Params& list, Params& p) const {
        size_t at = 0;
        const std::string text =
            dialect_ == Dialect::PostgreSQL ? sqltext::listTest(sql, 0, true, at) : std::string();
        if (text.empty()) return text;
        p.assign(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(std::min(at, params.size())));
        p.emplace_back(sqltext::pgArray(list, 0, 1, list.size()));
        if (at < params.size())
            p.insert(p.end(), params.begin() + static_cast<std::ptrdiff_t>(at), params.end());
        return text;
    }

    static std::string reasonAfterFailure() {
        bool only = false;
        return std::string(reasonFor("25P02", only)) + "，数据没有写入";
    }
    // A failed statement leaves the unit of work aborted until it is rolled back, whole or to
    // a savepoint.
    void noteFailure() { c_->aborted = true; }

    // On the connection's thread: the statement's handle, its text and parameters, its execution
    // and its count of rows.
    void send(std::unique_ptr<Statement>& st, std::string& text, std::vector<ParamBuf>& bufs, Outcome& o) {
        st = std::make_unique<Statement>();
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c_->dbc, &st->h))) {
            o = {kError, diagnostics(SQL_HANDLE_DBC, c_->dbc), 0};
            return;
        }
        if (!SQL_SUCCEEDED(SQLPrepare(st->h, reinterpret_cast<SQLCHAR*>(text.data()),
                                      static_cast<SQLINTEGER>(text.size())))) {
            o = {kError, diagnostics(SQL_HANDLE_STMT, st->h), 0};
            c_->note(o.errorText);
            noteFailure();
            return;
        }
        if (!bindAll(st->h, bufs, o.errorText)) {
            o.code = kError;
            return;
        }
        SQLRETURN rc = SQLExecute(st->h);
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
            o = {kError, diagnostics(SQL_HANDLE_STMT, st->h), 0};
            c_->note(o.errorText);
            noteFailure();
            return;
        }
        std::string kind = sqltext::leadingKeyword(text);
        if (kind == "ROLLBACK") c_->aborted = false;  // to a savepoint: the unit goes on from there
        if (kind == "CREATE" || kind == "DROP" || kind == "ALTER") types_.clear();
        if (kind == "INSERT" || kind == "UPDATE" || kind == "DELETE") {
            SQLLEN n = 0;
            if (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(st->h, &n)) && n > 0) o.rowCount = n;
            if (sqltext::reportsNotFound(text) && o.rowCount == 0) o.code = kNotFound;
        }
    }

    // Prepares, binds and executes; the statement is returned for a cursor to take over.
    std::unique_ptr<Statement> run(const std::string& sql, const Params* pos, const NamedParams* named,
                                   Outcome& o, std::vector<ParamBuf>* keep = nullptr) {
        o = {};
        if (!ready(o)) return nullptr;
        std::vector<std::string> names;
        int positional = 0;
        std::string text = sqltext::namedToPositional(sql, names, positional);
        // Nulls come first in an ascending order and LIKE ignores the case of ASCII letters, as
        // on the embedded file.
        if (dialect_ == Dialect::PostgreSQL) text = sqltext::likeAsFile(sqltext::nullsOrderedAsFile(text));
        std::vector<ParamBuf> bufs;
        if (named) {
            if (positional > 0) {
                o = {kError, "SQL 参数没有名称 (应为 :name)", 0};
                return nullptr;
            }
            for (const auto& n : names) {
                auto it = named->find(n);
                if (it == named->end()) it = named->find(":" + n);
                if (it == named->end()) {
                    o = {kError, "缺少 SQL 参数: " + n, 0};
                    return nullptr;
                }
                bufs.push_back(makeParam(it->second));
            }
        } else {
            size_t want = names.size() + static_cast<size_t>(positional);
            if (want != pos->size()) {
                o = {kError,
                     want > pos->size() ? "SQL 参数个数不符: 语句需要更多参数"
                                        : "SQL 参数个数不符: 参数多于语句所需",
                     0};
                return nullptr;
            }
            for (const auto& v : *pos) bufs.push_back(makeParam(v));
        }
        // On the connection's thread, from the statement's handle to its result (and its end when
        // no cursor takes it over).
        std::unique_ptr<Statement> st;
        c_->call([&] {
            send(st, text, bufs, o);
            if (o.code == kError || !keep) st.reset();
        });
        if (!st) return nullptr;
        if (keep) *keep = std::move(bufs);
        return st;
    }

    std::unique_ptr<Cursor> open(const std::string& sql, const Params* pos, const NamedParams* named,
                                 Outcome& out) {
        std::vector<ParamBuf> bufs;
        auto st = run(sql, pos, named, out, &bufs);
        if (!st) return nullptr;
        return std::make_unique<OdbcCursor>(c_, std::move(st), std::move(bufs),
                                            dialect_ == Dialect::PostgreSQL);
    }

    // Nothing enters the database from inside the wait hook, while a call waits on the server.
    static bool refused(Outcome& o) {
        if (inWaitHook == 0) return false;
        o = {kError, kBusy, 0};
        return true;
    }
    bool ready(Outcome& o) { return !refused(o) && revive(o); }

    // A lost connection outside a unit of work is made again, the hold of the database taken
    // again with it; false with the failure in `o` while the server cannot be had.
    bool revive(Outcome& o) {
        if (!c_->lost) return true;
        if (inTx_ || reviving_) {
            o = {kError, kLostConnection, 0};
            return false;
        }
        std::string error;
        auto c = connectServer(connectString_, error);
        if (!c) {
            o = {kError, kLostConnection, 0};
            return false;
        }
        std::swap(c_, c);
        types_.clear();
        if (!holder_.empty()) {
            reviving_ = true;
            o = takeHold();
            reviving_ = false;
            if (o.code != kOk) {
                std::swap(c_, c);
                o = {kError,
                     std::string(kLostConnection) + "\n" +
                         (o.code == kNotFound ? "数据库已由" + o.errorText + "使用" : o.errorText),
                     0};
                return false;
            }
        }
        o = {};
        reconnected_ = true;
        return true;
    }

public:
    Outcome hold(const std::string& holder) override {
        if (dialect_ != Dialect::PostgreSQL) return {};
        holder_ = holder;
        return takeHold();
    }
    bool takeReconnected() override { return std::exchange(reconnected_, false); }

private:
    // The session lock of the server that one program holds, with the holder's machine and folder
    // as the session's name for another program to read; kNotFound with the holder when another
    // session holds it.
    Outcome takeHold() {
        Outcome o;
        std::vector<Value> row;
        std::unique_ptr<Cursor> cur;
        // A program that has just ended leaves the lock once the server has seen it go.
        for (int tries = 0; tries < 30; ++tries) {
            if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            cur = query(
                std::string("SELECT CASE WHEN pg_try_advisory_lock(") + kHoldKey + ") THEN 1 ELSE 0 END",
                Params{}, o);
            if (!cur) return o;
            if (cur->fetch(row) != kOk) return {kError, cur->errorText(), 0};
            cur.reset();
            if (row[0].toInteger() == 1) break;
        }
        if (row[0].toInteger() == 1) {
            // The holder is named by the comment of a temporary table of its session, which the
            // server drops when the session ends, however it ends.
            o = execute("SELECT set_config('vorn11.holder', ?, false)", Params{Value(holder_)});
            if (o.code == kOk)
                o = execute(
                    "DO $$ BEGIN EXECUTE format('CREATE TEMPORARY TABLE IF NOT EXISTS %I ()', "
                    "'vorn11_holder_' || "
                    "pg_backend_pid()); EXECUTE format('COMMENT ON TABLE %I IS %L', 'vorn11_holder_' || "
                    "pg_backend_pid(), current_setting('vorn11.holder')); END $$",
                    Params{});
            return o;
        }
        std::string by = "另一个已经运行的本系统";
        cur = query(
            std::string("SELECT obj_description(c.oid, 'pg_class') FROM pg_locks l JOIN pg_class c ON "
                        "c.relname = 'vorn11_holder_' || l.pid AND c.relpersistence = 't' WHERE "
                        "l.locktype = 'advisory' AND l.granted AND l.classid = 0 AND l.objsubid = 1 AND "
                        "l.objid = ") +
                kHoldKey +
                " AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                "ORDER BY c.oid DESC",
            Params{}, o);
        if (cur && cur->fetch(row) == kOk && !row[0].isNull()) {
            const std::string held = row[0].toString();
            const size_t at = held.find(':');
            if (at != std::string::npos)
                by = "计算机 " + held.substr(0, at) + " 上应用目录 " + held.substr(at + 1) +
                     " 中已经运行的本系统";
        }
        return {kNotFound, by, 0};
    }

    // The server's type of each column of `table`, asked once a connection; nullptr when the
    // table is not found, `o` failed when the server could not be asked.
    const std::map<std::string, std::string>* columnTypes(const std::string& table, Outcome& o) {
        auto it = types_.find(table);
        if (it == types_.end()) {
            auto cur = query(
                "SELECT attname, format_type(atttypid, NULL) FROM pg_attribute WHERE attrelid = "
                "to_regclass(?) AND attnum > 0 AND NOT attisdropped",
                Params{Value(table)}, o);
            if (!cur) return nullptr;
            std::map<std::string, std::string> types;
            std::vector<Value> row;
            int rc;
            while ((rc = cur->fetch(row)) == kOk) types.emplace(row[0].toString(), row[1].toString());
            if (rc == kError) {
                o = {kError, cur->errorText(), 0};
                return nullptr;
            }
            it = types_.emplace(table, std::move(types)).first;
        }
        return it->second.empty() ? nullptr : &it->second;
    }

    std::shared_ptr<Conn> c_;
    std::map<std::string, std::map<std::string, std::string>> types_;  // by columnTypes
    std::string connectString_;
    std::string holder_;  // "machine:folder" of this program, once it holds the database
    bool reviving_ = false, reconnected_ = false;
    bool inTx_ = false;
    std::string name_;
    Dialect dialect_ = Dialect::Other;
};

// PostgreSQL's driver takes the system's CommLog again once the last of its connections has
// closed, and writes that close into its log. A connection that never opens stays counted with
// its own setting, off, for the life of the process: one such attempt, at a socket folder that
// cannot exist, keeps the log off from then on.
void keepDriverLogOff(SQLHENV env, const std::string& connectString) {
    static bool kept = false;
    if (kept) return;
    kept = true;
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) return;
    std::string cs = connectString + "SERVER=/proc/vorn11-no-server;";
    SQLCHAR outStr[1024];
    SQLSMALLINT outLen = 0;
    if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                                       static_cast<SQLSMALLINT>(cs.size()), outStr, sizeof outStr, &outLen,
                                       SQL_DRIVER_NOPROMPT)))
        SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

// Logs in, on the connection's thread.
bool login(Conn& c, const std::string& connectString, std::string& error) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c.env)) ||
        !SQL_SUCCEEDED(
            SQLSetEnvAttr(c.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, c.env, &c.dbc))) {
        error = "无法初始化 ODBC 环境";
        return false;
    }
    SQLSetConnectAttr(c.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kConnectSeconds), 0);
    // The driver's own log stays off unless the connect string asks for it; a login and a
    // connection the server stops answering wait a bounded time.
    std::string asked = sqltext::trim(connectString);
    if (!asked.empty() && asked.back() != ';') asked += ';';
    for (const char* key : {"CommLog", "Debug"})
        if (!sqltext::namesKey(asked, key)) asked += std::string(key) + "=0;";
    if (!sqltext::namesKey(asked, "pqopt"))
        asked += "pqopt={connect_timeout=" + std::to_string(kConnectSeconds) +
                 " keepalives=1 keepalives_idle=10 keepalives_interval=5 keepalives_count=2};";
    auto connect = [&](std::string cs) {
        SQLCHAR outStr[1024];
        SQLSMALLINT outLen = 0;
        const std::set<int> before = openSockets();
        SQLRETURN rc = SQLDriverConnect(c.dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                                        static_cast<SQLSMALLINT>(cs.size()), outStr, sizeof outStr, &outLen,
                                        SQL_DRIVER_NOPROMPT);
        c.sockets.clear();
        if (SQL_SUCCEEDED(rc))
            for (int fd : openSockets())
                if (!before.count(fd)) c.sockets.push_back(fd);
        return rc;
    };
    if (!SQL_SUCCEEDED(connect(asked))) {
        error = "无法连接 ODBC 数据源: " + diagnose(SQL_HANDLE_DBC, c.dbc, true).text;
        return false;
    }
    SQLCHAR name[256] = {0};
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(c.dbc, SQL_DBMS_NAME, name, sizeof name, &len)))
        c.dbms = reinterpret_cast<char*>(name);
    if (c.dbms.find("PostgreSQL") != std::string::npos) {
        if (!sqltext::namesKey(connectString, "CommLog")) keepDriverLogOff(c.env, asked);
        // PostgreSQL's driver, preparing on the server, loses the savepoints of a unit of work: it
        // is asked to bind on its side instead, unless the connect string says otherwise. Nor
        // does it wrap each statement in a savepoint of its own (three round trips a statement):
        // a failure aborts the unit of work, which the program rolls back whole.
        std::string more;
        if (str::upper(connectString).find("USESERVERSIDEPREPARE") == std::string::npos)
            more += "UseServerSidePrepare=0;";
        if (!sqltext::namesKey(asked, "Protocol")) more += "Protocol=7.4-0;";
        if (!more.empty()) {
            SQLDisconnect(c.dbc);
            if (!SQL_SUCCEEDED(connect(asked + more))) {
                error = "无法连接 ODBC 数据源: " + diagnose(SQL_HANDLE_DBC, c.dbc, true).text;
                return false;
            }
        }
        // The server would compile a statement it costs high (a query over a year's records) to
        // machine code first, which takes longer than such a statement of this program runs: off
        // for the session (a server without the setting refuses it, and nothing else changes).
        SQLHSTMT st = SQL_NULL_HSTMT;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &st))) {
            SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SET jit = off")), SQL_NTS);
            SQLFreeHandle(SQL_HANDLE_STMT, st);
        }
    }
    return true;
}

std::shared_ptr<Conn> connectServer(const std::string& connectString, std::string& error) {
    error.clear();
    if (sqltext::trim(connectString).empty()) {
        error = "未指定 ODBC 连接串";
        return nullptr;
    }
    auto c = std::make_shared<Conn>();
    bool in = false;
    c->call([&] { in = login(*c, connectString, error); }, false);
    if (!in) return nullptr;
    c->connected = true;
    return c;
}

}  // namespace

void setServerAnswerSeconds(int seconds) { answerSeconds = seconds; }
int serverAnswerSeconds() { return answerSeconds; }

int serverThreadsRunning() { return threadsRunning.load(); }

WaitHook setWaitHook(WaitHook hook) {
    std::lock_guard<std::mutex> l(hookMutex);
    return std::exchange(waitHook, std::move(hook));
}

std::unique_ptr<Backend> openOdbc(const std::string& connectString, std::string& error) {
    auto c = connectServer(connectString, error);
    if (!c) return nullptr;
    return std::make_unique<OdbcBackend>(std::move(c), connectString);
}

}  // namespace rt::db
