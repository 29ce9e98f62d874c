// Pictures of the record workspace listing 30 records, and after the third moved to another data
// year, for checking their look by eye. Runs only with VORN11_SCREENSHOT_DIR set.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "common/w_lr_year.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "records/w_sjcl.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

// Besides taking the two pictures, this asserts what the move does to the list, through the row
// count and the position text.
TEST(WorkspaceShot, ThirtyRecords) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Schema};
    rt::db::Transaction& db = rt::app().sqlca;
    vorn::test::registerAs("440", "1", "广东省科学技术厅");
    const char* names[] = {
        "高效节能永磁同步电机及其控制系统", "水稻抗病新品种选育",   "城市污水深度处理工艺研究",
        "新型锂电池正极材料制备技术",       "海洋渔业资源评估方法", "智能电网故障诊断系统"};
    const char* units[] = {"华南理工大学", "广东省农业科学院", "中山大学", "广东工业大学", "暨南大学"};
    for (int i = 1; i <= 30; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "2024%06d", i);
        // For i = 7 this stores number 2024000007, names[1] with the suffix （7）, units[2],
        // 粤科鉴字〔2024〕107号 and item_sjdc "1". The suffix starts after 6, where the six names begin
        // to repeat; item_sjdc is "1" for 7, 14, 21 and 28 alone.
        db.execute(
            "INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_120, item_cglb, item_sjdc) "
            "VALUES (?, '440', ?, ?, ?, '1', ?)",
            {rt::Value(number),
             rt::Value(std::string(names[i % 6]) + (i > 6 ? "（" + std::to_string(i) + "）" : "")),
             rt::Value(units[i % 5]), rt::Value("粤科鉴字〔2024〕" + std::to_string(100 + i) + "号"),
             rt::Value(i % 7 == 0 ? "1" : "0")});
    }
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    rt::ui::runScript([] { rt::ui::open("w_sjcl"); });
    QTest::qWait(400);
    rt::ui::Window* w = rt::ui::find("w_sjcl");
    ASSERT_TRUE(w);
    EXPECT_TRUE(ui.screenshot(*w, std::string(env) + "/records-w_sjcl.png"));
    auto& ws = dynamic_cast<records::w_sjcl&>(*w);
    // The current row selects the record to move, so it must be set before cb_upyear is clicked.
    rt::ui::runScript([&] { ws.dw_sjcl.setRow(3); });
    QTest::qWait(200);
    // Armed before the click: if the click does not return until the year dialog closes, no later
    // line could answer it. A failed ASSERT_TRUE in here leaves only the lambda.
    QTimer::singleShot(300, [] {
        auto* d = dynamic_cast<common::w_lr_year*>(rt::ui::find("w_lr_year"));
        ASSERT_TRUE(d);
        d->sle_year.setText("2025");
        d->cb_1.userClick();
    });
    ws.cb_upyear.userClick();
    QTest::qWait(400);
    // One of the 30 records now belongs to 2025, which leaves 29 listed, and the current row is
    // the first, no longer the third.
    EXPECT_EQ(ws.dw_sjcl.rowCount(), 29);
    EXPECT_EQ(ws.sle_1.text(), " 当前记录: 1/29");
    EXPECT_TRUE(ui.screenshot(*w, std::string(env) + "/records-w_sjcl-moved.png"));
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
}

}  // namespace
