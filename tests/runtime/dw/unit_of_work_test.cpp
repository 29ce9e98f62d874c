// A unit of work: its DataWindows' rows stay changed until its COMMIT, so a failed unit can be
// saved again, and a resetting update inside a unit of the caller's is refused.
#include "runtime/dw/unit_of_work.h"

#include "runtime/db/sqltext.h"
#include "tests/runtime/dw/dw_fixture.h"

using namespace rt::dw;
using rt::Value;

namespace {

class UnitOfWorkTest : public dwtest::DwTest {
protected:
    void SetUp() override {
        DwTest::SetUp();
        for (DataWindow* d : {&dw, &other}) {
            ASSERT_EQ(d->setDataObject("d_test_items"), 1);
            d->setTransObject(tr);
        }
        ASSERT_EQ(dw.retrieve("2020%"), 3);
        ASSERT_EQ(other.retrieve("2021%"), 1);
    }
    // Two DataWindows changed: a deletion and an edit in one, an edit in the other.
    void change() {
        dw.deleteRow(1);
        dw.setItem(1, "name", Value("改乙"));
        other.setItem(1, "name", Value("改他"));
    }
    DataWindow dw, other;
};

// A failure anywhere in the unit, or of its COMMIT, leaves the database and both DataWindows'
// changes as they were; with the cause gone the same unit stores them and marks them saved.
TEST_F(UnitOfWorkTest, AFailedUnitIsSavedAgain) {
    const std::string before = table();
    struct Case {
        const char* what;
        std::function<void()> cause, remove;
        std::function<bool(UnitOfWork&)> after;  // steps after the two updates
    } cases[] = {
        {"a statement after the updates", [] {}, [] {},
         [](UnitOfWork& u) { return u.execute("INSERT INTO nowhere VALUES (1)"); }},
        {"a rule of the database",
         [&] {
             exec(
                 "CREATE TRIGGER no BEFORE UPDATE ON items WHEN NEW.name = '改他' BEGIN SELECT RAISE(ABORT, "
                 "'refused'); END");
         },
         [&] { exec("DROP TRIGGER no"); }, [](UnitOfWork&) { return true; }},
        {"a step of the caller's", [] {}, [] {}, [](UnitOfWork& u) { return u.check(false, "不行"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        change();
        c.cause();
        {
            UnitOfWork u(tr);
            u.update(dw);
            u.update(other);
            c.after(u);
            EXPECT_FALSE(u.commit());
            EXPECT_FALSE(u.reason().empty());
        }
        EXPECT_FALSE(tr.inTransaction());
        EXPECT_EQ(table(), before);
        EXPECT_EQ(dw.deletedCount(), 1);
        EXPECT_EQ(dw.modifiedCount(), 1);
        EXPECT_EQ(other.modifiedCount(), 1);
        c.remove();
        UnitOfWork again(tr);
        EXPECT_TRUE(again.update(dw));
        EXPECT_TRUE(again.update(other));
        ASSERT_TRUE(again.commit()) << again.reason();
        EXPECT_EQ(table(), "2020A/2/改乙/20\n2020A/5/丙五/null\n2021B/1/改他/1\n");
        EXPECT_EQ(dw.deletedCount() + dw.modifiedCount() + other.modifiedCount(), 0);
        // Back to the rows as they were, for the next case.
        exec("DELETE FROM items");
        exec("INSERT INTO items VALUES ('2020A', 1, '甲一', 10.5, '2020-01-02', 'A', '0')");
        exec("INSERT INTO items VALUES ('2020A', 2, '乙二', 20, '2020-02-03', 'B', '1')");
        exec("INSERT INTO items VALUES ('2020A', 5, '丙五', NULL, NULL, 'A', '0')");
        exec("INSERT INTO items VALUES ('2021B', 1, 'other', 1, '2021-01-01', 'B', '0')");
        ASSERT_EQ(dw.retrieve("2020%"), 3);
        ASSERT_EQ(other.retrieve("2021%"), 1);
    }
}

// The first word of each statement a connection is sent, as a server is sent each one.
class Recording : public rt::db::Backend {
public:
    Recording(std::unique_ptr<rt::db::Backend> inner, std::vector<std::string>& sent)
        : inner_(std::move(inner)), sent_(sent) {}
    rt::db::Outcome execute(const std::string& sql, const rt::db::Params& p) override {
        return note(sql), inner_->execute(sql, p);
    }
    rt::db::Outcome execute(const std::string& sql, const rt::db::NamedParams& p) override {
        return note(sql), inner_->execute(sql, p);
    }
    std::unique_ptr<rt::db::Cursor> query(const std::string& sql, const rt::db::Params& p,
                                          rt::db::Outcome& o) override {
        return note(sql), inner_->query(sql, p, o);
    }
    std::unique_ptr<rt::db::Cursor> query(const std::string& sql, const rt::db::NamedParams& p,
                                          rt::db::Outcome& o) override {
        return note(sql), inner_->query(sql, p, o);
    }
    bool inTransaction() const override { return inner_->inTransaction(); }
    std::string dbmsName() const override { return inner_->dbmsName(); }
    rt::db::Outcome begin() override { return note("BEGIN"), inner_->begin(); }
    rt::db::Outcome commit() override { return note("COMMIT"), inner_->commit(); }
    rt::db::Outcome rollback() override { return note("ROLLBACK"), inner_->rollback(); }

private:
    void note(const std::string& sql) { sent_.push_back(rt::db::sqltext::leadingKeyword(sql)); }
    std::unique_ptr<rt::db::Backend> inner_;
    std::vector<std::string>& sent_;
};

// The unit's updates are part of it: a failure fails the unit, which rolls back whole, so they
// set no savepoint of their own (on a server two round trips a save more).
TEST_F(UnitOfWorkTest, ItsUpdatesSetNoSavepointOfTheirOwn) {
    std::vector<std::string> sent;
    std::string error;
    auto file = rt::db::openSqlite(folder + "t.db", false, error);
    ASSERT_TRUE(file) << error;
    tr.attach(std::make_unique<Recording>(std::move(file), sent));
    change();
    UnitOfWork u(tr);
    EXPECT_TRUE(u.update(dw));
    EXPECT_TRUE(u.update(other));
    ASSERT_TRUE(u.commit()) << u.reason();
    EXPECT_EQ(sent, (std::vector<std::string>{"BEGIN", "DELETE", "UPDATE", "UPDATE", "COMMIT"}));
    EXPECT_EQ(table(), "2020A/2/改乙/20\n2020A/5/丙五/null\n2021B/1/改他/1\n");
    tr.disconnect();  // before `sent` goes
}

// A unit that ends without its COMMIT is rolled back; the rows stay changed.
TEST_F(UnitOfWorkTest, AUnitLeftUncommittedIsRolledBack) {
    const std::string before = table();
    change();
    {
        UnitOfWork u(tr);
        EXPECT_TRUE(u.update(dw));
        EXPECT_TRUE(tr.inTransaction());
    }
    EXPECT_FALSE(tr.inTransaction());
    EXPECT_EQ(table(), before);
    EXPECT_EQ(dw.deletedCount(), 1);
}

// An update that would mark its rows saved before the caller's COMMIT is refused and writes
// nothing; one that keeps them changed goes in, and on its own it commits and marks them saved.
TEST_F(UnitOfWorkTest, AnUpdateMarksItsRowsSavedOnlyWhenItCommitsItself) {
    const std::string before = table();
    change();
    // Outside a unit an update commits on its own: one that kept its flags is refused.
    EXPECT_EQ(dw.update(true, false), -1);
    EXPECT_FALSE(dw.lastError().empty());
    EXPECT_EQ(table(), before);
    ASSERT_EQ(tr.begin(), 0);
    EXPECT_EQ(dw.update(), -1);
    EXPECT_FALSE(dw.lastError().empty());
    EXPECT_TRUE(tr.inTransaction());
    EXPECT_EQ(dw.update(true, false), 1) << dw.lastError();
    EXPECT_EQ(dw.deletedCount(), 1);
    // Nor are the rows marked saved by hand before the COMMIT.
    EXPECT_EQ(dw.resetUpdate(), -1);
    EXPECT_FALSE(dw.lastError().empty());
    EXPECT_EQ(dw.deletedCount(), 1);
    EXPECT_EQ(dw.modifiedCount(), 1);
    ASSERT_EQ(tr.rollback(), 0);
    EXPECT_EQ(table(), before);
    EXPECT_EQ(dw.update(), 1) << dw.lastError();
    EXPECT_EQ(dw.deletedCount() + dw.modifiedCount(), 0);
    EXPECT_FALSE(tr.inTransaction());
}

}  // namespace
