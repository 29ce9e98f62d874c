/*
 * Turns query results into plain text or a number that a test can compare, and captures a genuine
 * SQLite rollback journal. The two query helpers work on the caller's transaction and leave its
 * state to the caller; the journal helper makes a database of its own, stops halfway through a
 * write to copy the journal, and removes the database again.
 */
#include "tests/support/db_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vorn::test {

std::vector<std::string> queryRows(rt::db::Transaction& t, const std::string& sql, const rt::db::Params& p,
                                   const std::string& sep, const std::string& null) {
    std::vector<std::string> out;
    auto c = t.open(sql, p);
    // A query that does not open yields an empty list plus a non-fatal failure, so the caller's
    // next comparison still runs.
    if (!c) {
        ADD_FAILURE() << sql << ": " << t.SQLErrText;
        return out;
    }
    std::vector<rt::Value> row;
    while (c->fetch(row) == rt::db::kOk) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) line += sep;
            line += row[i].isNull() ? null : row[i].toString();
        }
        out.push_back(line);
    }
    return out;
}

long countRows(rt::db::Transaction& t, const std::string& table, const std::string& where) {
    rt::Value n(-1LL);
    if (t.selectInto("SELECT count(*) FROM " + table + (where.empty() ? "" : " WHERE " + where), {&n}) ==
        rt::db::kError)
        return -1;
    return static_cast<long>(n.toInteger());
}

std::string hotJournal(const std::string& scratch) {
    const std::string db = scratch + "/other.db";
    std::string error, bytes;
    {
        auto b = rt::db::openSqlite(db, true, error);
        EXPECT_TRUE(b) << error;
        if (!b) return {};
        b->execute("CREATE TABLE gljg (unit_code text, unit_name text)", rt::db::Params{});
        // Fifty names of 900 bytes make about 45,000 bytes, so the update touches many pages and
        // the journal grows well past the 4096 bytes checked below.
        for (int i = 0; i < 50; ++i)
            b->execute("INSERT INTO gljg VALUES (?, ?)",
                       rt::db::Params{rt::Value("X" + std::to_string(i)), rt::Value(std::string(900, 'x'))});
        // A cache of one page spills every change: the journal is on the disk, whole.
        b->execute("PRAGMA cache_size=1", rt::db::Params{});
        b->begin();
        b->execute("UPDATE gljg SET unit_name = 'changed'", rt::db::Params{});
        // Copied while the transaction is open, for the rollback ends the journal's life.
        std::ifstream f(db + "-journal", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), {});
        b->rollback();
    }
    std::remove(db.c_str());
    EXPECT_GT(bytes.size(), 4096u) << "no journal";
    return bytes;
}

}  // namespace vorn::test
