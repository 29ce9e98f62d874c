// A buffer cell gives back exactly the value it was given, whatever its kind and size.
#include "runtime/dw/cell.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using rt::Date;
using rt::DateTime;
using rt::Decimal;
using rt::Type;
using rt::Value;
using rt::dw::Cell;

namespace {

// Builds the values that the first two tests push through a cell. Each sample goes in by
// construction, copy, assignment or move and is read back as a value, which expectSame compares
// with the one that went in. The last two tests use their own values to check how cells compare
// and how the typed setters refill one cell.
std::vector<std::pair<const char*, Value>> samples() {
    return {
        {"null string", Value()},
        {"null integer", Value::null(Type::Integer)},
        {"null decimal", Value::null(Type::Decimal)},
        {"null date", Value::null(Type::Date)},
        {"empty text", Value("")},
        {"15 bytes in place", Value("12345文本1234")},
        {"16 bytes on the heap", Value("12345文本12345")},
        {"long text with a tab and a zero byte",
         Value(std::string("成果\t名称") + '\0' + "尾" + std::string(300, 'x'))},
        {"integer", Value(-9223372036854775807LL)},
        {"number", Value(-0.125)},
        {"decimal keeps its scale", Value(Decimal(125000, 4))},
        {"date", Value(Date{2024, 2, 29})},
        {"date-time", Value(DateTime{Date{2024, 3, 1}, 8, 30, 5})},
        {"boolean", Value(true)},
    };
}

// Null state and type are checked apart from same(), because same() takes an untyped null and an
// integer null as equal. The text is compared too, since same() also takes 1.50 and 1.5 as equal
// and would miss a lost scale.
void expectSame(const Value& want, const Value& got, const char* what) {
    EXPECT_EQ(got.isNull(), want.isNull()) << what;
    EXPECT_EQ(got.type(), want.type()) << what;
    EXPECT_TRUE(got.same(want)) << what;
    EXPECT_EQ(got.toString(), want.toString()) << what;
}

TEST(CellTest, EveryKindOfValueComesBackAsItWent) {
    for (const auto& [what, v] : samples()) {
        Cell c(v);
        expectSame(v, c.value(), what);
        EXPECT_EQ(c.isNull(), v.isNull()) << what;
        EXPECT_EQ(c.type(), v.type()) << what;
        // The length has to survive as well: the sample with a zero byte inside would differ here
        // if the text ended at that byte.
        if (v.type() == Type::String && !v.isNull()) EXPECT_EQ(std::string(c.text()), v.textRef()) << what;
    }
}

TEST(CellTest, CopiesAndMovesOwnTheirTexts) {
    for (const auto& [what, v] : samples()) {
        Cell a(v);
        Cell copy(a);
        Cell assigned;
        assigned = a;
        a = Value("另一个很长很长很长很长的文本值");  // the copies keep their own text
        expectSame(v, copy.value(), what);
        expectSame(v, assigned.value(), what);
        Cell moved(std::move(copy));
        expectSame(v, moved.value(), what);
        // Reading the moved-from cell is intended: a move must leave null behind, not a second
        // holder of the same text.
        EXPECT_TRUE(copy.isNull()) << what;
        std::vector<Cell> row(3, Cell(v));
        row.resize(40);  // reallocation moves the cells
        expectSame(v, row[2].value(), what);
    }
}

// Nulls are equal whatever their type, but a null is not an empty text. Numbers compare by value,
// so Decimal(150, 2), which is 1.50, equals Decimal(15, 1), which is 1.5.
TEST(CellTest, SameComparesContentAndNullness) {
    struct Case {
        Value a, b;
        bool same;
    } cases[] = {
        {Value(), Value::null(Type::Integer), true},
        {Value(), Value(""), false},
        {Value("abc"), Value("abc"), true},
        {Value(std::string(40, 'a')), Value(std::string(40, 'a')), true},
        {Value(std::string(40, 'a')), Value(std::string(39, 'a')), false},
        {Value(3), Value(3.0), true},
        {Value(0.0), Value(-0.0), true},
        {Value(Decimal(150, 2)), Value(Decimal(15, 1)), true},
        {Value(Date{2024, 1, 2}), Value(Date{2024, 1, 3}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cell(c.a).same(Cell(c.b)), c.same) << c.a.toString() << " / " << c.b.toString();
        // Ties the cell's comparison to that of Value, so the two cannot drift apart.
        EXPECT_EQ(Cell(c.a).same(Cell(c.b)), c.a.same(c.b));
    }
}

TEST(CellTest, FilledFromAStatementAsValuesAre) {
    // One cell is reused throughout, so each setter has to replace content of another kind, such
    // as a number written over a 100-byte text.
    Cell c;
    c.setInteger(42);
    expectSame(Value(42), c.value(), "integer");
    c.setText(std::string(100, 'z'));
    expectSame(Value(std::string(100, 'z')), c.value(), "long text");
    c.setNumber(2.5);
    expectSame(Value(2.5), c.value(), "number");
    c.setText("短");
    expectSame(Value("短"), c.value(), "short text");
    c.setNull(Type::Date);
    expectSame(Value::null(Type::Date), c.value(), "null date");
}

}  // namespace
