// An agency's package loaded, checked for duplicates and stored: numbers, child keys, units,
// experts, owning units, conversions, patents and the renumbering request.
#include <gtest/gtest.h>

#include <map>

#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "tests/exchange/import_fixture.h"

namespace imp {
namespace {

using rt::Value;

class StoreTest : public ImportTest {
protected:
    void SetUp() override {
        registerAgency();
        // Units of the installation: one of the package's names, and the highest A01 code.
        exec("INSERT INTO unit (unitcode, unitlevel, item_9) VALUES ('A010003000', '1', '市农业科学研究所')");
        exec("INSERT INTO unit (unitcode, unitlevel, item_9) VALUES ('A010005000', '1', '省农业大学')");
        exec("INSERT INTO expert (unitcode, item_187, item_180) VALUES ('A010003000', 1, '旧专家')");
        // The renumbering prompt runs its pass.
        ui.onModal("w_jsxh_prompt", [](rt::ui::Window& w) {
            rt::ui::runScript([&] {
                if (w.isOpen()) w.control<rt::ui::CommandButton>("cb_js").clicked();
            });
        });
        path = writePackage("cgsbB02.zip", agencyPackage());
    }
    void loadAndCheck() {
        pickAndLoad(path);
        ui.expectMessage("提示信息", "请进行存储!!!");
        click(window().cb_pc);
    }
    std::string path;
};

TEST_F(StoreTest, TheLoadCountsTheKindsAndClearsTheFlags) {
    pickAndLoad(path);
    auto& w = window();
    EXPECT_EQ(w.sle_2.text(), "总共导入：3   其中：应用成果：1基础理论：1软科学：1");
    ASSERT_EQ(w.dw_1.rowCount(), 3);
    for (long i = 1; i <= 3; ++i) {
        EXPECT_EQ(w.dw_1.getItemString(i, "item_sjdc").toString(), "0");
        EXPECT_EQ(w.dw_1.getItemString(i, "item_sjdr").toString(), "0");
    }
    EXPECT_EQ(w.dw_3.rowCount(), 6);
    EXPECT_TRUE(w.ib_patents_loaded);
    EXPECT_TRUE(w.ib_awards_loaded);
    EXPECT_FALSE(w.cb_dr.enabled());
    EXPECT_FALSE(w.cb_1.enabled());
    EXPECT_TRUE(w.cb_pc.enabled());
    EXPECT_FALSE(w.cb_save.enabled());
    // Nothing of the package stays on disk, and nothing reached the database.
    EXPECT_EQ(w.stagingFolder(), "");
    EXPECT_EQ(rows("SELECT count(*) FROM vorn"), std::vector<std::string>{"0"});
}

// The duplicates can be removed only while a package is loaded and not yet stored.
TEST_F(StoreTest, DuplicateRemovalWaitsForALoadedPackage) {
    auto& w = window();
    EXPECT_FALSE(w.cb_pcsc.enabled());
    pickAndLoad(path);
    EXPECT_TRUE(w.cb_pcsc.enabled());
    ui.expectMessage("提示信息", "请进行存储!!!");
    click(w.cb_pcsc);
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT count(*) FROM vorn"), std::vector<std::string>{"3"});
    EXPECT_FALSE(w.cb_pcsc.enabled());
}

TEST_F(StoreTest, TheStoreNumbersRekeysRemapsAndConverts) {
    loadAndCheck();
    auto& w = window();
    ASSERT_TRUE(w.cb_save.enabled());
    click(w.cb_save);
    EXPECT_TRUE(ui.messages().size() >= 1);
    // Merged into the own agency: each record keeps its region code and is numbered under it.
    EXPECT_EQ(
        rows("SELECT item_4, item_dqdm, item_cglb, item_sjdr, outcomebelong FROM vorn ORDER BY item_4"),
        (std::vector<std::string>{"2024000001\tB02\t1\t1\tA010003000", "2024000002\tB02\t3\t1\tA010003010",
                                  "2024000003\tB02\t2\t1\tA010006000"}));
    EXPECT_EQ(rows("SELECT item_4, count(*) FROM cgwcr GROUP BY item_4 ORDER BY item_4"),
              (std::vector<std::string>{"2024000001\t2", "2024000002\t2", "2024000003\t2"}));
    EXPECT_EQ(rows("SELECT item_4, item_dqdm, patent_no FROM zlqk"),
              std::vector<std::string>{"2024000001\tB02\tZL202410001234.5"});
    EXPECT_EQ(rows("SELECT count(*) FROM cgwcdw WHERE item_4 LIKE '2024%'"), std::vector<std::string>{"3"});
    EXPECT_EQ(rows("SELECT count(*) FROM jdwyhmd"), std::vector<std::string>{"3"});
    EXPECT_EQ(rows("SELECT item_4 FROM hjqk"), std::vector<std::string>{"2024000001"});
    // Units: matched by name ("*"), numbered after A010005000, second level under its parent.
    EXPECT_EQ(rows("SELECT unitcode, item_9, unitcodenew, bz FROM unit ORDER BY unitcode"),
              (std::vector<std::string>{
                  "A010003000\t市农业科学研究所\tB020001000\t*", "A010003010\t市农科所植保室\tB020001010\t",
                  "A010005000\t省农业大学\t<null>\t<null>", "A010006000\t市科技信息研究所\tB020002000\t"}));
    // The matched unit's experts are the package's; the expert of an unknown unit is dropped.
    EXPECT_EQ(rows("SELECT unitcode, item_187, item_180 FROM expert ORDER BY unitcode, item_187"),
              (std::vector<std::string>{"A010003000\t1\t赵专家", "A010003000\t2\t钱专家"}));
    // Conversions and the patent summary of the first record.
    EXPECT_EQ(rows("SELECT item_124_1, item_161, hzzhfs, patent_type, item_51_1 FROM vorn WHERE item_4 = "
                   "'2024000001'"),
              std::vector<std::string>{"12\t7\t3;2;1;\t1;\t3"});
    // The renumbering pass ran and reset its request; the counters follow the records.
    EXPECT_EQ(rt::ini::profileString(folder->file("vorn11.INI"), "sjdr", "lauto", "?"), "0");
    EXPECT_EQ(rows("SELECT year, cglb, dqdm, item_4 FROM vorn_dmtj ORDER BY item_4"),
              (std::vector<std::string>{"2024\t1\tB02\t2024000001", "2024\t3\tB02\t2024000002",
                                        "2024\t2\tB02\t2024000003"}));
    EXPECT_FALSE(w.cb_save.enabled());
    EXPECT_TRUE(w.cb_1.enabled());
    EXPECT_EQ(w.dw_1.rowCount(), 3);
    EXPECT_EQ(w.dw_3.rowCount(), 0);
}

TEST_F(StoreTest, TheSamePackageAgainIsFoundRemovedOrReplaces) {
    loadAndCheck();
    click(window().cb_save);
    const auto stored = rows("SELECT item_4, item_3 FROM vorn ORDER BY item_4");

    // The step-by-step check stops at the first stored name (sorted by name).
    pickAndLoad(path);
    auto& w = window();
    click(w.cb_pc);
    ASSERT_TRUE(rt::ui::isValid("w_vorn_pc1"));
    // A bare name, passed whole.
    const auto* bare = std::any_cast<std::string>(&rt::ui::find("w_vorn_pc1")->powerObjectParm());
    std::string shown = bare ? *bare : "<not a bare name>";
    // 按成果名称 (the default) lists the stored records of the name.
    const std::map<std::string, std::string> units = {{"县域科技创新政策研究", "市科技信息研究所"},
                                                      {"稻瘟病菌致病机理研究", "市农业科学研究所"},
                                                      {"高产抗病小麦新品种选育", "市农业科学研究所"}};
    ASSERT_TRUE(units.count(shown)) << shown;
    const std::string first = shown;
    EXPECT_FALSE(w.cb_save.enabled());
    EXPECT_TRUE(w.cb_del.enabled());
    // 按名称和单位 lists those of the name and the unit.
    click(w.rb_xd);
    click(w.cb_pc);
    ASSERT_TRUE(rt::ui::isValid("w_vorn_pc1"));
    shown = rt::ui::find("w_vorn_pc1")->stringParm().toString();
    EXPECT_EQ(shown, first + ";" + units.at(first));
    EXPECT_FALSE(w.cb_save.enabled());

    // Removing the duplicates leaves nothing to store.
    ui.expectMessage("提示信息", "请进行存储!!!");
    click(w.cb_pcsc);
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    EXPECT_EQ(w.dw_3.rowCount(), 0);
    EXPECT_EQ(w.sle_2.text(), "编辑区记录数: 0");
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT item_4, item_3 FROM vorn ORDER BY item_4"), stored);

    // Replacing: the stored copies go, the package's are stored in their place.
    exec("UPDATE vorn SET item_14 = '旧的'");
    pickAndLoad(path);
    click(window().cb_tmfg);
    EXPECT_EQ(rows("SELECT count(*) FROM vorn"), std::vector<std::string>{"3"});
    EXPECT_EQ(rows("SELECT count(*) FROM vorn WHERE item_14 = '旧的'"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) FROM cgwcr"), std::vector<std::string>{"6"});
    EXPECT_EQ(rows("SELECT count(*) FROM zlqk"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace imp
