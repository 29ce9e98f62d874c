// The record workspace tests: a fresh application folder with the whole schema, the scripted
// Ui and small readers of the tables.
#pragma once

#include <string>
#include <vector>

#include "tests/support/db_rows.h"
#include "tests/support/testui.h"

namespace recordstest {

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

class DbTest : public vorn::test::FolderTest {
protected:
    explicit DbTest(vorn::test::AppFolder::Options o = {.database = vorn::test::Database::Schema})
        : FolderTest(std::move(o)) {}
    static long count(const std::string& sql, const rt::db::Params& p = {}) {
        return static_cast<long>(value(sql, p).toInteger());
    }
    // Every row of a query as texts joined by "|" (null as "~").
    static std::vector<std::string> rows(const std::string& sql, const rt::db::Params& p = {}) {
        return vorn::test::queryRows(sqlca(), sql, p, "|", "~");
    }
    // Inserts a record of vorn.
    static void record(const std::string& item_4, const std::string& dqdm, const std::string& kind,
                       const std::string& name = "成果") {
        exec("INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3) VALUES (?, ?, ?, ?)",
             {rt::Value(item_4), rt::Value(dqdm), rt::Value(kind), rt::Value(name)});
    }
};

class WindowTest : public DbTest {
protected:
    using DbTest::DbTest;
    vorn::test::TestUi ui;
};

}  // namespace recordstest
