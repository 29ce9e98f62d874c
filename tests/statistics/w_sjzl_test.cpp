/*
 * Runs the data check and the counter recomputation through the w_sjzl window and compares what
 * they leave behind: the report file, the viewer window, messages and ini entries. The window
 * tests first store records, then open the window, pick a year where it matters, and click.
 * Expected messages are registered before the click that raises them. The last test needs neither
 * window nor database and calls the rules directly on a CheckedRecord.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "runtime/ini.h"
#include "statistics/w_show_shjg.h"
#include "statistics/w_sjzl.h"
#include "tests/statistics/upload_fixture.h"
#include "tests/support/files.h"

namespace uploadtest {
namespace {

using rt::Value;
using statistics::w_sjzl;

class CheckTest : public UploadTest {
protected:
    w_sjzl& window() { return open<w_sjzl>("w_sjzl"); }
    void pickYear(w_sjzl& w, const std::string& year) {
        rt::ui::runScript([&] { w.dw_yy.userEdit(1, "yyear", year); });
    }
    // Reads the file anew on each call, so a call after a second click sees the second report.
    std::string report() { return gbkFile(folder.file("vorncheck.txt")); }
};

// Opens each block of the report; lines end with CR and LF.
const std::string kRule = std::string(37, '=') + ">>>\r\n";

// Which sections a record lacks decides its findings; kinds 2, 3 and others share the wording.
TEST_F(CheckTest, ReportHoldsOneBlockPerIncompleteRecordInOrder) {
    record("2024000001", Value("1"), "完整的成果", "1", "地址", "2", "1", true);
    record("2024000002", Value("1"), "缺知识产权", "1", "地址", "2", "", true);
    // Kind 2 has no finding for a missing ip section, so this record must not appear in the
    // report, unlike the one before it with kind 1.
    record("2024000003", Value("2"), "软科学缺知识产权", "1", "地址", "2", "", true);
    record("2024000004", Value("3"), "缺立项", "1", "地址", "", "", true);
    // The null kind is reported under the same category name as kind 3.
    record("2024000005", Value(), "缺人员", "1", "地址", "2", "", false);
    record("2024000006", Value("1"), "全都没填", "", "", "", "", false);
    // Lacks every section but belongs to 2023, so the picked year must keep it out.
    record("2023000001", Value("1"), "上一年度", "", "", "", "", false);
    auto& w = window();
    pickYear(w, "2024");
    click(w.cb_check);
    EXPECT_EQ(report(),
              kRule + "  部门（地方）登记号：L2024000002\r\n  成果名称：缺知识产权\r\n"
                      "  成果第一完成单位：省农科院\r\n  成果类别：应用技术类成果\r\n"
                      "        知识产权、成果应用情况未填！\r\n" +
                  kRule +
                  "  部门（地方）登记号：L2024000004\r\n  成果名称：缺立项\r\n"
                  "  成果第一完成单位：省农科院\r\n  成果类别：基础理论类成果\r\n"
                  "        课题立项、评价情况未填！\r\n" +
                  kRule +
                  "  部门（地方）登记号：L2024000005\r\n  成果名称：缺人员\r\n"
                  "  成果第一完成单位：省农科院\r\n  成果类别：基础理论类成果\r\n"
                  "        成果完成人员名单未填！\r\n" +
                  kRule +
                  "  部门（地方）登记号：L2024000006\r\n  成果名称：全都没填\r\n"
                  "  成果第一完成单位：省农科院\r\n  成果类别：应用技术类成果\r\n"
                  "        成果概况未填！\r\n        第一完成单位情况未填！\r\n"
                  "        成果立项、评价情况未填！\r\n        知识产权、成果应用情况未填！\r\n"
                  "        成果完成人员名单未填！\r\n");
    // The viewer shows the report line by line while the check window is open.
    auto* viewer = rt::ui::find<statistics::w_show_shjg>("w_show_shjg");
    ASSERT_TRUE(viewer);
    // Four blocks of five heading lines (rule, number, name, unit, kind) make 20, and the findings
    // add 1, 1, 1 and 5: 28 rows.
    EXPECT_EQ(viewer->dw_1.rowCount(), 4 * 5 + 1 + 1 + 1 + 5);
    EXPECT_EQ(viewer->dw_1.describe("line_t.text"), "数据检测结果");
    // Row 1 is the rule, so the first record number stands in row 2.
    EXPECT_EQ(viewer->dw_1.getItemString(2, 1).toString(), "  部门（地方）登记号：L2024000002");
    EXPECT_EQ(w.st_1.text(), "");
}

// Only the record's own first completing person (the lowest order number, of its region) counts:
// a blank first one is no list however many follow, and another region's persons are not its own.
TEST_F(CheckTest, TheFirstPersonOfTheRecordItselfDecidesThePersonsFinding) {
    record("2024000001", Value("1"), "首位空白", "1", "地址", "2", "1", false);
    // The blank person has order number 1 but is inserted second, so going by insertion order
    // would find a filled name and miss the finding.
    exec(
        "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES ('2024000001', 'A01', 2, '李四'), "
        "('2024000001', 'A01', 1, '  '), ('2024000001', 'A01', 3, '王五')");
    record("2024000002", Value("1"), "第二位空白", "1", "地址", "2", "1", false);
    // Order numbers need not start at 1: here 7 is the lowest and has a name, so the null name at
    // 9 doesn't matter and the record stays out of the report.
    exec(
        "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES ('2024000002', 'A01', 7, '赵六'), "
        "('2024000002', 'A01', 9, NULL)");
    record("2024000003", Value("1"), "别的地区有人员", "1", "地址", "2", "1", false);
    exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES ('2024000003', 'B02', 1, '钱七')");
    auto& w = window();
    pickYear(w, "2024");
    click(w.cb_check);
    EXPECT_EQ(report(), kRule +
                            "  部门（地方）登记号：L2024000001\r\n  成果名称：首位空白\r\n"
                            "  成果第一完成单位：省农科院\r\n  成果类别：应用技术类成果\r\n"
                            "        成果完成人员名单未填！\r\n" +
                            kRule +
                            "  部门（地方）登记号：L2024000003\r\n  成果名称：别的地区有人员\r\n"
                            "  成果第一完成单位：省农科院\r\n  成果类别：应用技术类成果\r\n"
                            "        成果完成人员名单未填！\r\n");
}

TEST_F(CheckTest, NoYearChecksEveryYearAndACleanYearPasses) {
    record("2023000001", Value("1"), "上一年度", "1", "地址", "2", "", true);
    record("2024000001", Value("1"), "完整的成果", "1", "地址", "2", "1", true);
    // An earlier report must not survive a passing check, or its findings would seem to be
    // current.
    folder.write("vorncheck.txt", "旧的报告\r\n");
    auto& w = window();
    pickYear(w, "2024");
    ui.expectMessage("", "检测通过! 没有丢失必填的表。");
    click(w.cb_check);
    EXPECT_EQ(report(), "");
    EXPECT_FALSE(rt::ui::find("w_show_shjg"));

    // With the year cleared, the 2023 record counts too, and its missing ip section gives the
    // finding.
    pickYear(w, "");
    click(w.cb_check);
    EXPECT_NE(report().find("上一年度"), std::string::npos);
    EXPECT_TRUE(rt::ui::find("w_show_shjg"));
}

// A report that cannot be written is a failure: no viewer, no "passed".
TEST_F(CheckTest, UnwritableReportIsAFailure) {
    record("2024000001", Value("1"), "全都没填", "", "", "", "", false);
    // A directory under the report's name can't be opened for writing, even by root, whom plain
    // file permissions wouldn't stop.
    std::filesystem::create_directory(folder.file("vorncheck.txt"));
    auto& w = window();
    ui.expectAnyMessage();
    click(w.cb_check);
    ASSERT_TRUE(ui.lastMessage());
    // Only the beginning is compared, since the text after the line break isn't fixed here.
    EXPECT_EQ(ui.lastMessage()->text.rfind("数据检测失败！\n", 0), 0u) << ui.lastMessage()->text;
    EXPECT_FALSE(rt::ui::find("w_show_shjg"));
    EXPECT_EQ(w.st_1.text(), "");
}

// Another account's pipe or link under the report's name is refused at once: the viewer, opened
// as the check opens it, says why and shows nothing of it.
TEST_F(CheckTest, AReportThatIsAPipeOrALinkIsRefusedAtOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second account";
    vorn::test::TempDir elsewhere;
    const std::string theirs = elsewhere.path() + "their.txt";
    // Two lines to be read if the link were followed; the expected "0 rows" shows that they
    // weren't.
    vorn::test::writeFile(theirs, vorn::test::gbkLines({"另一个账户的文件", "第二行"}));
    ASSERT_EQ(::chown(theirs.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
    const std::string path = folder.file("vorncheck.txt");
    // For each case: the label for the trace, the step that puts the object under the report's
    // name, and the end of the expected message.
    const struct {
        const char* what;
        std::function<bool()> make;
        const char* said;
    } cases[] = {
        {"a pipe",
         [&] {
             return ::mkfifo(path.c_str(), 0666) == 0 &&
                    ::lchown(path.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid) == 0;
         },
         "是一个命名管道（FIFO），不是普通文件"},
        {"a link",
         [&] {
             // lchown changes the owner of the link itself, where chown would follow it to the
             // target.
             return ::symlink(theirs.c_str(), path.c_str()) == 0 &&
                    ::lchown(path.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid) == 0;
         },
         "是一个链接，不是普通文件"},
    };
    window();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes room for the next case. It removes a link and not its target, and a missing file
        // is no error.
        std::filesystem::remove(path);
        ASSERT_TRUE(c.make());
        // Opening a pipe for reading normally waits for a writer, so a viewer that did so would
        // hang. The outcome comes back as one string holding the row count, a note if opening took
        // a second or more, and the message, so the single comparison below covers all three.
        const std::string answer = vorn::test::inChild(
            [&] {
                ui.expectAnyMessage();
                // The steady clock isn't moved by changes to the system time.
                const auto began = std::chrono::steady_clock::now();
                auto* viewer = dynamic_cast<statistics::w_show_shjg*>(rt::ui::open("w_show_shjg"));
                const auto took = std::chrono::steady_clock::now() - began;
                if (!viewer) return std::string("no viewer");
                const std::string said = ui.lastMessage() ? ui.lastMessage()->text : "nothing said";
                return std::to_string(viewer->dw_1.rowCount()) + " rows" +
                       (took < std::chrono::seconds(1) ? "" : " after a second") + "; " + said;
            },
            10000);
        EXPECT_EQ(answer, "0 rows; 无法打开文件 " + path + "：" + c.said);
    }
}

// dw_yy holds a single row for the choice; the years on offer are the rows of its child, one for
// each of the two years stored.
TEST_F(CheckTest, YearListOffersTheDataYears) {
    record("2023000001", Value("1"), "甲", "1", "地址", "2", "", true);
    record("2024000001", Value("1"), "乙", "1", "地址", "2", "", true);
    auto& w = window();
    EXPECT_EQ(w.dw_yy.rowCount(), 1);
    rt::dw::DataWindow* years = w.dw_yy.getChild("yyear");
    ASSERT_TRUE(years);
    EXPECT_EQ(years->rowCount(), 2);
}

// The recomputation runs through the prompt at once and resets the request; a failed pass keeps
// the request and says nothing of success.
TEST_F(CheckTest, RecomputationOfTheCounters) {
    // Both records share year, kind and region, so they give one counter row. Its xh is 2 although
    // the higher number ends in 7, and item_4 holds that higher number.
    record("2024000001", Value("1"), "甲", "1", "地址", "2", "", true);
    record("2024000007", Value("1"), "乙", "1", "地址", "2", "", true);
    auto& w = window();
    ui.expectMessage("", "数据整理完成！");
    click(w.cb_jsxh);
    EXPECT_EQ(rows("SELECT year, cglb, dqdm, xh, item_4 FROM vorn_dmtj"),
              (std::vector<std::string>{"2024\t1\tA01\t2\t2024000007"}));
    // The "?" is the default, returned if the entry is missing, so "0" proves that it was written.
    EXPECT_EQ(rt::ini::profileString(folder.file("vorn11.INI"), "sjdr", "lauto", "?"), "0");

    // Without its table the second pass must fail. The entry was "0" after the first pass, so the
    // "1" found below was set by the second click.
    exec("DROP TABLE vorn_dmtj");
    ui.expectAnyMessage();
    click(w.cb_jsxh);
    EXPECT_EQ(ui.messages().back().title, "系统信息");
    EXPECT_EQ(rt::ini::profileString(folder.file("vorn11.INI"), "sjdr", "lauto", "?"), "1");
}

TEST(CheckFindings, KindDecidesTheRules) {
    // An empty string stands for a section left unentered. The cases show that only kind 1 needs
    // the ip section, and that it words the project finding differently from kinds 2 and 9.
    struct Case {
        const char* kind;  // nullptr: null
        const char *overview, *unit, *project, *ip;
        bool persons;
        std::vector<std::string> findings;
    } cases[] = {
        {"1", "1", "1", "1", "1", true, {}},
        {"2", "1", "1", "1", "", true, {}},
        {"1", "1", "1", "1", "", true, {"        知识产权、成果应用情况未填！"}},
        {"1", "1", "1", "", "1", true, {"        成果立项、评价情况未填！"}},
        {"2", "1", "1", "", "1", true, {"        课题立项、评价情况未填！"}},
        {"9", "1", "1", "", "", true, {"        课题立项、评价情况未填！"}},
        {nullptr, "", "1", "1", "", true, {"        成果概况未填！"}},
        {"3", "1", "", "1", "", false, {"        第一完成单位情况未填！", "        成果完成人员名单未填！"}},
    };
    for (const Case& c : cases) {
        statistics::CheckedRecord r;
        r.kind = c.kind ? Value(c.kind) : Value();
        r.overview = c.overview;
        r.firstUnitSection = c.unit;
        r.project = c.project;
        r.ip = c.ip;
        r.hasPersons = c.persons;
        EXPECT_EQ(statistics::checkFindings(r), c.findings) << (c.kind ? c.kind : "null");
        const auto block = statistics::checkBlock(r);
        // A record without findings gives no block at all, not even the heading. Otherwise the
        // five heading lines come first: the last case, with two findings, gives seven.
        if (c.findings.empty()) EXPECT_TRUE(block.empty());
        else EXPECT_EQ(block.size(), 5 + c.findings.size());
    }
}

}  // namespace
}  // namespace uploadtest
