/*
 * Writes small tables in several file formats and reads the files back, either byte for byte or
 * through an independent reader: shapelib, a small WKS parser, or the python modules xlrd and
 * dbfread. One fixture table and one list of cases, pairing a type number with a check, serve the
 * test that reads every format back; the failure test runs over the same list. Further tests take
 * the limits of single formats, such as cut text, field names, memo files, row counts and
 * encodings. Tables are also fed in slices and compared with the file written whole.
 */
#include "runtime/formats/writers.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <shapefil.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tests/runtime/formats/formats_fixture.h"

namespace fs = std::filesystem;
using namespace rt::formats;
using rt::Date;
using rt::Decimal;
using rt::Value;

using fmtest::havePython;
using fmtest::python;
using fmtest::readFile;
using fmtest::run;
using fmtest::TempFolder;

namespace {

// Converts with iconv into a buffer of four bytes for each input byte, which is enough for GBK,
// UTF-8 and GB18030. iconv lowers ol by the bytes it writes, so size minus ol is the length of the
// result.
std::string iconvTo(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 4, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size(), ol = out.size();
    char* op = out.data();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}
std::string gbk(const std::string& utf8) { return iconvTo("GBK", "UTF-8", utf8); }
std::string utf8(const std::string& g) { return iconvTo("UTF-8", "GBK", g); }

// Chinese text, a comma and quotes, nulls, a decimal, a date, an integer.
MemoryTable fixture() {
    MemoryTable t({*ColumnInfo::make("item_4", "char(10)"), *ColumnInfo::make("item_3", "varchar(40)"),
                   *ColumnInfo::make("amount", "numeric(12,2)"), *ColumnInfo::make("rq", "date"),
                   *ColumnInfo::make("cnt", "integer")});
    t.addRow({"2024001", "科技成果，一等", Decimal(123456, 2), Date{2024, 3, 5}, 7});
    t.addRow({"2024002", "含,逗号与\"引号\"", Value::null(rt::Type::Decimal), Date{2024, 12, 31}, -3});
    t.addRow(
        {"2024003", Value(), Decimal(-5, 1), Value::null(rt::Type::Date), Value::null(rt::Type::Integer)});
    return t;
}

const char* kXlrd = R"(import sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
print(b.nsheets, s.nrows, s.ncols)
for r in range(min(s.nrows, 5)):
    print('\t'.join('%d:%s' % (c.ctype, c.value) for c in s.row(r)))
)";

// With no encoding given, dbfread takes it from the code page byte in the header, so the printed
// cp936 tests that byte too.
const char* kDbfread = R"(import sys, dbfread
d = dbfread.DBF(sys.argv[1], encoding=None)
print(d.encoding)
print(' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in d.fields))
for rec in d:
    print('|'.join(str(v) for v in rec.values()))
)";

// Cells of a WKS file by (row, col): labels without their prefix, numbers as %g.
std::map<std::pair<int, int>, std::string> readWks(const std::string& b) {
    std::map<std::pair<int, int>, std::string> cells;
    size_t i = 0;
    auto u16 = [&](size_t p) { return int(uint8_t(b[p])) | int(uint8_t(b[p + 1])) << 8; };
    while (i + 4 <= b.size()) {
        // A record is a 2-byte type, a 2-byte length and a body starting at d, so the next record
        // begins at d + len and types not handled here are stepped over.
        int op = u16(i), len = u16(i + 2);
        size_t d = i + 4;
        if (op == 0x000F) {
            // In cell records byte d is the format, d + 1 the column and d + 3 the row. A label
            // then has a prefix character at d + 5 and ends with a NUL, so its text is len minus 5
            // + 1 + 1 bytes, from d + 6.
            std::string s = b.substr(d + 6, len - 7);
            cells[{u16(d + 3), u16(d + 1)}] = utf8(s);
        } else if (op == 0x000E) {
            double v;
            std::memcpy(&v, b.data() + d + 5, 8);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", v);
            cells[{u16(d + 3), u16(d + 1)}] = std::string("#") + buf;
        } else if (op == 0x0001) {
            // Real rows and columns are read as unsigned and cannot be negative, so this key is
            // free to show that the end record was met.
            cells[{-1, -1}] = "EOF";
        }
        i = d + len;
    }
    return cells;
}

struct WriterCase {
    const char* name;
    int type;
    const char* ext;
    std::function<void(const fs::path&)> check;
};

const std::string kText =
    "item_4\titem_3\tamount\trq\tcnt\r\n"
    "2024001\t科技成果，一等\t1234.56\t2024-03-05\t7\r\n"
    "2024002\t含,逗号与\"引号\"\t\t2024-12-31\t-3\r\n"
    "2024003\t\t-0.50\t\t\r\n";

// A field with an ASCII comma or quote is enclosed in quotes, and its inner quotes are doubled;
// the full-width comma in the first row needs none.
const std::string kCsv =
    "item_4,item_3,amount,rq,cnt\r\n"
    "2024001,科技成果，一等,1234.56,2024-03-05,7\r\n"
    "2024002,\"含,逗号与\"\"引号\"\"\",,2024-12-31,-3\r\n"
    "2024003,,-0.50,,\r\n";

// TUPLES is 4, the three rows and the heading, and VECTORS is 5, the columns. Text, dates
// included, is 1,0 with the quoted string on the next line; a number is 0,value followed by V. A
// null amount turns into an empty string, not a number.
const std::string kDif =
    "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,5\r\n\"\"\r\nTUPLES\r\n0,4\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n"
    "-1,0\r\nBOT\r\n1,0\r\n\"item_4\"\r\n1,0\r\n\"item_3\"\r\n1,0\r\n\"amount\"\r\n1,0\r\n\"rq\"\r\n1,"
    "0\r\n\"cnt\"\r\n"
    "-1,0\r\nBOT\r\n1,0\r\n\"2024001\"\r\n1,0\r\n\"科技成果，一等\"\r\n0,1234.56\r\nV\r\n1,0\r\n\"2024-03-"
    "05\"\r\n0,7\r\nV\r\n"
    "-1,0\r\nBOT\r\n1,0\r\n\"2024002\"\r\n1,0\r\n\"含,逗号与\"\"引号\"\"\"\r\n1,0\r\n\"\"\r\n1,0\r\n\"2024-"
    "12-31\"\r\n0,-3\r\nV\r\n"
    "-1,0\r\nBOT\r\n1,0\r\n\"2024003\"\r\n1,0\r\n\"\"\r\n0,-0.50\r\nV\r\n1,0\r\n\"\"\r\n1,0\r\n\"\"\r\n"
    "-1,0\r\nEOD\r\n";

std::vector<WriterCase> writerCases() {
    return {
        {"text", 1, ".txt", [](const fs::path& p) { EXPECT_EQ(readFile(p), gbk(kText)); }},
        {"csv", 2, ".csv", [](const fs::path& p) { EXPECT_EQ(readFile(p), gbk(kCsv)); }},
        {"dif", 6, ".dif", [](const fs::path& p) { EXPECT_EQ(readFile(p), gbk(kDif)); }},
        {"excel", 0, ".xls",
         [](const fs::path& p) {
             EXPECT_EQ(readFile(p).substr(0, 8), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
             // GTEST_SKIP returns from this lambda only: the test is marked skipped, but the
             // caller's loop goes on to the next formats.
             if (!havePython("xlrd")) GTEST_SKIP() << "python3-xlrd missing";
             // The decimal is a number cell (2) and the date is text (1); a null gives an empty
             // cell (0). xlrd returns numbers as floats, hence 7.0 for the integer 7.
             EXPECT_EQ(python(kXlrd, p),
                       "1 4 5\n"
                       "1:item_4\t1:item_3\t1:amount\t1:rq\t1:cnt\n"
                       "1:2024001\t1:科技成果，一等\t2:1234.56\t1:2024-03-05\t2:7.0\n"
                       "1:2024002\t1:含,逗号与\"引号\"\t0:\t1:2024-12-31\t2:-3.0\n"
                       "1:2024003\t0:\t2:-0.5\t0:\t0:\n");
         }},
        {"wks", 4, ".wks",
         [](const fs::path& p) {
             std::string b = readFile(p);
             ASSERT_GE(b.size(), 6u);
             EXPECT_EQ(b.substr(0, 6), std::string("\x00\x00\x02\x00\x04\x04", 6));
             auto cells = readWks(b);
             // Nulls have no cell: (2,2), (3,1), (3,3) and (3,4) are absent from the map, and
             // comparing whole maps also fails on an extra cell.
             std::map<std::pair<int, int>, std::string> want = {{{0, 0}, "item_4"},
                                                                {{0, 1}, "item_3"},
                                                                {{0, 2}, "amount"},
                                                                {{0, 3}, "rq"},
                                                                {{0, 4}, "cnt"},
                                                                {{1, 0}, "2024001"},
                                                                {{1, 1}, "科技成果，一等"},
                                                                {{1, 2}, "#1234.56"},
                                                                {{1, 3}, "2024-03-05"},
                                                                {{1, 4}, "#7"},
                                                                {{2, 0}, "2024002"},
                                                                {{2, 1}, "含,逗号与\"引号\""},
                                                                {{2, 3}, "2024-12-31"},
                                                                {{2, 4}, "#-3"},
                                                                {{3, 0}, "2024003"},
                                                                {{3, 2}, "#-0.5"},
                                                                {{-1, -1}, "EOF"}};
             EXPECT_EQ(cells, want);
         }},
        {"dbase", 8, ".dbf",
         [](const fs::path& p) {
             std::string b = readFile(p);
             ASSERT_GT(b.size(), 32u);
             EXPECT_EQ(uint8_t(b[0]), 0x03);   // dBASE III
             EXPECT_EQ(uint8_t(b[29]), 0x4D);  // code page 936
             fs::path cpg = p;
             cpg.replace_extension(".cpg");
             EXPECT_EQ(readFile(cpg), "936");

             DBFHandle db = DBFOpen(p.c_str(), "rb");
             ASSERT_NE(db, nullptr);
             EXPECT_EQ(DBFGetRecordCount(db), 3);
             ASSERT_EQ(DBFGetFieldCount(db), 5);
             struct F {
                 const char* name;
                 char type;
                 int width, dec;
             };
             // numeric(12,2) becomes 14 wide because twelve digits need room for a sign and a
             // point, as in -1234567890.12; 11 for the integer fits -2147483648. A date is eight
             // digits.
             const F fields[] = {{"item_4", 'C', 10, 0},
                                 {"item_3", 'C', 40, 0},
                                 {"amount", 'N', 14, 2},
                                 {"rq", 'D', 8, 0},
                                 {"cnt", 'N', 11, 0}};
             for (int i = 0; i < 5; ++i) {
                 char name[12] = {};
                 int w = 0, d = 0;
                 DBFGetFieldInfo(db, i, name, &w, &d);
                 EXPECT_STREQ(name, fields[i].name);
                 EXPECT_EQ(DBFGetNativeFieldType(db, i), fields[i].type) << name;
                 EXPECT_EQ(w, fields[i].width) << name;
                 EXPECT_EQ(d, fields[i].dec) << name;
             }
             EXPECT_EQ(utf8(DBFReadStringAttribute(db, 0, 1)), "科技成果，一等");
             EXPECT_STREQ(DBFReadStringAttribute(db, 0, 2), "1234.56");
             EXPECT_STREQ(DBFReadStringAttribute(db, 0, 3), "20240305");
             EXPECT_TRUE(DBFIsAttributeNULL(db, 1, 2));
             EXPECT_TRUE(DBFIsAttributeNULL(db, 2, 3));
             EXPECT_STREQ(DBFReadStringAttribute(db, 2, 2), "-0.50");
             DBFClose(db);

             if (!havePython("dbfread")) GTEST_SKIP() << "python3-dbfread missing";
             EXPECT_EQ(python(kDbfread, p),
                       "cp936\n"
                       "item_4:C:10:0 item_3:C:40:0 amount:N:14:2 rq:D:8:0 cnt:N:11:0\n"
                       "2024001|科技成果，一等|1234.56|2024-03-05|7\n"
                       "2024002|含,逗号与\"引号\"|None|2024-12-31|-3\n"
                       "2024003||-0.5|None|None\n");
         }},
    };
}

}  // namespace

TEST(Writers, EachTypeReadsBackFromFixture) {
    MemoryTable t = fixture();
    // Fixes the mask for the test: a new file's 0666 less 022 gives the 0644 expected below,
    // whatever mask the tests were started with.
    vorn::test::Umask mask(022);
    for (const auto& c : writerCases()) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        fs::path p = dir.path / (std::string("out") + c.ext);
        std::string err;
        ASSERT_EQ(writeTable(t, p.string(), c.type, true, &err), 1) << err;
        c.check(p);
        // A new file of the person's, as any program of theirs makes one.
        EXPECT_EQ(vorn::test::modeOf(p.string()), 0644);
        // Only the file (and the code-page file of dBASE) is left; no temporary files.
        for (const auto& e : fs::directory_iterator(dir.path)) {
            std::string n = e.path().filename().string();
            EXPECT_TRUE(n == p.filename().string() || n == "out.cpg" || n == "read.py") << n;
        }
    }
}

// A label that is too long is cut at a whole character. In GBK the a takes one byte and each 科
// two, so 119 of them make 1 + 238 = 239 bytes; a 120th would end at 241. In UTF-8 a 科 has three
// bytes, hence 119 * 3 in the expected text.
TEST(Writers, WksLabelIsCutWithoutSplittingACharacter) {
    MemoryTable t({*ColumnInfo::make("t", "varchar(400)")});
    std::string many;
    for (int i = 0; i < 130; ++i) many += "科";
    t.addRow({"a" + many});
    TempFolder dir;
    fs::path p = dir.path / "long.wks";
    ASSERT_EQ(writeTable(t, p.string(), 4, false), 1);
    auto cells = readWks(readFile(p));
    EXPECT_EQ(cells[std::make_pair(0, 0)], "a" + many.substr(0, 119 * 3));  // 239 bytes
}

// The text is 8 bytes in GBK and the field has 5. Two characters fill 4 and the third would end at
// 6, so it is dropped whole and the last byte is not half a character.
TEST(Writers, DbaseTextIsCutToTheFieldWithoutSplittingACharacter) {
    MemoryTable t({*ColumnInfo::make("t", "char(5)")});
    t.addRow({"科技成果"});
    TempFolder dir;
    fs::path p = dir.path / "cut.dbf";
    ASSERT_EQ(writeDbase(t, p.string()), 1);
    DBFHandle db = DBFOpen(p.c_str(), "rb");
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(utf8(DBFReadStringAttribute(db, 0, 0)), "科技");
    DBFClose(db);
}

TEST(Writers, HeadingLineOnlyWhenAsked) {
    MemoryTable t = fixture();
    TempFolder dir;
    struct Case {
        int type;
        std::string expected;
    };
    const Case cases[] = {{1, kText.substr(kText.find("\r\n") + 2)}, {2, kCsv.substr(kCsv.find("\r\n") + 2)}};
    for (const auto& c : cases) {
        fs::path p = dir.path / "n.txt";
        ASSERT_EQ(writeTable(t, p.string(), c.type, false), 1);
        EXPECT_EQ(readFile(p), gbk(c.expected));
    }
}

// Forces two failures for each format, a path that cannot be opened and a size limit hit while
// writing, and expects -1 with a message. In the second case the file that was there before must
// keep its content, so a writer may not touch it until the new one is complete.
TEST(Writers, FailureReturnsMinusOneAndKeepsFormerFile) {
    MemoryTable t = fixture();
    for (const auto& c : writerCases()) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        // A folder that cannot exist: its parent is a regular file.
        std::ofstream(dir.path / "plain") << "x";
        std::string err;
        EXPECT_EQ(
            writeTable(t, (dir.path / "plain" / (std::string("o") + c.ext)).string(), c.type, true, &err),
            -1);
        EXPECT_FALSE(err.empty());
    }

    // A full disk: writes beyond a file size limit fail (this holds for root too).
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when the limit is passed; ignored, it lets the write
    // fail with EFBIG, which the writers can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    MemoryTable big(
        {*ColumnInfo::make("item_3", "varchar(40)"), *ColumnInfo::make("amount", "numeric(12,2)")});
    // The six characters alone are 12 bytes in GBK, so 3000 rows need over 36000 bytes and pass
    // the limit of 4608 set below.
    for (int i = 0; i < 3000; ++i) big.addRow({"科技成果名称" + std::to_string(i), Decimal(i * 101, 2)});
    for (const auto& c : writerCases()) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        fs::path p = dir.path / (std::string("old") + c.ext);
        std::ofstream(p) << "former content";
        struct rlimit lim = old;
        // Only the soft limit is lowered, so it can be raised again. It holds for the whole
        // process, which is why the old value is set back before the expectations run.
        lim.rlim_cur = 4096 + 512;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::string err;
        int r = writeTable(big, p.string(), c.type, true, &err);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(r, -1);
        // The file and the reason in Chinese words, not the library's words nor a staged file.
        EXPECT_NE(err.find(p.string()), std::string::npos) << err;
        EXPECT_NE(err.find("文件太大"), std::string::npos) << err;
        EXPECT_EQ(err.find("Failure"), std::string::npos) << err;
        EXPECT_EQ(err.find("staging"), std::string::npos) << err;
        EXPECT_EQ(readFile(p), "former content");
        int n = 0;
        // old.cpg is left out of the count, as the dBASE writer may have put it there; what
        // remains must be the former file alone.
        for (const auto& e : fs::directory_iterator(dir.path)) n += e.path().filename() != "old.cpg";
        EXPECT_EQ(n, 1) << "temporary files left behind";
    }
    std::signal(SIGXFSZ, oldHandler);
}

TEST(Writers, UnknownTypeIsRefused) {
    MemoryTable t = fixture();
    TempFolder dir;
    std::string err;
    EXPECT_EQ(writeTable(t, (dir.path / "x").string(), 3, true, &err), -1);
    EXPECT_FALSE(err.empty());
}

const char* kDbfFields = R"(import sys, dbfread
d = dbfread.DBF(sys.argv[1], encoding='gbk')
print('%02x' % d.header.dbversion)
print(' '.join('%s:%s' % (f.name, f.type) for f in d.fields))
for rec in d:
    print('|'.join('%d:%s' % (len(v), v[:6]) if isinstance(v, str) and len(v) > 20 else str(v)
                   for v in rec.values()))
)";

// Long field names are cut to 10 bytes, never inside a character, and kept distinct.
TEST(Writers, DbaseFieldNamesAreCutToTenBytesAndMadeDistinct) {
    // Names that clash after the cut lose more bytes to make room for _1, _2 and so on, and case
    // does not count. item_sjdc_y is cut to item_sjdc_, which is taken, so it becomes item_sjd
    // plus _1, 8 + 2 bytes; ITEM_SJDC_Z clashes with both and gets _2. In GBK 成果名称_1 is also 8 +
    // 2.
    struct Case {
        const char* column;
        const char* field;
    } cases[] = {
        {"item_sjdc_x", "item_sjdc_"},      {"item_sjdc_y", "item_sjd_1"},
        {"ITEM_SJDC_Z", "ITEM_SJD_2"},      {"成果名称与简介", "成果名称与"},  // 14 bytes: five characters
        {"a成果名称与简介", "a成果名称"},  // the sixth character would be split
        {"成果名称与简介二", "成果名称_1"}, {"short", "short"},
    };
    std::vector<ColumnInfo> cols;
    for (const auto& c : cases) cols.push_back(*ColumnInfo::make(c.column, "char(2)"));
    MemoryTable t(cols);
    std::vector<Value> row(cols.size(), Value("x"));
    t.addRow(row);
    TempFolder dir;
    fs::path p = dir.path / "names.dbf";
    std::string err;
    ASSERT_EQ(writeDbase(t, p.string(), &err), 1) << err;
    DBFHandle db = DBFOpen(p.c_str(), "rb");
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(DBFGetFieldCount(db), static_cast<int>(cols.size()));
    for (int i = 0; i < DBFGetFieldCount(db); ++i) {
        char name[12] = {};
        DBFGetFieldInfo(db, i, name, nullptr, nullptr);
        EXPECT_EQ(utf8(name), cases[i].field) << cases[i].column;
    }
    DBFClose(db);
    if (!havePython("dbfread")) GTEST_SKIP() << "python3-dbfread missing";
    EXPECT_EQ(python(kDbfFields, p),
              "03\nitem_sjdc_:C item_sjd_1:C ITEM_SJD_2:C 成果名称与:C a成果名称:C 成果名称_1:C short:C\n"
              "x|x|x|x|x|x|x\n");
}

// Text longer than 254 bytes goes whole into the memo file; short text stays in character fields.
TEST(Writers, DbaseLongTextGoesIntoAMemoFile) {
    std::string abstract;
    for (int i = 0; i < 300; ++i) abstract += "摘";  // 600 bytes, two memo blocks
    // 254 bytes is the longest text a character field takes, so this one stays in the table while
    // the 255 bytes of z below need the memo.
    std::string exact(254, 'y');
    MemoryTable t({*ColumnInfo::make("item_4", "char(10)"), *ColumnInfo::make("item_zy", "long varchar"),
                   *ColumnInfo::make("item_3", "varchar(400)"),
                   *ColumnInfo::make("item_bz", "varchar(2000)")});
    t.addRow({"2024001", abstract, "短名称", exact});
    // One long value makes the whole column a memo field: item_3 becomes M for these 255 bytes,
    // and the short 短名称 of the first row goes to the memo with it.
    t.addRow({"2024002", Value(), std::string(255, 'z'), "b"});
    t.addRow({"2024003", "短摘要", "", Value()});
    TempFolder dir;
    fs::path p = dir.path / "TJBB.DBF";
    std::string err;
    ASSERT_EQ(writeDbase(t, p.string(), &err), 1) << err;
    std::string b = readFile(p);
    EXPECT_EQ(uint8_t(b[0]), 0x83);
    // The memo extension follows the letter case of the table's, .DBF giving .DBT and .dbf giving
    // .dbt.
    fs::path memo = dir.path / "TJBB.DBT";
    ASSERT_TRUE(fs::exists(memo));
    std::string m = readFile(memo);
    EXPECT_EQ(m.size() % 512, 0u);
    EXPECT_EQ(uint8_t(m[0]) | uint8_t(m[1]) << 8, static_cast<int>(m.size() / 512));  // next free block
    if (!havePython("dbfread")) GTEST_SKIP() << "python3-dbfread missing";
    EXPECT_EQ(python(kDbfFields, p),
              "83\nitem_4:C item_zy:M item_3:M item_bz:C\n"
              "2024001|300:摘摘摘摘摘摘|短名称|254:yyyyyy\n"
              "2024002|None|255:zzzzzz|b\n"
              "2024003|短摘要|None|\n");

    // without long text: dBASE III without memo, as before
    MemoryTable shortOnly({*ColumnInfo::make("item_zy", "long varchar")});
    shortOnly.addRow({"短摘要"});
    fs::path q = dir.path / "short.dbf";
    ASSERT_EQ(writeDbase(shortOnly, q.string(), &err), 1) << err;
    EXPECT_EQ(uint8_t(readFile(q)[0]), 0x03);
    EXPECT_FALSE(fs::exists(dir.path / "short.dbt"));
}

// Fills a sheet to the 65536 rows an .xls sheet can hold, reads some cells back, then adds one row
// and expects the writer to refuse the table and name the limit.
TEST(Writers, ExcelManyRowsAndLongStrings) {
    if (!havePython("xlrd")) GTEST_SKIP() << "python3-xlrd missing";
    TempFolder dir;
    // Unique long strings push the string table over many CONTINUE records and the file past
    // the 109 FAT sectors the header holds.
    MemoryTable t({*ColumnInfo::make("xh", "integer"), *ColumnInfo::make("mc", "long varchar")});
    std::string pad(100, 'x');
    for (int i = 0; i < 65535; ++i) t.addRow({i, "成果" + std::to_string(i) + pad});
    t.addRow({-1, std::string(40000, 'y')});  // too long for a cell: cut at 32767
    fs::path p = dir.path / "big.xls";
    std::string err;
    ASSERT_EQ(writeExcel(t, p.string(), false, &err), 1) << err;
    // 109 FAT sectors of 128 entries cover 109 * 128 * 512 = 7143424 bytes; a file over 7 MiB,
    // 7340032, is past that.
    EXPECT_GT(fs::file_size(p), 7u * 1024 * 1024);
    std::string out = python(R"(import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(s.nrows, s.cell_value(0, 1), s.cell_value(40000, 0), s.cell_value(40000, 1), len(s.cell_value(65535, 1)))
)",
                             p);
    EXPECT_EQ(out, "65536 成果0" + pad + " 40000.0 成果40000" + pad + " 32767\n");

    t.addRow({1, "one too many"});
    EXPECT_EQ(writeExcel(t, p.string(), false, &err), -1);
    EXPECT_NE(err.find("65536"), std::string::npos);
}

// Parses column type text. Letter case and extra spaces do not matter, a type without a size has
// width and scale 0, and an unknown type or a width that is no number gives no column.
TEST(Writers, ColumnTypesFromTypeText) {
    struct Case {
        const char* text;
        bool ok;
        ColumnInfo::Kind kind;
        int width, scale;
    };
    const Case cases[] = {{"char(10)", true, ColumnInfo::Char, 10, 0},
                          {"Numeric( 12 , 2 )", true, ColumnInfo::Numeric, 12, 2},
                          {"long  varchar", true, ColumnInfo::LongVarchar, 0, 0},
                          {"datetime", true, ColumnInfo::DateTime, 0, 0},
                          {"char(x)", false, ColumnInfo::Char, 0, 0},
                          {"blob", false, ColumnInfo::Char, 0, 0}};
    for (const auto& c : cases) {
        auto col = ColumnInfo::make("c", c.text);
        ASSERT_EQ(col.has_value(), c.ok) << c.text;
        if (!col) continue;
        EXPECT_EQ(col->kind, c.kind) << c.text;
        EXPECT_EQ(col->width, c.width) << c.text;
        EXPECT_EQ(col->scale, c.scale) << c.text;
    }
}

// A character GBK lacks in a later row: the whole text file is GB18030, as the text converts
// whole; text that is not UTF-8 fails and leaves the former file.
TEST(Writers, TextFileFallsBackToGb18030AsAWhole) {
    MemoryTable t({*ColumnInfo::make("t", "varchar(20)")});
    for (int r = 0; r < 700; ++r) t.addRow({r == 650 ? "成果𠀀" : "成果"});
    std::string whole;
    for (int r = 0; r < 700; ++r) whole += std::string(r == 650 ? "成果𠀀" : "成果") + "\r\n";
    TempFolder dir;
    const fs::path p = dir.path / "t.txt";
    ASSERT_EQ(writeText(t, p.string(), false), 1);
    EXPECT_EQ(readFile(p), iconvTo("GB18030", "UTF-8", whole));
    MemoryTable bad({*ColumnInfo::make("t", "varchar(20)")});
    bad.addRow({"成果"});
    bad.addRow({std::string("\xff\xfe")});
    std::string err;
    EXPECT_EQ(writeText(bad, p.string(), false, &err), -1);
    EXPECT_NE(err.find("GBK"), std::string::npos);
    EXPECT_EQ(readFile(p), iconvTo("GB18030", "UTF-8", whole));
}

// A character that neither GBK nor GB18030 has: the dBASE writer names the row and the column,
// in a character field and in a memo, and keeps the former file; it never drops the value.
TEST(Writers, DbaseRefusesAValueNoEncodingHolds) {
    // The writer's last argument lets wide text go to a memo without looking at the rows; with it
    // varchar(2000) is a memo field, while varchar(40) without it is a character field.
    for (bool memo : {false, true}) {
        SCOPED_TRACE(memo ? "memo" : "character field");
        MemoryTable t({*ColumnInfo::make("item_3", memo ? "varchar(2000)" : "varchar(40)")});
        t.addRow({"成果"});
        t.addRow({"成果\xee\x9e\x8d"});
        TempFolder dir;
        const fs::path p = dir.path / "t.dbf";
        std::ofstream(p) << "former content";
        std::string err;
        EXPECT_EQ(writeDbase(t, p.string(), &err, memo), -1);
        EXPECT_EQ(err, "第 2 行“item_3”中有 GBK 和 GB18030 编码都没有的字符，无法保存为 dBASE 文件。");
        EXPECT_EQ(readFile(p), "former content");
    }
}

// The text and dBASE writers tell the count every 500 rows while the hook lives, and no more
// after it.
TEST(Writers, RowProgressIsHeardWhileWriting) {
    MemoryTable t({*ColumnInfo::make("t", "char(4)")});
    for (int r = 0; r < 1200; ++r) t.addRow({"ab"});
    TempFolder dir;
    std::vector<std::string> heard;
    {
        // The hook listens from its construction to the end of this block; b.txt is written after
        // that and must add nothing to heard.
        RowProgress hook(
            [&](long row, long rows) { heard.push_back(std::to_string(row) + "/" + std::to_string(rows)); });
        ASSERT_EQ(writeText(t, (dir.path / "a.txt").string(), false), 1);
        ASSERT_EQ(writeDbase(t, (dir.path / "a.dbf").string()), 1);
    }
    ASSERT_EQ(writeText(t, (dir.path / "b.txt").string(), false), 1);
    // 1200 rows give calls at 500 and 1000 for each of the two writers, and none at the end for
    // the last 200.
    EXPECT_EQ(heard, (std::vector<std::string>{"500/1200", "1000/1200", "500/1200", "1000/1200"}));
}

namespace {

// Rows from..from+n-1 of a table.
class Slice : public Table {
public:
    Slice(const Table& t, long from, long n) : t_(t), from_(from), n_(n) {}
    const std::vector<ColumnInfo>& columns() const override { return t_.columns(); }
    long rowCount() const override { return n_; }
    // Rows count from 1 in both tables: with from_ 5, row 1 of the slice is row 5 of the table,
    // hence the minus 1.
    Value value(long row, int column) const override { return t_.value(from_ + row - 1, column); }

private:
    const Table& t_;
    long from_, n_;
};

// The table handed over in parts of `size` rows; `stopAt` (a part number) fails it there.
TableParts inParts(const Table& t, long size, int stopAt = 0) {
    // The table is captured by reference and must live until the writer has run. A false from put
    // ends the loop and is passed on.
    return [&t, size, stopAt](const TablePart& put) {
        int part = 0;
        for (long from = 1; from <= t.rowCount(); from += size) {
            // Parts count from 1, so the default 0 matches none and all rows are handed over.
            if (++part == stopAt) return false;
            // The last part may be shorter: 11 rows in parts of 4 go out as 4, 4 and 3.
            if (!put(Slice(t, from, std::min(size, t.rowCount() - from + 1)))) return false;
        }
        return true;
    };
}

}  // namespace

// Written in parts, the text and dBASE files are those written whole, byte for byte: a
// character GBK lacks in a late part makes the whole text GB18030, long texts go to the memo as
// they come. Parts that fail leave no file.
TEST(Writers, FilesWrittenInPartsAreTheFilesWrittenWhole) {
    MemoryTable t({*ColumnInfo::make("item_4", "char(10)"), *ColumnInfo::make("item_zy", "long varchar"),
                   *ColumnInfo::make("item_3", "varchar(20)"), *ColumnInfo::make("je", "numeric(12,2)"),
                   *ColumnInfo::make("rq", "date")});
    std::string abstract;
    for (int i = 0; i < 300; ++i) abstract += "摘";
    // Rows 3, 6 and 9 have no abstract, the others one of over 600 bytes ending in the row number;
    // row 10 holds the character GBK lacks.
    for (int r = 1; r <= 11; ++r)
        t.addRow({"2024" + std::to_string(r), r % 3 ? Value(abstract + std::to_string(r)) : Value(),
                  r == 10 ? "成果𠀀" : "成果\t名称", Decimal(r * 125, 2), Date{2024, 3, r}});
    TempFolder dir;
    auto file = [&](const char* name) { return (dir.path / name).string(); };
    std::string err;
    ASSERT_EQ(writeText(t, file("whole.txt"), false, &err), 1) << err;
    // The memo flag must match the one given to DbaseWriter below. It settles the fields from the
    // column types, which a writer fed in parts needs since it has not seen the rows.
    ASSERT_EQ(writeDbase(t, file("whole.dbf"), &err, true), 1) << err;
    for (long size : {1L, 4L, 11L, 20L}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(writeTextParts(t.columns(), file("parts.txt"), false, inParts(t, size), 11, &err), 1)
            << err;
        EXPECT_EQ(readFile(file("parts.txt")), readFile(file("whole.txt")));
        {
            DbaseWriter w(t.columns(), file("parts.dbf"), true);
            for (long from = 1; from <= t.rowCount(); from += size)
                ASSERT_TRUE(w.add(Slice(t, from, std::min(size, t.rowCount() - from + 1))));
            // finish completes the files; a writer destroyed without it leaves no table, as the
            // end of this test shows.
            ASSERT_EQ(w.finish(&err), 1) << err;
        }
        EXPECT_EQ(readFile(file("parts.dbf")), readFile(file("whole.dbf")));
        EXPECT_EQ(readFile(file("parts.dbt")), readFile(file("whole.dbt")));
    }
    // The loop left a good parts.txt; without removing it the check after the failed write could
    // not tell an old file from a new one.
    fs::remove(file("parts.txt"));
    EXPECT_EQ(writeTextParts(t.columns(), file("parts.txt"), false, inParts(t, 4, 2), 11, &err), -1);
    EXPECT_FALSE(fs::exists(file("parts.txt")));
    fs::remove(file("none.dbf"));
    {
        DbaseWriter dropped(t.columns(), file("none.dbf"), true);
        dropped.add(Slice(t, 1, 3));
    }
    EXPECT_FALSE(fs::exists(file("none.dbf")));
}

// A text column without a width, or wider than a character field, that the memo flag does not
// take, needs the rows to tell its field.
TEST(Writers, DbaseFieldsNeedRowsOnlyForTextOfNoFittingWidth) {
    struct Case {
        const char* type;
        bool memo, needs;
    };
    // The boundary is 254, the widest character field: varchar(254) is settled by its type, while
    // a varchar(255) column may fit or not depending on its values. With the memo flag such text
    // goes to a memo field whatever the rows hold; numbers and dates have their sizes from the
    // type.
    const Case cases[] = {{"char(10)", false, false},      {"varchar(254)", false, false},
                          {"varchar(255)", false, true},   {"long varchar", false, true},
                          {"long varchar", true, false},   {"varchar(400)", true, false},
                          {"numeric(12,2)", false, false}, {"date", false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(DbaseWriter::fieldsNeedRows({*ColumnInfo::make("c", c.type)}, c.memo), c.needs)
            << c.type << " " << c.memo;
}
