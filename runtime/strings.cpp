/*
 * String, number and date functions for runtime values, mostly as pairs: one overload works on
 * plain text, the other takes a Value, answers a typed null for null and otherwise passes the
 * value's text on. Text is held as UTF-8, but lengths and positions count GBK bytes, with
 * positions starting at 1, so the cutting functions go through the gbk helpers. Number formats are
 * first parsed into a NumberPattern and then applied; date formats are walked letter by letter.
 * string() picks between the two by the value's type, and for text by what the format looks like.
 */
#include "runtime/strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/gbk.h"

namespace rt::str {

namespace {
// The null carries the String type, so a null result still tells its type.
Value nullString() { return Value::null(Type::String); }
}  // namespace

// ---- trims and cuts

std::string trim(std::string_view s) { return leftTrim(rightTrim(s)); }

// Only the ASCII blank is cut; tabs, line breaks and full-width blanks stay.
std::string leftTrim(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return std::string(s.substr(i));
}

std::string rightTrim(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

Value trim(const Value& v) { return v.isNull() ? nullString() : Value(trim(v.toString())); }
Value leftTrim(const Value& v) { return v.isNull() ? nullString() : Value(leftTrim(v.toString())); }
Value rightTrim(const Value& v) { return v.isNull() ? nullString() : Value(rightTrim(v.toString())); }

long long len(std::string_view s) { return static_cast<long long>(gbk::byteLength(s)); }
Value len(const Value& v) {
    return v.isNull() ? Value::null(Type::Integer) : Value(len(std::string_view(v.toString())));
}

std::string left(std::string_view s, long long n) {
    // Tested before the cast, which would turn a negative count into a huge unsigned one.
    if (n <= 0) return "";
    return gbk::leftBytes(s, static_cast<std::size_t>(n));
}

std::string right(std::string_view s, long long n) {
    if (n <= 0) return "";
    return gbk::rightBytes(s, static_cast<std::size_t>(n));
}

std::string mid(std::string_view s, long long start) {
    if (start < 1) return "";
    return gbk::midBytes(s, static_cast<std::size_t>(start));
}

std::string mid(std::string_view s, long long start, long long n) {
    if (start < 1 || n <= 0) return "";
    return gbk::midBytes(s, static_cast<std::size_t>(start), static_cast<std::size_t>(n));
}

Value left(const Value& v, long long n) { return v.isNull() ? nullString() : Value(left(v.toString(), n)); }
Value right(const Value& v, long long n) { return v.isNull() ? nullString() : Value(right(v.toString(), n)); }
Value mid(const Value& v, long long start) {
    return v.isNull() ? nullString() : Value(mid(v.toString(), start));
}
Value mid(const Value& v, long long start, long long n) {
    return v.isNull() ? nullString() : Value(mid(v.toString(), start, n));
}

long long pos(std::string_view s, std::string_view sub, long long start) {
    // An empty search text counts as not found; find() alone would report a match at the start.
    if (sub.empty()) return 0;
    if (start < 1) start = 1;
    std::size_t from = gbk::utf8OffsetAt(s, static_cast<std::size_t>(start - 1));
    // UTF-8 matches always begin on a character boundary.
    std::size_t at = s.find(sub, from);
    if (at == std::string_view::npos) return 0;
    // The byte offset is turned back into a GBK position: in "中a" the "a" lies at UTF-8 byte 3 but
    // GBK offset 2, so the answer is 3.
    return static_cast<long long>(gbk::gbkOffsetOf(s, at)) + 1;
}

Value pos(const Value& s, const Value& sub, long long start) {
    if (s.isNull() || sub.isNull()) return Value::null(Type::Integer);
    return Value(pos(std::string_view(s.toString()), std::string_view(sub.toString()), start));
}

// Changes ASCII letters only. The bytes of a multi-byte UTF-8 character are all above 127, so they
// can't be mistaken for letters.
std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Folding ASCII case never changes the length, so texts of different sizes can't match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

Value upper(const Value& v) { return v.isNull() ? nullString() : Value(upper(v.toString())); }
Value lower(const Value& v) { return v.isNull() ? nullString() : Value(lower(v.toString())); }

std::string space(long long n) {
    return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string();
}

std::string fill(std::string_view chars, long long n) {
    if (n <= 0 || chars.empty()) return "";
    std::size_t w = gbk::byteLength(chars);
    std::string r;
    // Repeats until at least n bytes are there, then cuts: "ab" to 5 is appended at 0, 2 and 4,
    // giving "ababab", and comes out as "ababa". The check for empty chars above matters here,
    // since a width of 0 would never end the loop.
    for (std::size_t have = 0; have < static_cast<std::size_t>(n); have += w) r += chars;
    return gbk::leftBytes(r, static_cast<std::size_t>(n));
}

Value fill(const Value& chars, long long n) {
    return chars.isNull() ? nullString() : Value(fill(chars.toString(), n));
}

// Replaces a window of n GBK bytes from the 1-based start; n of 0 inserts. For "abcd", 2, 2, "X"
// the window runs from offset 1 to 3, so "bc" goes and "aXd" is left.
std::string replace(std::string_view s, long long start, long long n, std::string_view repl) {
    if (start < 1) start = 1;
    if (n < 0) n = 0;
    std::size_t first = static_cast<std::size_t>(start - 1);
    std::size_t a = gbk::utf8OffsetAt(s, first);
    // End of the replaced bytes: characters wholly inside the window go, a split one stays.
    std::size_t b = a, posAt = gbk::gbkOffsetOf(s, a), end = first + static_cast<std::size_t>(n);
    while (b < s.size()) {
        std::size_t l = gbk::utf8SeqLen(s, b);
        std::size_t w = gbk::byteLength(s.substr(b, l));
        // A character reaching past the window's end stops the walk, so a two-byte character is
        // never cut in half.
        if (posAt + w > end) break;
        posAt += w;
        b += l;
    }
    std::string r(s.substr(0, a));
    r += repl;
    r += s.substr(b);
    return r;
}

Value replace(const Value& s, long long start, long long n, const Value& repl) {
    if (s.isNull() || repl.isNull()) return nullString();
    return Value(replace(s.toString(), start, n, repl.toString()));
}

// ---- number formats

namespace {

struct NumberPattern {
    std::string prefix, suffix;
    // minInt counts the 0 places before the point, maxFrac all the places after it, and minFrac
    // the decimals that are shown even when zero.
    int minInt = 0, minFrac = 0, maxFrac = 0;
    bool grouping = false, percent = false, hasDigits = false;
};

// Reads one format section as literal prefix, integer places, decimal places and literal suffix.
// The parts only move forward: once the suffix has begun, later 0 and # characters are plain text.
NumberPattern parsePattern(std::string_view f) {
    NumberPattern p;
    enum { Prefix, Int, Frac, Suffix } part = Prefix;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        bool digitChar = c == '0' || c == '#';
        // The part is settled before the switch, so the character that opens the number is itself
        // counted as a place, comma or point.
        if (part == Prefix && (digitChar || c == '.' || c == ',')) part = Int;
        if ((part == Int || part == Frac) && !(digitChar || c == ',' || (c == '.' && part == Int)))
            part = Suffix;
        std::string& lit = part == Prefix ? p.prefix : p.suffix;
        switch (part) {
            case Prefix:
            case Suffix:
                // An escaped or quoted character is copied without the % test below, so it shows a
                // percent sign without multiplying by 100.
                if (c == '\\' && i + 1 < f.size()) {
                    lit += f[++i];
                } else if (c == '"') {
                    std::size_t e = f.find('"', i + 1);
                    if (e == std::string_view::npos) e = f.size();
                    lit.append(f.substr(i + 1, e - i - 1));
                    i = e;
                } else {
                    if (c == '%') p.percent = true;
                    lit += c;
                }
                break;
            case Int:
                if (c == '0') ++p.minInt;
                if (c == ',') p.grouping = true;
                if (c == '.') part = Frac;
                if (digitChar) p.hasDigits = true;
                break;
            case Frac:
                if (digitChar) {
                    ++p.maxFrac;
                    p.hasDigits = true;
                    // A 0 makes every place up to it compulsory: "0.0#" gives minFrac 1 and
                    // maxFrac 2, "0.#0" gives 2 and 2.
                    if (c == '0') p.minFrac = p.maxFrac;
                }
                break;
        }
    }
    return p;
}

std::string groupDigits(const std::string& digits) {
    std::string r;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: "1234567"
        // gets one before index 1 (six left) and one before index 4 (three left), giving
        // "1,234,567".
        if (i > 0 && (n - i) % 3 == 0) r += ',';
        r += digits[i];
    }
    return r;
}

}  // namespace

// Formats by the section that fits the sign: after the first ";" comes the one for negative
// numbers. With "#,##0.00", -1234.5 loses its sign, is scaled to 1234.50, grouped to "1,234.50"
// and gets the minus back in front. With a negative section of its own, that section's literals
// mark the sign instead.
std::string formatNumber(const Decimal& value, std::string_view format) {
    std::string_view section = format;
    Decimal d = value;
    bool negative = d.mantissa() < 0;
    bool ownNegative = false;
    std::size_t semi = format.find(';');
    if (semi != std::string_view::npos) {
        section = format.substr(0, semi);
        if (negative) {
            std::string_view neg = format.substr(semi + 1);
            std::size_t semi2 = neg.find(';');
            section = neg.substr(0, semi2);
            ownNegative = true;
        }
    }
    NumberPattern p = parsePattern(section);
    // A section without digit places shows just its literals; an empty one falls back to the
    // number's own text.
    if (!p.hasDigits) return p.prefix.empty() && p.suffix.empty() ? value.toString() : p.prefix + p.suffix;
    if (negative) d = -d;
    if (p.percent) d = d * Decimal::fromInt(100);
    int maxFrac = std::min(p.maxFrac, 18);
    d = d.rescaled(maxFrac);
    std::string text = d.toString();  // non-negative, exactly maxFrac decimals
    std::size_t dot = text.find('.');
    std::string intPart = text.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    while (static_cast<int>(frac.size()) > p.minFrac && !frac.empty() && frac.back() == '0') frac.pop_back();
    // Without a compulsory integer place the lone 0 goes, so 0.5 in "#.00" becomes ".50".
    if (intPart == "0" && p.minInt == 0) intPart.clear();
    while (static_cast<int>(intPart.size()) < p.minInt) intPart.insert(intPart.begin(), '0');
    if (p.grouping) intPart = groupDigits(intPart);
    std::string body = intPart + (frac.empty() ? "" : "." + frac);
    // Tested after rescaling, so a small negative that shows as zero gets no minus: -0.001 in
    // "0.00" is "0.00".
    bool zero = d.mantissa() == 0;
    std::string sign = negative && !ownNegative && !zero ? "-" : "";
    return sign + p.prefix + body + p.suffix;
}

namespace {

std::string two(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Replaces runs of y, m, d, h and s in either case and copies everything else. An m run means
// minutes only when it is the first one after an hour and withTime is set, otherwise the month: in
// "yyyy-mm-dd hh:mm" the first mm is the month, the second the minutes.
std::string formatDateParts(const DateTime& dt, std::string_view f, bool withTime) {
    std::string r;
    bool afterHour = false;
    for (std::size_t i = 0; i < f.size();) {
        auto run = [&](char c) {
            std::size_t n = 0;
            while (i + n < f.size() && (f[i + n] == c || f[i + n] == c - 32)) ++n;
            return n;
        };
        char c = f[i];
        char lc = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        std::size_t n = (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's') ? run(lc) : 0;
        if (lc == 'y' && n > 0) {
            if (n >= 4)
                r += std::to_string(dt.date.year);
            else
                r += two(dt.date.year % 100);
        } else if (lc == 'm' && n > 0) {
            int v = afterHour && withTime ? dt.minute : dt.date.month;
            r += n >= 2 ? two(v) : std::to_string(v);
            // The hour is used up by one m run; a further one is the month again.
            afterHour = false;
        } else if (lc == 'd' && n > 0) {
            r += n >= 2 ? two(dt.date.day) : std::to_string(dt.date.day);
        } else if (lc == 'h' && n > 0) {
            r += n >= 2 ? two(dt.hour) : std::to_string(dt.hour);
            afterHour = true;
        } else if (lc == 's' && n > 0) {
            r += n >= 2 ? two(dt.second) : std::to_string(dt.second);
        } else {
            r += c;
            // Literals advance by one byte, so a character such as 年 passes through in pieces that
            // join up again in r.
            n = 1;
        }
        i += n;
    }
    return r;
}

bool looksLikeDateFormat(std::string_view f) {
    // Only y or d marks a date format; one with m, h or s alone goes on to the number test in
    // string().
    for (char c : f)
        if (c == 'y' || c == 'Y' || c == 'd' || c == 'D') return true;
    return false;
}

}  // namespace

std::string formatDate(const Date& d, std::string_view format) {
    if (format.empty()) return d.toIso();
    // The usual form of an ordinary date, without walking the format.
    if (format == "yyyy-mm-dd" && d.year >= 1000 && d.year <= 9999 && d.month >= 0 && d.month <= 99 &&
        d.day >= 0 && d.day <= 99) {
        std::string out = "0000-00-00";
        // Fills the year from its last digit backwards: for 2024, index 3 gets 4, index 2 gets 2,
        // then 0 and 2. The range checks above keep each part within its fixed places; anything
        // else takes the general route.
        for (int i = 3, y = d.year; i >= 0; --i, y /= 10)
            out[static_cast<std::size_t>(i)] = static_cast<char>('0' + y % 10);
        out[5] = static_cast<char>('0' + d.month / 10);
        out[6] = static_cast<char>('0' + d.month % 10);
        out[8] = static_cast<char>('0' + d.day / 10);
        out[9] = static_cast<char>('0' + d.day % 10);
        return out;
    }
    return formatDateParts(DateTime{d}, format, false);
}

std::string formatDateTime(const DateTime& dt, std::string_view format) {
    if (format.empty()) return dt.toIso();
    return formatDateParts(dt, format, true);
}

Value string(const Value& v) { return v.isNull() ? nullString() : Value(v.toString()); }

Value string(const Value& v, std::string_view format) {
    if (v.isNull()) return nullString();
    switch (v.type()) {
        case Type::Date:
            return Value(formatDate(*v.toDate(), format));
        case Type::DateTime:
            return Value(formatDateTime(*v.toDateTime(), format));
        case Type::Number:
        case Type::Integer:
        case Type::Decimal:
            return Value(formatNumber(v.toDecimal(), format));
        case Type::String: {
            std::string s = v.toString();
            // The date test comes first, so a text such as a plain number isn't run through a date
            // format as if it were a number pattern. Text that doesn't parse comes back unchanged.
            if (looksLikeDateFormat(format)) {
                if (auto dt = DateTime::parse(s)) return Value(formatDateTime(*dt, format));
                return Value(s);
            }
            // The format must hold digit places, otherwise formatNumber would return only its
            // literals and the text would be lost.
            if (auto d = Decimal::parse(s); d && parsePattern(format).hasDigits)
                return Value(formatNumber(*d, format));
            return Value(s);
        }
        case Type::Boolean:
            return Value(v.toString());
    }
    return Value(v.toString());
}

// ---- numbers

bool isNumber(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    while (n > i && s[n - 1] == ' ') --n;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    // One digit on either side of the point is enough: "5." and ".5" are numbers, "." and "-" are
    // not.
    bool digits = false;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
    }
    if (!digits) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        bool expDigits = false;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, expDigits = true;
        if (!expDigits) return false;
    }
    // Anything left over fails, so "1 2" and "12a" are refused while outer blanks are allowed.
    return i == n;
}

Value isNumber(const Value& v) {
    if (v.isNull()) return Value::null(Type::Boolean);
    if (v.isNumeric()) return Value(true);
    return Value(isNumber(std::string_view(v.toString())));
}

long long integer(std::string_view s) {
    if (!isNumber(s)) return 0;
    std::string t(s);
    // Decimal is tried first to stay exact; strtod takes the numbers it can't parse.
    if (auto d = Decimal::parse(t)) return d->toInt();
    double x = std::strtod(t.c_str(), nullptr);
    // The bound lies just below the largest long long (about 9.22e18), as casting a double beyond
    // the range is undefined; such values give 0.
    return std::isfinite(x) && std::fabs(x) < 9.2e18 ? static_cast<long long>(x) : 0;
}

Value integer(const Value& v) {
    if (v.isNull()) return Value::null(Type::Integer);
    if (v.type() == Type::String) return Value(integer(std::string_view(v.toString())));
    return Value(static_cast<long long>(v.toInteger()));
}

Decimal dec(std::string_view s) {
    if (!isNumber(s)) return Decimal();
    auto d = Decimal::parse(std::string(s));
    return d ? *d : Decimal();
}

Value dec(const Value& v) {
    if (v.isNull()) return Value::null(Type::Decimal);
    if (v.type() == Type::String) return Value(dec(std::string_view(v.toString())));
    return Value(v.toDecimal());
}

// ---- dates

bool isDate(std::string_view s) { return Date::parse(std::string(s)).has_value(); }

Value isDate(const Value& v) {
    if (v.isNull()) return Value::null(Type::Boolean);
    if (v.type() == Type::Date || v.type() == Type::DateTime) return Value(true);
    return Value(isDate(std::string_view(v.toString())));
}

Date date(std::string_view s) {
    if (auto d = Date::parse(std::string(s))) return *d;
    // Text that is no date gives 1900-01-01 rather than null; callers who must tell the two apart
    // ask isDate() first.
    return Date{1900, 1, 1};
}

Value date(const Value& v) {
    if (v.isNull()) return Value::null(Type::Date);
    if (v.type() == Type::Date) return v;
    if (v.type() == Type::DateTime) return Value(v.toDateTime()->date);
    std::string s = v.toString();
    if (auto d = Date::parse(s)) return Value(*d);
    // Text with a time part gets a second try as a date and time, of which only the date is kept.
    if (auto dt = DateTime::parse(s)) return Value(dt->date);
    return Value(Date{1900, 1, 1});
}

Date today() { return Date::today(); }
int year(const Date& d) { return d.year; }
int month(const Date& d) { return d.month; }
int day(const Date& d) { return d.day; }

namespace {
// Shared by year, month and day: gets a date from the value, trying a plain date before a date and
// time, and applies f to it. A value that yields neither gives a null Integer, unlike date(),
// which falls back to 1900-01-01.
template <typename F>
Value datePart(const Value& v, F f) {
    if (v.isNull()) return Value::null(Type::Integer);
    auto d = v.toDate();
    if (!d) {
        if (auto dt = v.toDateTime()) d = dt->date;
    }
    return d ? Value(f(*d)) : Value::null(Type::Integer);
}
}  // namespace

Value year(const Value& v) {
    return datePart(v, [](const Date& d) { return d.year; });
}
Value month(const Value& v) {
    return datePart(v, [](const Date& d) { return d.month; });
}
Value day(const Value& v) {
    return datePart(v, [](const Date& d) { return d.day; });
}

}  // namespace rt::str
