#include "runtime/db/sqltext.h"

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
                if (close != ']' && j + 1 < s.size() && s[j + 1] == close) { j += 2; continue; }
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
        if (std::isspace(static_cast<unsigned char>(c)) || c == '(') { ++i; continue; }
        size_t j = (c == '-' || c == '/') ? skipQuoted(sql, i) : i;
        if (j != i) { i = j; continue; }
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
        if (j != i) { out.append(sql, i, j - i); i = j; continue; }
        char c = sql[i];
        if (c == '?') { ++positional; out += c; ++i; continue; }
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

}  // namespace rt::db::sqltext
