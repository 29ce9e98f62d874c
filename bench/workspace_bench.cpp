// The record workspace on a year of 10,000 records, each figure beside the same work done
// with plain SQL on the same database: opening (list shown, counter right), paging to the end,
// adding and saving one record, deleting one.
//
//   bench_workspace_bench [records]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/installation.h"
#include "bench/peak.h"
#include "common/w_lr_year_lb.h"
#include "maintenance/database.h"
#include "records/w_sjcl.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::ms;
using bench::fail;
using bench::exec;
using rt::Value;

namespace {

// The key is the year and a serial of six digits, so serial 42 gives "2024000042". The zero
// padding makes text order agree with number order, which ORDER BY item_4 and max(substr(item_4,
// 5, 6)) in this program depend on.
std::string number(long serial) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "2024%06ld", serial);
    return buf;
}

// The list's read done by hand: every row of the year and kind into memory.
long plainRead(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT item_4, item_120, item_3, item_9, item_dqdm, item_cglb, item_sjdc, item_sjdr, "
        "item_110, outcomebelong FROM vorn WHERE item_4 LIKE ? AND item_cglb = ? ORDER BY item_4",
        -1, &st, nullptr);
    // The bound texts are literals that outlive the statement, so SQLITE_STATIC lets SQLite use
    // them without a copy.
    sqlite3_bind_text(st, 1, "2024%", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "1", -1, SQLITE_STATIC);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> r;
        for (int c = 0; c < 10; ++c) {
            // SQLite gives a null pointer for a NULL column, which std::string must not be built
            // from, so NULL becomes "". The bound of 10 has to match the number of columns in the
            // SELECT.
            const unsigned char* t = sqlite3_column_text(st, c);
            r.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return static_cast<long>(rows.size());
}

}  // namespace

// The steps build on each other: the deletion takes away the record that the adding step made, so
// row_count must be back at n afterwards. The checks stand outside the timed spans, and a step
// that did not do its work ends in fail instead of giving a figure.
int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 10000;
    const std::filesystem::path dir = bench::schemaInstallation("vorn11-workspace-bench");
    const std::string path = (dir / "vorn11.db").string();

    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '2', '某研究所')");
    // 10,000 records make 60,000 rows here, one in vorn and five child rows each. Without the
    // surrounding transaction SQLite would commit every insert by itself.
    exec(db, "BEGIN");
    for (long i = 1; i <= n; ++i) {
        const std::string k = number(i);
        exec(
            db,
            "INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_120, item_cglb, item_sjdc) VALUES ('" +
                k + "', 'A01', '成果名称" + std::to_string(i) + "', '第一完成单位', 'L" + std::to_string(i) +
                "', '1', '0')");
        for (const char* t : {"cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "hjqk"}) {
            // The child tables name their sequence column differently; zlqk and hjqk share
            // item_no. Each record gets one row in each table, so that a deletion has children to
            // remove.
            const std::string seq = std::string(t) == "cgwcdw"    ? "item_176"
                                    : std::string(t) == "cgwcr"   ? "item_187"
                                    : std::string(t) == "jdwyhmd" ? "item_190"
                                                                  : "item_no";
            exec(db, std::string("INSERT INTO ") + t + " (item_4, item_dqdm, " + seq + ") VALUES ('" + k +
                         "', 'A01', 1)");
        }
    }
    // The counter row has to agree with the seeded records: for 10,000 of them xh is 10000 and
    // item_4 is the last key, 2024010000.
    exec(db, "INSERT INTO vorn_dmtj (year, cglb, dqdm, xh, item_4) VALUES ('2024', '1', 'A01', " +
                 std::to_string(n) + ", '" + number(n) + "')");
    // Another connection sees the seeded rows only after this commit, so it comes before the
    // window opens.
    exec(db, "COMMIT");

    rt::ui::ScriptedUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    ui.allowMessage("系统信息", "数据存盘成功!");

    // Opening: the list of the year shown with its counter.
    auto t0 = Clock::now();
    rt::ui::runScript([] { rt::ui::open("w_sjcl"); });
    auto t1 = Clock::now();
    auto* w = rt::ui::find<records::w_sjcl>("w_sjcl");
    // Both the row count and the counter text must be right, for example " 当前记录: 1/10000" with its
    // leading blank.
    if (!w || w->row_count != n || w->sle_1.text() != " 当前记录: 1/" + std::to_string(n))
        fail("the list did not open right: " + (w ? w->sle_1.text() : std::string("no window")));
    auto p0 = Clock::now();
    if (plainRead(db) != n) fail("plain read");
    auto p1 = Clock::now();

    // Paging to the end, 25 rows a page.
    w->dw_sjcl.setRowsPerPage(25);
    // The clock starts after the page size is set, so only the click on cb_bott is measured.
    auto t2 = Clock::now();
    w->cb_bott.userClick();
    auto t3 = Clock::now();
    if (w->current_row != n) fail("paging did not reach the end");

    // Adding and saving one record.
    ui.expectModal("w_lr_year_lb", [](rt::ui::Window& d) {
        // This answers the dialog during the click on cb_add, so it is set up before that click.
        // Year 2024 and kind 1 put the new record among the seeded ones.
        auto& dlg = dynamic_cast<common::w_lr_year_lb&>(d);
        dlg.sle_year.setText("2024");
        dlg.ddlb_zblb.selectItem(1);
        dlg.kind_number = 1;
        dlg.cb_1.userClick();
    });
    auto t4 = Clock::now();
    w->cb_add.userClick();
    rt::ui::runScript([&] {
        // The row is read after cb_add has run, when the new record is taken to be the last row of
        // the list.
        const long row = w->dw_sjcl.rowCount();
        w->dw_sjcl.userSetCurrent(row, w->dw_sjcl.columnNumber("item_3"));
        w->dw_sjcl.userEditChange(row, w->dw_sjcl.columnNumber("item_3"), "新增成果");
        w->dw_sjcl.userEdit(row, "item_3", "新增成果");
    });
    w->pending_sections = " ";
    w->cb_save.userClick();
    auto t5 = Clock::now();
    if (w->edit_state != 0) fail("the save did not store the record");
    auto p2 = Clock::now();
    {
        // The same job by hand in one transaction: find the next number, look for the title,
        // insert, move the counter. With 2024010001 as the highest key, substr gives "010001",
        // next is 10002 and the new key is 2024010002. The results of the plain SELECTs are not
        // used; they are there for their time.
        exec(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db,
            "SELECT max(substr(item_4, 5, 6)) FROM vorn WHERE substr(item_4, 1, 4) = '2024' AND "
            "item_dqdm = 'A01'",
            -1, &st, nullptr);
        sqlite3_step(st);
        const long next = std::atol(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + 1;
        sqlite3_finalize(st);
        exec(db, "SELECT count(*) FROM vorn WHERE item_3 = '手写成果'");
        exec(db,
             "INSERT INTO vorn (item_4, item_dqdm, item_3, item_cglb, item_sjdr, item_sjdc, item_110) VALUES "
             "('" +
                 number(next) + "', 'A01', '手写成果', '1', '1', '0', '0')");
        exec(db, "SELECT item_4 FROM vorn_dmtj WHERE year = '2024' AND cglb = '1' AND dqdm = 'A01'");
        exec(db, "UPDATE vorn_dmtj SET item_4 = '" + number(next) +
                     "' WHERE year = '2024' AND cglb = '1' AND dqdm = 'A01'");
        exec(db, "COMMIT");
    }
    auto p3 = Clock::now();

    // Deleting one record (the one just added), with its children and counter.
    ui.expectMessage("系统信息",
                     "删除本记录将同时删除与该记录有关的所有子数据并存贮该数据窗中所有修改的数据，确认吗？",
                     1);
    auto t6 = Clock::now();
    w->cb_del.userClick();
    auto t7 = Clock::now();
    if (w->row_count != n) fail("the deletion did not remove the record");
    auto p4 = Clock::now();
    {
        // A seeded record is taken, 2024009999 for n = 10000, because it has a row in each child
        // table, while the record inserted by hand above has none.
        const std::string k = number(n - 1);
        exec(db, "BEGIN");
        exec(db, "DELETE FROM vorn WHERE item_4 = '" + k + "' AND item_dqdm = 'A01'");
        for (const char* t : {"cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "hjqk"})
            exec(db, std::string("DELETE FROM ") + t + " WHERE item_4 = '" + k + "' AND item_dqdm = 'A01'");
        exec(db, "SELECT item_4 FROM vorn_dmtj WHERE year = '2024' AND cglb = '1' AND dqdm = 'A01'");
        exec(db,
             "SELECT count(*) FROM vorn WHERE substr(item_4, 1, 4) = '2024' AND item_cglb = '1' AND "
             "item_dqdm = 'A01'");
        exec(db, "UPDATE vorn_dmtj SET xh = xh - 1 WHERE year = '2024' AND cglb = '1' AND dqdm = 'A01'");
        exec(db, "COMMIT");
    }
    auto p5 = Clock::now();

    std::printf("%ld records of one year and kind\n", n);
    std::printf("%-28s %10s %10s %8s\n", "", "workspace", "plain SQL", "ratio");
    auto line = [](const char* what, double a, double b) {
        // The ratio is the workspace's time over that of plain SQL: 50 ms against 20 ms prints
        // 2.50x.
        std::printf("%-28s %8.1f ms %8.1f ms %7.2fx\n", what, a, b, a / b);
    };
    line("open (list and counter)", ms(t0, t1), ms(p0, p1));
    // Paging has no SQL counterpart of its own, so it is set beside the same full read as the
    // opening.
    line("page to the end", ms(t2, t3), ms(p0, p1));
    line("add and save one record", ms(t4, t5), ms(p2, p3));
    line("delete one record", ms(t6, t7), ms(p4, p5));
    std::printf("peak memory of the process %.1f MB\n", bench::peakMb());
    // The windows are closed while the Ui is still set, and the Ui is taken out before the local
    // object it points to goes away. The database is closed before its folder is removed.
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
    return 0;
}
