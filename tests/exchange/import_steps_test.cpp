// The shared steps: package names, the rows of one record key, the count line, unpacking, the
// stored records of the loaded names and their deletion.
#include "exchange/import_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "exchange/package_members.h"
#include "maintenance/record_keys.h"
#include "records/counters.h"
#include "tests/exchange/import_fixture.h"

namespace imp {
namespace {

using rt::Value;

// Checks how a package's file name yields the mode and the agency code, then how a member's file
// name is put together from a code.
TEST(PackageName, Kinds) {
    struct C {
        const char* name;
        const char* mode;  // "" refused
        const char* code;
    };
    // After "cgsb" comes either "qy", which gives wcdw without a code, or a code of exactly three
    // bytes, which gives cgjg. In GBK 川B is 2+1=3 and passes, 成 alone is 2 and 成12 is 4, so both
    // are refused. Counting UTF-8 bytes would reverse this, with 成 as 3 and 川B as 4. The name
    // "cgsb123xzip" shows that the character before "zip" need not be a dot.
    for (const C& c :
         {C{"cgsbqy.zip", "wcdw", ""}, C{"CGSBQY.ZIP", "wcdw", ""}, C{"cgsbqy.arj", "wcdw", ""},
          C{"cgsbAB1.ZIP", "cgjg", "AB1"}, C{"cgsb123xzip", "cgjg", "123"}, C{"cgsb12.zip", "", ""},
          C{"cgsb1234.zip", "", ""}, C{"cgsb123.rar", "", ""}, C{"abcd123.zip", "", ""},
          // GBK bytes: a Chinese character counts 2.
          C{"cgsb川B.zip", "cgjg", "川B"}, C{"cgsb成1.ZIP", "cgjg", "成1"}, C{"cgsb成.zip", "", ""},
          C{"cgsb成12.zip", "", ""}}) {
        const auto k = exchange::reportPackageKind(c.name);
        // A refused name gives an empty result, compared here as the mode ""; the code is checked
        // only for accepted names.
        EXPECT_EQ(k ? k->mode : "", c.mode) << c.name;
        if (k) EXPECT_EQ(k->code, c.code) << c.name;
    }
    // Picks members by position, so a member added earlier in packageMembers() shifts these two
    // checks. An empty code leaves the bare member name.
    EXPECT_EQ(exchange::memberFileName(exchange::packageMembers()[3], "A01"), "jdmdA01.TXT");
    EXPECT_EQ(exchange::memberFileName(exchange::packageMembers()[7], ""), "expert.TXT");
}

class KeyRowsTest : public ImportTest {
protected:
    rt::dw::DataStore dw{"d_sjdr_jdwyhmd"};
    void fill(const std::vector<std::string>& keys) {
        for (const auto& k : keys) {
            // Row 0 means append, so the rows stand in the order of the list, which the expected
            // results rely on.
            const long r = dw.insertRow(0);
            dw.setItem(r, "item_4", k == "~" ? Value() : Value(k));
            dw.setItem(r, "item_dqdm", Value("B02"));
        }
    }
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        // DataStore rows count from 1 up to and including rowCount().
        for (long i = 1; i <= dw.rowCount(); ++i) {
            const Value v = dw.getItemString(i, "item_4");
            out.push_back(v.isNull() ? "~" : v.toString());
        }
        return out;
    }
};

// The key stands both alone and in two adjacent rows; a loop that moves forward after deleting a
// row would skip the second of the pair.
TEST_F(KeyRowsTest, DeleteRemovesEveryRowOfTheKey) {
    fill({"a", "k", "b", "c", "k", "k", "~"});
    exchange::deleteKeyRows(dw, Value("k"), Value("B02"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"a", "b", "c", "~"}));
    // A null key matches nothing, not even the row whose own key is null, so all 4 rows stay.
    exchange::deleteKeyRows(dw, Value(), Value("B02"));
    EXPECT_EQ(dw.rowCount(), 4);
}

// Rewriting begins at the first match from the given row, ends where the run of equal keys ends,
// and returns the row after it. From row 1 it changes rows 1 and 2, stops at "x" and returns 3;
// row 4 keeps "k" because it lies beyond the run.
TEST_F(KeyRowsTest, SetKeyRewritesOneRun) {
    fill({"k", "k", "x", "k"});
    EXPECT_EQ(exchange::setRecordKey(dw, Value("k"), Value("B02"), "n", "B02", 1), 3);
    EXPECT_EQ(keys(), (std::vector<std::string>{"n", "n", "x", "k"}));
    // From row 3 it passes over "x", rewrites row 4 and returns 5, one past the last row.
    EXPECT_EQ(exchange::setRecordKey(dw, Value("k"), Value("B02"), "m", "B02", 3), 5);
    // Without a match the start row comes back, so a caller can go on from the same place with the
    // next key.
    EXPECT_EQ(exchange::setRecordKey(dw, Value("z"), Value("B02"), "m", "B02", 2), 2);
}

TEST_F(KeyRowsTest, CountLine) {
    rt::dw::DataStore records("d_sjdr_vorn");
    // The kind "9" is counted in the total but in none of the three groups: 2+1+2 is 5 of 6. The
    // middle group is kind 3, so the line does not follow numeric order.
    for (const char* k : {"1", "1", "3", "2", "2", "9"})
        records.setItem(records.insertRow(0), "item_cglb", Value(k));
    EXPECT_EQ(exchange::kindCountLine(records), "总共导入：6   其中：应用成果：2基础理论：1软科学：2");
}

TEST_F(KeyRowsTest, UnpackKeepsOnlyTheMembers) {
    const std::string zip =
        writePackage("cgsbqy.zip", {{"vorn.TXT", "x"}, {"readme.txt", "y"}, {"sub/CGWCR.txt", "z"}});
    std::string error;
    auto u = exchange::unpackMembers(zip, {"vorn.TXT", "cgwcr.TXT"}, error);
    ASSERT_TRUE(u) << error;
    EXPECT_NE(u->file("VORN.txt"), "");
    EXPECT_NE(u->file("cgwcr.TXT"), "");
    EXPECT_EQ(u->file("readme.txt"), "");
    // Copied before the reset, since the path is needed once the object is gone. The local name
    // hides the fixture's folder, hence this->folder below.
    const std::string folder = u->folder();
    EXPECT_EQ(folder.rfind(this->folder->path() + ".vorn11/staging/", 0), 0u) << "in the private folder";
    // The unpacked files live as long as this object; destroying it removes the staging folder.
    u.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
    // A member path that climbs out of the folder refuses the whole package, although its bare
    // name is a wanted one.
    EXPECT_FALSE(
        exchange::unpackMembers(writePackage("bad.zip", {{"../vorn.TXT", "x"}}), {"vorn.TXT"}, error));
}

class StoredRecordsTest : public ImportTest {
protected:
    void SetUp() override {
        // Counter 2024/1/B02 at 123 of three records, 2024/2/B02 at 6 of two, 2024/1/C03 at 7 of
        // one; 2023/1/B02 has a record and no counter. Each record has two persons.
        for (const char* r : {"2024000100 B02 1 稻瘟病", "2024000122 B02 1 稻瘟病", "2024000123 B02 1 稻瘟病",
                              "2024000005 B02 2 小麦", "2024000006 B02 2 小麦", "2024000007 C03 1 小麦",
                              "2023000001 B02 1 小麦"}) {
            const std::string t = r;
            // Fixed positions: key at 0 to 9, region at 11 to 13, kind at 15, name from 17 on.
            // Only the name may vary in length.
            const Value item4(t.substr(0, 10)), dqdm(t.substr(11, 3)), kind(t.substr(15, 1));
            exec(
                "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_9) VALUES (?, ?, ?, ?, "
                "'农科所')",
                {item4, dqdm, kind, Value(t.substr(17))});
            for (const char* n : {"1", "2"})
                exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187) VALUES (?, ?, ?)",
                     {item4, dqdm, Value(n)});
        }
        // In each counter row item_4 is the highest number given and xh the number of records. The
        // gap between 100 and 122 lets the tests tell stepping back by one from falling back to
        // the highest record left.
        exec(
            "INSERT INTO vorn_dmtj (year, cglb, dqdm, item_4, xh) VALUES ('2024', '1', 'B02', '2024000123', "
            "3), "
            "('2024', '2', 'B02', '2024000006', 2), ('2024', '1', 'C03', '2024000007', 1)");
    }
    // The kind is worked out from the key and has to agree with SetUp, because it selects the
    // counter; another record of kind 2 must be added here too.
    static exchange::StoredRecord record(const std::string& item4, const std::string& dqdm = "B02") {
        const std::string kind = item4 == "2024000005" || item4 == "2024000006" ? "2" : "1";
        return {Value(item4), Value(dqdm), Value(kind)};
    }
    // A snapshot of counters, records and person counts as sorted text, so two outcomes compare
    // with a plain equality.
    static std::vector<std::string> state() {
        std::vector<std::string> s =
            rows("SELECT year, cglb, dqdm, item_4, xh FROM vorn_dmtj ORDER BY year, cglb, dqdm");
        for (const auto& r : rows("SELECT item_4, item_dqdm FROM vorn ORDER BY item_4"))
            s.push_back("vorn " + r);
        for (const auto& r : rows("SELECT item_4, count(*) FROM cgwcr GROUP BY item_4 ORDER BY item_4"))
            s.push_back("cgwcr " + r);
        return s;
    }
    // As the records went one by one: the record, then its rows, then its counter.
    static void oneByOne(const std::vector<exchange::StoredRecord>& records) {
        auto& sqlca = rt::app().sqlca;
        for (const auto& r : records) {
            // A delete that does not return 0 skips the record's child rows and its counter as
            // well.
            if (sqlca.execute("DELETE FROM vorn WHERE item_4 = ? AND item_dqdm = ?",
                              {r.item_4, r.item_dqdm}) != 0)
                continue;
            for (const std::string& t : maintenance::recordKeyTables())
                if (t != "vorn")
                    exec("DELETE FROM " + t + " WHERE item_4 = ? AND item_dqdm = ?", {r.item_4, r.item_dqdm});
            // The counter's year is the first four characters of the record number.
            ASSERT_TRUE(records::release_registration_number(Value(r.item_4.toString().substr(0, 4)),
                                                             r.item_cglb, r.item_dqdm, r.item_4));
        }
    }
};

// Each case is deleted once as a batch and once record by record, from the same starting data, and
// both must leave the same state. The order within a case matters, because the counter steps back
// only when its top number goes. Removing 123 and then 122 takes it to 121; removing 122 first
// changes no top number, so 123 takes it only to 122, even though that record is already gone.
TEST_F(StoredRecordsTest, DeletedTogetherTheyLeaveWhatTheyLeaveOneByOne) {
    const struct {
        const char* what;
        std::vector<exchange::StoredRecord> gone;
        const char* counter;  // 2024/1/B02 after, "" when its row went
    } cases[] = {
        {"the top number first: the counter steps back twice",
         {record("2024000123"), record("2024000122")},
         "2024\t1\tB02\t2024000121\t1"},
        {"the top number last: once",
         {record("2024000122"), record("2024000123")},
         "2024\t1\tB02\t2024000122\t1"},
        {"every record of the counter: its row goes",
         {record("2024000100"), record("2024000123"), record("2024000122")},
         ""},
        {"of several counters and regions, one twice, one without a counter",
         {record("2024000006"), record("2024000123"), record("2024000007", "C03"), record("2024000123"),
          record("2023000001"), record("2024000005")},
         "2024\t1\tB02\t2024000122\t2"},
        {"a key with a null part is no record",
         {{Value("2024000100"), Value(), Value("1")}},
         "2024\t1\tB02\t2024000123\t3"},
        {"none", {}, "2024\t1\tB02\t2024000123\t3"},
    };
    auto& sqlca = rt::app().sqlca;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sqlca.begin(), 0);
        std::string reason;
        EXPECT_TRUE(exchange::deleteStoredRecords(c.gone, reason)) << reason;
        // Has to be read before the rollback, which restores the data of SetUp for the second way.
        const std::vector<std::string> together = state();
        ASSERT_EQ(sqlca.rollback(), 0);
        ASSERT_EQ(sqlca.begin(), 0);
        oneByOne(c.gone);
        EXPECT_EQ(together, state());
        ASSERT_EQ(sqlca.rollback(), 0);
        const auto counter = std::find_if(together.begin(), together.end(), [](const std::string& r) {
            return r.starts_with("2024\t1\tB02\t");
        });
        // The literal expectation guards against both ways being wrong alike, which the comparison
        // above could not show.
        EXPECT_EQ(counter == together.end() ? "" : *counter, c.counter);
    }
}

TEST_F(StoredRecordsTest, TheLoadedNamesFindTheirStoredCopiesAndNamesakes) {
    // Spaces around the stored name and unit check that the database side is trimmed too, not just
    // the arguments.
    exec("UPDATE vorn SET item_3 = '  小麦 ', item_9 = ' 农科所  ' WHERE item_4 = '2024000006'");
    exec("UPDATE vorn SET item_9 = NULL WHERE item_4 = '2024000007'");
    const exchange::StoredNames stored({"小麦", "稻瘟病", "无此名"}, true);
    // The stored names are read here, after both updates, and the lookups below work on what was
    // read.
    ASSERT_TRUE(stored.read());
    auto keys = [](const std::vector<exchange::StoredRecord>& found) {
        std::vector<std::string> out;
        for (const auto& r : found) out.push_back(r.item_4.toString() + " " + r.item_dqdm.toString());
        return out;
    };
    using K = std::vector<std::string>;
    // Trimmed on both sides; a null unit is no copy; in the order of the keys.
    EXPECT_EQ(keys(stored.copies(Value(" 小麦"), Value("农科所 "))),
              (K{"2023000001 B02", "2024000005 B02", "2024000006 B02"}));
    // Namesakes go by name and year and ignore the unit: 2024000007 is found despite its null
    // unit, while 2023000001 is left out for its year. Copies do the reverse, taking any year but
    // needing the unit.
    EXPECT_EQ(keys(stored.namesakes(Value("小麦"), Value("2024"))),
              (K{"2024000005 B02", "2024000006 B02", "2024000007 C03"}));
    // A null name, unit or year finds nothing instead of acting as a wildcard.
    EXPECT_TRUE(stored.copies(Value("小麦"), Value()).empty());
    EXPECT_TRUE(stored.copies(Value(), Value("农科所")).empty());
    EXPECT_TRUE(stored.namesakes(Value("小麦"), Value()).empty());
    // A name that was asked for but has no stored record gives an empty list.
    EXPECT_TRUE(stored.namesakes(Value("无此名"), Value("2024")).empty());
    EXPECT_TRUE(stored.held("小麦", "农科所"));
    EXPECT_FALSE(stored.held("小麦", "别的所"));
}

}  // namespace
}  // namespace imp
