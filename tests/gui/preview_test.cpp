// Printed forms as PDF (read back with poppler) and the print preview inside a window.
#include <gtest/gtest.h>

#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "gui/print.h"
#include "gui/qtui.h"
#include "runtime/app.h"
#include "runtime/print/compose.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "tests/gui/person.h"
#include "tests/gui/poppler.h"
#include "tests/gui/qapp.h"

namespace {

namespace fs = std::filesystem;
using rt::Value;

using guitest::pdfPages;
using guitest::poppler;

// Checks printing from two sides: composed forms, read back as text from a PDF or straight from
// the document, and the on-screen preview of a grid, compared page by page with the PDF of the
// same rows. The fixture points the application folder at a temporary directory, so a relative
// print file name lands where the tests look for it. Layout is judged from pdftotext's layout
// mode, cut into lines and searched for line and column. Where a test installs its own Ui, it
// keeps the former one and puts it back before the local one goes out of scope.
std::string pageText(const fs::path& pdf, int page) {
    const QString n = QString::number(page);
    return poppler("pdftotext", {"-layout", "-f", n, "-l", n, QString::fromStdString(pdf.string()), "-"});
}

// The newlines are dropped. Empty text, which poppler gives when the tool fails, makes an empty
// list, so every search in it then ends in (-1, -1).
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Line and byte column of the first line holding `what`; (-1, -1) when none.
std::pair<int, long> where(const std::vector<std::string>& ls, const std::string& what) {
    // Columns are byte offsets in UTF-8, where an ideograph takes three bytes. They give the order
    // of two texts on one line, but not a distance, and they do not compare across lines.
    for (size_t i = 0; i < ls.size(); ++i)
        if (auto c = ls[i].find(what); c != std::string::npos)
            return {static_cast<int>(i), static_cast<long>(c)};
    return {-1, -1};
}

class Printed : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::qapp();
        // The process id keeps runs at the same time apart; a directory left behind under a reused
        // id is emptied before the test starts.
        dir_ = fs::temp_directory_path() / ("preview_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The folder belongs to the whole process, so the old value is kept here for TearDown to
        // restore.
        saved_ = rt::app().appFolder;
        rt::app().appFolder = dir_.string() + "/";
    }
    // gtest calls this after a failed ASSERT in the test body too, so the folder setting and the
    // temporary files do not outlast a failure.
    void TearDown() override {
        rt::app().appFolder = saved_;
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::string saved_;
};

// The captions are right-aligned and end just before their fields: item_4_t runs from x 10 to 116
// and item_4 starts at 120. item_dqdm shares y 10 with item_4, which is why the test expects both
// on one printed line. The header of 70 and two records of 330 come to 730 in design units, and
// the test expects them on one page.
const char* kForm = R"(
style: freeform
layout: {header_height: 70, detail_height: 330}
columns:
  - {name: item_4, type: char(10), x: 120, y: 10, width: 140, height: 26, border: underline}
  - {name: item_dqdm, type: char(3), x: 420, y: 10, width: 80, height: 26, border: underline}
  - {name: item_3, type: varchar(200), x: 120, y: 50, width: 500, height: 26, border: box}
  - {name: item_9, type: varchar(100), x: 120, y: 90, width: 500, height: 26, border: box}
  - {name: item_120, type: long varchar, x: 120, y: 130, width: 500, height: 120, border: box}
  - {name: item_sjdc, type: char(1), x: 120, y: 270, width: 160, height: 26, edit: {checkbox: {on: "1", off: "0", text: 已上报}}}
texts:
  - {name: title, text: 科技成果登记表, band: header, x: 0, y: 12, width: 640, height: 40, alignment: center, font_size: 20, bold: true}
  - {name: item_4_t, text: 成果登记号：, band: detail, x: 10, y: 10, width: 106, height: 26, alignment: right}
  - {name: item_dqdm_t, text: 地区代码：, band: detail, x: 300, y: 10, width: 116, height: 26, alignment: right}
  - {name: item_3_t, text: 成果名称：, band: detail, x: 10, y: 50, width: 106, height: 26, alignment: right}
  - {name: item_9_t, text: 完成单位：, band: detail, x: 10, y: 90, width: 106, height: 26, alignment: right}
  - {name: item_120_t, text: 成果简介：, band: detail, x: 10, y: 130, width: 106, height: 26, alignment: right}
)";

TEST_F(Printed, AFreeformFormPrintsItsCaptionsAndValuesWhereDesigned) {
    rt::dw::DataWindow dw;
    std::string err;
    ASSERT_EQ(dw.create(kForm, &err), 1) << err;
    const char* names[] = {"高效节能永磁同步电机及其控制系统", "水稻抗病新品种选育"};
    for (int i = 0; i < 2; ++i) {
        // The row number comes from insertRow and is used for the setItem calls that follow. The
        // two records differ in number, name, unit and check box, so a text such as 水稻抗病新品种选育 can
        // come from the second one alone.
        long r = dw.insertRow(0);
        dw.setItem(r, "item_4", Value("202400010" + std::to_string(i + 1)));
        dw.setItem(r, "item_dqdm", Value("440"));
        dw.setItem(r, "item_3", Value(names[i]));
        dw.setItem(r, "item_9", Value(i ? "广东省农业科学院" : "华南理工大学"));
        dw.setItem(r, "item_120",
                   Value("本项目研制了高效节能永磁同步电机，效率达到国际先进水平。\n已在多家企业推广应用。"));
        dw.setItem(r, "item_sjdc", Value(i ? "0" : "1"));
    }
    dw.setPrintFileName("  form.pdf  ");  // trimmed
    // The scripted Ui records the print request instead of carrying it out. File name and count
    // can so be checked first, and then the recorded document, target and name go to the real
    // renderer.
    rt::ui::ScriptedUi ui;
    rt::ui::Ui* before = rt::ui::setUi(&ui);
    ASSERT_EQ(rt::print::printDataWindow(dw), 1);
    // The former Ui returns as soon as the request is recorded; the recorded prints stay readable
    // because ui itself lives to the end of the test.
    rt::ui::setUi(before);
    ASSERT_EQ(ui.prints().size(), 1u);
    EXPECT_EQ(ui.prints()[0].file, "form.pdf");
    ASSERT_EQ(gui::printDocument(ui.prints()[0].document, ui.prints()[0].target, ui.prints()[0].file), 1);
    const fs::path pdf = dir_ / "form.pdf";
    ASSERT_EQ(pdfPages(pdf), 1);
    const auto ls = lines(pageText(pdf, 1));
    auto title = where(ls, "科技成果登记表");
    auto numCap = where(ls, "成果登记号：");
    auto num = where(ls, "2024000101");
    auto region = where(ls, "地区代码：");
    auto nameCap = where(ls, "成果名称：");
    auto name = where(ls, "高效节能永磁同步电机及其控制系统");
    auto unit = where(ls, "华南理工大学");
    auto second = where(ls, "水稻抗病新品种选育");
    // The page is joined together again so that a failed assertion shows the whole extracted
    // layout.
    std::string dump;
    for (auto& l : ls) dump += l + "\n";
    // These three must be found before lines are compared, because a missing text has line -1 and
    // would pass as lying above the others. The rest need no assertion of their own: a missing
    // numCap, for example, fails title.first < numCap.first once title is known to be at 0 or
    // below it on the page.
    ASSERT_GE(title.first, 0) << dump;
    ASSERT_GE(num.first, 0) << dump;
    ASSERT_GE(second.first, 0) << dump;
    // The title above; caption and value on one line, caption first; the region code further
    // right on the same line; the next fields below in their order; the second record after.
    EXPECT_LT(title.first, numCap.first);
    EXPECT_EQ(numCap.first, num.first);
    EXPECT_LT(numCap.second, num.second);
    EXPECT_EQ(region.first, num.first);
    EXPECT_GT(region.second, num.second);
    EXPECT_EQ(nameCap.first, name.first);
    EXPECT_LT(nameCap.second, name.second);
    EXPECT_GT(name.first, num.first);
    EXPECT_GT(unit.first, name.first);
    EXPECT_GT(second.first, unit.first);
    EXPECT_NE(where(ls, "已上报").first, -1);
    // A picture for the eye.
    if (const char* env = std::getenv("VORN11_SCREENSHOT_DIR"); env && *env)
        poppler("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", QString::fromStdString(pdf.string()),
                             QString::fromStdString(std::string(env) + "/print-freeform-form")});
}

// A section object of the program, printed as designed: captions, values, the code boxes.
TEST_F(Printed, TheOverviewSectionPrintsAsItIsLaidOut) {
    rt::dw::DataWindow dw;
    ASSERT_EQ(dw.setDataObject("d_vorn_cggk"), 1);
    long r = dw.insertRow(0);
    dw.setItem(r, "yy", Value("2024"));
    dw.setItem(r, "mm", Value("05"));
    dw.setItem(r, "dd", Value("18"));
    dw.setItem(r, "item_12", Value("TM351"));
    dw.setItem(r, "ztc1", Value("永磁同步电机"));
    dw.setItem(r, "ztc2", Value("高效节能"));
    dw.setItem(r, "gxjsdm7", Value("1"));
    dw.setItem(r, "hydm3", Value("1"));
    // Composed directly, with no Ui and no file, so the check below concerns the composer's output
    // alone.
    rt::print::Document doc = rt::print::composeDataWindow(dw, rt::print::PrintSettings{});
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string text = doc.plainText();
    // TM351 and 永磁同步电机 are values set above, while captions such as 成果密级： are set nowhere in the
    // test and must come from the data object. The search proves presence, not position.
    for (const char* want : {"成果密级：", "登记日期：", "2024", "中图分类号：", "TM351", "关键词：",
                             "永磁同步电机", "新能源与高效节能", "制造业", "国际组织", "√"})
        EXPECT_NE(text.find(want), std::string::npos) << want;
    if (const char* env = std::getenv("VORN11_SCREENSHOT_DIR"); env && *env) {
        // The PDF is needed just for the picture; with the variable unset or empty the test ends
        // with the text check.
        const fs::path pdf = dir_ / "cggk.pdf";
        ASSERT_EQ(gui::writePdf(doc, QString::fromStdString(pdf.string())), 1);
        poppler("pdftoppm", {"-png", "-r", "80", QString::fromStdString(pdf.string()),
                             QString::fromStdString(std::string(env) + "/print-d_vorn_cggk")});
    }
}

// A window with a grid of statistics rows and the page buttons, as the report windows have.
class w_preview_probe : public rt::ui::Window {
public:
    // The initialiser list binds each reference member to the control that add returns, in the
    // order the members are declared. The grid is filled here already, so the window opens with
    // all hundred rows.
    w_preview_probe()
        : Window("w_preview_probe", rt::ui::WindowType::Main),
          dw_1(add<rt::ui::DataWindowControl>("dw_1")),
          cb_next(add<rt::ui::CommandButton>("cb_next")),
          cb_prior(add<rt::ui::CommandButton>("cb_prior")) {
        setTitle("年度统计报表 - 打印预览");
        setGeometry(0, 0, 1000, 680);
        dw_1.setGeometry(10, 60, 980, 610);
        cb_prior.setGeometry(10, 12, 90, 32);
        cb_prior.setText("上一页");
        cb_next.setGeometry(110, 12, 90, 32);
        cb_next.setText("下一页");
        std::string err;
        dw_1.create(R"(
style: grid
columns:
  - {name: xh, type: char(4), caption: 序号, width: 60}
  - {name: zbmc, type: varchar(100), caption: 指标名称, width: 320}
  - {name: dlkyjg, type: number, caption: 独立科研机构, width: 120, alignment: right}
  - {name: dzyx, type: number, caption: 大专院校, width: 120, alignment: right}
  - {name: qy, type: number, caption: 企业, width: 120, alignment: right}
texts:
  - {name: title, text: 科技成果年度统计表, band: header}
)",
                    &err);
        const char* items[] = {"成果总数", "应用技术成果", "软科学成果", "基础理论成果", "国际领先"};
        for (int i = 1; i <= 100; ++i) {
            long r = dw_1.insertRow(0);
            dw_1.setItem(r, "xh", Value(std::to_string(i)));
            // The part 第N项 identifies a row on its own: a search for 第12项 does not hit 第112项,
            // because 第 must stand directly before the number. The page comparison in the test
            // relies on this. Row 7 reads 软科学成果第7项, as 7 % 5 is 2.
            dw_1.setItem(r, "zbmc", Value(std::string(items[i % 5]) + "第" + std::to_string(i) + "项"));
            dw_1.setItem(r, "dlkyjg", Value(static_cast<double>(i * 3)));
            dw_1.setItem(r, "dzyx", Value(static_cast<double>(i * 2)));
            dw_1.setItem(r, "qy", Value(static_cast<double>(i)));
        }
        // Both handlers capture this, so the window has to stay at the address where it was built.
        cb_next.clicked = [this] { dw_1.scrollNextPage(); };
        cb_prior.clicked = [this] { dw_1.scrollPriorPage(); };
    }
    rt::ui::DataWindowControl& dw_1;
    rt::ui::CommandButton& cb_next;
    rt::ui::CommandButton& cb_prior;
};

TEST_F(Printed, PreviewOfAHundredRowGridAgreesWithThePdf) {
    // The factory makes a new window for each call. Registering comes first because open and find
    // below go by this name.
    rt::ui::registerWindow("w_preview_probe", [] { return std::make_unique<w_preview_probe>(); });
    gui::QtUi ui;
    rt::ui::Ui* before = rt::ui::setUi(&ui);
    rt::ui::runScript([] { rt::ui::open("w_preview_probe"); });
    auto* w = rt::ui::find<w_preview_probe>("w_preview_probe");
    ASSERT_TRUE(w);
    auto& dw = w->dw_1;
    rt::ui::runScript([&] {
        dw.setPrintOrientation(1);
        dw.setPrintPreview(true);
        dw.setPrintZoom(60);
    });
    // Turns the event loop so that pending layout and painting can happen before the preview
    // widget is looked up and measured.
    QTest::qWait(100);
    QWidget* control = ui.widgetFor(dw);
    ASSERT_TRUE(control);
    QWidget* page = control->findChild<QWidget*>("preview");
    ASSERT_TRUE(page) << "no preview in the control";
    // Kept as the base for the zoom comparison at the end of the test.
    const int width60 = page->width();

    // The same pages to PDF.
    dw.setPrintFileName("stat.pdf");
    {
        // The watch has to be armed before the print, since the message box holds up the call and
        // is answered from inside its own event loop. The timer lives to the end of this block, so
        // it cannot answer a later box.
        auto said = guitest::answerNextBox("确定");  // where the file went
        ASSERT_EQ(rt::print::printDataWindow(dw), 1);
    }
    const fs::path pdf = dir_ / "stat.pdf";
    const int pages = pdfPages(pdf);
    // More than two pages are needed so that at least one page has a break on both sides.
    ASSERT_GT(pages, 2);

    std::vector<long> lastRows;
    for (int p = 1; p <= pages; ++p) {
        lastRows.push_back(dw.lastRowOnPage());
        const long last = dw.lastRowOnPage();
        // Preview and PDF advance together, and each page break is pinned from both sides: if the
        // preview says its page ends with row 34, the PDF page must hold 第34项 and must not hold
        // 第35项. On the last page the second search is for row 101, which does not exist.
        const std::string text = pageText(pdf, p);
        EXPECT_NE(text.find("第" + std::to_string(last) + "项"), std::string::npos) << "page " << p;
        EXPECT_EQ(text.find("第" + std::to_string(last + 1) + "项"), std::string::npos) << "page " << p;
        EXPECT_NE(text.find("科技成果年度统计表"), std::string::npos) << "page " << p;
        if (p == 2)
            if (const char* env = std::getenv("VORN11_SCREENSHOT_DIR"); env && *env)
                EXPECT_TRUE(ui.screenshot(*w, std::string(env) + "/print-preview-page2.png"));
        // No click follows the last page, so the loop ends with the preview still standing on it;
        // four pages take three clicks.
        if (p < pages) rt::ui::runScript([&] { w->cb_next.userClick(); });
        QTest::qWait(20);
    }
    EXPECT_EQ(lastRows.back(), 100);
    // previewPage counts from 0, while the PDF pages in the loop count from 1.
    EXPECT_EQ(dw.previewPage(), pages - 1);
    rt::ui::runScript([&] { w->cb_next.userClick(); });  // the last page stays
    EXPECT_EQ(dw.lastRowOnPage(), 100);

    // Zoom 100 shows the page larger; out of preview the grid comes back.
    rt::ui::runScript([&] { dw.setPrintZoom(100); });
    QTest::qWait(20);
    // Looked up again by name, so the check does not depend on whether zooming keeps the same
    // widget.
    page = control->findChild<QWidget*>("preview");
    ASSERT_TRUE(page);
    // 24 pixels of the width are taken as fixed and the rest as growing with the zoom. A width of
    // 504 at zoom 60 gives 480 * 100 / 60 = 800, so 824 is expected at zoom 100, give or take 4.
    EXPECT_NEAR(page->width() - 24, (width60 - 24) * 100.0 / 60.0, 4);
    rt::ui::runScript([&] { dw.setPrintPreview(false); });
    QTest::qWait(20);
    EXPECT_EQ(control->findChild<QWidget*>("preview"), nullptr);
    // The windows close while the Ui that shows them is still installed; the former Ui comes back
    // before the local one is destroyed.
    rt::ui::closeAll();
    rt::ui::setUi(before);
}

}  // namespace
