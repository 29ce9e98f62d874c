// A picture of the report-package import window holding a loaded package, for checking its look
// by eye. Runs only with VORN11_SCREENSHOT_DIR set.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <string>

#include "exchange/w_sjdr_copy.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "maintenance/schema.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

// Builds one tab-separated import line by walking the schema's columns for vorn, so each value
// lands at its column's position even if columns are added or reordered. A column not named below
// still yields an empty field; a renamed one would silently go out empty.
std::string vornLine(const std::string& item4, const std::string& kind, const std::string& name,
                     const std::string& unit) {
    std::string out;
    bool first = true;
    for (const auto& c : maintenance::findTable("vorn")->columns) {
        // The tab goes before each column but the first, whether or not a value follows, which
        // keeps empty fields in place.
        if (!first) out += '\t';
        first = false;
        if (c.name == "item_4") out += item4;
        if (c.name == "item_dqdm") out += "B02";
        if (c.name == "item_cglb") out += kind;
        if (c.name == "item_3") out += name;
        if (c.name == "item_9") out += unit;
        if (c.name == "outcomebelong") out += "B020001000";
        if (c.name == "item_sjdc") out += "0";
        if (c.name == "item_sjdr") out += "0";
    }
    return out + "\n";
}

TEST(ImportShot, ALoadedPackage) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    // Unset and empty both skip, before any window or folder is set up.
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Schema};
    const char* names[] = {"高产抗病小麦新品种选育", "稻瘟病菌致病机理研究",   "县域科技创新政策研究",
                           "设施蔬菜水肥一体化技术", "畜禽粪污资源化利用模式", "丘陵山区小型农机研制"};
    const char* units[] = {"市农业科学研究所", "市农业科学研究所", "市科技信息研究所",
                           "市蔬菜研究中心",   "市畜牧兽医站",     "市农机研究所"};
    // names, units and kinds are read with the same index, so the three arrays must stay equally
    // long.
    const char* kinds[] = {"1", "3", "2", "1", "1", "1"};
    std::string text;
    // Item numbers run from 2024000001 to 2024000006; the single appended digit keeps them the
    // same width.
    for (int i = 0; i < 6; ++i)
        text += vornLine("202400000" + std::to_string(i + 1), kinds[i], names[i], units[i]);
    const std::string file = folder.write("vorn.txt", text);

    gui::QtUi ui;
    rt::ui::setUi(&ui);
    rt::ui::runScript([] { rt::ui::open("w_sjdr_copy"); });
    auto* w = rt::ui::find<exchange::w_sjdr_copy>("w_sjdr_copy");
    ASSERT_TRUE(w);
    rt::ui::runScript([&] {
        w->rb_jg.setChecked(true);
        w->st_jgdm().setText("A01");
        w->st_jgmc().setText("省科技厅");
        w->sle_1.setText("/home/user/上报/cgsbB02.zip");
        // A failed ASSERT here leaves only the lambda: the test is marked failed, yet the code
        // after runScript still runs.
        ASSERT_EQ(w->dw_1.importFile(file), 6);
        // All rows share B02, so item_4 descending decides the order and 2024000006 comes first.
        w->dw_1.setSort("item_dqdm A, item_4 D");
        w->dw_1.sort();
        // Needs the rows already imported: four of kind 1, one of kind 2 and one of kind 3.
        w->sle_2.setText(exchange::kindCountLine(w->dw_1));
        w->sle_4.setText("当前记录: 1");
        w->cb_pc.setEnabled(true);
        w->cb_del.setEnabled(true);
        w->cb_tmfg.setEnabled(true);
        w->cb_upyear.setEnabled(true);
    });
    // Keeps the event loop running so pending layout and painting can finish before the picture is
    // taken.
    QTest::qWait(400);
    EXPECT_TRUE(ui.screenshot(*w, std::string(env) + "/exchange-w_sjdr_copy.png"));
    rt::ui::closeAll();
    // ui is a local object, so it is unregistered before it goes out of scope, and after the
    // windows are closed.
    rt::ui::setUi(nullptr);
}

// Both import windows with the progress texts that one command shows together: 排重删除 (the
// count and the deletion's), and 同名覆盖's store (the store's texts with the count).
TEST(ImportShot, TheProgressTexts) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Schema};
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    // One inner list per picture, pairing control names with texts. An empty text means the
    // control is shown with the text it already has.
    const std::vector<std::vector<std::pair<const char*, const char*>>> shown = {
        {{"st_3", "128"}, {"st_del2", "2048"}},
        {{"st_3", "128"}, {"sle_3", "正在存储成果完成人......"}, {"st_save", ""}}};
    for (const char* name : {"w_sjdr", "w_sjdr_copy"}) {
        rt::ui::runScript([&] { rt::ui::open(name); });
        // Looked up as the base Window, with controls fetched by name, so one loop body serves
        // both window types.
        rt::ui::Window* w = rt::ui::find<rt::ui::Window>(name);
        ASSERT_TRUE(w);
        for (std::size_t g = 0; g < shown.size(); ++g) {
            rt::ui::runScript([&] {
                // Both pictures use the same open window, so everything is hidden first; otherwise
                // st_del1 and st_del2 from the first would remain in the second.
                for (const char* c : {"st_cc", "st_3", "st_del1", "st_del2", "st_save", "sle_3"})
                    w->control<rt::ui::Control>(c).setVisible(false);
                w->control<rt::ui::Control>("st_cc").setVisible(true);
                if (g == 0) w->control<rt::ui::Control>("st_del1").setVisible(true);
                for (const auto& [c, text] : shown[g]) {
                    auto& control = w->control<rt::ui::Control>(c);
                    if (*text) control.setText(text);
                    control.setVisible(true);
                }
            });
            QTest::qWait(300);
            // The group index is counted from 1 in the name, giving for example
            // exchange-w_sjdr-progress1.png, so the four pictures don't overwrite each other.
            EXPECT_TRUE(ui.screenshot(
                *w, std::string(env) + "/exchange-" + name + "-progress" + std::to_string(g + 1) + ".png"));
        }
        rt::ui::runScript([&] { w->closeWindow(); });
    }
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
}

}  // namespace
