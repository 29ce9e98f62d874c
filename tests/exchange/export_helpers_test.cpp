// The shared pieces of the export windows: package naming, batch numbers, the sort-column
// list, the batch statement and the ODBC data-source set-up.
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/export_batch.h"
#include "exchange/export_log.h"
#include "exchange/export_odbc.h"
#include "exchange/export_sort.h"
#include "exchange/package_members.h"
#include "runtime/ini.h"
#include "tests/exchange/export_fixture.h"

namespace fs = std::filesystem;

namespace exporttest {
namespace {

TEST(PackageNames, CodedAndPlain) {
    // The blanks around the code are trimmed before it goes into the names.
    auto coded = exchange::packageNames(true, " 101  ");
    EXPECT_EQ(coded.packageFile(), "cgsb101.zip");
    // Coded members differ from the plain ones by more than the suffix: cgdw, jdmd and exp stand
    // for cgwcdw, jdwyhmd and expert. The order is checked too, since the lists are compared as
    // vectors.
    EXPECT_EQ(coded.members,
              (std::vector<std::string>{"vorn101.TXT", "cgdw101.TXT", "cgwcr101.TXT", "jdmd101.TXT",
                                        "zlqk101.TXT", "hjqk101.TXT", "unit101.TXT", "exp101.TXT"}));
    // An uncoded package ignores the code it is given and takes the fixed name with "qy".
    auto plain = exchange::packageNames(false, "101");
    EXPECT_EQ(plain.packageFile(), "cgsbqy.zip");
    EXPECT_EQ(plain.members, (std::vector<std::string>{"vorn.TXT", "cgwcdw.TXT", "cgwcr.TXT", "jdwyhmd.TXT",
                                                       "zlqk.TXT", "hjqk.TXT", "unit.TXT", "expert.TXT"}));
    // A coded package with an empty code simply has no suffix, which keeps it distinct from the
    // plain "cgsbqy.zip".
    EXPECT_EQ(exchange::packageNames(true, "").packageFile(), "cgsb.zip");
    // A short code is not padded: "cgsb" + "AB" + ".zip" is 4 + 2 + 4 = 10 characters.
    EXPECT_EQ(exchange::packageNames(true, "AB").packageFile().size(), 10u);
}

class Naming : public ExportTest {};

TEST_F(Naming, FollowsTheRegistrationLevel) {
    Installation a;
    rt::Value level;
    // The level comes back through the pointer besides the naming, because a missing row and a
    // NULL level both give plain names but must stay distinguishable to the caller.
    EXPECT_FALSE(exchange::namingFromRegistration(rt::app().sqlca, &level).coded);
    EXPECT_EQ(level.isNull() ? "<null>" : level.toString(), "");  // no row: ""
    // The trailing blank in the code is deliberate: the package name expected at the end has none.
    exec("INSERT INTO gljg (unit_code, unit_level) VALUES ('AB1 ', NULL)");
    EXPECT_FALSE(exchange::namingFromRegistration(rt::app().sqlca, &level).coded);
    EXPECT_TRUE(level.isNull());
    exec("UPDATE gljg SET unit_level = '1'");
    auto n = exchange::namingFromRegistration(rt::app().sqlca, &level);
    EXPECT_TRUE(n.coded);
    EXPECT_EQ(n.packageFile(), "cgsbAB1.zip");
}

class Batches : public ExportTest {};

TEST_F(Batches, NextIsTheNumericMaximumOfTheYearPlusOne) {
    Installation a;
    // The cases with 9 and 10 fail if batches are compared as text, where "9" is above "10" and
    // the next would be 10 again. Text without a number counts as 0, so "abc" gives 1, and a
    // leading blank is ignored, so " 7" gives 8.
    struct Case {
        std::vector<std::string> logged;
        const char* next;
    } cases[] = {
        {{}, "1"},           {{"1", "2"}, "3"}, {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "10"},
        {{"9", "10"}, "11"}, {{"abc"}, "1"},    {{" 7"}, "8"},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM dcqkk");
        // A high batch of another year stands in the log in each case; if the year were not
        // filtered, the answer would be 100.
        exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('99', '1999', '1999000001', 'AB1')");
        int i = 0;
        for (const auto& b : c.logged)
            exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES (?, '2024', ?, 'AB1')",
                 {rt::Value(b), rt::Value("202400000" + std::to_string(++i))});
        EXPECT_EQ(exchange::nextBatch(rt::app().sqlca, "dcqkk", "2024"), c.next) << c.logged.size();
    }
    EXPECT_EQ(exchange::exportYear().size(), 4u);
}

TEST_F(Batches, TheLogKeepsTwentyBytesOfTheLocalNumber) {
    Installation a;
    // The local number has 13 Chinese characters. At two bytes each, as in GBK, twenty bytes hold
    // the first ten, so it ends after "六" and no character is cut in half. Counting UTF-8 bytes
    // would keep only six.
    ASSERT_EQ(exchange::insertLogEntry(rt::app().sqlca, exchange::recordsLog(), "1", "2024",
                                       {"2021000001", "名称", "AB1", {"京登字第一二三四五六七八号"}}),
              rt::db::kOk);
    EXPECT_EQ(rows("SELECT dcpc, nf, item_4, item_120, sfdc, sj IS NOT NULL FROM dcqkk"),
              std::vector<std::string>{"1\t2024\t2021000001\t京登字第一二三四五六\t0\t1"});
}

TEST_F(Batches, EachLogGetsItsOwnColumnsAndEachTableItsFlags) {
    Installation a;
    // The two logs differ in item_120, which only the records log has; the expected layout and row
    // leave it out for the awards.
    struct Case {
        const exchange::ExportLog& log;
        const char* records;  // the table whose flags are set
        std::vector<std::string> layout;
        const char* row;
    } cases[] = {
        {exchange::recordsLog(),
         "vorn",
         {"dcpc", "nf", "sj", "item_4", "item_3", "item_dqdm", "item_120", "sfdc"},
         "1\t2024\t2021000001\t名称\tAB1\t京2021\t0"},
        {exchange::awardsLog(),
         "dfjlxx",
         {"dcpc", "nf", "sj", "item_4", "item_3", "item_dqdm", "sfdc"},
         "1\t2024\t2021000001\t名称\tAB1\t0"},
    };
    for (const auto& c : cases) {
        rt::dw::DataWindow view;
        view.setDefinition(rt::dw::DataObject::fromYaml(exchange::logLayout(c.log), "log layout"));
        std::vector<std::string> names;
        // Columns are numbered from 1, and "#n.Name" gives the name of the n-th one, so this also
        // fixes their order.
        for (int i = 1; i <= view.columnCount(); ++i)
            names.push_back(view.describe("#" + std::to_string(i) + ".Name"));
        EXPECT_EQ(names, c.layout) << c.log.table;
        EXPECT_EQ(view.describe("item_4.Visible"), "0");

        // Both logs get the same entry, with one extra value. The awards log has no column for it,
        // and the insert must still succeed without it.
        ASSERT_EQ(exchange::insertLogEntry(rt::app().sqlca, c.log, "1", "2024",
                                           {"2021000001", "名称", "AB1", {"京2021"}}),
                  rt::db::kOk)
            << rt::app().sqlca.SQLErrText;
        std::string cols = "dcpc, nf, item_4, item_3, item_dqdm";
        for (const auto& m : c.log.more) cols += ", " + m.name;
        EXPECT_EQ(rows("SELECT " + cols + ", sfdc FROM " + c.log.table), std::vector<std::string>{c.row});

        const std::string t = c.records;
        // Two rows share item_4 and differ only in item_dqdm, so marking by the number alone would
        // also flag the row of AB2.
        exec("INSERT INTO " + t + " (item_4, item_dqdm, item_sjdc) VALUES ('2021000001', 'AB1', '0')");
        exec("INSERT INTO " + t + " (item_4, item_dqdm, item_sjdc) VALUES ('2021000001', 'AB2', '0')");
        ASSERT_EQ(exchange::markReported(rt::app().sqlca, t, {{"2021000001", "AB1"}}), rt::db::kOk);
        EXPECT_EQ(rows("SELECT item_dqdm, item_sjdc FROM " + t + " ORDER BY item_dqdm"),
                  (std::vector<std::string>{"AB1\t1", "AB2\t0"}));
    }
}

TEST(SortColumns, EntriesFromTheColumnsAndSortByTheName) {
    rt::dw::DataWindow cols;
    cols.setDefinition(rt::dw::DataObject::fromYaml(
        "columns:\n  - {name: a1, type: char(4), tag: A}\n  - {name: b1, type: char(4), tag: B}\n"
        "  - {name: c1, type: char(4), tag: C}\n",
        "sort"));
    rt::ui::DropDownListBox list("ddlb");
    exchange::fillSortColumns(list, cols);
    const std::string blanks(40, ' ');
    // An entry is the column's tag, forty blanks, a slash and the column's name; sortByEntry later
    // takes the name from behind the slash.
    EXPECT_EQ(list.items(),
              (std::vector<std::string>{"A" + blanks + "/a1", "B" + blanks + "/b1", "C" + blanks + "/c1"}));
    // Filling the list also selects its first entry; with no columns, as below, the text stays
    // empty.
    EXPECT_EQ(list.text(), "A" + blanks + "/a1");
    rt::ui::DropDownListBox none("none");
    rt::dw::DataWindow empty;
    exchange::fillSortColumns(none, empty);
    EXPECT_EQ(none.totalItems(), 0);
    EXPECT_EQ(none.text(), "");

    rt::dw::DataWindow dw;
    dw.setDefinition(rt::dw::DataObject::fromYaml("columns:\n  - {name: item_3, type: char(20)}\n", "list"));
    // Row 0 makes insertRow append, so the rows start as b2, a1, c3, in neither sort order, and a
    // sort that did nothing would be noticed.
    for (const char* v : {"b2", "a1", "c3"}) dw.setItem(dw.insertRow(0), "item_3", rt::Value(v));
    auto names = [&] {
        std::vector<std::string> v;
        for (long r = 1; r <= dw.rowCount(); ++r) v.push_back(dw.getItemString(r, "item_3").toString());
        return v;
    };
    exchange::sortByEntry(dw, "成果名称" + blanks + "/item_3", "a");
    auto ascending = names();
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    exchange::sortByEntry(dw, "item_3", "d");  // no "/": the whole entry is the column
    // The three values are distinct, so descending must be the exact reverse: c3, b2, a1.
    EXPECT_EQ(names(), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
}

class BatchStatement : public ExportTest {};

TEST_F(BatchStatement, BindsTheYearAndTheBatches) {
    Installation a;
    // Single-digit batches get a leading zero in the number, so batch "2" belongs to 2021000002
    // and "10" to 2021000010. All are logged under 2024 but registered in 2021, which keeps the
    // two years apart.
    for (const char* b : {"1", "2", "10"})
        exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm, sfdc) VALUES (?, '2024', ?, 'AB1', '0')",
             {rt::Value(b), rt::Value(std::string("20210000") + (b[1] ? b : std::string("0") + b))});
    const std::string head = exchange::logSelectHead(exchange::recordsLog());
    // The second column is computed from the registration number and not read from nf, yet it
    // fills the layout's nf by position.
    EXPECT_EQ(head,
              "SELECT dcpc, substr(item_4, 1, 4), sj, item_4, item_3, item_dqdm, item_120, sfdc FROM dcqkk");
    // The year is matched literally, so "所有" finds nothing instead of standing for all years. An
    // empty batch list is a valid statement without rows, and quotes inside a batch stay part of
    // the bound value.
    struct Case {
        const char* year;
        std::vector<std::string> batches;
        std::vector<std::string> got;  // dcpc of the rows in the layout's order
    } cases[] = {
        {"2024", {"1"}, {"1"}},
        {"2024", {"2", "10"}, {"10", "2"}},  // batches sort as text
        {"所有", {"1"}, {}},
        {"2024", {}, {}},
        {"2024", {"1' OR '1'='1"}, {}},
    };
    for (const auto& c : cases) {
        rt::dw::DataWindow dw;
        std::vector<rt::Value> args;
        // The call also fills args with the values for the placeholders, so it has to come before
        // the retrieve that passes them on.
        dw.setDefinition(exchange::batchDefinition(exchange::logLayout(exchange::recordsLog()), head, c.year,
                                                   c.batches, args));
        dw.setTransObject(rt::app().sqlca);
        // Zero rows is a success here; only a negative result is an error.
        ASSERT_GE(dw.retrieveWith(args), 0) << dw.lastError();
        std::vector<std::string> got;
        for (long r = 1; r <= dw.rowCount(); ++r) {
            got.push_back(dw.getItemString(r, "dcpc").toString());
            EXPECT_EQ(dw.getItemString(r, "nf").toString(), "2021");  // the registration number's year
        }
        EXPECT_EQ(got, c.got) << c.year;
    }
}

class DataSource : public ExportTest {};

TEST_F(DataSource, RegistersTheDriverFoundByName) {
    Installation a;
    const std::string dir = a.dir("odbc");
    // All three files lie in the installation's own folder, so the system's ODBC set-up is not
    // touched.
    exchange::DataSourceFiles f{dir + "odbcinst.ini", dir + "odbc.ini", dir + "regedit.ini"};
    // No such driver: the message, nothing written.
    ui.expectMessage("错误", "未安装PB DataDirect OEM 4.2 dBASEFile 驱动！", 1, rt::ui::Icon::Information);
    exchange::registerDataSource("d:/data", f);
    EXPECT_FALSE(fs::exists(f.sourceList));

    // Start is the driver's folder followed by the configured command: "/usr/lib/odbc/" and
    // "dbstart -q" in the first case, the command alone when the driver has no folder, and the
    // folder alone when there are no settings. The source is named "cl" whatever the database is.
    struct Case {
        const char* driver;
        bool settings;
        const char* database;
        const char* start;
        const char* uid;
    } cases[] = {
        {"/usr/lib/odbc/libdbase.so", true, "/data/cl", "/usr/lib/odbc/dbstart -q", "dba"},
        {"libdbase.so", true, "", "dbstart -q", "dba"},
        {"/opt/db/lib.so", false, "x.db", "/opt/db/", ""},  // a profile value keeps no edge blanks
    };
    for (const auto& c : cases) {
        // Removing both files keeps values of the previous case from showing up in this one, above
        // all in the last case, which expects an empty UID. The driver list stays, and its entry
        // is overwritten.
        fs::remove(f.sourceList);
        fs::remove(f.settings);
        ASSERT_TRUE(rt::ini::setProfileString(f.driverList, exchange::kDbaseDriver, "Driver", c.driver));
        if (c.settings) {
            rt::ini::setProfileString(f.settings, "INI", "Start", "dbstart -q");
            rt::ini::setProfileString(f.settings, "INI", "UID", "dba");
            rt::ini::setProfileString(f.settings, "INI", "PWD", "secret");
        }
        exchange::registerDataSource(c.database, f);
        auto get = [&](const char* s, const char* k) {
            return rt::ini::profileString(f.sourceList, s, k, "<none>");
        };
        EXPECT_EQ(get("ODBC Data Sources", "cl"), "Sybase SQL Anywhere 5.0");
        EXPECT_EQ(get("cl", "AutoStop"), "yes");
        EXPECT_EQ(get("cl", "Database"), c.database);
        EXPECT_EQ(get("cl", "Driver"), c.driver);
        EXPECT_EQ(get("cl", "Start"), c.start);
        EXPECT_EQ(get("cl", "UID"), c.uid);
        EXPECT_EQ(get("cl", "PWD"), "<none>");  // the password is not copied
    }
    // A data source file that cannot be written.
    f.sourceList = "/proc/odbc.ini";
    // The driver list still holds the last case's driver, so the lookup succeeds and it is the
    // writing that fails.
    ui.expectMessage("错误", "读取系统文件或写注册表出错 ！", 1, rt::ui::Icon::Information);
    exchange::registerDataSource("x", f);
}

}  // namespace
}  // namespace exporttest
