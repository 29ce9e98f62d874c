// The achievement query's retrieval on a PostgreSQL server through ODBC beside the same on the
// embedded file: the same records (five data years) in both, a range of three data years
// retrieved into the result list (every row marked) through the query window, the two in turn.
// The server is the one bench/server.h names.
//
//   bench_server_query_bench [records]
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/peak.h"
#include "bench/query_setup.h"
#include "bench/server.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::fail;
using bench::ms;
using rt::Value;

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 20000;
    if (bench::ServerDb::baseConnect().empty()) {
        std::printf("no server named (VORN_BENCH_SERVER, or the test cluster in build/pg)\n");
        return 0;
    }
    sqlite3* db = bench::queryDatabase("vorn11-server-query-bench", n);
    sqlite3_close(db);
    rt::App& a = rt::app();
    const std::string file = a.appFolder + "vorn11.db";

    // The same records on the server, copied row by row in one unit of work.
    bench::ServerDb server("vorn_query_bench");
    rt::db::Transaction onServer;
    server.connectFresh(onServer);
    {
        std::string error;
        auto source = rt::db::openSqlite(file, false, error);
        if (!source) fail(error);
        for (const char* table : {"gljg", "vorn"}) {
            rt::db::Outcome o;
            auto cur = source->query(std::string("SELECT * FROM ") + table, rt::db::Params{}, o);
            if (!cur) fail(o.errorText);
            std::string sql = std::string("INSERT INTO ") + table + " VALUES (";
            for (int c = 0; c < cur->columnCount(); ++c) sql += c ? ", ?" : "?";
            sql += ")";
            onServer.begin();
            std::vector<Value> row;
            while (cur->fetch(row) == rt::db::kOk)
                if (onServer.execute(sql, rt::db::Params(row.begin(), row.end())) != 0)
                    fail(onServer.SQLErrText);
            if (onServer.commit() != 0) fail(onServer.SQLErrText);
        }
    }
    onServer.disconnect();

    rt::ui::ScriptedUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    const long perYear = n / 5;
    // The query window on the program's connection, opened on the file or on the server.
    auto retrieve = [&](bool onTheServer, long& peak) {
        std::string error;
        a.sqlca.disconnect();
        a.sqlca.attach(onTheServer ? rt::db::openOdbc(server.connectString(), error)
                                   : rt::db::openSqlite(file, false, error));
        if (!a.sqlca.connected()) fail(error);
        a.sqlca.AutoCommit = true;
        query::w_query* w = &bench::openQuery();
        bench::resetPeak();
        const long before = bench::memoryKb("VmRSS:");
        auto t0 = Clock::now();
        rt::ui::runScript([&] {
            bench::chooseYears(*w, "2002", "2004");
            w->cb_find->userClick();
        });
        auto t1 = Clock::now();
        peak = std::max(peak, bench::memoryKb("VmHWM:") - before);
        if (w->dw_1.rowCount() != 3 * perYear)
            fail("the retrieval did not list the range: " + w->sle_1.text());
        rt::ui::closeAll();
        return ms(t0, t1);
    };
    std::vector<double> fileRuns, serverRuns;
    long filePeak = 0, serverPeak = 0;
    for (int run = 0; run < 5; ++run) {
        fileRuns.push_back(retrieve(false, filePeak));
        serverRuns.push_back(retrieve(true, serverPeak));
    }
    a.sqlca.disconnect();
    const double f = bench::median(fileRuns), s = bench::median(serverRuns);
    std::printf("records %ld, in the range %ld, median of 5 runs, the two in turn\n", n, 3 * perYear);
    std::printf("retrieve 3 years on the file            %8.1f ms, peak %.1f MB\n", f, filePeak / 1024.0);
    std::printf("retrieve 3 years on PostgreSQL (ODBC)   %8.1f ms, peak %.1f MB\n", s, serverPeak / 1024.0);
    std::printf("ratio server / file                     %8.2f\n", s / f);
    return 0;
}
