// Page buttons over the table shown, and the upload button after the audit.
#include "runtime/functions.h"
#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "tests/statistics/fixture.h"

namespace statstest {
namespace {

class Paging : public StatisticsTest {
protected:
    statistics::tjbb_window& openYear() {
        storeRows("2024");
        rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
        return openTjbb();
    }
    std::string flags(statistics::tjbb_window& w) {
        std::string s;
        for (auto* b : {&w.cb_first, &w.cb_prior, &w.cb_next, &w.cb_end}) s += b->enabled() ? "1" : "0";
        return s;
    }
};

TEST_F(Paging, ButtonsFollowThePageShown) {
    auto& w = openYear();
    w.dw_1.setRowsPerPage(20);
    click(w.cb_next);
    EXPECT_EQ(w.dw_1.firstRowOnPage(), 21);
    EXPECT_EQ(flags(w), "1111");
    click(w.cb_end);
    EXPECT_EQ(w.dw_1.lastRowOnPage(), 165);
    EXPECT_EQ(flags(w), "1100");
    click(w.cb_prior);
    EXPECT_EQ(w.dw_1.firstRowOnPage(), 141);
    EXPECT_EQ(flags(w), "1111");
    click(w.cb_first);
    EXPECT_EQ(w.dw_1.firstRowOnPage(), 1);
    EXPECT_EQ(flags(w), "0011");
    // On the page before the last, a step forward reaches the last row and greys the end.
    for (int i = 0; i < 7; ++i) click(w.cb_next);
    EXPECT_EQ(flags(w), "1111");
    click(w.cb_next);
    EXPECT_EQ(flags(w), "1100");
}

TEST_F(Paging, InPreviewTheChosenPrintTableIsPagedAndShown) {
    auto& w = openYear();
    click(w.rb_b2);
    click(w.cb_preview);
    const long last = w.dw_pr2.lastRowOnPage();  // the rows of the first printed page
    ASSERT_LT(last, w.dw_pr2.rowCount());
    w.dw_pr1.setVisible(true);  // another table made visible meanwhile
    click(w.cb_next);
    EXPECT_TRUE(w.dw_pr2.visible());
    EXPECT_FALSE(w.dw_pr1.visible());
    EXPECT_FALSE(w.dw_1.visible());
    EXPECT_EQ(w.dw_pr2.firstRowOnPage(), last + 1);
    EXPECT_EQ(w.dw_1.firstRowOnPage(), 1) << "dw_1 is not scrolled in preview mode";
}

TEST_F(Paging, UploadOpensOnlyAfterAPassingAudit) {
    auto& w = openYear();
    // The passing audit runs first, then the upload window is asked for.
    ui.expectMessage("", "审核通过! 符合全国科技成果年度统计要求。");
    if (!rt::ui::isRegistered("w_tjbb_sb"))
        ui.expectMessage(rt::fn::kNotAvailableTitle, rt::fn::kNotAvailable);
    click(w.cb_sb);
    EXPECT_FALSE(w.cb_sh.enabled());
    rt::ui::close("w_tjbb_sb");
    // Failing: the report is shown and nothing more.
    exec("UPDATE vorn_report_result SET hj = 5 WHERE bh = 'CJB01'");
    rt::ui::runScript([&] { w.dw_yy.userEdit(1, "yyear", "2024"); });
    click(w.cb_sb);
    EXPECT_TRUE(rt::ui::isValid("w_show_shjg"));
    EXPECT_FALSE(rt::ui::isValid("w_tjbb_sb"));
    EXPECT_FALSE(w.cb_save.enabled());
}

}  // namespace
}  // namespace statstest
