// The program on a PostgreSQL server through ODBC (the test cluster of tests/server/pg-cluster):
// the first start's schema, the types read back, a unit of work, a lost connection. Skipped when
// the cluster is not running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "common/w_lr_year.h"
#include "exchange/import_steps.h"
#include "maintenance/database.h"
#include "maintenance/dbfile.h"
#include "maintenance/password.h"
#include "maintenance/record_keys.h"
#include "maintenance/schema.h"
#include "maintenance/w_ini.h"
#include "maintenance/w_item4.h"
#include "maintenance/w_pwinput.h"
#include "records/w_sjcl.h"
#include "runtime/db/connection.h"
#include "runtime/db/sqltext.h"
#include "runtime/dw/datawindow.h"
#include "runtime/strings.h"
#include "shell/m_main.h"
#include "shell/vorn11.h"
#include "tests/server/odbc_calls.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/appfolder.h"

using namespace shelltest;
using rt::Value;

namespace {

std::string serverConnect() {
    std::ifstream in(std::string(VORN_TEST_SERVER) + "/connect");
    std::string line;
    std::getline(in, line);
    return line;
}

// An empty database of its own on the server, dropped after; the application folder's profile
// points at it with the password in its connect string.
class OnServer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string base = serverConnect();
        if (base.empty()) GTEST_SKIP() << "no test server running";
        std::string error;
        admin_ = rt::db::openOdbc(base, error);
        ASSERT_TRUE(admin_) << error;
        name_ =
            "vorn_u" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device()() % 1000000);
        ASSERT_EQ(admin_
                      ->execute("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'",
                                rt::db::Params{})
                      .code,
                  0);
        connect_ = base;
        connect_.replace(connect_.find("DATABASE=postgres;"), 18, "DATABASE=" + name_ + ";");
        folder = temp.path();
        writeIni(folder, "[profile vorn11]\ndbms=ODBC\ndatabase=" + name_ + "\ndbparm=ConnectString='" +
                             connect_ + "'\n");
        ::chmod((folder + "vorn11.ini").c_str(), 0644);
        registerStandIn("w_login");
        rt::app().dataDir = rt::defaultDataDir();
    }
    void TearDown() override {
        if (sqlca().connected()) sqlca().disconnect();
        restoreShellWindows();
        if (admin_) admin_->execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", rt::db::Params{});
    }
    bool start() {
        shell::vorn11 app;
        const std::string f = folder;
        app.currentDirectory = [f]() -> std::optional<std::string> { return f; };
        return app.open();
    }
    // A connection of its own to the test database.
    std::unique_ptr<rt::db::Backend> own() {
        std::string error;
        auto b = rt::db::openOdbc(connect_, error);
        EXPECT_TRUE(b) << error;
        return b;
    }
    // A database file of the same schema in the application folder, beside the server's.
    std::unique_ptr<rt::db::Backend> fileBeside() {
        std::string error;
        auto b = rt::db::openSqlite(folder + "same.db", true, error);
        EXPECT_TRUE(b) << error;
        if (b) EXPECT_TRUE(maintenance::createSchema(*b, error)) << error;
        return b;
    }
    static std::vector<std::vector<Value>> rows(rt::db::Backend& db, const std::string& sql) {
        rt::db::Outcome o;
        auto c = db.query(sql, rt::db::Params{}, o);
        EXPECT_TRUE(c) << sql << ": " << o.errorText;
        std::vector<std::vector<Value>> r;
        std::vector<Value> row;
        while (c && c->fetch(row) == rt::db::kOk) r.push_back(row);
        return r;
    }
    // The first column of every row, as text.
    static std::vector<std::string> firsts(rt::db::Backend& db, const std::string& sql) {
        std::vector<std::string> r;
        for (const auto& row : rows(db, sql)) r.push_back(row[0].toString());
        return r;
    }
    // The server takes no connection to the test database and ends those it has, or takes them again.
    void serverTakesConnections(bool takes) {
        ASSERT_EQ(
            admin_
                ->execute("ALTER DATABASE " + name_ + " ALLOW_CONNECTIONS " + (takes ? "true" : "false"),
                          rt::db::Params{})
                .code,
            0);
        if (!takes)
            ASSERT_EQ(
                admin_
                    ->execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                                  name_ + "'",
                              rt::db::Params{})
                    .code,
                0);
    }
    vorn::test::TempDir temp;
    std::string folder;
    std::string name_, connect_;
    std::unique_ptr<rt::db::Backend> admin_;
};

long starterRows(const std::string& table) {
    std::ifstream in(rt::defaultDataDir() + "resources/starter/" + table + ".tsv");
    long n = -1;  // the heading
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) ++n;
    return n;
}

TEST_F(OnServer, FirstStartMakesTheSchemaAndTheStarterDataOnAnEmptyDatabase) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    EXPECT_EQ(sqlca().dialect(), rt::db::Dialect::PostgreSQL);
    EXPECT_TRUE(rt::ui::isValid("w_login"));
    for (const auto& t : maintenance::tables()) {
        auto c = sqlca().open("SELECT * FROM " + t.name + " WHERE 1 = 0");
        ASSERT_TRUE(c) << t.name << ": " << sqlca().SQLErrText;
        EXPECT_EQ(c->columnCount(), static_cast<int>(t.columns.size())) << t.name;
    }
    for (const char* t : {"cdxx_lsbw", "cdxx_zd", "vorn_report"}) {
        Value n;
        ASSERT_EQ(sqlca().selectInto(std::string("SELECT count(*) FROM ") + t, {&n}), 0);
        EXPECT_EQ(n.toInteger(), starterRows(t)) << t;
    }
    // The index on the trimmed name and unit, an expression index, is made on the server too.
    Value ix;
    ASSERT_EQ(sqlca().selectInto("SELECT count(*) FROM pg_indexes WHERE indexname = 'vorn_trim_3_9'", {&ix}),
              0);
    EXPECT_EQ(ix.toInteger(), 1);
    // The profile holding the server's password is the person's alone.
    struct stat st {};
    ASSERT_EQ(::stat((folder + "vorn11.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second start finds its database and adds nothing.
    sqlca().disconnect();
    ASSERT_TRUE(start());
    Value n;
    ASSERT_EQ(sqlca().selectInto("SELECT count(*) FROM cdxx_lsbw", {&n}), 0);
    EXPECT_EQ(n.toInteger(), starterRows("cdxx_lsbw"));
}

TEST_F(OnServer, ADatabaseOfOtherTablesIsRefusedUnchanged) {
    auto db = own();
    ASSERT_EQ(db->execute("CREATE TABLE other (x integer)", rt::db::Params{}).code, 0);
    ScriptUi ui;
    ui.expectAnyMessage();
    EXPECT_FALSE(start());
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].text.find("不是本系统的数据库（缺少表 vorn）"), std::string::npos)
        << ui.messages()[0].text;
    EXPECT_EQ(
        rows(*db, "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()")
            .size(),
        1u);
}

TEST_F(OnServer, EveryColumnTypeReadsBackAsStored) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    std::string longest;  // 140 GBK bytes, the width of the name
    for (int i = 0; i < 70; ++i) longest += "汉";
    std::string essay;
    for (int i = 0; i < 5000; ++i) essay += "第" + std::to_string(i) + "行：成果简介\n";
    struct Case {
        const char* column;
        Value value;
    };
    const Case cases[] = {
        {"item_3", Value(longest)},
        {"item_13", Value(essay)},                               // long varchar
        {"item_1", Value("1")},                                  // char(1): no padding
        {"item_9", Value("")},                                   // empty text, not null
        {"item_120", Value::null(rt::Type::String)},             // null
        {"item_151", Value(*rt::Decimal::parse("9999999.99"))},  // numeric(9,2)
        {"item_152", Value(*rt::Decimal::parse("-0.01"))},       // numeric(9,2)
        {"item_150", Value(*rt::Decimal::parse("99999"))},       // numeric(5,0)
        {"item_45", Value(2147483647LL)},                        // integer
        {"item_121", Value(rt::Date{2024, 2, 29})},              // date
        {"item_8", Value("  前后有空格  ")},                     // blanks kept
    };
    std::string cols = "item_4, item_dqdm", marks = "?, ?";
    rt::db::Params params{Value("2024000001"), Value("AB1")};
    for (const auto& c : cases) {
        cols += std::string(", ") + c.column;
        marks += ", ?";
        params.push_back(c.value);
    }
    ASSERT_EQ(sqlca().execute("INSERT INTO vorn (" + cols + ") VALUES (" + marks + ")", params), 0)
        << sqlca().SQLErrText;
    for (const auto& c : cases) {
        Value back("unset");
        ASSERT_EQ(sqlca().selectInto(std::string("SELECT ") + c.column + " FROM vorn", {&back}), 0)
            << c.column;
        EXPECT_EQ(back.isNull(), c.value.isNull()) << c.column;
        if (!c.value.isNull()) EXPECT_EQ(back.toString(), c.value.toString()) << c.column;
    }
}

TEST_F(OnServer, TextSortsAndMatchesAsOnTheFile) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    int k = 0;
    for (const Value& v : {Value("b"), Value("B"), Value::null(rt::Type::String), Value("汉"), Value("a"),
                           Value(""), Value("É")})
        ASSERT_EQ(sqlca().execute("INSERT INTO unit (unitcode, item_9) VALUES (?, ?)",
                                  {Value("U" + std::to_string(++k)), v}),
                  0);
    auto names = [&](const std::string& sql) {
        std::vector<std::string> r;
        auto c = sqlca().open(sql);
        EXPECT_TRUE(c) << sqlca().SQLErrText;
        std::vector<Value> row;
        while (c && c->fetch(row) == 0) r.push_back(row[0].isNull() ? "~" : row[0].toString());
        return r;
    };
    EXPECT_EQ(names("SELECT item_9 FROM unit ORDER BY item_9"),
              (std::vector<std::string>{"~", "", "B", "a", "b", "É", "汉"}));
    EXPECT_EQ(names("SELECT item_9 FROM unit ORDER BY item_9 DESC"),
              (std::vector<std::string>{"汉", "É", "b", "a", "B", "", "~"}));
    // LIKE ignores the case of ASCII letters only, as on the file; = compares exactly.
    EXPECT_EQ(names("SELECT item_9 FROM unit WHERE item_9 LIKE 'b%' ORDER BY item_9"),
              (std::vector<std::string>{"B", "b"}));
    EXPECT_EQ(names("SELECT item_9 FROM unit WHERE item_9 = 'b'"), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(names("SELECT item_9 FROM unit WHERE item_9 LIKE 'é'").empty());
    EXPECT_EQ(names("SELECT item_9 FROM unit WHERE item_9 = '' ORDER BY item_9"),
              (std::vector<std::string>{""}));
    EXPECT_EQ(names("SELECT unitcode FROM unit WHERE item_9 IS NULL"), (std::vector<std::string>{"U3"}));
    // A backslash in a pattern is itself, as on the file, where LIKE has no escape.
    ASSERT_EQ(sqlca().execute(
                  "INSERT INTO unit (unitcode, item_9) VALUES ('U8', '科学\\研究'), ('U9', '科学研究')"),
              0);
    EXPECT_EQ(names("SELECT item_9 FROM unit WHERE item_9 LIKE '%学\\研%'"),
              (std::vector<std::string>{"科学\\研究"}));
    EXPECT_EQ(names("SELECT item_9 FROM unit WHERE item_9 LIKE '科学\\%'"),
              (std::vector<std::string>{"科学\\研究"}));
}

TEST_F(OnServer, ASaveFailingOnItsThirdRowLeavesNoneOfItsRows) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    ASSERT_EQ(sqlca().execute("INSERT INTO unit (unitcode, item_9) VALUES ('U3', '已有')"), 0);
    rt::dw::DataStore ds("d_unit");
    ds.setTransObject(sqlca());
    ds.dbError = [](int, const std::string&, const std::string&, rt::dw::Buffer, long) { return 1; };
    for (const char* code : {"U1", "U2", "U3"}) {
        const long r = ds.insertRow(0);
        ds.setItem(r, "unitcode", Value(code));
        ds.setItem(r, "item_9", Value(std::string("单位") + code));
    }
    EXPECT_EQ(ds.update(), -1);
    EXPECT_EQ(sqlca().SQLErrText, "与已有的记录重复");
    EXPECT_FALSE(sqlca().inTransaction());
    auto db = own();
    EXPECT_EQ(rows(*db, "SELECT unitcode, item_9 FROM unit").size(), 1u);
    // The same rows without the clash are saved, all of them.
    ds.setItem(3, "unitcode", Value("U4"));
    EXPECT_EQ(ds.update(), 1) << sqlca().SQLErrText;
    EXPECT_EQ(rows(*db, "SELECT unitcode FROM unit").size(), 4u);
}

// More rows than one statement carries, some of them with columns left null, come back as
// saved; a clash in a later statement leaves none of them.
TEST_F(OnServer, ASaveOfManyRowsGoesWholeOrNotAtAll) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    auto fill = [](rt::dw::DataStore& ds, int n) {
        for (int i = 1; i <= n; ++i) {
            const long r = ds.insertRow(0);
            ds.setItem(r, "unitcode", Value("M" + std::to_string(1000 + i)));
            if (i % 3) ds.setItem(r, "item_9", Value("单位" + std::to_string(i)));
            if (i % 5 == 0) ds.setItem(r, "unitlevel", Value("2"));
        }
    };
    ASSERT_EQ(sqlca().execute("INSERT INTO unit (unitcode, item_9) VALUES ('M1450', '已有')"), 0);
    rt::dw::DataStore clash("d_unit");
    clash.setTransObject(sqlca());
    clash.dbError = [](int, const std::string&, const std::string&, rt::dw::Buffer, long) { return 1; };
    fill(clash, 500);
    EXPECT_EQ(clash.update(), -1);
    EXPECT_EQ(sqlca().SQLErrText, "与已有的记录重复");
    auto db = own();
    EXPECT_EQ(rows(*db, "SELECT unitcode FROM unit").size(), 1u);
    ASSERT_EQ(sqlca().execute("DELETE FROM unit"), 0);
    rt::dw::DataStore ds("d_unit");
    ds.setTransObject(sqlca());
    fill(ds, 500);
    ASSERT_EQ(ds.update(), 1) << sqlca().SQLErrText;
    EXPECT_EQ(sqlca().SQLNRows, 500);
    const auto saved = rows(*db, "SELECT unitcode, item_9, unitlevel FROM unit ORDER BY unitcode");
    ASSERT_EQ(saved.size(), 500u);
    for (int i = 1; i <= 500; i += 71) {
        SCOPED_TRACE(i);
        const auto& r = saved[static_cast<size_t>(i - 1)];
        EXPECT_EQ(r[0].toString(), "M" + std::to_string(1000 + i));
        EXPECT_EQ(r[1].isNull(), i % 3 == 0);
        EXPECT_EQ(r[2].isNull(), i % 5 != 0);
    }
}

// Rows written at once, the server's array of each column's values, read back as the same rows
// written on the file: every kind of value, text that an array would quote, a clash leaving none.
TEST_F(OnServer, ManyRowsWrittenAtOnceReadBackAsOnTheFile) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    auto onFile = fileBeside();
    ASSERT_TRUE(onFile);
    const std::vector<std::string> columns = {"item_4",  "item_dqdm", "item_3", "item_13", "item_151",
                                              "item_45", "item_121",  "item_8", "item_120"};
    const std::vector<Value> texts = {
        Value("引号\"反斜线\\"), Value("{a,b}"),    Value("NULL"),      Value(""),
        Value("  前后  "),       Value("'单引号'"), Value("一\n二\t三")};
    rt::db::Params values;
    for (int i = 0; i < 3000; ++i) {
        const Value& t = texts[static_cast<size_t>(i) % texts.size()];
        values.insert(
            values.end(),
            {Value(std::to_string(2024000000 + i)), Value("B02"), t, i % 2 ? Value::null() : t,
             Value(*rt::Decimal::parse(std::to_string(i) + ".05")),
             i % 3 ? Value(static_cast<long long>(i)) : Value(std::to_string(-i)),
             Value(rt::Date{2024, 1 + i % 12, 1 + i % 28}), Value(i % 5 ? "x" : "NULL"), Value::null()});
    }
    ASSERT_EQ(sqlca().insertRows("vorn", columns, values), 0) << sqlca().SQLErrText;
    EXPECT_EQ(sqlca().SQLNRows, 3000);
    ASSERT_EQ(onFile->insertRows("vorn", columns, values).code, 0);
    std::string select = "SELECT ";
    for (size_t c = 0; c < columns.size(); ++c) select += (c ? ", " : "") + columns[c];
    select += " FROM vorn ORDER BY item_4";
    auto server = own();
    const auto back = rows(*server, select), same = rows(*onFile, select);
    ASSERT_EQ(back.size(), 3000u);
    ASSERT_EQ(same.size(), 3000u);
    for (size_t r = 0; r < back.size(); ++r)
        for (size_t c = 0; c < columns.size(); ++c) {
            SCOPED_TRACE(std::to_string(r) + " " + columns[c]);
            EXPECT_EQ(back[r][c].isNull(), same[r][c].isNull());
            EXPECT_EQ(back[r][c].toString(), same[r][c].toString());
        }
    // A row clashing with a stored one, the 2,999th: none of the rows is written.
    rt::db::Params again(values.begin(), values.begin() + 2998 * 9);
    for (auto& v : again)
        if (v.type() == rt::Type::String && v.textRef() == "B02") v = Value("B03");
    again.insert(again.end(), values.begin(), values.begin() + 9);
    EXPECT_EQ(sqlca().insertRows("vorn", columns, again), -1);
    EXPECT_EQ(sqlca().SQLErrText, "与已有的记录重复");
    EXPECT_EQ(rows(*server, "SELECT item_4 FROM vorn").size(), 3000u);
    // Long texts go in several statements, all of them or none outside a unit of work too.
    std::string essay;
    while (essay.size() < 200000) essay += "成果简介，第" + std::to_string(essay.size()) + "字。\n";
    rt::db::Params longRows;
    for (int i = 0; i < 40; ++i)
        longRows.insert(longRows.end(), {Value(std::to_string(2025000000 + i)), Value("B02"), Value("长"),
                                         Value(essay), Value(), Value(), Value(), Value(), Value()});
    for (bool clash : {true, false}) {
        SCOPED_TRACE(clash ? "a clash in the last row" : "all new");
        rt::db::Params those = longRows;
        if (clash) std::copy(values.begin(), values.begin() + 2, those.end() - 9);
        EXPECT_EQ(sqlca().insertRows("vorn", columns, those), clash ? -1 : 0) << sqlca().SQLErrText;
        EXPECT_FALSE(sqlca().inTransaction());
        EXPECT_EQ(rows(*server, "SELECT item_4 FROM vorn WHERE item_3 = '长'").size(), clash ? 0u : 40u);
    }
    EXPECT_EQ(firsts(*server, "SELECT count(*) FROM vorn WHERE item_13 = '" + essay + "'"),
              std::vector<std::string>{"40"});
}

// Records holding every kind of value a block reads: texts that fill a block's room for them
// and texts past it (read again on their own), empty texts and nulls, decimals, integers,
// dates; enough rows for blocks of 308 rows, the last of 136, past a hand-over of 2,048.
struct BlockRecords {
    std::vector<std::string> names;
    rt::db::Params values;
    long n = 2600;
    long beyond = 0;  // values past their room
    BlockRecords() {
        auto times = [](const std::string& s, int k) {
            std::string r;
            while (k-- > 0) r += s;
            return r;
        };
        auto decimal = [](const char* s) { return Value(*rt::Decimal::parse(s)); };
        // A block holds 140 characters of three bytes for item_3 and 1,027 bytes of a long text.
        const std::string wide = times("𠀀", 140), room = times("a", 1027), past = times("a", 1028),
                          essay = times("成果简介，", 500);
        struct Column {
            const char* name;
            std::vector<Value> values;
        };
        const std::vector<Column> columns = {
            {"item_4", {}},  // the key
            {"item_dqdm", {Value("B02")}},
            {"item_3", {Value(times("汉", 140)), Value(wide), Value(""), Value::null(), Value("  前后  ")}},
            {"item_13", {Value(room), Value(past), Value(essay), Value(""), Value::null(), Value("短")}},
            {"item_1", {Value("1"), Value(""), Value::null()}},
            {"item_151", {decimal("9999999.99"), decimal("-0.01"), decimal("1.5"), Value::null()}},
            {"item_150", {decimal("99999"), Value::null()}},
            {"item_45", {Value(2147483647LL), Value(-2147483648LL), Value(0LL), Value::null()}},
            {"item_121", {Value(rt::Date{2024, 2, 29}), Value::null(), Value(rt::Date{1900, 1, 1})}},
        };
        for (const auto& c : columns) names.push_back(c.name);
        for (long i = 0; i < n; ++i) {
            values.push_back(Value(std::to_string(2024000000 + i)));
            for (size_t c = 1; c < columns.size(); ++c) {
                const auto& vs = columns[c].values;
                values.push_back(vs[static_cast<size_t>(i + static_cast<long>(c)) % vs.size()]);
                const Value& v = values.back();
                if (v.type() == rt::Type::String &&
                    (v.textRef() == wide || v.textRef() == past || v.textRef() == essay))
                    ++beyond;
            }
        }
    }
    // Into the program's database on the server and into `file`.
    void store(rt::db::Backend& file) const {
        ASSERT_EQ(sqlca().insertRows("vorn", names, values), 0) << sqlca().SQLErrText;
        ASSERT_EQ(file.insertRows("vorn", names, values).code, 0);
    }
    std::string select() const {
        std::string s = "SELECT ";
        for (size_t c = 0; c < names.size(); ++c) s += (c ? ", " : "") + names[c];
        return s + " FROM vorn ORDER BY item_4";
    }
};

// Rows come from the server in blocks of bound values: every kind of value reads back as on the
// file, those beyond a block's room for them (read again on their own) and the last, partial
// block included; many rows cost a call a block, not a call a value.
TEST_F(OnServer, RowsReadInBlocksAreThoseOfTheFile) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    auto onFile = fileBeside();
    ASSERT_TRUE(onFile);
    const BlockRecords records;
    const auto& names = records.names;
    const long n = records.n, beyond = records.beyond;
    ASSERT_NO_FATAL_FAILURE(records.store(*onFile));
    const std::string select = records.select();
    auto server = own();
    odbccalls::Watch watch;
    const auto back = rows(*server, select);
    const long fetches = watch.count("SQLFetch"), reads = watch.count("SQLGetData");
    const auto same = rows(*onFile, select);
    ASSERT_EQ(back.size(), static_cast<size_t>(n));
    ASSERT_EQ(same.size(), static_cast<size_t>(n));
    for (size_t r = 0; r < back.size(); ++r)
        for (size_t c = 0; c < names.size(); ++c) {
            SCOPED_TRACE(std::to_string(r) + " " + names[c]);
            EXPECT_EQ(back[r][c].isNull(), same[r][c].isNull());
            EXPECT_EQ(back[r][c].toString(), same[r][c].toString());
        }
    EXPECT_LE(fetches, n / 100) << "a fetch a row";
    EXPECT_GE(reads, beyond);
    EXPECT_LE(reads, 2 * beyond) << "a call a value";
}

// Values and nulls of every type come in blocks typed as the column is: a null of a number
// column is a null number, a date a date, a time of day is dropped, binary bytes stay bytes.
TEST_F(OnServer, ValuesReadInBlocksKeepTheTypesOfTheirColumns) {
    auto db = own();
    ASSERT_TRUE(db);
    struct Case {
        const char* expr;
        rt::Type type;
        const char* text;
    };
    const Case cases[] = {
        {"42", rt::Type::Integer, "42"},
        {"CAST(9000000000 AS bigint)", rt::Type::Integer, "9000000000"},
        {"CAST(1 AS smallint)", rt::Type::Integer, "1"},
        {"CAST(2.5 AS double precision)", rt::Type::Number, "2.5"},
        {"CAST(1.50 AS numeric(9,2))", rt::Type::Decimal, "1.5"},
        {"CAST(120 AS numeric)", rt::Type::Decimal, "120"},
        {"DATE '2024-02-29'", rt::Type::Date, "2024-02-29"},
        {"TIMESTAMP '2024-02-29 10:11:12.345'", rt::Type::DateTime, "2024-02-29 10:11:12"},
        {"CAST('ab' AS varchar(5))", rt::Type::String, "ab"},
        {"repeat('长', 400)", rt::Type::String, nullptr},  // an unbounded text beyond its room
        {"CAST('' AS text)", rt::Type::String, ""},
        {"'\\x00ff41'::bytea", rt::Type::String, nullptr},
    };
    std::string select = "SELECT g";
    for (const auto& c : cases)
        select += std::string(", CASE WHEN g % 3 = 0 THEN NULL ELSE ") + c.expr + " END";
    const auto back = rows(*db, select + " FROM generate_series(1, 1100) g ORDER BY g");
    ASSERT_EQ(back.size(), 1100u);
    std::string bytes(
        "\0\xff"
        "A",
        3);
    for (size_t r = 0; r < back.size(); ++r)
        for (size_t c = 0; c < std::size(cases); ++c) {
            SCOPED_TRACE(std::to_string(r) + " " + cases[c].expr);
            const Value& v = back[r][c + 1];
            ASSERT_EQ(v.isNull(), (r + 1) % 3 == 0);
            EXPECT_EQ(v.type(), cases[c].type);
            if (v.isNull()) continue;
            if (cases[c].text) EXPECT_EQ(v.toString(), cases[c].text);
        }
    EXPECT_EQ(back[0][10].toString().size(), 1200u);
    EXPECT_EQ(back[0][12].toString(), bytes);
    // Binary columns alone.
    const auto raw = rows(*db, "SELECT '\\x00ff41'::bytea, NULL::bytea FROM generate_series(1, 600)");
    ASSERT_EQ(raw.size(), 600u);
    EXPECT_EQ(raw[599][0].toString(), bytes);
    EXPECT_TRUE(raw[599][1].isNull());
}

// A read the server fails after its first rows fails with the server's words; the connection
// goes on.
TEST_F(OnServer, AReadFailingPartWayFailsAndTheConnectionGoesOn) {
    auto db = own();
    ASSERT_TRUE(db);
    rt::db::Outcome o;
    auto c = db->query("SELECT 10 / (3000 - g) FROM generate_series(1, 5000) g", rt::db::Params{}, o);
    std::string why = o.errorText;
    if (c) {
        std::vector<Value> row;
        int rc;
        while ((rc = c->fetch(row)) == rt::db::kOk) {
        }
        EXPECT_EQ(rc, rt::db::kError);
        why = c->errorText();
    }
    EXPECT_NE(why.find("22012"), std::string::npos) << why;
    EXPECT_EQ(firsts(*db, "SELECT 7"), std::vector<std::string>{"7"});
}

// A statement that fails inside a unit of work fails the unit: its COMMIT writes nothing of it,
// the statements before and after the failure included.
TEST_F(OnServer, AFailedStatementFailsTheCommitOfItsUnitOfWork) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    ASSERT_EQ(sqlca().execute("INSERT INTO unit (unitcode, item_9) VALUES ('U1', '已有')"), 0);
    ASSERT_EQ(sqlca().begin(), 0);
    EXPECT_EQ(sqlca().execute("INSERT INTO unit (unitcode, item_9) VALUES ('U2', '前')"), 0);
    EXPECT_EQ(sqlca().execute("INSERT INTO unit (unitcode, item_9) VALUES ('U1', '重复')"), -1);
    sqlca().execute("INSERT INTO unit (unitcode, item_9) VALUES ('U3', '后')");
    EXPECT_EQ(sqlca().commit(), -1);
    EXPECT_NE(sqlca().SQLErrText.find("数据没有写入"), std::string::npos) << sqlca().SQLErrText;
    EXPECT_FALSE(sqlca().inTransaction());
    auto db = own();
    EXPECT_EQ(rows(*db, "SELECT unitcode FROM unit").size(), 1u);
    // The next unit of work starts clean.
    ASSERT_EQ(sqlca().begin(), 0);
    EXPECT_EQ(sqlca().execute("INSERT INTO unit (unitcode, item_9) VALUES ('U4', '新')"), 0);
    EXPECT_EQ(sqlca().commit(), 0) << sqlca().SQLErrText;
    EXPECT_EQ(rows(*db, "SELECT unitcode FROM unit").size(), 2u);
}

// While the server is away every command says the connection is lost and writes nothing; the
// first command once it is back connects again, says so, and works.
TEST_F(OnServer, ALostConnectionIsSaidAtEveryCommandAndMadeAgainOnceTheServerIsBack) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    // The server ends the session and takes no new one, as a server that stops does.
    serverTakesConnections(false);
    const std::string lost = "与数据库服务器的连接已断开";
    EXPECT_EQ(sqlca().execute("INSERT INTO unit (unitcode) VALUES ('U1')"), rt::db::kError);
    EXPECT_EQ(sqlca().SQLErrText.rfind(lost, 0), 0u) << sqlca().SQLErrText;
    // Every later command says the same, a unit of work included, and writes nothing.
    EXPECT_NE(sqlca().begin(), 0);
    EXPECT_EQ(sqlca().SQLErrText.rfind(lost, 0), 0u) << sqlca().SQLErrText;
    rt::dw::DataStore ds("d_unit");
    ds.setTransObject(sqlca());
    ds.dbError = [](int, const std::string&, const std::string&, rt::dw::Buffer, long) { return 1; };
    ds.setItem(ds.insertRow(0), "unitcode", Value("U2"));
    EXPECT_EQ(ds.update(), -1);
    EXPECT_EQ(sqlca().SQLErrText.rfind(lost, 0), 0u) << sqlca().SQLErrText;
    EXPECT_FALSE(sqlca().inTransaction());
    rt::dw::DataStore list("d_unit");
    list.setTransObject(sqlca());
    list.dbError = ds.dbError;
    EXPECT_EQ(list.retrieve(), -1);
    EXPECT_EQ(sqlca().SQLErrText.rfind(lost, 0), 0u) << sqlca().SQLErrText;
    // Back: the next command connects again and says so.
    serverTakesConnections(true);
    ui.expectMessage("系统提示信息", "与数据库服务器的连接已恢复。");
    EXPECT_EQ(ds.update(), 1) << sqlca().SQLErrText;
    EXPECT_EQ(sqlca().execute("INSERT INTO unit (unitcode) VALUES ('U3')"), 0) << sqlca().SQLErrText;
    auto db = own();
    EXPECT_EQ(firsts(*db, "SELECT unitcode FROM unit ORDER BY unitcode"),
              (std::vector<std::string>{"U2", "U3"}));
}

// A server that stops answering (its process stopped) fails the statement within the bound as a
// lost connection, with nothing of the unit of work kept.
TEST_F(OnServer, AServerThatDoesNotAnswerFailsTheCommandWithinTheBound) {
    struct Bound {
        Bound() { rt::db::setServerAnswerSeconds(3); }
        ~Bound() { rt::db::setServerAnswerSeconds(20); }
    } bound;
    ScriptUi ui;
    ASSERT_TRUE(start());
    Value pid;
    ASSERT_EQ(sqlca().selectInto("SELECT pg_backend_pid()", {&pid}), 0);
    ASSERT_EQ(sqlca().begin(), 0);
    ASSERT_EQ(sqlca().execute("INSERT INTO unit (unitcode) VALUES ('U1')"), 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid.toInteger()), SIGSTOP), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sqlca().execute("INSERT INTO unit (unitcode) VALUES ('U2')"), rt::db::kError);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::kill(static_cast<pid_t>(pid.toInteger()), SIGCONT);
    EXPECT_GE(waited, 2.5);
    EXPECT_LT(waited, 8.0);
    EXPECT_EQ(sqlca().SQLErrText,
              "与数据库服务器的连接已断开，数据没有写入；请检查数据库服务器，待它恢复后再执行本操作\n"
              "数据库服务器在 3 秒内没有应答");
    EXPECT_NE(sqlca().commit(), 0);
    EXPECT_FALSE(sqlca().inTransaction());
    // The stopped session ends once it runs again; then the next command connects again.
    for (int i = 0; i < 100 && !rows(*admin_, "SELECT 1 FROM pg_stat_activity WHERE pid = " +
                                                  std::to_string(pid.toInteger()))
                                    .empty();
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ui.expectMessage("系统提示信息", "与数据库服务器的连接已恢复。");
    EXPECT_EQ(sqlca().execute("INSERT INTO unit (unitcode) VALUES ('U3')"), 0) << sqlca().SQLErrText;
    auto db = own();
    EXPECT_EQ(firsts(*db, "SELECT unitcode FROM unit"), (std::vector<std::string>{"U3"}));
}

// Every call that can wait on the server runs on the connection's own thread: the caller's
// thread makes none of them, whatever it asks (the login, statements, rows, the unit of work,
// the lock, a failure, a connection made again, the end).
TEST_F(OnServer, NoCallThatCanWaitOnTheServerRunsOnTheCallersThread) {
    odbccalls::Watch watch;
    {
        auto db = own();
        ASSERT_TRUE(db);
        EXPECT_EQ(db->hold("desk1:/home/kjt/应用/").code, 0);
        EXPECT_EQ(db->execute("CREATE TABLE t (a integer, b text)", rt::db::Params{}).code, 0);
        EXPECT_EQ(db->begin().code, 0);
        EXPECT_EQ(
            db->execute("INSERT INTO t VALUES (?, ?), (2, 'y')", rt::db::Params{Value(1), Value("x")}).code,
            0);
        EXPECT_EQ(db->commit().code, 0);
        EXPECT_EQ(db->begin().code, 0);
        EXPECT_EQ(db->execute("DELETE FROM t", rt::db::Params{}).code, 0);
        EXPECT_EQ(db->rollback().code, 0);
        EXPECT_EQ(rows(*db, "SELECT a, b FROM t ORDER BY a").size(), 2u);
        {
            rt::db::Outcome o;
            auto c = db->query("SELECT a FROM t", rt::db::Params{}, o);  // left before its end
            std::vector<Value> row;
            ASSERT_TRUE(c);
            EXPECT_EQ(c->fetch(row), rt::db::kOk);
        }
        EXPECT_EQ(db->begin().code, 0);
        EXPECT_EQ(db->execute("INSERT INTO nosuch VALUES (1)", rt::db::Params{}).code, rt::db::kError);
        EXPECT_EQ(db->commit().code, rt::db::kError);
        const auto p = rows(*db, "SELECT pg_backend_pid()")[0][0];
        admin_->execute("SELECT pg_terminate_backend(" + p.toString() + ")", rt::db::Params{});
        EXPECT_EQ(db->execute("SELECT 1", rt::db::Params{}).code, rt::db::kError);  // lost
        EXPECT_EQ(db->execute("SELECT 1", rt::db::Params{}).code, rt::db::kOk);     // made again
    }
    EXPECT_EQ(watch.calls(), std::vector<std::string>{});
    // They were seen pass, on the connection's thread.
    for (const char* call : {"SQLDriverConnect", "SQLPrepare", "SQLExecute", "SQLFetch", "SQLEndTran",
                             "SQLSetConnectAttr", "SQLCloseCursor", "SQLFreeHandle", "SQLDisconnect"})
        EXPECT_TRUE(watch.anywhere().count(call)) << call;
}

// While a call waits on a server that does not answer, the calling thread gets its turn about
// every 40 ms (the windows are painted there) until the bound ends the wait, and then once more;
// a statement from inside the turn is refused. For a statement, a cursor's query and a commit.
TEST_F(OnServer, AWaitOnTheServerGivesTheCallerItsTurnUntilTheBound) {
    struct Bound {
        Bound() { rt::db::setServerAnswerSeconds(2); }
        ~Bound() { rt::db::setServerAnswerSeconds(20); }
    } bound;
    for (const char* kind : {"execute", "query", "commit"}) {
        SCOPED_TRACE(kind);
        auto db = own();
        ASSERT_TRUE(db);
        const auto pid = static_cast<pid_t>(rows(*db, "SELECT pg_backend_pid()")[0][0].toInteger());
        ASSERT_EQ(db->begin().code, 0);
        ASSERT_EQ(db->execute("CREATE TEMPORARY TABLE t (a integer)", rt::db::Params{}).code, 0);
        std::vector<std::pair<int, bool>> turns;
        std::vector<std::chrono::steady_clock::time_point> at;
        rt::db::Outcome inside;
        const auto caller = std::this_thread::get_id();
        bool elsewhere = false;
        auto before = rt::db::setWaitHook([&](int waited, bool ended) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            if (turns.empty()) inside = db->execute("SELECT 1", rt::db::Params{});
            turns.emplace_back(waited, ended);
            at.push_back(std::chrono::steady_clock::now());
        });
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        const auto t0 = std::chrono::steady_clock::now();
        int code = 0;
        if (std::string(kind) == "execute") {
            code = db->execute("INSERT INTO t VALUES (1)", rt::db::Params{}).code;
        } else if (std::string(kind) == "query") {
            rt::db::Outcome o;
            code = db->query("SELECT a FROM t", rt::db::Params{}, o) ? 0 : o.code;
        } else {
            code = db->commit().code;
        }
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ::kill(pid, SIGCONT);
        rt::db::setWaitHook(before);
        EXPECT_EQ(code, rt::db::kError);
        EXPECT_GE(waited, 1.8);
        EXPECT_LT(waited, 6.0);
        EXPECT_FALSE(elsewhere);
        ASSERT_GE(turns.size(), 20u);
        EXPECT_LE(turns.front().first, 300);
        for (size_t i = 0; i + 1 < turns.size(); ++i) {
            EXPECT_FALSE(turns[i].second) << i;
            EXPECT_LT(std::chrono::duration<double>(at[i + 1] - at[i]).count(), 0.25) << i;
        }
        EXPECT_TRUE(turns.back().second);
        EXPECT_EQ(inside.code, rt::db::kError);
        EXPECT_EQ(inside.errorText, "正在等待数据库服务器应答，不能同时进行另一项数据库操作");
    }
}

// A command of many short statements, each answered well within a moment, gives the caller its
// turn as one long statement does, about every tenth of a second; a short statement on its own
// gives none.
TEST_F(OnServer, ARunOfShortStatementsGivesTheCallerItsTurn) {
    auto db = own();
    ASSERT_TRUE(db);
    std::vector<std::chrono::steady_clock::time_point> turns;
    auto before = rt::db::setWaitHook([&](int, bool ended) {
        if (!ended) turns.push_back(std::chrono::steady_clock::now());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(db->execute("SELECT 1", rt::db::Params{}).code, 0);
    EXPECT_TRUE(turns.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto t0 = std::chrono::steady_clock::now();
    long statements = 0;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(800)) {
        ASSERT_EQ(db->execute("SELECT 1", rt::db::Params{}).code, 0);
        ++statements;
    }
    const auto t1 = std::chrono::steady_clock::now();
    rt::db::setWaitHook(before);
    ASSERT_GE(turns.size(), 4u) << statements << " statements";
    // Far fewer turns than statements: a turn is not a statement's.
    EXPECT_LT(turns.size() * 10, static_cast<size_t>(statements));
    auto prev = t0;
    for (auto t : turns) {
        EXPECT_LT(std::chrono::duration<double>(t - prev).count(), 0.25);
        prev = t;
    }
    EXPECT_LT(std::chrono::duration<double>(t1 - prev).count(), 0.25);
}

// The bound of every call costs the read of a row nothing more: the connection's own thread is
// not woken for each row's fetch (hundreds of the process's switches for these rows, each a
// wake-up), it reads the rows a block at a time.
TEST_F(OnServer, ReadingManyRowsWakesTheConnectionsThreadRarely) {
    auto db = own();
    ASSERT_TRUE(db);
    rows(*db, "SELECT 1");  // the watchdog's thread runs
    auto switches = [] {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return u.ru_nvcsw;
    };
    const long before = switches();
    const auto read = rows(*db, "SELECT g FROM generate_series(1, 20000) g");
    const long woken = switches() - before;
    ASSERT_EQ(read.size(), 20000u);
    EXPECT_LT(woken, 100) << "voluntary switches while 20000 rows were read";
}

// A command of many short statements waits on the server once a statement, not three times: the
// connection's thread takes the next statement and the caller its answer without going to sleep.
TEST_F(OnServer, ShortStatementsOneAfterAnotherSleepOnceAStatement) {
    auto db = own();
    ASSERT_TRUE(db);
    ASSERT_EQ(db->execute("CREATE TEMPORARY TABLE counted (n integer)", rt::db::Params{}).code, 0);
    ASSERT_EQ(db->execute("INSERT INTO counted VALUES (0)", rt::db::Params{}).code, 0);
    auto switches = [] {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return u.ru_nvcsw;
    };
    constexpr int kStatements = 300;
    ASSERT_EQ(db->begin().code, 0);
    const long before = switches();
    for (int i = 0; i < kStatements; ++i)
        ASSERT_EQ(db->execute("UPDATE counted SET n = ?", {Value(static_cast<long long>(i))}).code, 0);
    const long slept = switches() - before;
    ASSERT_EQ(db->commit().code, 0);
    EXPECT_EQ(rows(*db, "SELECT n FROM counted")[0][0].toInteger(), kStatements - 1);
    EXPECT_LT(slept, 2 * kStatements) << "voluntary switches for " << kStatements << " statements";
}

// One program holds the database by a session lock of the server: another is told whose it is
// until the first one's connection ends.
TEST_F(OnServer, OneConnectionHoldsTheDatabaseUntilItEnds) {
    auto first = own(), second = own();
    EXPECT_EQ(first->hold("desk1:/home/kjt/应用/").code, 0);
    const rt::db::Outcome refused = second->hold("desk2:/home/kjt/other/");
    EXPECT_EQ(refused.code, rt::db::kNotFound);
    EXPECT_EQ(refused.errorText, "计算机 desk1 上应用目录 /home/kjt/应用/ 中已经运行的本系统");
    // A long folder is named whole.
    const std::string deep = "/home/kjt/" + std::string(100, 'd') + "/科技成果/";
    first.reset();
    EXPECT_EQ(second->hold("desk2:" + deep).code, 0);
    auto third = own();
    const rt::db::Outcome again = third->hold("desk3:/x/");
    EXPECT_EQ(again.code, rt::db::kNotFound);
    EXPECT_EQ(again.errorText, "计算机 desk2 上应用目录 " + deep + " 中已经运行的本系统");
}

TEST_F(OnServer, AWrongPasswordIsSaidAsSuchWithTheServersWords) {
    std::string wrong = connect_;
    const size_t at = wrong.find("PWD=") + 4;
    wrong.replace(at, wrong.find(';', at) - at, "wrong");
    writeIni(folder,
             "[profile vorn11]\ndbms=ODBC\ndatabase=" + name_ + "\ndbparm=ConnectString='" + wrong + "'\n");
    ScriptUi ui;
    ui.expectAnyMessage();
    EXPECT_FALSE(start());
    ASSERT_EQ(ui.messages().size(), 1u);
    const std::string& said = ui.messages()[0].text;
    EXPECT_NE(said.find("数据库用户名或口令不正确（"), std::string::npos) << said;
    EXPECT_NE(said.find("password authentication failed"), std::string::npos) << said;
    EXPECT_EQ(said.find("无法连接数据库服务器"), std::string::npos) << said;
}

// The driver's own log (its CommLog, which the system's driver list may turn on) is written only
// when the connect string asks for it.
TEST_F(OnServer, TheDriversLogIsWrittenOnlyWhenTheConnectStringAsksForIt) {
    auto logs = [] {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator("/tmp")) {
            const std::string n = e.path().filename().string();
            if (n.rfind("psqlodbc_", 0) == 0 &&
                n.find(std::to_string(::getpid()) + ".log") != std::string::npos)
                found.push_back(e.path().string());
        }
        return found;
    };
    ScriptUi ui;
    ASSERT_TRUE(start());
    EXPECT_TRUE(logs().empty()) << (logs().empty() ? "" : vorn::test::readFile(logs()[0]));
    std::string error;
    auto b = rt::db::openOdbc(connect_ + "CommLog=1;", error);
    ASSERT_TRUE(b) << error;
    b.reset();
    EXPECT_EQ(logs().size(), 1u);
    for (const auto& n : logs()) std::filesystem::remove(n);
}

TEST_F(OnServer, BackupAndRestoreSayTheDatabaseIsNoFileAndLeaveItConnected) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    ASSERT_EQ(sqlca().execute("INSERT INTO unit (unitcode) VALUES ('U1')"), 0);
    vorn::test::TempDir bak;
    const maintenance::FileOutcome b = maintenance::backupDatabase(sqlca(), bak.path());
    EXPECT_FALSE(b.done);
    EXPECT_EQ(b.error, "数据库不是本机上的数据库文件（ODBC），不能备份或恢复");
    EXPECT_TRUE(std::filesystem::is_empty(bak.path()));
    const maintenance::FileOutcome r = maintenance::restoreDatabase(sqlca(), bak.path() + "vorn11.db");
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.error, b.error);
    Value n;
    ASSERT_EQ(sqlca().selectInto("SELECT count(*) FROM unit", {&n}), 0);
    EXPECT_EQ(n.toInteger(), 1);
}

// A statement about a list of names reads on the server, as one array, what the file reads a
// slice at a time: names trimmed alike, nulls matching nothing, any character its own.
TEST_F(OnServer, AListOfNamesFindsOnTheServerWhatItFindsOnTheFile) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    std::string error;
    auto onFile = rt::db::openSqlite(folder + "same.db", true, error);
    ASSERT_TRUE(onFile) << error;
    ASSERT_TRUE(maintenance::createSchema(*onFile, error)) << error;
    const std::vector<Value> names = {Value("  前后  "),   Value("引号\"反斜线\\"),
                                      Value("'单引号'"),   Value("{a,b}"),
                                      Value("NULL"),       Value(""),
                                      Value("   "),        Value("汉 字"),
                                      Value("科学\\研究"), Value("a,b"),
                                      Value("\t制表\t"),   Value::null(),
                                      Value("Abc"),        Value("abc ")};
    rt::db::Params values;
    for (size_t i = 0; i < names.size() * 2; ++i)
        values.insert(values.end(),
                      {Value(std::to_string(2024000000 + i)), Value("B02"), names[i % names.size()],
                       i < names.size() ? Value(" 农科所 ") : names[(i + 3) % names.size()]});
    const std::vector<std::string> columns = {"item_4", "item_dqdm", "item_3", "item_9"};
    ASSERT_EQ(sqlca().insertRows("vorn", columns, values), 0) << sqlca().SQLErrText;
    ASSERT_EQ(onFile->insertRows("vorn", columns, values).code, 0);
    // The loaded names as the import trims them, a null, names not stored, and enough more that
    // the file takes several slices.
    rt::db::Params loaded;
    for (const Value& n : names) loaded.push_back(n.isNull() ? n : Value(rt::str::trim(n.toString())));
    loaded.insert(loaded.end(), {Value("abc"), Value("前后 "), Value("引号")});
    for (int i = 0; i < 1200; ++i) loaded.emplace_back("未存" + std::to_string(i));
    const std::string select = "SELECT trim(item_3), trim(item_9), item_4 FROM vorn WHERE " +
                               rt::db::sqltext::inList("trim(item_3)") + " AND item_dqdm = ? ORDER BY item_4";
    auto read = [&](rt::db::Backend& db) {
        rt::db::Outcome o;
        auto c = db.queryList(select, {Value("B02")}, loaded, o);
        EXPECT_TRUE(c) << o.errorText;
        std::vector<std::string> r;
        std::vector<Value> row;
        int rc = rt::db::kNotFound;
        while (c && (rc = c->fetch(row)) == rt::db::kOk)
            r.push_back((row[0].isNull() ? "~" : "[" + row[0].toString() + "]") +
                        (row[1].isNull() ? "~" : "[" + row[1].toString() + "]") + row[2].toString());
        EXPECT_EQ(rc, rt::db::kNotFound);
        return r;
    };
    auto server = own();
    const auto found = read(*server);
    EXPECT_EQ(found, read(*onFile));
    EXPECT_EQ(found.size(), (names.size() - 1) * 2);  // every stored name but the null one
    // A change of the list counts the same rows on both.
    const std::string update =
        "UPDATE vorn SET item_sjdc = '1' WHERE item_dqdm = ? AND " + rt::db::sqltext::inList("item_4");
    const rt::db::Params numbers = {Value("2024000001"), Value("2024000003"), Value::null(), Value("无")};
    const rt::db::Outcome a = server->executeList(update, {Value("B02")}, numbers);
    const rt::db::Outcome b = onFile->executeList(update, {Value("B02")}, numbers);
    EXPECT_EQ(a.code, 0) << a.errorText;
    EXPECT_EQ(a.rowCount, 2);
    EXPECT_EQ(b.rowCount, 2);
    // The import's look-up of the loaded names on the server.
    std::vector<std::string> asLoaded;
    for (const Value& n : loaded)
        if (!n.isNull()) asLoaded.push_back(n.toString());
    const exchange::StoredNames stored(asLoaded, true);
    ASSERT_TRUE(stored.read());
    EXPECT_TRUE(stored.held("前后", "农科所"));
    EXPECT_TRUE(stored.held("引号\"反斜线\\"));
    EXPECT_TRUE(stored.held(""));
    EXPECT_TRUE(stored.held("abc"));
    EXPECT_FALSE(stored.held("引号"));
    EXPECT_EQ(stored.copies(Value(" 汉 字 "), Value("农科所")).size(), 1u);
}

// The initialisation on the server, where a failed statement ends the unit of work: a record
// table that is missing is made with the others; a drop or an emptying that fails leaves every
// table as it was and is said with its reason.
TEST_F(OnServer, TheInitialisationMakesAMissingTableAndOnAFailureChangesNothing) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    ASSERT_EQ(maintenance::storePassword(sqlca(), "pw"), 0);
    auto db = own();
    auto count = [&](const std::string& table) {
        const auto r = rows(*db, "SELECT count(*) FROM " + table);
        return r.empty() ? -1 : r[0][0].toInteger();
    };
    const struct {
        const char* name;
        const char* change;     // made before the initialisation
        const char* mentioned;  // in the failure said; nullptr when it completes
    } cases[] = {
        {"a view where a record table belongs", "DROP TABLE hjqk; CREATE VIEW hjqk AS SELECT 1 AS x", "hjqk"},
        {"the record table missing", "DROP VIEW hjqk", nullptr},
        {"an emptied table missing", "DROP TABLE dcqkk_dfjlxx", "dcqkk_dfjlxx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* sql : {"DELETE FROM vorn", "DELETE FROM unit",
                                "INSERT INTO vorn (item_4, item_dqdm) VALUES ('2024000001', 'A01')",
                                "INSERT INTO unit (unitcode) VALUES ('U1')"})
            ASSERT_NE(sqlca().execute(sql), rt::db::kError) << sql << ": " << sqlca().SQLErrText;
        ASSERT_EQ(db->execute(c.change, rt::db::Params{}).code, 0) << c.change;
        auto* w = dynamic_cast<maintenance::w_ini*>(rt::ui::open("w_ini"));
        ASSERT_NE(w, nullptr);
        ui.expectMessage("提示信息", "是否真的要将所有表清空", 1);
        ui.expectAnyMessage();
        act([&] {
            w->sle_1.userType("pw");
            w->cb_1.userClick();
        });
        const auto* said = ui.lastMessage();
        ASSERT_NE(said, nullptr);
        EXPECT_FALSE(sqlca().inTransaction());
        if (c.mentioned) {
            EXPECT_EQ(said->text.rfind("初始化失败，数据库未作任何改动。\n", 0), 0u) << said->text;
            EXPECT_NE(said->text.find(c.mentioned), std::string::npos) << said->text;
            EXPECT_EQ(count("vorn"), 1);
            EXPECT_EQ(count("unit"), 1);
        } else {
            EXPECT_EQ(said->text, "初始化完成");
            for (const std::string& t : maintenance::recordDropOrder()) EXPECT_EQ(count(t), 0) << t;
            EXPECT_EQ(count("unit"), 0);
            EXPECT_EQ(firsts(*db, "SELECT indexname FROM pg_indexes WHERE tablename = 'hjqk'").size(), 1u);
        }
        rt::ui::closeAll();
    }
}

// 建立单位库 on the server with more units than one statement carries: a unit the server refuses
// in a later statement leaves the old units, experts and owning units; without it every unit is
// made in name order.
TEST_F(OnServer, TheUnitRebuildGoesWholeOrNotAtAll) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    constexpr long kNames = 2400;
    rt::db::Params records;
    for (long i = 1; i <= kNames; ++i) {
        char no[16], name[32];
        std::snprintf(no, sizeof no, "2024%06ld", i);
        std::snprintf(name, sizeof name, "单位%05ld", i);
        for (const Value& v : {Value(no), Value("A01"), Value("成果"), Value(name),
                               Value(std::string(name) + "地址"), Value("A010001000")})
            records.push_back(v);
    }
    ASSERT_NE(sqlca().insertRows(
                  "vorn", {"item_4", "item_dqdm", "item_3", "item_9", "item_37", "outcomebelong"}, records),
              rt::db::kError)
        << sqlca().SQLErrText;
    for (const char* sql : {"INSERT INTO gljg (unit_code, unit_level) VALUES ('A01', '1')",
                            "INSERT INTO unit (unitcode, item_9) VALUES ('A019999000', '旧单位')",
                            "INSERT INTO expert (unitcode, item_187) VALUES ('A019999000', 1)"})
        ASSERT_EQ(sqlca().execute(sql), 0) << sql << ": " << sqlca().SQLErrText;
    auto db = own();
    ASSERT_EQ(
        db->execute("ALTER TABLE unit ADD CONSTRAINT refused CHECK (item_9 <> '单位02345')", rt::db::Params{})
            .code,
        0);
    const char* kTitle = "系统提示信息";
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "a unit refused" : "every unit taken");
        if (!refused)
            ASSERT_EQ(db->execute("ALTER TABLE unit DROP CONSTRAINT refused", rt::db::Params{}).code, 0);
        ui.expectMessage(kTitle, "将从成果库中重新生成单位库，继续吗？", 1);
        ui.expectMessage(kTitle, "生成单位库的同时，将删除所有学科带头人信息和所有成果归属信息，继续吗？", 1);
        if (refused) ui.expectAnyMessage();
        act([] { shell::m_9_clicked(); });
        EXPECT_FALSE(sqlca().inTransaction());
        const auto units = firsts(
            *db,
            "SELECT unitcode || ' ' || item_9 || ' ' || COALESCE(item_37, '') FROM unit ORDER BY unitcode");
        const auto owned = firsts(*db, "SELECT count(*) FROM vorn WHERE outcomebelong IS NOT NULL");
        if (refused) {
            ASSERT_NE(ui.lastMessage(), nullptr);
            EXPECT_EQ(ui.lastMessage()->text.rfind("生成单位库失败，单位库未改动。\n", 0), 0u)
                << ui.lastMessage()->text;
            EXPECT_EQ(units, std::vector<std::string>{"A019999000 旧单位 "});
            EXPECT_EQ(firsts(*db, "SELECT count(*) FROM expert"), std::vector<std::string>{"1"});
            EXPECT_EQ(owned, std::vector<std::string>{std::to_string(kNames)});
        } else {
            ASSERT_EQ(units.size(), static_cast<size_t>(kNames));
            EXPECT_EQ(units.front(), "A010001000 单位00001 单位00001地址");
            EXPECT_EQ(units[1234], "A011235000 单位01235 单位01235地址");
            EXPECT_EQ(units.back(), "A012400000 单位02400 单位02400地址");
            EXPECT_EQ(firsts(*db, "SELECT count(*) FROM expert"), std::vector<std::string>{"0"});
            EXPECT_EQ(owned, std::vector<std::string>{"0"});
        }
    }
}

}  // namespace

// Writes sent together go in one round trip and count as one: a failing statement in the middle
// fails the batch with the server's reason and leaves nothing of it, in a unit of work or alone.
TEST_F(OnServer, ABatchGoesInOneRoundTripAndAFailureInItsMiddleWritesNothing) {
    rt::db::Transaction tr;
    tr.attach(own());
    tr.AutoCommit = true;
    ASSERT_EQ(tr.execute("CREATE TABLE t (a integer PRIMARY KEY, b varchar(10))"), 0);
    ASSERT_EQ(tr.execute("INSERT INTO t VALUES (1, 'x'), (2, 'y')"), 0);
    const rt::db::Batch failing{{"UPDATE t SET b = ? WHERE a = ?", {Value("改"), Value(2)}},
                                {"INSERT INTO t VALUES (?, ?)", {Value(1), Value("重复")}},
                                {"INSERT INTO t VALUES (?, ?)", {Value(3), Value("后")}}};
    auto table = [&] {
        std::vector<std::string> r;
        for (const auto& row : rows(*tr.backend(), "SELECT a, b FROM t ORDER BY a"))
            r.push_back(row[0].toString() + row[1].toString());
        return r;
    };
    const std::vector<std::string> before{"1x", "2y"};
    for (bool inUnit : {false, true}) {
        SCOPED_TRACE(inUnit ? "in a unit of work" : "alone");
        if (inUnit) ASSERT_EQ(tr.begin(), 0);
        EXPECT_EQ(tr.executeBatch(failing), rt::db::kError);
        EXPECT_NE(tr.SQLErrText.find("与已有的记录重复"), std::string::npos) << tr.SQLErrText;
        if (inUnit) EXPECT_EQ(tr.commit(), rt::db::kError);
        EXPECT_FALSE(tr.inTransaction());
        EXPECT_EQ(table(), before);
    }
    // The server does not say which statement of several failed: none is named wrongly. A batch
    // of one names its statement.
    rt::db::Batch named = failing;
    named[0].what = "第一条";
    named[1].what = "第二条";
    named[2].what = "第三条";
    EXPECT_EQ(tr.executeBatch(named), rt::db::kError);
    EXPECT_EQ(tr.SQLErrText.find("第"), std::string::npos) << tr.SQLErrText;
    EXPECT_NE(tr.SQLErrText.find("与已有的记录重复"), std::string::npos) << tr.SQLErrText;
    EXPECT_EQ(tr.executeBatch({{"INSERT INTO t VALUES (?, ?)", {Value(1), Value("重复")}, "第零条"}}),
              rt::db::kError);
    EXPECT_EQ(tr.SQLErrText.rfind("第零条: ", 0), 0u) << tr.SQLErrText;
    EXPECT_EQ(table(), before);
    odbccalls::Watch watch;
    ASSERT_EQ(tr.begin(), 0);
    EXPECT_EQ(tr.executeBatch({{"UPDATE t SET b = ? WHERE a > ?", {Value("改"), Value(0)}},
                               {"INSERT INTO t VALUES (?, ?)", {Value(3), Value("新")}},
                               {"DELETE FROM t WHERE a = ?", {Value(1)}}}),
              0)
        << tr.SQLErrText;
    EXPECT_EQ(tr.SQLNRows, 4);
    EXPECT_EQ(watch.count("SQLExecute"), 1);
    EXPECT_EQ(tr.commit(), 0);
    EXPECT_EQ(table(), (std::vector<std::string>{"2改", "3新"}));
}

// A year change in the workspace takes as many round trips for a record with many child rows,
// reported, as for one with a row or none: one batch of its writes, whatever they touch.
TEST_F(OnServer, AYearChangeTakesTheSameRoundTripsHoweverManyRowsItMoves) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    vorn::test::registerAs("A01", "2", "华南理工研究所");
    auto& db = sqlca();
    ASSERT_EQ(db.execute("INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_sjdc) VALUES "
                         "('2024000001', 'A01', '1', '甲', '1'), ('2024000002', 'A01', '1', '乙', NULL), "
                         "('2024000003', 'A01', '1', '丙', NULL)"),
              0)
        << db.SQLErrText;
    ASSERT_EQ(
        db.execute("INSERT INTO vorn_dmtj (year, cglb, dqdm, xh, item_4) VALUES ('2024', '1', 'A01', 3, "
                   "'2024000003')"),
        0);
    for (const auto& [t, serial] :
         {std::pair{"cgwcr", "item_187"}, {"cgwcdw", "item_176"}, {"zlqk", "item_no"}})
        for (int i = 1; i <= 30; ++i)
            ASSERT_EQ(db.execute(std::string("INSERT INTO ") + t + " (item_4, item_dqdm, " + serial +
                                     ") VALUES ('2024000001', 'A01', ?)",
                                 {Value(i)}),
                      0)
                << t << db.SQLErrText;
    ASSERT_EQ(db.execute("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm, sfdc) VALUES ('0001', '2024', "
                         "'2024000001', 'A01', '1')"),
              0)
        << db.SQLErrText;
    ASSERT_EQ(db.execute("INSERT INTO cgwcr (item_4, item_dqdm, item_187) VALUES ('2024000002', 'A01', 1)"),
              0);
    auto& w = vorn::test::openWindow<records::w_sjcl>("w_sjcl");
    rt::ui::runScript([&] {
        w.sle_year.setText("2024");
        w.sle_year.triggerEvent("modified");
    });
    ASSERT_EQ(w.dw_sjcl.rowCount(), 3);
    std::vector<long> trips;
    for (long row : {1, 2, 3}) {  // many child rows and the export log; one child row; none
        rt::ui::runScript([&] { w.dw_sjcl.setRow(1); });
        ASSERT_EQ(w.loaded_item_4, "202400000" + std::to_string(row));
        ui.expectModal("w_lr_year", [](rt::ui::Window& d) {
            auto& y = dynamic_cast<common::w_lr_year&>(d);
            y.sle_year.setText("2025");
            y.cb_1.userClick();
        });
        odbccalls::Watch watch;
        w.cb_upyear.userClick();
        trips.push_back(watch.count("SQLExecute") + watch.count("SQLEndTran"));
    }
    EXPECT_EQ(trips[0], trips[1]);
    EXPECT_EQ(trips[1], trips[2]);
    // The number, the writes, the commit and the list read again.
    EXPECT_LE(trips[0], 4);
    EXPECT_EQ(firsts(*own(), "SELECT item_4 FROM vorn ORDER BY item_4"),
              (std::vector<std::string>{"2025000001", "2025000002", "2025000003"}));
    EXPECT_EQ(firsts(*own(), "SELECT count(*) FROM cgwcr WHERE item_4 = '2025000001'"),
              std::vector<std::string>{"30"});
    EXPECT_EQ(firsts(*own(), "SELECT item_4 FROM dcqkk"), std::vector<std::string>{"2025000001"});
    EXPECT_EQ(firsts(*own(), "SELECT year || cglb || dqdm || xh || item_4 FROM vorn_dmtj ORDER BY year"),
              std::vector<std::string>{"20251A013"
                                       "2025000003"});
    EXPECT_EQ(w.dw_sjcl.rowCount(), 0);
    rt::ui::closeAll();
}

// Every ORDER BY sent to the server asks for the file's order of nulls; the indexes keep that
// order, so the records of a year of one kind are read in order from an index, not sorted after.
// An index an earlier version made in the server's own order is made again at the start.
TEST_F(OnServer, TheIndexesKeepTheOrderTheCommandsAskFor) {
    ASSERT_TRUE(start());
    auto db = own();
    ASSERT_TRUE(db);
    auto definitions = [&] {
        std::map<std::string, std::string> d;
        for (const auto& row : rows(*db, "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema()"))
            d[row[0].toString()] = row[1].toString();
        return d;
    };
    auto nullsFirst = [](const std::string& definition) {
        size_t n = 0;
        for (size_t at = definition.find("NULLS FIRST"); at != std::string::npos;
             at = definition.find("NULLS FIRST", at + 1))
            ++n;
        return n;
    };
    auto d = definitions();
    for (const maintenance::TableDef& t : maintenance::tables())
        for (const maintenance::IndexDef& ix : t.indexes)
            EXPECT_EQ(nullsFirst(d[ix.name]), ix.columns.size()) << d[ix.name];

    auto plan = [&] {
        std::string p;
        for (const auto& row :
             rows(*db, "EXPLAIN SELECT item_4 FROM vorn WHERE item_cglb = '1' AND item_4 >= '2024' AND "
                       "item_4 < '2025' ORDER BY item_4"))
            p += row[0].toString() + "\n";
        return p;
    };
    ASSERT_EQ(db->execute("SET enable_seqscan = off", rt::db::Params{}).code, 0);
    ASSERT_EQ(db->execute("SET enable_sort = off", rt::db::Params{}).code, 0);
    EXPECT_EQ(plan().find("Sort"), std::string::npos) << plan();

    // As an earlier version made them.
    sqlca().disconnect();
    for (const maintenance::TableDef& t : maintenance::tables())
        for (const maintenance::IndexDef& ix : t.indexes) {
            std::string old = d[ix.name];
            for (size_t at; (at = old.find(" NULLS FIRST")) != std::string::npos;) old.erase(at, 12);
            ASSERT_EQ(db->execute("DROP INDEX " + ix.name, rt::db::Params{}).code, 0);
            ASSERT_EQ(db->execute(old, rt::db::Params{}).code, 0) << old;
        }
    EXPECT_NE(plan().find("Sort"), std::string::npos) << plan();
    ASSERT_TRUE(start());
    d = definitions();
    for (const maintenance::TableDef& t : maintenance::tables())
        for (const maintenance::IndexDef& ix : t.indexes)
            EXPECT_EQ(nullsFirst(d[ix.name]), ix.columns.size()) << d[ix.name];
    EXPECT_EQ(plan().find("Sort"), std::string::npos) << plan();
}

// The server compiles no statement to machine code before it runs it: that takes longer than any
// statement of this program runs, a query over a year's records among them.
TEST_F(OnServer, TheServerCompilesNoStatementBeforeItRuns) {
    auto db = own();
    ASSERT_TRUE(db);
    ASSERT_EQ(db->execute("SET jit_above_cost = 0", rt::db::Params{}).code, 0);
    for (const auto& line : firsts(*db, "EXPLAIN (ANALYZE) SELECT sum(g) FROM generate_series(1, 1000) g"))
        EXPECT_EQ(line.find("JIT"), std::string::npos) << line;
}

// The renumbering leaves on the server exactly the rows it leaves on the file: records with child
// rows and an export-log row, new numbers that are old ones of later records of the list, and a
// refusal for a number that a leftover row holds, which changes nothing.
TEST_F(OnServer, RenumberingLeavesTheRowsItLeavesOnTheFile) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    auto fill = [] {
        for (const char* sql : {
                 "INSERT INTO vorn (item_4, item_dqdm, item_3) VALUES ('2024000001', '310', '甲'), "
                 "('2024000002', '310', '乙'), ('2024000003', '310', '丙'), ('2024000002', '320', "
                 "'别的地区'), "
                 "('2023000001', '310', '别的年份')",
                 "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES ('2024000001', '310', 1, "
                 "'张一'), "
                 "('2024000001', '310', 2, '张二'), ('2024000002', '310', 1, '李一'), ('2024000003', '310', "
                 "1, "
                 "'王一'), ('2024000003', '310', 2, '王二'), ('2024000002', '320', 1, '赵一')",
                 "INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no) VALUES ('2024000003', '310', 1, "
                 "'ZL3'), "
                 "('2024000002', '320', 1, 'ZL320')",
                 "INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('0001', '2024', '2024000002', "
                 "'310')",
                 "INSERT INTO hjqk (item_4, item_dqdm, item_no) VALUES ('2024000009', '310', 1)",
             })
            ASSERT_EQ(sqlca().execute(sql), 0) << sql << ": " << sqlca().SQLErrText;
    };
    // Every row of every table that carries the record key, as text, in one order.
    auto dump = [] {
        std::vector<std::string> all;
        for (const std::string& table : maintenance::recordKeyTables()) {
            auto cur = sqlca().open("SELECT * FROM " + table);
            EXPECT_TRUE(cur) << table << ": " << sqlca().SQLErrText;
            std::vector<Value> row;
            while (cur && cur->fetch(row) == rt::db::kOk) {
                std::string line = table;
                for (const Value& v : row) line += "\t" + (v.isNull() ? std::string("-") : v.toString());
                all.push_back(line);
            }
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    struct Step {
        const char* max;
        const char* refusal;  // nullptr: renumbered
    } steps[] = {
        {"2024000002", nullptr},  // 000001, 000002, 000003 become 000004, 000003, 000002
        {"2024000007", "登记号 2024000009 已被库中其他记录使用，未作任何改动。"},
    };
    // The steps in turn on the connection as it stands, each step's rows after it.
    auto play = [&] {
        std::vector<std::vector<std::string>> after;
        fill();
        for (const Step& s : steps) {
            SCOPED_TRACE(s.max);
            if (s.refusal) ui.expectMessage("系统提示信息", s.refusal);
            maintenance::grantOpening("w_item4");
            auto& w = vorn::test::openWindow<maintenance::w_item4>("w_item4");
            act([&] {
                w.sle_2.userType(s.max);
                w.sle_3.userType("310");
                w.cb_1.userClick();
            });
            EXPECT_EQ(w.dw_1.rowCount(), 3);
            act([] { rt::ui::close("w_item4"); });
            after.push_back(dump());
        }
        return after;
    };
    const auto onServer = play();
    ASSERT_EQ(onServer.size(), 2u);
    EXPECT_EQ(onServer[1], onServer[0]);
    EXPECT_EQ(
        firsts(
            *sqlca().backend(),
            "SELECT v.item_4 || ' ' || v.item_3 || ' ' || p.item_180 FROM vorn v JOIN cgwcr p ON p.item_4 = "
            "v.item_4 AND p.item_dqdm = v.item_dqdm WHERE v.item_dqdm = '310' AND v.item_4 >= '2024' "
            "ORDER BY p.item_180"),
        (std::vector<std::string>{"2024000004 甲 张一", "2024000004 甲 张二", "2024000003 乙 李一",
                                  "2024000002 丙 王一", "2024000002 丙 王二"}));
    sqlca().disconnect();
    const std::string file = temp.path() + "renumbered.db";
    std::string error;
    ASSERT_TRUE(maintenance::createDatabase(file, &error)) << error;
    sqlca().attach(rt::db::openSqlite(file, false, error));
    ASSERT_TRUE(sqlca().connected()) << error;
    sqlca().AutoCommit = true;
    EXPECT_EQ(play(), onServer);
}

// The record-key tables' keys of an earlier version are checked row by row, so the renumbering
// parks every record first; the start makes them wait for the COMMIT when asked, and the same
// renumbering then rewrites each table once.
TEST_F(OnServer, TheStartMakesOldRecordKeysWaitAndTheRenumberingThenTakesOnePass) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    auto db = own();
    ASSERT_TRUE(db);
    const std::string keys =
        "SELECT t.relname || ' ' || CASE WHEN k.condeferrable THEN 'waits' ELSE 'now' END FROM pg_constraint k "
        "JOIN pg_class t ON t.oid = k.conrelid WHERE k.contype = 'p' AND pg_table_is_visible(t.oid) AND t.relname "
        "IN ('vorn', 'cgwcr', 'jdwyhmd', 'cgwcdw', 'zlqk', 'hjqk', 'dcqkk') ORDER BY t.relname";
    const std::vector<std::string> waiting{"cgwcdw waits", "cgwcr waits", "dcqkk waits", "hjqk waits",
                                           "jdwyhmd waits", "vorn waits", "zlqk waits"};
    EXPECT_EQ(firsts(*db, keys), waiting);
    // As an earlier version made them.
    for (const std::string& table : maintenance::recordKeyTables()) {
        const maintenance::TableDef* t = maintenance::findTable(table);
        ASSERT_TRUE(t);
        std::string key = maintenance::primaryKeySql(*t, rt::db::Dialect::SQLite);
        ASSERT_EQ(db->execute("ALTER TABLE " + table + " DROP CONSTRAINT " + table + "_pkey, ADD CONSTRAINT " +
                                  table + "_pkey " + key,
                              rt::db::Params{})
                      .code,
                  0)
            << table;
    }
    EXPECT_EQ(firsts(*db, keys).front(), "cgwcdw now");
    for (const char* sql : {
             "INSERT INTO vorn (item_4, item_dqdm, item_3) VALUES ('2024000001', '310', '甲'), ('2024000002', "
             "'310', '乙'), ('2024000003', '310', '丙')",
             "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) SELECT item_4, item_dqdm, 1, item_3 FROM "
             "vorn",
             "INSERT INTO hjqk (item_4, item_dqdm, item_no) SELECT item_4, item_dqdm, 1 FROM vorn",
         })
        ASSERT_EQ(sqlca().execute(sql), 0) << sql << ": " << sqlca().SQLErrText;
    // Each UPDATE of vorn leaves a row.
    for (const char* sql : {
             "CREATE TABLE vorn_updates (n integer)",
             "CREATE FUNCTION seen() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO vorn_updates "
             "VALUES (1); RETURN NULL; END $$",
             "CREATE TRIGGER seen AFTER UPDATE ON vorn FOR EACH STATEMENT EXECUTE FUNCTION seen()",
         })
        ASSERT_EQ(db->execute(sql, rt::db::Params{}).code, 0) << sql;
    // The UPDATE statements of vorn a renumbering to `max` sends.
    auto renumber = [&](const char* max) {
        ASSERT_NE(db->execute("DELETE FROM vorn_updates", rt::db::Params{}).code, rt::db::kError);
        maintenance::grantOpening("w_item4");
        auto& w = vorn::test::openWindow<maintenance::w_item4>("w_item4");
        act([&] {
            w.sle_2.userType(max);
            w.sle_3.userType("310");
            w.cb_1.userClick();
        });
        EXPECT_EQ(w.dw_1.rowCount(), 3);
        act([] { rt::ui::close("w_item4"); });
    };
    const std::string updates = "SELECT count(*) FROM vorn_updates";
    renumber("2024000002");  // a swap: 000002 and 000003
    EXPECT_EQ(firsts(*db, updates), (std::vector<std::string>{"2"}));  // parked, then numbered
    const std::string records =
        "SELECT v.item_4 || v.item_3 || p.item_180 || h.item_no FROM vorn v JOIN cgwcr p ON p.item_4 = v.item_4 "
        "AND p.item_dqdm = v.item_dqdm JOIN hjqk h ON h.item_4 = v.item_4 AND h.item_dqdm = v.item_dqdm ORDER BY "
        "v.item_4";
    EXPECT_EQ(firsts(*db, records), (std::vector<std::string>{"2024000002丙丙1", "2024000003乙乙1", "2024000004甲甲1"}));
    sqlca().disconnect();
    ASSERT_TRUE(start());
    EXPECT_EQ(firsts(*db, keys), waiting);
    renumber("2024000001");  // and back, with another swap
    EXPECT_EQ(firsts(*db, updates), (std::vector<std::string>{"1"}));
    EXPECT_EQ(firsts(*db, records), (std::vector<std::string>{"2024000001甲甲1", "2024000002乙乙1", "2024000003丙丙1"}));
}

// A key that meets another only at the COMMIT (a trigger writes a second row of the same key)
// fails the renumbering there, with the reason, and leaves every row as it was.
TEST_F(OnServer, ARenumberingWhoseKeysMeetAtTheCommitChangesNothing) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    for (const char* sql : {
             "INSERT INTO vorn (item_4, item_dqdm, item_3) VALUES ('2024000001', '310', '甲'), ('2024000002', "
             "'310', '乙')",
             "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) SELECT item_4, item_dqdm, 1, item_3 FROM "
             "vorn",
             "CREATE FUNCTION twice() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO cgwcr (item_4, "
             "item_dqdm, item_187, item_180) VALUES (NEW.item_4, NEW.item_dqdm, NEW.item_187, 'again'); RETURN "
             "NULL; END $$",
             "CREATE TRIGGER twice AFTER UPDATE ON cgwcr FOR EACH ROW WHEN (NEW.item_4 = '2024000001') EXECUTE "
             "FUNCTION twice()",
         })
        ASSERT_EQ(sqlca().execute(sql), 0) << sql << ": " << sqlca().SQLErrText;
    auto db = own();
    ASSERT_TRUE(db);
    const std::string all =
        "SELECT 'vorn ' || item_4 || item_3 FROM vorn UNION ALL SELECT 'cgwcr ' || item_4 || item_180 FROM cgwcr "
        "ORDER BY 1";
    const auto before = firsts(*db, all);
    ASSERT_EQ(before.size(), 4u);
    ui.expectAnyMessage();
    maintenance::grantOpening("w_item4");
    auto& w = vorn::test::openWindow<maintenance::w_item4>("w_item4");
    act([&] {
        w.sle_2.userType("2024000001");  // 000001 and 000002 swap
        w.sle_3.userType("310");
        w.cb_1.userClick();
    });
    act([] { rt::ui::close("w_item4"); });
    ASSERT_TRUE(ui.lastMessage());
    EXPECT_EQ(ui.lastMessage()->text, "重新编号失败，数据库未作任何改动。\n与已有的记录重复");
    EXPECT_EQ(firsts(*db, all), before);
    EXPECT_FALSE(sqlca().inTransaction());
}

// A statement of the renumbering that the server refuses, in the middle of the statements it is
// sent with, fails the whole with the server's reason and leaves every row as it was.
TEST_F(OnServer, ARenumberingTheServerRefusesChangesNothing) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    for (const char* sql : {
             "INSERT INTO vorn (item_4, item_dqdm, item_3) VALUES ('2024000001', '310', '甲'), "
             "('2024000002', '310', '乙')",
             "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES ('2024000001', '310', 1, '张一'), "
             "('2024000002', '310', 1, '李一')",
             "INSERT INTO hjqk (item_4, item_dqdm, item_no) VALUES ('2024000002', '310', 1)",
             "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'hjqk "
             "refused'; END $$",
             "CREATE TRIGGER refuse_hjqk BEFORE UPDATE ON hjqk FOR EACH ROW WHEN (NEW.item_4 = '2024000008') "
             "EXECUTE FUNCTION refuse()",
         })
        ASSERT_EQ(sqlca().execute(sql), 0) << sql << ": " << sqlca().SQLErrText;
    const std::string keys =
        "SELECT 'vorn ' || item_4 FROM vorn UNION ALL SELECT 'cgwcr ' || item_4 FROM cgwcr UNION ALL SELECT "
        "'hjqk ' || item_4 FROM hjqk ORDER BY 1";
    const auto before = firsts(*sqlca().backend(), keys);
    ui.expectMessage("系统提示信息", "重新编号失败，数据库未作任何改动。\nhjqk: hjqk refused");
    maintenance::grantOpening("w_item4");
    auto& w = vorn::test::openWindow<maintenance::w_item4>("w_item4");
    act([&] {
        w.sle_2.userType("2024000008");
        w.sle_3.userType("310");
        w.cb_1.userClick();
    });
    EXPECT_EQ(firsts(*sqlca().backend(), keys), before);
    EXPECT_EQ(before.size(), 5u);
}

// A connection's thread has wholly ended once the connection is gone: none is left ending while
// the process exits and cleans up the libraries the thread used.
TEST_F(OnServer, AConnectionsThreadEndsWithTheConnection) {
    const int before = rt::db::serverThreadsRunning();
    for (int i = 0; i < 20; ++i) {
        auto db = own();
        ASSERT_TRUE(db);
        EXPECT_EQ(firsts(*db, "SELECT 1"), std::vector<std::string>{"1"});
        EXPECT_EQ(rt::db::serverThreadsRunning(), before + 1);
        db.reset();
        EXPECT_EQ(rt::db::serverThreadsRunning(), before) << "connection " << i;
    }
}

// A reader asking for text columns as text gets from the blocks what a row of values holds:
// each text as it is, an empty text apart from a null, a text past its block's room, and the
// other columns as values of their types, over blocks and hand-overs; the texts are the file's.
TEST_F(OnServer, TextsHandedStraightFromTheBlocksAreTheRowsValues) {
    ScriptUi ui;
    ASSERT_TRUE(start());
    auto onFile = fileBeside();
    ASSERT_TRUE(onFile);
    const BlockRecords records;
    ASSERT_NO_FATAL_FAILURE(records.store(*onFile));
    const std::string select = records.select();
    const size_t width = records.names.size();
    // What each call hands over, as the value it stands for.
    struct Cells : rt::db::ColumnSink {
        std::vector<std::vector<Value>> rows;
        std::vector<std::vector<char>> calls;  // by row and column: t(ext), n(ull), v(alue)
        void begin(size_t width) {
            rows.emplace_back(width);
            calls.emplace_back(width, '-');
        }
        void value(int i, const Value& v) override { put(i, v, 'v'); }
        void null(int i) override { put(i, Value::null(), 'n'); }
        void text(int i, std::string_view v) override { put(i, Value(v), 't'); }
        void put(int i, const Value& v, char how) {
            rows.back()[static_cast<size_t>(i)] = v;
            calls.back()[static_cast<size_t>(i)] = how;
        }
    };
    auto server = own();
    ASSERT_TRUE(server);
    const auto byValue = rows(*server, select), onTheFile = rows(*onFile, select);
    // The texts asked for: the key, item_3, item_13; item_1 and the others come as values.
    const std::vector<bool> asked = {true, false, true, true, false, false, false, false, false};
    auto readWith = [&](rt::db::Backend& db, Cells& sink) {
        sink.textColumns = asked;
        rt::db::Outcome o;
        auto c = db.query(select, rt::db::Params{}, o);
        ASSERT_TRUE(c) << o.errorText;
        for (;;) {
            sink.begin(width);
            const int rc = c->fetch(sink);
            if (rc == rt::db::kOk) continue;
            EXPECT_EQ(rc, rt::db::kNotFound) << c->errorText();
            sink.rows.pop_back();
            sink.calls.pop_back();
            break;
        }
    };
    Cells fromServer, fromFile;
    readWith(*server, fromServer);
    readWith(*onFile, fromFile);
    ASSERT_EQ(byValue.size(), static_cast<size_t>(records.n));
    ASSERT_EQ(fromServer.rows.size(), byValue.size());
    ASSERT_EQ(fromFile.rows.size(), byValue.size());
    long texts = 0, nulls = 0;
    for (size_t r = 0; r < byValue.size(); ++r)
        for (size_t c = 0; c < width; ++c) {
            SCOPED_TRACE(std::to_string(r) + " " + records.names[c]);
            const Value& got = fromServer.rows[r][c];
            const char how = fromServer.calls[r][c];
            ASSERT_NE(how, '-');
            EXPECT_EQ(got.isNull(), byValue[r][c].isNull());
            EXPECT_EQ(got.toString(), byValue[r][c].toString());
            if (!asked[c]) {
                EXPECT_EQ(how, 'v');
                EXPECT_EQ(got.type(), byValue[r][c].type());
                continue;
            }
            texts += how == 't';
            nulls += how == 'n';
            EXPECT_EQ(got.isNull(), onTheFile[r][c].isNull());
            EXPECT_EQ(got.toString(), fromFile.rows[r][c].toString());
        }
    EXPECT_GT(texts, records.n * 2);  // handed as text, not made values first
    EXPECT_GT(nulls, 0);
}
