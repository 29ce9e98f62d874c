// Packages that must change nothing: each refused with its message, the database byte for byte
// as it was, nothing left beside the package; and the packages that load although unusual.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "runtime/gbk.h"
#include "runtime/ui/registry.h"
#include "tests/exchange/import_fixture.h"

namespace imp {
namespace {

// One refused package and the stage at which it is refused. The file "truncated" is a marker, not
// a name: the test then builds the package itself and does not call members, which may therefore
// be null.
struct BadCase {
    const char* name;
    bool completingUnit;  // registered level "2"
    std::string file;
    std::function<Members()> members;
    bool loads;           // the pick succeeds and the load refuses
    std::string message;  // the whole text, or its first line when the reason follows
};

// Drops the member with exactly this name. A name that does not occur leaves the package complete,
// and the case would then test nothing.
Members without(const std::string& drop) {
    Members m = agencyPackage();
    std::erase_if(m, [&](const auto& e) { return e.first == drop; });
    return m;
}
Members shortVornLine() {
    Members m = agencyPackage();
    // The line added to the record member has only three fields. The records before it stay
    // intact, so the case shows that one short line refuses the whole package and is not just
    // skipped.
    m[0].second += vorn::test::gbkLines({"2024000010\tB02\t1"});
    return m;
}

class BadInputTest : public ImportTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInputTest, ChangesNothing) {
    const BadCase& c = GetParam();
    if (c.completingUnit)
        registerCompletingUnit();
    else
        registerAgency();
    // Taken after the registration, which itself writes to the database, and before the window is
    // opened.
    const std::string before = dbBytes();
    std::string path;
    if (c.file == "truncated") {
        path = writePackage("cgsbB02.zip", agencyPackage());
        const std::string bytes = vorn::test::readFile(path);
        // A ZIP archive keeps its directory at the end, so the first half cannot be opened. The
        // name remains a valid one, which lets the package pass the name check and fail at
        // unpacking.
        vorn::test::writeFile(path, bytes.substr(0, bytes.size() / 2));
    } else {
        path = writePackage(c.file, c.members());
    }
    auto& w = window();
    ui.expectFileOpen(path);
    // A package refused at the pick shows one message and leaves the load button disabled. One
    // refused at the load is first accepted, then asks about merging B02 into A01, answered with
    // 1, and only then reports the failure; the expectations are queued in that order.
    if (!c.loads) {
        ui.expectAnyMessage();
        click(w.cb_1);
        EXPECT_FALSE(w.cb_dr.enabled());
    } else {
        click(w.cb_1);
        ASSERT_TRUE(w.cb_dr.enabled());
        chooseOwnAgency();
        ui.expectMessage("系统提示信息", "是否将代码为B02机构的成果归并到省科技厅(代码为：A01)", 1);
        ui.expectAnyMessage();
        click(w.cb_dr);
        // After a failed load there is nothing to save, but another package can be picked.
        EXPECT_FALSE(w.cb_save.enabled());
        EXPECT_TRUE(w.cb_1.enabled());
    }
    ASSERT_NE(ui.lastMessage(), nullptr);
    const std::string shown = ui.lastMessage()->text;
    // Without a line break, find returns npos and substr yields the whole text, so this one
    // comparison serves both kinds of message.
    EXPECT_EQ(shown.substr(0, shown.find('\n')), c.message) << shown;
    if (shown.find('\n') != std::string::npos)
        EXPECT_GT(shown.size(), shown.find('\n') + 1) << "a reason follows";
    // Closing the connection first means the bytes compared are those the program finally leaves
    // on disk.
    rt::app().sqlca.disconnect();
    EXPECT_EQ(dbBytes(), before);
    // Nothing was written beside the package.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder->path()))
        names.push_back(e.path().filename());
    for (const auto& n : names) EXPECT_EQ(n.find(".TXT"), std::string::npos) << n;
    // This is where the member "../x" of the EscapingMember case would land if its path were
    // followed from the package's folder.
    EXPECT_FALSE(std::filesystem::exists(folder->path() + "../x"));
}

// The case names become part of the test names, so GoogleTest accepts only letters, digits and
// underscores in them.
INSTANTIATE_TEST_SUITE_P(
    Packages, BadInputTest,
    ::testing::Values(BadCase{"OtherName", false, "abcd123.zip", [] { return agencyPackage(); }, false,
                              "所选文件非上报文件，请重新选择！"},
                      BadCase{"CodedAtUnit", true, "cgsbB02.zip", [] { return agencyPackage(); }, false,
                              "成果完成单位只能导入名称为'cgsbqy.zip 或 cgsbqy.arj'的上报包！"},
                      BadCase{"Truncated", false, "truncated", nullptr, false, "文件未被成功解包！"},
                      BadCase{"EscapingMember", false, "cgsbB02.zip",
                              [] {
                                  // The package is otherwise complete, so only the path of the
                                  // added member can cause the refusal.
                                  Members m = agencyPackage();
                                  m.push_back({"../x", "escaped"});
                                  return m;
                              },
                              false, "文件未被成功解包！"},
                      BadCase{"NoPersons", false, "cgsbB02.zip", [] { return without("cgwcrB02.TXT"); }, true,
                              "数据导入失败：成果完成人表为空"},
                      BadCase{"ShortLine", false, "cgsbB02.zip", shortVornLine, true,
                              "数据导入失败：成果表为空"}),
    [](const auto& info) { return std::string(info.param.name); });

class UnusualPackageTest : public ImportTest {};

TEST_F(UnusualPackageTest, AUtf8MemberIsReadAsUtf8) {
    registerAgency();
    Members m = agencyPackage();
    // The record member as UTF-8 text.
    const std::string gbk = m[0].second;
    // Only the first member is converted and the others stay as they were, so the encoding has to
    // be recognised for each member separately.
    m[0].second = rt::gbk::fromGbk(gbk);
    pickAndLoad(writePackage("cgsbB02.zip", m));
    bool found = false;
    // All rows are searched, so the test does not depend on the order in which the records are
    // loaded.
    for (long i = 1; i <= window().dw_1.rowCount(); ++i)
        found = found || window().dw_1.getItemString(i, "item_3").toString() == "高产抗病小麦新品种选育";
    EXPECT_TRUE(found);
}

TEST_F(UnusualPackageTest, APackageWithoutPatentsMakesThemFromTheRecord) {
    registerAgency();
    Members m = agencyPackage(false);
    // The next statement replaces the first member by position, so its place is checked
    // beforehand.
    ASSERT_EQ(m[0].first, "vornB02.TXT");
    m[0].second = member("vorn", {{{"item_4", "2024000001"},
                                   {"item_dqdm", "B02"},
                                   {"item_cglb", "1"},
                                   {"item_3", "节水灌溉设备"},
                                   {"item_9", "市农业科学研究所"},
                                   {"item_51", "2"},
                                   {"item_52", "  一种滴灌装置 "},
                                   {"item_56", "ZL2024001"}}});
    // The persons are cut down to one row for the single record that is left. The member cannot be
    // dropped instead, since an empty persons table refuses the load.
    for (auto& e : m)
        if (e.first == "cgwcrB02.TXT")
            e.second = member("cgwcr", {{{"item_4", "2024000001"}, {"item_dqdm", "B02"}, {"item_187", "1"}}});
    pickAndLoad(writePackage("cgsbB02.zip", m));
    EXPECT_FALSE(window().ib_patents_loaded);
    ui.expectMessage("提示信息", "请进行存储!!!");
    click(window().cb_pc);
    // The handler has to be in place before the save is clicked; it closes the prompt without
    // entering anything.
    ui.onModal("w_jsxh_prompt", [](rt::ui::Window& w) { rt::ui::runScript([&] { w.closeWindow(); }); });
    // A patent row left under the number the record gets: the record's own follows it.
    ASSERT_EQ(rt::app().sqlca.execute("INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no) VALUES "
                                      "('2024000001', 'B02', 1, 'ZL-OLD')"),
              0);
    click(window().cb_save);
    // The old row keeps number 1 and the new one takes the next, 2. The patent is built from the
    // record: item_56 gives the number, item_52 the name with its edge blanks removed, and item_51
    // the patent_st "2".
    EXPECT_EQ(rows("SELECT item_4, item_no, patent_no, patent_name, patent_st FROM zlqk ORDER BY item_no"),
              (std::vector<std::string>{"2024000001\t1\tZL-OLD\t<null>\t<null>",
                                        "2024000001\t2\tZL2024001\t一种滴灌装置\t2"}));
    // The record does not keep the "2" it came with: item_51 is "1" after the save, and the former
    // value remains only in the patent row.
    EXPECT_EQ(rows("SELECT item_51, item_51_1, item_51_3 FROM vorn"), std::vector<std::string>{"1\t3\t1"});
}

}  // namespace
}  // namespace imp
