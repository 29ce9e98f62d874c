// The achievement bulletin of 10,000 queried records (kind, persons, unit, code list, date,
// number, patents, region, long text) through the bulletin window, beside the same columns read
// with plain SQL and written as GBK lines, in one run; where bench/server.h names a server, the
// same bulletin on the server beside the file, compared with the file's byte for byte.
//
//   bench_bulletin_bench [records]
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
#include "bench/peak.h"
#include "bench/server.h"
#include "maintenance/database.h"
#include "printing/w_gen_gbtxtnew.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "tests/printing/query_standin.h"

using bench::Clock;
using bench::exec;
using bench::fail;
using bench::ms;
namespace fs = std::filesystem;

namespace {

// The same columns read with plain SQL, one line per value, written as GBK.
void plain(sqlite3* db, const std::string& path) {
    // The whole text is gathered here as UTF-8 and turned into GBK in one go at the end, so this
    // side's peak memory grows with the number of records.
    std::string out;
    auto each = [&](const char* sql, auto row) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
    };
    auto col = [](sqlite3_stmt* st, int c) {
        // A NULL column comes back as a null pointer, which std::string must not be given, so it
        // is written as empty text.
        const unsigned char* t = sqlite3_column_text(st, c);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    // The persons, the patents and the records are read in three separate passes, not record by
    // record. The file therefore holds all persons first and its layout differs from the
    // bulletin's; only its time, size and peak are reported, its text is not compared.
    each("SELECT item_4, item_180 FROM cgwcr ORDER BY item_4, item_dqdm, item_187",
         [&](sqlite3_stmt* st) { out += "主要人员：  " + col(st, 1) + "\r\n"; });
    each("SELECT item_4, patent_no, patent_name FROM zlqk ORDER BY item_4, item_dqdm, item_no",
         [&](sqlite3_stmt* st) { out += "专利：  " + col(st, 1) + " " + col(st, 2) + "\r\n"; });
    each(
        "SELECT item_3, item_cglb, item_9, item_124_1, item_121, item_45, item_dqdm, item_13 FROM vorn ORDER "
        "BY "
        "item_4, item_dqdm",
        [&](sqlite3_stmt* st) {
            // Column 0, the record's name, stands as a heading without a title, so the titles
            // below belong to columns 1 to 7 and are found at c - 1. A column added to the query
            // needs its title at the same place.
            out += "  " + col(st, 0) + "\r\n \r\n";
            const char* titles[] = {"成果类别", "完成单位", "高新技术领域", "登记日期",
                                    "专利数",   "地区",     "公报内容"};
            for (int c = 1; c <= 7; ++c) out += std::string(titles[c - 1]) + "：  " + col(st, c) + "\r\n";
            out += " \r\n \r\n";
        });
    if (!rt::files::writeBytesAtomic(path, rt::gbk::toGbk(out))) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that is not a number reads as 0, which leaves the three record tables empty.
    const long n = argc > 1 ? std::atol(argv[1]) : 10000;
    const fs::path dir = bench::scratchFolder("vorn11-bulletin-bench");
    fs::create_directories(dir);
    const std::string path = (dir / "vorn11.db").string();

    rt::App& a = rt::app();
    a.appFolder = dir.string() + "/";
    a.dataDir = rt::defaultDataDir();
    a.registeredLevel = rt::Value("1");
    std::string error;
    auto backend = rt::db::openSqlite(path, true, error);
    if (!backend) fail(error);
    // The transaction has to be attached before the schema is made, as populateDatabase works
    // through it.
    a.sqlca.attach(std::move(backend));
    a.sqlca.AutoCommit = true;
    // The schema and the code sets the names come from.
    if (!maintenance::populateDatabase(a.sqlca, &error)) fail(error);

    // A second, bare connection to the same file: it fills the tables now and serves the plain
    // side later, apart from the one the window uses.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('440', '1', '省科技厅')");
    // Nine fields for the bulletin. Seven are columns of vorn, while item_180 is read from cgwcr
    // and item_no from zlqk, so the child tables take part as well.
    exec(db,
         "INSERT INTO vorn_gbxm (zddm, zbmc, xh) VALUES ('item_cglb', '成果类别', '001'), ('item_180', "
         "'主要人员', "
         "'002'), ('item_9', '完成单位', '003'), ('item_124_1', '高新技术领域', '004'), ('item_121', "
         "'登记日期', "
         "'005'), ('item_45', '专利数', '006'), ('item_no', '专利详细情况', '007'), ('item_dqdm', '地区', "
         "'008'), "
         "('item_13', '公报内容', '009')");
    // Each record makes four inserts, 40,000 for 10,000 records. Outside a transaction SQLite
    // would commit every one of them by itself, which is far slower.
    exec(db, "BEGIN");
    const std::string text =
        "本成果研制了多级热泵与微波联合干燥装置，解决了高含水农产品干燥能耗高、品质差的问题，"
        "经测试节能百分之三十以上，已在多家企业推广应用，取得了显著的经济效益和社会效益。";
    for (long i = 1; i <= n; ++i) {
        char k[16];
        // The zeros keep text order equal to number order: record 7 becomes 2024000007 and sorts
        // before 2024000010. This holds up to 999,999 records.
        std::snprintf(k, sizeof k, "2024%06ld", i);
        // Two SQL literals in one string, the record number and the region, filling the two key
        // columns in all three tables so that the child rows match their record.
        const std::string key = std::string("'") + k + "', '440'";
        // The remainders spread the values: record 7 gets unit 第8研究所, class 2 and 0 patents.
        exec(db,
             "INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_cglb, item_124_1, item_121, item_45, "
             "item_13) VALUES (" +
                 key + ", '成果名称" + std::to_string(i) + "', '第" + std::to_string(1 + i % 50) +
                 "研究所', '" + std::to_string(1 + i % 3) + "', '01;07;', '2024-03-05', " +
                 std::to_string(i % 7) + ", '" + text + "')");
        for (int s = 1; s <= 2; ++s)
            exec(db, "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (" + key + ", " +
                         std::to_string(s) + ", '完成人" + std::to_string(s) + "')");
        exec(db, "INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no, patent_name) VALUES (" + key +
                     ", 1, 'ZL2024', '一种干燥装置')");
    }
    // The rows must be committed before the window's connection or the copy to the server can see
    // them.
    exec(db, "COMMIT");

    rt::ui::ScriptedUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    // The scripted front end has to be in place before the first window opens.
    rt::ui::setUi(&ui);
    rt::ui::registerWindow("w_query", [] { return std::make_unique<printingtest::query_standin>(); });

    // The server's copy of the same rows, where one is named.
    std::unique_ptr<bench::ServerDb> server;
    // Without a server the pointer stays null, and the passes and the report below leave the
    // server out.
    if (!bench::ServerDb::baseConnect().empty()) {
        server = std::make_unique<bench::ServerDb>("vorn_bulletin_bench");
        rt::db::Transaction fresh;
        server->connectFresh(fresh);
        fresh.disconnect();
        server->copyFrom(path, {"gljg", "vorn_gbxm", "vorn", "cgwcr", "zlqk"});
    }
    // The name is not handed to the window here, so it has to be the one cb_1 writes under the
    // application folder; otherwise every pass ends with "no bulletin written".
    const std::string file = (dir / "cggb.txt").string();
    // One bulletin on the file or the server, the query's list read first: the time, the peak,
    // and the text.
    auto once = [&](const bench::ServerDb* on, double& best, double& peak) {
        // The windows of the pass before are closed before the connection under them is changed.
        rt::ui::closeAll();
        bench::reconnect(a.sqlca, on, path);
        rt::ui::runScript([] { rt::ui::open("w_query"); });
        // The old file goes first, or a click that wrote nothing would pass with the text of an
        // earlier run.
        fs::remove(file);
        rt::ui::runScript([] { rt::ui::open("w_gen_gbtxtnew"); });
        auto* b = rt::ui::find<printing::w_gen_gbtxtnew>("w_gen_gbtxtnew");
        if (!b) fail("w_gen_gbtxtnew did not open");
        ui.expectAnyMessage();
        // Reset only after both windows are open, so that the peak and the time cover the click
        // alone.
        bench::resetPeak();
        auto t0 = Clock::now();
        rt::ui::runScript([&] { b->cb_1.userClick(); });
        // best and peak belong to the caller and carry over from pass to pass: the time only
        // falls, the peak only rises. Reading the file back comes after the clock has stopped.
        best = std::min(best, ms(t0, Clock::now()));
        peak = std::max(peak, bench::peakMb());
        auto text = rt::files::readBytes(file);
        if (!text) fail("no bulletin written");
        return *text;
    };

    // The ways run in turn, kPasses times each; the best time of each counts, as the machine may
    // be busy.
    double w = 1e9, p = 1e9, onServer = 1e9, bulletinPeak = 0, plainPeak = 0, serverPeak = 0;
    bool same = true;
    std::string fromFile;
    for (int run = 0; run < bench::kPasses; ++run) {
        fromFile = once(nullptr, w, bulletinPeak);
        bench::resetPeak();
        auto p0 = Clock::now();
        plain(db, (dir / "plain.txt").string());
        auto p1 = Clock::now();
        p = std::min(p, ms(p0, p1));
        plainPeak = std::max(plainPeak, bench::peakMb());
        // The call stands left of && on purpose: with `same` first, one difference would skip the
        // server in all later passes and leave its best time short of runs. Once false, `same`
        // stays false.
        if (server) same = once(server.get(), onServer, serverPeak) == fromFile && same;
    }
    rt::ui::closeAll();
    std::printf("bulletin of %ld records, 9 fields (persons, patents, code list, long text), best of %d\n", n,
                bench::kPasses);
    std::printf("  w_gen_gbtxtnew cb_1   %9.1f ms (%lld bytes)  peak %6.1f MB\n", w,
                (long long)fromFile.size(), bulletinPeak);
    std::printf("  plain SQL + GBK write %9.1f ms (%lld bytes)  peak %6.1f MB\n", p,
                (long long)fs::file_size(dir / "plain.txt"), plainPeak);
    // Above 1 the window is slower than the plain side: 300 ms against 200 ms gives 1.50.
    std::printf("  ratio                 %9.2f\n", w / p);
    if (server)
        std::printf("  on PostgreSQL (ODBC)  %9.1f ms  peak %6.1f MB  %6.2f x the file; the text %s\n",
                    onServer, serverPeak, onServer / w, same ? "the same, byte for byte" : "DIFFERS");
    else
        std::printf("no server named (VORN_BENCH_SERVER, or the test cluster in build/pg)\n");
    sqlite3_close(db);
    return 0;
}
