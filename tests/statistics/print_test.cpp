// The print button: the print tables refilled, the dialog's answer set on the chosen table,
// always landscape; a cancel prints nothing.
#include "printing/w_print_page.h"
#include "runtime/ini.h"
#include "runtime/print/document.h"
#include "tests/statistics/fixture.h"

namespace statstest {
namespace {

class Printing : public StatisticsTest {
protected:
    statistics::w_tjbb& openYear() {
        storeRows("2024");
        rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
        return openTjbb();
    }
    // The dialog answers with its fields as the person leaves them.
    void answer(std::function<void(printing::w_print_page&)> fill, bool print = true) {
        ui.expectModal("w_print_page", [fill, print](rt::ui::Window& d) {
            auto& p = dynamic_cast<printing::w_print_page&>(d);
            fill(p);
            (print ? p.cb_print : p.cb_cancel).userClick();
        });
    }
};

TEST_F(Printing, TheDialogsSettingsReachTheChosenTable) {
    auto& w = openYear();
    w.dw_pr2.setPrintOrientation(2);
    click(w.rb_b2);
    answer([](printing::w_print_page& p) {
        p.attribute.copies = "2";
        p.attribute.collate = "YES";
        p.attribute.filename = "report1.prn    ";
        p.attribute.range = "1-2";
    });
    click(w.cb_print);
    const auto& s = w.dw_pr2.printSettings();
    EXPECT_EQ(s.copies, 2);
    EXPECT_TRUE(s.collate);
    EXPECT_EQ(s.fileName, folder.file("report1.prn"));
    EXPECT_EQ(s.pageRange, "1-2");
    EXPECT_EQ(s.orientation, 1) << "every print is landscape";
    ASSERT_EQ(ui.prints().size(), 1u);
    EXPECT_EQ(ui.prints()[0].target, rt::ui::PrintTarget::File);
    EXPECT_NE(ui.prints()[0].text.find("CGX03"), std::string::npos);
    EXPECT_EQ(ui.prints()[0].text.find("CJB01"), std::string::npos) << "never dw_1";
    // Copies that are no number keep the former setting; the next print goes to the printer.
    answer([](printing::w_print_page& p) { p.attribute.copies = ""; });
    click(w.cb_print);
    EXPECT_EQ(w.dw_pr2.printSettings().copies, 2);
    ASSERT_EQ(ui.prints().size(), 2u);
    EXPECT_EQ(ui.prints()[1].target, rt::ui::PrintTarget::Printer);
}

TEST_F(Printing, ACancelPrintsNothingButRefills) {
    auto& w = openYear();
    w.dw_1.setItem(1, "hj", rt::Value(rt::Decimal::fromInt(99)));
    answer([](printing::w_print_page&) {}, false);
    click(w.cb_print);
    EXPECT_TRUE(ui.prints().empty());
    EXPECT_EQ(w.dw_pr1.getItemDecimal(1, "hj").toDecimal(), rt::Decimal::fromInt(99));
    EXPECT_EQ(w.dw_pr1.printSettings().copies, 1);
}

}  // namespace
}  // namespace statstest
