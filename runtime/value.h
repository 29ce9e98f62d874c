// Nullable values as the scripts see them: every type has a null state.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace rt {

// Exact decimal: a 64-bit mantissa with a decimal scale (0..18).
class Decimal {
public:
    Decimal() = default;
    Decimal(std::int64_t mantissa, int scale) : m_(mantissa), s_(scale) {}
    static Decimal fromInt(std::int64_t v) { return {v, 0}; }
    // Parses "-12.345", "+3", ".5"; nullopt when the text is not a number.
    static std::optional<Decimal> parse(const std::string& text);
    static Decimal fromDouble(double v, int scale);

    std::int64_t mantissa() const { return m_; }
    int scale() const { return s_; }
    // Same value at another scale, rounded half away from zero.
    Decimal rescaled(int scale) const;
    double toDouble() const;
    std::int64_t toInt() const;  // truncated toward zero
    std::string toString() const;  // plain form, trailing zeros of the scale kept

    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator*(const Decimal& o) const;
    Decimal operator/(const Decimal& o) const;  // result scale max(s, 6)
    Decimal operator-() const { return {-m_, s_}; }
    bool operator==(const Decimal& o) const { return compare(o) == 0; }
    std::strong_ordering operator<=>(const Decimal& o) const {
        int c = compare(o);
        return c < 0 ? std::strong_ordering::less
                     : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
    int compare(const Decimal& o) const;

private:
    std::int64_t m_ = 0;
    int s_ = 0;
};

struct Date {
    int year = 1900, month = 1, day = 1;
    bool valid() const;
    auto operator<=>(const Date&) const = default;
    // Days since 0001-01-01 (for arithmetic).
    long toDays() const;
    static Date fromDays(long days);
    static Date today();
    static std::optional<Date> parse(const std::string& text);  // yyyy-mm-dd, yyyy/mm/dd, yyyy.mm.dd, yyyymmdd
    std::string toIso() const;  // yyyy-mm-dd
};

struct DateTime {
    Date date;
    int hour = 0, minute = 0, second = 0;
    auto operator<=>(const DateTime&) const = default;
    static DateTime now();
    static std::optional<DateTime> parse(const std::string& text);  // date, optional " hh:mm[:ss]"
    std::string toIso() const;  // yyyy-mm-dd hh:mm:ss
};

enum class Type { String, Number, Integer, Decimal, Date, DateTime, Boolean };

class Value {
public:
    Value() = default;  // a null string
    Value(const char* s) : type_(Type::String), null_(s == nullptr), v_(std::string(s ? s : "")) {}
    Value(std::string s) : type_(Type::String), null_(false), v_(std::move(s)) {}
    Value(std::string_view s) : Value(std::string(s)) {}
    Value(int i) : type_(Type::Integer), null_(false), v_(static_cast<std::int64_t>(i)) {}
    Value(long i) : type_(Type::Integer), null_(false), v_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : type_(Type::Integer), null_(false), v_(static_cast<std::int64_t>(i)) {}
    Value(double d) : type_(Type::Number), null_(false), v_(d) {}
    Value(Decimal d) : type_(Type::Decimal), null_(false), v_(d) {}
    Value(Date d) : type_(Type::Date), null_(false), v_(d) {}
    Value(DateTime d) : type_(Type::DateTime), null_(false), v_(d) {}
    Value(bool b) : type_(Type::Boolean), null_(false), v_(b) {}

    static Value null(Type t = Type::String);
    static Value string(std::string s) { return Value(std::move(s)); }

    bool isNull() const { return null_; }
    // The text of a string value without a copy; empty for a null or another type.
    const std::string& textRef() const {
        static const std::string empty;
        const auto* p = std::get_if<std::string>(&v_);
        return (p && !null_ && type_ == Type::String) ? *p : empty;
    }
    Type type() const { return type_; }
    bool isNumeric() const { return type_ == Type::Number || type_ == Type::Integer || type_ == Type::Decimal; }

    // Conversions; a null gives the empty/zero form (test isNull first where it matters).
    std::string toString() const;
    double toNumber() const;
    std::int64_t toInteger() const;
    Decimal toDecimal() const;
    std::optional<Date> toDate() const;
    std::optional<DateTime> toDateTime() const;
    bool toBool() const;

    // The value converted to another type (string "12" to a number and so on); null stays null
    // of the new type; a text that does not convert gives null.
    Value as(Type t) const;

    // Concatenation and arithmetic: null in, null out.
    friend Value operator+(const Value& a, const Value& b);
    friend Value operator-(const Value& a, const Value& b);
    friend Value operator*(const Value& a, const Value& b);
    friend Value operator/(const Value& a, const Value& b);

    // Three-valued comparison: nullopt when either side is null.
    friend std::optional<int> compare(const Value& a, const Value& b);
    // Script equality: false when either is null.
    friend bool eq(const Value& a, const Value& b) { auto c = compare(a, b); return c && *c == 0; }
    // Identity: same nullness and same content (used by tests and status tracking).
    bool same(const Value& o) const;

private:
    Type type_ = Type::String;
    bool null_ = true;
    std::variant<std::string, double, std::int64_t, Decimal, Date, DateTime, bool> v_{std::string()};
};

std::string typeName(Type t);

}  // namespace rt
