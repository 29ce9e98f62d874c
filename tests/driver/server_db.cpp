/*
 * Gives each scenario installation a PostgreSQL database of its own and rewrites the scenario's
 * SQL, written for an embedded file database, into forms that server takes. One administrative
 * ODBC connection, opened on first need, creates, blocks and drops the databases, and the list of
 * names made decides which one is acted on and what the destructor drops. Translating a trigger
 * also records its table, which a later DROP TRIGGER looks up, so both must pass through the same
 * object. Processes halted by stopSessions are remembered until they are let run again, at the
 * latest in the destructor.
 */
#include "tests/driver/server_db.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <random>
#include <regex>
#include <stdexcept>

#include "runtime/ini.h"

namespace drive {

namespace {
// printf('..%d..%0Nd..%s..', a, b, ...) as the text it makes: the literal parts and each value
// in its place, padded with zeros to N places where the format says so; a date's text as a date.
std::string printfAsConcat(const std::string& s) {
    // For example printf('%d-%02d', y, m) becomes (CAST(( y) AS text) || '-' || lpad(CAST(( m) AS
    // text), 2, '0')). `from` marks the end of what has been copied so far.
    std::string out;
    size_t from = 0;
    for (size_t at; (at = s.find("printf(", from)) != std::string::npos;) {
        // A longer identifier that merely ends in printf is copied through its parenthesis
        // unchanged; 7 is the length of "printf(".
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_')) {
            out.append(s, from, at + 7 - from);
            from = at + 7;
            continue;
        }
        size_t i = at + 7;
        while (i < s.size() && s[i] == ' ') ++i;
        // Without a quoted literal as the format there is nothing to expand, so the scan ends and
        // the rest of the statement is copied as it stands.
        if (i >= s.size() || s[i] != '\'') break;
        const size_t close = s.find('\'', i + 1);
        if (close == std::string::npos) break;
        const std::string format = s.substr(i + 1, close - i - 1);
        std::vector<std::string> args;
        // Commas split arguments only at depth 0, so a nested call such as substr(a, 1, 2) stays
        // one argument, and commas or parentheses inside quotes are skipped. The closing
        // parenthesis met at depth 0 ends the call and leaves k on it.
        int depth = 0;
        size_t k = close + 1, argStart = std::string::npos;
        for (; k < s.size(); ++k) {
            const char c = s[k];
            if (c == '\'')
                k = s.find('\'', k + 1);
            else if (c == '(')
                ++depth;
            else if (c == ')' && depth-- == 0)
                break;
            else if (c == ',' && depth == 0) {
                if (argStart != std::string::npos) args.push_back(s.substr(argStart, k - argStart));
                argStart = k + 1;
            }
        }
        if (argStart != std::string::npos) args.push_back(s.substr(argStart, k - argStart));
        std::string parts, literal;
        size_t arg = 0;
        auto flush = [&] {
            if (!literal.empty()) parts += (parts.empty() ? "" : " || ") + ("'" + literal + "'");
            literal.clear();
        };
        for (size_t f = 0; f < format.size(); ++f) {
            if (format[f] != '%' || f + 1 >= format.size()) {
                literal += format[f];
                continue;
            }
            size_t g = f + 1;
            int width = 0;
            const bool zeros = format[g] == '0';
            while (g < format.size() && std::isdigit(static_cast<unsigned char>(format[g])))
                width = width * 10 + (format[g++] - '0');
            // A % with another conversion, or with no argument left for it, stays literal text;
            // the characters after it are then copied one by one.
            if (g >= format.size() || (format[g] != 'd' && format[g] != 's') || arg >= args.size()) {
                literal += format[f];
                continue;
            }
            flush();
            // The inner parentheses keep an argument such as a + 1 whole under the cast, and lpad
            // needs text to pad.
            std::string v = "CAST((" + args[arg++] + ") AS text)";
            if (zeros && width > 0) v = "lpad(" + v + ", " + std::to_string(width) + ", '0')";
            parts += (parts.empty() ? "" : " || ") + v;
            f = g;
        }
        flush();
        out.append(s, from, at - from);
        // A date written as its text goes into a date column on the server only as a date.
        static const std::regex date(R"(^\d{4}-%02d-%02d$)");
        // A format like '2024-%02d-%02d' matches and gets a cast to date; the outer parentheses
        // hold the || chain together inside a larger expression.
        const bool isDate = std::regex_match(format, date);
        out += (isDate ? "CAST(" : "(") + (parts.empty() ? std::string("''") : parts) +
               (isDate ? " AS date)" : ")");
        from = k + 1;
    }
    // When a call was never closed, k stopped at the end of the text and `from` is one past it;
    // append would throw for such a position, hence the min.
    out.append(s, std::min(from, s.size()), std::string::npos);
    return out;
}

// A missing or unreadable file gives an empty string, which is what available() tests for.
std::string readConnect(const std::string& stateDir) {
    std::ifstream in(stateDir + "/connect");
    std::string line;
    std::getline(in, line);
    return line;
}

// The connect string with DATABASE= naming `name`.
std::string withDatabase(const std::string& base, const std::string& name) {
    // The named entry is replaced in place; when it is absent a new one is appended, which needs a
    // base that is empty or ends in a semicolon.
    const std::string key = "DATABASE=postgres;";
    std::string s = base;
    if (size_t at = s.find(key); at != std::string::npos)
        return s.replace(at, key.size(), "DATABASE=" + name + ";");
    return s + "DATABASE=" + name + ";";
}
}  // namespace

// Only reads the connect string; a server that cannot be reached shows at the first call that
// needs admin().
ServerDatabases::ServerDatabases(std::string stateDir) : base_(readConnect(stateDir)) {}

ServerDatabases::~ServerDatabases() {
    // A stopped process does not act on a request to terminate until it is continued, so this
    // comes before the forced drop.
    for (int pid : stopped_) ::kill(pid, SIGCONT);
    if (made_.empty()) return;
    // admin() may throw, and an exception leaving a destructor would end the program. The first
    // throw also ends the remaining drops.
    try {
        for (const auto& name : made_)
            admin().execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", rt::db::Params{});
    } catch (...) {
    }
}

bool ServerDatabases::available(const std::string& stateDir) { return !readConnect(stateDir).empty(); }

void ServerDatabases::takeConnections(bool takes) {
    if (made_.empty()) throw std::runtime_error("no database made on the test server");
    const std::string& name = made_.back();
    rt::db::Outcome o = admin().execute(
        "ALTER DATABASE " + name + " ALLOW_CONNECTIONS " + (takes ? "true" : "false"), rt::db::Params{});
    // New connections are barred first; the other way round, a client could reconnect between the
    // two statements. The administrative session is on another database and so is not ended
    // itself.
    if (o.code == 0 && !takes)
        o = admin().execute(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'",
            rt::db::Params{});
    if (o.code != 0) throw std::runtime_error("the test server refused: " + o.errorText);
}

void ServerDatabases::stopSessions(bool stop) {
    if (made_.empty()) throw std::runtime_error("no database made on the test server");
    if (!stop) {
        for (int pid : stopped_) ::kill(pid, SIGCONT);
        stopped_.clear();
        return;
    }
    rt::db::Outcome o;
    // Takes the sessions open at this moment; one opened later runs on. The signals reach only
    // processes on this machine that this user may signal, and only those actually stopped are
    // remembered for SIGCONT.
    auto c = admin().query("SELECT pid FROM pg_stat_activity WHERE datname = '" + made_.back() + "'",
                           rt::db::Params{}, o);
    if (!c) throw std::runtime_error("the test server refused: " + o.errorText);
    std::vector<rt::Value> row;
    while (c->fetch(row) == rt::db::kOk) {
        const int pid = static_cast<int>(row[0].toInteger());
        if (::kill(pid, SIGSTOP) == 0) stopped_.push_back(pid);
    }
}

// Connects on first use and keeps the connection. After a failure admin_ is still empty, so the
// next call tries again.
rt::db::Backend& ServerDatabases::admin() {
    if (!admin_) {
        std::string error;
        admin_ = rt::db::openOdbc(base_, error);
        if (!admin_) throw std::runtime_error("cannot reach the test server: " + error);
    }
    return *admin_;
}

std::pair<std::string, std::string> ServerDatabases::make() {
    static std::atomic<int> serial{0};
    std::random_device rd;
    // The process id separates parallel runs, the serial separates calls within one process, and
    // the random part guards against a leftover name when a process id recurs. With lower-case
    // letters, digits and underscores only, the name needs no quoting and equals datname as the
    // server stores it.
    const std::string name = "vorn_t" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + "_" +
                             std::to_string(rd() % 100000);
    // template0 accepts any encoding, whereas a copy of template1 must keep that database's own.
    rt::db::Outcome o =
        admin().execute("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8'", rt::db::Params{});
    if (o.code == rt::db::kError)
        throw std::runtime_error("the test server made no database: " + o.errorText);
    // Recorded only once it exists; the last entry is the one takeConnections and stopSessions act
    // on.
    made_.push_back(name);
    return {name, withDatabase(base_, name)};
}

std::vector<std::string> ServerDatabases::translate(const std::string& sql) {
    using std::regex;
    const auto icase = regex::icase | regex::ECMAScript;
    std::smatch m;
    static const regex trigger(
        R"(^\s*CREATE\s+TRIGGER\s+(\w+)\s+BEFORE\s+(INSERT|UPDATE|DELETE)(\s+OF\s+[\w\s,]+?)?\s+ON\s+(\w+)(?:\s+WHEN\s+([\s\S]+?))?\s+BEGIN\s+SELECT\s+RAISE\s*\(\s*ABORT\s*,\s*'([^']*)'\s*\)\s*;\s*END\s*$)",
        icase);
    if (std::regex_match(sql, m, trigger)) {
        // Groups: 1 name, 2 event, 3 the optional OF columns, 4 table, 5 condition, 6 message.
        // Without WHEN the condition is TRUE, so each write is refused.
        const std::string name = m[1], table = m[4], cond = m[5].matched ? m[5].str() : "TRUE";
        triggers_.emplace_back(name, table);
        // The function comes first because the trigger names it. A BEFORE row trigger that returns
        // null skips the row, and NEW is null on a delete, hence OLD there. Passing the message
        // through '%' keeps a percent sign in it from being read as a placeholder.
        return {"CREATE FUNCTION " + name + "_refuses() RETURNS trigger LANGUAGE plpgsql AS $f$BEGIN IF " +
                    cond + " THEN RAISE EXCEPTION '%', '" + m[6].str() +
                    "'; END IF; RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END; END$f$",
                "CREATE TRIGGER " + name + " BEFORE " + m[2].str() + m[3].str() + " ON " + table +
                    " FOR EACH ROW EXECUTE FUNCTION " + name + "_refuses()"};
    }
    static const regex drop(R"(^\s*DROP\s+TRIGGER\s+(\w+)\s*$)", icase);
    // Only triggers translated by this object are known; for another name the statement goes on to
    // the general rewriting below.
    if (std::regex_match(sql, m, drop))
        for (const auto& [name, table] : triggers_)
            if (name == m[1].str()) return {"DROP TRIGGER " + name + " ON " + table};
    std::string s = sql;
    // hex(zeroblob(3)) is three pairs of '00', so replacing each pair with 'ab' equals
    // repeat('ab', 3). quote() gives the text NULL for a null, where quote_literal gives null,
    // hence the coalesce.
    static const struct {
        regex from;
        const char* to;
    } forms[] = {
        {regex(R"(strftime\('%Y',\s*'now'\))", icase), "to_char(now(), 'YYYY')"},
        {regex(R"(replace\(hex\(zeroblob\((\d+)\)\),\s*'00',\s*('[^']*')\))", icase), "repeat($2, $1)"},
        {regex(R"(\bquote\((\w+)\))", icase), "coalesce(quote_literal($1), 'NULL')"},
    };
    for (const auto& f : forms) s = std::regex_replace(s, f.from, f.to);
    s = printfAsConcat(s);
    // char(a, b, ...) is chr(a) || chr(b) ...
    static const regex chars(R"(\bchar\((\s*\d+(?:\s*,\s*\d+)*)\s*\))", icase);
    std::string out;
    auto begin = s.cbegin();
    for (std::sregex_iterator it(s.begin(), s.end(), chars), end; it != end; ++it) {
        out.append(begin, s.cbegin() + it->position());
        std::string codes = (*it)[1], joined;
        static const regex digits(R"(\d+)");
        for (std::sregex_iterator d(codes.begin(), codes.end(), digits), e; d != e; ++d)
            joined += (joined.empty() ? "" : " || ") + ("chr(" + d->str() + ")");
        out += "(" + joined + ")";
        begin = s.cbegin() + it->position() + it->length();
    }
    out.append(begin, s.cend());
    return {out};
}

// Stops at the first write that fails and returns false, leaving the lines already written in
// place.
bool ServerDatabases::pointProfile(const std::string& ini, const std::string& name,
                                   const std::string& connect) {
    const char* p = "profile vorn11";
    return rt::ini::setProfileString(ini, p, "dbms", "ODBC") &&
           rt::ini::setProfileString(ini, p, "database", name) &&
           rt::ini::setProfileString(ini, p, "dbparm", "ConnectString='" + connect + "'");
}

}  // namespace drive
