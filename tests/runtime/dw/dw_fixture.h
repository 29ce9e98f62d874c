// A SQLite database with the tables of the sample data objects, and the library loaded from
// tests/data/dataobjects.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/db/connection.h"
#include "runtime/dw/datawindow.h"
#include "tests/support/test_data.h"

namespace dwtest {

// Gives each test its own SQLite file in a new temporary folder, filled with the same few rows.
// The object library is loaded once per suite, before the first SetUp. SetUp then opens the
// database, hands it to the transaction and creates the tables through exec; TearDown disconnects
// and deletes the folder. Tests work through the shared transaction and can read the items table
// back as text with table().
inline const std::string kDataObjects = std::string(VORN_TEST_DATA) + "/dataobjects/";

class DwTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto errors = rt::dw::loadLibrary(kDataObjects);
        ASSERT_TRUE(errors.empty()) << errors.front();
    }

    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dw_test_XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside tmpl, so folder can be taken from it only afterwards.
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        folder = tmpl + "/";
        std::string err;
        auto b = rt::db::openSqlite(folder + "t.db", true, err);
        ASSERT_TRUE(b) << err;
        // The opened database is moved into the transaction, so b must not be used after this.
        tr.attach(std::move(b));
        tr.AutoCommit = true;
        exec(
            "CREATE TABLE items (reg_no char(10), seq integer, name char(8), amount numeric(12,2), made date,"
            " kind char(1), flag char(1), PRIMARY KEY (reg_no, seq))");
        exec("CREATE TABLE kinds (code char(1) PRIMARY KEY, title varchar(20))");
        exec("INSERT INTO items VALUES ('2020A', 1, '甲一', 10.5, '2020-01-02', 'A', '0')");
        exec("INSERT INTO items VALUES ('2020A', 2, '乙二', 20, '2020-02-03', 'B', '1')");
        // Supplies the null amount and date, and a gap in the numbering from 2 to 5.
        exec("INSERT INTO items VALUES ('2020A', 5, '丙五', NULL, NULL, 'A', '0')");
        exec("INSERT INTO items VALUES ('2021B', 1, 'other', 1, '2021-01-01', 'B', '0')");
        exec("INSERT INTO kinds VALUES ('A', '甲类')");
        exec("INSERT INTO kinds VALUES ('B', '乙类')");
    }

    void TearDown() override {
        // Comes before the removal so that the database is closed when its file is deleted.
        tr.disconnect();
        std::error_code ec;
        // With an error code passed in, a failed removal does not throw out of the teardown.
        std::filesystem::remove_all(folder, ec);
    }

    // ASSERT_EQ needs a void function and leaves only this one: after a failed statement the
    // caller runs on, with the failure recorded.
    void exec(const std::string& sql) { ASSERT_EQ(tr.execute(sql), 0) << sql << ": " << tr.SQLErrText; }

    // The table's rows as "reg_no/seq/name/amount" lines in key order.
    std::string table(const std::string& where = "1=1") {
        auto c =
            tr.open("SELECT reg_no, seq, name, amount FROM items WHERE " + where + " ORDER BY reg_no, seq");
        std::string out;
        std::vector<rt::Value> r;
        // If the query could not be opened, the loop is skipped and the result is an empty text.
        while (c && c->fetch(r) == 0) {
            out += r[0].toString() + "/" + r[1].toString() + "/" + r[2].toString() + "/" +
                   (r[3].isNull() ? "null" : r[3].toString()) + "\n";
        }
        return out;
    }

    std::string folder;
    rt::db::Transaction tr;
};

}  // namespace dwtest
