/*
 * Checks the functions that keep the highest registration number per year, kind and region code,
 * calling them directly against the database. Noting a number raises the counter and releasing one
 * steps it back, while the next free number comes from the records themselves and ignores the
 * kind. The last test reaches the same functions through their registered names.
 */
#include "records/counters.h"

#include <functional>

#include "runtime/functions.h"
#include "tests/records/records_fixture.h"

namespace {

using recordstest::DbTest;
using rt::Value;

class Counters : public DbTest {
protected:
    // Gives "none" when the combination has no counter row, so a dropped row can be told from a
    // changed top.
    std::string top(const std::string& year, const std::string& kind, const std::string& dqdm) {
        auto r = rows("SELECT item_4 FROM vorn_dmtj WHERE year = ? AND cglb = ? AND dqdm = ?",
                      {Value(year), Value(kind), Value(dqdm)});
        return r.empty() ? "none" : r[0];
    }
    void counter(const std::string& year, const std::string& kind, const std::string& dqdm,
                 const std::string& item_4) {
        exec("INSERT INTO vorn_dmtj (year, cglb, dqdm, item_4) VALUES (?, ?, ?, ?)",
             {Value(year), Value(kind), Value(dqdm), Value(item_4)});
    }
};

// Noting never lowers a top: 2024000003 against 2024000005 leaves 5, whereas 2024000009 replaces
// it.
TEST_F(Counters, NoteCreatesRaisesOrKeepsTheTop) {
    struct {
        const char* before;  // counter top before, "" for no counter row
        const char* noted;
        const char* after;
    } cases[] = {
        {"", "2024000003", "2024000003"},
        {"2024000005", "2024000003", "2024000005"},
        {"2024000005", "2024000009", "2024000009"},
        {"2024000005", "2024000005", "2024000005"},
    };
    for (auto& c : cases) {
        // Each case starts from an empty table, so the top found afterwards comes from its own
        // starting row and the noted number.
        exec("DELETE FROM vorn_dmtj");
        if (*c.before) counter("2024", "1", "A01", c.before);
        EXPECT_TRUE(
            records::note_registration_number(Value("2024"), Value("1"), Value("A01"), Value(c.noted)));
        EXPECT_EQ(top("2024", "1", "A01"), c.after) << c.before << " + " << c.noted;
    }
    EXPECT_EQ(count("SELECT count(*) FROM vorn_dmtj"), 1);
}

TEST_F(Counters, ReleaseStepsBackOnlyItsOwnNumberAndDropsTheLastOne) {
    record("2024000005", "A01", "1");
    record("2024000007", "A01", "1");
    counter("2024", "1", "A01", "2024000007");
    counter("2024", "2", "A01", "2024000001");  // another kind, no record left in it

    // A lower number leaves the top.
    EXPECT_TRUE(
        records::release_registration_number(Value("2024"), Value("1"), Value("A01"), Value("2024000005")));
    EXPECT_EQ(top("2024", "1", "A01"), "2024000007");
    // Its own number steps back by one, not to the highest still in use.
    exec("DELETE FROM vorn WHERE item_4 = '2024000007'");
    EXPECT_TRUE(
        records::release_registration_number(Value("2024"), Value("1"), Value("A01"), Value("2024000007")));
    EXPECT_EQ(top("2024", "1", "A01"), "2024000006");
    // The last record of a combination takes the counter row with it.
    EXPECT_TRUE(
        records::release_registration_number(Value("2024"), Value("2"), Value("A01"), Value("2024000001")));
    EXPECT_EQ(top("2024", "2", "A01"), "none");
    // No counter row: nothing changes, nothing is created.
    EXPECT_TRUE(
        records::release_registration_number(Value("2023"), Value("1"), Value("A01"), Value("2023000001")));
    // Only the 2024, kind 1, A01 row remains: kind 2 was dropped and 2023 never got one.
    EXPECT_EQ(count("SELECT count(*) FROM vorn_dmtj"), 1);
}

// The first four digits are the year and the last six the serial. Stepping back from 100000 gives
// 99999, which needs a leading zero to keep the number ten digits long; serial 1 steps back to
// 000000.
TEST_F(Counters, StepBackKeepsTheYearAndSixDigits) {
    EXPECT_EQ(records::stepBack("2024000017"), "2024000016");
    EXPECT_EQ(records::stepBack("2024000001"), "2024000000");
    EXPECT_EQ(records::stepBack("2024100000"), "2024099999");
}

TEST_F(Counters, NextNumberCountsEveryKindOfTheYearAndRegion) {
    EXPECT_EQ(records::next_registration_number("2024", "A01"), "2024000001");
    record("2024000004", "A01", "1");
    record("2024000009", "A01", "3");
    record("2024000050", "B02", "1");
    record("2023000077", "A01", "1");
    // The highest 2024 serial in A01 is 9, held by kind 3, so the next is 10. The 50 in B02 and
    // the 77 of 2023 do not count.
    EXPECT_EQ(records::next_registration_number("2024", "A01"), "2024000010");
    EXPECT_EQ(records::next_registration_number("2024", "B02"), "2024000051");
    EXPECT_EQ(records::next_registration_number("2025", "A01"), "2025000001");
    // The last serial taken: the year has no number left for that region code.
    record("2024999998", "B02", "2");
    EXPECT_EQ(records::next_registration_number("2024", "B02"), "2024999999");
    record("2024999999", "B02", "1");
    // A full year yields an empty text, not a longer number or one from the next year, so callers
    // have to check for it before using the result.
    EXPECT_EQ(records::next_registration_number("2024", "B02"), "");
    EXPECT_EQ(records::next_registration_number("2024", "A01"), "2024000010");
}

TEST_F(Counters, AFailingStatementIsReportedAndTheOtherLibraryCallsThemByName) {
    // The counter table is empty, so noting a number has to insert a row and runs into this
    // trigger.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON vorn_dmtj BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The lookup takes the signature as well as the name, and the result is tested before the
    // first call.
    auto note = rt::fn::function<bool(const Value&, const Value&, const Value&, const Value&)>(
        "note_registration_number");
    auto release = rt::fn::function<bool(const Value&, const Value&, const Value&, const Value&)>(
        "release_registration_number");
    auto next =
        rt::fn::function<std::string(const std::string&, const std::string&)>("next_registration_number");
    ASSERT_TRUE(note && release && next);
    EXPECT_FALSE(note(Value("2024"), Value("1"), Value("A01"), Value("2024000001")));
    // The false result comes with the database's reason, left in the shared transaction object for
    // the caller to show.
    EXPECT_NE(recordstest::sqlca().SQLErrText.find("refused"), std::string::npos);
    // Still answers, because finding the next number inserts nothing into the counter table.
    EXPECT_EQ(next("2024", "A01"), "2024000001");
}

}  // namespace
