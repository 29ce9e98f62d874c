// Stands between the program and the ODBC driver manager: notes every call that can wait on the
// server made on the thread a test watches (see odbc_calls.h), and passes it on.
#include "tests/server/odbc_calls.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <map>
#include <mutex>
#include <set>

namespace odbccalls {
namespace {
// Guards the four variables below, which any thread making an ODBC call may touch.
std::mutex m;
// A default id belongs to no running thread and means that nobody is watching.
std::thread::id watched;
std::vector<std::string> seen;
std::set<std::string> seenAnywhere;
std::map<std::string, long> counted;

// Records one call by name. Nothing is kept without a watch; during one, the set and the counts
// take calls from any thread, while the ordered list takes only those of the watching thread.
void note(const char* name) {
    std::lock_guard<std::mutex> l(m);
    if (watched == std::thread::id()) return;
    seenAnywhere.insert(name);
    ++counted[name];
    if (std::this_thread::get_id() == watched) seen.push_back(name);
}
}  // namespace

// The records are global, so only one watch can be in use at a time: a second would clear the
// first one's notes, and its end would stop the recording for both.
Watch::Watch() {
    std::lock_guard<std::mutex> l(m);
    watched = std::this_thread::get_id();
    seen.clear();
    seenAnywhere.clear();
    counted.clear();
}
// Stops the recording only; the notes stay until the next watch clears them.
Watch::~Watch() {
    std::lock_guard<std::mutex> l(m);
    watched = std::thread::id();
}
std::vector<std::string> Watch::calls() const {
    std::lock_guard<std::mutex> l(m);
    // A copy made under the lock, so the caller can read it while other threads go on noting.
    return seen;
}
std::set<std::string> Watch::anywhere() const {
    std::lock_guard<std::mutex> l(m);
    return seenAnywhere;
}
long Watch::count(const std::string& name) const {
    std::lock_guard<std::mutex> l(m);
    auto it = counted.find(name);
    // A name never called gives 0, and looking it up adds no entry.
    return it == counted.end() ? 0 : it->second;
}
}  // namespace odbccalls

// The whole body of a wrapper. RTLD_NEXT finds the next definition of the symbol after this one,
// so the call reaches the library and not the wrapper again; the static keeps that look-up to one
// per function. The note is made before the call, so a call that blocks is already counted.
#define PASS_ON(name, ...)                                                                 \
    static const auto real = reinterpret_cast<decltype(&name)>(::dlsym(RTLD_NEXT, #name)); \
    odbccalls::note(#name);                                                                \
    return real(__VA_ARGS__)

extern "C" {
// These functions keep C linkage and the header's exact signatures, because they take the place of
// the library's symbols by name.
SQLRETURN SQLDriverConnect(SQLHDBC a, SQLHWND b, SQLCHAR* c, SQLSMALLINT d, SQLCHAR* e, SQLSMALLINT f,
                           SQLSMALLINT* g, SQLUSMALLINT h) {
    PASS_ON(SQLDriverConnect, a, b, c, d, e, f, g, h);
}
SQLRETURN SQLConnect(SQLHDBC a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f,
                     SQLSMALLINT g) {
    PASS_ON(SQLConnect, a, b, c, d, e, f, g);
}
SQLRETURN SQLDisconnect(SQLHDBC a) { PASS_ON(SQLDisconnect, a); }
SQLRETURN SQLPrepare(SQLHSTMT a, SQLCHAR* b, SQLINTEGER c) { PASS_ON(SQLPrepare, a, b, c); }
SQLRETURN SQLExecute(SQLHSTMT a) { PASS_ON(SQLExecute, a); }
SQLRETURN SQLExecDirect(SQLHSTMT a, SQLCHAR* b, SQLINTEGER c) { PASS_ON(SQLExecDirect, a, b, c); }
SQLRETURN SQLParamData(SQLHSTMT a, SQLPOINTER* b) { PASS_ON(SQLParamData, a, b); }
SQLRETURN SQLPutData(SQLHSTMT a, SQLPOINTER b, SQLLEN c) { PASS_ON(SQLPutData, a, b, c); }
SQLRETURN SQLMoreResults(SQLHSTMT a) { PASS_ON(SQLMoreResults, a); }
SQLRETURN SQLFetch(SQLHSTMT a) { PASS_ON(SQLFetch, a); }
SQLRETURN SQLFetchScroll(SQLHSTMT a, SQLSMALLINT b, SQLLEN c) { PASS_ON(SQLFetchScroll, a, b, c); }
SQLRETURN SQLGetData(SQLHSTMT a, SQLUSMALLINT b, SQLSMALLINT c, SQLPOINTER d, SQLLEN e, SQLLEN* f) {
    PASS_ON(SQLGetData, a, b, c, d, e, f);
}
SQLRETURN SQLBulkOperations(SQLHSTMT a, SQLSMALLINT b) { PASS_ON(SQLBulkOperations, a, b); }
SQLRETURN SQLSetPos(SQLHSTMT a, SQLSETPOSIROW b, SQLUSMALLINT c, SQLUSMALLINT d) {
    PASS_ON(SQLSetPos, a, b, c, d);
}
SQLRETURN SQLCloseCursor(SQLHSTMT a) { PASS_ON(SQLCloseCursor, a); }
SQLRETURN SQLFreeStmt(SQLHSTMT a, SQLUSMALLINT b) { PASS_ON(SQLFreeStmt, a, b); }
// Written out instead of using PASS_ON because the note depends on the handle's type; the call
// itself is passed on for each type.
SQLRETURN SQLFreeHandle(SQLSMALLINT a, SQLHANDLE b) {
    static const auto real = reinterpret_cast<decltype(&SQLFreeHandle)>(::dlsym(RTLD_NEXT, "SQLFreeHandle"));
    // A statement's or a connection's end may tell the server; an environment's stays here.
    if (a == SQL_HANDLE_STMT || a == SQL_HANDLE_DBC) odbccalls::note("SQLFreeHandle");
    return real(a, b);
}
SQLRETURN SQLEndTran(SQLSMALLINT a, SQLHANDLE b, SQLSMALLINT c) { PASS_ON(SQLEndTran, a, b, c); }
SQLRETURN SQLSetConnectAttr(SQLHDBC a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d) {
    PASS_ON(SQLSetConnectAttr, a, b, c, d);
}
SQLRETURN SQLGetInfo(SQLHDBC a, SQLUSMALLINT b, SQLPOINTER c, SQLSMALLINT d, SQLSMALLINT* e) {
    PASS_ON(SQLGetInfo, a, b, c, d, e);
}
SQLRETURN SQLTables(SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f,
                    SQLSMALLINT g, SQLCHAR* h, SQLSMALLINT i) {
    PASS_ON(SQLTables, a, b, c, d, e, f, g, h, i);
}
SQLRETURN SQLColumns(SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f,
                     SQLSMALLINT g, SQLCHAR* h, SQLSMALLINT i) {
    PASS_ON(SQLColumns, a, b, c, d, e, f, g, h, i);
}
}
