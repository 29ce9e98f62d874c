// Unit codes and code lists.
#include <gtest/gtest.h>

#include "runtime/dw/datawindow.h"
#include "tests/units/units_fixture.h"
#include "units/unit_records.h"

namespace unitstest {
namespace {

using units::nextFirstLevelCode;
using units::nextSecondLevelCode;

// Checks how unit codes are numbered and how code lists are packed and unpacked, mostly by calling
// the functions directly without a window. A code has ten bytes: a prefix of three, a first-level
// serial of four digits and a second-level part of three. The numbering reads the highest stored
// code, so these tests fill the unit table first; the list and matching tests need no database.
class Codes : public UnitsTest {};

TEST_F(Codes, FirstLevelSerialsFollowTheHighestCodeUnderThePrefix) {
    EXPECT_EQ(units::codePrefix(), std::optional<std::string>("A01"));
    // An empty table starts at serial 0001. With A010041000 stored the next is 0042, and the
    // higher serial under B02 is left out.
    EXPECT_EQ(nextFirstLevelCode("A01").code, "A010001000");
    unit("A010041000", "四十一");
    unit("B020099000", "别的机构");
    EXPECT_EQ(nextFirstLevelCode("A01").code, "A010042000");
    // Second-level units do not count as first-level serials.
    unit("A010042000", "四十二");
    unit("A010042050", "四十二下", "A010042000");
    EXPECT_EQ(nextFirstLevelCode("A01").code, "A010043000");
}

TEST_F(Codes, SecondLevelSerialsAreCountedPerParent) {
    unit("A010002000", "二");
    // Second-level numbers go up in tens: 010 comes first, and 090 is followed by 100. A parent
    // without second-level units starts at 010 again.
    EXPECT_EQ(nextSecondLevelCode("A010002").code, "A010002010");
    unit("A010002090", "九", "A010002000");
    EXPECT_EQ(nextSecondLevelCode("A010002").code, "A010002100");
    EXPECT_EQ(nextSecondLevelCode("A010003").code, "A010003010");
}

TEST_F(Codes, AChineseCharacterOfThePrefixCountsTwoBytes) {
    // 川 counts as two bytes, so "川1" is a full prefix of three and the serial starts right after
    // it. Counting characters would look for the serial one place too late.
    EXPECT_EQ(nextFirstLevelCode("川1").code, "川10001000");
    unit("川10002000", "川二");
    unit("川10002010", "川二下", "川10002000");
    unit("川10003000", "川三");
    EXPECT_EQ(nextFirstLevelCode("川1").code, "川10004000");
    EXPECT_EQ(nextSecondLevelCode("川10002").code, "川10002020");
    EXPECT_EQ(nextSecondLevelCode("川10003").code, "川10003010");
    // Three characters of which one is Chinese are four bytes.
    EXPECT_EQ(nextFirstLevelCode("川12").refusal, "管理机构代码“川12”不是三位，无法生成单位代码！");
    EXPECT_EQ(nextSecondLevelCode("川1000").refusal, "上级单位代码不完整，无法生成单位代码！");
}

TEST_F(Codes, CodesThatCannotBeTenCharactersAreRefused) {
    // These rows exhaust both ranges: 9999 is the last first-level serial, and 990 is the 99th
    // second-level number. The third has a letter where the serial should start.
    unit("A019999000", "最后一个");
    unit("A010001990", "最后一个二级", "A010001000");
    unit("A01X001000", "坏代码");
    // The codes are requested while this table is being built, so the three units above are still
    // stored.
    struct Case {
        units::NewCode got;
        const char* refusal;
    } cases[] = {
        {nextFirstLevelCode(""), "尚未注册管理机构代码，无法生成单位代码！"},
        {nextFirstLevelCode("A0"), "管理机构代码“A0”不是三位，无法生成单位代码！"},
        {nextFirstLevelCode("A01"), "单位代码“A01X001000”中的序号不是数字，无法生成新的单位代码！"},
        {nextSecondLevelCode("A010001"), "本单位的二级单位已有99个，不能再增加！"},
        {nextSecondLevelCode(""), "上级单位代码不完整，无法生成单位代码！"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.got.ok()) << c.refusal;
        EXPECT_EQ(c.got.refusal, c.refusal);
    }
    // A01X001000 sorts above A019999000 and hides it as the highest code. Once it is gone, the
    // full range becomes the reason for the refusal.
    exec("DELETE FROM unit WHERE unitcode = 'A01X001000'");
    EXPECT_EQ(nextFirstLevelCode("A01").refusal, "一级单位已有9999个，不能再增加！");
}

TEST(CodeLists, UnpackStopsAtTheFirstEmptyOrUnterminatedEntry) {
    // The result has as many entries as there are slots. "110;120" loses 120 for want of a closing
    // semicolon, a leading semicolon ends the list at once, and ten codes in eight slots keep the
    // first eight.
    struct Case {
        rt::Value list;
        int slots;
        std::vector<std::string> entries;
    } cases[] = {
        {rt::Value("110;120;130;"), 4, {"110", "120", "130", ""}},
        {rt::Value("110;120"), 3, {"110", "", ""}},
        {rt::Value(";110;"), 2, {"", ""}},
        {rt::Value("1;2;3;4;5;6;7;8;9;10;"), 8, {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {rt::Value(), 2, {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(units::unpackCodeList(c.list, c.slots), c.entries) << c.list.toString();
}

TEST(CodeLists, PackSkipsEmptyEntriesAndGivesEmptyTextForNone) {
    EXPECT_EQ(units::packCodeList({rt::Value("A"), rt::Value(""), rt::Value("B"), rt::Value()}), "A;B;");
    EXPECT_EQ(units::packCodeList({rt::Value(""), rt::Value()}), "");
}

TEST(CodeLists, OnlyThePickerFieldsOfAFamilyNameASlot) {
    // Slots run from 1 to 8, and 0 means the column is no picker field of this family. The number
    // must be written plainly, so "xkfl01" is refused, and so is the value column sxkfl3.
    const auto f = units::subjectFamily({"item_15"}, 8);
    EXPECT_EQ(units::slotOf(f, "xkfl1"), 1);
    EXPECT_EQ(units::slotOf(f, "xkfl8"), 8);
    for (const char* other : {"xkfl9", "xkfl0", "xkfl", "sxkfl3", "xkfl01", "gxjs2", "item_61"})
        EXPECT_EQ(units::slotOf(f, other), 0) << other;
}

TEST(UnitLists, RowCounterAndNameMatch) {
    EXPECT_EQ(units::rowCounter(0, 0), "单位名称" + std::string(40, ' ') + "0/0");
    EXPECT_TRUE(units::nameMatches(rt::Value("Beijing 大学"), "jing"));
    EXPECT_TRUE(units::nameMatches(rt::Value("O'Neil 研究所"), "o'n"));
    // A percent sign inside the search text stands for any run of characters, so "农%院" finds
    // 农业科学院.
    EXPECT_TRUE(units::nameMatches(rt::Value("农业科学院"), "农%院"));
    EXPECT_FALSE(units::nameMatches(rt::Value("农业科学院"), "林"));
    EXPECT_FALSE(units::nameMatches(rt::Value(), "林"));
}

}  // namespace
}  // namespace unitstest
