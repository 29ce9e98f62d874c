// A temporary folder with a small SQLite database and a transaction connected to it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/db/connection.h"
#include "tests/support/files.h"

namespace dbtest {

inline std::string makeTempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorn_db_XXXXXX").string();
    char* p = mkdtemp(tmpl.data());
    return p ? std::string(p) + "/" : std::string();
}

// Creates `file` in `folder` with the table the tests use.
inline void createDatabase(const std::string& path) {
    std::string err;
    auto b = rt::db::openSqlite(path, true, err);
    ASSERT_TRUE(b) << err;
    auto o = b->execute(
        "CREATE TABLE unit (code char(6) PRIMARY KEY, name varchar(60), amount numeric(12,2), born date);"
        "INSERT INTO unit VALUES ('000001', '北京大学', 10.5, '1998-05-04');"
        "INSERT INTO unit VALUES ('000002', '清华大学', 20, NULL);",
        rt::db::Params{});
    ASSERT_EQ(o.code, 0) << o.errorText;
}

// The lines of the source `text` at `path` that `pattern` finds, as "path:line"; none in the
// connection's own files and in the tests.
inline std::vector<std::string> linesOutsideTheConnection(const std::string& path, const std::string& text,
                                                          const std::regex& pattern) {
    std::vector<std::string> hits;
    if (path.starts_with("runtime/db/") || path.starts_with("tests/")) return hits;
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (std::regex_search(line, pattern)) hits.push_back(path + ":" + std::to_string(n));
    return hits;
}

// Those lines of every source of the tree at `root`, one a line.
inline std::string treeLinesOutsideTheConnection(const std::string& root, const std::regex& pattern) {
    std::string listed;
    vorn::test::forEachSource(root, [&](const std::string& path, const std::string& text) {
        for (const auto& h : linesOutsideTheConnection(path, text, pattern)) listed += h + "\n";
    });
    return listed;
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeTempFolder();
        ASSERT_FALSE(folder.empty());
        createDatabase(folder + "t.db");
        tr.DBMS = "SQLite";
        tr.Database = "t.db";
        tr.baseFolder = folder;
        tr.AutoCommit = true;
        ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText;
    }
    void TearDown() override {
        if (tr.connected()) tr.disconnect();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    long count(const std::string& where = "1=1") {
        rt::Value n;
        tr.selectInto("SELECT count(*) FROM unit WHERE " + where, {&n});
        return static_cast<long>(n.toInteger());
    }

    std::string folder;
    rt::db::Transaction tr;
};

}  // namespace dbtest
