// The count table of the query statistics printed to a file: the PDF reads back with its title,
// its headings, its row values and their counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/print.h"
#include "printing/w_print_page.h"
#include "query/w_query.h"
#include "query/w_query_tj.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/gui/poppler.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace {

using rt::Value;
using vorn::test::act;
using vorn::test::exec;

// Goes the whole way from the query through the statistics window and the print dialog to a real
// PDF. TestUi plays the user and keeps the print job; gui::printDocument then renders that job,
// and pdftotext reads the file back.
TEST(QueryStatisticsPdf, TheCountTableReadsBackFromItsPdf) {
    guitest::qapp();
    vorn::test::AppFolder folder(
        {.database = vorn::test::Database::Schema, .registration = vorn::test::Registration::Agency});
    vorn::test::TestUi ui;
    exec(
        "INSERT INTO zdxx (zddm, zdmc, zbmc, xh, dmb) VALUES ('item_125', '应用行业', '应用行业', 1, "
        "'d_cdxx_hy1')");
    exec(
        "INSERT INTO cdxx_hy (xxdm, xxmc, endlevel, xxjb) VALUES ('01', '农业', 0, 1), ('03', '制造业', 0, "
        "1)");
    // item_125 holds codes separated by semicolons. 03 occurs in both records and 01 in the first
    // only, so 制造业 counts 2 and 农业 counts 1.
    exec(
        "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_125) VALUES "
        "('2008000001', '310', '1', '成果一', '01;03;'), ('2008000002', '310', '1', '成果二', '03')");
    rt::app().registeredLevel = Value("1");
    auto& q = vorn::test::openWindow<query::w_query>("w_query");
    act([&] {
        // Both year fields are set to 2008, the year the two record numbers begin with, before
        // year_itemchanged runs and the search starts.
        q.dw_yy.setItem(1, "yyear", Value("2008"));
        q.dw_yy1->setItem(1, "yyear", Value("2008"));
        q.year_itemchanged();
        q.cb_find->userClick();
    });
    vorn::test::click(q.cb_tj);
    auto* w = rt::ui::find<query::w_query_tj>("w_query_tj");
    ASSERT_NE(w, nullptr);
    act([&] { w->ddlb_zl.userSelect(1); });
    vorn::test::click(w->cb_tj);
    // The answer to the dialog must be in place before the click on cb_print opens it; it chooses
    // output to a file and then prints.
    ui.expectModal("w_print_page", [](rt::ui::Window& d) {
        auto& p = dynamic_cast<printing::w_print_page&>(d);
        p.cbx_filename.userClick();
        p.cb_print.userClick();
    });
    vorn::test::click(w->cb_print);
    ASSERT_EQ(ui.prints().size(), 1u);
    const std::string pdf = ui.prints()[0].file;
    EXPECT_EQ(pdf, folder.file("report1.prn"));
    // The recorded document is rendered into the same path the job named; 1 is the result for
    // success.
    ASSERT_EQ(gui::printDocument(ui.prints()[0].document, rt::ui::PrintTarget::File, pdf), 1);
    // -layout keeps the text in the arrangement of the page, and the final - sends it to standard
    // output, which is what comes back here.
    std::string text = guitest::poppler("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_FALSE(text.empty()) << "pdftotext read nothing";
    for (const char* want : {"按应用行业分类统计", "应用行业", "合", "农业", "制造业"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // Position in the text stands for order on the page: the row of code 01 comes before that of
    // code 03.
    EXPECT_LT(text.find("农业"), text.find("制造业")) << text;
    EXPECT_NE(text.find("2"), std::string::npos) << text;
}

}  // namespace
