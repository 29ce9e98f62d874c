// A failed read that no caller looked at is said once, through the program-wide report; one the
// caller looked at is left to the caller's own text.
#include <functional>

#include "runtime/dw/dataobject.h"
#include "runtime/dw/datawindow.h"
#include "tests/runtime/db/db_fixture.h"

using namespace rt;
using namespace rt::db;
using dbtest::DbTest;

namespace {

// Collects in said each reason the program-wide reporter is given, so a test can count the reports
// of one read.
class ReadRule : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        setReadFailureReporter([this](const std::string& reason) { said.push_back(reason); });
    }
    void TearDown() override {
        // The reporter holds this fixture's address and is program-wide, so it has to go before
        // the fixture does; a later report would otherwise write to a dead object.
        setReadFailureReporter(nullptr);
        DbTest::TearDown();
    }
    std::vector<std::string> said;
};

// A statement that fails when it is prepared, and one that fails at its first fetch.
constexpr const char* kNoTable = "SELECT name FROM nosuch";
// The argument is the smallest 64-bit integer, whose absolute value does not fit in 64 bits. The
// statement prepares well, and SQLite's abs fails with an overflow only when the row is computed.
constexpr const char* kFailsAtFetch = "SELECT abs(-9223372036854775807 - 1)";

// saidTimes is the number of reports expected once read has returned, when the results and cursors
// local to it are already destroyed.
struct ReadCase {
    const char* what;
    std::function<void(Transaction&, Value&)> read;
    int saidTimes;
};

TEST_F(ReadRule, AFailureIsSaidOnlyWhenNobodyLookedAtIt) {
    const ReadCase cases[] = {
        {"dropped", [](Transaction& t, Value& v) { (void)t.selectInto(kNoTable, {&v}); }, 1},
        {"handed to the report", [](Transaction& t, Value& v) { t.selectInto(kNoTable, {&v}).orSay(); }, 1},
        {"code compared", [](Transaction& t, Value& v) { (void)(t.selectInto(kNoTable, {&v}) == kError); },
         0},
        {"code kept",
         [](Transaction& t, Value& v) { [[maybe_unused]] int rc = t.selectInto(kNoTable, {&v}); }, 0},
        {"failed() asked", [](Transaction& t, Value& v) { (void)t.selectInto(kNoTable, {&v}).failed(); }, 0},
        {"a read that finds nothing",
         [](Transaction& t, Value& v) { (void)t.selectInto("SELECT name FROM unit WHERE 1 = 0", {&v}); }, 0},
        {"a read that finds its row",
         [](Transaction& t, Value& v) { t.selectInto("SELECT name FROM unit", {&v}).orSay(); }, 0},
        {"a failing fetch into a target",
         [](Transaction& t, Value& v) { (void)t.selectInto(kFailsAtFetch, {&v}); }, 1},
        {"cursor dropped", [](Transaction& t, Value&) { (void)t.open(kNoTable); }, 1},
        {"cursor tested", [](Transaction& t, Value&) { (void)static_cast<bool>(t.open(kNoTable)); }, 0},
        {"cursor handed to the report", [](Transaction& t, Value&) { (void)t.open(kNoTable).orSay(); }, 1},
        {"fetch failure not looked at",
         [](Transaction& t, Value&) {
             auto rows = t.open(kFailsAtFetch);
             std::vector<Value> row;
             // This test answers for the open, which succeeds, and comparing the fetch code with
             // kOk does not count as looking either, so one report is due when rows goes out of
             // scope.
             if (rows)
                 while (rows->fetch(row) == kOk) {
                 }
         },
         1},
        {"fetch failure looked at",
         [](Transaction& t, Value&) {
             auto rows = t.open(kFailsAtFetch);
             std::vector<Value> row;
             // Asking rows for its error text is what marks the failure as looked at; the loop in
             // the case before compares the fetch code too and is still reported.
             if (rows && rows->fetch(row) == kError) (void)rows.errorText();
         },
         0},
        {"fetch failure asked by failed()",
         [](Transaction& t, Value&) {
             auto rows = t.open(kFailsAtFetch);
             std::vector<Value> row;
             while (rows && rows->fetch(row) == kOk) {
             }
             (void)rows.failed();
         },
         0},
        {"rows moved on, said once",
         [](Transaction& t, Value&) {
             // Both a and b are destroyed here, yet one report is expected: the move hands the
             // duty to report over to b and leaves a with nothing to say.
             Rows a = t.open(kNoTable);
             Rows b = std::move(a);
         },
         1},
    };
    for (const ReadCase& c : cases) {
        said.clear();
        Value target("unchanged");
        c.read(tr, target);
        EXPECT_EQ(static_cast<int>(said.size()), c.saidTimes) << c.what;
        for (const std::string& reason : said) EXPECT_FALSE(reason.empty()) << c.what;
        // Only reported failures are held to an unchanged target, since a read that finds its row
        // has to change it. Cases whose name begins with "cursor" are left out, as they are given
        // no target.
        if (c.saidTimes > 0 && std::string(c.what).rfind("cursor", 0) != 0)
            EXPECT_EQ(target.toString(), "unchanged") << c.what;
    }
}

TEST_F(ReadRule, AFailedRetrievalIsSaidThroughTheSameReport) {
    dw::DataStore ds;
    // The definition is accepted although its table does not exist; the failure comes only when
    // retrieve runs the select.
    ASSERT_EQ(ds.setDefinition(dw::DataObject::fromYaml("style: grid\nselect: SELECT name FROM nosuch\n"
                                                        "columns:\n  - {name: name, type: char(20)}\n",
                                                        "d_t.yaml", "d_t")),
              1);
    ds.setTransObject(tr);
    EXPECT_EQ(ds.retrieve(), -1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("nosuch"), std::string::npos) << said[0];
}

}  // namespace
