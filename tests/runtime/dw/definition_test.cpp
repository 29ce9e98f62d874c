// Data object definitions: loading, the checks made at load, column types, the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/dw/dataobject.h"
#include "runtime/dw/datawindow.h"
#include "tests/support/test_data.h"

using namespace rt::dw;

namespace {

// Loads data object definitions from sample files, inline YAML and a temporary folder, and checks
// what the loader accepts, refuses and reports. Valid definitions are inspected field by field,
// used to fill a new row, or written to YAML and read back. Refused ones must throw a
// DefinitionError that names the file and the entry. Column types are tested by themselves, both
// for how they parse and for how coerce fits values to them.
const std::string kDataObjects = std::string(VORN_TEST_DATA) + "/dataobjects/";

TEST(DefinitionTest, SampleObjectsLoadWithoutErrors) {
    DataObjectLibrary lib;
    auto errors = lib.loadFolder(kDataObjects);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The lookup ignores case: the name asked for is in capitals, the one found is in small
    // letters.
    auto d = lib.find("D_TEST_ITEMS");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "d_test_items");
    EXPECT_EQ(d->style, Style::Grid);
    ASSERT_EQ(d->arguments.size(), 1u);
    EXPECT_EQ(d->arguments[0].name, "prefix");
    EXPECT_EQ(d->columns.size(), 8u);
    // One less than the eight columns, because the last one, columns[7], is not read from the
    // database.
    EXPECT_EQ(d->databaseColumnCount(), 7);
    EXPECT_EQ(d->columnIndex("Amount"), 3);
    EXPECT_EQ(d->columns[3].type.kind, ColumnType::Numeric);
    EXPECT_EQ(d->columns[3].type.scale, 2);
    EXPECT_EQ(d->columns[5].edit.kind, EditStyle::DropDownDW);
    EXPECT_EQ(d->columns[5].edit.dddwName, "d_test_kinds");
    EXPECT_EQ(d->columns[6].edit.on, "1");
    // The initial value is optional; value_or turns a missing one into a plain mismatch instead of
    // an exception.
    EXPECT_EQ(d->columns[6].initial.value_or(""), "0");
    EXPECT_FALSE(d->columns[7].database);
    EXPECT_EQ(d->update.table, "items");
    EXPECT_EQ(d->update.keys, (std::vector<std::string>{"reg_no", "seq"}));
    EXPECT_FALSE(d->texts[1].visible);
    EXPECT_EQ(d->computed[0].name, "label");
}

// Each case is a small definition meant to break one rule, so that the message can be tied to that
// rule.
struct BadCase {
    const char* name;
    const char* yaml;
    const char* mustMention;  // the entry the message names
};

class BadDefinition : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDefinition, IsRefusedNamingFileAndEntry) {
    const auto& c = GetParam();
    try {
        // The second argument is the file name that messages must quote. The third is the name the
        // object is expected to have, which the "name differs from file" case contradicts with
        // d_other.
        DataObject::fromYaml(c.yaml, "d_bad.yaml", "d_bad");
        // Reached only if the definition was accepted. An exception of another type is not caught
        // below, and the test framework reports it as a failure.
        FAIL() << c.name << " was accepted";
    } catch (const DefinitionError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("d_bad.yaml"), std::string::npos) << m;
        // Looks for a fragment, not the whole message, so the wording may change as long as the
        // entry is still named.
        EXPECT_NE(m.find(c.mustMention), std::string::npos) << c.name << ": " << m;
    }
}

// Some refusals depend on more than one entry. Columns "a" and "A" collide because names ignore
// case, numeric(2,5) has more decimals than digits, and an update column must exist and also come
// from the database. A computed column is checked at load too, both for its syntax and for the
// columns it uses.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDefinition,
    ::testing::Values(
        BadCase{"unknown top key", "style: grid\nselekt: SELECT 1\ncolumns: []\n", "selekt"},
        BadCase{"unknown column key", "columns:\n  - {name: a, type: char(1), captoin: x}\n", "captoin"},
        BadCase{"column named twice",
                "columns:\n  - {name: a, type: char(1)}\n  - {name: A, type: integer}\n", "columns A"},
        BadCase{"update column not selected",
                "update: {table: t, key: [a], columns: [b]}\ncolumns:\n  - {name: a, type: char(1)}\n"
                "  - {name: b, type: char(1), database: false}\n",
                "update.columns b"},
        BadCase{"update column unknown",
                "update: {table: t, key: [a], columns: [zz]}\ncolumns:\n  - {name: a, type: char(1)}\n",
                "update.columns zz"},
        BadCase{"update without key",
                "update: {table: t, columns: [a]}\ncolumns:\n  - {name: a, type: char(1)}\n", "update"},
        BadCase{"malformed char", "columns:\n  - {name: a, type: char(x)}\n", "type"},
        BadCase{"malformed numeric", "columns:\n  - {name: a, type: \"numeric(2,5)\"}\n", "numeric(2,5)"},
        BadCase{"unknown type", "columns:\n  - {name: a, type: blob}\n", "blob"},
        BadCase{"missing type", "columns:\n  - {name: a}\n", "type"},
        BadCase{"bad style", "style: pivot\ncolumns: []\n", "style"},
        BadCase{"bad argument type", "arguments: [{name: y, type: money}]\ncolumns: []\n", "money"},
        BadCase{"bad boolean", "columns:\n  - {name: a, type: char(1), visible: perhaps}\n", "visible"},
        BadCase{"two edit styles",
                "columns:\n  - {name: a, type: char(1), edit: {checkbox: {on: a}, ddlb: []}}\n", "edit"},
        BadCase{"dddw without data", "columns:\n  - {name: a, type: char(1), edit: {dddw: {name: d_x}}}\n",
                "dddw"},
        BadCase{"computed with bad expression",
                "columns:\n  - {name: a, type: char(1)}\ncomputed:\n  - {name: c, expression: \"a +\"}\n",
                "computed c"},
        BadCase{"computed on unknown column",
                "columns:\n  - {name: a, type: char(1)}\ncomputed:\n  - {name: c, expression: \"b + 1\"}\n",
                "computed c"},
        BadCase{"initial value of wrong type", "columns:\n  - {name: a, type: integer, initial: abc}\n",
                "initial"},
        BadCase{"name differs from file", "name: d_other\ncolumns: []\n", "d_other"},
        BadCase{"not YAML", "columns: [\n", "YAML"}));

// The first text is parsed; the other two are what text() and colType() must then return.
struct TypeCase {
    const char* text;
    const char* canonical;
    const char* colType;
};

class ColumnTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ColumnTypes, ParseAndDescribe) {
    auto t = ColumnType::parse(GetParam().text);
    // Stops the test on a failed parse, because the lines below dereference the result.
    ASSERT_TRUE(t) << GetParam().text;
    EXPECT_EQ(t->text(), GetParam().canonical);
    EXPECT_EQ(t->colType(), GetParam().colType);
}

// The canonical text drops case and spaces and fills in a missing scale, so decimal(8) becomes
// numeric(8,0). The colType form is coarser: varchar(60) is reported as char(60), integer as long,
// and numeric(12,2) as decimal(2), without its precision.
INSTANTIATE_TEST_SUITE_P(Types, ColumnTypes,
                         ::testing::Values(TypeCase{"char(10)", "char(10)", "char(10)"},
                                           TypeCase{"CHAR ( 10 )", "char(10)", "char(10)"},
                                           TypeCase{"varchar(60)", "varchar(60)", "char(60)"},
                                           TypeCase{"long varchar", "long varchar", "char(32766)"},
                                           TypeCase{"integer", "integer", "long"},
                                           TypeCase{"numeric(12,2)", "numeric(12,2)", "decimal(2)"},
                                           TypeCase{"decimal(8)", "numeric(8,0)", "decimal(0)"},
                                           TypeCase{"number", "number", "number"},
                                           TypeCase{"date", "date", "date"},
                                           TypeCase{"datetime", "datetime", "datetime"}));

// An empty result means the value does not fit the type. A null is no failure: it comes back as a
// value that is null.
TEST(ColumnTypeTest, CoercionFollowsTheColumnType) {
    auto num = *ColumnType::parse("numeric(8,2)");
    // The third decimal is rounded into the scale of 2, so 12.345 becomes 12.35, while text that
    // is no number gives an empty result.
    EXPECT_EQ(coerce(rt::Value("12.345"), num)->toString(), "12.35");
    EXPECT_FALSE(coerce(rt::Value("abc"), num));
    auto integer = *ColumnType::parse("integer");
    // Blanks around the digits are accepted, but a fraction is refused, not cut off: "4.5" does
    // not become 4.
    EXPECT_EQ(coerce(rt::Value(" 42 "), integer)->toInteger(), 42);
    EXPECT_FALSE(coerce(rt::Value("4.5"), integer));
    auto date = *ColumnType::parse("date");
    // Slashes and single digits are accepted and come out in ISO form. The day must exist:
    // February 2020 has 29 days, so the 30th is refused.
    EXPECT_EQ(coerce(rt::Value("2020/5/4"), date)->toString(), "2020-05-04");
    EXPECT_FALSE(coerce(rt::Value("2020-02-30"), date));
    EXPECT_TRUE(coerce(rt::Value::null(), date)->isNull());
    // An untyped null takes on the type of the column.
    EXPECT_EQ(coerce(rt::Value::null(), date)->type(), rt::Type::Date);
}

TEST(DefinitionTest, InitialValuesOfNewRows) {
    auto d = DataObject::fromYaml(
        "columns:\n  - {name: a, type: date, initial: today}\n  - {name: b, type: \"numeric(5,1)\", initial: "
        "\"2\"}\n"
        "  - {name: c, type: char(2)}\n",
        "d_init.yaml", "d_init");
    DataWindow dw;
    dw.setDefinition(d);
    // The definition has to be set first, since the new row takes its columns and initial values
    // from it.
    ASSERT_EQ(dw.insertRow(0), 1);
    // The word "today" is not kept as text but becomes the current date when the row is filled.
    EXPECT_EQ(dw.getItemDate(1, "a").toString(), rt::Date::today().toIso());
    // The initial "2" is fitted to numeric(5,1) and so reads as 2.0.
    EXPECT_EQ(dw.getItemDecimal(1, "b").toString(), "2.0");
    // A column without an initial value starts as null, not as an empty text.
    EXPECT_TRUE(dw.getItemString(1, "c").isNull());
}

TEST(DefinitionTest, YamlRoundTripKeepsTheDefinition) {
    auto d = DataObject::fromFile(kDataObjects + "d_test_items.yaml");
    // The copy is built from the written YAML, so anything compared below that toYaml left out
    // would show up as a difference.
    auto again = DataObject::fromYaml(d->toYaml(), "(copy)");
    // Must hold before the loop, which uses one index for both column lists.
    ASSERT_EQ(again->columns.size(), d->columns.size());
    for (size_t i = 0; i < d->columns.size(); ++i) {
        EXPECT_EQ(again->columns[i].name, d->columns[i].name);
        EXPECT_EQ(again->columns[i].type.text(), d->columns[i].type.text());
        EXPECT_EQ(again->columns[i].database, d->columns[i].database);
        EXPECT_EQ(again->columns[i].edit.kind, d->columns[i].edit.kind);
    }
    EXPECT_EQ(again->update.keys, d->update.keys);
    EXPECT_EQ(again->select, d->select);
    EXPECT_EQ(again->arguments.size(), 1u);
}

TEST(LibraryTest, ABrokenFileIsReportedAndTheOthersLoad) {
    std::string dir = (std::filesystem::temp_directory_path() / "dw_lib_XXXXXX").string();
    // mkdtemp writes the final name over the XXXXXX in place, so dir holds the real path from here
    // on.
    ASSERT_TRUE(mkdtemp(dir.data()));
    std::ofstream(dir + "/d_good.yaml") << "columns:\n  - {name: a, type: char(1)}\n";
    std::ofstream(dir + "/d_broken.yaml") << "columns:\n  - {name: a, type: char(1), wat: 1}\n";
    // This definition is valid in itself, but its drop-down refers to an object that the folder
    // does not contain.
    std::ofstream(dir + "/d_child.yaml")
        << "columns:\n  - {name: a, type: char(1), edit: {dddw: {name: d_missing, display: a, data: a}}}\n";
    std::ofstream(dir + "/notes.txt") << "not a definition";
    DataObjectLibrary lib;
    auto errors = lib.loadFolder(dir);
    // One error is for the unknown key in d_broken and one for the missing drop-down object. The
    // text file is not taken for a definition and adds none.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("d_broken.yaml"), std::string::npos);
    EXPECT_NE(errors[1].find("d_missing"), std::string::npos);
    EXPECT_TRUE(lib.find("d_good"));
    EXPECT_FALSE(lib.find("d_broken"));
    // The two names are d_good and d_child: an unresolved drop-down is reported, yet its object
    // stays in the library.
    EXPECT_EQ(lib.names().size(), 2u);
    EXPECT_EQ(lib.errors(), errors);
    // A folder that does not exist gives one error in the returned list, not an exception.
    EXPECT_EQ(lib.loadFolder(dir + "/nosuch").size(), 1u);
    std::filesystem::remove_all(dir);
}

}  // namespace
