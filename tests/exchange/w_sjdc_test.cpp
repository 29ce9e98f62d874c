// The first export and the re-export of the export window: the package's members, names and
// text form, the export log and the reported flags, the refusals and a failed pack.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "exchange/export_batch.h"
#include "exchange/package_members.h"
#include "runtime/dw/datawindow.h"
#include "runtime/formats/member_text.h"
#include "tests/exchange/export_fixture.h"

namespace fs = std::filesystem;
using exchange::w_sjdc;

namespace exporttest {
namespace {

const std::string kAbstract = "第一行：研究背景\n第二行\t含制表符\r\n第三行";

// Lines of a GBK member without their CRLF; a line without CRLF fails.
std::vector<std::string> memberLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto end = bytes.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a line without CRLF";
        if (end == std::string::npos) break;
        lines.push_back(utf8(bytes.substr(at, end - at)));
        at = end + 2;
    }
    return lines;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> f;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    f.push_back(cur);
    return f;
}

int vornColumn(const std::string& name) {
    auto cols = exchange::memberColumns(exchange::kRecords);
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name == name) return static_cast<int>(i);
    return -1;
}

class FirstExport : public ExportTest {
protected:
    // Three records of kinds 1, 3 and 2; two name the same unit, one names another; a third
    // unit is named by no record.
    void storeThree() {
        storeUnit("U001", "北方农业研究院", 2);
        storeUnit("U002", "南方理工大学", 1);
        storeUnit("U003", "无关的研究所", 1);
        storeRecord(
            {"2024000001", "AB1", "1", "节水灌溉技术", "北方农业研究院", "1", kAbstract, "京2024-01"});
        storeRecord({"2023000002", "AB1", "3", "土壤微生物机理", "南方理工大学", "5", "摘要二", ""}, 1);
        storeRecord({"2024000003", "AB1", "2", "农业政策研究", "北方农业研究院", "1", "摘要三", ""}, 3);
    }
    // The ticked record keys of the log view.
    static std::vector<std::string> logKeys(w_sjdc& w) {
        std::vector<std::string> k;
        for (auto& key : w.batchPage().tickedKeys()) k.push_back(key.item4);
        return k;
    }
};

TEST_F(FirstExport, AgencyPackageHoldsTheEightCodedMembersAndLogsTheBatch) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    const std::string out = a.dir("上报");
    vorn::test::writeZip(out + "cgsbAB1.zip", {{"old.TXT", "old"}});
    auto& w = openExport();
    exportAll(w, out.substr(0, out.size() - 1));
    ASSERT_NE(ui.lastMessage(), nullptr);
    EXPECT_EQ(ui.lastMessage()->text,
              "科技成果数据导出成功！共导出 3 条成果（导出批次 1）。\n上报文件：" + out + "cgsbAB1.zip");
    EXPECT_EQ(w.sle_1.text(), out);

    const std::string zip = out + "cgsbAB1.zip";
    EXPECT_EQ(unzipNames(zip),
              (std::vector<std::string>{"vornAB1.TXT", "cgdwAB1.TXT", "cgwcrAB1.TXT", "jdmdAB1.TXT",
                                        "zlqkAB1.TXT", "hjqkAB1.TXT", "unitAB1.TXT", "expAB1.TXT"}));
    EXPECT_EQ(vorn::test::afterZipEnd(zip), "");
    EXPECT_EQ(filesIn(out), std::vector<std::string>{"cgsbAB1.zip"});  // no loose member, no work folder

    // Records in list order, flags written as "0", the multi-line abstract kept on its line.
    auto records = memberLines(unzipMember(zip, "vornAB1.TXT"));
    ASSERT_EQ(records.size(), 3u);
    std::vector<std::string> order;
    for (const auto& l : records) {
        auto f = fields(l);
        ASSERT_EQ(f.size(), exchange::memberColumns(exchange::kRecords).size());
        order.push_back(f[vornColumn("item_4")]);
        EXPECT_EQ(f[vornColumn("item_sjdc")], "0");
        EXPECT_EQ(f[vornColumn("item_sjdr")], "0");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"2023000002", "2024000001", "2024000003"}));
    EXPECT_EQ(rt::formats::decodeField(fields(records[1])[vornColumn("item_13_1")]), kAbstract);

    // Child rows grouped by record in list order; units named by a record, once; their experts.
    auto persons = memberLines(unzipMember(zip, "cgwcrAB1.TXT"));
    ASSERT_EQ(persons.size(), 6u);
    EXPECT_EQ(fields(persons[0])[0], "2023000002");
    EXPECT_EQ(fields(persons[1])[0], "2024000001");
    EXPECT_EQ(fields(persons[1])[3], "完成人1");
    auto units = memberLines(unzipMember(zip, "unitAB1.TXT"));
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(fields(units[0])[0], "U001");
    EXPECT_EQ(fields(units[1])[0], "U002");
    EXPECT_EQ(memberLines(unzipMember(zip, "expAB1.TXT")).size(), 3u);

    // The members read back exactly through the data object of the member.
    {
        fs::create_directories(out + "x");
        std::system(("cd '" + out + "x' && unzip -q '" + zip + "'").c_str());
        rt::dw::DataWindow back;
        back.setDefinition(
            rt::dw::DataObject::fromYaml(exchange::memberDataObjectYaml(exchange::kRecords), "vorn"));
        ASSERT_EQ(back.importFile(out + "x/vornAB1.TXT"), 3);
        EXPECT_EQ(back.getItemString(2, "item_13_1").toString(), kAbstract);
        EXPECT_EQ(back.getItemString(2, "item_120").toString(), "京2024-01");
        EXPECT_EQ(back.getItemDate(2, "item_121").toString(), rt::Value(rt::Date{2024, 3, 5}).toString());
    }

    const std::string year = exchange::exportYear();
    EXPECT_EQ(rows("SELECT dcpc, nf, item_4, item_3, item_dqdm, item_120 FROM dcqkk ORDER BY item_4"),
              (std::vector<std::string>{"1\t" + year + "\t2023000002\t土壤微生物机理\tAB1\t",
                                        "1\t" + year + "\t2024000001\t节水灌溉技术\tAB1\t京2024-01",
                                        "1\t" + year + "\t2024000003\t农业政策研究\tAB1\t"}));
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc FROM vorn"), std::vector<std::string>{"1"});
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    EXPECT_EQ(w.sle_5.text(), "工作区未导出科技成果条数: 0");
    EXPECT_FALSE(w.st_status.visible());
}

// A package into a new folder is the person's file as any program of theirs makes one; one put
// over an older package keeps that package's mode.
TEST_F(FirstExport, ThePackageHasThePersonsModeOrTheModeOfTheOneItReplaces) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    vorn::test::Umask mask(022);
    const std::string out = a.dir("out");
    exportAll(openExport(), out);
    EXPECT_EQ(vorn::test::modeOf(out + "cgsbAB1.zip"), 0644);
    rt::ui::closeAll();
    ::chmod((out + "cgsbAB1.zip").c_str(), 0640);
    exec("UPDATE vorn SET item_sjdc = '0'");
    exportAll(openExport(), out);
    EXPECT_EQ(vorn::test::modeOf(out + "cgsbAB1.zip"), 0640);
    EXPECT_EQ(vorn::test::afterZipEnd(out + "cgsbAB1.zip"), "");
}

// The folder on a file system of its own that is full, as a USB stick: the reason is the full
// disk, named for the package; the older package stands, the log and the flags are unchanged.
TEST_F(FirstExport, AFullDiskIsTheReasonAndTheOlderPackageStays) {
    vorn::test::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    // A package larger than the room left.
    exec("UPDATE vorn SET item_13_1 = hex(randomblob(20000)) WHERE item_4 = '2024000001'");
    vorn::test::writeZip(disk.path() + "cgsbAB1.zip", {{"old.TXT", "old"}});
    const std::string before = readFile(disk.path() + "cgsbAB1.zip");
    disk.fill(4096);
    exportAll(openExport(), disk.path());
    ASSERT_NE(ui.lastMessage(), nullptr);
    expectFullDisk(ui.lastMessage()->text, "科技成果数据导出失败！\n", disk.path(), "cgsbAB1.zip");
    EXPECT_NE(ui.lastMessage()->text.find(disk.path() + "cgsbAB1.zip"), std::string::npos);
    EXPECT_EQ(readFile(disk.path() + "cgsbAB1.zip"), before);
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc FROM vorn"), std::vector<std::string>{"0"});
}

// A character that neither GBK nor GB18030 has (a private-use code of GB18030's first edition)
// stops the export before anything is written, naming the record and the field as the person
// knows it.
TEST_F(FirstExport, AValueNoEncodingHoldsNamesTheRecordAndTheField) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    exec("UPDATE vorn SET item_3 = '节水\xee\x9e\x8d灌溉' WHERE item_4 = '2024000003'");
    const std::string out = a.dir("out");
    exportAll(openExport(), out);
    ASSERT_NE(ui.lastMessage(), nullptr);
    EXPECT_EQ(ui.lastMessage()->text,
              "科技成果数据导出失败！\n登记号为 2024000003 的成果的“成果名称”中有 GBK 和 GB18030 "
              "编码都没有的字符（U+E78D），无法导出。请改正后再导出。");
    EXPECT_TRUE(filesIn(out).empty());
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk"), std::vector<std::string>{"0"});
}

TEST_F(FirstExport, CompletingUnitWritesPlainNamesAndKeepsItsRecordsUnreported) {
    Installation a;
    storeAgency("AB1", "2");
    storeThree();
    const std::string out = a.dir("out");
    auto& w = openExport();
    EXPECT_FALSE(w.tabpage_2.visible());
    exportAll(w, out);
    EXPECT_EQ(unzipNames(out + "cgsbqy.zip"),
              (std::vector<std::string>{"vorn.TXT", "cgwcdw.TXT", "cgwcr.TXT", "jdwyhmd.TXT", "zlqk.TXT",
                                        "hjqk.TXT", "unit.TXT", "expert.TXT"}));
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk WHERE dcpc = '1'"), std::vector<std::string>{"3"});
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc FROM vorn"), std::vector<std::string>{"0"});
    ASSERT_EQ(w.dw_1.rowCount(), 3);
    for (long r = 1; r <= 3; ++r) EXPECT_EQ(w.dw_1.getItemString(r, "item_sjdc").toString(), "1");
    // A second run logs the same records in the next batch.
    ui.expectAnyMessage();
    click(w.cb_dc);
    EXPECT_EQ(rows("SELECT dcpc, count(*) FROM dcqkk GROUP BY dcpc ORDER BY dcpc"),
              (std::vector<std::string>{"1\t3", "2\t3"}));
}

TEST_F(FirstExport, AnUnrecordedExportWritesThePackageOnly) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    auto& w = openExport();
    click(w.rb_2);
    exportAll(w, a.dir("out"));
    EXPECT_TRUE(fs::exists(a.path() + "out/cgsbAB1.zip"));
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc FROM vorn"), std::vector<std::string>{"0"});
    EXPECT_EQ(w.dw_1.rowCount(), 3);
}

TEST_F(FirstExport, AFailedPackChangesNeitherTheLogNorTheFlags) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    auto& w = openExport();
    click(w.rb_3);
    w.sle_1.setText("/proc");  // a folder that lists but takes no file
    ui.expectAnyMessage();
    click(w.cb_dc);
    ASSERT_NE(ui.lastMessage(), nullptr);
    EXPECT_EQ(ui.lastMessage()->text.rfind("科技成果数据导出失败！\n", 0), 0u) << ui.lastMessage()->text;
    EXPECT_GT(ui.lastMessage()->text.size(), std::string("科技成果数据导出失败！\n").size());
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc FROM vorn"), std::vector<std::string>{"0"});
    EXPECT_FALSE(w.st_status.visible());
}

TEST_F(FirstExport, AFailedLogEntryRollsTheWholeRunBack) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    const std::string out = a.dir("out");
    vorn::test::writeZip(out + "cgsbAB1.zip", {{"old.TXT", "old"}});
    // The database refuses the log entry of the last record.
    exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON dcqkk WHEN NEW.item_4 = '2024000003' BEGIN "
        "SELECT RAISE(ABORT, '拒绝写入'); END");
    auto& w = openExport();
    exportAll(w, out);
    EXPECT_EQ(ui.lastMessage()->text.rfind("科技成果数据导出失败！\n导出日志 2024000003：", 0), 0u)
        << ui.lastMessage()->text;
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc FROM vorn"), std::vector<std::string>{"0"});
    EXPECT_EQ(unzipNames(out + "cgsbAB1.zip"), std::vector<std::string>{"old.TXT"});  // the old one stays
    EXPECT_EQ(filesIn(out), std::vector<std::string>{"cgsbAB1.zip"});
}

TEST_F(FirstExport, AFailedFlagUpdateShowsTheDatabasesReason) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON vorn BEGIN SELECT RAISE(ABORT, '拒绝写入'); END");
    auto& w = openExport();
    exportAll(w, a.dir("out"));
    ASSERT_NE(ui.lastMessage(), nullptr);
    EXPECT_EQ(ui.lastMessage()->text, "科技成果数据导出失败！\n拒绝写入");
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk"), std::vector<std::string>{"0"});
    EXPECT_TRUE(filesIn(a.path() + "out").empty());
}

TEST_F(FirstExport, APackageThatCannotBePutInPlaceLeavesTheLogAndTheFlags) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    const std::string out = a.dir("out");
    // A folder of the package's name, holding a file of the user's, stands in the way.
    std::filesystem::create_directories(out + "cgsbAB1.zip");
    std::ofstream(out + "cgsbAB1.zip/keep.txt") << "keep";
    auto& w = openExport();
    click(w.rb_3);
    w.sle_1.setText(out);
    ui.expectAnyMessage();
    click(w.cb_dc);
    ASSERT_NE(ui.lastMessage(), nullptr);
    const std::string& shown = ui.lastMessage()->text;
    EXPECT_EQ(shown.rfind("科技成果数据导出失败！\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("同名的文件夹已存在"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Is a directory"), std::string::npos) << shown;
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT DISTINCT item_sjdc FROM vorn"), std::vector<std::string>{"0"});
    EXPECT_TRUE(std::filesystem::exists(out + "cgsbAB1.zip/keep.txt"));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(out)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"cgsbAB1.zip"});
}

// The drive and folder lists, when shown, cover no control a person must reach.
TEST_F(FirstExport, TheFolderListsCoverNothingOnEitherPage) {
    Installation a;
    storeAgency("AB1", "1");
    auto& w = openExport();
    auto overlap = [](const rt::ui::Control& p, const rt::ui::Control& q) {
        return p.x() < q.x() + q.width() && q.x() < p.x() + p.width() && p.y() < q.y() + q.height() &&
               q.y() < p.y() + p.height();
    };
    for (auto* page : {&w.tabpage_1, &w.tabpage_2}) {
        const std::string suffix = page == &w.tabpage_1 ? "" : "_1";
        for (const char* list : {"lb_1", "lb_2"}) {
            const auto* l = w.findControl(list + suffix);
            ASSERT_NE(l, nullptr) << list << suffix;
            for (const auto& c : page->controls()) {
                if (c.get() == l || !c->visible() || c->kind() == rt::ui::ControlKind::GroupBox) continue;
                EXPECT_FALSE(overlap(*l, *c)) << list << suffix << " / " << c->name();
            }
        }
    }
}

TEST_F(FirstExport, RefusalsTouchNothing) {
    Installation a;
    storeAgency("AB1", "1");
    auto& w = openExport();
    struct Case {
        const char* folder;
        const char* title;
        const char* text;
    } cases[] = {
        {"", "系统提示信息", "请输入传输目录"},
        {"/没有这个目录", "系统提示信息", "非法路径"},
        {"/tmp", "系统提示信息", "无导出记录，不能进行导出操作！"},
    };
    for (const auto& c : cases) {
        w.sle_1.setText(c.folder);
        ui.expectMessage(c.title, c.text);
        click(w.cb_dc);
    }
    storeThree();
    click(w.rb_3);
    click(w.rb_5);
    w.sle_1.setText(a.path());
    ui.expectMessage("提示信息", "没有记录被选择导出");
    click(w.cb_dc);
    // A marked record of secrecy level 3: the question; Cancel writes nothing.
    exec("UPDATE vorn SET item_1 = '3' WHERE item_4 = '2024000003'");
    click(w.rb_3);
    ui.expectMessage("系统提示信息", "有涉密成果将被导出,是否继续？", 2, rt::ui::Icon::Question,
                     rt::ui::Buttons::OkCancel);
    click(w.cb_dc);
    EXPECT_EQ(w.classifiedExport(), "Y");
    EXPECT_EQ(rows("SELECT count(*) FROM dcqkk"), std::vector<std::string>{"0"});
    EXPECT_FALSE(fs::exists(a.path() + "cgsbAB1.zip"));
}

TEST_F(FirstExport, TheListShowsItsProgressAndHoldsTheExportButtonMeanwhile) {
    Installation a;
    storeAgency("AB1", "1");
    auto& w = openExport();
    click(w.rb_3);  // nothing to export: no count, no classified count
    EXPECT_EQ(w.sle_5.text(), "");
    storeThree();
    std::vector<std::string> seen;
    auto row = w.dw_1.retrieveRow;
    w.dw_1.retrieveRow = [&](long r) {
        int rc = row(r);
        seen.push_back(w.st_7.text() + (w.cb_dc.enabled() ? " enabled" : " disabled"));
        return rc;
    };
    click(w.rb_3);
    EXPECT_EQ(seen, (std::vector<std::string>{"正在工作: 1 disabled", "正在工作: 2 disabled",
                                              "正在工作: 3 disabled"}));
    EXPECT_TRUE(w.cb_dc.enabled());
    EXPECT_FALSE(w.st_7.visible());
    EXPECT_EQ(w.st_7.text(), "");
}

// The member views of the re-export page show their retrievals in st_9; copying rows into them
// shows nothing.
TEST_F(FirstExport, TheReexportMemberViewsShowTheirProgress) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    auto& w = openExport();
    struct Case {
        rt::ui::DataWindowControl& view;
        const char* atStart;  // st_9 held "旧" before
        const char* prefix;
    } cases[] = {
        {w.dw_5_1, "旧", "正在导出鉴定委员会人员数据: "},
        {w.dw_4_1, "", "正在导出成果完成人数据: "},
        {w.dw_3_1, "", "正在导出成果完成单位数据: "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        c.view.setDataObject("d_o_vorn");
        c.view.setTransObject(rt::app().sqlca);
        w.st_9.setText("旧");
        std::vector<std::string> seen;
        auto start = c.view.retrieveStart;
        c.view.retrieveStart = [&] {
            const int rc = start();
            seen.push_back(w.st_9.text() + (w.st_9.visible() ? " shown" : " hidden"));
            return rc;
        };
        auto row = c.view.retrieveRow;
        c.view.retrieveRow = [&](long r) {
            const int rc = row(r);
            seen.push_back(w.st_9.text());
            return rc;
        };
        EXPECT_EQ(c.view.retrieve(), 3);
        const std::string p = c.prefix;
        EXPECT_EQ(seen,
                  (std::vector<std::string>{std::string(c.atStart) + " shown", p + "1", p + "2", p + "3"}));
        EXPECT_FALSE(w.st_9.visible());
        EXPECT_EQ(w.st_9.text(), "");
        c.view.retrieveStart = start;
        c.view.retrieveRow = row;
        w.st_9.setText("旧");
        c.view.rowsCopy(1, 3, rt::dw::Buffer::Primary, c.view, 1, rt::dw::Buffer::Primary);
        EXPECT_EQ(w.st_9.text(), "旧");
    }
}

TEST_F(FirstExport, ScopeYearAndSecrecyChoicesMarkTheList) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    exec("UPDATE vorn SET item_1 = NULL WHERE item_4 = '2024000003'");
    auto& w = openExport();
    EXPECT_EQ(w.ddlb_year.items(), (std::vector<std::string>{"2023", "2024"}));
    click(w.rb_3);
    EXPECT_EQ(w.sle_5.text(), "工作区未导出成果数：3      其中涉密成果条数: 1");
    click(w.rb_6);  // levels 1 and 5 keep their marks, the record without a level loses it
    std::vector<std::string> marks;
    for (long r = 1; r <= w.dw_1.rowCount(); ++r)
        marks.push_back(w.dw_1.getItemString(r, "item_sjdc").toString());
    EXPECT_EQ(marks, (std::vector<std::string>{"1", "1", "0"}));
    click(w.rb_4);
    EXPECT_TRUE(w.ddlb_year.visible());
    pick(w.ddlb_year, "2024");
    EXPECT_EQ(w.dw_1.rowCount(), 2);
    EXPECT_EQ(w.sle_5.text(), "工作区未导出成果数：2");
    EXPECT_TRUE(w.cb_dc.enabled());
    EXPECT_FALSE(w.st_7.visible());
    // Sorting by name (in GBK order), descending.
    const int name = w.ddlb_sortcol.findItem("成果名称");
    ASSERT_GT(name, 0);
    click(w.rb_desc);
    pick(w.ddlb_sortcol, "成果名称");
    EXPECT_EQ(w.dw_1.getItemString(1, "item_3").toString(), "农业政策研究");
    click(w.rb_asc);
    EXPECT_EQ(w.dw_1.getItemString(1, "item_3").toString(), "节水灌溉技术");
}

class Reexport : public FirstExport {};

TEST_F(Reexport, TheNextRunTakesBatchTwoAndTheReexportChangesNothing) {
    Installation a;
    storeAgency("AB1", "1");
    storeThree();
    auto& w = openExport();
    exportAll(w, a.dir("one"));
    storeRecord({"2024000004", "AB1", "1", "新型温室", "南方理工大学", "1", "摘要四", ""});
    exportAll(w, a.dir("two"));
    EXPECT_EQ(rows("SELECT dcpc, count(*) FROM dcqkk GROUP BY dcpc ORDER BY dcpc"),
              (std::vector<std::string>{"1\t3", "2\t1"}));
    // The first record is logged in batch 2 as well: it goes once into the re-export.
    exec(
        "INSERT INTO dcqkk (dcpc, nf, item_4, item_3, item_dqdm, sfdc) VALUES ('2', ?, '2024000001', "
        "'节水灌溉技术', 'AB1', '0')",
        {rt::Value(exchange::exportYear())});
    exec(
        "INSERT INTO dcqkk (dcpc, nf, item_4, item_3, item_dqdm, sfdc) VALUES ('1', '2020', '2020000009', "
        "'旧成果', 'AB1', '0')");

    selectPage(w.tab_1, 2);
    EXPECT_EQ(w.sle_pc.text(), "2");  // the latest batch of the latest year
    EXPECT_EQ(w.lb_pc.items(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(w.dw_2.rowCount(), 2);
    EXPECT_EQ(w.sle_5.text(), "工作区已导出科技成果条数: 2");
    // Open the batch list, choose both batches, close it.
    click(w.p_1);
    EXPECT_TRUE(w.lb_pc.visible());
    w.sle_1_1.setText(a.dir("again"));
    ui.expectMessage("警告", "请确认批次!");
    click(w.cb_3);
    rt::ui::runScript([&] {
        w.lb_pc.userSelect(1);
        w.lb_pc.userSelect(2);
    });
    click(w.p_1);
    EXPECT_FALSE(w.lb_pc.visible());
    EXPECT_EQ(w.sle_pc.text(), "1;2");
    EXPECT_EQ(w.lb_3.items(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(w.dw_2.rowCount(), 5);
    EXPECT_EQ(logKeys(w).size(), 5u);
    // Ticks taken off come back when the page is shown again.
    rt::ui::runScript([&] { w.dw_2.setItem(1, "sfdc", rt::Value("0")); });
    selectPage(w.tab_1, 1);
    EXPECT_EQ(w.sle_5.text(), "工作区未导出科技成果条数: 0");
    selectPage(w.tab_1, 2);
    EXPECT_EQ(w.sle_pc.text(), "2");
    EXPECT_EQ(logKeys(w).size(), 2u);
    click(w.p_1);
    rt::ui::runScript([&] {
        w.lb_pc.userSelect(1);
        w.lb_pc.userSelect(2);
    });
    click(w.p_1);
    // nf shows the data year of the registration number.
    EXPECT_EQ(w.dw_2.getItemString(1, "nf").toString().size(), 4u);

    const auto before = rows("SELECT * FROM vorn ORDER BY item_4");
    const auto logBefore = rows("SELECT * FROM dcqkk ORDER BY dcpc, item_4");
    ui.expectAnyMessage();
    click(w.cb_3);
    EXPECT_EQ(ui.lastMessage()->text.rfind("科技成果数据二次导出成功！共导出 4 条成果。", 0), 0u)
        << ui.lastMessage()->text;
    const std::string zip = a.path() + "again/cgsbAB1.zip";
    EXPECT_EQ(memberLines(unzipMember(zip, "vornAB1.TXT")).size(), 4u);
    EXPECT_EQ(memberLines(unzipMember(zip, "cgwcrAB1.TXT")).size(), 8u);
    EXPECT_EQ(filesIn(a.path() + "again"), std::vector<std::string>{"cgsbAB1.zip"});
    EXPECT_EQ(rows("SELECT * FROM vorn ORDER BY item_4"), before);
    EXPECT_EQ(rows("SELECT * FROM dcqkk ORDER BY dcpc, item_4"), logBefore);

    // Cleared ticks: nothing chosen.
    click(w.rb_7);
    ui.expectMessage("系统提示信息", "没有记录被选择导出！！！");
    click(w.cb_3);
    // A year pick keeps the batch choice and shows the stored ticks.
    EXPECT_EQ(w.ddlb_1.items(), (std::vector<std::string>{exchange::exportYear(), "2020"}));
    pick(w.ddlb_1, "2020");
    EXPECT_EQ(w.lb_pc.items(), std::vector<std::string>{"1"});
    EXPECT_EQ(w.dw_2.rowCount(), 1);
    EXPECT_TRUE(w.ddlb_2.items().empty());
    EXPECT_TRUE(logKeys(w).empty());
}

TEST_F(Reexport, AnEmptyLogOffersAllAndRefuses) {
    Installation a;
    storeAgency("AB1", "1");
    auto& w = openExport();
    EXPECT_TRUE(w.tabpage_2.visible());
    selectPage(w.tab_1, 2);
    EXPECT_EQ(w.ddlb_1.items(), std::vector<std::string>{"所有"});
    EXPECT_EQ(w.ddlb_1.text(), "所有");
    EXPECT_EQ(w.ddlb_2.text(), "所有");
    EXPECT_FALSE(w.ddlb_1.enabled());
    EXPECT_FALSE(w.p_1.enabled());
    EXPECT_EQ(w.sle_5.text(), "工作区已导出科技成果条数: 0");
    ui.expectMessage("警告", "没有记录被导出过，不能进行二次导出！");
    click(w.cb_3);
    // A drive picked on the first page enables its own folder button only; the drive is shared.
    EXPECT_FALSE(w.folders2().cb_2.enabled());
    selectPage(w.tab_1, 1);
    click(w.folders1().cb_1);
    rt::ui::runScript([&] { w.folders1().lb_2.userSelect(1); });
    EXPECT_TRUE(w.folders1().cb_2.enabled());
    EXPECT_FALSE(w.folders2().cb_2.enabled());
    EXPECT_EQ(w.folders2().driveRoot(), w.folders1().driveRoot());
    // On the second page the folder button warns first, then lists the shared drive's folders.
    selectPage(w.tab_1, 2);
    click(w.folders2().cb_1);
    rt::ui::runScript([&] { w.folders2().lb_2.userSelect(1); });
    EXPECT_TRUE(w.folders2().cb_2.enabled());
    EXPECT_EQ(w.sle_1_1.text(), w.driveRoot());
    ui.expectMessage("系统提示信息",
                     "如果操作系统是windows98或更低版本的系统，文件目录最好不能有中文、空格、下划线等");
    click(w.folders2().cb_2);
}

}  // namespace
}  // namespace exporttest
