// The import of a report package of 10,000 records (three completing persons, two completing
// units and one patent each) through the import window: unpacked, loaded, checked for
// duplicates and stored; beside it the same rows inserted with bare sqlite3 in one transaction.
// The peak memory of the load and of the store is measured from the resident size before them.
// With a PostgreSQL server named (bench/server.h), the load and store on it, beside the file's
// (synced as the program syncs it, or not with VORN_BENCH_FILE_SYNC=OFF).
// Last, one member of a million lines (completing persons) is read into its DataWindow alone.
//
//   bench_import_bench [records] [member lines]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/peak.h"
#include "bench/server.h"
#include "exchange/w_sjdr_copy.h"
#include "maintenance/database.h"
#include "maintenance/schema.h"
#include "records/counters.h"
#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/formats/archive.h"
#include "runtime/gbk.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::fail;
using bench::ms;
namespace fs = std::filesystem;

namespace {

// An odd number, so the median is the middle run and a single disturbed run does not decide the
// result.
constexpr int kRuns = 3;

using Fields = std::vector<std::pair<std::string, std::string>>;

// The rows of every table, as fields by column name.
struct Package {
    std::vector<Fields> vorn, cgwcr, cgwcdw, zlqk, unit;
};

// For n records this yields n rows in vorn, 3n in cgwcr, 2n in cgwcdw, n in zlqk and two in unit.
// importOnce checks the 3n after the store.
Package generate(long n) {
    Package p;
    char k[16];
    for (long i = 1; i <= n; ++i) {
        std::snprintf(k, sizeof k, "2024%06ld", i);
        // Odd and even records alternate between two units. The name here, the code in
        // outcomebelong and the two unit rows at the end have to agree: record 1 has B020001000,
        // record 2 has B020002000.
        const std::string unit = i % 2 ? "市农业科学研究所" : "市科技信息研究所";
        p.vorn.push_back({{"item_4", k},
                          {"item_dqdm", "B02"},
                          {"item_cglb", std::to_string(1 + i % 3)},
                          {"item_3", "成果名称第" + std::to_string(i) + "号"},
                          {"item_9", unit},
                          {"outcomebelong", i % 2 ? "B020001000" : "B020002000"},
                          {"item_121", "2024-03-01"},
                          {"item_14", "关键词一；关键词二"},
                          {"item_161", "3;4;"}});
        for (int j = 1; j <= 3; ++j)
            p.cgwcr.push_back({{"item_4", k},
                               {"item_dqdm", "B02"},
                               {"item_187", std::to_string(j)},
                               {"item_180", "完成人" + std::to_string(j)}});
        for (int j = 1; j <= 2; ++j)
            p.cgwcdw.push_back(
                {{"item_4", k}, {"item_dqdm", "B02"}, {"item_176", std::to_string(j)}, {"item_9", unit}});
        // The patent number is built from the record's key and so differs for each record: the
        // first is ZL20242024000001.
        p.zlqk.push_back({{"item_4", k},
                          {"item_dqdm", "B02"},
                          {"item_no", "1"},
                          {"patent_no", "ZL2024" + std::string(k)},
                          {"patent_st", "2"},
                          {"patent_ty", "1"}});
    }
    p.unit.push_back({{"unitcode", "B020001000"}, {"unitlevel", "1"}, {"item_9", "市农业科学研究所"}});
    p.unit.push_back({{"unitcode", "B020002000"}, {"unitlevel", "1"}, {"item_9", "市科技信息研究所"}});
    return p;
}

// A column that the generator does not fill gives an empty string. member() writes that as an
// empty field, and plainInsert stores it as NULL.
std::string value(const Fields& f, const std::string& column) {
    for (const auto& [c, v] : f)
        if (c == column) return v;
    return "";
}

std::string member(const std::string& table, const std::vector<Fields>& rows) {
    // The schema decides both the number and the order of the fields, so each line has a place for
    // every column, filled or not. The result of findTable is used directly, so the name must be
    // one the schema knows.
    const auto& cols = maintenance::findTable(table)->columns;
    std::string out;
    for (const auto& r : rows) {
        std::string line;
        for (size_t c = 0; c < cols.size(); ++c) {
            if (c) line += '\t';
            line += value(r, cols[c].name);
        }
        // Each line is converted on its own, and the line end is added after the conversion.
        out += rt::gbk::toGbk(line) + "\r\n";
    }
    return out;
}

void makeDatabase(const std::string& path) {
    std::string error;
    auto backend = rt::db::openSqlite(path, true, error);
    if (!backend) fail(error);
    // The schema is created within one transaction, and the commit is reached only if createSchema
    // succeeds.
    backend->begin();
    if (!maintenance::createSchema(*backend, error)) fail(error);
    backend->commit();
}

// The same rows with bare sqlite3: one prepared INSERT per table, one transaction.
double plainInsert(const std::string& path, const Package& p) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // With synchronous off, SQLite does not wait for the disk at commit. The bare insert has to
    // follow the same setting as the import, or the ratio would partly measure the disk.
    if (const char* e = std::getenv("VORN_BENCH_FILE_SYNC"); e && std::string(e) == "OFF")
        sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // The time runs from BEGIN until after COMMIT, so the final sync is included. Opening and
    // closing the database are not.
    auto t0 = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    auto insert = [db](const std::string& table, const std::vector<Fields>& rows) {
        const auto& cols = maintenance::findTable(table)->columns;
        // Without a column list the INSERT needs one value for every column in the table's own
        // order. The placeholders therefore come from the same schema that makeDatabase created.
        std::string sql = "INSERT INTO " + table + " VALUES (";
        for (size_t c = 0; c < cols.size(); ++c) sql += c ? ", ?" : "?";
        sql += ")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
        for (const auto& r : rows) {
            for (size_t c = 0; c < cols.size(); ++c) {
                const std::string v = value(r, cols[c].name);
                // Binding NULL keeps the columns that the generator leaves out from being stored
                // as empty strings.
                if (v.empty())
                    sqlite3_bind_null(st, static_cast<int>(c + 1));
                else
                    sqlite3_bind_text(st, static_cast<int>(c + 1), v.c_str(), -1, SQLITE_TRANSIENT);
            }
            if (sqlite3_step(st) != SQLITE_DONE) fail(sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    };
    insert("vorn", p.vorn);
    insert("cgwcr", p.cgwcr);
    insert("cgwcdw", p.cgwcdw);
    insert("zlqk", p.zlqk);
    insert("unit", p.unit);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    auto t1 = Clock::now();
    sqlite3_close(db);
    return ms(t0, t1);
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 10000;
    (void)records::stepBack("2024000002");  // the numbering rule lives in the data-processing library
    const fs::path dir = bench::scratchFolder("vorn11-import-bench");
    fs::create_directories(dir / "members");
    // Held by pointer so that the rows can be freed before the large member is measured. The
    // reference p is valid only until that reset.
    auto generated = std::make_unique<Package>(generate(n));
    const Package& p = *generated;
    std::vector<std::string> files;
    for (const auto& [name, text] :
         std::vector<std::pair<std::string, std::string>>{{"vornB02.TXT", member("vorn", p.vorn)},
                                                          {"cgdwB02.TXT", member("cgwcdw", p.cgwcdw)},
                                                          {"cgwcrB02.TXT", member("cgwcr", p.cgwcr)},
                                                          {"jdmdB02.TXT", ""},
                                                          {"zlqkB02.TXT", member("zlqk", p.zlqk)},
                                                          {"unitB02.TXT", member("unit", p.unit)}}) {
        // Most members are named after their table and the unit code B02, but cgwcdw goes into
        // cgdwB02.TXT, and jdmdB02.TXT is left empty.
        const std::string f = (dir / "members" / name).string();
        // The temporary stream is closed at the end of this statement, so the file is complete by
        // the time it is packed.
        std::ofstream(f, std::ios::binary) << text;
        files.push_back(f);
    }
    const std::string package = (dir / "cgsbB02.zip").string();
    if (!rt::formats::pack(package, files)) fail("cannot pack");

    rt::App& a = rt::app();
    a.appFolder = dir.string() + "/";
    a.dataDir = rt::defaultDataDir();
    a.registeredLevel = rt::Value("1");
    rt::ui::ScriptedUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    // These two handlers act for the user in the dialogs the import may open. Here the first row
    // is selected before the button is pressed.
    ui.onModal("w_jgxz", [](rt::ui::Window& w) {
        rt::ui::runScript([&] {
            w.control<rt::ui::DataWindowControl>("dw_1").setRow(1);
            w.control<rt::ui::CommandButton>("cb_1").userClick();
        });
    });
    ui.onModal("w_jsxh_prompt", [](rt::ui::Window& w) {
        // Closes the dialog only if it is still open when the handler runs.
        if (w.isOpen()) rt::ui::runScript([&] { w.closeWindow(); });
    });
    // The text contains the codes B02 and A01, so it has to change together with the generated
    // records and the gljg row that importOnce inserts.
    ui.allowMessage("系统提示信息", "是否将代码为B02机构的成果归并到省科技厅(代码为：A01)", 1);
    ui.allowMessage("提示信息", "数据导入成功!请排重后，再进行存储!!!");
    ui.allowMessage("提示信息", "请进行存储!!!");

    // The import into a new database and the bare insert into another, in turn; with a server
    // named (bench/server.h), the same import into a new database on it too.
    struct Times {
        // All three are milliseconds. The check is kept apart because the total counts only load
        // and store.
        double load, check, store;
    };
    // Runs one import on whatever database a.sqlca is attached to. That database must be new: the
    // gljg row is inserted each time, and the count at the end expects only this import's persons.
    auto importOnce = [&](long& loadPeak, long& storePeak) {
        a.sqlca.execute(
            "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
        rt::ui::runScript([] { rt::ui::open("w_sjdr_copy"); });
        auto* w = rt::ui::find<exchange::w_sjdr_copy>("w_sjdr_copy");
        if (!w) fail("no window");
        bench::resetPeak();
        // Both peaks are taken against this one reading. The store's figure therefore includes the
        // rows that the load has left in memory.
        const long before = bench::memoryKb("VmRSS:");
        auto t0 = Clock::now();
        // The answer to the file dialog has to be ready before the button that opens the dialog is
        // clicked.
        ui.expectFileOpen(package);
        rt::ui::runScript([&] { w->cb_1.userClick(); });
        // Both clicks lie between t0 and t1, so the load time covers unpacking as well as reading
        // the members.
        rt::ui::runScript([&] { w->cb_dr.userClick(); });
        auto t1 = Clock::now();
        loadPeak = std::max(loadPeak, bench::memoryKb("VmHWM:") - before);
        if (w->dw_1.rowCount() != n) fail("the load did not take every record: " + w->sle_2.text());
        rt::ui::runScript([&] { w->cb_pc.userClick(); });
        auto t2 = Clock::now();
        bench::resetPeak();
        rt::ui::runScript([&] { w->cb_save.userClick(); });
        auto t3 = Clock::now();
        storePeak = std::max(storePeak, bench::memoryKb("VmHWM:") - before);
        // Asks the database itself whether the store worked: 10,000 records must give 30,000 rows
        // in cgwcr.
        rt::Value stored;
        if (a.sqlca.selectInto("SELECT count(*) FROM cgwcr", {&stored}) == rt::db::kError) fail(a.sqlca.SQLErrText);
        if (stored.toInteger() != 3 * n) fail("the store did not write every person: " + w->sle_2.text());
        // Closes the window while its connection is still attached; the caller switches databases
        // next.
        rt::ui::closeAll();
        return Times{ms(t0, t1), ms(t1, t2), ms(t2, t3)};
    };
    // Stays null when no server is named, and that is what the loop and the report test.
    std::unique_ptr<bench::ServerDb> server;
    if (!bench::ServerDb::baseConnect().empty())
        server = std::make_unique<bench::ServerDb>("vorn_import_bench");
    std::vector<double> loadRuns, checkRuns, storeRuns, totalRuns, plainRuns, serverLoadRuns, serverStoreRuns;
    long loadPeak = 0, storePeak = 0, serverLoadPeak = 0, serverStorePeak = 0;
    std::string fileSync, serverSync;
    for (int run = 0; run < kRuns; ++run) {
        const std::string plainDb = (dir / "plain.db").string();
        // The rows must go into an empty database, so the previous run's file is removed first.
        fs::remove(plainDb);
        makeDatabase(plainDb);
        plainRuns.push_back(plainInsert(plainDb, p));

        // The connection is given up before its database file is deleted and built again.
        a.sqlca.disconnect();
        fs::remove(dir / "vorn11.db");
        makeDatabase((dir / "vorn11.db").string());
        std::string error;
        a.sqlca.attach(rt::db::openSqlite((dir / "vorn11.db").string(), false, error));
        a.sqlca.AutoCommit = true;
        bench::fileSyncAsAsked(a.sqlca);
        fileSync = bench::syncing(a.sqlca);
        const Times t = importOnce(loadPeak, storePeak);
        loadRuns.push_back(t.load);
        checkRuns.push_back(t.check);
        storeRuns.push_back(t.store);
        totalRuns.push_back(t.load + t.store);
        if (server) {
            // The window reads and writes through a.sqlca, so connecting that object to the server
            // is enough to run the same import there.
            server->connectFresh(a.sqlca);
            serverSync = bench::syncing(a.sqlca);
            const Times st = importOnce(serverLoadPeak, serverStorePeak);
            serverLoadRuns.push_back(st.load);
            serverStoreRuns.push_back(st.store);
            a.sqlca.disconnect();
        }
    }
    // Frees the generated rows before the last part, so they are not resident while the large
    // member is measured. p must not be used from here on.
    generated.reset();

    const double total = bench::median(totalRuns), plain = bench::median(plainRuns);
    std::printf("records %ld, median of %d runs, the two sides in turn\n", n, kRuns);
    std::printf("%s%s%s\n", fileSync.c_str(), server ? "; " : "", serverSync.c_str());
    std::printf("unpack and load        %8.1f ms\n", bench::median(loadRuns));
    std::printf("duplicate check        %8.1f ms (not counted)\n", bench::median(checkRuns));
    std::printf("store                  %8.1f ms\n", bench::median(storeRuns));
    std::printf("load and store         %8.1f ms\n", total);
    std::printf("bare sqlite3 insert    %8.1f ms\n", plain);
    std::printf("ratio                  %8.2f\n", total / plain);
    // The peak is in kilobytes, so dividing by 1024 gives megabytes and dividing by n gives
    // kilobytes per record.
    std::printf("peak memory of load    %8.1f MB (%.1f KB per record)\n", loadPeak / 1024.0,
                static_cast<double>(loadPeak) / static_cast<double>(n));
    std::printf("peak memory of store   %8.1f MB\n", storePeak / 1024.0);
    if (server) {
        const double store = bench::median(serverStoreRuns), fileStore = bench::median(storeRuns);
        std::printf("on the PostgreSQL server through ODBC:\n");
        std::printf("unpack and load        %8.1f ms\n", bench::median(serverLoadRuns));
        std::printf("store                  %8.1f ms (%.2f x the store on the file)\n", store,
                    store / fileStore);
        std::printf("peak memory of store   %8.1f MB\n", serverStorePeak / 1024.0);
    } else {
        std::printf("no server named (VORN_BENCH_SERVER, or the test cluster in build/pg)\n");
    }

    // One large member, written line by line, read by the import's DataWindow.
    const long lines = argc > 2 ? std::atol(argv[2]) : 1000000;
    // Has the same name as a packed member but lies in dir itself, so the file under members is
    // not overwritten.
    const std::string big = (dir / "cgwcrB02.TXT").string();
    {
        const auto& cols = maintenance::findTable("cgwcr")->columns;
        std::ofstream out(big, std::ios::binary);
        char k[16];
        for (long i = 1; i <= lines; ++i) {
            std::snprintf(k, sizeof k, "2024%06ld", (i - 1) / 3 % 1000000 + 1);
            const Fields f{{"item_4", k},
                           {"item_dqdm", "B02"},
                           {"item_187", std::to_string((i - 1) % 3 + 1)},
                           {"item_180", "完成人" + std::to_string(i % 1000)}};
            // The line is built as in member(), but goes straight to the file, so the text of a
            // million lines is never held in memory.
            std::string line;
            for (size_t c = 0; c < cols.size(); ++c) {
                if (c) line += '\t';
                line += value(f, cols[c].name);
            }
            out << rt::gbk::toGbk(line) << "\r\n";
        }
    }
    // The block above has closed the stream, so everything is written before the size is taken and
    // the file is read.
    const double fileMb = static_cast<double>(fs::file_size(big)) / (1024.0 * 1024.0);
    {
        rt::dw::DataStore persons("d_sjdr_cgwcr");
        bench::resetPeak();
        // Taken after the DataStore exists, so the difference shows what the import adds and not
        // the empty store.
        const long rss = bench::memoryKb("VmRSS:");
        auto m0 = Clock::now();
        const long got = persons.importFile(big);
        auto m1 = Clock::now();
        const long peak = bench::memoryKb("VmHWM:") - rss;
        // importFile has to report as many rows as lines were written; a partial load would make
        // the time and the bytes per line meaningless.
        if (got != lines) fail("the member did not load: " + persons.lastError());
        std::printf("member of %ld lines    %8.1f ms (file %.1f MB)\n", lines, ms(m0, m1), fileMb);
        // The peak is in kilobytes; multiplied by 1024 and divided by the lines it gives the bytes
        // per line.
        std::printf("peak memory of member  %8.1f MB (%.0f bytes per line)\n", peak / 1024.0,
                    1024.0 * static_cast<double>(peak) / static_cast<double>(lines));
    }
    fs::remove_all(dir);
    return 0;
}
