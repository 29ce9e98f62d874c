// The coded-field conversion of one received record, as a table of records before and after.
#include <gtest/gtest.h>

#include "exchange/import_conversion.h"

namespace imp {
namespace {

using exchange::RecordFields;
using rt::Value;

// One row of the table, whose name also becomes the test's name, so it must be unique and hold
// only letters, digits and underscores. Columns missing from out are not checked: one that must
// stay as it was has to be listed with its input value, as ModeKept does with jirgzj "3".
struct Case {
    const char* name;
    bool awards;                             // the package carried the awards member
    // A column left out here is absent from the record, which differs from "~", a column that is
    // present and null.
    std::map<std::string, std::string> in;   // "~" a null
    std::map<std::string, std::string> out;  // the columns expected afterwards ("~" null)
};

// An empty string stays a value of its own, so a row can tell "" from null; EmptyListKept depends
// on that.
Value v(const std::string& s) { return s == "~" ? Value() : Value(s); }
std::string text(const Value& x) { return x.isNull() ? "~" : x.toString(); }

class ConversionTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConversionTest, Converts) {
    const Case& c = GetParam();
    RecordFields f;
    for (const auto& [k, x] : c.in) f[k] = v(x);
    exchange::ConversionContext ctx;
    // This flag changes the outcome for the same input: ncqzhfs "6" stays "6" with it
    // (AwardsMemberSkips) and becomes "5" without it (PlannedMode).
    ctx.awardsLoaded = c.awards;
    ctx.codeName = [](const std::string& column, const std::string& code) {
        return Value("名称(" + column + "," + code + ")");
    };
    exchange::convertCodedFields(f, ctx);
    for (const auto& [k, x] : c.out) {
        auto it = f.find(k);
        // A column absent after the conversion reads as "~", so an expected "~" accepts absent and
        // null alike. A decimal point on either side switches to comparison by value, which lets
        // "3" match "3.00"; an expected "" or "~" stays a text comparison because neither is a
        // number.
        const std::string got = it == f.end() ? "~" : text(it->second);
        // Amounts compare by value.
        if (x.find('.') != std::string::npos ||
            (got.find('.') != std::string::npos && !x.empty() && x != "~"))
            EXPECT_EQ(Value(got).toDecimal(), Value(x).toDecimal()) << k;
        else
            EXPECT_EQ(got, x) << k;
    }
}

// Neighbouring rows differ in one condition to pin a rule. With equal incomes of 10.00, jirgzj
// stays and hzzhsr drops to 0; with 20.00 against 5.00, jirgzj is the one set to 0. In the support
// lists the code 9 ends the list and becomes "5;6;": "1;3;9;" gives "1;3;5;6;", while "9;2;" gives
// "5;6;" and loses the 2.
INSTANTIATE_TEST_SUITE_P(
    Records, ConversionTest,
    ::testing::Values(
        Case{"Plan17WithItem140",
             true,
             {{"gjkjjh", "17"}, {"item_140", "7"}},
             {{"gjkjjh", "05"}, {"gjkjjhfl", "2"}}},
        Case{"Plan02",
             true,
             {{"gjkjjh", "02"}, {"item_126", "01;03;"}},
             {{"gjkjjh_135", "1"}, {"gjkjjhfl", "1"}}},
        Case{"SourceGivesClass", true, {{"gjkjjh", "05"}, {"item_126", "01;03;"}}, {{"gjkjjhfl", "2"}}},
        Case{"HighTech", true, {{"item_124_1", "04"}}, {{"item_124_1", "12"}}},
        Case{"HighTechList", true, {{"item_124_1", "02;"}}, {{"item_124_1", "02;"}}},
        Case{"CooperationList", true, {{"item_161", "3;4;5;"}}, {{"hzzhfs", "3;2;1;"}, {"item_161", "7"}}},
        Case{"PromotionOne", true, {{"item_161", "1;3;"}}, {{"hzzhfs", "~"}, {"item_161", "1"}}},
        Case{"EmptyListKept", true, {{"item_161", "3;"}, {"hzzhfs", ""}}, {{"hzzhfs", ""}}},
        Case{"PromotionCleared", true, {{"item_161", "9;"}}, {{"item_161", ""}}},
        Case{"PromotionKept", true, {{"item_161", "2;9;"}}, {{"item_161", "2;9;"}}},
        Case{"EqualIncomes",
             false,
             {{"item_161", "7"}, {"hzzhsr", "10.00"}, {"jirgzj", "10.00"}},
             {{"zhfs", "05"}, {"jszjsr", "10.00"}, {"hzzhsr", "0"}, {"jirgzj", "10.00"}}},
        Case{"CooperationIncome",
             false,
             {{"item_161", "7"}, {"hzzhsr", "20.00"}, {"jirgzj", "5.00"}},
             {{"zhfs", "02"}, {"jirgzj", "0"}}},
        Case{"ModeFromList", false, {{"item_161", "7"}, {"hzzhfs", "2;"}}, {{"zhfs", "06"}}},
        Case{"ModeDefault", false, {{"item_161", "7"}}, {{"zhfs", "02"}}},
        Case{"ModeOne", false, {{"item_161", "1"}, {"jirgzj", "3"}}, {{"zhfs", "03"}, {"jirgzj", "0"}}},
        Case{"NoModeFromList",
             false,
             {{"item_161", "3;"}},
             {{"zhfs", ""}, {"item_161", "7"}, {"jirgzj", "0"}}},
        Case{"ModeKept",
             false,
             {{"item_161", "1"}, {"zhfs", "04"}, {"jirgzj", "3"}},
             {{"zhfs", "04"}, {"jirgzj", "3"}}},
        Case{"ReasonA",
             false,
             {{"item_32", "3"}, {"item_32_1", "2;"}, {"item_160", "22"}},
             {{"wyytyyy", "02;"}}},
        Case{"ReasonC", false, {{"item_32", "2"}, {"tyyyfl", "1"}}, {{"wyytyyy", "04;"}}},
        Case{"ReasonOther",
             false,
             {{"item_32", "3"}, {"item_32_1", "5;"}, {"item_160", "31"}},
             {{"wyytyyy", "99;"}, {"wyytyyy_qt", "名称(item_160,31)"}}},
        Case{"ReasonNone", false, {{"item_32", "1"}}, {{"wyytyyy", "~"}}},
        Case{"OtherPlan99",
             false,
             {{"gjkjjh", "99"}, {"gjkjjh_qt_sm", "省重点计划"}},
             {{"gjkjjh_135_qt", "99"}, {"gjkjjh_135_qt_sm", "省重点计划"}, {"gjkjjh_135", "9"}}},
        Case{"OtherPlan04",
             false,
             {{"gjkjjh", "04"}},
             {{"gjkjjh_135_qt", "04"}, {"gjkjjh_135_qt_sm", "名称(gjkjjh,04)"}, {"gjkjjh_135", "9"}}},
        Case{"Incomes",
             false,
             {{"item_150", "3"}, {"jszrsr", "~"}, {"item_162", "4"}, {"zscqzrsr", "1.00"}},
             {{"jszrsr", "3"}, {"zscqzrsr", "1.00"}}},
        Case{"SupportList", false, {{"dwzhzczc", "1;3;9;"}}, {{"dwzhzczc", "1;3;5;6;"}}},
        Case{"SupportListTail", false, {{"dwzhzczc", "9;2;"}}, {{"dwzhzczc", "5;6;"}}},
        Case{"AwardsMemberSkips",
             true,
             {{"ncqzhfs", "6"}, {"dwzhzczc", "9;"}, {"item_33", "1"}},
             {{"ncqzhfs", "6"}, {"dwzhzczc", "9;"}, {"item_33", "4"}}},
        Case{"PlannedMode",
             false,
             {{"ncqzhfs", "6"}, {"item_123", "53"}},
             {{"ncqzhfs", "5"}, {"item_123", "51"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands outside the table because the expected value is the day of the run.
TEST(Conversion, DateFilledOnlyWhenAskedAndMissing) {
    exchange::ConversionContext ctx;
    // The date is read once and the result is compared with this same value, so a run across
    // midnight still agrees.
    ctx.today = Value(rt::Date::today());
    RecordFields f{{"item_121", Value()}};
    exchange::convertCodedFields(f, ctx);
    EXPECT_TRUE(f["item_121"].isNull());
    // The same record goes through twice, so the null has to be checked before the fill is
    // switched on.
    ctx.dateFill = true;
    exchange::convertCodedFields(f, ctx);
    EXPECT_EQ(f["item_121"].toString(), ctx.today.toString());
}

}  // namespace
}  // namespace imp
