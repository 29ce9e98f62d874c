// The first export of 10,000 records with their child rows through the export window, beside
// the same rows read with plain SQL, written as GBK text and zipped, in one run; where
// bench/server.h names a server, the same export on the server beside the file, its package's
// members compared byte for byte with the file's.
//
//   bench_export_bench [records]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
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
#include "exchange/export_package.h"
#include "exchange/w_sjdc.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/gbk.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::exec;
using bench::fail;
using bench::ms;
namespace fs = std::filesystem;

namespace {

// Every row of the table as tab-separated GBK lines, packed into one zip with the others.
std::string plainMember(sqlite3* db, const std::string& table, const std::string& folder) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT * FROM " + table).c_str(), -1, &st, nullptr);
    std::string out;
    // The column count comes from the prepared statement, so the function needs no knowledge of
    // the table's layout.
    const int cols = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            if (c) out += '\t';
            // A null comes back as a null pointer and adds no text. Its tab is still written, so
            // the later fields keep their positions.
            if (const unsigned char* t = sqlite3_column_text(st, c)) out += reinterpret_cast<const char*>(t);
        }
        out += "\r\n";
    }
    sqlite3_finalize(st);
    const std::string path = folder + table + ".TXT";
    // The whole table is gathered in memory and converted in one go, so the largest table weighs
    // on the plain side's peak.
    if (!rt::files::writeBytesAtomic(path, rt::gbk::toGbk(out))) fail("cannot write " + path);
    return path;
}

// The export log's rows and the reported flags of every record, in one transaction, each
// statement prepared once: the database work the export does besides the package.
void plainLogAndFlags(sqlite3* db) {
    exec(db, "BEGIN");
    sqlite3_stmt* log = nullptr;
    sqlite3_stmt* flag = nullptr;
    // The four placeholders stand in the same order as the columns of the select on vorn below,
    // which lets one loop bind column c to parameter c + 1. The other values are constants.
    sqlite3_prepare_v2(db,
                       "INSERT INTO dcqkk (dcpc, nf, sj, item_4, item_3, item_dqdm, item_120, sfdc) "
                       "VALUES ('0001', '2024', '2024-06-01', ?, ?, ?, ?, '0')",
                       -1, &log, nullptr);
    sqlite3_prepare_v2(db, "UPDATE vorn SET item_sjdc = '1' WHERE item_4 = ? AND item_dqdm = ?", -1, &flag,
                       nullptr);
    sqlite3_stmt* rows = nullptr;
    // The select reads none of the values that the update changes while it is still being stepped;
    // only item_sjdc is written.
    sqlite3_prepare_v2(db, "SELECT item_4, item_3, item_dqdm, item_120 FROM vorn", -1, &rows, nullptr);
    // Text from sqlite3_column_text lasts only until this statement moves on, so the binds take
    // copies. A null column gives a null pointer, which binds as NULL.
    while (sqlite3_step(rows) == SQLITE_ROW) {
        for (int c = 0; c < 4; ++c)
            sqlite3_bind_text(log, c + 1, reinterpret_cast<const char*>(sqlite3_column_text(rows, c)), -1,
                              SQLITE_TRANSIENT);
        if (sqlite3_step(log) != SQLITE_DONE) fail("plain log");
        sqlite3_reset(log);
        // Columns 0 and 2 of the select are item_4 and item_dqdm, the pair that picks out the
        // record to flag.
        sqlite3_bind_text(flag, 1, reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)), -1,
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(flag, 2, reinterpret_cast<const char*>(sqlite3_column_text(rows, 2)), -1,
                          SQLITE_TRANSIENT);
        if (sqlite3_step(flag) != SQLITE_DONE) fail("plain flags");
        sqlite3_reset(flag);
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(log);
    sqlite3_finalize(flag);
    exec(db, "COMMIT");
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 10000;
    const fs::path dir = bench::schemaInstallation("vorn11-export-bench");
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "plain");
    const std::string path = (dir / "vorn11.db").string();
    rt::App& a = rt::app();
    a.registeredLevel = rt::Value("1");

    sqlite3* db = nullptr;
    // This connection stays open to the end. It enters the test data, puts flags and log back
    // between runs and does all the plain SQL work, while the window works through the
    // application's own connection.
    sqlite3_open(path.c_str(), &db);
    // The code AB1 comes back in item_dqdm of every record and in the name of the package,
    // cgsbAB1.zip, that the checks below look for.
    exec(db,
         "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('AB1', '1', '省科技成果管理办公室')");
    exec(db, "BEGIN");
    // Units U1001 to U1050 are named 第1研究所 to 第50研究所. The records below use the same names in
    // item_9, so each record's name matches one of these units. Every unit also gets one expert.
    for (int u = 1; u <= 50; ++u) {
        const std::string code = "U" + std::to_string(1000 + u);
        exec(db, "INSERT INTO unit (unitcode, item_9) VALUES ('" + code + "', '第" + std::to_string(u) +
                     "研究所')");
        exec(db, "INSERT INTO expert (unitcode, item_187, item_180) VALUES ('" + code + "', 1, '专家')");
    }
    for (long i = 1; i <= n; ++i) {
        char k[16];
        // Record 1 becomes 2024000001. The zero padding keeps the keys at ten characters up to
        // record 999999.
        std::snprintf(k, sizeof k, "2024%06ld", i);
        exec(db,
             std::string("INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_1, item_120, item_cglb, "
                         "item_13_1, item_sjdc, item_sjdr) VALUES ('") +
                 k + "', 'AB1', '成果名称" + std::to_string(i) + "', '第" + std::to_string(1 + i % 50) +
                 "研究所', '1', 'L" + std::to_string(i) +
                 "', '1', '本成果的简介，说明其技术要点与应用前景。', '0', '1')");
        // Two rounds over five tables give the ten child rows for each record that the report line
        // mentions.
        for (int s = 1; s <= 2; ++s) {
            // A ready piece of the VALUES list with the three leading columns shared by all five
            // child tables. The second round for record 1 gives '2024000001', 'AB1', 2.
            const std::string key = std::string("'") + k + "', 'AB1', " + std::to_string(s);
            exec(db, "INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170) VALUES (" + key +
                         ", '完成单位')");
            exec(db,
                 "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (" + key + ", '完成人')");
            exec(db,
                 "INSERT INTO jdwyhmd (item_4, item_dqdm, item_190, item_191) VALUES (" + key + ", '委员')");
            exec(db, "INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no) VALUES (" + key + ", 'ZL')");
            exec(db, "INSERT INTO hjqk (item_4, item_dqdm, item_no, jlmc) VALUES (" + key + ", '奖')");
        }
    }
    // Other connections to the file see the rows only after this commit, so it has to come before
    // the window is opened.
    exec(db, "COMMIT");

    // The interface is registered by address and must therefore live as long as any window is
    // used. An interaction that the script did not foresee ends in the failure handler.
    rt::ui::ScriptedUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    rt::ui::runScript([] { rt::ui::open("w_sjdc"); });
    auto* w = rt::ui::find<exchange::w_sjdc>("w_sjdc");
    if (!w) fail("w_sjdc did not open");

    // The scope choice lists and marks the records; the export button then writes them. Each
    // way runs kPasses times, in turn, on the same rows (the export's flags and log put back between runs);
    // the best time counts, as the machine may be busy.
    double list = 1e9, e = 1e9, p = 1e9, whole = 1e9, exportPeak = 0, plainPeak = 0;
    for (int run = 0; run < bench::kPasses; ++run) {
        // From the second pass on, plainLogAndFlags has left every flag at '1' and the log filled.
        // Both are put back before any clock starts.
        exec(db, "UPDATE vorn SET item_sjdc = '0'");
        exec(db, "DELETE FROM dcqkk");
        // With the old package gone, finding the file after the click shows that this pass wrote
        // it.
        fs::remove(dir / "out" / "cgsbAB1.zip");
        auto s0 = Clock::now();
        rt::ui::runScript([&] { w->rb_3.userClick(); });
        auto s1 = Clock::now();
        w->sle_1.setText((dir / "out").string());
        // Must be set before the click, since the message comes while the button's script runs.
        // Its text is used below if the export turns out not to have run.
        ui.expectAnyMessage();
        bench::resetPeak();
        auto t0 = Clock::now();
        rt::ui::runScript([&] { w->cb_dc.userClick(); });
        auto t1 = Clock::now();
        exportPeak = std::max(exportPeak, bench::peakMb());
        // An export counts as done when its package exists and the window's list has been emptied.
        if (!fs::exists(dir / "out" / "cgsbAB1.zip") || w->dw_1.rowCount() != 0)
            fail("the export did not run: " + (ui.lastMessage() ? ui.lastMessage()->text : std::string()));
        list = std::min(list, ms(s0, s1));
        e = std::min(e, ms(t0, t1));

        // Starts a new high-water mark; otherwise the plain side would report the export's peak as
        // its own.
        bench::resetPeak();
        auto p0 = Clock::now();
        const std::string plain = (dir / "plain").string() + "/";
        std::vector<std::string> members;
        // These eight tables correspond to the eight members expected of the package in the server
        // comparison below.
        for (const char* t : {"vorn", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "hjqk", "unit", "expert"})
            members.push_back(plainMember(db, t, plain));
        if (!rt::formats::pack(plain + "cgsbAB1", members)) fail("plain pack");
        auto p1 = Clock::now();
        // The export has just set the flags and filled the log. Undoing that between p1 and p2
        // gives the plain statements the same starting point without counting the cleanup.
        exec(db, "UPDATE vorn SET item_sjdc = '0'");
        exec(db, "DELETE FROM dcqkk");
        auto p2 = Clock::now();
        plainLogAndFlags(db);
        auto p3 = Clock::now();
        p = std::min(p, ms(p0, p1));
        // The best sum within one pass, not the sum of two bests from different passes.
        whole = std::min(whole, ms(p0, p1) + ms(p2, p3));
        plainPeak = std::max(plainPeak, bench::peakMb());
    }
    // The same export on the server, beside the file again.
    double onFile = 1e9, onServer = 1e9, serverPeak = 0;
    std::string differs;
    if (!bench::ServerDb::baseConnect().empty()) {
        bench::ServerDb server("vorn_export_bench");
        rt::db::Transaction fresh;
        server.connectFresh(fresh);
        fresh.disconnect();
        // The eight exported tables and gljg. The log table dcqkk is not needed here, as
        // exportOnce empties it before every export.
        server.copyFrom(path,
                        {"gljg", "unit", "expert", "vorn", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "hjqk"});
        // One export on the connection: the time, the peak, and the package unpacked in `into`.
        auto exportOnce = [&](const bench::ServerDb* on, const fs::path& into, double& best, double& peak) {
            // Windows are closed before the connection is switched, so none opened on the previous
            // database is still in use. The window is then opened anew below.
            rt::ui::closeAll();
            bench::reconnect(a.sqlca, on, path);
            // These resets go through the application's connection and not through db, because
            // they have to reach whichever database the export is about to read.
            if (a.sqlca.execute("UPDATE vorn SET item_sjdc = '0'") == rt::db::kError ||
                a.sqlca.execute("DELETE FROM dcqkk") == rt::db::kError)
                fail(a.sqlca.SQLErrText);
            fs::remove(dir / "out" / "cgsbAB1.zip");
            rt::ui::runScript([] { rt::ui::open("w_sjdc"); });
            auto* x = rt::ui::find<exchange::w_sjdc>("w_sjdc");
            if (!x) fail("w_sjdc did not open");
            rt::ui::runScript([&] { x->rb_3.userClick(); });
            x->sle_1.setText((dir / "out").string());
            ui.expectAnyMessage();
            bench::resetPeak();
            auto t0 = Clock::now();
            rt::ui::runScript([&] { x->cb_dc.userClick(); });
            best = std::min(best, ms(t0, Clock::now()));
            peak = std::max(peak, bench::peakMb());
            if (!fs::exists(dir / "out" / "cgsbAB1.zip") || x->dw_1.rowCount() != 0)
                fail("the export did not run: " +
                     (ui.lastMessage() ? ui.lastMessage()->text : std::string()));
            // Clearing the folder keeps members of an earlier pass from being taken for this
            // one's.
            fs::remove_all(into);
            fs::create_directories(into);
            if (!rt::formats::unpack((dir / "out" / "cgsbAB1.zip").string(), into.string()).ok)
                fail("unpack");
        };
        double filePeak = 0;
        // The sides alternate, so a busy spell of the machine tends to touch both. The comparison
        // afterwards uses the members left by the last pass of each.
        for (int run = 0; run < bench::kPasses; ++run) {
            exportOnce(nullptr, dir / "file-members", onFile, filePeak);
            exportOnce(&server, dir / "server-members", onServer, serverPeak);
        }
        rt::ui::closeAll();
        bench::reconnect(a.sqlca, nullptr, path);
        long members = 0;
        // Members are matched by file name, and one that is absent on the server's side counts as
        // different. The count is checked as well, since comparing an incomplete set would prove
        // little.
        for (const auto& m : fs::directory_iterator(dir / "file-members")) {
            ++members;
            const auto other = dir / "server-members" / m.path().filename();
            if (!fs::exists(other) ||
                rt::files::readBytes(m.path().string()) != rt::files::readBytes(other.string()))
                differs += " " + m.path().filename().string();
        }
        if (members != 8) differs += " (" + std::to_string(members) + " members)";
    }
    std::printf("export of %ld records with 10 child rows each (list, package, log, flags), best of %d\n", n,
                bench::kPasses);
    std::printf("  listing (rb_3)  %9.1f ms\n", list);
    std::printf("  w_sjdc cb_dc    %9.1f ms  peak %6.1f MB\n", e, exportPeak);
    std::printf("  plain SQL + zip %9.1f ms  peak %6.1f MB\n", p, plainPeak);
    // Compares the export, which also writes the log and flags, with the package work alone. The
    // second ratio below adds the plain log and flags and so sets like against like.
    std::printf("  ratio           %9.2f\n", e / p);
    std::printf("  plain SQL + zip, log and flags %9.1f ms\n", whole);
    std::printf("  ratio to it                    %9.2f\n", e / whole);
    if (onServer < 1e9) {
        std::printf("  on the file, beside the server %9.1f ms\n", onFile);
        std::printf("  on PostgreSQL (ODBC)           %9.1f ms  peak %6.1f MB  %6.2f x the file\n", onServer,
                    serverPeak, onServer / onFile);
        std::printf("  the package's members          %s\n",
                    differs.empty() ? "the same, byte for byte" : ("differ:" + differs).c_str());
    } else {
        std::printf("no server named (VORN_BENCH_SERVER, or the test cluster in build/pg)\n");
    }
    sqlite3_close(db);
    return 0;
}
