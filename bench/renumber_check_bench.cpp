// The renumbering of one data year and region code, the data check of one data year, and in the
// workspace the year change and the deletion of many records one after another, on the
// embedded file and on a PostgreSQL server through ODBC in turn, beside the same work done the
// plain way on the file (bare sqlite3: one UPDATE a record and table in one transaction; one
// query joining the records to their first persons; a transaction a record rewriting or deleting
// its rows in every table). Ten data years of records, three region
// codes, each record with five completing persons, three completing units and two patents.
// The server is the one bench/server.h names; without one the file's figures alone.
//
//   bench_renumber_check_bench [records]
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/installation.h"
#include "bench/peak.h"
#include "bench/renumber_setup.h"
#include "bench/server.h"
#include "common/w_lr_year.h"
#include "maintenance/record_keys.h"
#include "maintenance/w_item4.h"
#include "maintenance/w_pwinput.h"
#include "records/w_sjcl.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "statistics/w_sjzl.h"

using bench::Clock;
using bench::fail;
using bench::ms;
using rt::Value;

namespace {

constexpr int kRuns = 3;
using renumberbench::fill;
using renumberbench::kYears;
constexpr long kMoved = 100;  // records moved to another year, and deleted, a run

using Figure = bench::Runs;

// Times `work` as the program's connection runs it, with the peak memory above the resident size.
template <typename Work>
void timed(Figure& f, Work work) {
    bench::timedRun(f, work);
}

void renumber(const char* max, long expected) {
    auto& w = renumberbench::openRenumbering(max);
    rt::ui::runScript([&] { w.cb_1.userClick(); });
    renumberbench::checkListed(w, expected);
    rt::ui::closeAll();
}

void check(const char* year) {
    rt::ui::runScript([] { rt::ui::open("w_sjzl"); });
    auto* w = rt::ui::find<statistics::w_sjzl>("w_sjzl");
    if (!w) fail("no data check window");
    rt::ui::runScript([&] { w->dw_yy.userEdit(1, "yyear", year); });
    rt::ui::runScript([&] { w->cb_check.userClick(); });
    if (!rt::ui::find<rt::ui::Window>("w_show_shjg")) fail("the data check found nothing");
    rt::ui::closeAll();
}

// Opens the workspace on `year`'s records of the first kind.
records::w_sjcl& workspace(const std::string& year) {
    rt::ui::runScript([] { rt::ui::open("w_sjcl"); });
    auto* w = rt::ui::find<records::w_sjcl>("w_sjcl");
    if (!w) fail("no workspace");
    rt::ui::runScript([&] {
        w->sle_year.setText(year);
        w->sle_year.triggerEvent("modified");
    });
    if (w->dw_sjcl.rowCount() < kMoved) fail("the workspace listed " + std::to_string(w->dw_sjcl.rowCount()));
    return *w;
}

// The current record of the workspace moved to `to`, `kMoved` times.
void moveYear(rt::ui::ScriptedUi& ui, const std::string& from, const std::string& to) {
    auto& w = workspace(from);
    const long before = w.dw_sjcl.rowCount();
    for (long i = 0; i < kMoved; ++i) {
        ui.expectModal("w_lr_year", [to](rt::ui::Window& d) {
            auto& y = dynamic_cast<common::w_lr_year&>(d);
            y.sle_year.setText(to);
            y.cb_1.userClick();
        });
        rt::ui::runScript([&] { w.cb_upyear.userClick(); });
    }
    if (w.dw_sjcl.rowCount() != before - kMoved)
        fail("the year change left " + std::to_string(w.dw_sjcl.rowCount()));
    rt::ui::closeAll();
}

// The current record of the workspace deleted, `kMoved` times.
void deleteMany(rt::ui::ScriptedUi& ui, const std::string& year) {
    auto& w = workspace(year);
    const long before = w.dw_sjcl.rowCount();
    for (long i = 0; i < kMoved; ++i) {
        ui.expectMessage(
            "系统信息",
            "删除本记录将同时删除与该记录有关的所有子数据并存贮该数据窗中所有修改的数据，确认吗？", 1);
        rt::ui::runScript([&] { w.cb_del.userClick(); });
    }
    if (w.dw_sjcl.rowCount() != before - kMoved)
        fail("the deletion left " + std::to_string(w.dw_sjcl.rowCount()));
    rt::ui::closeAll();
}

// The plain year change or deletion: `kMoved` records of `from`, first kind, a transaction each.
void plainMoveOrDelete(sqlite3* db, const std::string& from, const std::string& to) {
    std::vector<std::pair<std::string, std::string>> keys;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT item_4, item_dqdm FROM vorn WHERE item_4 LIKE ? AND item_cglb = '1' "
                       "ORDER BY item_4 LIMIT ?",
                       -1, &st, nullptr);
    const std::string pattern = from + "%";
    sqlite3_bind_text(st, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, kMoved);
    while (sqlite3_step(st) == SQLITE_ROW)
        keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    long serial = 900000;
    for (const auto& [number, dqdm] : keys) {
        bench::exec(db, "BEGIN");
        const std::string moved = to + std::to_string(serial++);
        for (const std::string& t : maintenance::recordKeyTables()) {
            const std::string sql =
                to.empty() ? "DELETE FROM " + t + " WHERE item_4 = ? AND item_dqdm = ?"
                           : "UPDATE " + t + " SET item_4 = ? WHERE item_4 = ? AND item_dqdm = ?";
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            int i = 1;
            if (!to.empty()) sqlite3_bind_text(st, i++, moved.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, i++, number.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, i, dqdm.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE) fail(sqlite3_errmsg(db));
            sqlite3_finalize(st);
        }
        bench::exec(db, "COMMIT");
    }
}

// The plain renumbering: every record of the year and region parked, then numbered, one UPDATE
// a record and table.
void plainRenumber(sqlite3* db, const std::string& year, long serial) {
    std::vector<std::string> olds;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT item_4 FROM vorn WHERE substr(item_4, 1, 4) = ? AND item_dqdm = '310' ORDER BY item_4",
        -1, &st, nullptr);
    sqlite3_bind_text(st, 1, year.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        olds.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    bench::exec(db, "BEGIN");
    std::vector<sqlite3_stmt*> updates;
    for (const std::string& t : maintenance::recordKeyTables()) {
        sqlite3_prepare_v2(db,
                           ("UPDATE " + t + " SET item_4 = ? WHERE item_4 = ? AND item_dqdm = '310'").c_str(),
                           -1, &st, nullptr);
        updates.push_back(st);
    }
    auto rewrite = [&](const std::string& from, const std::string& to) {
        for (sqlite3_stmt* u : updates) {
            sqlite3_bind_text(u, 1, to.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(u, 2, from.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(u) != SQLITE_DONE) fail(sqlite3_errmsg(db));
            sqlite3_reset(u);
        }
    };
    for (const std::string& o : olds) rewrite(o, "#" + o.substr(1));
    const long n = static_cast<long>(olds.size());
    for (long i = 0; i < n; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%s%06ld", year.c_str(), serial + n - 1 - i);
        rewrite("#" + olds[static_cast<size_t>(i)].substr(1), number);
    }
    for (sqlite3_stmt* u : updates) sqlite3_finalize(u);
    bench::exec(db, "COMMIT");
}

// The plain check: the year's records with their first person's name, one query.
long plainCheck(sqlite3* db, const std::string& year) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT v.item_4, v.item_3, COALESCE(TRIM(v.item_1), ''), COALESCE(TRIM(v.item_21), ''), "
        "(SELECT COALESCE(TRIM(p.item_180), '') FROM cgwcr p WHERE p.item_4 = v.item_4 AND "
        "p.item_dqdm = v.item_dqdm ORDER BY p.item_187 LIMIT 1) FROM vorn v WHERE v.item_4 LIKE ? "
        "ORDER BY v.item_4, v.item_dqdm",
        -1, &st, nullptr);
    const std::string pattern = year + "%";
    sqlite3_bind_text(st, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    long lacking = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* p = sqlite3_column_text(st, 4);
        if (!p || !*p || !*sqlite3_column_text(st, 2) || !*sqlite3_column_text(st, 3)) ++lacking;
    }
    sqlite3_finalize(st);
    return lacking;
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 100000;
    const auto dir = bench::schemaInstallation("vorn11-renumber-check-bench");
    const std::string file = (dir / "vorn11.db").string();
    rt::App& a = rt::app();
    a.registeredLevel = Value("1");
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        fill(db, n);
        sqlite3_close(db);
    }
    a.sqlca.disconnect();
    const std::string plainFile = (dir / "plain.db").string();
    std::filesystem::copy_file(file, plainFile);

    std::unique_ptr<bench::ServerDb> server;
    if (!bench::ServerDb::baseConnect().empty()) {
        server = std::make_unique<bench::ServerDb>("vorn_renumber_check_bench");
        rt::db::Transaction onServer;
        server->connectFresh(onServer);
        onServer.disconnect();
        // The server's starter data made as the first start makes it; the file's database holds
        // the schema alone, which is all the two commands read.
        server->copyFrom(file, {"gljg", "vorn", "cgwcr", "cgwcdw", "zlqk"});
    }

    rt::ui::ScriptedUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    auto connect = [&](bool onTheServer) {
        bench::reconnect(a.sqlca, onTheServer ? server.get() : nullptr, file);
    };
    sqlite3* plain = nullptr;
    sqlite3_open(plainFile.c_str(), &plain);
    const long perRegion = n / kYears / 3 + (n / kYears % 3 ? 1 : 0);
    Figure fileRenumber, serverRenumber, plainRenumbering, fileCheck, serverCheck, plainChecking;
    Figure fileMove, serverMove, plainMove, fileDelete, serverDelete, plainDelete;
    // Each run gives the year's records of region 310 other numbers, up from 000101 and back.
    const char* maxima[] = {"2005000101", "2005000001"};
    for (int run = 0; run < kRuns; ++run) {
        const char* max = maxima[run % 2];
        timed(plainRenumbering, [&] { plainRenumber(plain, "2005", std::atol(max + 4)); });
        timed(plainChecking, [&] {
            if (plainCheck(plain, "2006") == 0) fail("the plain check found nothing");
        });
        connect(false);
        timed(fileRenumber, [&] { renumber(max, perRegion); });
        timed(fileCheck, [&] { check("2006"); });
        if (server) {
            connect(true);
            timed(serverRenumber, [&] { renumber(max, perRegion); });
            timed(serverCheck, [&] { check("2006"); });
        }
        // Each run moves records of its own year to 2010 and deletes records of another.
        const std::string from = std::to_string(2001 + run), gone = std::to_string(2007 + run);
        timed(plainMove, [&] { plainMoveOrDelete(plain, from, "2010"); });
        timed(plainDelete, [&] { plainMoveOrDelete(plain, gone, ""); });
        connect(false);
        timed(fileMove, [&] { moveYear(ui, from, "2010"); });
        timed(fileDelete, [&] { deleteMany(ui, gone); });
        if (server) {
            connect(true);
            timed(serverMove, [&] { moveYear(ui, from, "2010"); });
            timed(serverDelete, [&] { deleteMany(ui, gone); });
        }
    }
    a.sqlca.disconnect();
    sqlite3_close(plain);

    std::printf("records %ld (%d data years, %ld renumbered), median of %d runs, the sides in turn\n", n,
                kYears, perRegion, kRuns);
    auto line = [](const char* what, const Figure& f, const Figure& base, const char* against) {
        std::printf("%-34s %9.1f ms  peak %6.1f MB  %6.2f x %s\n", what, bench::median(f.runs),
                    f.peak / 1024.0, bench::median(f.runs) / bench::median(base.runs), against);
    };
    line("renumbering, plain sqlite3", plainRenumbering, plainRenumbering, "plain");
    line("renumbering on the file", fileRenumber, plainRenumbering, "plain");
    if (server) line("renumbering on PostgreSQL (ODBC)", serverRenumber, fileRenumber, "the file");
    line("data check, plain sqlite3", plainChecking, plainChecking, "plain");
    line("data check on the file", fileCheck, plainChecking, "plain");
    if (server) line("data check on PostgreSQL (ODBC)", serverCheck, fileCheck, "the file");
    std::printf("year change and deletion: %ld records a run, one after another\n", kMoved);
    line("year change, plain sqlite3", plainMove, plainMove, "plain");
    line("year change on the file", fileMove, plainMove, "plain");
    if (server) line("year change on PostgreSQL (ODBC)", serverMove, fileMove, "the file");
    line("deletion, plain sqlite3", plainDelete, plainDelete, "plain");
    line("deletion on the file", fileDelete, plainDelete, "plain");
    if (server) line("deletion on PostgreSQL (ODBC)", serverDelete, fileDelete, "the file");
    if (!server) std::printf("no server named (VORN_BENCH_SERVER, or the test cluster in build/pg)\n");
    std::filesystem::remove_all(dir);
    return 0;
}
