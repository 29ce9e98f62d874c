// Pictures of the export window: the first-export list of 20 records and the re-export page
// of two logged batches, for checking its look by eye. Runs only with VORN11_SCREENSHOT_DIR set.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <string>

#include "exchange/w_sjdc.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

// Fills a fresh schema with 26 records, opens the export window over a real Qt interface and saves
// one picture for each of its two pages. The rows go in before the window opens, and each step on
// the window runs as a script. The pictures themselves are compared with nothing: the test fails
// only if the window is not found or a screenshot reports failure.
TEST(ExportShot, BothPages) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Schema};
    rt::db::Transaction& db = rt::app().sqlca;
    rt::app().registeredLevel = rt::Value("1");
    vorn::test::registerAs("440", "1", "广东省科学技术厅");
    db.execute("INSERT INTO cdxx_zd (zddm, xxdm, xxmc, endlevel, xh) VALUES ('item_1', '1', '公开', 0, 1), "
               "('item_1', '2', '秘密', 0, 2), ('item_1', '3', '机密', 0, 3)");
    const char* names[] = {"高效节能永磁同步电机及其控制系统", "水稻抗病新品种选育",
                           "城市污水深度处理工艺研究", "新型锂电池正极材料制备技术", "海洋渔业资源评估方法"};
    const char* units[] = {"华南理工大学", "广东省农业科学院", "中山大学", "广东工业大学"};
    for (int i = 1; i <= 26; ++i) {
        char number[16];
        // Four digits of year and six of counter make ten characters, so the buffer holds them
        // with the closing null; 3 gives 2023000003 and 4 gives 2024000004.
        std::snprintf(number, sizeof number, "%d%06d", i % 3 ? 2024 : 2023, i);
        // The first five records use each name once; from the sixth on the counter is added, so
        // that no two records share a name.
        const std::string name = std::string(names[i % 5]) + (i > 5 ? "（" + std::to_string(i) + "）" : "");
        db.execute(
            "INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_120, item_1, item_cglb, item_sjdc) "
            "VALUES (?, '440', ?, ?, ?, ?, ?, ?)",
            {rt::Value(number), rt::Value(name), rt::Value(units[i % 4]),
             rt::Value("粤科鉴字〔2024〕" + std::to_string(100 + i) + "号"), rt::Value(i % 6 ? "1" : "3"),
             rt::Value(std::to_string(1 + i % 3)), rt::Value(i > 20 ? "1" : "0")});
        // Records 21 to 26, the ones marked 1 in item_sjdc above, are also logged: 21 to 23 in
        // batch 1 and 24 to 26 in batch 2.
        if (i > 20)
            db.execute(
                "INSERT INTO dcqkk (dcpc, nf, sj, item_4, item_3, item_dqdm, item_120, sfdc) VALUES "
                "(?, '2026', '2026-03-02', ?, ?, '440', ?, '0')",
                {rt::Value(i > 23 ? "2" : "1"), rt::Value(number), rt::Value(name),
                 rt::Value("粤科鉴字〔2024〕" + std::to_string(100 + i) + "号")});
    }
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    rt::ui::runScript([] { rt::ui::open("w_sjdc"); });
    auto* w = rt::ui::find<exchange::w_sjdc>("w_sjdc");
    ASSERT_TRUE(w);
    rt::ui::runScript([&] { w->rb_3.userClick(); });
    w->sle_1.setText("/home/user/上报");
    // The wait runs the event loop, so pending layout and painting can finish before the picture
    // is taken.
    QTest::qWait(400);
    EXPECT_TRUE(ui.screenshot(*w, std::string(env) + "/export-w_sjdc-1.png"));
    rt::ui::runScript([&] { w->tab_1.userSelect(2); });
    rt::ui::runScript([&] { w->p_1.userClick(); });
    QTest::qWait(400);
    EXPECT_TRUE(ui.screenshot(*w, std::string(env) + "/export-w_sjdc-2.png"));
    // The interface is a local of this test: the windows close while it is still set, and its
    // pointer is withdrawn before it is destroyed.
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
}

}  // namespace
