// The local award records export: the file names, the first export with its log and flags,
// the re-export of a batch, the refusals and a failure that leaves nothing behind.
#include "exchange/w_sjdc_dfjlxx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "exchange/export_batch.h"
#include "tests/exchange/export_fixture.h"

namespace fs = std::filesystem;
using exchange::w_sjdc_dfjlxx;

namespace exporttest {
namespace {

// Each search resumes two bytes past the last CRLF, so "a\r\nb\r\n" counts 2. Text after the last
// CRLF is not counted, and empty bytes give 0.
std::size_t lineCount(const std::string& bytes) {
    std::size_t n = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++n;
    return n;
}

// The file decoded from GBK by Python, its lines split at CRLF, the fields at tabs.
std::vector<std::vector<std::string>> gbkRows(const std::string& path) {
    // The strict decode raises on any byte that is not GBK, so a wrong encoding cannot pass as odd
    // text. An empty file splits into one empty piece, which [:-1] drops, giving no rows; for
    // other files the dropped piece is the empty one after the last CRLF. Fields come back joined
    // by '|', so this suits only test data that holds neither '|' nor a line feed.
    const std::string out = vorn::test::python(
        "import sys\n"
        "data = open(sys.argv[1], 'rb').read().decode('gbk')\n"
        "assert data == '' or data.endswith('\\r\\n'), 'a line without CRLF'\n"
        "for line in data.split('\\r\\n')[:-1]:\n"
        "    print('|'.join(line.split('\\t')))\n",
        {path});
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    // A last line without a line feed is still taken: end becomes the size of the output, and at
    // then passes it and stops the loop.
    while (at < out.size()) {
        auto end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::vector<std::string> f;
        std::string line = out.substr(at, end - at), cur;
        for (char c : line) {
            if (c == '|') {
                f.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        // No '|' follows the last field, so it is added here. A row ending in a tab thus keeps its
        // empty last field.
        f.push_back(cur);
        rows.push_back(f);
        at = end + 1;
    }
    return rows;
}

// Fixture for the award window. The store helpers put rows straight into dfjlxx, and exportAll
// drives the first page as a person would.
class AwardExport : public ExportTest {
protected:
    // The defaults make a record that may be exported: status "3" and a filled owner. A null
    // pointer stores SQL NULL, which the refusal test needs to tell apart from an empty owner.
    // item_sjdc starts as '0', not yet exported, and item_sjdr as '1', so a test can see that the
    // file carries its own value there.
    static void storeAward(const std::string& item4, const std::string& name, const char* status = "3",
                           const char* owner = "U001") {
        exec(
            "INSERT INTO dfjlxx (item_4, item_dqdm, xmmc, jlnf, jldj, check_status, outcomebelong, "
            "item_sjdc, "
            "item_sjdr) VALUES (?, 'AB1', ?, '2024', '一等奖', ?, ?, '0', '1')",
            {rt::Value(item4), rt::Value(name), status ? rt::Value(status) : rt::Value::null(),
             owner ? rt::Value(owner) : rt::Value::null()});
    }
    // The keys go in out of order, 2024000001 before 2023000002, so an export that kept the order
    // of insertion would fail the expected rows.
    static void storeThree() {
        storeAward("2024000001", "节水灌溉技术");
        storeAward("2023000002", "土壤微生物机理");
        storeAward("2024000003", "农业政策研究");
    }
    static w_sjdc_dfjlxx& openAwards() { return vorn::test::openWindow<w_sjdc_dfjlxx>("w_sjdc_dfjlxx"); }
    // rb_3 lists the records not yet exported and marks each one. The message must be expected
    // before the click, since the window shows it while cb_dc is still being handled; callers read
    // it afterwards through ui.lastMessage().
    void exportAll(w_sjdc_dfjlxx& w, const std::string& folder) {
        click(w.rb_3);
        w.sle_1.setText(folder);
        ui.expectAnyMessage();
        click(w.cb_dc);
    }
};

// The rules for the names, checked without a window: blanks around folder and code go, the leading
// zero of 012 stays, a closing "/" is not doubled, the root folder works and an empty code leaves
// plain names.
TEST(AwardFiles, NamedAfterTheFolderAndTheTrimmedCode) {
    struct Case {
        const char* folder;
        const char* code;
        const char* records;
        const char* fields;
        const char* package;
    } cases[] = {
        {"/aw", " 012 ", "/aw/jlxx012.TXT", "/aw/jlxxzdxx012.TXT", "/aw/jlxx012.zip"},
        {" /aw/ ", "012", "/aw/jlxx012.TXT", "/aw/jlxxzdxx012.TXT", "/aw/jlxx012.zip"},
        {"/", "", "/jlxx.TXT", "/jlxxzdxx.TXT", "/jlxx.zip"},
    };
    for (const auto& c : cases) {
        auto n = exchange::awardFiles(c.folder, c.code);
        EXPECT_EQ(n.records, c.records);
        EXPECT_EQ(n.fields, c.fields);
        EXPECT_EQ(n.package, c.package);
        // base is the path without its extension, such as "/aw/jlxx012", with the folder and the
        // code already in it.
        EXPECT_EQ(n.base + ".TXT", n.records);
    }
}

TEST_F(AwardExport, FirstExportWritesTheFilesLogsTheBatchAndReportsTheRecords) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    // With this mask a file created as 0666 ends up 0644, the mode checked below whatever mask the
    // test run itself has.
    vorn::test::Umask mask(022);
    const std::string out = a.dir("aw");
    auto& w = openAwards();
    // jlnf is 2024 in all three rows, so the 2023 here goes with the leading digits of the key
    // 2023000002.
    EXPECT_EQ(w.ddlb_year.items(), (std::vector<std::string>{"2023", "2024"}));
    EXPECT_FALSE(w.folders1().cb_2.enabled());
    click(w.rb_3);
    EXPECT_EQ(w.sle_5.text(), "工作区未导出成果数：3");
    // Rows count from 1. These marks live in the window's list; the table keeps item_sjdc at '0'
    // until an export succeeds.
    for (long r = 1; r <= 3; ++r) EXPECT_EQ(w.dw_1.getItemString(r, "item_sjdc").toString(), "1");
    // a.dir ends its path with "/". Cutting it off shows that the window puts the separator back,
    // as the message names the full path.
    w.sle_1.setText(out.substr(0, out.size() - 1));
    ui.expectAnyMessage();
    click(w.cb_dc);
    ASSERT_NE(ui.lastMessage(), nullptr);
    EXPECT_EQ(ui.lastMessage()->text,
              "地方奖励信息导出成功！共导出 3 条记录（导出批次 1）。\n导出文件：" + out + "jlxxAB1.zip");

    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"jlxxAB1.TXT", "jlxxAB1.zip", "jlxxzdxxAB1.TXT"}));
    EXPECT_EQ(unzipNames(out + "jlxxAB1.zip"), (std::vector<std::string>{"jlxxAB1.TXT", "jlxxzdxxAB1.TXT"}));
    EXPECT_EQ(unzipMember(out + "jlxxAB1.zip", "jlxxAB1.TXT"), readFile(out + "jlxxAB1.TXT"));
    // The second text file is empty, yet it is still written and packed, so the package has two
    // members.
    EXPECT_EQ(readFile(out + "jlxxzdxxAB1.TXT"), "");
    // New files of the person's; the package ends with its end record.
    for (const auto& f : filesIn(out)) EXPECT_EQ(vorn::test::modeOf(out + f), 0644) << f;
    EXPECT_EQ(vorn::test::afterZipEnd(out + "jlxxAB1.zip"), "");
    if (vorn::test::havePython("sys")) {
        using R = std::vector<std::string>;
        // Rows come in key order. The last two fields are "0" although the list was marked "1" and
        // item_sjdr is stored as '1': the file does not carry the local flags.
        EXPECT_EQ(
            gbkRows(out + "jlxxAB1.TXT"),
            (std::vector<R>{{"2023000002", "AB1", "土壤微生物机理", "2024", "一等奖", "3", "U001", "0", "0"},
                            {"2024000001", "AB1", "节水灌溉技术", "2024", "一等奖", "3", "U001", "0", "0"},
                            {"2024000003", "AB1", "农业政策研究", "2024", "一等奖", "3", "U001", "0", "0"}}));
    }
    // nf in the log is the year of the export, not of the record: 2023000002 is logged under the
    // same year as the other two.
    const std::string year = exchange::exportYear();
    EXPECT_EQ(rows("SELECT dcpc, nf, item_4, item_3, item_dqdm, sfdc, sj IS NOT NULL FROM dcqkk_dfjlxx "
                   "ORDER BY item_4"),
              (std::vector<std::string>{"1\t" + year + "\t2023000002\t土壤微生物机理\tAB1\t0\t1",
                                        "1\t" + year + "\t2024000001\t节水灌溉技术\tAB1\t0\t1",
                                        "1\t" + year + "\t2024000003\t农业政策研究\tAB1\t0\t1"}));
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc, item_sjdr FROM dfjlxx"), std::vector<std::string>{"1\t1"});
    // Awards have a log of their own; dcqkk, the log of the other export window, gets no row.
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk"), std::vector<std::string>{"0"});
    // The list was read again after the export, and all three records are now flagged, so none is
    // left to show.
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    EXPECT_EQ(w.sle_5.text(), "工作区未导出科技成果条数: 0");
    EXPECT_FALSE(w.st_status.visible());

    // A later export of the year takes the next batch; the folder given with "/" names the same.
    storeAward("2024000004", "新型温室");
    // Of the 2024 records, 2024000001 and 2024000003 are already flagged, so only the new one is
    // listed.
    click(w.rb_4);
    pick(w.ddlb_year, "2024");
    EXPECT_EQ(w.sle_5.text(), "工作区未导出成果数：1");
    w.sle_1.setText(out);
    ui.expectAnyMessage();
    click(w.cb_dc);
    EXPECT_EQ(rows("SELECT dcpc, count(*) FROM dcqkk_dfjlxx GROUP BY dcpc ORDER BY dcpc"),
              (std::vector<std::string>{"1\t3", "2\t1"}));
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"jlxxAB1.TXT", "jlxxAB1.zip", "jlxxzdxxAB1.TXT"}));
    // One line, not four: the new file replaces the one of batch 1 and is not appended to it.
    EXPECT_EQ(lineCount(readFile(out + "jlxxAB1.TXT")), 1u);
    EXPECT_EQ(w.dw_1.dataObject(), "d_o_dfjlxx_year");
}

TEST_F(AwardExport, TheReexportOfABatchWritesTheSameFilesAndTouchesNothing) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    const std::string first = a.dir("first"), again = a.dir("again");
    auto& w = openAwards();
    exportAll(w, first);
    // The first record is logged in a second batch as well: it is written once.
    exec(
        "INSERT INTO dcqkk_dfjlxx (dcpc, nf, item_4, item_3, item_dqdm, sfdc) VALUES ('2', ?, '2024000001', "
        "'节水灌溉技术', 'AB1', '0')",
        {rt::Value(exchange::exportYear())});
    // Both snapshots are taken after the extra log row, so any later difference comes from the
    // re-export.
    const auto before = rows("SELECT * FROM dfjlxx ORDER BY item_4");
    const auto logBefore = rows("SELECT * FROM dcqkk_dfjlxx ORDER BY dcpc, item_4");

    selectPage(w.tab_1, 2);
    // The page opens on the latest batch, which is 2 only because of the row just inserted.
    EXPECT_EQ(w.sle_pc.text(), "2");
    EXPECT_EQ(w.lb_pc.items(), (std::vector<std::string>{"1", "2"}));
    // The first click on p_1 opens the batch list and the second closes it, which takes over the
    // choice and reads the log again.
    click(w.p_1);
    rt::ui::runScript([&] { w.lb_pc.userSelect(1); });
    click(w.p_1);
    EXPECT_EQ(w.sle_pc.text(), "1");
    EXPECT_EQ(w.dw_2.rowCount(), 3);
    EXPECT_EQ(w.sle_5.text(), "工作区已导出科技成果条数: 3");
    w.sle_1_1.setText(again);  // ends in "/": the same names
    ui.expectAnyMessage();
    click(w.cb_3);
    EXPECT_EQ(ui.lastMessage()->text.rfind("地方奖励信息二次导出成功！共导出 3 条记录。", 0), 0u)
        << ui.lastMessage()->text;
    // The same records, in the order they were gathered from the batch's list.
    auto lines = [](const std::string& bytes) {
        std::vector<std::string> v;
        // Stops at the last CRLF, so an unfinished last line would be missing from the result.
        for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
            v.push_back(bytes.substr(at, end - at));
        return v;
    };
    auto again1 = lines(readFile(again + "jlxxAB1.TXT")), first1 = lines(readFile(first + "jlxxAB1.TXT"));
    std::vector<std::string> gathered;
    // The key is the first field of each line, so the text up to the first tab can be compared
    // with the rows of dw_2 in order.
    for (long r = 1; r <= w.dw_2.rowCount(); ++r)
        gathered.push_back(w.dw_2.getItemString(r, "item_4").toString());
    std::vector<std::string> written;
    for (const auto& l : again1) written.push_back(l.substr(0, l.find('\t')));
    EXPECT_EQ(written, gathered);
    // The two exports may order their records differently; sorting both leaves only the content to
    // compare.
    std::sort(again1.begin(), again1.end());
    std::sort(first1.begin(), first1.end());
    EXPECT_EQ(again1, first1);
    EXPECT_EQ(readFile(again + "jlxxzdxxAB1.TXT"), readFile(first + "jlxxzdxxAB1.TXT"));
    EXPECT_EQ(unzipNames(again + "jlxxAB1.zip"),
              (std::vector<std::string>{"jlxxAB1.TXT", "jlxxzdxxAB1.TXT"}));

    // The log view sorts on a direction button only, in the direction both pages share.
    auto names = [&] {
        std::vector<std::string> v;
        for (long r = 1; r <= w.dw_2.rowCount(); ++r)
            v.push_back(w.dw_2.getItemString(r, "item_3").toString());
        return v;
    };
    const auto shown = names();
    pick(w.ddlb_sortcol_1, "成果名称");
    EXPECT_EQ(names(), shown);
    click(w.rb_desc_1);
    EXPECT_EQ(w.sortDirection(), "d");
    const auto descending = names();
    click(w.rb_asc_1);
    // An exact reversal can be expected because the three names differ; equal names could keep
    // their order in both directions.
    EXPECT_EQ(names(), std::vector<std::string>(descending.rbegin(), descending.rend()));

    // Both batches: the record logged twice goes once.
    click(w.p_1);
    // Batch 1 is still selected from before, so adding 2 gives 3 + 1 = 4 log rows. The file below
    // has 3 lines, as 2024000001 is in both batches.
    rt::ui::runScript([&] { w.lb_pc.userSelect(2); });
    click(w.p_1);
    EXPECT_EQ(w.dw_2.rowCount(), 4);
    ui.expectAnyMessage();
    click(w.cb_3);
    EXPECT_EQ(lineCount(readFile(again + "jlxxAB1.TXT")), 3u);
    EXPECT_EQ(rows("SELECT * FROM dfjlxx ORDER BY item_4"), before);
    EXPECT_EQ(rows("SELECT * FROM dcqkk_dfjlxx ORDER BY dcpc, item_4"), logBefore);
    EXPECT_EQ(filesIn(again), (std::vector<std::string>{"jlxxAB1.TXT", "jlxxAB1.zip", "jlxxzdxxAB1.TXT"}));
}

TEST_F(AwardExport, RefusalsWriteNothing) {
    Installation a;
    storeAgency("AB1", "1");
    const std::string out = a.dir("一个很长的目录名");  // far more than 7 bytes: no limit here
    auto& w = openAwards();
    struct Case {
        const char* folder;
        const char* text;
    } empty[] = {
        {"", "请输入传输目录"},
        {"/没有这个目录", "非法路径"},
        {nullptr, "无导出记录，不能进行导出操作！"},
    };
    // The list is empty in each case, so the first two texts also show that the folder is checked
    // before the records. The null folder stands for the valid one, which lets the third case get
    // that far.
    for (const auto& c : empty) {
        w.sle_1.setText(c.folder ? c.folder : out);
        ui.expectMessage("系统提示信息", c.text);
        click(w.cb_dc);
    }
    // Chosen records that are not reviewed (a null status neither) or belong to no unit.
    struct Record {
        const char* status;
        const char* owner;
    } refused[] = {{"2", "U001"}, {nullptr, "U001"}, {"3", ""}, {"3", nullptr}, {"3", "  "}};
    // One good record goes with one refused record each round, and the whole export must stop
    // rather than leave the bad one out. An owner of blanks counts as none.
    for (const auto& r : refused) {
        exec("DELETE FROM dfjlxx");
        storeAward("2024000001", "节水灌溉技术");
        storeAward("2024000002", "土壤微生物机理", r.status, r.owner);
        click(w.rb_3);
        w.sle_1.setText(out);
        ui.expectMessage("系统提示信息", "有未审核或未归属成果，不能导出！");
        click(w.cb_dc);
    }
    // rb_5 takes the marks off. The last refused record is still in the list, yet the message is
    // now about an empty choice, so only marked records are held to the review rule.
    click(w.rb_5);
    ui.expectMessage("提示信息", "没有记录被选择导出");
    click(w.cb_dc);
    EXPECT_FALSE(w.st_status.visible());
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk_dfjlxx"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc FROM dfjlxx"), std::vector<std::string>{"0"});
    EXPECT_TRUE(filesIn(out).empty());

    // The refused record left unchosen does not stop the export.
    rt::ui::runScript([&] { w.dw_1.setItem(1, "item_sjdc", rt::Value("1")); });
    // Makes sure that the row just marked is the good record, so that a change of sort order fails
    // here and not in the export.
    ASSERT_EQ(w.dw_1.getItemString(1, "item_4").toString(), "2024000001");
    ui.expectAnyMessage();
    click(w.cb_dc);
    EXPECT_EQ(rows("SELECT item_4 FROM dcqkk_dfjlxx"), std::vector<std::string>{"2024000001"});

    // The re-export page.
    exec("DELETE FROM dcqkk_dfjlxx");
    selectPage(w.tab_1, 2);
    EXPECT_EQ(w.ddlb_1.items(), std::vector<std::string>{"所有"});
    EXPECT_FALSE(w.p_1.enabled());
    ui.expectMessage("警告", "没有记录被导出过，不能进行二次导出！");
    click(w.cb_3);
    storeAward("2024000005", "新型温室");
    exec(
        "INSERT INTO dcqkk_dfjlxx (dcpc, nf, item_4, item_3, item_dqdm) VALUES ('1', '2024', '2024000005', "
        "'新型温室', 'AB1')");
    // Leaving the page and coming back makes it read the log again; it was last shown while the
    // log was empty.
    selectPage(w.tab_1, 1);
    selectPage(w.tab_1, 2);
    struct Page2 {
        const char* folder;
        const char* title;
        const char* text;
    } second[] = {
        {"", "警告", "请输入传输目录"},
        {"/没有这个目录", "警告", "非法路径"},
    };
    for (const auto& c : second) {
        w.sle_1_1.setText(c.folder);
        ui.expectMessage(c.title, c.text);
        click(w.cb_3);
    }
    // The batch list is left open on purpose, with a valid folder so that the folder checks pass
    // first. The next click on p_1 closes it, and rb_7 then clears the ticks for the last refusal.
    click(w.p_1);
    w.sle_1_1.setText(out);
    ui.expectMessage("警告", "请确认批次!");
    click(w.cb_3);
    click(w.p_1);
    click(w.rb_7);
    ui.expectMessage("系统提示信息", "没有记录被选择导出！！！");
    click(w.cb_3);
    EXPECT_FALSE(w.st_status_1.visible());
    // These three files come from the successful export on the first page; the refused re-exports
    // added none.
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"jlxxAB1.TXT", "jlxxAB1.zip", "jlxxzdxxAB1.TXT"}));
}

TEST_F(AwardExport, AFailureAfterTheFilesLeavesTheOlderFilesTheLogAndTheFlags) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    const std::string out = a.dir("aw");
    vorn::test::writeFile(out + "jlxxAB1.TXT", "older");
    // Inserts still work and only updates of dfjlxx fail, so the run breaks when it sets the
    // flags. The log rows of the same run must then be gone as well.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON dfjlxx BEGIN SELECT RAISE(ABORT, '拒绝写入'); END");
    auto& w = openAwards();
    exportAll(w, out);
    ASSERT_NE(ui.lastMessage(), nullptr);
    EXPECT_EQ(ui.lastMessage()->text.rfind("地方奖励信息导出失败！\n", 0), 0u) << ui.lastMessage()->text;
    EXPECT_NE(ui.lastMessage()->text.find("拒绝写入"), std::string::npos) << ui.lastMessage()->text;
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk_dfjlxx"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc FROM dfjlxx"), std::vector<std::string>{"0"});
    // Only the older file is there: neither the package nor the second text file of the failed run
    // remains.
    EXPECT_EQ(filesIn(out), std::vector<std::string>{"jlxxAB1.TXT"});
    EXPECT_EQ(readFile(out + "jlxxAB1.TXT"), "older");
    EXPECT_FALSE(w.st_status.visible());
    // The three records stay listed, so the person can try again.
    EXPECT_EQ(w.dw_1.rowCount(), 3);
}

// The folder on a file system of its own that is full, as a USB stick: the reason is the full
// disk, named for the person's file; the older files, the log and the flags stay.
TEST_F(AwardExport, AFullDiskIsTheReasonAndTheOlderFilesStay) {
    vorn::test::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    // Files larger than the room left.
    exec("UPDATE dfjlxx SET xmmc = hex(randomblob(20000)) WHERE item_4 = '2024000001'");
    // The older file has to be written before the disk is filled, or there might be no room for
    // it.
    vorn::test::writeFile(disk.path() + "jlxxAB1.TXT", "older");
    // The hex of 20000 random bytes is 40000 characters, and random data cannot be packed much
    // below 20000 bytes, so neither the text file nor the package fits.
    disk.fill(4096);
    auto& w = openAwards();
    exportAll(w, disk.path());
    ASSERT_NE(ui.lastMessage(), nullptr);
    expectFullDisk(ui.lastMessage()->text, "地方奖励信息导出失败！\n", disk.path(), "jlxxAB1.TXT");
    EXPECT_EQ(readFile(disk.path() + "jlxxAB1.TXT"), "older");
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk_dfjlxx"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc FROM dfjlxx"), std::vector<std::string>{"0"});
}

// A character that neither GBK nor GB18030 has stops the export before anything is written,
// naming the record and the field as the person knows it.
TEST_F(AwardExport, AValueNoEncodingHoldsNamesTheRecordAndTheField) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    // The three bytes ee 9e 8d are the UTF-8 form of U+E78D, the code the message must name. The
    // message also calls the column xmmc by its label, “项目名称”.
    exec("UPDATE dfjlxx SET xmmc = '农业\xee\x9e\x8d政策' WHERE item_4 = '2024000003'");
    const std::string out = a.dir("aw");
    auto& w = openAwards();
    exportAll(w, out);
    ASSERT_NE(ui.lastMessage(), nullptr);
    EXPECT_EQ(ui.lastMessage()->text,
              "地方奖励信息导出失败！\n登记号为 2024000003 的成果的“项目名称”中有 GBK 和 GB18030 "
              "编码都没有的字符（U+E78D），无法导出。请改正后再导出。");
    // The other two records could be encoded, but nothing of them is written either.
    EXPECT_TRUE(filesIn(out).empty());
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk_dfjlxx"), std::vector<std::string>{"0"});
    EXPECT_FALSE(w.st_status.visible());
}

TEST_F(AwardExport, TheFolderButtonTellsTheRuleOnEitherPage) {
    Installation a;
    storeAgency("AB1", "1");
    auto& w = openAwards();
    // Both pages have the same set of folder controls, so one loop covers them. The page must be
    // shown before its buttons are clicked.
    for (auto* f : {&w.folders1(), &w.folders2()}) {
        selectPage(w.tab_1, f == &w.folders1() ? 1 : 2);
        click(f->cb_1);
        // Picking the first drive enables the folder button and puts the root of that drive into
        // the page's folder field.
        rt::ui::runScript([&] { f->lb_2.userSelect(1); });
        EXPECT_TRUE(f->cb_2.enabled());
        EXPECT_EQ(f->sle_1.text(), w.driveRoot());
        ui.expectMessage("系统提示信息",
                         "文件目录要满足DOS的命令要求：不能有中文、空格、下划线等，长度不超过4个字符");
        click(f->cb_2);
    }
}

}  // namespace
}  // namespace exporttest
