// The scripts' string, number-format and date functions. Lengths and positions count GBK
// bytes (a Chinese character is 2); a cut that would split a character leaves it out.
// Positions are 1-based. The Value overloads give null for a null text.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt::str {

// Trims remove the space character only (tabs and other blanks stay).
std::string trim(std::string_view s);
std::string leftTrim(std::string_view s);
std::string rightTrim(std::string_view s);
Value trim(const Value& v);
Value leftTrim(const Value& v);
Value rightTrim(const Value& v);

long long len(std::string_view s);
Value len(const Value& v);

std::string left(std::string_view s, long long n);
std::string right(std::string_view s, long long n);
// From byte start to the end, or len bytes from start.
std::string mid(std::string_view s, long long start);
std::string mid(std::string_view s, long long start, long long len);
Value left(const Value& v, long long n);
Value right(const Value& v, long long n);
Value mid(const Value& v, long long start);
Value mid(const Value& v, long long start, long long len);

// Byte position of sub in s searching from byte start; 0 when not found (or sub empty).
long long pos(std::string_view s, std::string_view sub, long long start = 1);
Value pos(const Value& s, const Value& sub, long long start = 1);

// ASCII letters only.
std::string upper(std::string_view s);
std::string lower(std::string_view s);
Value upper(const Value& v);
Value lower(const Value& v);
// Equal but for the case of ASCII letters.
bool equalsNoCase(std::string_view a, std::string_view b);

std::string space(long long n);
// chars repeated to n bytes.
std::string fill(std::string_view chars, long long n);
Value fill(const Value& chars, long long n);

// n bytes from start replaced by repl; start past the end appends.
std::string replace(std::string_view s, long long start, long long n, std::string_view repl);
Value replace(const Value& s, long long start, long long n, const Value& repl);

// Number formats: "0000", "0.00", "#,##0.00", a literal prefix/suffix, "%" and a
// "positive;negative" second section. Rounds half away from zero.
std::string formatNumber(const Decimal& d, std::string_view format);
// Date formats built of yyyy, yy, mm, m, dd, d and separators ("yyyy.mm.dd", "yyyymmdd");
// hh, mm (after hh), ss for date-times.
std::string formatDate(const Date& d, std::string_view format);
std::string formatDateTime(const DateTime& dt, std::string_view format);
// String(value[, format]): numbers and dates by their format, text as it is; null gives null.
Value string(const Value& v);
Value string(const Value& v, std::string_view format);

// Leading/trailing spaces, a sign, digits with one decimal point, an exponent.
bool isNumber(std::string_view s);
Value isNumber(const Value& v);
// The number truncated toward zero; 0 for a text that is not a number.
long long integer(std::string_view s);
Value integer(const Value& v);
// The exact decimal; 0 for a text that is not a number.
Decimal dec(std::string_view s);
Value dec(const Value& v);

bool isDate(std::string_view s);
Value isDate(const Value& v);
// The date of the text; 1900-01-01 when it is not a date.
Date date(std::string_view s);
Value date(const Value& v);
Date today();
int year(const Date& d);
int month(const Date& d);
int day(const Date& d);
Value year(const Value& v);
Value month(const Value& v);
Value day(const Value& v);

// Convenience overloads so that literals and std::string pick the plain versions.
inline std::string trim(const char* s) { return trim(std::string_view(s)); }
inline std::string trim(const std::string& s) { return trim(std::string_view(s)); }
inline std::string leftTrim(const char* s) { return leftTrim(std::string_view(s)); }
inline std::string leftTrim(const std::string& s) { return leftTrim(std::string_view(s)); }
inline std::string rightTrim(const char* s) { return rightTrim(std::string_view(s)); }
inline std::string rightTrim(const std::string& s) { return rightTrim(std::string_view(s)); }
inline long long len(const char* s) { return len(std::string_view(s)); }
inline long long len(const std::string& s) { return len(std::string_view(s)); }
inline std::string left(const char* s, long long n) { return left(std::string_view(s), n); }
inline std::string left(const std::string& s, long long n) { return left(std::string_view(s), n); }
inline std::string right(const char* s, long long n) { return right(std::string_view(s), n); }
inline std::string right(const std::string& s, long long n) { return right(std::string_view(s), n); }
inline std::string mid(const char* s, long long a) { return mid(std::string_view(s), a); }
inline std::string mid(const std::string& s, long long a) { return mid(std::string_view(s), a); }
inline std::string mid(const char* s, long long a, long long n) { return mid(std::string_view(s), a, n); }
inline std::string mid(const std::string& s, long long a, long long n) {
    return mid(std::string_view(s), a, n);
}
inline long long pos(const char* s, const char* sub, long long start = 1) {
    return pos(std::string_view(s), std::string_view(sub), start);
}
inline long long pos(const std::string& s, const std::string& sub, long long start = 1) {
    return pos(std::string_view(s), std::string_view(sub), start);
}
inline long long pos(const std::string& s, const char* sub, long long start = 1) {
    return pos(std::string_view(s), std::string_view(sub), start);
}
inline std::string upper(const char* s) { return upper(std::string_view(s)); }
inline std::string upper(const std::string& s) { return upper(std::string_view(s)); }
inline std::string lower(const char* s) { return lower(std::string_view(s)); }
inline std::string lower(const std::string& s) { return lower(std::string_view(s)); }
inline std::string fill(const char* s, long long n) { return fill(std::string_view(s), n); }
inline std::string fill(const std::string& s, long long n) { return fill(std::string_view(s), n); }
inline std::string replace(const char* s, long long a, long long n, const char* r) {
    return replace(std::string_view(s), a, n, std::string_view(r));
}
inline std::string replace(const std::string& s, long long a, long long n, const std::string& r) {
    return replace(std::string_view(s), a, n, std::string_view(r));
}
inline bool isNumber(const char* s) { return isNumber(std::string_view(s)); }
inline bool isNumber(const std::string& s) { return isNumber(std::string_view(s)); }
inline long long integer(const char* s) { return integer(std::string_view(s)); }
inline long long integer(const std::string& s) { return integer(std::string_view(s)); }
inline Decimal dec(const char* s) { return dec(std::string_view(s)); }
inline Decimal dec(const std::string& s) { return dec(std::string_view(s)); }
inline bool isDate(const char* s) { return isDate(std::string_view(s)); }
inline bool isDate(const std::string& s) { return isDate(std::string_view(s)); }
inline Date date(const char* s) { return date(std::string_view(s)); }
inline Date date(const std::string& s) { return date(std::string_view(s)); }

}  // namespace rt::str
