// The query statistics over the records the query window holds: a row item against the 20 values
// of a column item, counted by the window's run, beside the same counts by a GROUP BY in SQL;
// both times, their ratio, and how often the run let the window take input (with the progress
// text it showed last).
//
//   bench_query_statistics_bench [RECORDS...]   (10000 100000 when none given)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/installation.h"
#include "maintenance/database.h"
#include "query/w_query.h"
#include "query/w_query_tj.h"
#include "query/w_select_bl.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

namespace {

using bench::Clock;
using bench::ms;
using bench::fail;
using rt::Value;

// The scripted Ui counting the yields of long work.
struct CountingUi : rt::ui::ScriptedUi {
    long yields = 0;
    // Counts the call, then passes it on, so the scripted Ui still does its own part.
    void yield() override {
        ++yields;
        ScriptedUi::yield();
    }
    // Progress calls are swallowed here; the text in the report comes from the window's
    // lastProgress() instead.
    void showProgress(const std::string&, int, int) override {}
};

// Fills a fresh installation with n records of the year 2008, with one code in each of the two
// items, and returns its folder, which run() removes at the end.
std::filesystem::path installation(long n) {
    const auto dir = bench::freshInstallation("vorn11-query-statistics-bench-" + std::to_string(n));
    rt::App& a = rt::app();
    if (a.sqlca.execute(
            "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')") < 0)
        fail(a.sqlca.SQLErrText);
    // The codes of the two items as the starter tables hold them.
    auto codes = [&](const char* sql) {
        std::vector<std::string> out;
        // A statement that fails to open leaves the list empty, and the size check below then
        // reports it.
        auto c = a.sqlca.open(sql);
        std::vector<Value> row;
        while (c && c->fetch(row) == 0) out.push_back(row[0].toString());
        return out;
    };
    const std::vector<std::string> fields = codes("SELECT xxdm FROM cdxx_gxjs ORDER BY xxdm");
    const std::vector<std::string> industries = codes("SELECT xxdm FROM cdxx_hy ORDER BY xxdm");
    // Both conditions guard the indexing below: the field index is taken modulo fields.size(),
    // which must not be zero, and the industry index runs up to 19.
    if (fields.empty() || industries.size() < 20) fail("the starter code tables are missing");
    // One transaction around the inserts spares a commit for every record.
    a.sqlca.begin();
    for (long i = 0; i < n; ++i) {
        char number[16];
        // Record i = 0 becomes 2008000001. Six digits keep the number ten characters long and
        // inside the range of the SQL count up to 999999 records.
        std::snprintf(number, sizeof number, "2008%06ld", i + 1);
        const std::string field =
            fields[static_cast<std::size_t>(i * 7 % static_cast<long>(fields.size()))] + ";";
        // 13 and 20 share no factor, so any twenty records in a row use each of the first 20 codes
        // once: i = 0, 1, 2 take the indexes 0, 13, 6.
        const std::string industry = industries[static_cast<std::size_t>(i * 13 % 20)] + ";";
        if (a.sqlca.execute("INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_124_1, item_125) "
                            "VALUES (?, '310', '1', '成果', ?, ?)",
                            {Value(std::string(number)), Value(field), Value(industry)}) < 0)
            fail(a.sqlca.SQLErrText);
    }
    a.sqlca.commit();
    return dir;
}

// Finds the 1-based position of the entry whose column part equals `column`, as userSelect is
// given it; the entry's whole text need not be known.
int entry(const rt::ui::DropDownListBox& list, const std::string& column) {
    for (int i = 1; i <= list.totalItems(); ++i)
        if (query::splitItemEntry(list.itemText(i)).column == column) return i;
    fail("no item " + column);
    return 0;
}

// Measures one size from an empty folder to its removal, so that the next size starts with its own
// database, Ui and connection.
void run(long n) {
    const auto dir = installation(n);
    CountingUi ui;
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    // Set before any window opens: a script that raises one of these two modal windows gets its
    // answer here, OK for the first and a plain close for the second.
    ui.onModal("w_select_bl",
               [](rt::ui::Window& w) { dynamic_cast<query::w_select_bl&>(w).cb_ok.userClick(); });
    ui.onModal("w_jsxh_prompt", [](rt::ui::Window& p) { p.closeWindow(); });
    rt::ui::setUi(&ui);
    rt::app().registeredLevel = Value("1");
    auto* q = dynamic_cast<query::w_query*>(rt::ui::runScript([] { return rt::ui::open("w_query"); }));
    if (!q) fail("no query window");
    const auto r0 = Clock::now();
    // Both ends of the range are 2008, the year installation() gives every record, so the list
    // must come to n.
    rt::ui::runScript([&] {
        q->dw_yy.setItem(1, "yyear", Value("2008"));
        q->dw_yy1->setItem(1, "yyear", Value("2008"));
        q->year_itemchanged();
        q->cb_find->userClick();
    });
    const auto r1 = Clock::now();
    // The SQL below counts in the table while the window counts what it holds; the totals can
    // agree only if the list is complete.
    if (q->dw_1.rowCount() != n) fail("the query holds " + std::to_string(q->dw_1.rowCount()) + " records");
    rt::ui::runScript([&] { q->cb_tj.userClick(); });
    auto* w = rt::ui::find<query::w_query_tj>("w_query_tj");
    if (!w) fail("no statistics window");
    rt::ui::runScript([&] {
        w->ddlb_zl.userSelect(entry(w->ddlb_zl, "item_124_1"));
        w->ddlb_bl.userSelect(entry(w->ddlb_bl, "item_125"));
    });
    // The summing loop below reads the columns bl1 to bl20, one for each industry code used in the
    // records.
    if (w->dw_bl.rowCount() != 20)
        fail("the column item has " + std::to_string(w->dw_bl.rowCount()) + " values");
    // Opening the windows and retrieving may have yielded too; the figure is to cover the counting
    // run alone.
    ui.yields = 0;
    const auto t0 = Clock::now();
    rt::ui::runScript([&] { w->cb_tj.userClick(); });
    const auto t1 = Clock::now();
    // Adds up the cells of the result, with null cells left out: a row of 3, null and 2 adds 5.
    // The check against SQL therefore compares totals, not single cells.
    long counted = 0;
    for (long r = 1; r <= w->dw_tj.rowCount(); ++r)
        for (int j = 1; j <= 20; ++j) {
            const Value v = w->dw_tj.getItemString(r, "bl" + std::to_string(j));
            if (!v.isNull()) counted += rt::str::integer(v.toString());
        }
    // The same counts in SQL: one code each in both columns.
    const auto s0 = Clock::now();
    long grouped = 0, groups = 0;
    {
        // The stored codes end in a semicolon, which replace() strips. GROUP BY 1, 2 means the
        // first two result columns, so each row is one pair of codes with its count.
        auto c = rt::app().sqlca.open(
            "SELECT replace(item_124_1, ';', ''), replace(item_125, ';', ''), count(*) FROM vorn "
            "WHERE item_4 BETWEEN ? AND ? GROUP BY 1, 2",
            {Value("2008000000"), Value("2008999999")});
        std::vector<Value> row;
        while (c && c->fetch(row) == 0) {
            grouped += row[2].toInteger();
            ++groups;
        }
    }
    const auto s1 = Clock::now();
    if (counted != grouped)
        fail("the run counted " + std::to_string(counted) + ", SQL " + std::to_string(grouped));
    std::printf(
        "%7ld records (query retrieval %.1f ms): run %.1f ms, GROUP BY %.1f ms (%ld groups), ratio %.1f; "
        "%ld yields, last progress \"%s\"\n",
        n, ms(r0, r1), ms(t0, t1), ms(s0, s1), groups, ms(t0, t1) / ms(s0, s1), ui.yields,
        w->lastProgress().c_str());
    // Brings the line out before the next size starts, even when the output goes to a file or
    // pipe.
    std::fflush(stdout);
    // The order matters: windows close while their Ui is set, the Ui is unset before the local
    // goes out of scope, and the database is disconnected before its folder is deleted.
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    rt::app().sqlca.disconnect();
    std::filesystem::remove_all(dir);
}

}  // namespace

// Each argument is a record count, measured in the order given.
int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000};
    for (long n : sizes) run(n);
    return 0;
}
