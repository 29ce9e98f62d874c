// The query benchmarks' database: 100,000 records (by default) over five data years; the plain
// read of the rows the query lists for 2002 to 2004; the query window.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/installation.h"
#include "query/w_query.h"
#include "runtime/ui/registry.h"

namespace bench {

// The columns of the query's list for 2002 to 2004, read the plain way.
inline const char* const kQueryRangeSql =
    "SELECT item_4, item_120, item_3, item_9, item_dqdm, item_cglb, item_sjdr, item_sjdc, item_121, "
    "outcomebelong, item_8, item_12, item_12_1, item_15, item_15_1, item_125, item_124_1, "
    "item_200, item_126, item_41_1, item_14, item_21, item_51, item_305, item_63, item_64, "
    "item_32_1, wyytyyy, item_45, item_151, "
    "ROW_NUMBER() OVER (ORDER BY item_4, item_dqdm), item_dqdm || item_4 FROM vorn "
    "WHERE item_4 BETWEEN '2002000000' AND '2004999999' ORDER BY item_4, item_dqdm";

// Every row of a statement read into memory as texts; the number of rows.
inline long readAll(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    std::vector<std::vector<std::string>> rows;
    const int nc = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> r;
        for (int c = 0; c < nc; ++c) {
            const unsigned char* t = sqlite3_column_text(st, c);
            r.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return static_cast<long>(rows.size());
}

// A new application folder `name` whose database (the program's connection, agency A01) holds n
// records: five data years, kinds in turn, three units, a research period on each. Returns a bare
// sqlite3 connection to the same file.
inline sqlite3* queryDatabase(const std::string& name, long n) {
    const std::string path = (schemaInstallation(name) / "vorn11.db").string();
    rt::app().registeredLevel = rt::Value("1");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
    exec(db, "BEGIN");
    const long perYear = n / 5;
    for (long i = 0; i < n; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04ld%06ld", 2001 + i / perYear, i % perYear + 1);
        const long m = i % 12 + 1;
        char period[32];
        std::snprintf(period, sizeof period, "2003.%02ld-----2004.%02ld", m, 13 - m);
        exec(db,
             std::string("INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_cglb, item_8, item_45) "
                         "VALUES ('") +
                 number + "', '" + std::to_string(310 + i % 3) + "', '成果名称" + std::to_string(i) +
                 (i % 7 == 0 ? "研究" : "") + "', '第一完成单位" + std::to_string(i % 50) + "', '" +
                 std::to_string(i % 3 + 1) + "', '" + period + "', " + std::to_string(i % 9) + ")");
    }
    exec(db, "COMMIT");
    return db;
}

// The query window opened (on the Ui set).
inline query::w_query& openQuery() {
    rt::ui::runScript([] { rt::ui::open("w_query"); });
    auto* w = rt::ui::find<query::w_query>("w_query");
    if (!w) fail("w_query did not open");
    return *w;
}

// The years `from` to `to` chosen in the query window, as a person picks them (inside a script).
inline void chooseYears(query::w_query& w, const char* from, const char* to) {
    w.dw_yy.setItem(1, "yyear", rt::Value(from));
    if (w.dw_yy1) w.dw_yy1->setItem(1, "yyear", rt::Value(to));
    w.year_itemchanged();
}

}  // namespace bench
