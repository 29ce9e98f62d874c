// The reference data shipped with a new database: code sets, the boxes and lists of the data
// objects that stand for them, the statistics row definitions the computations look up, the
// required-field lists and the audit rules.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/dw/dataobject.h"
#include "tests/maintenance/new_database.h"
#include "tests/support/test_data.h"

namespace fs = std::filesystem;

namespace {

using Row = std::map<std::string, std::string>;

std::string root() { return rt::defaultDataDir(); }

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

// A tab-separated file with a heading line; lines starting with "#" are notes.
std::vector<Row> readTsv(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<Row> rows;
    std::vector<std::string> heading;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto v = split(line, '\t');
        if (heading.empty()) {
            heading = v;
            continue;
        }
        Row r;
        for (size_t i = 0; i < heading.size(); ++i) r[heading[i]] = i < v.size() ? v[i] : "";
        rows.push_back(r);
    }
    return rows;
}

std::vector<Row> starter(const std::string& table) {
    return readTsv(root() + "resources/starter/" + table + ".tsv");
}

// Code sets by key: code -> name, and the codes in display order.
struct CodeSets {
    std::map<std::string, std::map<std::string, std::string>> names;
    std::map<std::string, std::vector<std::string>> order;
    bool has(const std::string& key, const std::string& code) const {
        auto k = names.find(key);
        return k != names.end() && k->second.count(code);
    }
};

CodeSets codeSets() {
    CodeSets s;
    for (const Row& r : starter("cdxx_zd")) {
        s.names[r.at("zddm")][r.at("xxdm")] = r.at("xxmc");
        s.order[r.at("zddm")].push_back(r.at("xxdm"));
    }
    return s;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> w;
    std::istringstream in(s);
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// ---- code sets -------------------------------------------------------------------------

TEST(CodeSets, EachSetIsNumberedInOrderWithDistinctNamedCodes) {
    std::map<std::string, std::vector<int>> xh;
    std::set<std::pair<std::string, std::string>> seen;
    for (const Row& r : starter("cdxx_zd")) {
        EXPECT_TRUE(seen.insert({r.at("zddm"), r.at("xxdm")}).second) << r.at("zddm") << " " << r.at("xxdm");
        EXPECT_FALSE(r.at("xxmc").empty()) << r.at("zddm") << " " << r.at("xxdm");
        xh[r.at("zddm")].push_back(std::stoi(r.at("xh")));
    }
    for (auto& [key, numbers] : xh)
        for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i) + 1) << key;
}

// The classification tables the pickers read hold exactly the record's current codes.
TEST(CodeSets, LevelTablesAgreeWithTheRecordsCodeSets) {
    CodeSets sets = codeSets();
    for (auto [table, key] : {std::pair{"cdxx_hy", "item_125"}, std::pair{"cdxx_gxjs", "item_124_1"},
                              std::pair{"cdxx_shjjmb", "item_200"}, std::pair{"cdxx_ktly", "item_126"}}) {
        SCOPED_TRACE(table);
        std::vector<std::pair<std::string, std::string>> level, set;
        for (const Row& r : starter(table)) level.push_back({r.at("xxdm"), r.at("xxmc")});
        for (const std::string& c : sets.order.at(key)) set.push_back({c, sets.names.at(key).at(c)});
        EXPECT_EQ(level, set);
    }
}

// The pickers walk a level table by parent code: every code below the top names a parent one
// level up, and a code is marked as having codes under it exactly when it has.
TEST(CodeSets, LevelTablesAreTrees) {
    for (const char* table : {"cdxx_xkfl", "cdxx_ztfl", "cdxx_gxjs", "cdxx_hy", "cdxx_shjjmb", "cdxx_lsbw",
                              "cdxx_dqdm", "cdxx_ktly"}) {
        SCOPED_TRACE(table);
        std::map<std::string, Row> byCode;
        std::set<std::string> parents;
        for (const Row& r : starter(table)) {
            EXPECT_TRUE(byCode.emplace(r.at("xxdm"), r).second) << r.at("xxdm");
            if (!r.at("sjdm").empty()) parents.insert(r.at("sjdm"));
        }
        for (auto& [code, r] : byCode) {
            if (r.at("sjdm").empty()) {
                EXPECT_EQ(r.at("xxjb"), "1") << code;
            } else {
                ASSERT_TRUE(byCode.count(r.at("sjdm"))) << code;
                EXPECT_EQ(std::stoi(r.at("xxjb")), std::stoi(byCode.at(r.at("sjdm")).at("xxjb")) + 1) << code;
            }
            EXPECT_EQ(r.at("endlevel"), parents.count(code) ? "1" : "0") << code;
        }
    }
}

// The field information names, for every flat field, the drop-down over its own code set.
TEST(CodeSets, FieldInformationNamesExistingCodeSets) {
    CodeSets sets = codeSets();
    for (const Row& r : starter("zdxx")) {
        EXPECT_FALSE(r.at("zdmc").empty()) << r.at("zddm");
        if (r.at("dmb").rfind("d_cdxx_zd_", 0) == 0) EXPECT_EQ(r.at("dmb"), "d_cdxx_zd_" + r.at("zddm"));
        if (r.at("dmb") == "d_cdxx_zd_" + r.at("zddm"))
            EXPECT_TRUE(sets.order.count(r.at("zddm"))) << r.at("zddm");
    }
}

TEST(CodeSets, EveryBoxStandsForACodeOfItsSet) {
    CodeSets sets = codeSets();
    std::set<std::string> boxes;
    for (const Row& r : readTsv(root() + "resources/refdata/code_boxes.tsv")) {
        EXPECT_TRUE(boxes.insert(r.at("box")).second) << r.at("box");
        EXPECT_TRUE(sets.has(r.at("zddm"), r.at("xxdm"))) << r.at("box");
    }
}

// ---- data objects against the code sets --------------------------------------------------

// What a data object says about codes that the code sets say otherwise: a box's label, its
// ticked and unticked values, a drop-down list's codes and names; and required fields that the
// object lacks.
std::vector<std::string> drift(const rt::dw::DataObject& d, const CodeSets& sets) {
    static const auto boxes = [] {
        std::map<std::string, std::pair<std::string, std::string>> b;
        for (const Row& r : readTsv(root() + "resources/refdata/code_boxes.tsv"))
            b[r.at("box")] = {r.at("zddm"), r.at("xxdm")};
        return b;
    }();
    std::vector<std::string> out;
    auto say = [&](const std::string& col, const std::string& what) {
        out.push_back(d.name + "." + col + ": " + what);
    };
    for (const auto& c : d.columns) {
        const auto& e = c.edit;
        auto box = boxes.find(c.name);
        // The earlier detail view's objects ("_q1") keep the earlier code sets of their boxes.
        const bool earlier = d.name.size() > 3 && d.name.compare(d.name.size() - 3, 3, "_q1") == 0;
        if (e.kind == rt::dw::EditStyle::CheckBox && box != boxes.end() && !earlier) {
            const std::string& want = sets.names.at(box->second.first).at(box->second.second);
            const std::string& label = e.text.empty() ? c.caption : e.text;
            if (label != want) say(c.name, "label " + label + ", code " + box->second.second + " is " + want);
            if (e.on != "1" || e.off != "0") say(c.name, "values " + e.on + "/" + e.off);
        }
        // The sections of kinds 2 and 3 ("_jcll") offer the "_l" set where a column has one.
        std::string key = c.name;
        if (d.name.size() > 5 && d.name.compare(d.name.size() - 5, 5, "_jcll") == 0 &&
            sets.names.count(key + "_l"))
            key += "_l";
        // A drop-down over a flat code set names the set's key after "d_cdxx_zd_".
        const std::string flat = "d_cdxx_zd_";
        if (e.kind == rt::dw::EditStyle::DropDownDW && e.dddwName.rfind(flat, 0) == 0 &&
            !sets.names.count(e.dddwName.substr(flat.size())))
            say(c.name, "no code set for " + e.dddwName);
        if (e.kind == rt::dw::EditStyle::DropDownList && sets.names.count(key)) {
            for (const auto& item : e.items) {
                if (!sets.has(key, item.code))
                    say(c.name, "code " + item.code + " is no code of the set");
                else if (sets.names.at(key).at(item.code) != item.display)
                    say(c.name, "code " + item.code + " shown as " + item.display);
            }
        }
    }
    for (const Row& r : starter("vorn_bitian"))
        if (r.at("dwname") == d.name && d.columnIndex(r.at("colname")) < 0)
            say(r.at("colname"), "required but not a column");
    return out;
}

std::shared_ptr<rt::dw::DataObject> fixture(const std::string& name) {
    return rt::dw::DataObject::fromFile(std::string(VORN_TEST_DATA) + "/refdata/" + name + ".yaml");
}

TEST(DataObjects, DriftFromTheCodeSetsIsFound) {
    auto d = fixture("d_vorn_cggk");
    std::vector<std::string> want = {
        "d_vorn_cggk.item_1: code 5 is no code of the set",
        "d_vorn_cggk.item_1: code 2 shown as 保密",
        "d_vorn_cggk.item_123: no code set for d_cdxx_zd_item_123x",
        "d_vorn_cggk.hydm8: label 交通运输业, code 08 is 交通运输、仓储和邮政业",
        "d_vorn_cggk.gxjsdm13: values Y/N",
        "d_vorn_cggk.item_201: required but not a column",
    };
    EXPECT_EQ(drift(*d, codeSets()), want);
}

// Every shipped data object whose boxes or lists stand for coded fields agrees with the sets.
TEST(DataObjects, ShippedObjectsAgreeWithTheCodeSets) {
    CodeSets sets = codeSets();
    int objects = 0;
    for (const auto& e : fs::directory_iterator(root() + "dataobjects")) {
        if (e.path().extension() != ".yaml") continue;
        auto d = rt::dw::DataObject::fromFile(e.path().string());
        ++objects;
        for (const std::string& p : drift(*d, sets)) ADD_FAILURE() << p;
    }
    EXPECT_GT(objects, 0);
}

// ---- statistics row definitions ----------------------------------------------------------

struct Needs {
    std::map<std::string, std::set<std::string>> tjtj, bh;  // by indicator set
};

// Expands the lookups of the computations: one counting condition per code.
Needs needs(const CodeSets& sets) {
    Needs n;
    for (const Row& r : readTsv(root() + "resources/refdata/report_conditions.tsv")) {
        const std::string& z = r.at("zbtx");
        if (r.at("kind") == "bh") {
            for (const std::string& b : words(r.at("value"))) n.bh[z].insert(b);
            continue;
        }
        if (r.at("codes").empty()) {
            n.tjtj[z].insert(r.at("value"));
            continue;
        }
        std::vector<std::string> codes;
        for (const std::string& w : words(r.at("codes"))) {
            if (w[0] == '@') {
                EXPECT_TRUE(sets.order.count(w.substr(1))) << w;
                if (sets.order.count(w.substr(1)))
                    for (const std::string& c : sets.order.at(w.substr(1))) codes.push_back(c);
            } else if (w[0] == '-') {
                codes.erase(std::remove(codes.begin(), codes.end(), w.substr(1)), codes.end());
            } else {
                codes.push_back(w);
            }
        }
        for (const std::string& c : codes) n.tjtj[z].insert(r.at("value") + c);
    }
    return n;
}

// What is wrong with a set of row definitions: conditions and row codes the computations look
// for that no row carries, conditions or codes carried twice (only the first row would count),
// gaps in the numbering, rows without a name and number cells that are not empty.
std::vector<std::string> faults(const std::vector<Row>& defs, const Needs& n) {
    std::vector<std::string> out;
    std::map<std::string, std::map<std::string, int>> tjtj, bh;
    std::map<std::string, int> count;
    for (const Row& r : defs) {
        const std::string& z = r.at("zbtx");
        if (std::stoi(r.at("xh")) != ++count[z]) out.push_back(z + ": xh " + r.at("xh"));
        if (!r.at("tjtj").empty() && ++tjtj[z][r.at("tjtj")] == 2)
            out.push_back(z + ": twice " + r.at("tjtj"));
        if (++bh[z][r.at("bh")] == 2) out.push_back(z + ": twice " + r.at("bh"));
        if (r.at("xmmc").empty()) out.push_back(z + ": no name " + r.at("bh"));
        for (const char* c : {"hj", "dlkyjg", "dzyx", "qy", "kyzzqy", "yljg", "qt"})
            if (r.count(c) && !r.at(c).empty()) out.push_back(z + ": " + c + " set in " + r.at("bh"));
    }
    for (auto& [z, conds] : n.tjtj)
        for (const std::string& c : conds)
            if (!tjtj[z].count(c)) out.push_back(z + ": no row for " + c);
    for (auto& [z, codes] : n.bh)
        for (const std::string& b : codes)
            if (!bh[z].count(b)) out.push_back(z + ": no row " + b);
    return out;
}

TEST(ReportRows, EveryConditionOfBothComputationsHasItsRow) {
    const Needs n = needs(codeSets());
    EXPECT_GT(n.tjtj.at("1").size(), 100u);
    EXPECT_GT(n.tjtj.at("2").size(), 100u);
    EXPECT_EQ(faults(starter("vorn_report"), n), std::vector<std::string>{});
}

TEST(ReportRows, MissingAndDoubledRowsAreFound) {
    const std::vector<Row> defs = starter("vorn_report");
    const Needs n = needs(codeSets());
    auto without = [&](const std::string& z, const std::string& tjtj) {
        std::vector<Row> d;
        for (const Row& r : defs)
            if (r.at("zbtx") != z || r.at("tjtj") != tjtj) d.push_back(r);
        return d;
    };
    struct {
        std::vector<Row> defs;
        std::string fault;
    } cases[] = {
        {without("1", "item_21=8"), "1: no row for item_21=8"},
        {without("2", "item_51=5"), "2: no row for item_51=5"},
        {without("1", "item_184=1"), "1: no row CRY011"},
    };
    for (auto& c : cases) {
        auto f = faults(c.defs, n);
        EXPECT_NE(std::find(f.begin(), f.end(), c.fault), f.end()) << c.fault;
    }
    std::vector<Row> doubled = defs;
    doubled.insert(doubled.begin() + 5, defs[3]);
    auto f = faults(doubled, n);
    EXPECT_NE(std::find(f.begin(), f.end(), "1: twice item_cglb=3"), f.end());
}

// The code lists fixed in the computations are codes of the field's sets.
TEST(ReportRows, FixedCodeListsAreCodesOfTheFieldsSets) {
    CodeSets sets = codeSets();
    for (const Row& r : readTsv(root() + "resources/refdata/report_conditions.tsv")) {
        if (r.at("kind") != "tjtj" || r.at("value").back() != '=') continue;
        std::string field = r.at("value").substr(0, r.at("value").size() - 1);
        if (!sets.order.count(field)) continue;  // no code set of its own (the age bands)
        for (const std::string& w : words(r.at("codes"))) {
            if (w[0] == '@' || w[0] == '-') continue;
            EXPECT_TRUE(sets.has(field, w) || sets.has(field + "_c", w) || sets.has(field + "_l", w))
                << field << " " << w;
        }
    }
}

// ---- audit rules ---------------------------------------------------------------------------

// Evaluates a rule on a table of row codes to (column -> value); true when it holds in every
// number column. Only what the shipped rules use: "=", ">=", sums with "+".
bool holds(const Row& rule, const std::map<std::string, std::map<std::string, double>>& table) {
    static const std::vector<std::string> cols = {"hj", "dlkyjg", "dzyx", "qy", "kyzzqy", "yljg", "qt"};
    auto w = words(rule.at("gzbds"));
    auto sum = [&](size_t from, size_t to, const std::string& col, const std::map<std::string, double>* row) {
        double s = 0;
        for (size_t i = from; i < to; i += 2)
            s += row ? row->at(w[i]) : (table.count(w[i]) ? table.at(w[i]).at(col) : 0);
        return s;
    };
    if (rule.at("gzlb") == "H") {
        for (auto& [bh, row] : table)
            if (row.at(w[0]) < sum(2, w.size(), "", &row)) return false;
        return true;
    }
    size_t eq = std::find(w.begin(), w.end(), "=") - w.begin();
    for (const std::string& c : cols) {
        double left = sum(0, eq, c, nullptr), right = sum(eq + 1, w.size(), c, nullptr);
        if (w[1] == ">=" ? left < right : left != right) return false;
    }
    return true;
}

TEST(AuditRules, NameRowsOfTheirSetAndHoldForAConsistentTable) {
    std::map<std::string, std::set<std::string>> codes;
    for (const Row& r : starter("vorn_report")) codes[r.at("zbtx")].insert(r.at("bh"));
    const auto rules = starter("vorn_shgz");
    ASSERT_FALSE(rules.empty());
    for (const Row& rule : rules) {
        SCOPED_TRACE(rule.at("gzbds"));
        ASSERT_TRUE(rule.at("gzlb") == "H" || rule.at("gzlb") == "Z" || rule.at("gzlb") == "*");
        EXPECT_FALSE(rule.at("gzsm").empty());
        auto w = words(rule.at("gzbds"));
        for (size_t i = 0; i < w.size(); i += 2)
            if (rule.at("gzlb") != "H") EXPECT_TRUE(codes[rule.at("zbtx")].count(w[i])) << w[i];
    }
    // A table of zeros is consistent; one soft-science record more than the total breaks
    // the rule that the kinds add up, and nothing else.
    for (const std::string z : {"1", "2"}) {
        std::map<std::string, std::map<std::string, double>> table;
        for (const std::string& b : codes[z])
            for (const char* c : {"hj", "dlkyjg", "dzyx", "qy", "kyzzqy", "yljg", "qt"}) table[b][c] = 0;
        for (const Row& rule : rules)
            if (rule.at("zbtx") == z) EXPECT_TRUE(holds(rule, table)) << rule.at("gzbds");
        table["CLB02"]["hj"] = 1;
        for (const Row& rule : rules)
            if (rule.at("zbtx") == z)
                EXPECT_EQ(holds(rule, table), rule.at("gzbds").rfind("CJB01 = CLB01", 0) != 0)
                    << rule.at("gzbds");
    }
}

// ---- a new database ----------------------------------------------------------------------

using maintest::NewDatabase;

TEST_F(NewDatabase, HoldsEveryShippedTable) {
    sqlite3* db = db_;
    auto count = [&](const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        long n = -1;
        if (st && sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    EXPECT_EQ(count("SELECT count(DISTINCT zddm) FROM cdxx_zd"), static_cast<long>(codeSets().order.size()));
    for (const char* table : {"cdxx_zd", "vorn_report", "zdxx", "vorn_bitian", "vorn_shgz"})
        EXPECT_EQ(count(std::string("SELECT count(*) FROM ") + table),
                  static_cast<long>(starter(table).size()))
            << table;
    EXPECT_GT(count("SELECT count(*) FROM vorn_report WHERE zbtx = '1'"), 100);
    EXPECT_GT(count("SELECT count(*) FROM vorn_report WHERE zbtx = '2'"), 100);
    EXPECT_EQ(count("SELECT count(*) FROM vorn_report WHERE hj IS NOT NULL OR tjtj = ''"), 0);
}

}  // namespace
