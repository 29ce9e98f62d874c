// The records of the renumbering benchmarks: ten data years, three region codes, each record
// with five completing persons, three completing units and two patents, written on a bare
// sqlite3 connection to a database file that holds the schema.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "bench/common.h"
#include "maintenance/w_item4.h"
#include "maintenance/w_pwinput.h"
#include "runtime/ui/registry.h"

namespace renumberbench {

using bench::fail;

// Fills a schema-bearing SQLite file with predictable records, then drives the renumbering window
// over them. The caller runs fill on its own bare connection first; openRenumbering then works
// through the program's own connection, so that one has to reach the same data. After the caller
// has clicked through the renumbering, checkListed compares the rows in the window's list with the
// count the caller worked out from fill's numbering.
constexpr int kYears = 10;

// The records and their child rows, one transaction of prepared statements.
inline void fill(sqlite3* db, long n) {
    bench::exec(db, "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
    bench::exec(db, "BEGIN");
    auto prepare = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
        return st;
    };
    sqlite3_stmt* vorn = prepare(
        "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_120, item_3, item_9, item_1, item_37, item_21, "
        "item_32) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* person =
        prepare("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, ?, ?, ?)");
    sqlite3_stmt* unit =
        prepare("INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170) VALUES (?, ?, ?, ?)");
    sqlite3_stmt* patent =
        prepare("INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no) VALUES (?, ?, ?, ?)");
    // An insert returns no rows, so SQLITE_DONE is its one good result. The reset lets the
    // statement run again but keeps its old bindings, so the loops below bind each parameter anew
    // for each row.
    auto step = [db](sqlite3_stmt* st) {
        if (sqlite3_step(st) != SQLITE_DONE) fail(sqlite3_errmsg(db));
        sqlite3_reset(st);
    };
    // An empty string is stored as NULL. SQLITE_TRANSIENT makes SQLite copy the text, as many
    // callers pass temporaries that are gone before the step.
    auto text = [](sqlite3_stmt* st, int i, const std::string& v) {
        if (v.empty())
            sqlite3_bind_null(st, i);
        else
            sqlite3_bind_text(st, i, v.c_str(), -1, SQLITE_TRANSIENT);
    };
    // This is a divisor below, so n must be at least kYears for a non-empty fill.
    const long perYear = n / kYears;
    for (long i = 0; i < n; ++i) {
        char number[16];
        // Three neighbouring records share a number and differ in region. With n = 100000, i =
        // 10004 gives year 2002, sequence 4 / 3 + 1 = 2 and region 310 + 4 % 3 = 311, so
        // 2002000002 in 311.
        std::snprintf(number, sizeof number, "%04ld%06ld", 2001 + i / perYear, i % perYear / 3 + 1);
        const std::string region = std::to_string(310 + i % perYear % 3);
        const std::string kind = std::to_string(i % 3 + 1);
        text(vorn, 1, number);
        text(vorn, 2, region);
        text(vorn, 3, kind);
        text(vorn, 4, "L" + std::string(number));
        text(vorn, 5, "成果名称" + std::to_string(i));
        text(vorn, 6, "第一完成单位" + std::to_string(i % 50));
        // Every fifth record lacks a section, every seventh its persons.
        text(vorn, 7, i % 5 == 0 ? "" : "1");
        text(vorn, 8, "地址");
        text(vorn, 9, i % 5 == 1 ? "" : "2");
        text(vorn, 10, i % 5 == 2 ? "" : "1");
        step(vorn);
        for (int j = 1; j <= 5; ++j) {
            text(person, 1, number);
            text(person, 2, region);
            sqlite3_bind_int(person, 3, j);
            // The five rows are written even for i % 7 == 0; just their item_180 is NULL.
            text(person, 4, i % 7 == 0 ? "" : "完成人" + std::to_string(j));
            step(person);
        }
        for (int j = 1; j <= 3; ++j) {
            text(unit, 1, number);
            text(unit, 2, region);
            sqlite3_bind_int(unit, 3, j);
            text(unit, 4, "完成单位" + std::to_string(j));
            step(unit);
        }
        for (int j = 1; j <= 2; ++j) {
            text(patent, 1, number);
            text(patent, 2, region);
            sqlite3_bind_int(patent, 3, j);
            text(patent, 4, "ZL" + std::string(number) + std::to_string(j));
            step(patent);
        }
    }
    // An unfinalized statement would make the caller's sqlite3_close fail with SQLITE_BUSY.
    for (sqlite3_stmt* st : {vorn, person, unit, patent}) sqlite3_finalize(st);
    bench::exec(db, "COMMIT");
}

// The renumbering window opened as its prompt opens it, with the maximum and region 310 typed.
inline maintenance::w_item4& openRenumbering(const char* max) {
    maintenance::grantOpening("w_item4");
    rt::ui::runScript([] { rt::ui::open("w_item4"); });
    auto* w = rt::ui::find<maintenance::w_item4>("w_item4");
    if (!w) fail("no renumbering window");
    rt::ui::runScript([&] {
        w->sle_2.userType(max);
        w->sle_3.userType("310");
    });
    return *w;
}

// For region 310 the count is a third of a year's records, rounded up: 3334 of 10000.
inline void checkListed(maintenance::w_item4& w, long expected) {
    if (w.dw_1.rowCount() != expected) fail("the renumbering listed " + std::to_string(w.dw_1.rowCount()));
}

}  // namespace renumberbench
