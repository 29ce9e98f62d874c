// Pictures of the annual statistics window, its table and its print preview, for checking
// their look by eye. Runs only with VORN11_SCREENSHOT_DIR set.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui/qtui.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ini.h"
#include "runtime/print/compose.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "statistics/w_tjbb.h"
#include "tests/gui/person.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

// Stores one 2024 result for each report row whose zbtx is '1', and needs the database of an
// AppFolder to be open. The six figures after hj add up to three more than hj: for xh 8, hj is 41
// while they give 10 + 13 + 9 + 3 + 4 + 5 = 44. Keep in mind that the screenshot test counts on a
// failing audit before changing them.
void storeYear() {
    rt::db::Transaction& db = rt::app().sqlca;
    vorn::test::registerAs("440", "1", "广东省科学技术厅");
    db.execute(
        "INSERT INTO vorn_report_result (xh, year, bh, tjtj, xmmc, hj, dlkyjg, dzyx, qy, kyzzqy, yljg, qt, "
        "glbmdm) "
        "SELECT xh, '2024', bh, tjtj, xmmc, 40 + xh % 7, 10, 12 + xh % 7, 9, 3, 4, 5, '440' FROM vorn_report "
        "WHERE zbtx = '1'");
}

// A print table of the statistics printed to a file is a landscape PDF with its rows.
TEST(StatisticsPrint, PrintFileIsALandscapePdf) {
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    storeYear();
    // Must be the year storeYear writes; the cover is checked for it further down.
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    // The window runs on the scripted Ui; only the print goes through the Qt front end.
    rt::ui::ScriptedUi scripted;
    rt::ui::setUi(&scripted);
    rt::ui::runScript([] { rt::ui::open("w_tjbb"); });
    auto* w = rt::ui::find<statistics::w_tjbb>("w_tjbb");
    ASSERT_TRUE(w);
    // Runs before the print settings are made and before either table is printed.
    w->printRefresh();
    // Orientation 1 is the landscape that the page size check at the end expects.
    w->dw_pr2.setPrintOrientation(1);
    w->dw_pr2.setPrintFileName(folder.file("tjbb2.pdf"));
    w->dw_fm.setPrintFileName(folder.file("cover.pdf"));
    {
        // The Qt front end lives only in this block, so the scripted one is put back before the
        // block ends and the global pointer never outlasts its object.
        gui::QtUi qt;
        rt::ui::setUi(&qt);
        QString said;
        {
            // Set up before the print call, because the message box appears while that call is
            // still running. The text goes to a variable outside the block, to be compared
            // afterwards.
            auto answer = guitest::answerNextBox("确定", &said);
            EXPECT_EQ(rt::print::printDataWindow(w->dw_pr2), 1);
        }
        EXPECT_EQ(said.toStdString(), "打印完成！\n打印文件：" + folder.file("tjbb2.pdf"));
        {
            auto answer = guitest::answerNextBox("确定");
            EXPECT_EQ(rt::print::printDataWindow(w->dw_fm), 1);
        }
        rt::ui::setUi(&scripted);
    }
    // An unset or empty variable copies nothing. Overwriting lets a second run use the same
    // folder, where copy_file would otherwise throw.
    if (const char* env = std::getenv("VORN11_SCREENSHOT_DIR"); env && *env)
        for (const char* f : {"tjbb2.pdf", "cover.pdf"})
            std::filesystem::copy_file(folder.file(f), std::string(env) + "/statistics-" + f,
                                       std::filesystem::copy_options::overwrite_existing);
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
    // Uses the external pdftotext program, with "-" sending the text to standard output. If it
    // cannot start, the result is empty and the searches for expected text fail.
    auto pdfText = [&](const char* file) {
        QProcess text;
        text.start("pdftotext", {"-layout", QString::fromStdString(folder.file(file)), "-"});
        text.waitForFinished();
        return text.readAllStandardOutput().toStdString();
    };
    const std::string out = pdfText("tjbb2.pdf");
    EXPECT_NE(out.find("CGX03"), std::string::npos) << out.substr(0, 400);
    EXPECT_EQ(out.find("CGX02"), std::string::npos) << "rows up to 71 are in the first table";
    EXPECT_NE(out.find("独立科研机构"), std::string::npos)
        << "the heading in one piece: " << out.substr(0, 800);
    const std::string cover = pdfText("cover.pdf");
    EXPECT_NE(cover.find("（2024年度）"), std::string::npos) << cover;
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(folder.file("tjbb2.pdf"))});
    info.waitForFinished();
    const std::string meta = info.readAllStandardOutput().toStdString();
    const auto at = meta.find("Page size:");
    ASSERT_NE(at, std::string::npos) << meta;
    double width = 0, height = 0;
    // A blank in the format matches any run of spaces, so a line like "Page size:   842 x 595 pts"
    // gives 842 and 595. If nothing can be read, both stay 0 and the comparison below fails.
    std::sscanf(meta.c_str() + at, "Page size: %lf x %lf", &width, &height);
    EXPECT_GT(width, height) << meta;
}

// Unlike the print test, this one runs the window on the Qt front end throughout, since it needs
// real widgets to picture. It checks only that each picture was written.
TEST(StatisticsShot, TableAndPreview) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    storeYear();
    rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    rt::ui::runScript([] { rt::ui::open("w_tjbb"); });
    // Gives the event loop time to lay out and paint before the picture is taken.
    QTest::qWait(400);
    rt::ui::Window* w = rt::ui::find("w_tjbb");
    ASSERT_TRUE(w);
    EXPECT_TRUE(ui.screenshot(*w, std::string(env) + "/statistics-w_tjbb.png"));
    rt::ui::runScript([&] { w->control("cb_preview").userClick(); });
    QTest::qWait(400);
    EXPECT_TRUE(ui.screenshot(*w, std::string(env) + "/statistics-w_tjbb-preview.png"));
    // A failing audit shows its report in the viewer.
    rt::ui::runScript([&] { w->control("cb_sh").userClick(); });
    QTest::qWait(300);
    rt::ui::Window* viewer = rt::ui::find("w_show_shjg");
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(ui.screenshot(*viewer, std::string(env) + "/statistics-w_show_shjg.png"));
    // Closes the windows while their front end still exists, then clears the pointer to the local
    // ui.
    rt::ui::closeAll();
    rt::ui::setUi(nullptr);
}

}  // namespace
