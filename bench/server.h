// A database of its own on a PostgreSQL server for a benchmark beside the file: the connect
// string to the server's "postgres" database comes from VORN_BENCH_SERVER, or from the test
// cluster's state folder (tests/server/pg-cluster start build/pg).
#pragma once

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/common.h"
#include "maintenance/database.h"
#include "runtime/db/connection.h"

namespace bench {

class ServerDb {
public:
    // "" when no server is named.
    static std::string baseConnect() {
        if (const char* e = std::getenv("VORN_BENCH_SERVER"); e && *e) return e;
        std::ifstream in(std::string(VORN_BENCH_BUILD) + "/pg/connect");
        std::string line;
        std::getline(in, line);
        return line;
    }
    explicit ServerDb(std::string name) : base_(baseConnect()), name_(std::move(name)) {
        std::string error;
        admin_ = rt::db::openOdbc(base_, error);
        if (!admin_) fail("no server: " + error);
    }
    ~ServerDb() { drop(); }
    // A new empty database, then the shared connection on it with the schema and the starter
    // data made as the first start makes them.
    void connectFresh(rt::db::Transaction& sqlca) {
        sqlca.disconnect();
        drop();
        if (admin_
                ->execute("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'",
                          rt::db::Params{})
                .code != 0)
            fail("the server made no database");
        std::string error;
        auto b = rt::db::openOdbc(connectString(), error);
        if (!b) fail(error);
        sqlca.attach(std::move(b));
        sqlca.AutoCommit = true;
        if (!maintenance::populateDatabase(sqlca, &error)) fail(error);
    }

    // The rows of `tables` of the database file `file` in place of the server's (its database
    // made by connectFresh), in statements of many rows and one unit of work, then analysed as
    // the server's autovacuum would have done with data of years.
    void copyFrom(const std::string& file, const std::vector<std::string>& tables) const {
        std::string error;
        auto source = rt::db::openSqlite(file, false, error);
        if (!source) fail(error);
        rt::db::Transaction server;
        server.attach(rt::db::openOdbc(connectString(), error));
        if (!server.connected()) fail(error);
        server.AutoCommit = true;
        if (server.begin() != 0) fail(server.SQLErrText);
        for (const std::string& table : tables) {
            if (server.execute("DELETE FROM " + table) == rt::db::kError)
                fail(table + ": " + server.SQLErrText);
            rt::db::Outcome o;
            auto cur = source->query("SELECT * FROM " + table, rt::db::Params{}, o);
            if (!cur) fail(o.errorText);
            std::vector<std::string> columns;
            for (int c = 0; c < cur->columnCount(); ++c) columns.push_back(cur->columnName(c));
            std::vector<rt::Value> row;
            rt::db::Params values;
            auto flush = [&] {
                if (!values.empty() && server.insertRows(table, columns, values) == rt::db::kError)
                    fail(table + ": " + server.SQLErrText);
                values.clear();
            };
            while (cur->fetch(row) == rt::db::kOk) {
                values.insert(values.end(), row.begin(), row.end());
                if (values.size() >= 100000) flush();
            }
            flush();
        }
        if (server.commit() != 0) fail(server.SQLErrText);
        if (server.execute("ANALYZE") == rt::db::kError) fail(server.SQLErrText);
    }

    std::string connectString() const {
        std::string cs = base_;
        return cs.replace(cs.find("DATABASE=postgres;"), 18, "DATABASE=" + name_ + ";");
    }

private:
    void drop() { admin_->execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", rt::db::Params{}); }
    std::string base_, name_;
    std::unique_ptr<rt::db::Backend> admin_;
};

// The file written as the program writes it, synced at every commit; with VORN_BENCH_FILE_SYNC=OFF
// unsynced, beside a server that does not sync either (the test cluster's fsync=off).
inline void fileSyncAsAsked(rt::db::Transaction& sqlca) {
    const char* e = std::getenv("VORN_BENCH_FILE_SYNC");
    if (e && std::string(e) == "OFF" && sqlca.execute("PRAGMA synchronous=OFF") == rt::db::kError)
        fail(sqlca.SQLErrText);
}

// How the connection's writes reach the disk, said beside the times: the server's fsync and
// synchronous_commit, or the file's synchronous.
inline std::string syncing(rt::db::Transaction& sqlca) {
    rt::Value a, b;
    if (sqlca.dialect() == rt::db::Dialect::PostgreSQL) {
        if (sqlca.selectInto("SELECT current_setting('fsync'), current_setting('synchronous_commit')", {&a, &b}) ==
            rt::db::kError)
            fail(sqlca.SQLErrText);
        return "server fsync " + a.toString() + ", synchronous_commit " + b.toString();
    }
    if (sqlca.selectInto("PRAGMA synchronous", {&a}) == rt::db::kError) fail(sqlca.SQLErrText);
    static const char* const modes[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    return std::string("file synchronous ") + modes[std::clamp<long long>(a.toInteger(), 0, 3)];
}

// The program's connection, on the server's database when `server` is given, else on the file.
inline void reconnect(rt::db::Transaction& sqlca, const ServerDb* server, const std::string& file) {
    std::string error;
    sqlca.disconnect();
    sqlca.attach(server ? rt::db::openOdbc(server->connectString(), error)
                        : rt::db::openSqlite(file, false, error));
    if (!sqlca.connected()) fail(error);
    sqlca.AutoCommit = true;
    if (!server) fileSyncAsAsked(sqlca);
}

}  // namespace bench
