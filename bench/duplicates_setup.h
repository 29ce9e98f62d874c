// The duplicate benchmarks' data: the stored records of an agency after ten years (ten child
// rows each, 4,000 first completing units, 1,000 of them only in 2015) and a package of loaded
// records put into the lists of the import window.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/common.h"
#include "exchange/w_sjdr_copy.h"

namespace dupbench {

using bench::fail;

inline constexpr int kUnits = 4000, kOldUnits = 1000;

inline std::string unitName(long u) { return "第" + std::to_string(u) + "科学研究所"; }
inline std::string number(int year, long serial) {
    char k[16];
    std::snprintf(k, sizeof k, "%04d%06ld", year, serial);
    return k;
}
// The stored record i (0-based) of `stored`: its year, serial and unit. The units 3,001 to
// 4,000 are those of the first 1,000 records of 2015, the others go round every year.
struct Place {
    int year;
    long serial, unit;
};
inline Place place(long i, long stored) {
    const long perYear = stored / 10;
    Place p{2015 + static_cast<int>(i / perYear), i % perYear + 1, 0};
    p.unit = p.year == 2015 && p.serial <= kOldUnits ? kUnits - kOldUnits + p.serial
                                                     : i % (kUnits - kOldUnits) + 1;
    return p;
}
inline std::string recordName(long i) { return "成果名称第" + std::to_string(i + 1) + "号"; }

// The stored records: ten years from 2015, ten child rows each. The number of units named.
inline long fillDatabase(const std::string& path, long stored) {
    std::unordered_set<long> units;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("cannot open " + path);
    bench::exec(db, "BEGIN");
    sqlite3_stmt* rec = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_9, item_37, item_38, "
            "item_60, item_13, outcomebelong) VALUES (?, 'A01', '1', ?, ?, ?, ?, ?, ?, 'A010001000')",
            -1, &rec, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db));
    const char* children[] = {
        "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, 'A01', ?, ?)",
        "INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170) VALUES (?, 'A01', ?, ?)"};
    sqlite3_stmt* child[2] = {nullptr, nullptr};
    for (int c = 0; c < 2; ++c)
        if (sqlite3_prepare_v2(db, children[c], -1, &child[c], nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(db));
    // A summary of 600 characters makes a record about as large as an agency's are.
    std::string summary;
    while (summary.size() < 1800) summary += "本成果研究了作物抗病育种的关键技术。";
    for (long i = 0; i < stored; ++i) {
        const Place p = place(i, stored);
        units.insert(p.unit);
        const std::string k = number(p.year, p.serial), name = recordName(i), u = unitName(p.unit),
                          addr = "地址" + std::to_string(i), tel = std::to_string(p.year);
        sqlite3_bind_text(rec, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(rec, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(rec, 3, u.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(rec, 4, addr.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(rec, 5, tel.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(rec, 6, "联系人", -1, SQLITE_STATIC);
        sqlite3_bind_text(rec, 7, summary.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(rec) != SQLITE_DONE) fail(sqlite3_errmsg(db));
        sqlite3_reset(rec);
        for (int j = 1; j <= 10; ++j) {
            sqlite3_stmt* st = child[j <= 7 ? 0 : 1];
            const std::string v = j <= 7 ? "完成人" + std::to_string(j) : u;
            sqlite3_bind_text(st, 1, k.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, j);
            sqlite3_bind_text(st, 3, v.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE) fail(sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(rec);
    for (auto* st : child) sqlite3_finalize(st);
    bench::exec(db, "COMMIT");
    sqlite3_close(db);
    return static_cast<long>(units.size());
}

// A loaded record: its key, name and first completing unit.
struct Loaded {
    std::string item4, name, unit;
};

// `records` package records spread over the stored ones: a second import of them (`again`),
// or new records under the same units. A third of the names have blanks around them.
inline std::vector<Loaded> package(long records, long stored, bool again) {
    std::vector<Loaded> out;
    const long step = std::max(1L, stored / records);
    for (long r = 0; r < records; ++r) {
        const long i = r * step;
        Loaded l{number(2025, r + 1), again ? recordName(i) : "新的成果第" + std::to_string(r + 1) + "号",
                 unitName(place(i, stored).unit)};
        if (r % 3 == 0) l.name = "  " + l.name + " ";
        out.push_back(l);
    }
    return out;
}

// The rows of a list as import text: `value` gives each column's text.
inline std::string rowsText(rt::dw::DataWindow& dw, long rows,
                            const std::function<std::string(long, const std::string&)>& value) {
    std::vector<std::string> columns;
    for (int c = 1; c <= dw.columnCount(); ++c) columns.push_back(dw.columnName(c));
    std::string text;
    for (long r = 0; r < rows; ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c) text += '\t';
            text += value(r, columns[c]);
        }
        text += '\n';
    }
    return text;
}

// The package put into the window's lists: ten child rows a record over the five child lists.
inline constexpr int kChildRows[5] = {2, 4, 2, 1, 1};
inline void fill(exchange::w_sjdr_copy& w, const std::vector<Loaded>& p) {
    const long n = static_cast<long>(p.size());
    w.dw_1.reset();
    const std::string records = rowsText(w.dw_1, n, [&](long r, const std::string& col) {
        const Loaded& l = p[static_cast<size_t>(r)];
        return col == "item_4"      ? l.item4
               : col == "item_dqdm" ? "B02"
               : col == "item_cglb" ? "1"
               : col == "item_3"    ? l.name
               : col == "item_9"    ? l.unit
                                    : "";
    });
    if (w.dw_1.importString(records) != n) fail("records not loaded: " + w.dw_1.lastError());
    rt::dw::DataWindow* lists[5] = {&w.dw_2, &w.dw_3, &w.dw_4, &w.dw_5, &w.dw_6};
    const char* seq[5] = {"item_176", "item_187", "item_190", "item_no", "item_no"};
    for (int k = 0; k < 5; ++k) {
        lists[k]->reset();
        const int per = kChildRows[k];
        const std::string text = rowsText(*lists[k], n * per, [&](long r, const std::string& col) {
            return col == "item_4"      ? p[static_cast<size_t>(r / per)].item4
                   : col == "item_dqdm" ? "B02"
                   : col == seq[k]      ? std::to_string(r % per + 1)
                                        : "";
        });
        if (lists[k]->importString(text) != n * per) fail("child rows not loaded: " + lists[k]->lastError());
    }
}

}  // namespace dupbench
