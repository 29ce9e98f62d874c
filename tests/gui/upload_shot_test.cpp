// Pictures of the data check report and of the statistics upload with its folder tree open, for
// checking their look by eye. Runs only with VORN11_SCREENSHOT_DIR set.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/folder_chooser.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "statistics/w_sjzl.h"
#include "statistics/w_tjbb_sb.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

// One seeded folder serves both pictures: the check button of w_sjzl is pressed and the window it
// opens captured, then everything is closed and w_tjbb_sb is captured with one folder expanded.
// The test checks that the captures succeed, not what they show.
TEST(UploadShot, CheckReportAndFolderTree) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    rt::db::Transaction& db = rt::app().sqlca;
    vorn::test::registerAs("440", "1", "广东省科学技术厅");
    db.execute(
        "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_120, item_3, item_9, item_1) VALUES "
        "('2024000001', '440', '1', '粤科鉴字〔2024〕101号', '高效节能永磁同步电机及其控制系统', "
        "'华南理工大学', '1'),"
        "('2024000002', '440', '2', '粤科鉴字〔2024〕102号', '区域科技创新政策评估', '广东省科技情报研究所', "
        "NULL)");
    // create_directories also makes missing parents, so home and 上报 come into being with the first
    // entry.
    for (const char* d : {"上报/2024", "上报/2025", "备份", "文档"})
        std::filesystem::create_directories(folder.file(std::string("home/") + d));
    const char* home = std::getenv("HOME");
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string saved = home ? home : "";
    setenv("HOME", folder.file("home").c_str(), 1);

    gui::QtUi ui;
    rt::ui::setUi(&ui);
    rt::ui::runScript([] { rt::ui::open("w_sjzl"); });
    auto* sjzl = rt::ui::find<statistics::w_sjzl>("w_sjzl");
    ASSERT_TRUE(sjzl);
    rt::ui::runScript([&] { sjzl->cb_check.userClick(); });
    QTest::qWait(300);
    // A check that opens no report window does not fail the test; only its picture is left out.
    if (rt::ui::Window* v = rt::ui::find("w_show_shjg"))
        EXPECT_TRUE(ui.screenshot(*v, std::string(env) + "/upload-w_show_shjg.png"));
    rt::ui::closeAll();

    rt::ui::runScript([] { rt::ui::open("w_tjbb_sb"); });
    auto* sb = rt::ui::find<statistics::w_tjbb_sb>("w_tjbb_sb");
    ASSERT_TRUE(sb);
    rt::ui::runScript([&] {
        sb->ddplb_drive.userSelect(sb->ddplb_drive.findItem(folder.file("home") + "/"));
        const long root = sb->chooser().il_root_handle;
        // Only the direct children of the root are searched. Expanding 上报 brings its subfolders
        // 2024 and 2025 into view.
        for (long h : sb->tv_1.childrenOf(root))
            if (sb->tv_1.item(h)->label == "上报") sb->tv_1.userExpand(h), sb->tv_1.userSelect(h);
    });
    QTest::qWait(300);
    EXPECT_TRUE(ui.screenshot(*sb, std::string(env) + "/upload-w_tjbb_sb.png"));
    rt::ui::closeAll();
    // ui is a local, so the runtime must let go of it before the test ends and destroys it.
    rt::ui::setUi(nullptr);
    setenv("HOME", saved.c_str(), 1);
}

}  // namespace
