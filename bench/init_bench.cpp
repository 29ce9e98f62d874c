// The initialisation (w_ini: the password typed, the question answered) of a database of ten
// data years, on the embedded file and on a PostgreSQL server through ODBC in turn, beside the
// same statements done the plain way on the file (bare sqlite3: the drops, the creations and the
// emptying in one transaction). Each record has five completing persons, three completing units,
// two patents, an award and an export row; the tables the initialisation empties hold a unit
// table, its experts, a query's results and award records. Every run initialises a copy of the
// same filled database. The server is the one bench/server.h names; without one the file's
// figures alone.
//
//   bench_init_bench [records]
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/installation.h"
#include "bench/peak.h"
#include "bench/server.h"
#include "maintenance/password.h"
#include "maintenance/schema.h"
#include "maintenance/w_ini.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::fail;
using rt::Value;

namespace {

constexpr int kRuns = 3;
constexpr int kYears = 10;
const char* const kPassword = "chushihua";

// The records, their child rows and the derived tables, by statements over a series of numbers.
void fill(sqlite3* db, long n) {
    const std::string series = "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < " +
                               std::to_string(n - 1) + ") ";
    const std::string perYear = std::to_string(n / kYears);
    const std::string number = "printf('%04d%06d', 2001 + i / " + perYear + ", i % " + perYear + " + 1)";
    bench::exec(db, "BEGIN");
    bench::exec(db, series +
                        "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_120, item_3, item_9, item_1, "
                        "item_37, item_21, item_32) SELECT " +
                        number + ", '310', i % 3 + 1, 'L' || " + number +
                        ", '成果名称' || i, '第一完成单位' || (i % 4000), '1', '地址', '2', '1' FROM s");
    auto children = [&](const std::string& table, const std::string& columns, const std::string& values,
                        int each) {
        bench::exec(db, "WITH RECURSIVE j(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM j WHERE k < " +
                            std::to_string(each) + ") INSERT INTO " + table + " (item_4, item_dqdm, " +
                            columns + ") SELECT v.item_4, v.item_dqdm, " + values + " FROM vorn v, j");
    };
    children("cgwcr", "item_187, item_180", "k, '完成人' || k", 5);
    children("cgwcdw", "item_176, item_170", "k, '完成单位' || k", 3);
    children("zlqk", "item_no, patent_no", "k, 'ZL' || v.item_4 || k", 2);
    children("hjqk", "item_no", "k", 1);
    bench::exec(db,
                "INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) SELECT '1', substr(item_4, 1, 4), item_4, "
                "item_dqdm FROM vorn");
    bench::exec(db,
                series +
                    "INSERT INTO unit (unitcode, unitlevel, endlevel, item_9) SELECT printf('A01%04d000', "
                    "i), '1', 1, '第一完成单位' || i FROM s WHERE i < 4000");
    bench::exec(db, "INSERT INTO expert (unitcode, item_187, item_180) SELECT unitcode, 1, '专家' FROM unit");
    bench::exec(
        db,
        "INSERT INTO vorn_query (item_4, item_dqdm, item_3, item_9) SELECT item_4, item_dqdm, item_3, "
        "item_9 FROM vorn WHERE item_4 LIKE '2005%'");
    bench::exec(db,
                "INSERT INTO dfjlxx (item_4, item_dqdm, xmmc, jlnf) SELECT item_4, item_dqdm, item_3, "
                "substr(item_4, 1, 4) FROM vorn WHERE item_4 LIKE '2006%'");
    bench::exec(db,
                "INSERT INTO dcqkk_dfjlxx (dcpc, nf, item_4, item_dqdm) SELECT '1', jlnf, item_4, item_dqdm "
                "FROM dfjlxx");
    bench::exec(db, "COMMIT");
}

// The tables a run refills on the server: every one the initialisation empties or rebuilds.
std::vector<std::string> initialisedTables() {
    std::vector<std::string> t = maintenance::recordDropOrder();
    for (const std::string& e : maintenance::initialisationEmptied()) t.push_back(e);
    return t;
}

void expectEmpty(rt::db::Transaction& sqlca) {
    for (const std::string& t : initialisedTables()) {
        Value n(-1L);
        if (sqlca.selectInto("SELECT count(*) FROM " + t, {&n}) != 0 || n.toInteger() != 0)
            fail(t + " not emptied: " + n.toString() + " " + sqlca.SQLErrText);
    }
}

// The initialisation as a person runs it: the window, the password, 确定 to the question.
void initialise(rt::ui::ScriptedUi& ui) {
    rt::ui::runScript([] { rt::ui::open("w_ini"); });
    auto* w = rt::ui::find<maintenance::w_ini>("w_ini");
    if (!w) fail("no initialisation window");
    ui.expectMessage("提示信息", "是否真的要将所有表清空", 1);
    ui.expectMessage("系统提示信息", "初始化完成");
    rt::ui::runScript([&] {
        w->sle_1.userType(kPassword);
        w->cb_1.userClick();
    });
    rt::ui::closeAll();
}

// The same statements on bare sqlite3, one transaction.
void plainInitialise(sqlite3* db) {
    bench::exec(db, "BEGIN");
    for (const std::string& t : maintenance::recordDropOrder()) bench::exec(db, "DROP TABLE " + t);
    for (const maintenance::TableDef& t : maintenance::tables())
        if (t.group == maintenance::TableGroup::Record)
            for (const std::string& sql : maintenance::createStatements(t)) bench::exec(db, sql);
    for (const std::string& t : maintenance::initialisationEmptied()) bench::exec(db, "DELETE FROM " + t);
    bench::exec(db, "COMMIT");
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    const auto dir = bench::schemaInstallation("vorn11-init-bench");
    const std::string filled = (dir / "filled.db").string(), file = (dir / "vorn11.db").string();
    rt::App& a = rt::app();
    if (maintenance::storePassword(a.sqlca, kPassword) != 0) fail(a.sqlca.SQLErrText);
    a.sqlca.disconnect();
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        fill(db, n);
        sqlite3_close(db);
    }
    std::filesystem::copy_file(file, filled);
    const auto bytes = std::filesystem::file_size(filled);

    std::unique_ptr<bench::ServerDb> server;
    if (!bench::ServerDb::baseConnect().empty()) {
        server = std::make_unique<bench::ServerDb>("vorn_init_bench");
        rt::db::Transaction onServer;
        server->connectFresh(onServer);
        if (maintenance::storePassword(onServer, kPassword) != 0) fail(onServer.SQLErrText);
        onServer.disconnect();
    }

    rt::ui::ScriptedUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    // A fresh copy of the filled database for each run, on either side; not timed.
    auto refill = [&](bool onTheServer) {
        a.sqlca.disconnect();
        if (onTheServer) {
            server->copyFrom(filled, initialisedTables());
        } else {
            std::filesystem::remove(file);
            std::filesystem::remove(file + "-wal");
            std::filesystem::remove(file + "-shm");
            std::filesystem::copy_file(filled, file);
        }
        bench::reconnect(a.sqlca, onTheServer ? server.get() : nullptr, file);
    };
    bench::Runs plain, onFile, onServer;
    std::string fileSync, serverSync;
    for (int run = 0; run < kRuns; ++run) {
        const std::string copy = (dir / "plain.db").string();
        std::filesystem::remove(copy);
        std::filesystem::copy_file(filled, copy);
        sqlite3* db = nullptr;
        sqlite3_open(copy.c_str(), &db);
        bench::timedRun(plain, [&] { plainInitialise(db); });
        sqlite3_close(db);

        refill(false);
        fileSync = bench::syncing(a.sqlca);
        bench::timedRun(onFile, [&] { initialise(ui); });
        expectEmpty(a.sqlca);
        if (server) {
            refill(true);
            serverSync = bench::syncing(a.sqlca);
            bench::timedRun(onServer, [&] { initialise(ui); });
            expectEmpty(a.sqlca);
        }
    }
    a.sqlca.disconnect();
    ui.verify();

    std::printf("records %ld (%d data years, %.0f MB file), median of %d runs, the sides in turn\n", n,
                kYears, bytes / 1048576.0, kRuns);
    std::printf("%s; %s\n", fileSync.c_str(), server ? serverSync.c_str() : "no server");
    auto line = [](const char* what, const bench::Runs& f, const bench::Runs& base, const char* against) {
        std::printf("%-36s %9.1f ms  peak %6.1f MB  %6.2f x %s\n", what, bench::median(f.runs),
                    f.peak / 1024.0, bench::median(f.runs) / bench::median(base.runs), against);
    };
    line("initialisation, plain sqlite3", plain, plain, "plain");
    line("initialisation on the file", onFile, plain, "plain");
    if (server) line("initialisation on PostgreSQL (ODBC)", onServer, onFile, "the file");
    if (!server) std::printf("no server named (VORN_BENCH_SERVER, or the test cluster in build/pg)\n");
    std::filesystem::remove_all(dir);
    return 0;
}
