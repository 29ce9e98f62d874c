// The store at a completing unit and into another agency, removing a loaded record, the search
// and the year change.
#include <gtest/gtest.h>

#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "tests/exchange/import_fixture.h"

namespace imp {
namespace {

using rt::Value;

// A completing unit's package: the agency package under plain member names.
Members plainPackage() {
    Members m = agencyPackage();
    const std::map<std::string, std::string> plain = {
        {"vornB02.TXT", "vorn.TXT"},    {"cgdwB02.TXT", "cgwcdw.TXT"}, {"cgwcrB02.TXT", "cgwcr.TXT"},
        {"jdmdB02.TXT", "jdwyhmd.TXT"}, {"zlqkB02.TXT", "zlqk.TXT"},   {"hjqkB02.TXT", "hjqk.TXT"},
        {"unitB02.TXT", "unit.TXT"},    {"expB02.TXT", "expert.TXT"}};
    for (auto& e : m) e.first = plain.at(e.first);
    return m;
}

class VariantsTest : public ImportTest {
protected:
    void check() {
        ui.expectMessage("提示信息", "请进行存储!!!");
        click(window().cb_pc);
    }
};

// The progress texts of both import windows lie inside the window, apart from every control
// shown there and from the texts shown with them.
TEST_F(ImportTest, ProgressTextsCoverNothing) {
    registerAgency();
    auto overlap = [](const rt::ui::Control& a, const rt::ui::Control& b) {
        return a.x() < b.x() + b.width() && b.x() < a.x() + a.width() && a.y() < b.y() + b.height() &&
               b.y() < a.y() + a.height();
    };
    // What one command shows together: 排重删除 the count with the deletion's, 存储 (同名覆盖
    // too) the store's texts with the count.
    const std::vector<std::vector<const char*>> together = {
        {"st_cc", "st_3", "st_del1", "st_del2"}, {"st_save", "sle_3", "st_cc", "st_3"}, {"st_ss"}};
    for (const char* name : {"w_sjdr_copy", "w_sjdr"}) {
        SCOPED_TRACE(name);
        auto& w = vorn::test::openWindow<rt::ui::Window>(name);
        std::vector<const rt::ui::Control*> shown;
        for (const auto& c : w.controls())
            if (c->visible() && c->kind() != rt::ui::ControlKind::GroupBox) shown.push_back(c.get());
        for (const auto& group : together)
            for (const char* a : group) {
                const rt::ui::Control& p = w.control<rt::ui::Control>(a);
                EXPECT_FALSE(p.visible()) << a;
                EXPECT_TRUE(p.x() >= 0 && p.y() >= 0 && p.x() + p.width() <= w.width() &&
                            p.y() + p.height() <= w.height())
                    << a;
                for (const rt::ui::Control* c : shown)
                    EXPECT_FALSE(overlap(p, *c)) << a << " / " << c->name();
                for (const char* b : group)
                    if (std::string(a) < b)
                        EXPECT_FALSE(overlap(p, w.control<rt::ui::Control>(b))) << a << " / " << b;
            }
        w.closeWindow();
    }
}

TEST_F(VariantsTest, ACompletingUnitStoresUnderADot) {
    registerCompletingUnit();
    auto& w = window();
    ui.expectFileOpen(writePackage("CGSBQY.ZIP", plainPackage()));
    click(w.cb_1);
    EXPECT_EQ(w.is_import_mode, "wcdw");
    ui.expectMessage("提示信息", "数据导入成功!请排重后，再进行存储!!!");
    click(w.cb_dr);
    check();
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT item_4, item_dqdm, outcomebelong FROM vorn ORDER BY item_4"),
              (std::vector<std::string>{"2024000001\t.\tU010001000", "2024000002\t.\tU010001010",
                                        "2024000003\t.\tU010002000"}));
    EXPECT_EQ(rows("SELECT DISTINCT item_dqdm FROM cgwcr"), std::vector<std::string>{"."});
    // Owners take the own code as prefix; no unit phase at a completing unit.
    EXPECT_EQ(rows("SELECT count(*) FROM unit"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) FROM expert"), std::vector<std::string>{"0"});
}

TEST_F(VariantsTest, AnotherAgencyAsTargetTakesTheOwnPrefix) {
    registerAgency();
    exec("INSERT INTO vorn (item_4, item_dqdm, item_3) VALUES ('2024000004', 'B02', '已有成果')");
    auto& w = window();
    ui.expectFileOpen(writePackage("cgsbB02.zip", agencyPackage()));
    click(w.cb_1);
    // The chooser preselects the package's agency; no merge question follows.
    ui.expectModal("w_jgxz", [](rt::ui::Window& chooser) {
        rt::ui::runScript([&] { chooser.control<rt::ui::CommandButton>("cb_1").userClick(); });
    });
    ui.expectMessage("提示信息", "数据导入成功!请排重后，再进行存储!!!");
    click(w.cb_dr);
    EXPECT_EQ(w.st_jgdm().text(), "B02");
    check();
    click(w.cb_save);
    // Numbered after the stored record of the region; units and owners under the own prefix.
    EXPECT_EQ(rows("SELECT item_4, outcomebelong FROM vorn WHERE item_3 <> '已有成果' ORDER BY item_4"),
              (std::vector<std::string>{"2024000005\tA010001000", "2024000006\tA010001010",
                                        "2024000007\tA010002000"}));
    EXPECT_EQ(rows("SELECT unitcode FROM unit ORDER BY unitcode"),
              (std::vector<std::string>{"A010001000", "A010001010", "A010002000"}));
    EXPECT_EQ(rows("SELECT unitcode FROM expert ORDER BY unitcode"),
              (std::vector<std::string>{"A010001000", "A010001000", "A019999000"}));
}

TEST_F(VariantsTest, RemovingALoadedRecordTakesItsChildRows) {
    registerAgency();
    pickAndLoad(writePackage("cgsbB02.zip", agencyPackage()));
    auto& w = window();
    const long row = w.dw_1.find("item_4 = '2024000007'", 1, w.dw_1.rowCount());
    ASSERT_GT(row, 0);
    w.dw_1.setRow(row);
    ui.expectMessage("提示信息", "是否真的删除成果 '高产抗病小麦新品种选育' 吗？", 2);
    click(w.cb_del);
    EXPECT_EQ(w.dw_1.rowCount(), 3);
    ui.expectMessage("提示信息", "是否真的删除成果 '高产抗病小麦新品种选育' 吗？", 1);
    click(w.cb_del);
    EXPECT_EQ(w.dw_1.rowCount(), 2);
    EXPECT_EQ(w.sle_2.text(), "编辑区记录数: 2");
    EXPECT_EQ(w.dw_3.rowCount(), 4);
    EXPECT_EQ(w.dw_5.rowCount(), 0);
    EXPECT_EQ(w.dw_6.rowCount(), 0);
    EXPECT_TRUE(w.cb_pc.enabled());
}

TEST_F(VariantsTest, TheSearchBindsTheTextAndChecksTheColumn) {
    registerAgency();
    exec(
        "INSERT INTO vorn (item_4, item_dqdm, item_3, item_9) VALUES ('2023000001', 'A01', '农民''s 小麦', "
        "'甲')");
    exec("INSERT INTO vorn (item_4, item_dqdm, item_3, item_9) VALUES ('2023000002', 'A01', '水稻', '乙')");
    auto& w = window();
    EXPECT_EQ(w.ddlb_pccol.totalItems(), w.dw_sort.columnCount());
    ui.expectMessage("系统提示信息", "请输入搜索内容");
    click(w.cb_3);
    w.sle_ss.setText(" 's 小 ");
    click(w.cb_3);
    auto* list = rt::ui::find("w_vorn_pc");
    ASSERT_NE(list, nullptr);
    auto& dw = list->control<rt::ui::DataWindowControl>("dw_1");
    ASSERT_EQ(dw.rowCount(), 1);
    EXPECT_EQ(dw.getItemString(1, "item_4").toString(), "2023000001");
    // A column that the record table does not have finds nothing.
    w.ddlb_pccol.setText("名称/item_3 = item_3 OR 1");
    ui.expectMessage("系统提示信息", "没有满足条件的成果");
    click(w.cb_3);
    EXPECT_EQ(rt::ui::find("w_vorn_pc"), nullptr);
}

// The search's column chooser names every field as the forms caption it, never by its column.
TEST_F(VariantsTest, TheColumnChooserNamesEachFieldByItsCaption) {
    registerAgency();
    auto& w = window();
    ASSERT_GT(w.ddlb_pccol.totalItems(), 0);
    for (const std::string& item : w.ddlb_pccol.items()) {
        const std::string caption = rt::str::trim(item.substr(0, item.find('/')));
        const std::string column = item.substr(item.find('/') + 1);
        EXPECT_FALSE(rt::gbk::isAscii(caption)) << item;
        EXPECT_NE(caption, column) << item;
    }
}

TEST_F(VariantsTest, TheYearChangeRenumbersTheRecordAndItsChildRows) {
    registerAgency();
    pickAndLoad(writePackage("cgsbB02.zip", agencyPackage()));
    auto& w = window();
    const long row = w.dw_1.find("item_4 = '2024000008'", 1, w.dw_1.rowCount());
    ASSERT_GT(row, 0);
    w.dw_1.setRow(row);
    // The dialog shows the record's year; the year typed is 2023.
    std::string shown;
    ui.expectModal("w_sjdr_upyear", [&shown](rt::ui::Window& d) {
        shown = d.control<rt::ui::StaticText>("st_dispcuryear").text();
        rt::ui::runScript([&] {
            d.control<rt::ui::SingleLineEdit>("sle_year").setText("2023");
            d.control<rt::ui::CommandButton>("cb_1").userClick();
        });
    });
    ui.expectMessage("系统提示信息", "是否将成果'稻瘟病菌致病机理研究'的年份更改为2023", 1);
    ui.expectMessage("系统提示信息", "数据年份更改完毕!");
    click(w.cb_upyear);
    EXPECT_NE(shown.find("2024"), std::string::npos) << shown;
    EXPECT_EQ(w.dw_1.find("item_4 = '2023000001'", 1, w.dw_1.rowCount()) > 0, true);
    EXPECT_EQ(w.dw_3.find("item_4 = '2023000001'", 1, w.dw_3.rowCount()) > 0, true);
    EXPECT_EQ(w.dw_3.find("item_4 = '2024000008'", 1, w.dw_3.rowCount()), 0);
    // Stored in the year it was moved to.
    ui.expectMessage("提示信息", "请进行存储!!!");
    click(w.cb_pc);
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT item_4, item_3 FROM vorn WHERE item_4 LIKE '2023%'"),
              std::vector<std::string>{"2023000001\t稻瘟病菌致病机理研究"});
    EXPECT_EQ(rows("SELECT count(*) FROM cgwcr WHERE item_4 = '2023000001'"), std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace imp
