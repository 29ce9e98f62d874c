// The text-and-dBASE export of records marked in the query window (every field filled, with
// completing units and persons, committee members, patents and awards), beside a plain writer in
// the same run: the same rows read with SQL, GBK, and the same .TXT, .DBF and .dbf/.dbt files
// written directly. Times and the peak memory of each side, for each count of records.
//
//   bench_marked_export_bench [records...]   (default 2000 20000)
#include <iconv.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/installation.h"
#include "bench/peak.h"
#include "exchange/package_members.h"
#include "exchange/w_query_sjdc.h"
#include "maintenance/schema.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/formats/table.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"

using bench::Clock;
using bench::exec;
using bench::fail;
using bench::ms;
using exchange::Member;
using rt::Value;
namespace fs = std::filesystem;

namespace {

// Child rows of each record: units, persons, committee members, patents, awards.
constexpr int kChildren[] = {2, 5, 3, 2, 1};

// A text of `bytes` GBK bytes: Chinese characters, an ASCII letter when odd.
std::string filled(int bytes) {
    // Each character in kWords takes two bytes in GBK, so the loop adds one for every two bytes
    // wanted. filled(5) gives two characters and 'x': five bytes in GBK, though seven in the UTF-8
    // held here.
    std::string s;
    static const char* const kWords[] = {"成", "果", "技", "术", "研", "究", "应", "用"};
    for (int i = 0; i + 1 < bytes; i += 2) s += kWords[i / 2 % 8];
    if (bytes % 2) s += 'x';
    return s;
}

// Every column of the table given a value by its type; the key columns by the caller.
void insertRows(sqlite3* db, const char* table, long records, int perRecord) {
    // Column names, placeholders and filler values are all built in the order of t.columns, so
    // parameter c + 1 belongs to column c.
    const auto& t = *maintenance::findTable(table);
    std::string cols, marks;
    for (const auto& c : t.columns) {
        cols += (cols.empty() ? "" : ", ") + c.name;
        marks += marks.empty() ? "?" : ", ?";
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db, ("INSERT INTO " + std::string(table) + " (" + cols + ") VALUES (" + marks + ")").c_str(), -1,
            &st, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db));
    // One filler row serves the whole table; only the key columns are overwritten for each row.
    // Numbers and dates are bound as text too, and SQLite converts them by the affinity of the
    // column.
    std::vector<std::string> values;
    for (const auto& c : t.columns) {
        const auto type = c.parsedType();
        using K = maintenance::ColumnType::Kind;
        switch (type.kind) {
            case K::Char:
            case K::Varchar:
                // Columns of one or two bytes get the digits "1" or "11" in place of Chinese text;
                // longer ones are filled to their full declared length.
                values.push_back(type.length <= 2 ? std::string(static_cast<std::size_t>(type.length), '1')
                                                  : filled(type.length));
                break;
            case K::LongVarchar:
                values.push_back("本成果的简介，说明其技术要点与应用前景。\n" + filled(600));
                break;
            case K::Integer:
                values.push_back("7");
                break;
            case K::Numeric:
                values.push_back(type.scale > 0 ? "12.25" : "7");
                break;
            case K::Date:
                values.push_back("2024-03-05");
                break;
            default:
                values.push_back("2024-03-05 10:20:30");
        }
    }
    // item_4 and item_dqdm are used below without a test, so a table passed in must have both. The
    // other columns may be absent, which columnIndex reports as a negative index.
    const int item4 = t.columnIndex("item_4"), dqdm = t.columnIndex("item_dqdm");
    const int sjdr = t.columnIndex("item_sjdr"), sjdc = t.columnIndex("item_sjdc");
    // The first of these names that the table has becomes the running number of the child row.
    int seq = -1;
    for (const char* k : {"item_176", "item_187", "item_190", "item_no"})
        if (seq < 0) seq = t.columnIndex(k);
    for (long i = 1; i <= records; ++i) {
        char key[16];
        // Record 1 gets "2024000001". The child tables are filled with the same keys, which ties
        // their rows to the record, and the prefix is the year main enters in the query.
        std::snprintf(key, sizeof key, "2024%06ld", i);
        for (int s = 1; s <= perRecord; ++s) {
            std::vector<std::string> v = values;
            v[static_cast<std::size_t>(item4)] = key;
            v[static_cast<std::size_t>(dqdm)] = "A01";
            // select() reads only main records with item_sjdr = '1', so this value lets the plain
            // writer see every record inserted here.
            if (sjdr >= 0) v[static_cast<std::size_t>(sjdr)] = "1";
            if (sjdc >= 0) v[static_cast<std::size_t>(sjdc)] = "0";
            // The child rows of a record count from 1 to perRecord; vorn keeps its filler value
            // even if it has such a column.
            if (seq >= 0 && perRecord > 0 && table != std::string("vorn"))
                v[static_cast<std::size_t>(seq)] = std::to_string(s);
            // Bindings outlive sqlite3_reset while v does not, so SQLite is told to take its own
            // copy of each text.
            for (std::size_t c = 0; c < v.size(); ++c)
                sqlite3_bind_text(st, static_cast<int>(c + 1), v[c].c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE) fail(std::string(table) + ": " + sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
}

// The plain writer's GBK: one conversion state for the whole run.
struct Gbk {
    // The struct owns the descriptor and closes it on destruction, so it is handed on by
    // reference: a copy would close it twice.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    ~Gbk() { iconv_close(cd); }
    std::string operator()(const char* s) {
        // outLeft ends as the unused part of the buffer. Two Chinese characters are 6 bytes of
        // UTF-8, the buffer is 16, 4 are written and 12 left, so the result is cut to 4.
        std::size_t in = std::strlen(s), outLeft = in * 2 + 4;
        std::string out(outLeft, '\0');
        char* ip = const_cast<char*>(s);
        char* op = out.data();
        iconv(cd, &ip, &in, &op, &outLeft);
        out.resize(out.size() - outLeft);
        return out;
    }
};

const char* col(sqlite3_stmt* st, int c) {
    // NULL becomes an empty text. The pointer belongs to the statement and holds only until the
    // next step or finalize, so callers convert it at once.
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The rows of one member in the export's order, read with plain SQL.
sqlite3_stmt* select(sqlite3* db, Member m) {
    // Child tables are read without a filter, since here every record is marked. The caller owns
    // the statement and must finalize it.
    const auto& spec = exchange::packageMembers()[m];
    const std::string sql = "SELECT " + exchange::memberSelectList(m) + " FROM " + spec.table +
                            (m == exchange::kRecords ? " WHERE item_sjdr = '1'" : "") + " ORDER BY " +
                            spec.order;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    return st;
}

// A dBASE III table of the member's rows, text in GBK, long texts in a memo file when `memo`.
void plainDbf(sqlite3* db, Gbk& gbk, Member m, const std::string& path, bool memo) {
    const auto cols = exchange::memberColumns(m);
    struct F {
        char type;
        int width, decimals;
    };
    std::vector<F> fields;
    // A record starts with its one-byte deletion flag, hence 1 before the field widths are added.
    int recordBytes = 1;
    for (const auto& c : cols) {
        F f{'C', c.width > 0 ? std::min(c.width, 254) : 254, 0};
        if (c.kind == rt::formats::ColumnInfo::Integer) f = {'N', 11, 0};
        // The width leaves room for a sign and, with decimals, for the point: 8 digits with scale
        // 2 make a field of 10.
        if (c.kind == rt::formats::ColumnInfo::Numeric) f = {'N', c.width + (c.scale > 0 ? 2 : 1), c.scale};
        if (c.kind == rt::formats::ColumnInfo::Date) f = {'D', 8, 0};
        // This test comes last so that it overrides the 'C' field cut to 254. A memo field holds
        // just a ten-character block number.
        if (memo && c.isText() && (c.width == 0 || c.width > 254)) f = {'M', 10, 0};
        fields.push_back(f);
        recordBytes += f.width;
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    FILE* dbt = nullptr;
    long block = 1;
    if (memo) {
        std::string p = path;
        // Swaps the last three characters, so the path must end in a three-letter extension.
        p.replace(p.size() - 3, 3, "dbt");
        dbt = std::fopen(p.c_str(), "wb");
        // Block 0 of the memo file is this 512-byte header, which is why the texts start at block
        // 1.
        std::string head(512, '\0');
        std::fwrite(head.data(), 1, head.size(), dbt);
    }
    std::string head(32, '\0');
    head[0] = memo ? '\x83' : '\x03';
    // 32 bytes of file header, 32 for each field and one closing '\r'. Ten columns give 353,
    // stored low byte first as 0x61 0x01.
    const int headerBytes = 32 + 32 * static_cast<int>(cols.size()) + 1;
    head[8] = static_cast<char>(headerBytes & 0xff), head[9] = static_cast<char>(headerBytes >> 8);
    head[10] = static_cast<char>(recordBytes & 0xff), head[11] = static_cast<char>(recordBytes >> 8);
    for (std::size_t c = 0; c < cols.size(); ++c) {
        std::string d(32, '\0');
        // At most ten bytes of the name are copied, so the eleventh stays zero and ends it.
        std::memcpy(d.data(), cols[c].name.c_str(), std::min<std::size_t>(10, cols[c].name.size()));
        d[11] = fields[c].type;
        d[16] = static_cast<char>(fields[c].width), d[17] = static_cast<char>(fields[c].decimals);
        head += d;
    }
    head += '\r';
    std::fwrite(head.data(), 1, head.size(), out);
    sqlite3_stmt* st = select(db, m);
    long rows = 0;
    std::string rec;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // A blank deletion flag means the record is in use.
        rec.assign(1, ' ');
        for (std::size_t c = 0; c < cols.size(); ++c) {
            std::string v = gbk(col(st, static_cast<int>(c)));
            const F& f = fields[c];
            if (f.type == 'M') {
                char b[16];
                std::snprintf(b, sizeof b, "%10ld", block);
                // Two 0x1A bytes end the text, then zeros fill its last block. A text of 641 bytes
                // becomes 643, is padded to 1024 and moves `block` on by 2; an empty one still
                // takes a whole block.
                v += "\x1a\x1a";
                v.resize((v.size() + 511) / 512 * 512, '\0');
                std::fwrite(v.data(), 1, v.size(), dbt);
                block += static_cast<long>(v.size() / 512);
                // From here the field's value is the number of the block where its text began, not
                // the text.
                v = b;
            } else if (f.type == 'N') {
                // Numbers are right-aligned: "7" in a field of 11 gets ten blanks before it.
                v.insert(0, static_cast<std::size_t>(std::max(0, f.width - static_cast<int>(v.size()))), ' ');
            } else if (f.type == 'D') {
                v.erase(std::remove(v.begin(), v.end(), '-'), v.end());
            }
            // Pads or cuts to the exact width. Readers find fields by offset alone, so one wrong
            // length would shift everything after it.
            v.resize(static_cast<std::size_t>(f.width), ' ');
            rec += v;
        }
        std::fwrite(rec.data(), 1, rec.size(), out);
        ++rows;
    }
    sqlite3_finalize(st);
    std::fputc(0x1a, out);
    // The row count is known only now, so it is patched into bytes 4 to 7 of the header, low byte
    // first: 20000 is 0x4E20, written 20 4E 00 00.
    std::fseek(out, 4, SEEK_SET);
    const unsigned char n[4] = {static_cast<unsigned char>(rows), static_cast<unsigned char>(rows >> 8),
                                static_cast<unsigned char>(rows >> 16),
                                static_cast<unsigned char>(rows >> 24)};
    std::fwrite(n, 1, 4, out);
    std::fclose(out);
    if (dbt) std::fclose(dbt);
}

// The plain side: the text file of the main records, the five child tables and the main table
// with its memo file.
void plainWriter(sqlite3* db, const std::string& folder) {
    Gbk gbk;
    FILE* out = std::fopen((folder + "vorn.TXT").c_str(), "wb");
    // The main records are read twice, here for the text file and again in plainDbf for the table.
    sqlite3_stmt* st = select(db, exchange::kRecords);
    const int cols = sqlite3_column_count(st);
    std::string line;
    while (sqlite3_step(st) == SQLITE_ROW) {
        line.clear();
        for (int c = 0; c < cols; ++c) {
            if (c) line += '\t';
            line += gbk(col(st, c));
        }
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
    }
    sqlite3_finalize(st);
    std::fclose(out);
    // Indexed by m - 1, so the child members must be numbered 1 to 5 in this order. `folder` must
    // already end in a slash.
    const char* stems[] = {"cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "hjqk"};
    for (int m = exchange::kCompletingUnits; m <= exchange::kAwards; ++m)
        plainDbf(db, gbk, static_cast<Member>(m), folder + stems[m - 1] + ".DBF", false);
    plainDbf(db, gbk, exchange::kRecords, folder + "vorn.dbf", true);
}

long long folderBytes(const fs::path& dir) {
    long long n = 0;
    // Looks at one level only and expects plain files there.
    for (const auto& e : fs::directory_iterator(dir)) n += static_cast<long long>(e.file_size());
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atol(argv[i]));
    if (counts.empty()) counts = {2000, 20000};

    rt::ui::ScriptedUi ui;
    // Any failure the scripted interface reports ends the benchmark, so no times are printed for a
    // broken run.
    ui.setFailureHandler([](const std::string& what) { fail("unexpected: " + what); });
    rt::ui::setUi(&ui);
    for (long n : counts) {
        const fs::path dir =
            bench::schemaInstallation("vorn11-marked-export-bench-" + std::to_string(getpid()));
        fs::create_directories(dir / "out");
        fs::create_directories(dir / "plain");
        rt::app().registeredLevel = Value("1");
        sqlite3* db = nullptr;
        sqlite3_open((dir / "vorn11.db").c_str(), &db);
        exec(db, "INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
        // One transaction for all rows: 2000 records make 28000 inserts, which would otherwise
        // each be committed separately.
        exec(db, "BEGIN");
        insertRows(db, "vorn", n, 1);
        // Same order as kChildren, which gives the rows per record for each table.
        const char* childs[] = {"cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "hjqk"};
        for (int c = 0; c < 5; ++c) insertRows(db, childs[c], n, kChildren[c]);
        exec(db, "COMMIT");

        // The query lists 2024 with every record marked.
        ui.allowMessage("系统信息", "", 1);
        rt::ui::runScript([] { rt::ui::open("w_query"); });
        auto* q = rt::ui::find<query::w_query>("w_query");
        if (!q) fail("w_query did not open");
        rt::ui::runScript([&] {
            // The year has to be in place before year_itemchanged and the click on cb_find, which
            // work from it.
            q->dw_yy.setItem(1, "yyear", Value("2024"));
            if (q->dw_yy1) q->dw_yy1->setItem(1, "yyear", Value("2024"));
            q->year_itemchanged();
            q->cb_find->userClick();
        });
        // Both sides must handle the same n records, or the ratio would compare different work.
        if (q->dw_1.rowCount() != n)
            fail("the query lists " + std::to_string(q->dw_1.rowCount()) + " records");

        rt::ui::runScript([] { rt::ui::open("w_query_sjdc"); });
        auto* w = rt::ui::find<exchange::w_query_sjdc>("w_query_sjdc");
        if (!w) fail("w_query_sjdc did not open");
        w->folders().sle_1.setText((dir / "out").string());
        ui.expectMessage("系统提示信息", "导出完成！！！\n文件存放在：" + (dir / "out").string() + "/");
        // The order matters: trim and reset first, then take the base, then start the clock, so
        // neither the set-up's peak nor the trimming counts towards the export.
        bench::resetPeak();
        const double base = static_cast<double>(bench::memoryKb("VmRSS:")) / 1024.0;
        const auto t0 = Clock::now();
        rt::ui::runScript([&] { w->cb_5.userClick(); });
        const auto t1 = Clock::now();
        const double exportPeak = bench::peakMb();
        // An export that stopped early would look fast, so its memo file has to exist; A01 in the
        // name is the unit inserted above.
        if (!fs::exists(dir / "out" / "vornA01.dbt")) fail("the export wrote no memo file");

        // A fresh base keeps memory still held after the export from being charged to the plain
        // writer.
        bench::resetPeak();
        const double plainBase = static_cast<double>(bench::memoryKb("VmRSS:")) / 1024.0;
        const auto p0 = Clock::now();
        plainWriter(db, (dir / "plain").string() + "/");
        const auto p1 = Clock::now();
        const double plainPeak = bench::peakMb();

        std::printf("text and dBASE export of %ld marked records (every field, 13 child rows each)\n", n);
        std::printf("  w_query_sjdc cb_5   %9.1f ms  peak %6.1f MB (+%.1f MB)  %lld bytes\n", ms(t0, t1),
                    exportPeak, exportPeak - base, folderBytes(dir / "out"));
        std::printf("  plain SQL + GBK     %9.1f ms  peak %6.1f MB (+%.1f MB)  %lld bytes\n", ms(p0, p1),
                    plainPeak, plainPeak - plainBase, folderBytes(dir / "plain"));
        std::printf("  ratio %.2f\n", ms(t0, t1) / ms(p0, p1));
        // The next count looks its windows up by name again, so the ones of this round must be
        // gone.
        rt::ui::closeAll();
        sqlite3_close(db);
        if (!std::getenv("VORN_BENCH_KEEP")) fs::remove_all(dir);
    }
    return 0;
}
