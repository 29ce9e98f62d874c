/*
 * Implements exact decimals, calendar dates and the typed, nullable Value built on them. A Decimal
 * is an integer mantissa with a count of decimal places, and its arithmetic brings operands to a
 * common scale or rounds half away from zero. Dates convert to and from a day number, which is how
 * days are added. Value conversions read text through the Decimal and Date parsers. The operators
 * choose a result type first and then give a null of that type if either operand is null.
 */
#include "runtime/value.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace rt {

namespace {

// Gives 1 for zero or a negative n. The largest power that fits in 64 bits is 10^18, which is why
// scales are held to 18.
std::int64_t pow10i(int n) {
    std::int64_t r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// a * 10^n, saturating is not wanted: amounts stay far below the range.
std::int64_t scaleUp(std::int64_t a, int n) { return a * pow10i(n); }

// Rounds halves away from zero: 25 / 10 has quotient 2 and remainder 5, and 5 * 2 >= 10 makes it
// 3; -25 / 10 gives -3. The denominator must not be zero.
std::int64_t roundDiv(__int128 num, __int128 den) {
    if (den < 0) { num = -num; den = -den; }
    __int128 q = num / den, r = num % den;
    if (r * 2 >= den) ++q;
    else if (r * 2 <= -den) --q;
    return static_cast<std::int64_t>(q);
}

}  // namespace

// Accepts surrounding blanks, a sign, one dot and an exponent; anything else gives nullopt.
// "12.50" becomes mantissa 1250 at scale 2, so trailing zeros are kept.
std::optional<Decimal> Decimal::parse(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    if (i == n) return std::nullopt;
    bool neg = false;
    if (text[i] == '+' || text[i] == '-') { neg = text[i] == '-'; ++i; }
    __int128 m = 0;
    int scale = 0;
    bool digits = false, dot = false;
    int exp = 0;
    for (; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            // Decimal places past the eighteenth are dropped without rounding, though they must
            // still be digits.
            if (scale < 18 || !dot) {
                m = m * 10 + (c - '0');
                if (dot) ++scale;
            }
            // Checked after each digit, so the 128-bit m cannot overflow and the narrowing below
            // is exact for either sign.
            if (m > (__int128)std::numeric_limits<std::int64_t>::max()) return std::nullopt;
        } else if (c == '.' && !dot) {
            dot = true;
        } else if ((c == 'e' || c == 'E') && digits) {
            // stoi throws when no number follows the e or it is too large, and the used count
            // catches trailing text such as "1e5x". Both refuse the whole text.
            try {
                size_t used = 0;
                exp = std::stoi(text.substr(i + 1, n - i - 1), &used);
                if (used != n - i - 1) return std::nullopt;
            } catch (...) {
                return std::nullopt;
            }
            break;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    Decimal d(static_cast<std::int64_t>(neg ? -m : m), scale);
    if (exp > 0) {
        // A positive exponent first uses up decimal places, then multiplies. "1.25e3" starts as
        // 125 at scale 2; two steps bring the scale to 0 and the third makes the mantissa 1250.
        int take = std::min(exp, scale);
        d.s_ -= take;
        exp -= take;
        if (exp > 0) d.m_ = scaleUp(d.m_, exp);
    } else if (exp < 0) {
        // A negative exponent leaves the mantissa alone and raises the scale: "5e-3" is 5 at scale
        // 3.
        d = Decimal(d.m_, std::min(18, d.s_ - exp));
    }
    return d;
}

// llround also rounds halves away from zero, in line with roundDiv.
Decimal Decimal::fromDouble(double v, int scale) {
    return Decimal(static_cast<std::int64_t>(std::llround(v * static_cast<double>(pow10i(scale)))), scale);
}

// Raising the scale is exact; lowering it rounds, so 1.25 at scale 1 becomes 1.3.
Decimal Decimal::rescaled(int scale) const {
    if (scale == s_) return *this;
    if (scale > s_) return Decimal(scaleUp(m_, scale - s_), scale);
    return Decimal(roundDiv(m_, pow10i(s_ - scale)), scale);
}

double Decimal::toDouble() const { return static_cast<double>(m_) / static_cast<double>(pow10i(s_)); }

// Cuts the fraction toward zero: -1.75 gives -1.
std::int64_t Decimal::toInt() const { return m_ / pow10i(s_); }

std::string Decimal::toString() const {
    std::int64_t p = pow10i(s_);
    bool neg = m_ < 0;
    // Adding 1 before negating avoids overflow for the smallest 64-bit value, which has no
    // positive counterpart.
    unsigned long long a = neg ? static_cast<unsigned long long>(-(m_ + 1)) + 1 : static_cast<unsigned long long>(m_);
    std::string s = std::to_string(a / p);
    if (s_ > 0) {
        std::string frac = std::to_string(a % p);
        // Pads the fraction to the full scale: mantissa 105 at scale 2 leaves remainder 5, which
        // prints as "1.05".
        s += "." + std::string(s_ - frac.size(), '0') + frac;
    }
    return neg ? "-" + s : s;
}

// The larger scale is used, so nothing is rounded: 1.5 + 0.25 is 150 + 25 at scale 2.
Decimal Decimal::operator+(const Decimal& o) const {
    int s = std::max(s_, o.s_);
    return Decimal(rescaled(s).m_ + o.rescaled(s).m_, s);
}
Decimal Decimal::operator-(const Decimal& o) const { return *this + (-o); }
Decimal Decimal::operator*(const Decimal& o) const {
    __int128 m = (__int128)m_ * o.m_;
    // Scales add up in a product: 1.5 * 0.25 is 15 * 25 = 375 at scale 3. Past 18 places the
    // product is rounded back to 18.
    int s = s_ + o.s_;
    if (s > 18) {
        m = roundDiv(m, pow10i(s - 18));
        s = 18;
    }
    return Decimal(static_cast<std::int64_t>(m), s);
}
Decimal Decimal::operator/(const Decimal& o) const {
    if (o.m_ == 0) throw std::domain_error("division by zero");
    // A quotient has at least six places, or more if the dividend has them: 1 / 3 gives 0.333333.
    int s = std::max(s_, 6);
    // (m_/10^s_) / (o.m_/10^o.s_) = result/10^s
    __int128 num = (__int128)m_ * pow10i(s - s_ + o.s_);
    // For 1.5 / 0.25 the numerator is 15 * 10^7, and dividing by 25 gives 6000000 at scale 6,
    // which is 6.
    return Decimal(roundDiv(num, o.m_), s);
}
int Decimal::compare(const Decimal& o) const {
    int s = std::max(s_, o.s_);
    // Widened to 128 bits so scaling up cannot overflow for scales up to 18. Differing scales do
    // not matter: 1.5 equals 1.50.
    __int128 a = (__int128)m_ * pow10i(s - s_), b = (__int128)o.m_ * pow10i(s - o.s_);
    return a < b ? -1 : a > b ? 1 : 0;
}

// ---- dates

namespace {
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, since it indexes the table.
int monthDays(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : d[m - 1];
}
bool allDigits(const std::string& s) {
    // An empty part must fail here, because the date parser passes accepted parts to stoi, which
    // throws on empty text.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

bool Date::valid() const {
    // The month range is tested before monthDays is called, which relies on it.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= monthDays(year, month);
}

long Date::toDays() const {
    // Days from civil (Howard Hinnant's algorithm), shifted to 0001-01-01 = 0.
    int y = year - (month <= 2);
    // January and February count to the year before, so a leap day is the last day of its year. An
    // era is 400 such years, or 146097 days.
    long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March. Five months from March hold 153 days, and the formula
    // spreads them: 1 April gives (153 + 2) / 5 = 31.
    unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 0001-01-01, y is 0 and the day of the year is 306, so subtracting 306 gives day 0.
    return era * 146097 + static_cast<long>(doe) - 306;
}

// The inverse of toDays. Day 0 becomes 306 here, which leads to mp 10, day 1 and month 1, and the
// year is raised from 0 to 1.
Date Date::fromDays(long z) {
    z += 306;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365, so the last day of an era, 146096, still
    // gives year 399 and not 400.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = static_cast<long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February move back into the calendar year that toDays took them out of.
    return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

Date Date::today() { return DateTime::now().date; }

// Reads year, month, day in that order, either as eight digits or with separators; blanks around
// the text are ignored.
std::optional<Date> Date::parse(const std::string& raw) {
    std::string t = raw;
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    Date d;
    if (t.size() == 8 && allDigits(t)) {
        d = Date{std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2))};
    } else {
        size_t a = t.find_first_of("-/.");
        if (a == std::string::npos) return std::nullopt;
        char sep = t[a];
        // Both separators must be the same character, so "2024-03/15" is refused.
        size_t b = t.find(sep, a + 1);
        if (b == std::string::npos) return std::nullopt;
        std::string ys = t.substr(0, a), ms = t.substr(a + 1, b - a - 1), ds = t.substr(b + 1);
        if (!allDigits(ys) || !allDigits(ms) || !allDigits(ds) || ys.size() > 4 || ms.size() > 2 || ds.size() > 2)
            return std::nullopt;
        d = Date{std::stoi(ys), std::stoi(ms), std::stoi(ds)};
        // A year of one or two digits is placed in 1950 to 2049: 24 becomes 2024 and 75 becomes
        // 1975.
        if (ys.size() <= 2) d.year += d.year < 50 ? 2000 : 1900;
    }
    // Digits alone are not enough: 2023-02-29 gets this far and is refused here.
    if (!d.valid()) return std::nullopt;
    return d;
}

std::string Date::toIso() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

DateTime DateTime::now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0. The time is in the machine's local zone.
    return DateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<DateTime> DateTime::parse(const std::string& raw) {
    std::string t = raw;
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    size_t sp = t.find_first_of(" T");
    // Without a separator sp is npos, and substr then takes the whole text as the date.
    auto d = Date::parse(t.substr(0, sp));
    if (!d) return std::nullopt;
    DateTime dt{*d};
    if (sp == std::string::npos) return dt;
    int h = 0, m = 0, s = 0;
    std::string rest = t.substr(sp + 1);
    // Hours and minutes are required, while seconds stay 0 when left out. Text after the seconds,
    // such as a fraction, is not looked at.
    if (std::sscanf(rest.c_str(), "%d:%d:%d", &h, &m, &s) < 2) return std::nullopt;
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    dt.hour = h;
    dt.minute = m;
    dt.second = s;
    return dt;
}

std::string DateTime::toIso() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %02d:%02d:%02d", date.toIso().c_str(), hour, minute, second);
    return buf;
}

// ---- values

Value Value::null(Type t) {
    Value v;
    v.type_ = t;
    v.null_ = true;
    // Fills in a blank value of the right kind, so the stored alternative agrees with type_ for
    // nulls too.
    switch (t) {
        case Type::String: v.v_ = std::string(); break;
        case Type::Number: v.v_ = 0.0; break;
        case Type::Integer: v.v_ = std::int64_t(0); break;
        case Type::Decimal: v.v_ = Decimal(); break;
        case Type::Date: v.v_ = Date(); break;
        case Type::DateTime: v.v_ = DateTime(); break;
        case Type::Boolean: v.v_ = false; break;
    }
    return v;
}

namespace {
std::string numberText(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return buf;
    }
    char buf[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}
}  // namespace

std::string Value::toString() const {
    // Null and empty text look the same in the result; callers that care must ask isNull first.
    if (null_) return "";
    switch (type_) {
        case Type::String: return std::get<std::string>(v_);
        case Type::Number: return numberText(std::get<double>(v_));
        case Type::Integer: return std::to_string(std::get<std::int64_t>(v_));
        case Type::Decimal: return std::get<Decimal>(v_).toString();
        case Type::Date: return std::get<Date>(v_).toIso();
        case Type::DateTime: return std::get<DateTime>(v_).toIso();
        case Type::Boolean: return std::get<bool>(v_) ? "true" : "false";
    }
    return "";
}

// Null, dates and text that is not a number all give 0, so a caller that must tell them from a
// real zero has to test beforehand, as as() does for text.
double Value::toNumber() const {
    if (null_) return 0;
    switch (type_) {
        case Type::String: {
            auto d = Decimal::parse(std::get<std::string>(v_));
            if (d) return d->toDouble();
            return 0;
        }
        case Type::Number: return std::get<double>(v_);
        case Type::Integer: return static_cast<double>(std::get<std::int64_t>(v_));
        case Type::Decimal: return std::get<Decimal>(v_).toDouble();
        case Type::Boolean: return std::get<bool>(v_) ? 1 : 0;
        default: return 0;
    }
}

// Fractions are cut, not rounded: 2.9 gives 2, whether held as a number, a decimal or text.
std::int64_t Value::toInteger() const {
    if (null_) return 0;
    switch (type_) {
        case Type::Integer: return std::get<std::int64_t>(v_);
        case Type::Decimal: return std::get<Decimal>(v_).toInt();
        case Type::Number: return static_cast<std::int64_t>(std::get<double>(v_));
        case Type::String: {
            auto d = Decimal::parse(std::get<std::string>(v_));
            return d ? d->toInt() : 0;
        }
        case Type::Boolean: return std::get<bool>(v_) ? 1 : 0;
        default: return 0;
    }
}

Decimal Value::toDecimal() const {
    if (null_) return Decimal();
    switch (type_) {
        case Type::Decimal: return std::get<Decimal>(v_);
        case Type::Integer: return Decimal::fromInt(std::get<std::int64_t>(v_));
        case Type::Number: {
            // Goes through the printed text, so the double 0.1 becomes exactly 1 at scale 1.
            // Infinity and NaN do not parse and give a default Decimal.
            auto d = Decimal::parse(numberText(std::get<double>(v_)));
            return d ? *d : Decimal();
        }
        case Type::String: {
            auto d = Decimal::parse(std::get<std::string>(v_));
            return d ? *d : Decimal();
        }
        case Type::Boolean: return Decimal::fromInt(std::get<bool>(v_) ? 1 : 0);
        default: return Decimal();
    }
}

std::optional<Date> Value::toDate() const {
    if (null_) return std::nullopt;
    if (type_ == Type::Date) return std::get<Date>(v_);
    if (type_ == Type::DateTime) return std::get<DateTime>(v_).date;
    // Text must be a date alone; with a time after it the day part is not all digits and the
    // result is nullopt.
    if (type_ == Type::String) return Date::parse(std::get<std::string>(v_));
    return std::nullopt;
}

std::optional<DateTime> Value::toDateTime() const {
    if (null_) return std::nullopt;
    if (type_ == Type::DateTime) return std::get<DateTime>(v_);
    if (type_ == Type::Date) return DateTime{std::get<Date>(v_)};
    if (type_ == Type::String) return DateTime::parse(std::get<std::string>(v_));
    return std::nullopt;
}

bool Value::toBool() const {
    if (null_) return false;
    if (type_ == Type::Boolean) return std::get<bool>(v_);
    if (isNumeric()) return toNumber() != 0;
    // Text is false here, even "true"; as(Type::Boolean) is what reads the words.
    return false;
}

Value Value::as(Type t) const {
    if (t == type_) return *this;
    // A null stays null and only changes its type.
    if (null_) return null(t);
    switch (t) {
        case Type::String: return Value(toString());
        case Type::Number:
            // Checked first because toNumber would turn unreadable text into 0; here it becomes
            // null instead. The two cases below do the same.
            if (type_ == Type::String && !Decimal::parse(std::get<std::string>(v_))) return null(t);
            return Value(toNumber());
        case Type::Integer:
            if (type_ == Type::String && !Decimal::parse(std::get<std::string>(v_))) return null(t);
            return Value(static_cast<long long>(toInteger()));
        case Type::Decimal:
            if (type_ == Type::String && !Decimal::parse(std::get<std::string>(v_))) return null(t);
            return Value(toDecimal());
        case Type::Date: {
            auto d = toDate();
            return d ? Value(*d) : null(t);
        }
        case Type::DateTime: {
            auto d = toDateTime();
            return d ? Value(*d) : null(t);
        }
        case Type::Boolean:
            if (type_ == Type::String) {
                const auto& s = std::get<std::string>(v_);
                // Only these four exact spellings are read; "True" or "yes" gives null.
                if (s == "true" || s == "1") return Value(true);
                if (s == "false" || s == "0") return Value(false);
                return null(t);
            }
            return Value(toBool());
    }
    return null(t);
}

namespace {
// The numeric type two operands combine into.
Type arithType(const Value& a, const Value& b) {
    // Number wins over Decimal, and Decimal over the rest; two booleans, for example, are combined
    // as integers.
    if (a.type() == Type::Number || b.type() == Type::Number) return Type::Number;
    if (a.type() == Type::Decimal || b.type() == Type::Decimal) return Type::Decimal;
    return Type::Integer;
}
}  // namespace

Value operator+(const Value& a, const Value& b) {
    // One text operand is enough to join both as text, so "5" + 1 is "51".
    if (a.type() == Type::String || b.type() == Type::String) {
        if (a.isNull() || b.isNull()) return Value::null(Type::String);
        return Value(a.toString() + b.toString());
    }
    if (a.type() == Type::Date && b.isNumeric()) {
        if (a.isNull() || b.isNull()) return Value::null(Type::Date);
        // Adds whole days, crossing months as needed: 2024-02-28 plus 2 is 2024-03-01. The date
        // must be the left operand.
        return Value(Date::fromDays(a.toDate()->toDays() + b.toInteger()));
    }
    Type t = arithType(a, b);
    // The type is settled before the null test, so a null result still carries the type the sum
    // would have had.
    if (a.isNull() || b.isNull()) return Value::null(t);
    if (t == Type::Integer) return Value(static_cast<long long>(a.toInteger() + b.toInteger()));
    if (t == Type::Decimal) return Value(a.toDecimal() + b.toDecimal());
    return Value(a.toNumber() + b.toNumber());
}

Value operator-(const Value& a, const Value& b) {
    Type t = arithType(a, b);
    if (a.isNull() || b.isNull()) return Value::null(t);
    if (t == Type::Integer) return Value(static_cast<long long>(a.toInteger() - b.toInteger()));
    if (t == Type::Decimal) return Value(a.toDecimal() - b.toDecimal());
    return Value(a.toNumber() - b.toNumber());
}

Value operator*(const Value& a, const Value& b) {
    Type t = arithType(a, b);
    if (a.isNull() || b.isNull()) return Value::null(t);
    if (t == Type::Integer) return Value(static_cast<long long>(a.toInteger() * b.toInteger()));
    if (t == Type::Decimal) return Value(a.toDecimal() * b.toDecimal());
    return Value(a.toNumber() * b.toNumber());
}

Value operator/(const Value& a, const Value& b) {
    Type t = arithType(a, b);
    // Integers divide as doubles, so 7 / 2 is 3.5.
    if (t == Type::Integer) t = Type::Number;
    if (a.isNull() || b.isNull()) return Value::null(t);
    if (t == Type::Decimal) {
        // A zero divisor gives null, and testing it here keeps Decimal's division from throwing.
        if (b.toDecimal().mantissa() == 0) return Value::null(t);
        return Value(a.toDecimal() / b.toDecimal());
    }
    if (b.toNumber() == 0) return Value::null(t);
    return Value(a.toNumber() / b.toNumber());
}

// Gives nullopt if either side is null, so null is neither equal to, below nor above anything.
std::optional<int> compare(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return std::nullopt;
    auto sgn = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.isNumeric() && b.isNumeric()) {
        if (a.type() == Type::Number || b.type() == Type::Number) return sgn(a.toNumber(), b.toNumber());
        // Without a double involved the comparison stays exact, also for integers too large for a
        // double to hold.
        return a.toDecimal().compare(b.toDecimal());
    }
    if ((a.type() == Type::Date || a.type() == Type::DateTime) &&
        (b.type() == Type::Date || b.type() == Type::DateTime || b.type() == Type::String)) {
        auto x = a.toDateTime(), y = b.toDateTime();
        // If one side cannot be read as a date and time, control falls through to the comparisons
        // below.
        if (x && y) return sgn(*x, *y);
    }
    // Covers the mirrored case, with the date on the right.
    if (b.type() == Type::Date || b.type() == Type::DateTime) {
        auto x = a.toDateTime(), y = b.toDateTime();
        if (x && y) return sgn(*x, *y);
    }
    if (a.type() == Type::Boolean && b.type() == Type::Boolean) return sgn(a.toBool(), b.toBool());
    if (a.isNumeric() != b.isNumeric()) {
        // A number against a text that is a number compares as numbers.
        auto x = Decimal::parse(a.toString()), y = Decimal::parse(b.toString());
        // Text "10" against 9 is greater this way, while as plain text it would come first.
        if (x && y) return x->compare(*y);
    }
    int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Unlike compare, two nulls count as the same, even with different types. Values of different
// types go through compare, so integer 1 is the same as decimal 1.0.
bool Value::same(const Value& o) const {
    if (null_ != o.null_) return false;
    if (null_) return true;
    if (type_ == o.type_) return v_ == o.v_;
    auto c = compare(*this, o);
    return c && *c == 0;
}

std::string typeName(Type t) {
    switch (t) {
        case Type::String: return "string";
        case Type::Number: return "number";
        case Type::Integer: return "integer";
        case Type::Decimal: return "decimal";
        case Type::Date: return "date";
        case Type::DateTime: return "datetime";
        case Type::Boolean: return "boolean";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

}  // namespace rt
