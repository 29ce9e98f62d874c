// The registration form and appraisal certificate windows: pages by record kind, paging, zoom,
// the blank form, printing a range page by page, the tick marks and rank codes, and every page
// object retrieving and printing the record's values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/print/printer.h"
#include "runtime/print/run.h"
#include "tests/printing/printing_fixture.h"

namespace {

using namespace printingtest;
using PagedForms = PrintingTest;

// Walks each window through next, end, next past the end, first, and prior past the start. The two
// clicks beyond the ends must show their message and leave the page as it is. Kind "1" runs on
// record 2007000001, the other kinds on 2007000002.
TEST_F(PagedForms, PagesByKindAndTheCountInTheCaption) {
    struct Case {
        bool certificate;
        const char* kind;
        int pages;
        const char* first;
        const char* second;
        const char* last;
    } cases[] = {
        {false, "1", 8, "d_djbnew_pr1", "d_djbnew_pr2", "d_djbnew_pr8"},
        {false, "2", 7, "d_djbnew_pr1", "d_djbnew_pr2_jcll", "d_djbnew_pr7_jcll"},
        {false, "3", 7, "d_djbnew_pr1", "d_djbnew_pr2_jcll", "d_djbnew_pr7_jcll"},
        {true, "1", 10, "d_jdzs_pr1", "d_jdzs_pr2", "d_jdzs_pr10"},
        {true, "2", 10, "d_jdzs_pr1_jcll", "d_jdzs_pr2", "d_jdzs_pr10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.certificate ? "certificate " : "form ") + c.kind);
        const std::string item4 = c.kind == std::string("1") ? "2007000001" : "2007000002";
        // Both branches are cast to the shared base because the conditional operator needs one
        // common type; the rest of the loop then treats form and certificate alike.
        paged_form& w = c.certificate ? static_cast<paged_form&>(openOn<w_vorn_printzs>(item4, c.kind))
                                      : static_cast<paged_form&>(openOn<w_vorn_print>(item4, c.kind));
        EXPECT_EQ(w.ii_pages, c.pages);
        EXPECT_EQ(w.dw_1.dataObject(), c.first);
        EXPECT_EQ(w.dw_1.rowCount(), 1);
        EXPECT_FALSE(w.cbx_blank.checked());
        // The caption is built from the same count as ii_pages, so a kind with 8 pages must read
        // "共8页, 打印范围".
        EXPECT_EQ(w.gb_1.text(), "共" + std::to_string(c.pages) + "页, 打印范围");
        w.cb_next.userClick();
        EXPECT_EQ(w.dw_1.dataObject(), c.second);
        w.cb_end.userClick();
        EXPECT_EQ(w.dw_1.dataObject(), c.last);
        EXPECT_EQ(w.ii_curpage, c.pages);
        // The message comes up inside the click, so it has to be expected before the click is
        // made. The same order holds wherever expectMessage is used.
        ui.expectMessage("提示", "已到最后一页！");
        w.cb_next.userClick();
        EXPECT_EQ(w.ii_curpage, c.pages);
        w.cb_first.userClick();
        ui.expectMessage("提示", "已到第一页！");
        w.cb_prior1.userClick();
        EXPECT_EQ(w.dw_1.dataObject(), c.first);
        rt::ui::closeAll();
    }
}

// The two windows differ in when a step loads its page. The form swaps the data object within the
// click, while the certificate only moves ii_curpage and leaves the loading until the running
// script has ended.
TEST_F(PagedForms, NextLoadsAtOnceOnTheFormAndAfterTheClickOnTheCertificate) {
    auto& form = openOn<w_vorn_print>("2007000001");
    // Inside runScript the click belongs to a script that is still running, so work a window puts
    // off has not happened yet when the checks in the lambda are made.
    rt::ui::runScript([&] {
        form.cb_next.userClick();
        EXPECT_EQ(form.dw_1.dataObject(), "d_djbnew_pr2");
        EXPECT_TRUE(form.cb_next.enabled());
    });
    rt::ui::closeAll();
    auto& cert = openOn<w_vorn_printzs>("2007000001");
    rt::ui::runScript([&] {
        cert.cb_next.userClick();
        cert.cb_next.userClick();
        EXPECT_EQ(cert.dw_1.dataObject(), "d_jdzs_pr1");
        // Two clicks count from 1 to 3 although page 1 is still on view: the page number runs
        // ahead of the data object.
        EXPECT_EQ(cert.ii_curpage, 3);
    });
    // The script is over, so the delayed loading has caught up and shows the page that ii_curpage
    // names.
    EXPECT_EQ(cert.dw_1.dataObject(), "d_jdzs_pr3");
}

// One window serves all cases, so each also checks that the case before it left nothing behind. A
// single filled bound prints that one page, whichever field holds it; "0" as the start with "2" as
// the end likewise prints page 2 alone. Text that is not a number, a start above the end, and an
// end above the 8 pages are refused as a whole, with no page printed.
TEST_F(PagedForms, PrintRangesOneJobPerPage) {
    struct Case {
        // True fills both fields and chooses rb_range; false chooses rb_all and leaves the fields
        // unused.
        bool range;
        const char* first;
        const char* last;
        std::vector<std::string> pages;  // empty: refused
    } cases[] = {
        {false,
         "",
         "",
         {"d_djbnew_pr1", "d_djbnew_pr2", "d_djbnew_pr3", "d_djbnew_pr4", "d_djbnew_pr5", "d_djbnew_pr6",
          "d_djbnew_pr7", "d_djbnew_pr8"}},
        {true, "2", "4", {"d_djbnew_pr2", "d_djbnew_pr3", "d_djbnew_pr4"}},
        {true, "3", "", {"d_djbnew_pr3"}},
        {true, "", "5", {"d_djbnew_pr5"}},
        {true, "0", "2", {"d_djbnew_pr2"}},
        {true, "", "", {}},
        {true, "ab", "", {}},
        {true, "5", "3", {}},
        {true, "1", "9", {}},
        // A negative page is a whole number below 1.
        {true, "-1", "2", {}},
        {true, "2", "-3", {}},
        {true, "-2", "", {}},
        // Full-width digits are read as ASCII.
        {true, "２", "３", {"d_djbnew_pr2", "d_djbnew_pr3"}},
    };
    auto& w = openOn<w_vorn_print>("2007000001");
    // End goes to page 8 and prior back to 7. No case finishes on page 7, so a preview left on the
    // last printed page would be noticed.
    w.cb_end.userClick();
    w.cb_prior1.userClick();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "-" + c.last);
        // The result is dropped on purpose: the call empties the record of printed pages, so that
        // the comparison after the click sees the jobs of this case only.
        printed();
        if (c.range) {
            w.sle_range1.setText(c.first);
            w.sle_range2.setText(c.last);
            w.rb_range.userClick();
        } else {
            w.rb_all.userClick();
        }
        // An empty page list stands for a refusal, which has its own title and text; every other
        // case must end with the message that printing is done.
        if (c.pages.empty())
            ui.expectMessage("输入范围错误！", "输入范围超出了实际范围，或者起始范围大于终止范围!");
        else
            ui.expectMessage("系统提示", "打印完成！");
        w.cb_print.userClick();
        EXPECT_EQ(printed(), c.pages);
        // The preview stays on the page the person was on.
        EXPECT_EQ(w.dw_1.dataObject(), "d_djbnew_pr7");
    }
    // The page shown before printing still counts for the next step.
    EXPECT_EQ(w.ii_curpage, 7);
    // From page 7 the next step must reach 8. Had the print run left ii_curpage on the last page
    // it printed, this click would land elsewhere or only show the last-page message.
    w.cb_next.userClick();
    EXPECT_EQ(w.dw_1.dataObject(), "d_djbnew_pr8");
    EXPECT_EQ(vornRows(), 2);
}

// The range 9 to 10 would make two jobs. The first is refused, so the message names page 9, page
// 10 is never sent, and the preview is back on the page shown before printing.
TEST_F(PagedForms, APageThePrinterRefusesStopsTheRunThere) {
    auto& w = openOn<w_vorn_printzs>("2007000001");
    w.sle_range1.setText("9");
    w.sle_range2.setText("10");
    w.rb_range.userClick();
    ui.printResult = -1;
    ui.expectMessage("系统提示", "第9页打印失败，打印已停止！\n打印机没有接受这一页，其后的页没有打印。", 1,
                     rt::ui::Icon::StopSign);
    w.cb_print.userClick();
    // Page 9 is in the list because it was handed over before the refusal came back.
    EXPECT_EQ(printed(), std::vector<std::string>{"d_jdzs_pr9"});
    EXPECT_EQ(w.dw_1.dataObject(), "d_jdzs_pr1");
}

// Prints to a PDF file whose writer refuses the job of page `failAt`.
class FailingFileUi : public vorn::test::TestUi {
public:
    // Jobs are counted from 1, so failAt 0 matches none of them: every begin then succeeds and the
    // failure comes only from end.
    FailingFileUi(std::string path, int failAt) : path_(std::move(path)), failAt_(failAt) {}
    // The base call keeps the usual record of the print, and its result is dropped. The answer
    // comes from gathering the pages into the sink: 1 on success, -1 when gather fails or when the
    // document holds no pages.
    int print(const std::any& document, rt::ui::PrintTarget target, const std::string& file) override {
        TestUi::print(document, target, file);
        auto pages = rt::print::pagesOf(document);
        return pages && rt::print::gather(path_, *pages,
                                          [this](const std::string&, std::string&) {
                                              return std::make_unique<Sink>(*this);
                                          })
                   ? 1
                   : -1;
    }

private:
    // The sink keeps no count itself. It counts in the Ui that made it, so the number runs on
    // however many sinks are created.
    struct Sink : rt::print::PageSink {
        explicit Sink(FailingFileUi& ui) : ui_(ui) {}
        // The count is raised before it is compared. With failAt 3 and the range 2 to 5, pages 2
        // and 3 are jobs 1 and 2, and page 4 is the job refused.
        bool begin(const rt::print::Document&) override { return ++ui_.jobs_ != ui_.failAt_; }
        bool page(const rt::print::Page&) override { return true; }
        // Closing fails every time, and the reason given here is what the message shows after
        // "不能写入：".
        bool end(std::string& reason) override {
            reason = "磁盘已满";
            return false;
        }
        FailingFileUi& ui_;
    };
    std::string path_;
    int failAt_, jobs_ = 0;
};

// Checks that a failure during printing to a file leaves no file at all, not one holding the pages
// taken so far. The message names the page when one was refused, and leaves the number out when
// all pages were taken but closing failed.
TEST_F(PagedForms, AFileThatFailsOnAPageIsNotWrittenAndTheMessageSaysSo) {
    const std::string path = rt::app().appFolder + "report1.pdf";
    struct Case {
        int failAt;  // the job refused, from the first printed
        std::string first, last, text;
    } cases[] = {
        {3, "2", "5", "第4页打印失败，打印已停止，没有写入文件！\n文件" + path + "不能写入：磁盘已满"},
        {1, "1", "", "第1页打印失败，打印已停止，没有写入文件！\n文件" + path + "不能写入：磁盘已满"},
        // Every page taken, the file not closed.
        {0, "6", "7", "打印失败，没有写入文件！\n文件" + path + "不能写入：磁盘已满"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + "-" + c.last);
        // Made anew for each case so the job count starts from 0. The message is expected on this
        // object and not on the fixture's ui, since this one stands in for it while the case runs.
        FailingFileUi files(path, c.failAt);
        auto& w = openOn<w_vorn_print>("2007000001");
        // Puts the preview on page 2. None of the cases stops on that page, so finding
        // d_djbnew_pr2 at the end shows that the preview was restored.
        w.cb_next.userClick();
        w.sle_range1.setText(c.first);
        w.sle_range2.setText(c.last);
        w.rb_range.userClick();
        files.expectMessage("系统提示", c.text, 1, rt::ui::Icon::StopSign);
        w.cb_print.userClick();
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(w.dw_1.dataObject(), "d_djbnew_pr2");
    }
}

// The zoom field must accept whole numbers only and pass nothing else on to the DataWindow. Typing
// and then leaving the field is one entry, as a person would make it.
TEST_F(PagedForms, ZoomGoesThroughTheTypedSetterOnly) {
    auto& w = openOn<w_vorn_print>("2007000001");
    auto type = [&](const std::string& t) {
        w.sle_factor.userType(t);
        w.sle_factor.userLeave();
    };
    type("75");
    EXPECT_EQ(w.dw_1.printSettings().zoom, 75);
    // Each bad text must leave the zoom at 75. The second one carries a property assignment after
    // the semicolon; if the text were passed on as an expression, preview would be switched off,
    // which is why preview is checked too.
    for (const char* bad : {"abc", "75;datawindow.print.preview=no", "80.5", ""}) {
        type(bad);
        EXPECT_EQ(w.dw_1.printSettings().zoom, 75) << bad;
        EXPECT_TRUE(w.dw_1.printSettings().preview) << bad;
    }
    type("120");
    w.cb_next.userClick();
    // Moving on swaps the data object, and the zoom of 120 has to be carried over to the new page.
    EXPECT_EQ(w.dw_1.printSettings().zoom, 120);
    w.cb_cancel_preview.userClick();
    EXPECT_FALSE(w.dw_1.printSettings().preview);
    w.cb_preview.userClick();
    EXPECT_TRUE(w.dw_1.printSettings().preview);
}

// Ticks are put in by the window when it shows a page, so each group of checks follows a fresh
// showing. A cell reads "√" when ticked and "~" when nothing was filled in.
TEST_F(PagedForms, TickMarksOnTheFilledFormOnly) {
    auto& w = openOn<w_vorn_print>("2007000001");
    w.sle_range1.setText("3");
    w.cb_end.userClick();
    // Jumps straight to a page by setting the number and triggering the event. triggerEvent runs
    // the handler before it returns, so the cells can be read right after it.
    auto page = [&](int p) {
        w.ii_curpage = p;
        w.triggerEvent("ue_showpages");
    };
    page(3);
    for (const char* on : {"zlxs1", "zlxs3", "zxcqxs3", "zxcqxs9"}) EXPECT_EQ(cell(w, 1, on), "√") << on;
    for (const char* off : {"zlxs2", "zxcqxs5", "zxcqxs6"}) EXPECT_EQ(cell(w, 1, off), "~") << off;
    page(4);
    EXPECT_EQ(cell(w, 1, "jsdwsx_4"), "√");
    for (const char* off : {"jsdwsx_1", "jsdwsx_2", "jsdwsx_qt"}) EXPECT_EQ(cell(w, 1, off), "~") << off;
    page(7);
    EXPECT_EQ(cell(w, 1, "item_183"), "1b");
    EXPECT_EQ(cell(w, 2, "item_183"), "d");
    EXPECT_EQ(cell(w, 3, "item_183"), "~");
    // The cell holds the code "1b", while the person sees the name that the column shows for it.
    // Both are checked because a code missing from the column's list would not show as "副高级".
    EXPECT_EQ(w.dw_1.getItemDisplay(1, w.dw_1.columnNumber("item_183")), "副高级");
    page(8);
    EXPECT_EQ(cell(w, 1, "item_198"), "1a");
    // item_51 empty: only the patent kinds tick; unit attributes 3 and 5 tick nothing.
    exec("UPDATE vorn SET item_51 = '', item_62 = '3' WHERE item_4 = '2007000001'");
    // Showing the page again retrieves the record anew; without this the update above would not be
    // seen.
    page(3);
    EXPECT_EQ(cell(w, 1, "zlxs1"), "√");
    EXPECT_EQ(cell(w, 1, "zxcqxs3"), "~");
    page(4);
    for (const char* off : {"jsdwsx_1", "jsdwsx_2", "jsdwsx_4", "jsdwsx_qt"}) EXPECT_EQ(cell(w, 1, off), "~");
    // The blank form: one empty row, the kind on page 1 only, no ticks.
    w.cbx_blank.userClick();
    // The click itself reloads the page on view, so the single empty row is there without another
    // call to page.
    EXPECT_EQ(w.dw_1.rowCount(), 1);
    EXPECT_EQ(cell(w, 1, "jsdwsx_4"), "~");
    page(1);
    EXPECT_EQ(cell(w, 1, "item_cglb"), "1");
    EXPECT_EQ(cell(w, 1, "item_3"), "~");
    page(2);
    EXPECT_EQ(w.dw_1.rowCount(), 1);
    EXPECT_EQ(cell(w, 1, "item_3"), "~");
    // The empty row of the blank form lives in the window only. Two records before and two after
    // show that it was not saved.
    EXPECT_EQ(vornRows(), 2);
}

// The certificate fills the same rank codes as the form, but on its own list pages: item_183 on
// page 9 and item_198 on page 10, where the form has them on 7 and 8.
TEST_F(PagedForms, CertificateRankCodesOnItsListPagesOnly) {
    auto& w = openOn<w_vorn_printzs>("2007000001");
    auto page = [&](int p) {
        w.ii_curpage = p;
        w.triggerEvent("ue_showpages");
    };
    page(9);
    EXPECT_EQ(cell(w, 1, "item_183"), "1b");
    EXPECT_EQ(cell(w, 2, "item_183"), "d");
    page(10);
    EXPECT_EQ(cell(w, 1, "item_198"), "1a");
    EXPECT_EQ(w.dw_1.getItemDisplay(1, w.dw_1.columnNumber("item_198")), "正高级");
}

// With no record number both windows tick the blank box themselves. The kind passed in still
// decides the page count, and on the form it is also filled into page 1.
TEST_F(PagedForms, WithoutACurrentRecordTheFormOpensBlank) {
    auto& form = openOn<w_vorn_print>("", "2");
    EXPECT_TRUE(form.cbx_blank.checked());
    EXPECT_EQ(form.ii_pages, 7);
    EXPECT_EQ(cell(form, 1, "item_cglb"), "2");
    EXPECT_EQ(form.dw_1.getItemDisplay(1, form.dw_1.columnNumber("item_cglb")), "软科学");
    // Unticked, the empty key finds no rows.
    form.cbx_blank.userClick();
    EXPECT_EQ(form.dw_1.rowCount(), 0);
    rt::ui::closeAll();
    auto& cert = openOn<w_vorn_printzs>("", "1");
    EXPECT_TRUE(cert.cbx_blank.checked());
    EXPECT_EQ(cert.dw_1.rowCount(), 1);
    // Unlike the form, the blank certificate leaves the kind empty on its first page.
    EXPECT_EQ(cell(cert, 1, "item_cglb"), "~");
    ui.expectMessage("系统提示", "打印完成！");
    cert.cb_print.userClick();
    // No range was chosen, so all ten pages go out, one job each, even though the form is blank.
    EXPECT_EQ(printed().size(), 10u);
}

// Every page object retrieves the record and prints its captions and values on one page
// (the lists continue on further pages when they are long).
TEST_F(PagedForms, EveryPagePrintsItsCaptionsAndTheRecordsValues) {
    // One row for each page of each window and kind that is checked. The texts mix fixed captions
    // with values from the record, so a page that prints its frame but retrieves nothing fails as
    // well.
    struct Case {
        bool certificate;
        const char* item4;
        const char* kind;
        int page;
        // Each text must occur somewhere on the page; their order and position are not checked.
        std::vector<std::string> texts;
    } cases[] = {
        {false,
         "2007000001",
         "1",
         1,
         {"科技成果登记表", "成果类别", "应用技术", "多级热泵微波联合干燥技术", "2007年03月09日", "公开"}},
        {false,
         "2007000001",
         "1",
         2,
         {"一、成果概况", "研究起止时间", "2005.03   至2006.12", "新技术", "新能源与高效节能", "制造业",
          "国家科技计划、其他"}},
        {false,
         "2007000001",
         "1",
         3,
         {"三、评价情况", "验收", "省科学技术进步奖", "省部级", "已获授权专利", "发明专利",
          "计算机软件著作权"}},
        {false,
         "2007000001",
         "1",
         4,
         {"六、第一完成单位情况", "某研究所", "医疗机构", "某大学机械工程学院", "100084"}},
        {false, "2007000001", "1", 5, {"七、成果简介", "本成果研制了热泵干燥装置。"}},
        {false, "2007000001", "1", 6, {"八、专利情况", "ZL200510012345.6", "授权", "发明专利"}},
        {false, "2007000001", "1", 7, {"九、成果完成人员名单", "王建国", "副高级", "技术职称"}},
        {false, "2007000001", "1", 8, {"十、鉴定委员会名单", "孙敏", "主任委员", "正高级"}},
        {false, "2007000002", "2", 2, {"一、成果概况", "区域发展战略研究", "研究报告", "环境"}},
        {false, "2007000002", "2", 3, {"三、评价情况", "验收"}},
        {false, "2007000002", "2", 4, {"四、第一完成单位情况", "独立科研机构"}},
        {false, "2007000002", "2", 5, {"五、成果简介"}},
        {false, "2007000002", "2", 6, {"六、成果完成人员名单", "赵红", "正高级"}},
        {false, "2007000002", "2", 7, {"七、鉴定委员会名单", "赵立", "其他高级"}},
        {true, "2007000001", "1", 1, {"科技成果鉴定证书", "多级热泵微波联合干燥技术", "验收", "2007.01.10"}},
        {true, "2007000002", "2", 1, {"科技成果评价证书", "区域发展战略研究", "软科学"}},
        {true, "2007000001", "1", 2, {"一、简要技术说明及主要技术性能指标", "热泵与微波联合。"}},
        {true, "2007000001", "1", 3, {"二、推广应用前景与措施"}},
        {true, "2007000001", "1", 4, {"三、主要技术文件目录及来源"}},
        {true, "2007000001", "1", 5, {"四、鉴定意见", "达到国内领先水平。", "鉴定委员会主任委员"}},
        {true, "2007000001", "1", 6, {"五、组织鉴定单位意见", "2007000001"}},
        {true, "2007000001", "1", 7, {"六、主持鉴定单位意见"}},
        {true, "2007000001", "1", 8, {"七、主管部门意见"}},
        {true, "2007000001", "1", 9, {"八、主要研制人员名单", "王建国"}},
        {true, "2007000001", "1", 10, {"九、鉴定委员会名单", "孙敏", "签名"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.certificate ? "certificate " : "form ") + c.kind + " page " +
                     std::to_string(c.page));
        paged_form& w = c.certificate ? static_cast<paged_form&>(openOn<w_vorn_printzs>(c.item4, c.kind))
                                      : static_cast<paged_form&>(openOn<w_vorn_print>(c.item4, c.kind));
        w.ii_curpage = c.page;
        w.triggerEvent("ue_showpages");
        // Stops the test here when retrieving failed, so the cause is reported and not a row of
        // missing texts.
        ASSERT_EQ(w.dw_1.lastError(), "");
        const rt::print::Document doc =
            rt::print::composeDataWindow(w.dw_1, rt::print::PrintSettings::from(w.dw_1.printSettings()));
        // The records as first stored have short lists, so every page still fits on one sheet. The
        // test with twelve rows covers the lists that run over.
        EXPECT_EQ(doc.pages.size(), 1u);
        const std::string text = doc.plainText();
        for (const std::string& t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
        // A page composed alone is a document of one sheet. A footer that counted only that
        // document would read "共1页", which would be wrong on a form of seven to ten pages.
        EXPECT_EQ(text.find("共1页"), std::string::npos);  // numbered as a page of the form
        rt::ui::closeAll();
    }
}

// The sheets one page of a form composes to, as printed.
rt::print::Document sheetsOf(paged_form& w, int page) {
    w.ii_curpage = page;
    // The page has to be shown before composing, because composeDataWindow works from whatever
    // dw_1 holds at that moment.
    w.triggerEvent("ue_showpages");
    return rt::print::composeDataWindow(w.dw_1, rt::print::PrintSettings::from(w.dw_1.printSettings()));
}

// Collects the text items of one sheet in their order and skips the other kinds of item. Each text
// ends with a line break, so a caller can match the end of an item: "成果登记号：\n" is found only where
// nothing follows the label.
std::string sheetText(const rt::print::Page& p) {
    std::string out;
    for (const rt::print::Item& it : p.items)
        if (auto* t = std::get_if<rt::print::Text>(&it)) out += t->text + "\n";
    return out;
}

// The rows past a page's places go on over further sheets of the same page, the note on the
// page saying so; a blank form has no rows to continue.
TEST_F(PagedForms, RowsPastThePlacesContinueOnTheSheetsOfTheirPage) {
    // The lists are emptied first so that each record has exactly the twelve rows inserted below;
    // the expected counts rest on that number.
    exec("DELETE FROM hjqk");
    exec("DELETE FROM cgwcdw");
    for (const char* item4 : {"2007000001", "2007000002"})
        for (int i = 1; i <= 12; ++i) {
            // The values shared by both inserts. For the third row of the first record, key is
            // '2007000001', '440', 3, which fills the first three columns of either table.
            const std::string n = std::to_string(i), key = std::string("'") + item4 + "', '440', " + n;
            exec("INSERT INTO hjqk (item_4, item_dqdm, item_no, jlmc, hjxmmc) VALUES (" + key + ", '奖" + n +
                 "号', '项目" + n + "号')");
            exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170, item_175) VALUES (" + key +
                 ", '单位" + n + "号', 'u" + n + "@example.cn')");
        }
    struct Case {
        const char* item4;
        const char* kind;
        int page;
        // How many rows the first sheet has room for; the rest of the twelve must appear on the
        // second.
        int places;
        // Null marks a list whose twelve places hold all twelve rows, so one sheet is expected and
        // the row checks are left out.
        const char* stem;
        const char* other;  // a second column of the list
    } cases[] = {
        {"2007000001", "1", 3, 8, "奖", "项目"},
        {"2007000001", "1", 4, 10, "单位", "u"},
        {"2007000002", "2", 3, 10, "奖", "项目"},
        {"2007000002", "2", 4, 12, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("kind ") + c.kind + " page " + std::to_string(c.page));
        auto& w = openOn<w_vorn_print>(c.item4, c.kind);
        const rt::print::Document doc = sheetsOf(w, c.page);
        // An assertion that stops the test, since the code below reads the second sheet.
        ASSERT_EQ(doc.pages.size(), c.stem ? 2u : 1u) << doc.plainText();
        if (c.stem) {
            const std::string first = sheetText(doc.pages[0]), second = sheetText(doc.pages[1]);
            const std::string unit = c.page == 3 ? " 项获奖" : " 个完成单位";
            // With 8 places 4 rows are left over, with 10 places 2; the note on the first sheet
            // must give this number.
            const std::string rest = std::to_string(12 - c.places);
            EXPECT_NE(first.find("其余 " + rest + unit + "列在本页的续页上"), std::string::npos) << first;
            // The ending is part of the search so that row 1 is not found inside row 11: "奖1号"
            // does not occur in "奖11号", while "奖1" would.
            auto in = [](const std::string& text, const std::string& stem, int i, const char* end) {
                return text.find(stem + std::to_string(i) + end) != std::string::npos;
            };
            const char* otherEnd = c.page == 3 ? "号" : "@example.cn";
            for (int i = 1; i <= 12; ++i) {
                // This check and the next place every row on exactly one sheet: none lost at the
                // break and none repeated after it.
                EXPECT_EQ(in(first, c.stem, i, "号"), i <= c.places) << i << "\n" << first;
                EXPECT_EQ(in(second, c.stem, i, "号"), i > c.places) << i << "\n" << second;
                EXPECT_TRUE(in(i <= c.places ? first : second, c.other, i, otherEnd)) << i;
            }
            // Row numbers go on across the sheets: after 8 places the second sheet starts with 9,
            // not with 1.
            EXPECT_NE(second.find(std::to_string(c.places + 1) + "\n"), std::string::npos) << "numbered on";
        }
        w.cbx_blank.userClick();
        EXPECT_EQ(sheetsOf(w, c.page).pages.size(), 1u);
        rt::ui::closeAll();
    }
}

// Every page from 2 on names its record at the top of every sheet; the blank form the label alone.
TEST_F(PagedForms, EveryPageFromTheSecondNamesTheRecord) {
    for (const char* kind : {"1", "2"}) {
        const std::string item4 = kind == std::string("1") ? "2007000001" : "2007000002";
        auto& w = openOn<w_vorn_print>(item4, kind);
        // The limit comes from the window, so 8 pages are checked for kind "1" and 7 for kind "2".
        // Page 1 is left out because the rule starts with the second.
        for (int p = 2; p <= w.ii_pages; ++p) {
            SCOPED_TRACE(std::string("kind ") + kind + " page " + std::to_string(p));
            const rt::print::Document doc = sheetsOf(w, p);
            // Continuation sheets are included. A match at position 0 means the record number is
            // the first text on the sheet, not merely somewhere on it.
            for (const rt::print::Page& sheet : doc.pages)
                EXPECT_EQ(sheetText(sheet).find("成果登记号：" + item4 + "\n"), 0u) << sheetText(sheet);
        }
        w.cbx_blank.userClick();
        // The line break directly after the label shows that no number follows it. Page 6 exists
        // for both kinds.
        EXPECT_EQ(sheetText(sheetsOf(w, 6).pages[0]).find("成果登记号：\n"), 0u);
        rt::ui::closeAll();
    }
}

// The certificate's help is the text stored for its class name; none stored opens it empty.
TEST_F(PagedForms, CertificateHelpByItsClassName) {
    Value stored;
    rt::app().sqlca.selectInto("SELECT helptext FROM vorn_help WHERE helpkey = 'w_vorn_printzs'", {},
                               {&stored});
    // Without stored help the first comparison could pass with nothing shown, so the test stops if
    // the text is missing.
    ASSERT_FALSE(stored.isNull());
    auto& w = openOn<w_vorn_printzs>("2007000001");
    // Gives "?" when no help window is open, which keeps that case apart from a window that is
    // open and empty.
    auto helpShown = [] {
        auto* help = rt::ui::find("w_help");
        return help ? dynamic_cast<rt::ui::MultiLineEdit&>(help->control("mle_1")).text() : std::string("?");
    };
    w.cb_help.userClick();
    EXPECT_EQ(helpShown(), stored.toString());
    // The first help window is closed so that the second click has to open one anew; otherwise the
    // old text could still be on view.
    rt::ui::find("w_help")->closeWindow();
    exec("DELETE FROM vorn_help WHERE helpkey = 'w_vorn_printzs'");
    w.cb_help.userClick();
    EXPECT_EQ(helpShown(), "");
}

}  // namespace
