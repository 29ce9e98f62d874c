// The records of a data year are those whose registration number begins with the year. Every
// statement picks them as a range of the number (sqltext::startsWith), which an index serves on
// the file and on the server: never by a function of the number or a pattern, which none serves
// (the file's LIKE ignores case), so that such a pick reads the whole table and grows with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "maintenance/database.h"
#include "runtime/db/connection.h"
#include "runtime/db/sqltext.h"
#include "runtime/dw/dataobject.h"
#include "tests/support/test_data.h"

namespace {

namespace fs = std::filesystem;

const fs::path& root() {
    static const fs::path r = fs::path(VORN_TEST_DATA) / ".." / "..";
    return r;
}

// Picks of a data year that no index serves.
const std::regex& unserved() {
    static const std::regex r(
        R"re(((substr|mid|left)\s*\(\s*(\w+\.)?item_4\s*,\s*(1\s*,\s*)?4\s*\)\s*(=|<>|!=|<|>|\bIN\b|\bBETWEEN\b))|)re"
        R"re(((=|<>|!=|<|>)\s*(substr|mid|left)\s*\(\s*(\w+\.)?item_4\s*,)|)re"
        R"re((\bitem_4\s+(NOT\s+)?I?LIKE\b))re",
        std::regex::icase);
    return r;
}

// Places that may match, and why.
const struct {
    const char* path;
    const char* why;
} kAllowed[] = {
    {"dataobjects/d_vorn_queryold.yaml",
     "the year as typed in the query window, matched as typed text is (its wildcards escaped)"},
    {"printing/w_achievesum.cpp", "a filter of the DataWindow, evaluated on the rows in memory, not SQL"},
};

bool allowed(const std::string& path) {
    for (const auto& a : kAllowed)
        if (path == a.path) return true;
    return false;
}

// "path:line: text" of every unserved pick under `base`, the tests and benchmarks left out.
std::string scan(const fs::path& base) {
    std::string found;
    for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), base).generic_string();
        if (it->is_directory() &&
            (rel == "tests" || rel == "bench" || rel.rfind("build", 0) == 0 || rel.front() == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        const auto ext = it->path().extension();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".yaml") || allowed(rel))
            continue;
        std::ifstream in(it->path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (std::regex_search(line, unserved()))
                found += rel + ":" + std::to_string(n) + ": " + line + "\n";
    }
    return found;
}

TEST(DataYears, NoStatementPicksADataYearByAFunctionOrAPatternOfTheNumber) {
    ASSERT_TRUE(fs::is_directory(root() / "runtime"));
    EXPECT_EQ(scan(root()), "");
}

TEST(DataYears, ThePicksThatNoIndexServesAreFound) {
    const struct {
        std::string line;
        bool unserved;
    } cases[] = {
        {R"(  WHERE substr(item_4, 1, 4) = :year AND item_dqdm = :dqdm)", true},
        {R"("SELECT count(*) FROM vorn WHERE SUBSTR(item_4,1,4)=? AND item_cglb = ?")", true},
        {R"(FROM vorn v WHERE v.item_4 LIKE ? ORDER BY v.item_4)", true},
        {R"(FROM cgwcr WHERE item_4 like :year ORDER BY item_4)", true},
        {R"(WHERE ? = substr(item_4, 1, 4))", true},
        {R"(WHERE left(item_4, 4) IN (?, ?))", true},
        {R"(SELECT DISTINCT substr(item_4, 1, 4) AS year FROM vorn)", false},
        {R"(GROUP BY substr(item_4, 1, 4), item_cglb, item_dqdm)", false},
        {R"(WHERE item_4 >= :year AND item_4 < :year_end)", false},
        {R"(SELECT max(substr(item_4, 5, 6)) FROM vorn WHERE item_4 >= ? AND item_4 < ?)", false},
        {R"(WHERE item_3 LIKE ? AND item_dqdm = ?)", false},
    };
    for (const auto& c : cases) EXPECT_EQ(std::regex_search(c.line, unserved()), c.unserved) << c.line;
}

// The plan of the file's planner for a statement on a new database, which knows nothing of its
// data: its lines joined.
std::string plan(rt::db::Backend& db, const std::string& sql, const rt::db::NamedParams& args) {
    rt::db::Outcome o;
    auto cur = db.query("EXPLAIN QUERY PLAN " + sql, args, o);
    EXPECT_TRUE(cur) << o.errorText << "\n" << sql;
    std::string lines;
    std::vector<rt::Value> row;
    while (cur && cur->fetch(row) == rt::db::kOk) lines += row.back().toString() + "\n";
    return lines;
}

TEST(DataYears, EveryPickOfADataYearIsFoundThroughAnIndexOfTheNumber) {
    const fs::path dir = fs::temp_directory_path() / ("vorn-data-years-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    ASSERT_TRUE(maintenance::createDatabase((dir / "vorn11.db").string(), &error)) << error;
    auto db = rt::db::openSqlite((dir / "vorn11.db").string(), false, error);
    ASSERT_TRUE(db) << error;
    const std::string year = rt::db::sqltext::startsWith("item_4");
    // The statements of the year change and the deletion, and every data object that lists a year.
    std::vector<std::pair<std::string, std::string>> picks = {
        {"the next number",
         "SELECT max(substr(item_4, 5, 6)) FROM vorn WHERE " + year + " AND item_dqdm = ?"},
        {"the counter's count",
         "SELECT count(*) FROM vorn WHERE " + year + " AND item_cglb = ? AND item_dqdm = ?"},
    };
    for (const auto& e : fs::directory_iterator(root() / "dataobjects")) {
        const auto d = rt::dw::DataObject::fromFile(e.path().string());
        bool ofAYear = false;
        for (const auto& a : d->arguments) ofAYear = ofAYear || a.name == "year_end";
        if (ofAYear) picks.emplace_back(e.path().filename().string(), d->select);
    }
    ASSERT_GE(picks.size(), 10u);
    const auto bounds = rt::db::sqltext::startsWithBounds("2024");
    for (const auto& [name, sql] : picks) {
        std::vector<std::string> names;
        int positional = 0;
        rt::db::sqltext::namedToPositional(sql, names, positional);
        rt::db::NamedParams args;
        for (const std::string& n : names)
            args[n] = n == "year" ? bounds[0] : n == "year_end" ? bounds[1] : rt::Value("1");
        std::string positionalSql = sql;
        for (int i = 0; i < positional; ++i) {
            const std::string mark = ":p" + std::to_string(i);
            positionalSql.replace(positionalSql.find('?'), 1, mark);
            args[mark.substr(1)] = i < 2 ? bounds[i] : rt::Value("1");
        }
        const std::string p = plan(*db, positionalSql, args);
        EXPECT_NE(p.find("item_4>? AND item_4<?)"), std::string::npos) << name << "\n" << p;
        EXPECT_EQ(p.find("SCAN"), std::string::npos) << name << "\n" << p;
    }
    db.reset();
    fs::remove_all(dir);
}

TEST(DataYears, TheBoundsHoldEveryNumberThatBeginsWithTheYearAndNoOther) {
    const auto b = rt::db::sqltext::startsWithBounds("2024");
    const std::string from = b[0].toString(), to = b[1].toString();
    for (const std::string n : {"2024", "2024000001", "2024999999", "2024#00001", "2024年"})
        EXPECT_TRUE(n >= from && n < to) << n;
    for (const std::string n : {"2023999999", "2025000001", "202", "", "2O24000001", "3024"})
        EXPECT_FALSE(n >= from && n < to) << n;
    EXPECT_EQ(rt::db::sqltext::startsWith("v.item_4"), "v.item_4 >= ? AND v.item_4 < ?");
}

}  // namespace
