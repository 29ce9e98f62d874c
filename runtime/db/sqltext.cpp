#include "runtime/db/sqltext.h"

#include <algorithm>
#include <cctype>

#include "runtime/strings.h"

namespace rt::db::sqltext {

namespace {
bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }
bool identChar(char c) { return identStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

// Skips a literal, quoted name or comment starting at i; returns the index after it, or i.
size_t skipQuoted(const std::string& s, size_t i) {
    char c = s[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
        char close = c == '[' ? ']' : c;
        size_t j = i + 1;
        while (j < s.size()) {
            if (s[j] == close) {
                if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return s.size();
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
        size_t j = s.find('\n', i);
        return j == std::string::npos ? s.size() : j + 1;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        size_t j = s.find("*/", i + 2);
        return j == std::string::npos ? s.size() : j + 2;
    }
    return i;
}
}  // namespace

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string leadingKeyword(const std::string& sql) {
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '(') {
            ++i;
            continue;
        }
        size_t j = (c == '-' || c == '/') ? skipQuoted(sql, i) : i;
        if (j != i) {
            i = j;
            continue;
        }
        break;
    }
    size_t b = i;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) ++i;
    return str::upper(sql.substr(b, i - b));
}

bool reportsNotFound(const std::string& sql) {
    std::string k = leadingKeyword(sql);
    return k == "UPDATE" || k == "DELETE";
}

std::string namedToPositional(const std::string& sql, std::vector<std::string>& names, int& positional) {
    names.clear();
    positional = 0;
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size()) {
        size_t j = skipQuoted(sql, i);
        if (j != i) {
            out.append(sql, i, j - i);
            i = j;
            continue;
        }
        char c = sql[i];
        if (c == '?') {
            ++positional;
            out += c;
            ++i;
            continue;
        }
        bool prevOk = i == 0 || (!identChar(sql[i - 1]) && sql[i - 1] != ':');
        if (c == ':' && prevOk && i + 1 < sql.size() && identStart(sql[i + 1])) {
            size_t k = i + 1;
            while (k < sql.size() && identChar(sql[k])) ++k;
            names.push_back(sql.substr(i + 1, k - i - 1));
            out += '?';
            i = k;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

std::string connectStringFromDbParm(const std::string& dbparm) {
    std::string up = str::upper(dbparm);
    size_t p = up.find("CONNECTSTRING");
    if (p != std::string::npos) {
        size_t i = p + 13;
        while (i < dbparm.size() && std::isspace(static_cast<unsigned char>(dbparm[i]))) ++i;
        if (i < dbparm.size() && dbparm[i] == '=') {
            ++i;
            while (i < dbparm.size() && std::isspace(static_cast<unsigned char>(dbparm[i]))) ++i;
            if (i < dbparm.size() && (dbparm[i] == '\'' || dbparm[i] == '"')) {
                char q = dbparm[i];
                size_t e = dbparm.find(q, i + 1);
                if (e == std::string::npos) e = dbparm.size();
                return dbparm.substr(i + 1, e - i - 1);
            }
            size_t e = dbparm.find(',', i);
            return trim(dbparm.substr(i, e == std::string::npos ? std::string::npos : e - i));
        }
    }
    return trim(dbparm);
}

namespace {
// The word starting at i (letters, digits, "_"), upper-cased.
std::string wordAt(const std::string& s, size_t i) {
    size_t j = i;
    while (j < s.size() && identChar(s[j])) ++j;
    return str::upper(s.substr(i, j - i));
}

// What an ORDER BY item needs after it: "" when it names its nulls' place already.
std::string nullsFor(const std::string& item) {
    std::vector<std::string> words;
    for (size_t i = 0; i < item.size();) {
        size_t j = skipQuoted(item, i);
        if (j != i) {
            words.emplace_back();
            i = j;
        } else if (identStart(item[i])) {
            words.push_back(wordAt(item, i));
            while (i < item.size() && identChar(item[i])) ++i;
        } else {
            if (!std::isspace(static_cast<unsigned char>(item[i]))) words.emplace_back();
            ++i;
        }
    }
    if (words.empty()) return {};
    if (words.size() >= 2 && words[words.size() - 2] == "NULLS") return {};
    return words.back() == "DESC" ? " NULLS LAST" : " NULLS FIRST";
}
}  // namespace

std::string nullsOrderedAsFile(const std::string& sql) {
    // Where each open ORDER BY list sits: the parenthesis depth it was opened at and where its
    // current item began.
    struct List {
        int depth;
        size_t itemStart;
    };
    std::vector<List> lists;
    std::vector<std::pair<size_t, std::string>> inserts;  // (position, text), in order
    int depth = 0;
    auto endItem = [&](size_t at) {
        List& l = lists.back();
        std::string item = sql.substr(l.itemStart, at - l.itemStart);
        if (!trim(item).empty()) {
            size_t end = at;
            while (end > l.itemStart && std::isspace(static_cast<unsigned char>(sql[end - 1]))) --end;
            if (std::string n = nullsFor(item); !n.empty()) inserts.emplace_back(end, n);
        }
    };
    auto closeList = [&](size_t at) {
        endItem(at);
        lists.pop_back();
    };
    size_t i = 0;
    while (i < sql.size()) {
        size_t j = skipQuoted(sql, i);
        if (j != i) {
            i = j;
            continue;
        }
        char c = sql[i];
        if (c == '(') {
            ++depth;
            ++i;
            continue;
        }
        if (c == ')') {
            while (!lists.empty() && lists.back().depth == depth) closeList(i);
            --depth;
            ++i;
            continue;
        }
        if (c == ',' && !lists.empty() && lists.back().depth == depth) {
            endItem(i);
            lists.back().itemStart = i + 1;
            ++i;
            continue;
        }
        if (c == ';') {
            while (!lists.empty()) closeList(i);
            ++i;
            continue;
        }
        if (identStart(c) && (i == 0 || !identChar(sql[i - 1]))) {
            std::string w = wordAt(sql, i);
            size_t after = i + w.size();
            if (!lists.empty() && lists.back().depth == depth &&
                (w == "LIMIT" || w == "OFFSET" || w == "FETCH" || w == "FOR" || w == "UNION" ||
                 w == "EXCEPT" || w == "INTERSECT" || w == "ROWS" || w == "RANGE" || w == "GROUPS")) {
                closeList(i);
            } else if (w == "ORDER") {
                size_t k = after;
                while (k < sql.size() && std::isspace(static_cast<unsigned char>(sql[k]))) ++k;
                if (k < sql.size() && identStart(sql[k]) && wordAt(sql, k) == "BY") {
                    after = k + 2;
                    lists.push_back({depth, after});
                }
            }
            i = after;
            continue;
        }
        ++i;
    }
    while (!lists.empty()) closeList(sql.size());
    if (inserts.empty()) return sql;
    std::sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    out.reserve(sql.size() + inserts.size() * 12);
    size_t from = 0;
    for (const auto& [at, text] : inserts) {
        out.append(sql, from, at - from);
        out += text;
        from = at;
    }
    out.append(sql, from, std::string::npos);
    return out;
}

std::string likeAsFile(const std::string& sql) {
    std::string out;
    size_t i = 0, from = 0;
    while (i < sql.size()) {
        size_t j = skipQuoted(sql, i);
        if (j != i) {
            i = j;
            continue;
        }
        if (identStart(sql[i]) && (i == 0 || !identChar(sql[i - 1]))) {
            const std::string w = wordAt(sql, i);
            if (w == "LIKE") {
                out.append(sql, from, i - from);
                out += "ILIKE";
                from = i + 4;
            }
            i += w.size();
            continue;
        }
        ++i;
    }
    if (from == 0) return sql;
    out.append(sql, from, std::string::npos);
    return out;
}

}  // namespace rt::db::sqltext
