// The duplicate handling of the package import and the unit-table rebuild at the size of an
// agency after ten years, each beside the plain way in the same run:
// - 排重 (cb_pc, by name and unit) of a package of `records` new records against `stored`
//   stored ones, beside one hash pass over the stored names and units with bare sqlite3;
// - 排重删除 (cb_pcsc) of the same package imported a second time (every record a duplicate,
//   ten child rows each), beside the same hash pass and one filter over each child list;
// - the look-up of the loaded names both begin with, alone: none stored, all stored;
// - 建立单位库 at `stored` records of 4,000 first completing units (1,000 of them only in
//   2015), beside one grouped SQL pass choosing each name's newest record.
// Then the same at a tenth of the size, to show how the cost grows. Each side is the shortest
// of several passes; the peak memory of each command is measured from the resident size
// before it.
//
//   bench_duplicates_bench [records] [stored] [passes]
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/common.h"
#include "bench/duplicates_setup.h"
#include "bench/installation.h"
#include "bench/peak.h"
#include "bench/server.h"
#include "exchange/import_steps.h"
#include "exchange/w_sjdr_copy.h"
#include "records/counters.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "shell/m_main.h"

using bench::Clock;
using bench::fail;
using bench::ms;
namespace fs = std::filesystem;
using namespace dupbench;

namespace {

struct ChildRow {
    std::string item4;
    int no;
};

// The plain way: the stored names and units, trimmed, in a hash set read in one pass.
struct PairHash {
    size_t operator()(const std::pair<std::string, std::string>& k) const {
        return std::hash<std::string>()(k.first) * 31 + std::hash<std::string>()(k.second);
    }
};
using NameUnits = std::unordered_set<std::pair<std::string, std::string>, PairHash>;

// The matches of the package among the stored records; with `children`, the child rows of the
// matches filtered out of each list in one pass.
long plainPass(const std::string& path, const std::vector<Loaded>& p,
               std::vector<std::vector<ChildRow>>* children) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    NameUnits stored;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT trim(item_3), trim(item_9) FROM vorn WHERE item_3 IS NOT NULL AND item_9 IS NOT NULL", -1,
        &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        stored.emplace(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                       reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::unordered_set<std::string> gone;
    for (const auto& l : p)
        if (stored.count({rt::str::trim(l.name), rt::str::trim(l.unit)})) gone.insert(l.item4);
    if (children)
        for (auto& list : *children)
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const ChildRow& r) { return gone.count(r.item4) > 0; }),
                       list.end());
    return static_cast<long>(gone.size());
}

std::vector<std::vector<ChildRow>> childRows(const std::vector<Loaded>& p) {
    std::vector<std::vector<ChildRow>> lists;
    for (int per : kChildRows) {
        std::vector<ChildRow> list;
        for (const auto& l : p)
            for (int j = 1; j <= per; ++j) list.push_back({l.item4, j});
        lists.push_back(std::move(list));
    }
    return lists;
}

// The plain rebuild read: one grouped pass choosing each name's newest record.
long groupedPass(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "SELECT item_9, item_37, item_38, item_40, item_41, item_41_2, item_41_3, item_60, "
            "item_61, item_62, item_63, item_64 FROM (SELECT item_9, item_37, item_38, item_40, "
            "item_41, item_41_2, item_41_3, item_60, item_61, item_62, item_63, item_64, "
            "row_number() OVER (PARTITION BY item_9 ORDER BY item_4 DESC, item_dqdm) AS n FROM vorn "
            "WHERE item_9 IS NOT NULL AND TRIM(item_9) <> '') WHERE n = 1 ORDER BY item_9",
            -1, &st, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db));
    long rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        if (sqlite3_column_text(st, 1)) ++rows;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

struct Figure {
    double ms = 1e300;
    double peakMb = 0;
};

// The shortest of `passes` runs of `work` (each after `prepare`, not timed), with the highest
// peak memory above the resident size before it.
Figure timed(int passes, const std::function<void()>& prepare, const std::function<void()>& work) {
    Figure f;
    for (int i = 0; i < passes; ++i) {
        prepare();
        bench::resetPeak();
        const long before = bench::memoryKb("VmRSS:");
        auto t0 = Clock::now();
        work();
        auto t1 = Clock::now();
        f.ms = std::min(f.ms, ms(t0, t1));
        f.peakMb = std::max(f.peakMb, static_cast<double>(bench::memoryKb("VmHWM:") - before) / 1024.0);
    }
    return f;
}

struct Results {
    Figure check, checkPlain, removal, removalPlain, rebuild, rebuildPlain;
    Figure lookup, lookupAll;  // the look-up of the loaded names alone: none stored, all stored
    bool onServer = false;
    Figure serverCheck, serverRemoval, serverRebuild, serverLookup, serverLookupAll;
};

// The look-up both commands begin with: the stored names and units of the loaded names.
void lookUp(const std::vector<Loaded>& p, size_t held) {
    std::vector<std::string> names;
    for (const auto& l : p) names.push_back(rt::str::trim(l.name));
    const exchange::StoredNames stored(names);
    if (!stored.read()) fail("the look-up failed");
    size_t n = 0;
    for (const auto& l : p) n += stored.held(rt::str::trim(l.name), rt::str::trim(l.unit));
    if (n != held) fail("the look-up found " + std::to_string(n));
}

// With a server named (bench/server.h), the three commands on it too, on a copy of the records.
Results measure(long records, long stored, int passes, bool withServer) {
    const fs::path dir = bench::schemaInstallation("vorn11-duplicates-bench");
    const std::string db = (dir / "vorn11.db").string();
    rt::App& a = rt::app();
    a.sqlca.execute("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
    const long units = fillDatabase(db, stored);
    Results r;
    std::unique_ptr<bench::ServerDb> server;
    if (withServer && !bench::ServerDb::baseConnect().empty()) {
        server = std::make_unique<bench::ServerDb>("vorn_duplicates_bench");
        rt::db::Transaction t;
        server->connectFresh(t);
        t.disconnect();
        server->copyFrom(db, {"gljg", "vorn", "cgwcr", "cgwcdw"});
        r.onServer = true;
    }
    for (bool onTheServer : {false, true}) {
        if (onTheServer && !server) break;
        bench::reconnect(a.sqlca, onTheServer ? server.get() : nullptr, db);
        Figure& check = onTheServer ? r.serverCheck : r.check;
        Figure& removal = onTheServer ? r.serverRemoval : r.removal;
        Figure& rebuild = onTheServer ? r.serverRebuild : r.rebuild;
        Figure& lookup = onTheServer ? r.serverLookup : r.lookup;
        Figure& lookupAll = onTheServer ? r.serverLookupAll : r.lookupAll;

        rt::ui::runScript([] { rt::ui::open("w_sjdr_copy"); });
        auto* w = rt::ui::find<exchange::w_sjdr_copy>("w_sjdr_copy");
        if (!w) fail("no window");
        rt::ui::runScript([&] { w->rb_xd.userClick(); });  // 按名称和单位

        // 排重: every record looked up, none found.
        const auto fresh = package(records, stored, false);
        check = timed(
            passes, [&] { fill(*w, fresh); },
            [&] {
                rt::ui::runScript([&] { w->cb_pc.clicked(); });
                if (!w->cb_save.enabled() || rt::ui::isValid("w_vorn_pc1")) fail("the check stopped");
                w->cb_save.setEnabled(false);
            });
        if (!onTheServer)
            r.checkPlain = timed(
                passes, [] {},
                [&] {
                    if (plainPass(db, fresh, nullptr) != 0) fail("the plain check matched");
                });

        // 排重删除: every record a duplicate, with its ten child rows.
        const auto again = package(records, stored, true);
        lookup = timed(
            passes, [] {}, [&] { lookUp(fresh, 0); });
        lookupAll = timed(
            passes, [] {}, [&] { lookUp(again, again.size()); });
        removal = timed(
            passes, [&] { fill(*w, again); },
            [&] {
                rt::ui::runScript([&] { w->cb_pcsc.clicked(); });
                for (auto* dw : {&w->dw_1, &w->dw_2, &w->dw_3, &w->dw_4, &w->dw_5, &w->dw_6})
                    if (dw->rowCount() != 0) fail("a duplicate stayed");
            });
        std::vector<std::vector<ChildRow>> lists;
        if (!onTheServer)
            r.removalPlain = timed(
                passes, [&] { lists = childRows(again); },
                [&] {
                    if (plainPass(db, again, &lists) != records) fail("the plain removal missed");
                    for (const auto& l : lists)
                        if (!l.empty()) fail("a plain child row stayed");
                });
        rt::ui::closeAll();

        // 建立单位库.
        rebuild = timed(
            passes, [] {},
            [&] {
                rt::ui::runScript([] { shell::m_9_clicked(); });
                rt::Value n;
                a.sqlca.selectInto("SELECT count(*) FROM unit WHERE item_37 IS NOT NULL", {&n});
                if (n.toInteger() != units) fail("units made: " + n.toString());
            });
        if (!onTheServer)
            r.rebuildPlain = timed(
                passes, [] {},
                [&] {
                    if (groupedPass(db) != units) fail("the grouped pass missed");
                });
    }
    a.sqlca.disconnect();
    fs::remove_all(dir);
    return r;
}

void print(const char* what, const Figure& ours, const Figure& plain, const char* against = "plain") {
    std::printf("%9.1f ms   %s %8.1f ms   ratio %5.2f   peak %6.1f MB (%s %5.1f MB)   %s\n", ours.ms, against,
                plain.ms, ours.ms / plain.ms, ours.peakMb, against, plain.peakMb, what);
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 10000;
    const long stored = argc > 2 ? std::atol(argv[2]) : 100000;
    const int passes = argc > 3 ? std::atoi(argv[3]) : 5;
    (void)records::stepBack("2024000002");  // the numbering rule lives in the data-processing library
    rt::app().registeredLevel = rt::Value("1");
    rt::ui::ScriptedUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    ui.allowMessage("提示信息", "请进行存储!!!");
    ui.allowMessage("系统提示信息", "将从成果库中重新生成单位库，继续吗？", 1);
    ui.allowMessage("系统提示信息", "生成单位库的同时，将删除所有学科带头人信息和所有成果归属信息，继续吗？",
                    1);

    const Results full = measure(records, stored, passes, true);
    // The shorter passes of the tenth are taken more often.
    const Results tenth = measure(records / 10, stored / 10, passes * 3, false);
    auto report = [](const std::string& title, const Results& r) {
        std::printf("%s\n", title.c_str());
        print("排重 (cb_pc)", r.check, r.checkPlain);
        print("排重删除 (cb_pcsc)", r.removal, r.removalPlain);
        std::printf(
            "%9.1f ms   all stored %6.1f ms   peak %6.1f MB (all stored %5.1f MB)   "
            "  the look-up of the names alone, none stored\n",
            r.lookup.ms, r.lookupAll.ms, r.lookup.peakMb, r.lookupAll.peakMb);
        print("建立单位库", r.rebuild, r.rebuildPlain);
        if (!r.onServer) return;
        std::printf("on the PostgreSQL server through ODBC, ratio to the file:\n");
        print("排重 (cb_pc) on the server", r.serverCheck, r.check, "file");
        print("排重删除 (cb_pcsc) on the server", r.serverRemoval, r.removal, "file");
        print("  the look-up, none stored, on the server", r.serverLookup, r.lookup, "file");
        print("  the look-up, all stored, on the server", r.serverLookupAll, r.lookupAll, "file");
        print("建立单位库 on the server", r.serverRebuild, r.rebuild, "file");
    };
    report(std::to_string(records) + " package records against " + std::to_string(stored) +
               " stored, shortest of " + std::to_string(passes) + " passes",
           full);
    report(std::to_string(records / 10) + " against " + std::to_string(stored / 10) + ", shortest of " +
               std::to_string(passes * 3) + " passes",
           tenth);
    std::printf(
        "growth for ten times the size: 排重 %.1fx (plain %.1fx), 排重删除 %.1fx (plain %.1fx), 建立单位库 "
        "%.1fx (plain %.1fx)\n",
        full.check.ms / tenth.check.ms, full.checkPlain.ms / tenth.checkPlain.ms,
        full.removal.ms / tenth.removal.ms, full.removalPlain.ms / tenth.removalPlain.ms,
        full.rebuild.ms / tenth.rebuild.ms, full.rebuildPlain.ms / tenth.rebuildPlain.ms);
    return 0;
}
