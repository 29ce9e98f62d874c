/*
 * Table-driven checks of the text, number and date helpers in rt::str. Positions and lengths are
 * counted in GBK bytes from 1, so a Chinese character takes two, and a cut that falls inside one
 * never yields half a character. Many helpers are called both on plain text and on a Value, and
 * the Value form passes null through as null. Unreadable text instead gives a fixed fallback, zero
 * for numbers and 1900-01-01 for dates. The tests share only a constant null and can run in any
 * order.
 */
#include "runtime/strings.h"

#include <gtest/gtest.h>

using rt::Date;
using rt::Decimal;
using rt::Type;
using rt::Value;
namespace str = rt::str;

namespace {
const Value kNull = Value::null(Type::String);
}

// Only the ASCII space is trimmed. A tab or a full-width space stays and also shields what lies
// behind it: in "\t a \t" the inner spaces survive because the outermost characters are tabs.
TEST(Strings, TrimsRemoveSpacesOnly) {
    struct Case {
        const char* in;
        const char* both;
        const char* left;
        const char* right;
    };
    for (auto c :
         {Case{"  科技  ", "科技", "科技  ", "  科技"}, Case{"\t a \t", "\t a \t", "\t a \t", "\t a \t"},
          Case{"   ", "", "", ""}, Case{"", "", "", ""}, Case{" 　 ", "　", "　 ", " 　"}}) {
        EXPECT_EQ(str::trim(c.in), c.both) << c.in;
        EXPECT_EQ(str::leftTrim(c.in), c.left) << c.in;
        EXPECT_EQ(str::rightTrim(c.in), c.right) << c.in;
    }
    EXPECT_TRUE(str::trim(kNull).isNull());
    EXPECT_EQ(str::trim(Value(" x ")).toString(), "x");
}

TEST(Strings, LenCountsGbkBytes) {
    struct Case {
        const char* in;
        long long n;
    };
    // "科技abc" is 2 + 2 + 3 = 7 bytes, and the trailing space of "成果 " counts too, giving 5.
    for (auto c : {Case{"科技abc", 7}, Case{"", 0}, Case{"成果 ", 5}, Case{"ABC", 3}})
        EXPECT_EQ(str::len(c.in), c.n) << c.in;
    EXPECT_TRUE(str::len(kNull).isNull());
    EXPECT_EQ(str::len(Value("科技")).toInteger(), 4);
}

TEST(Strings, LeftRight) {
    struct Case {
        const char* in;
        long long n;
        const char* left;
        const char* right;
    };
    // A character cut in two is dropped, so the result can be shorter than n. The first 3 bytes of
    // "科技" hold 科 and half of 技, leaving 科; the last 3 of "ab科技" hold half of 科 and all of 技,
    // leaving 技. An n beyond the length returns the whole text.
    for (auto c : {Case{"科技", 3, "科", "技"}, Case{"科技", 4, "科技", "科技"}, Case{"科技", 1, "", ""},
                   Case{"ab科技", 3, "ab", "技"}, Case{"ab科技", 5, "ab科", "b科技"}, Case{"abc", 0, "", ""},
                   Case{"abc", -1, "", ""}, Case{"abc", 10, "abc", "abc"}}) {
        EXPECT_EQ(str::left(c.in, c.n), c.left) << c.in << "," << c.n;
        EXPECT_EQ(str::right(c.in, c.n), c.right) << c.in << "," << c.n;
    }
    EXPECT_TRUE(str::left(kNull, 2).isNull());
    EXPECT_TRUE(str::right(kNull, 2).isNull());
}

TEST(Strings, Mid) {
    struct Case {
        const char* in;
        long long start, len;
        const char* out;
    };
    // len -1 stands for "to the end".
    for (auto c : {Case{"20240101科技0001", 1, 4, "2024"}, Case{"20240101科技0001", 9, 4, "科技"},
                   Case{"20240101科技0001", 10, 4, "技0"}, Case{"20240101科技0001", 10, 3, "技"},
                   Case{"20240101科技0001", 13, -1, "0001"}, Case{"科技成果", 3, -1, "技成果"},
                   Case{"科技成果", 2, -1, "技成果"}, Case{"abc", 4, -1, ""}, Case{"abc", 0, -1, ""},
                   Case{"abc", 2, 0, ""}, Case{"abc", 2, 5, "bc"}}) {
        // The -1 marker is never passed on as a length; it selects the call without one.
        std::string out = c.len < 0 ? str::mid(c.in, c.start) : str::mid(c.in, c.start, c.len);
        EXPECT_EQ(out, c.out) << c.in << "," << c.start << "," << c.len;
    }
    EXPECT_TRUE(str::mid(kNull, 1).isNull());
    EXPECT_EQ(str::mid(Value("科技abc"), 5, 2).toString(), "ab");
}

TEST(Strings, Pos) {
    struct Case {
        const char* in;
        const char* sub;
        long long start;
        long long at;
    };
    // The result counts from the beginning of the text, not from start, and 0 means not found. In
    // "ab、cd、" the marks sit at bytes 3 and 7; a search from 4 begins inside the first mark and
    // must find the second, at 7.
    for (auto c : {Case{"科技成果", "成果", 1, 5}, Case{"ab、cd、", "、", 1, 3}, Case{"ab、cd、", "、", 4, 7},
                   Case{"ab、cd、", "、", 3, 3}, Case{"abc", "d", 1, 0}, Case{"abc", "", 1, 0},
                   Case{"abcabc", "abc", 2, 4}, Case{"科a", "a", 2, 3}, Case{"abc", "c", 10, 0}})
        EXPECT_EQ(str::pos(c.in, c.sub, c.start), c.at) << c.in << " " << c.sub << " " << c.start;
    EXPECT_TRUE(str::pos(kNull, Value("a")).isNull());
    EXPECT_EQ(str::pos(Value("科技;成果"), Value(";")).toInteger(), 5);
}

TEST(Strings, UpperLowerAsciiOnly) {
    EXPECT_EQ(str::upper("abc科技xYz"), "ABC科技XYZ");
    EXPECT_EQ(str::lower("ABC科技XyZ"), "abc科技xyz");
    EXPECT_EQ(str::upper("ａｂ"), "ａｂ");  // full-width letters stay
    EXPECT_TRUE(str::upper(kNull).isNull());
}

TEST(Strings, SpaceAndFill) {
    EXPECT_EQ(str::space(3), "   ");
    EXPECT_EQ(str::space(0), "");
    EXPECT_EQ(str::space(-2), "");
    struct Case {
        const char* chars;
        long long n;
        const char* out;
    };
    // Here n is a byte count, not a number of repeats. The pattern may stop partway, as in
    // "ababa", but not inside a character: 5 bytes of 科 hold only two of them.
    for (auto c : {Case{"ab", 5, "ababa"}, Case{"*", 3, "***"}, Case{"科", 5, "科科"}, Case{"科", 4, "科科"},
                   Case{"", 3, ""}, Case{"x", 0, ""}})
        EXPECT_EQ(str::fill(c.chars, c.n), c.out) << c.chars << "," << c.n;
}

TEST(Strings, Replace) {
    struct Case {
        const char* in;
        long long start, n;
        const char* repl;
        const char* out;
    };
    // A start past the end appends, and a count of 0 inserts before start. In "科技成果" bytes 3 to 5
    // cover 技 and half of 成; the half-covered 成 is kept, so counts 2 and 3 give the same result.
    for (auto c : {Case{"abcdef", 2, 3, "XY", "aXYef"}, Case{"abc", 4, 2, "Z", "abcZ"},
                   Case{"abc", 10, 2, "Z", "abcZ"}, Case{"abc", 2, 0, "Z", "aZbc"},
                   Case{"科技成果", 3, 2, "学", "科学成果"}, Case{"科技成果", 3, 3, "学", "科学成果"},
                   Case{"20240001", 5, 4, "0002", "20240002"}})
        EXPECT_EQ(str::replace(c.in, c.start, c.n, c.repl), c.out) << c.in;
    EXPECT_TRUE(str::replace(kNull, 1, 1, Value("a")).isNull());
}

TEST(Strings, NumberFormats) {
    struct Case {
        Value v;
        const char* fmt;
        const char* out;
    };
    // Halves round away from zero: 12.5 gives 13 and -2.345 gives -2.35. The double 2.005 lies
    // slightly below its written value, yet must still give 2.01, so rounding its raw binary value
    // would fail. Rounding comes before grouping, since 999.999 carries into "1,000.00". A
    // negative that rounds to zero loses its sign, and a second section after ";" replaces the
    // minus sign.
    for (auto& c : {Case{7, "0000", "0007"}, Case{12345, "0000", "12345"}, Case{42, "000000", "000042"},
                    Case{Value(3.14159), "0.00", "3.14"}, Case{Value(2.005), "0.00", "2.01"},
                    Case{Value(*Decimal::parse("-2.345")), "0.00", "-2.35"}, Case{0, "0.00", "0.00"},
                    Case{Value(*Decimal::parse("1234567.891")), "#,##0.00", "1,234,567.89"},
                    Case{Value(*Decimal::parse("999.999")), "#,##0.00", "1,000.00"},
                    Case{Value(-1234.5), "#,##0.00", "-1,234.50"}, Case{Value(0.5), "#,##0.00", "0.50"},
                    Case{Value(12.5), "0", "13"}, Case{Value(12.5), "0.##", "12.5"},
                    Case{Value(0.256), "0.0%", "25.6%"}, Case{Value("12"), "0000", "0012"},
                    Case{Value(-0.001), "0.00", "0.00"}, Case{Value(-5), "0;(0)", "(5)"},
                    Case{Value(12.75), "", "12.75"}, Case{Value("abc"), "0000", "abc"}})
        EXPECT_EQ(str::string(c.v, c.fmt).toString(), c.out) << c.v.toString() << " " << c.fmt;
    EXPECT_TRUE(str::string(Value::null(Type::Integer), "0000").isNull());
    EXPECT_EQ(str::string(Value(15)).toString(), "15");
}

TEST(Strings, DateFormats) {
    Date d{2024, 3, 5};
    struct Case {
        const char* fmt;
        const char* out;
    };
    for (auto c : {Case{"yyyy.mm.dd", "2024.03.05"}, Case{"yyyy/mm/dd", "2024/03/05"},
                   Case{"yyyy-mm-dd", "2024-03-05"}, Case{"yyyymmdd", "20240305"}, Case{"yy-m-d", "24-3-5"},
                   Case{"yyyy年mm月dd日", "2024年03月05日"}})
        EXPECT_EQ(str::string(Value(d), c.fmt).toString(), c.out) << c.fmt;
    rt::DateTime dt{d, 9, 7, 30};
    // The same "mm" is the month after the year but the minutes after "hh", giving 03 and then 07.
    EXPECT_EQ(str::string(Value(dt), "yyyy-mm-dd hh:mm:ss").toString(), "2024-03-05 09:07:30");
    // Text that reads as a date is reformatted like a Date.
    EXPECT_EQ(str::string(Value("2024-03-05"), "yyyymmdd").toString(), "20240305");
    EXPECT_TRUE(str::string(Value::null(Type::Date), "yyyymmdd").isNull());
}

TEST(Strings, IsNumberIntegerDec) {
    struct Case {
        const char* in;
        bool number;
        long long integer;
        const char* dec;
    };
    // The whole text must be a number: "12a" gives 0, not 12. Outer spaces are accepted, inner
    // ones are not. The integer form drops the fraction, so 12.7 becomes 12.
    for (auto c :
         {Case{"123", true, 123, "123"}, Case{" -12 ", true, -12, "-12"}, Case{"12.7", true, 12, "12.7"},
          Case{"+.5", true, 0, "0.5"}, Case{"1e3", true, 1000, "1000"}, Case{"", false, 0, "0"},
          Case{"12a", false, 0, "0"}, Case{"科技", false, 0, "0"}, Case{".", false, 0, "0"},
          Case{"1 2", false, 0, "0"}, Case{"0001", true, 1, "1"}}) {
        EXPECT_EQ(str::isNumber(c.in), c.number) << c.in;
        EXPECT_EQ(str::integer(c.in), c.integer) << c.in;
        EXPECT_EQ(str::dec(c.in).toString(), c.dec) << c.in;
    }
    EXPECT_TRUE(str::integer(kNull).isNull());
    // The null takes the type of the result, not the String type of the input.
    EXPECT_EQ(str::integer(kNull).type(), Type::Integer);
    EXPECT_EQ(str::integer(Value("abc")).toInteger(), 0);
    // A 0 from unreadable text is an ordinary value, so only isNumber tells it from a real zero.
    EXPECT_FALSE(str::integer(Value("abc")).isNull());
    EXPECT_TRUE(str::dec(kNull).isNull());
    EXPECT_EQ(str::dec(Value("12.50")).type(), Type::Decimal);
    // The scale of the text is kept, trailing zero included.
    EXPECT_EQ(str::dec(Value("12.50")).toDecimal().toString(), "12.50");
    EXPECT_TRUE(str::isNumber(Value(3)).toBool());
    EXPECT_TRUE(str::isNumber(kNull).isNull());
}

TEST(Strings, Dates) {
    struct Case {
        const char* in;
        bool valid;
        const char* iso;
    };
    // An impossible day is rejected, not rolled over into March. As the fallback is itself a real
    // date, isDate is what tells a failure apart.
    for (auto c : {Case{"2024-02-29", true, "2024-02-29"}, Case{"2023-02-29", false, "1900-01-01"},
                   Case{"2024.3.5", true, "2024-03-05"}, Case{"20240305", true, "2024-03-05"},
                   Case{"2024/12/31", true, "2024-12-31"}, Case{"科技", false, "1900-01-01"},
                   Case{"", false, "1900-01-01"}}) {
        EXPECT_EQ(str::isDate(c.in), c.valid) << c.in;
        EXPECT_EQ(str::date(c.in).toIso(), c.iso) << c.in;
    }
    EXPECT_TRUE(str::date(kNull).isNull());
    Date d{2024, 3, 5};
    EXPECT_EQ(str::year(d), 2024);
    EXPECT_EQ(str::month(d), 3);
    EXPECT_EQ(str::day(d), 5);
    EXPECT_EQ(str::year(Value("2024-03-05")).toInteger(), 2024);
    EXPECT_TRUE(str::month(Value::null(Type::Date)).isNull());
    EXPECT_TRUE(str::today().valid());
    // Only a lower bound is checked, because the result follows the machine's clock.
    EXPECT_GE(str::year(str::today()), 2024);
}
