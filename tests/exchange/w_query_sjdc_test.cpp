// The export of the records marked in the query window: the report package, the text and dBASE
// files (read back with dbfread), the refusals that change nothing, and the condition dialog.
#include "exchange/w_query_sjdc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "exchange/marked_export.h"
#include "exchange/package_members.h"
#include "exchange/w_condition.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/gbk.h"
#include "tests/exchange/export_fixture.h"

namespace fs = std::filesystem;
using exchange::w_query_sjdc;
using rt::Value;

namespace exporttest {
namespace {

// An abstract of exactly 2,000 GBK bytes: Chinese characters and a line break.
std::string longAbstract() {
    std::string s = "摘要第一段\n";
    while (rt::gbk::byteLength(s) < 1998) s += "节水";
    while (rt::gbk::byteLength(s) < 2000) s += "x";
    return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

class MarkedExport : public ExportTest {
protected:
    // Four records of 2024: kinds 1, 2, 3 and one more of kind 1 that the tests unmark or hide.
    void storeFour() {
        storeUnit("U001", "北方农业研究院", 2);
        storeUnit("U002", "南方理工大学", 1);
        storeRecord(
            {"2024000001", "AB1", "1", "节水灌溉技术", "北方农业研究院", "1", longAbstract(), "京01"});
        storeRecord({"2024000002", "AB1", "2", "农业政策研究", "南方理工大学", "1", "摘要二", ""}, 1);
        storeRecord({"2024000003", "AB1", "3", "土壤微生物机理", "北方农业研究院", "5", "摘要三", ""}, 3);
        storeRecord({"2024000004", "AB1", "1", "未选中的成果", "南方理工大学", "1", "摘要四", ""}, 1);
        exec(
            "UPDATE vorn SET item_sjdc = '1', item_sjdr = '1', item_125 = '01;03;', item_121 = '2024-03-05'");
        exec("UPDATE vorn SET item_151 = 123.45, item_45 = 7 WHERE item_4 = '2024000001'");
        exec("UPDATE vorn SET item_121 = NULL WHERE item_4 = '2024000002'");
    }
    // The query window listing 2024, the record 2024000004 unmarked.
    query::w_query& openQuery(bool unmarkFourth = true) {
        ui.allowMessage("系统信息", "", 1);
        rt::ui::runScript([] { rt::ui::open("w_query"); });
        auto* q = rt::ui::find<query::w_query>("w_query");
        rt::ui::runScript([&] {
            q->dw_yy.setItem(1, "yyear", Value("2024"));
            if (q->dw_yy1) q->dw_yy1->setItem(1, "yyear", Value("2024"));
            q->year_itemchanged();
            q->cb_find->userClick();
        });
        if (unmarkFourth)
            for (long r = 1; r <= q->dw_1.rowCount(); ++r)
                if (q->dw_1.getItemString(r, "item_4").toString() == "2024000004")
                    q->dw_1.setItem(r, "item_sjdr", Value("0"));
        return *q;
    }
    w_query_sjdc& openExport(const std::string& folder) {
        auto& w = vorn::test::openWindow<w_query_sjdc>("w_query_sjdc");
        w.folders().sle_1.setText(folder);
        return w;
    }
};

TEST_F(MarkedExport, PackageHoldsTheMarkedRowsInTheOrderShownAndLeavesTheDatabase) {
    Installation a;
    storeAgency("AB1", "1");
    storeFour();
    auto& q = openQuery();
    q.dw_1.setSort("item_4 D");
    q.dw_1.sort();
    const std::string out = a.dir("out");
    auto& w = openExport(out.substr(0, out.size() - 1));
    ui.expectMessage("系统提示信息", "上报文件导出完成！共导出 3 条成果。\n上报文件：" + out + "cgsbAB1.zip");
    click(w.cb_3);
    EXPECT_EQ(w.folders().sle_1.text(), out);
    EXPECT_EQ(filesIn(out), std::vector<std::string>{"cgsbAB1.zip"});
    const std::string zip = out + "cgsbAB1.zip";
    EXPECT_EQ(unzipNames(zip),
              (std::vector<std::string>{"vornAB1.TXT", "cgdwAB1.TXT", "cgwcrAB1.TXT", "jdmdAB1.TXT",
                                        "zlqkAB1.TXT", "hjqkAB1.TXT", "unitAB1.TXT", "expAB1.TXT"}));
    // Every column of vorn, in the order shown, neither marked nor reported.
    const auto lines = split(utf8(unzipMember(zip, "vornAB1.TXT")), '\n');
    ASSERT_EQ(lines.size(), 4u);  // three rows and the empty rest after the last line end
    const auto cols = exchange::memberColumns(exchange::kRecords);
    int i4 = 0, iSjdc = 0, iSjdr = 0;
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        if (cols[c].name == "item_4") i4 = c;
        if (cols[c].name == "item_sjdc") iSjdc = c;
        if (cols[c].name == "item_sjdr") iSjdr = c;
    }
    std::vector<std::string> order;
    for (int l = 0; l < 3; ++l) {
        std::string line = lines[static_cast<std::size_t>(l)];
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        auto f = split(line, '\t');
        ASSERT_EQ(f.size(), cols.size());
        order.push_back(f[static_cast<std::size_t>(i4)]);
        EXPECT_EQ(f[static_cast<std::size_t>(iSjdc)], "0");
        EXPECT_EQ(f[static_cast<std::size_t>(iSjdr)], "0");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"2024000003", "2024000002", "2024000001"}));
    EXPECT_EQ(split(utf8(unzipMember(zip, "cgwcrAB1.TXT")), '\n').size(), 7u);  // 3 + 1 + 2 rows
    EXPECT_EQ(split(utf8(unzipMember(zip, "unitAB1.TXT")), '\n').size(), 3u);
    // The database keeps its flags and gets no log.
    EXPECT_EQ(rows("SELECT count(*) FROM vorn WHERE item_sjdc = '1'"), std::vector<std::string>{"4"});
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk"), std::vector<std::string>{"0"});
    // The query window shows its rows as before, marks kept.
    EXPECT_EQ(q.dw_1.rowCount(), 4);
}

// Whether few or most of the records are chosen (looked up by key or read in one pass), each
// member holds the rows of the chosen records alone, grouped in the order chosen, each record's
// rows in sequence order however they were stored.
TEST_F(MarkedExport, PackageMembersHoldTheChosenRecordsAloneWhateverShareIsChosen) {
    Installation a;
    storeAgency("AB1", "1");
    storeFour();
    exec(
        "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES ('2024000003', 'AB1', 9, "
        "'后加九'), "
        "('2024000003', 'AB1', 0, '后加零')");
    const auto cols = exchange::memberColumns(exchange::kCompletingPersons);
    std::size_t i4 = 0, iSeq = 0;
    for (std::size_t c = 0; c < cols.size(); ++c) {
        if (cols[c].name == "item_4") i4 = c;
        if (cols[c].name == "item_187") iSeq = c;
    }
    auto& sqlca = rt::app().sqlca;
    using Keys = std::vector<exchange::RecordKey>;
    for (const Keys& keys : {Keys{{"2024000003", "AB1"}},
                             Keys{{"2024000003", "AB1"}, {"2024000001", "AB1"}, {"2024000002", "AB1"}}}) {
        const std::string out = a.dir("pkg" + std::to_string(keys.size()));
        exchange::PackageWriter writer(sqlca, exchange::namingFromRegistration(sqlca), out);
        ASSERT_TRUE(writer.build(keys)) << writer.error();
        ASSERT_TRUE(writer.commit()) << writer.error();
        writer.keep();
        std::vector<std::string> want, got;
        for (const auto& k : keys)
            for (const auto& seq :
                 rows("SELECT item_187 FROM cgwcr WHERE item_4 = '" + k.item4 + "' ORDER BY item_187"))
                want.push_back(k.item4 + " " + seq);
        for (const auto& line : split(utf8(unzipMember(writer.packagePath(), "cgwcrAB1.TXT")), '\n')) {
            if (line.empty()) continue;
            const auto f = split(line.substr(0, line.size() - 1), '\t');
            got.push_back(f[i4] + " " + f[iSeq]);
        }
        EXPECT_EQ(got, want) << keys.size();
        const auto records = split(utf8(unzipMember(writer.packagePath(), "vornAB1.TXT")), '\n');
        EXPECT_EQ(records.size(), keys.size() + 1);
    }
}

TEST_F(MarkedExport, TextAndDbaseFilesCarryEveryValue) {
    if (!vorn::test::havePython("dbfread")) GTEST_SKIP() << "python3-dbfread missing";
    Installation a;
    storeAgency("AB1", "1");
    storeFour();
    auto& q = openQuery();
    // The expression hides nothing of the three; the fourth is unmarked.
    q.mle_1.setText("item_4 < '2024000005'");
    const std::string out = a.dir("out");
    auto& w = openExport(out);
    ui.expectMessage("系统提示信息", "导出完成！！！\n文件存放在：" + out);
    click(w.cb_5);
    EXPECT_FALSE(w.st_status.visible());
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{
                                "cgdwAB1.DBF", "cgdwAB1.cpg", "cgwcrAB1.DBF", "cgwcrAB1.cpg", "hjqkAB1.DBF",
                                "hjqkAB1.cpg", "jdmdAB1.DBF", "jdmdAB1.cpg", "vornAB1.TXT", "vornAB1.cpg",
                                "vornAB1.dbf", "vornAB1.dbt", "zlqkAB1.DBF", "zlqkAB1.cpg"}));
    // The staging table holds the exported rows.
    EXPECT_EQ(rows("SELECT item_4, item_sjdc FROM vorn_temp ORDER BY item_4"),
              (std::vector<std::string>{"2024000001\t0", "2024000002\t0", "2024000003\t0"}));
    const std::string script = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1] + 'vornAB1.dbf', encoding='gbk', char_decode_errors='strict')
print(len(t.fields), [f.type for f in t.fields if f.name == 'item_13'][0])
for r in t:
    print(r['item_4'], r['item_3'], r['item_9'], r['item_121'], r['item_151'], r['item_45'], r['item_sjdc'], r['item_sjdr'],
          len(r['item_13_1'].encode('gbk')), r['item_13_1'].split('\n')[0])
for n in ['cgdwAB1.DBF', 'cgwcrAB1.DBF', 'jdmdAB1.DBF', 'zlqkAB1.DBF', 'hjqkAB1.DBF']:
    t = dbfread.DBF(sys.argv[1] + n, encoding='gbk', char_decode_errors='strict')
    print(n, len(t), '|'.join(str(v) for v in list(t)[0].values()))
)";
    const std::string got = vorn::test::python(script, {out});
    const auto fields = std::to_string(exchange::memberColumns(exchange::kRecords).size());
    EXPECT_EQ(got, fields +
                       " M\n"
                       "2024000001 节水灌溉技术 北方农业研究院 2024-03-05 123.45 7 0 0 2000 摘要第一段\n"
                       "2024000002 农业政策研究 南方理工大学 None None None 0 0 6 摘要二\n"
                       "2024000003 土壤微生物机理 北方农业研究院 2024-03-05 None None 0 0 6 摘要三\n"
                       "cgdwAB1.DBF 6 2024000001|AB1|1|完成单位1|||||\n"
                       "cgwcrAB1.DBF 6 2024000001|AB1|1|完成人1|||||||\n"
                       "jdmdAB1.DBF 6 2024000001|AB1|1|委员1||||||||\n"
                       "zlqkAB1.DBF 6 2024000001|AB1|1|ZL20241|||\n"
                       "hjqkAB1.DBF 6 2024000001|AB1|1||||科技进步奖1||\n");
}

TEST_F(MarkedExport, PlainNamesAtACompletingUnit) {
    Installation a;
    storeAgency("AB1", "2");
    storeFour();
    openQuery();
    const std::string out = a.dir("out");
    auto& w = openExport(out);
    ui.expectMessage("系统提示信息", "导出完成！！！\n文件存放在：" + out);
    click(w.cb_5);
    for (const char* f : {"vorn.TXT", "cgwcdw.DBF", "cgwcr.DBF", "jdwyhmd.DBF", "zlqk.DBF", "hjqk.DBF",
                          "vorn.dbf", "vorn.dbt"})
        EXPECT_TRUE(fs::exists(out + f)) << f;
}

// Records read, written and let go a few at a time give the files of all at once, byte for byte,
// also when a character GBK lacks makes the text GB18030 after the first parts; the staging
// table holds every record.
TEST_F(MarkedExport, PartsOfTheRecordsGiveTheFilesOfAllAtOnce) {
    Installation a;
    storeAgency("AB1", "1");
    storeFour();
    exec("UPDATE vorn SET item_3 = '土壤𠀀机理' WHERE item_4 = '2024000003'");
    const std::vector<exchange::RecordKey> keys = {
        {"2024000004", "AB1"}, {"2024000002", "AB1"}, {"2024000001", "AB1"}, {"2024000003", "AB1"}};
    auto& sqlca = rt::app().sqlca;
    std::map<std::size_t, std::map<std::string, std::string>> files;
    for (std::size_t part : {1u, 3u, 500u}) {
        const std::string out = a.dir("out" + std::to_string(part));
        exchange::MarkedFilesWriter writer(sqlca, exchange::namingFromRegistration(sqlca), out);
        writer.setPartRecords(part);
        rt::dw::DataWindow staging;
        ASSERT_TRUE(writer.write(keys, staging)) << writer.error();
        EXPECT_EQ(rows("SELECT count(*) FROM vorn_temp"), std::vector<std::string>{"4"});
        for (const auto& f : filesIn(out)) files[part][f] = readFile(out + f);
    }
    ASSERT_EQ(files[500].size(), 14u);
    EXPECT_EQ(files[1], files[500]);
    EXPECT_EQ(files[3], files[500]);
    EXPECT_NE(files[500]["vornAB1.TXT"].find(rt::gbk::tryToGb18030("土壤𠀀机理").value()), std::string::npos);
}

// Records whose rows hold characters outside GBK (the main row, a completing person's row) are
// named in one question before anything is written: Cancel leaves the folder and the staging
// table as they were; OK writes every file, which reads back as GB18030.
TEST_F(MarkedExport, TextAndDbaseFilesAskAboutCharactersOutsideGbk) {
    if (!vorn::test::havePython("dbfread")) GTEST_SKIP() << "python3-dbfread missing";
    Installation a;
    storeAgency("AB1", "1");
    storeFour();
    exec("UPDATE vorn SET item_3 = '𠮷林玉米育种' WHERE item_4 = '2024000002'");
    exec("UPDATE cgwcr SET item_180 = '王芳😀' WHERE item_4 = '2024000003'");
    exec("INSERT INTO vorn_temp (item_4, item_dqdm) VALUES ('2023000009', 'AB1')");
    openQuery();
    const std::string out = a.dir("out");
    auto& w = openExport(out);
    const std::string question =
        "以下成果含有 GBK 编码以外的字符（如生僻字、表情符号），上级单位的软件可能无法读取：\n"
        "2024000002 𠮷林玉米育种\n2024000003 土壤微生物机理\n是否继续导出？";
    ui.expectMessage("系统提示信息", question, 2, rt::ui::Icon::Question, rt::ui::Buttons::OkCancel);
    click(w.cb_5);
    EXPECT_TRUE(filesIn(out).empty());
    EXPECT_EQ(rows("SELECT item_4 FROM vorn_temp"), std::vector<std::string>{"2023000009"});
    EXPECT_FALSE(w.st_status.visible());
    ui.expectMessage("系统提示信息", question, 1, rt::ui::Icon::Question, rt::ui::Buttons::OkCancel);
    ui.expectMessage("系统提示信息", "导出完成！！！\n文件存放在：" + out);
    click(w.cb_5);
    EXPECT_EQ(filesIn(out).size(), 14u);
    const std::string script = R"(
import sys, dbfread
for n, f in [('vornAB1.dbf', 'item_3'), ('cgwcrAB1.DBF', 'item_180')]:
    t = dbfread.DBF(sys.argv[1] + n, encoding='gb18030', char_decode_errors='strict')
    print(n, '|'.join(r[f] for r in t))
)";
    EXPECT_EQ(vorn::test::python(script, {out}),
              "vornAB1.dbf 节水灌溉技术|𠮷林玉米育种|土壤微生物机理\n"
              "cgwcrAB1.DBF 完成人1|完成人2|完成人1|王芳😀|王芳😀|王芳😀\n");
}

// While it runs, the status line names the file it is filling and how many records it has read.
TEST_F(MarkedExport, TheStatusShowsTheCountWhileWriting) {
    Installation a;
    storeAgency("AB1", "1");
    storeFour();
    openQuery();
    auto& w = openExport(a.dir("out"));
    std::vector<std::string> shown;
    std::function<void()> look = [&] {
        shown.push_back(w.st_status.text());
        if (w.st_status.visible()) ui.atYield(1, look);
    };
    ui.atYield(1, look);
    ui.expectMessage("系统提示信息", "导出完成！！！\n文件存放在：" + a.dir("out"));
    click(w.cb_5);
    rt::ui::yield();  // the last look, after the run
    for (const char* file :
         {"vornAB1.TXT", "cgdwAB1.DBF", "cgwcrAB1.DBF", "jdmdAB1.DBF", "zlqkAB1.DBF", "hjqkAB1.DBF"}) {
        const std::string counted = std::string("正在准备要导出的数据 ...... ") + file + " 3";
        EXPECT_NE(std::find(shown.begin(), shown.end(), counted), shown.end()) << counted;
    }
}

// Each refusal shows its message, writes nothing and leaves the query window as it was.
TEST_F(MarkedExport, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        std::string folder;  // "<out>" for the test's folder
        std::string expression;
        bool markNone;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no folder", "", "", false, "请输入传输目录"},
        {"a folder that does not exist", "/nonexistent/folder", "", false, "非法路径"},
        {"a file for a folder", "<file>", "", false, "非法路径"},
        {"no marked record", "<out>", "", true, "无导出记录，不能进行导出操作！"},
        {"an expression that does not parse", "<out>", "item_4 = (", false, "检索表达式错误！不能导出！"},
    };
    for (const auto& c : cases) {
        for (int button = 0; button < 2; ++button) {
            SCOPED_TRACE(std::string(c.what) + (button ? " (files)" : " (package)"));
            Installation a;
            storeAgency("AB1", "1");
            storeFour();
            auto& q = openQuery();
            if (c.markNone) q.mark_rows("0");
            q.mle_1.setText(c.expression);
            const std::string out = a.dir("out");
            std::string folder = c.folder == "<out>" ? out : c.folder;
            if (c.folder == "<file>") folder = a.write("plain.txt", "x");
            auto& w = openExport(folder);
            ui.expectMessage("系统提示信息", c.message);
            click(button ? w.cb_5 : w.cb_3);
            EXPECT_TRUE(filesIn(out).empty());
            EXPECT_EQ(q.dw_1.rowCount(), 4);
            EXPECT_EQ(rows("SELECT count(*) FROM vorn_temp"), std::vector<std::string>{"0"});
            rt::ui::closeAll();
        }
    }
}

// A folder that lists but takes no file: the failure and its reason; nothing of the run stays.
TEST_F(MarkedExport, AFolderThatTakesNoFileFails) {
    for (int button = 0; button < 2; ++button) {
        Installation a;
        storeAgency("AB1", "1");
        storeFour();
        openQuery();
        auto& w = openExport("/proc");
        ui.expectAnyMessage();
        click(button ? w.cb_5 : w.cb_3);
        ASSERT_TRUE(ui.lastMessage());
        EXPECT_NE(ui.lastMessage()->text.find(button ? "数据导出失败！\n" : "上报文件导出失败！\n"),
                  std::string::npos)
            << ui.lastMessage()->text;
        EXPECT_EQ(rows("SELECT count(*) FROM vorn_temp"), std::vector<std::string>{"0"});
        rt::ui::closeAll();
    }
}

// The files are the person's as any program of theirs makes them; a file put over an older one
// keeps that one's mode.
TEST_F(MarkedExport, TheFilesHaveThePersonsModeOrTheModeOfTheOnesTheyReplace) {
    Installation a;
    storeAgency("AB1", "1");
    storeFour();
    vorn::test::Umask mask(022);
    const std::string out = a.dir("out");
    openQuery();
    ui.expectMessage("系统提示信息", "导出完成！！！\n文件存放在：" + out);
    click(openExport(out).cb_5);
    for (const auto& f : filesIn(out)) EXPECT_EQ(vorn::test::modeOf(out + f), 0644) << f;
    rt::ui::closeAll();
    ::chmod((out + "vornAB1.TXT").c_str(), 0640);
    openQuery();
    ui.expectMessage("系统提示信息", "导出完成！！！\n文件存放在：" + out);
    click(openExport(out).cb_5);
    EXPECT_EQ(vorn::test::modeOf(out + "vornAB1.TXT"), 0640);
    EXPECT_EQ(vorn::test::modeOf(out + "vornAB1.dbf"), 0644);
}

// The folder on a file system of its own that is full, as a USB stick: the reason is the full
// disk, named for the person's file; the older files stand and nothing is left beside them.
TEST_F(MarkedExport, AFullDiskIsTheReasonAndTheOlderFilesStay) {
    for (int button = 0; button < 2; ++button) {
        SCOPED_TRACE(button ? "files" : "package");
        vorn::test::SmallDisk disk;
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        Installation a;
        storeAgency("AB1", "1");
        storeFour();
        // Files larger than the room left.
        exec("UPDATE vorn SET item_13_1 = hex(randomblob(20000)) WHERE item_4 = '2024000001'");
        const std::string older = button ? "vornAB1.TXT" : "cgsbAB1.zip";
        vorn::test::writeFile(disk.path() + older, "older");
        disk.fill(4096);
        openQuery();
        auto& w = openExport(disk.path());
        ui.expectAnyMessage();
        click(button ? w.cb_5 : w.cb_3);
        ASSERT_TRUE(ui.lastMessage());
        expectFullDisk(ui.lastMessage()->text, button ? "数据导出失败！\n" : "上报文件导出失败！\n",
                       disk.path(), older);
        EXPECT_EQ(readFile(disk.path() + older), "older");
        rt::ui::closeAll();
    }
}

// The program's private folder on a full disk: the failure names the person's file and the
// reason, never the staged file.
TEST_F(MarkedExport, AFullPrivateFolderNamesThePersonsFile) {
    Installation a;
    vorn::test::SmallDisk disk(a.path() + ".vorn11");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    storeAgency("AB1", "1");
    storeFour();
    disk.fill();
    const std::string out = a.dir("out");
    openQuery();
    auto& w = openExport(out);
    ui.expectAnyMessage();
    click(w.cb_5);
    ASSERT_TRUE(ui.lastMessage());
    EXPECT_EQ(ui.lastMessage()->text, "数据导出失败！\n无法写入文件：" + out + "vornAB1.TXT（磁盘空间不足）");
    EXPECT_TRUE(filesIn(out).empty());
}

// A character that neither GBK nor GB18030 has stops either export before anything is
// written, naming the record and the field as the person knows it.
TEST_F(MarkedExport, AValueNoEncodingHoldsNamesTheRecordAndTheField) {
    for (int button = 0; button < 2; ++button) {
        Installation a;
        storeAgency("AB1", "1");
        storeFour();
        exec("UPDATE vorn SET item_3 = '农业\xee\x9e\x96政策' WHERE item_4 = '2024000002'");
        const std::string out = a.dir("out");
        openQuery();
        auto& w = openExport(out);
        ui.expectAnyMessage();
        click(button ? w.cb_5 : w.cb_3);
        ASSERT_TRUE(ui.lastMessage());
        EXPECT_EQ(ui.lastMessage()->text, std::string(button ? "数据导出失败！\n" : "上报文件导出失败！\n") +
                                              "登记号为 2024000002 的成果的“成果名称”中有 GBK 和 GB18030 "
                                              "编码都没有的字符（U+E796），无法导出。请改正后再导出。");
        EXPECT_TRUE(filesIn(out).empty());
        rt::ui::closeAll();
    }
}

TEST_F(MarkedExport, ConditionLabelFollowsTheKind) {
    Installation a;
    ui.expectModal("w_condition", [&](rt::ui::Window& win) {
        auto& w = dynamic_cast<exchange::w_condition&>(win);
        const std::vector<std::pair<rt::ui::RadioButton*, const char*>> kinds = {{&w.rb_yyhy, "应用行业:"},
                                                                                 {&w.rb_nf, "年份:"},
                                                                                 {&w.rb_ztfl, "中图分类号:"},
                                                                                 {&w.rb_sbdw, "申报单位:"},
                                                                                 {&w.rb_sbdw, "申报单位:"}};
        for (const auto& [rb, label] : kinds) {
            click(*rb);
            EXPECT_EQ(w.st_2.text(), label);
        }
        w.closeWindow();
    });
    rt::ui::openModal("w_condition");
}

}  // namespace
}  // namespace exporttest
