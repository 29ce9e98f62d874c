// Shared pieces of the record workspace tests: a fresh application folder with the whole
// schema, the scripted Ui and small readers of the tables.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app.h"
#include "runtime/db/connection.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace recordstest {

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

struct SchemaFirst {
    SchemaFirst();
};

class DbTest : public ::testing::Test, private SchemaFirst {
protected:
    void exec(const std::string& sql, const rt::db::Params& p = {});
    long count(const std::string& sql, const rt::db::Params& p = {});
    // Every row of a query as texts joined by "|" (null as "~").
    std::vector<std::string> rows(const std::string& sql, const rt::db::Params& p = {});
    // Inserts a record of vorn.
    void record(const std::string& item_4, const std::string& dqdm, const std::string& kind,
                const std::string& name = "成果");
    vorn::test::AppFolder folder;
};

class WindowTest : public DbTest {
protected:
    vorn::test::TestUi ui;
};

}  // namespace recordstest
