// A value is held to its column's declared type where it is set, read and written: a text to its
// length in GBK bytes, a number to its precision and scale, a date to the calendar. The refusal
// names the field and the limit, never the column.
#include "tests/runtime/dw/dw_fixture.h"

using namespace rt::dw;
using rt::Value;

namespace {

TEST(ValueLimits, EachTypeHoldsItsValuesToItsLimit) {
    struct Case {
        const char* type;
        Value value;
        const char* problem;  // "" when it fits
    } cases[] = {
        {"char(8)", Value("四个汉字"), ""},
        {"char(8)", Value("五个汉字啊"), "最多 8 个字节（一个汉字算 2 个字节），这里有 10 个字节"},
        {"varchar(3)", Value("abcd"), "最多 3 个字节（一个汉字算 2 个字节），这里有 4 个字节"},
        {"long varchar", Value(std::string(40000, 'x')), ""},
        {"numeric(9,2)", Value("1234567.89"), ""},
        {"numeric(9,2)", Value("-1234567.89"), ""},
        {"numeric(9,2)", Value("1.230"), ""},
        {"numeric(9,2)", Value("12345678.90"), "整数部分最多 7 位，小数最多 2 位"},
        {"numeric(9,2)", Value("1.239"), "最多 2 位小数"},
        {"numeric(9,2)", Value(rt::Decimal(1239, 3)), ""},
        {"numeric(9,2)", Value(1.239), ""},  // numbers the program computed are rounded
        {"numeric(9,2)", Value("一百"), "应为数字"},
        {"numeric(5,0)", Value("99999"), ""},
        {"numeric(5,0)", Value("123456"), "最多 5 位整数"},
        {"numeric(5,0)", Value(123456), "最多 5 位整数"},
        {"numeric(5,0)", Value("1.5"), "只能是整数"},
        {"integer", Value("2147483648"), "应在 -2147483648 到 2147483647 之间"},
        {"integer", Value("3.5"), "只能是整数"},
        {"date", Value("2024-02-29"), ""},
        {"date", Value("2023-02-29"), "应为日期（如 2024-03-01）"},
        {"date", Value("明天"), "应为日期（如 2024-03-01）"},
        {"datetime", Value("2024-03-01 25:00:00"), "应为日期和时间（如 2024-03-01 08:30:00）"},
        {"numeric(9,2)", Value(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.value.isNull() ? "null" : c.value.toString()));
        auto t = ColumnType::parse(c.type);
        ASSERT_TRUE(t);
        EXPECT_EQ(fitProblem(c.value, *t), c.problem);
        std::string problem;
        EXPECT_EQ(coerceFitting(c.value, *t, &problem).has_value(), std::string(c.problem).empty());
        EXPECT_EQ(problem, c.problem);
    }
}

class ValueLimitsDw : public dwtest::DwTest {};

TEST_F(ValueLimitsDw, SetItemRefusesWhatDoesNotFitAndKeepsTheValue) {
    DataWindow dw("d_test_items");
    dw.setTransObject(tr);
    ASSERT_EQ(dw.retrieve("2020A%"), 3);
    EXPECT_EQ(dw.setItem(1, "amount", Value("1.239")), -1);
    EXPECT_EQ(dw.lastError(), "“金额”的值“1.239”不符合要求：最多 2 位小数");
    EXPECT_EQ(dw.getItem(1, "amount").toString(), "10.50");
    EXPECT_EQ(dw.setItem(1, "name", Value("五个汉字啊")), -1);
    EXPECT_EQ(dw.lastError().find("name"), std::string::npos) << dw.lastError();
    EXPECT_NE(dw.lastError().find("“名称”"), std::string::npos) << dw.lastError();
    EXPECT_EQ(dw.getItemStatus(1, 0), RowStatus::NotModified);
    EXPECT_EQ(dw.setItem(1, "amount", Value("1234567890.12")), 1);
    EXPECT_EQ(dw.update(), 1);
}

// Rows copied in by position are held to the columns they land in before anything is written.
TEST_F(ValueLimitsDw, UpdateRefusesRowsThatDoNotFitAndWritesNothing) {
    const char* wide = R"y(
style: grid
columns:
  - {name: reg_no, type: char(10)}
  - {name: seq, type: integer}
  - {name: name, type: char(40)}
  - {name: amount, type: "numeric(18,2)"}
  - {name: made, type: date}
  - {name: kind, type: char(1)}
  - {name: flag, type: char(1)}
)y";
    DataStore source;
    ASSERT_EQ(source.create(wide), 1);
    const long r = source.insertRow(0);
    source.setItem(r, "reg_no", Value("2030Z"));
    source.setItem(r, "seq", Value(1));
    source.setItem(r, "name", Value("一个超过八个字节的名称"));
    DataWindow dw("d_test_items");
    dw.setTransObject(tr);
    const std::string before = table();
    ASSERT_EQ(source.rowsCopy(1, 1, Buffer::Primary, dw, 1, Buffer::Primary), 1);
    EXPECT_EQ(dw.update(), -1);
    EXPECT_NE(tr.SQLErrText.find("第 1 行“名称”的值"), std::string::npos) << tr.SQLErrText;
    EXPECT_NE(tr.SQLErrText.find("最多 8 个字节"), std::string::npos) << tr.SQLErrText;
    EXPECT_EQ(table(), before);
}

}  // namespace
