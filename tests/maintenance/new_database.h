// A new database made by the maintenance module in a folder of its own, open read-only.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "maintenance/database.h"

namespace maintest {

namespace fs = std::filesystem;
using maintenance::createDatabase;

// Queries go through the SQLite C API and not through rt::db, so the checks do not rest on the
// runtime's own database layer.
class NewDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vorn_schema_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // createDatabase refuses an existing file, so a leftover one would fail the test.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "vorn11.db").string();
        std::string err;
        ASSERT_TRUE(createDatabase(path_, &err)) << err;
        ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    void TearDown() override {
        // db_ is still null when SetUp stopped at createDatabase, as TearDown runs in that case
        // too.
        if (db_) sqlite3_close(db_);
        fs::remove_all(dir_);
    }
    // Rows of a query, each row its columns as text ("" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> r;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        // When the statement cannot be prepared, st stays null: the failure is recorded and the
        // result is empty.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                auto t = sqlite3_column_text(st, i);
                // The text belongs to SQLite and is valid only until the next step, so it is
                // copied into the row.
                row.push_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            r.push_back(row);
        }
        // An unfinalized statement would keep sqlite3_close from closing the connection; a null
        // one is accepted here.
        sqlite3_finalize(st);
        return r;
    }
    fs::path dir_;
    std::string path_;
    sqlite3* db_ = nullptr;
};

}  // namespace maintest
