/*
 * Registers the step that creates the schema in a test database and gives the tests small SQL
 * helpers, all working on the shared sqlca() connection; exec and rows add its error text to a
 * failure.
 */
#include "tests/records/records_fixture.h"

#include "maintenance/database.h"

namespace recordstest {

SchemaFirst::SchemaFirst() {
    vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
        std::string error;
        t.backend()->begin();
        // A failed assertion returns from the lambda at once, so the commit below is not reached.
        ASSERT_TRUE(maintenance::createSchema(*t.backend(), error)) << error;
        t.backend()->commit();
    });
}

void DbTest::exec(const std::string& sql, const rt::db::Params& p) {
    ASSERT_GE(sqlca().execute(sql, p), 0) << sql << ": " << sqlca().SQLErrText;
}

long DbTest::count(const std::string& sql, const rt::db::Params& p) {
    rt::Value n;
    sqlca().selectInto(sql, p, {&n});
    return static_cast<long>(n.toInteger());
}

std::vector<std::string> DbTest::rows(const std::string& sql, const rt::db::Params& p) {
    std::vector<std::string> out;
    auto c = sqlca().open(sql, p);
    EXPECT_TRUE(c) << sql << ": " << sqlca().SQLErrText;
    // EXPECT_TRUE records the failure but goes on, so this return keeps the loop below from using
    // a cursor that did not open.
    if (!c) return out;
    std::vector<rt::Value> row;
    while (c->fetch(row) == 0) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            // A row of 1, null and x becomes "1|~|x".
            if (i) line += "|";
            line += row[i].isNull() ? "~" : row[i].toString();
        }
        out.push_back(line);
    }
    return out;
}

void DbTest::record(const std::string& item_4, const std::string& dqdm, const std::string& kind,
                    const std::string& name) {
    exec("INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3) VALUES (?, ?, ?, ?)",
         {rt::Value(item_4), rt::Value(dqdm), rt::Value(kind), rt::Value(name)});
}

}  // namespace recordstest
