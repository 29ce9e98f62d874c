/*
 * Reads and rewrites SQL text by scanning it from left to right, without parsing it. The statement
 * scanners step over literals, quoted names and comments through skipQuoted, so that a
 * placeholder, keyword or parenthesis inside them has no effect. The rewriters for null order and
 * LIKE first gather edits at positions of the original text and build the result afterwards, so
 * that no edit shifts the place of another. The list mark is written by inList and spelled out by
 * listTest, which must agree on it to the letter. No function keeps state between calls.
 */
#include "runtime/db/sqltext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <tuple>
#include <vector>

#include "runtime/strings.h"

namespace rt::db::sqltext {

namespace {
// A byte with the high bit set counts as a letter, so a name in UTF-8 stays one word. The cast is
// needed because isalpha is undefined for a negative char.
bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }
bool identChar(char c) { return identStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

// Skips a literal, quoted name or comment starting at i; returns the index after it, or i.
size_t skipQuoted(const std::string& s, size_t i) {
    // i must lie inside s. Callers take a result equal to i as "nothing skipped", so a branch that
    // matches has to return more than i, even when the closing mark is absent.
    char c = s[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
        char close = c == '[' ? ']' : c;
        size_t j = i + 1;
        while (j < s.size()) {
            if (s[j] == close) {
                // A doubled quote stands for the quote itself: in 'it''s' the pair at 3 and 4 is
                // stepped over and the result is 7. A bracketed name ends at its first "]".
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
        // Only comments are passed over here. A quoted name or a lone "-" or "/" ends the loop,
        // and the keyword is then "".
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
    // Judged by the first keyword alone, after the blanks, comments and parentheses that
    // leadingKeyword skips.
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
            // Quoted text is copied whole, so a ":" or "?" inside it is neither replaced nor
            // counted.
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
        // A colon after a name or another colon is no placeholder, which keeps the cast in
        // "x::text" as it is. "a = :id AND b = ?" becomes "a = ? AND b = ?" with names {"id"} and
        // positional 1.
        bool prevOk = i == 0 || (!identChar(sql[i - 1]) && sql[i - 1] != ':');
        if (c == ':' && prevOk && i + 1 < sql.size() && identStart(sql[i + 1])) {
            size_t k = i + 1;
            while (k < sql.size() && identChar(sql[k])) ++k;
            // A name used twice is stored twice, so that names match the "?" produced for them one
            // for one.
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
    // The key is looked for in the upper-cased copy, but the value is cut from dbparm at the same
    // positions, so its case is kept. This needs both texts to have the same length.
    std::string up = str::upper(dbparm);
    size_t p = up.find("CONNECTSTRING");
    if (p != std::string::npos) {
        // 13 is the length of "CONNECTSTRING".
        size_t i = p + 13;
        while (i < dbparm.size() && std::isspace(static_cast<unsigned char>(dbparm[i]))) ++i;
        if (i < dbparm.size() && dbparm[i] == '=') {
            ++i;
            while (i < dbparm.size() && std::isspace(static_cast<unsigned char>(dbparm[i]))) ++i;
            if (i < dbparm.size() && (dbparm[i] == '\'' || dbparm[i] == '"')) {
                char q = dbparm[i];
                size_t e = dbparm.find(q, i + 1);
                // A value whose closing quote is absent runs to the end of the text.
                if (e == std::string::npos) e = dbparm.size();
                return dbparm.substr(i + 1, e - i - 1);
            }
            // An unquoted value ends at the next comma, where another parameter may begin.
            size_t e = dbparm.find(',', i);
            return trim(dbparm.substr(i, e == std::string::npos ? std::string::npos : e - i));
        }
    }
    return trim(dbparm);
}

bool namesKey(const std::string& text, const std::string& key) {
    const std::string up = str::upper(text), k = str::upper(key);
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // A refused occurrence does not end the search: for the key UID in "XUID=a;UID=b" the one at 1
    // follows an X and is passed over, and the one at 7 follows a ";" and counts.
    for (size_t at = up.find(k); at != std::string::npos; at = up.find(k, at + 1)) {
        size_t before = at;
        while (before > 0 && blank(up[before - 1])) --before;
        if (before > 0 && up[before - 1] != ';' && up[before - 1] != '\'' && up[before - 1] != '"' &&
            up[before - 1] != ',')
            continue;
        size_t after = at + k.size();
        while (after < up.size() && blank(up[after])) ++after;
        if (after < up.size() && up[after] == '=') return true;
    }
    return false;
}

namespace {
// The word starting at i (letters, digits, "_"), upper-cased.
std::string wordAt(const std::string& s, size_t i) {
    size_t j = i;
    while (j < s.size() && identChar(s[j])) ++j;
    // Callers step over the word by the size of this result, so upper-casing must keep the length.
    return str::upper(s.substr(i, j - i));
}

// What an ORDER BY item needs after it: "" when it names its nulls' place already.
std::string nullsFor(const std::string& item) {
    // Words of the item in order, with an empty entry for a literal, a digit or a symbol. The
    // empty entries keep the last places true: "f(desc)" ends in "" and not in DESC, so it is
    // taken as ascending.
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
    // "a NULLS LAST" gives A, NULLS, LAST: with NULLS next to last, the item already has its
    // place.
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
    // A stack, since a subquery or a window inside an ORDER BY item can open a list of its own.
    // The innermost open list is at the back.
    std::vector<List> lists;
    std::vector<std::pair<size_t, std::string>> inserts;  // (position, text), in order
    int depth = 0;
    // Ends the current item of the innermost list at `at`. The addition goes right after the
    // item's last token and before the blanks: "ORDER BY a, b DESC LIMIT 5" becomes "ORDER BY a
    // NULLS FIRST, b DESC NULLS LAST LIMIT 5".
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
        // Lists opened inside this parenthesis end with it. They carry the depth before it is
        // lowered, so they are closed first.
        if (c == ')') {
            while (!lists.empty() && lists.back().depth == depth) closeList(i);
            --depth;
            ++i;
            continue;
        }
        // Only a comma at the list's own depth parts two items; the one inside "coalesce(a, b)"
        // lies one level deeper and is left alone.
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
            // These words end a list when they stand at its depth: the clauses and set operators
            // after ORDER BY, and ROWS, RANGE or GROUPS, which begin a window's frame.
            if (!lists.empty() && lists.back().depth == depth &&
                (w == "LIMIT" || w == "OFFSET" || w == "FETCH" || w == "FOR" || w == "UNION" ||
                 w == "EXCEPT" || w == "INTERSECT" || w == "ROWS" || w == "RANGE" || w == "GROUPS")) {
                closeList(i);
            } else if (w == "ORDER") {
                size_t k = after;
                while (k < sql.size() && std::isspace(static_cast<unsigned char>(sql[k]))) ++k;
                // ORDER without BY opens no list. With it the first item begins right after BY,
                // two characters on from k.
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
    // The rebuild below only moves forward through sql, so the positions have to ascend; otherwise
    // at - from would wrap round.
    std::sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    // 12 is the length of " NULLS FIRST", the longer of the two additions.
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

namespace {
// Where the pattern that follows a LIKE at i ends: after the last token of its operand, before
// the word, comparison, comma or parenthesis that ends it.
size_t patternEnd(const std::string& sql, size_t i) {
    // Words that end the operand when they stand outside its parentheses.
    static const char* const stops[] = {
        "AND",     "OR",     "NOT",   "ESCAPE", "THEN",  "WHEN",   "ELSE",      "END",  "ORDER",
        "GROUP",   "HAVING", "LIMIT", "OFFSET", "UNION", "EXCEPT", "INTERSECT", "FROM", "WHERE",
        "AS",      "IS",     "ASC",   "DESC",   "FOR",   "ON",     "JOIN",      "LEFT", "INNER",
        "BETWEEN", "IN",     "LIKE",  "ILIKE",  "GLOB",  "ISNULL", "NOTNULL"};
    int depth = 0;
    // Moves on only past tokens of the operand, so blanks and comments after the last one stay
    // outside it.
    size_t end = i;
    while (i < sql.size()) {
        const char c = sql[i];
        if (size_t j = skipQuoted(sql, i); j != i) {
            if (c != '-' && c != '/') end = j;  // a literal or quoted name, not a comment
            i = j;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '(' || c == ')') {
            // A closing parenthesis at depth 0 belongs to what surrounds the LIKE and ends the
            // operand.
            if (c == ')' && depth-- == 0) break;
            if (c == '(') ++depth;
            end = ++i;
            continue;
        }
        if (depth == 0 && (c == ',' || c == ';' || c == '=' || c == '<' || c == '>' || c == '!')) break;
        // A word after a colon is a placeholder's name or a cast's type, so ":end" does not stop
        // the operand the way END does.
        if (identStart(c) && (i == 0 || (!identChar(sql[i - 1]) && sql[i - 1] != ':'))) {
            const std::string w = wordAt(sql, i);
            if (depth == 0 && std::find_if(std::begin(stops), std::end(stops),
                                           [&](const char* k) { return w == k; }) != std::end(stops))
                break;
            end = i += w.size();
            continue;
        }
        end = ++i;
    }
    return end;
}
}  // namespace

// Example: "a LIKE ? AND b = 1" becomes "a ILIKE ? ESCAPE '' AND b = 1". An ILIKE keeps its
// keyword but gets the same escape.
std::string likeAsFile(const std::string& sql) {
    // Edits in the order of the text: (position, characters replaced, new text).
    std::vector<std::tuple<size_t, size_t, std::string>> edits;
    size_t i = 0;
    while (i < sql.size()) {
        size_t j = skipQuoted(sql, i);
        if (j != i) {
            i = j;
            continue;
        }
        if (identStart(sql[i]) && (i == 0 || !identChar(sql[i - 1]))) {
            const std::string w = wordAt(sql, i);
            if (w == "LIKE" || w == "ILIKE") {
                if (w == "LIKE") edits.emplace_back(i, 4, "ILIKE");
                // The pattern's characters mean themselves, as on the file, unless it names its escape.
                const size_t end = patternEnd(sql, i + w.size());
                size_t k = end;
                while (k < sql.size() && std::isspace(static_cast<unsigned char>(sql[k]))) ++k;
                if (!(k < sql.size() && identStart(sql[k]) && wordAt(sql, k) == "ESCAPE"))
                    edits.emplace_back(end, 0, " ESCAPE ''");
            }
            // Goes on right after the keyword, not after the pattern, so that a LIKE in a subquery
            // inside the pattern is rewritten too. Edits may therefore be added out of order.
            i += w.size();
            continue;
        }
        ++i;
    }
    if (edits.empty()) return sql;
    // The sort must be stable: in "x LIKE (y)LIKE z" the first escape and the second keyword share
    // a position, and the insertion, added first, has to stay ahead of the replacement.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    std::string out;
    size_t from = 0;
    for (const auto& [at, gone, text] : edits) {
        out.append(sql, from, at - from);
        out += text;
        from = at + gone;
    }
    out.append(sql, from, std::string::npos);
    return out;
}

// The two "?" take the values in the order startsWithBounds gives them, the lower bound first.
std::string startsWith(const std::string& column) { return column + " >= ? AND " + column + " < ?"; }

std::vector<Value> startsWithBounds(const std::string& prefix) {
    // Text compares byte-wise on both (COLLATE "C" on the server): every text that begins with
    // the prefix lies below the prefix followed by the last code point, U+10FFFF.
    return {Value(prefix), Value(prefix + "\xF4\x8F\xBF\xBF")};
}

namespace {
// Matched exactly, with its case and its single blank. "?*" is no SQL, so the statement has to
// pass through listTest before it runs.
const std::string kListMark = "IN (?*)";
}

std::string inList(const std::string& expr) { return expr + " " + kListMark; }

std::string listTest(const std::string& sql, size_t count, bool array, size_t& at) {
    size_t mark = std::string::npos, marks = 0;
    for (size_t i = 0; i < sql.size();) {
        if (size_t j = skipQuoted(sql, i); j != i) {
            i = j;
            continue;
        }
        if (sql.compare(i, kListMark.size(), kListMark) == 0) {
            if (mark != std::string::npos) return "";
            mark = i;
            // Fixes the place of the list's values among the others; a "?" after the mark no
            // longer changes it. "a = ? AND b IN (?*) AND c = ?" gives 1, and for two values "a =
            // ? AND b IN (?, ?) AND c = ?".
            at = marks;
            i += kListMark.size();
            continue;
        }
        if (sql[i] == '?') ++marks;
        ++i;
    }
    if (mark == std::string::npos) return "";
    std::string test;
    if (array) {
        test = "IN (SELECT unnest(?::text[]))";
    } else if (count == 0) {
        // A comparison with NULL is never true, so an empty list matches no row and the statement
        // stays valid.
        test = "IN (NULL)";
    } else {
        test.reserve(4 + 3 * count);
        test = "IN (?";
        for (size_t k = 1; k < count; ++k) test += ", ?";
        test += ")";
    }
    return sql.substr(0, mark) + test + sql.substr(mark + kListMark.size());
}

// With step a column can be taken out of values laid row by row: at 1 and step 3 read values[1],
// values[4], values[7]. The caller sees to it that these indexes exist, since nothing is checked
// here.
std::string pgArray(const std::vector<Value>& values, size_t at, size_t step, size_t count) {
    std::string out = "{";
    for (size_t k = 0; k < count; ++k, at += step) {
        if (k) out += ',';
        const Value& v = values[at];
        if (v.isNull()) {
            // Left unquoted, because the server reads a quoted "NULL" as a text of four letters.
            out += "NULL";
            continue;
        }
        std::string text;
        switch (v.type()) {
            case Type::Number: {
                char buf[32];
                // to_chars ignores the locale, so the decimal sign is a point wherever the program
                // runs.
                auto r = std::to_chars(buf, buf + sizeof buf, v.toNumber());
                text.assign(buf, r.ptr);
                break;
            }
            case Type::Boolean:
                text = v.toBool() ? "1" : "0";
                break;
            // A string is read from the value itself in the loop below, so text stays empty.
            case Type::String:
                break;
            default:
                text = v.toString();
        }
        out += '"';
        for (char c : v.type() == Type::String ? v.textRef() : text) {
            // A quote or backslash gets a backslash before it, or it would end the element or
            // swallow the next character: a"b is written as "a\"b".
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

}  // namespace rt::db::sqltext
