/*
 * Checks value arithmetic and parsing at their edges: nulls, exact decimals, rounding and leap
 * days.
 */
#include <gtest/gtest.h>

#include "runtime/value.h"

using rt::Decimal;
using rt::Value;

TEST(Value, NullRules) {
    Value n = Value::null(rt::Type::String);
    EXPECT_TRUE((Value("a") + n).isNull());
    EXPECT_FALSE(compare(n, Value("a")).has_value());
    // A null equals nothing, itself included.
    EXPECT_FALSE(eq(n, n));
    EXPECT_TRUE((Value(1) + Value::null(rt::Type::Integer)).isNull());
}

TEST(Decimal, ExactArithmetic) {
    struct Case { const char* a; const char* b; const char* sum; const char* prod; };
    for (auto c : {Case{"0.10", "0.20", "0.30", "0.0200"}, Case{"-1.5", "2", "0.5", "-3.0"},
                   Case{"123456.78", "0.01", "123456.79", "1234.5678"}}) {
        auto a = *Decimal::parse(c.a), b = *Decimal::parse(c.b);
        // Trailing zeros stay: a product has the decimals of both factors, so 0.10 times 0.20
        // gives 0.0200.
        EXPECT_EQ((a + b).toString(), c.sum) << c.a << "+" << c.b;
        EXPECT_EQ((a * b).toString(), c.prod) << c.a << "*" << c.b;
    }
    EXPECT_FALSE(Decimal::parse("12a").has_value());
    // A half rounds away from zero, whatever the sign.
    EXPECT_EQ(Decimal::parse("2.345")->rescaled(2).toString(), "2.35");
    EXPECT_EQ(Decimal::parse("-2.345")->rescaled(2).toString(), "-2.35");
}

TEST(Date, ParseAndDays) {
    EXPECT_EQ(rt::Date::parse("2024-02-29")->toIso(), "2024-02-29");
    EXPECT_FALSE(rt::Date::parse("2023-02-29").has_value());
    EXPECT_EQ(rt::Date::parse("20240301")->toIso(), "2024-03-01");
    auto d = *rt::Date::parse("2024.02.28");
    // Two days after 28 February 2024 is 1 March, because that year has a 29th.
    EXPECT_EQ(rt::Date::fromDays(d.toDays() + 2).toIso(), "2024-03-01");
}
