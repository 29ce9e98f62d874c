// A database of its own on a PostgreSQL server for a benchmark beside the file: the connect
// string to the server's "postgres" database comes from VORN_BENCH_SERVER, or from the test
// cluster's state folder (tests/server/pg-cluster start build/pg).
#pragma once

#include <fstream>
#include <memory>
#include <string>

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

    std::string connectString() const {
        std::string cs = base_;
        return cs.replace(cs.find("DATABASE=postgres;"), 18, "DATABASE=" + name_ + ";");
    }

private:
    void drop() { admin_->execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", rt::db::Params{}); }
    std::string base_, name_;
    std::unique_ptr<rt::db::Backend> admin_;
};

// The program's connection, on the server's database when `server` is given, else on the file.
inline void reconnect(rt::db::Transaction& sqlca, const ServerDb* server, const std::string& file) {
    std::string error;
    sqlca.disconnect();
    sqlca.attach(server ? rt::db::openOdbc(server->connectString(), error)
                        : rt::db::openSqlite(file, false, error));
    if (!sqlca.connected()) fail(error);
    sqlca.AutoCommit = true;
}

}  // namespace bench
