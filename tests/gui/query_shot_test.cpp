// A picture of the achievement query with twelve records of 2003 retrieved and filtered, for
// checking its look by eye. Runs only with VORN11_SCREENSHOT_DIR set.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <string>

#include "gui/qtui.h"
#include "maintenance/database.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

// Fills the table with records whose columns vary in different cycles, retrieves them in the query
// window, narrows them with a typed filter expression and pictures the result.
TEST(QueryShot, TwelveRecordsFiltered) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Schema};
    rt::db::Transaction& db = rt::app().sqlca;
    vorn::test::registerAs("440", "1", "广东省科学技术厅");
    const char* names[] = {"新型水稻育种技术", "城市交通规划研究", "量子点发光机理",   "高效节能永磁同步电机",
                           "区域经济发展战略", "纳米材料表面效应", "污水生物处理工艺", "科技政策评估方法",
                           "超导薄膜制备工艺", "智能电网调度系统", "农村金融服务研究", "蛋白质折叠理论"};
    const char* units[] = {"华南理工大学", "广东省农业科学院", "中山大学", "广东工业大学", "暨南大学"};
    // i starts at 1 because it also forms the number, 2003000001 to 2003000012; the arrays are
    // therefore read with i - 1 or a remainder.
    for (int i = 1; i <= 12; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "2003%06d", i);
        // For i = 4 the row gets names[3], units[4], the number 粤2003Y0014 (4 % 3 is 1, so Y),
        // item_cglb "1" (3 % 3 + 1) and item_sjdc "1", since 4 is divisible by 4.
        db.execute(
            "INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_120, item_cglb, item_sjdc) "
            "VALUES (?, '440', ?, ?, ?, ?, ?)",
            {rt::Value(number), rt::Value(names[i - 1]), rt::Value(units[i % 5]),
             rt::Value("粤2003" +
                       std::string(i % 3 == 1   ? "Y"
                                   : i % 3 == 2 ? "R"
                                                : "J") +
                       "00" + std::to_string(10 + i)),
             rt::Value(std::to_string((i - 1) % 3 + 1)), rt::Value(i % 4 == 0 ? "1" : "0")});
    }
    rt::app().registeredLevel = rt::Value("1");
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    rt::ui::runScript([] { rt::ui::open("w_query"); });
    QTest::qWait(300);
    auto* w = rt::ui::find<query::w_query>("w_query");
    ASSERT_TRUE(w);
    // Retrieval comes first, as a step of its own; the expression below then works on the rows it
    // brought.
    rt::ui::runScript([&] { w->cb_find->userClick(); });
    rt::ui::runScript([&] {
        // Records 1, 4, 7 and 10 match by item_cglb, and 2 and 11 by 研究 in the name, so six of the
        // twelve are meant to remain in the picture.
        w->mle_1.setText("item_cglb=\"1\" Or POS(item_3,\"研究\")>0");
        w->cb_query.userClick();
    });
    QTest::qWait(400);
    EXPECT_TRUE(ui.screenshot(*w, std::string(env) + "/query-w_query.png"));
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
}

}  // namespace
