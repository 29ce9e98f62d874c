// The page renderer: PDF files from composed pages, offscreen.
#include "gui/print.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "gui/qtui.h"
#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/print/compose.h"
#include "runtime/print/document.h"
#include "runtime/print/printer.h"
#include "runtime/print/run.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "shell/w_help.h"
#include "tests/gui/person.h"
#include "tests/gui/poppler.h"
#include "tests/gui/qapp.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using rt::Value;

using guitest::poppler;

// Prints through the front end into PDF files and reads them back with poppler, checking text,
// page counts, page sizes and the results reported for failures. The fixture supplies a fresh
// application folder, where relative names and the default report1.pdf appear, and a help text
// that runs over more than one page. The composer's text widths are checked apart from that,
// against Qt's font metrics. Tests that go through QtUi install it, arm an answer for the message
// box, print, and then put the former Ui back.
std::string head(const fs::path& p, size_t n) {
    std::ifstream in(p, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    // Cut to the bytes really read: a missing file gives an empty string and a short one a short
    // string, so the comparison with %PDF fails instead of seeing padding.
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

class PdfOutput : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::qapp();
        dir_ = fs::temp_directory_path() / ("print_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Saved ahead of the ASSERT below, because gtest runs TearDown even when SetUp fails and
        // would otherwise restore an empty name.
        savedFolder_ = rt::app().appFolder;
        rt::app().appFolder = dir_.string() + "/";
        std::string err;
        ASSERT_EQ(dw_.create(R"(
style: freeform
columns:
  - {name: helptext, type: long varchar, caption: 帮助信息}
)",
                             &err),
                  1)
            << err;
        // Two lines at the top, eighty numbered paragraphs and a closing line make 83 lines, more
        // than one page holds. The distinct first and last lines let a test see that neither end
        // was lost.
        std::string text = "主菜单的用法：\n先注册，再录入成果。\n";
        for (int i = 0; i < 80; ++i) text += "第" + std::to_string(i + 1) + "段：科技成果登记与上报说明。\n";
        text += "帮助到此结束";
        dw_.setItem(dw_.insertRow(0), "helptext", Value(text));
    }
    void TearDown() override {
        rt::app().appFolder = savedFolder_;
        fs::remove_all(dir_);
    }
    // The six characters of "Pages:" are skipped, and stoi passes over the blanks before the
    // number. When pdfinfo fails, the text is empty and the result is -1, which equals no real
    // page count.
    int pages(const fs::path& pdf) {
        std::string info = poppler("pdfinfo", {QString::fromStdString(pdf.string())});
        auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    fs::path dir_;
    std::string savedFolder_;
    rt::dw::DataWindow dw_;
};

// The composer measures a text as the fonts of the print set it, on the PDF's device at its
// resolution: every printable ASCII character, Latin-1 and punctuation, ideographs and full-width
// marks, regular and bold, and registration numbers, dates and codes as a whole (within the
// fiftieth kerning takes off). A rarer symbol is measured at its widest: never narrower than
// printed.
TEST(PrintFonts, TheComposersMeasureIsThePrintedAdvance) {
    guitest::qapp();
    // The writer serves as the device the font metrics refer to; nothing is painted on it. Its
    // resolution must be set before the metrics are made, as the advances come out in its dots.
    QPdfWriter pdf(QString::fromStdString((fs::temp_directory_path() / "print_fonts_test.pdf").string()));
    pdf.setResolution(1200);
    // Turns dots into millimetres: 1200 / 25.4 is about 47.24 dots per millimetre, so an advance
    // of 472 dots is about 10 mm.
    const double pxPerMm = 1200 / 25.4, size = 9;
    std::vector<std::string> texts = {"2003000001",         "京2003-048",
                                      "2003-05-09",         "91110000MA01ABCD2X",
                                      "wangxm@example.cn",  "科技成果登记表",
                                      "（一）、“引号”——……", "第3页（续1） 共8页",
                                      "0755-86571234",      "×±°·"};
    // Adds each character from the blank to the tilde as a text of its own; 0x7F is left out
    // because it is a control character.
    for (char c = ' '; c < 0x7F; ++c) texts.emplace_back(1, c);
    for (const bool bold : {false, true}) {
        QFont f;
        f.setFamilies(gui::printFamilies());
        f.setPointSizeF(size);
        f.setBold(bold);
        const QFontMetricsF m(f, &pdf);
        auto real = [&](const std::string& t) {
            return m.horizontalAdvance(QString::fromStdString(t)) / pxPerMm;
        };
        for (const std::string& t : texts) {
            const double w = rt::print::textWidth(t, size, bold);
            // The two bounds make a narrow band: for a measured width of 20 mm the printed advance
            // may be at most 20.01 mm and at least 19.59 mm. The 0.01 absorbs rounding, which
            // matters most for single narrow characters.
            EXPECT_LE(real(t), w + 0.01) << "\"" << t << "\"" << (bold ? " bold" : "");
            EXPECT_GE(real(t), w * 0.98 - 0.01) << "\"" << t << "\"" << (bold ? " bold" : "");
        }
        for (const std::string& t : {"√", "①", "℃"})
            EXPECT_LE(real(t), rt::print::textWidth(t, size, bold) + 0.01) << t;
    }
}

TEST_F(PdfOutput, HeadlessPrinterWritesReport1WithTheChineseText) {
    // The expectations below hold for the headless route, so the test stops here if that route is
    // not in use.
    ASSERT_TRUE(gui::printHeadless());
    // std::any keeps the exact type, and a pointer to const is a different type from a plain
    // pointer; the constness here is part of what is handed over.
    const rt::dw::DataWindow* p = &dw_;
    EXPECT_EQ(gui::printDocument(std::any(p), rt::ui::PrintTarget::Printer, ""), 1);
    const fs::path pdf = dir_ / "report1.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(head(pdf, 4), "%PDF");
    std::string text = poppler("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    // Layout mode can set blanks between the characters, so they are all removed before searching;
    // the wanted texts contain none.
    std::erase(text, ' ');
    for (const char* want : {"帮助信息", "主菜单的用法：", "先注册，再录入成果。",
                             "第80段：科技成果登记与上报说明。", "帮助到此结束", "第1页共"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text.substr(0, 400);
    // Composing the same data again gives the page count to expect. It has to exceed one, or a
    // print that stopped after the first page would go unnoticed.
    auto doc = rt::print::composeDataWindow(dw_, rt::print::PrintSettings{});
    EXPECT_GT(doc.pages.size(), 1u);
    EXPECT_EQ(pages(pdf), static_cast<int>(doc.pages.size()));
    // Preview has no screen to show on: the same PDF.
    fs::remove(pdf);
    // The file was removed just before, so finding it afterwards proves that this call wrote it.
    EXPECT_EQ(gui::printDocument(std::any(p), rt::ui::PrintTarget::Preview, ""), 1);
    EXPECT_TRUE(fs::exists(pdf));
}

TEST_F(PdfOutput, FileTargetCopiesRangeAndOrientation) {
    rt::print::PrintSettings s;
    // Two copies of page 1 alone make the two pages expected below. Without the range the count
    // would be twice that of the whole text, and without the copies it would be 1.
    s.copies = 2;
    s.pageRange = "1";
    s.orientation = rt::print::Orientation::Landscape;
    auto doc = rt::print::composeDataWindow(dw_, s);
    // A relative name lands in the application folder.
    EXPECT_EQ(gui::printDocument(std::any(doc), rt::ui::PrintTarget::File, "help.pdf"), 1);
    const fs::path pdf = dir_ / "help.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(pages(pdf), 2);
    std::string info = poppler("pdfinfo", {QString::fromStdString(pdf.string())});
    // pdfinfo gives sizes in points, and A4 is 595 by 842 upright, so the longer side first means
    // landscape.
    EXPECT_NE(info.find("842 x 595"), std::string::npos) << info;

    // The document's own print file name serves when the call names none.
    doc.fileName = (dir_ / "own.pdf").string();
    EXPECT_EQ(gui::printDocument(std::any(doc), rt::ui::PrintTarget::Printer, ""), 1);
    EXPECT_TRUE(fs::exists(dir_ / "own.pdf"));
}

// The jobs of one print command go into one file, in order, each page in its own orientation,
// written when the command ends; a command that does not end writes nothing; a file that
// cannot be made stops the first job with the reason.
TEST_F(PdfOutput, TheJobsOfOneRunMakeOneFileInOrder) {
    // One document upright and one landscape: the page size then shows which job a page came from,
    // and so the order of the jobs.
    rt::print::PrintSettings land;
    land.orientation = rt::print::Orientation::Landscape;
    const auto a = rt::print::composeDataWindow(dw_, rt::print::PrintSettings{});
    const auto b = rt::print::composeDataWindow(dw_, land);
    const fs::path pdf = dir_ / "report1.pdf";
    {
        rt::print::PrintRun run;
        EXPECT_EQ(gui::printDocument(std::any(a), rt::ui::PrintTarget::Printer, ""), 1);
        EXPECT_EQ(gui::printDocument(std::any(b), rt::ui::PrintTarget::Printer, ""), 1);
        // Both jobs have reported success, yet nothing may stand under the final name until finish
        // is called.
        EXPECT_FALSE(fs::exists(pdf));
        ASSERT_EQ(run.finish(), 1) << run.reason();
        EXPECT_EQ(run.files(), std::vector<std::string>{pdf.string()});
    }
    // The two orientations may break the text differently, so the page counts are added rather
    // than doubled.
    const int n = static_cast<int>(a.pages.size() + b.pages.size());
    EXPECT_EQ(pages(pdf), n);
    const std::string sizes =
        poppler("pdfinfo", {"-f", "1", "-l", QString::number(n), QString::fromStdString(pdf.string())});
    // The blank before the number keeps page 11 from passing for page 1. The first page must be
    // upright, from the first job, and the last one landscape, from the second.
    EXPECT_NE(sizes.find(" 1 size:  595 x 842"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find(" " + std::to_string(n) + " size:  842 x 595"), std::string::npos) << sizes;
    // Nothing staged is left, here or in the private folder.
    std::vector<std::string> left;
    // The walk goes into subfolders and lists files only, so an empty folder left behind does not
    // count as a leftover.
    for (const auto& e : fs::recursive_directory_iterator(dir_))
        if (!e.is_directory()) left.push_back(fs::relative(e.path(), dir_).string());
    EXPECT_EQ(left, std::vector<std::string>{"report1.pdf"});

    {
        // This run goes out of scope without finish. The job itself still returns 1; the missing
        // file afterwards is what shows that the run was dropped.
        rt::print::PrintRun run;
        EXPECT_EQ(gui::printDocument(std::any(a), rt::ui::PrintTarget::File, "gone.pdf"), 1);
    }
    EXPECT_FALSE(fs::exists(dir_ / "gone.pdf"));

    // A folder under the PDF's name stands in the way whatever rights the user has, so the refusal
    // can be provoked for root as well.
    fs::create_directories(dir_ / "blocked.pdf");
    rt::print::PrintRun run;
    EXPECT_EQ(gui::printDocument(std::any(a), rt::ui::PrintTarget::File, "blocked.pdf"), -1);
    EXPECT_EQ(run.reason(), "文件" + (dir_ / "blocked.pdf").string() + "不能写入：同名的文件夹已存在");
}

// A named pipe under the PDF's name: the print is refused at once, naming it.
TEST_F(PdfOutput, APipeUnderThePdfsNameIsRefusedAtOnce) {
    auto doc = rt::print::composeDataWindow(dw_, rt::print::PrintSettings{});
    const fs::path pdf = dir_ / "report1.pdf";
    // Opening a FIFO for writing normally waits until someone opens it for reading, which nobody
    // does here. A print that simply opened the name would hang, hence the detour through inChild,
    // with result code and reason brought back in one string.
    ASSERT_EQ(::mkfifo(pdf.c_str(), 0666), 0);
    const std::string why = vorn::test::inChild(
        [&] {
            rt::print::PrintRun run;
            const int printed = gui::printDocument(std::any(doc), rt::ui::PrintTarget::File, pdf.string());
            return std::to_string(printed) + " " + run.reason();
        },
        1000);
    EXPECT_EQ(why, "-1 文件" + pdf.string() + "不能写入：不是普通文件，而是一个命名管道（FIFO）");
    // The refusal must also leave the pipe in place rather than put a regular file there;
    // symlink_status looks at the entry itself without opening it.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pdf)));
}

TEST_F(PdfOutput, FailuresAreReported) {
    // A std::string in the any is neither a composed document nor a data window, so there is
    // nothing to print and the result is -1.
    EXPECT_EQ(gui::printDocument(std::any(std::string("not pages")), rt::ui::PrintTarget::File, "x.pdf"), -1);
    auto doc = rt::print::composeDataWindow(dw_, rt::print::PrintSettings{});
    // The parent folders do not exist, and the print is expected to fail rather than create them.
    EXPECT_EQ(
        gui::printDocument(std::any(doc), rt::ui::PrintTarget::File, (dir_ / "no/such/dir/x.pdf").string()),
        -1);
}

TEST_F(PdfOutput, GridHeadingOnEveryPdfPage) {
    rt::dw::DataWindow grid;
    std::string err;
    ASSERT_EQ(grid.create(R"(
style: grid
columns:
  - {name: no, type: char(10), caption: 登记号, width: 110}
  - {name: title, type: varchar(200), caption: 成果名称, width: 360}
  - {name: unit, type: varchar(60), caption: 完成单位, width: 200}
)",
                          &err),
              1)
        << err;
    // Seventy rows are enough for the two pages asserted below. Every seventh row, ten in all,
    // gets the long title. The numbers run from 2024100001 to 2024100070, exactly the ten
    // characters the column allows.
    for (int i = 1; i <= 70; ++i) {
        long r = grid.insertRow(0);
        grid.setItem(r, "no", Value("2024" + std::to_string(100000 + i)));
        grid.setItem(
            r, "title",
            Value(i % 7 ? "新型材料研究" : "一种用于农业灌溉的节水控制装置及其远程监测方法的研究与应用推广"));
        grid.setItem(r, "unit", Value("省农业科学院"));
    }
    auto doc = rt::print::composeDataWindow(grid, rt::print::PrintSettings{});
    ASSERT_GE(doc.pages.size(), 2u);
    const fs::path pdf = dir_ / "grid.pdf";
    ASSERT_EQ(gui::writePdf(doc, QString::fromStdString(pdf.string())), 1);
    // Each page is extracted alone; a search through the whole file would be content with the
    // heading on page 1. The footer with the page's own number confirms that the right page was
    // read.
    for (int page = 1; page <= static_cast<int>(doc.pages.size()); ++page) {
        const QString n = QString::number(page);
        std::string text =
            poppler("pdftotext", {"-f", n, "-l", n, QString::fromStdString(pdf.string()), "-"});
        std::erase(text, ' ');
        EXPECT_NE(text.find("登记号"), std::string::npos) << page;
        EXPECT_NE(text.find("完成单位"), std::string::npos) << page;
        EXPECT_NE(text.find("第" + std::to_string(page) + "页共"), std::string::npos) << page;
    }
}

TEST_F(PdfOutput, ScriptPrintJobThroughTheFrontEnd) {
    gui::QtUi ui;
    rt::ui::Ui* before = rt::ui::setUi(&ui);
    rt::dw::DataWindow grid;
    std::string err;
    ASSERT_EQ(grid.create(R"(
style: grid
columns:
  - {name: no, type: char(10), caption: 登记号, width: 110}
  - {name: title, type: varchar(200), caption: 成果名称, width: 360}
)",
                          &err),
              1)
        << err;
    // The first row inserted into the empty grid is row 1, which the next line uses directly.
    grid.setItem(grid.insertRow(0), "title", Value("节水灌溉控制装置"));
    grid.setItem(1, "no", Value("2024000001"));
    // The job number ties the next three calls together: a heading, a line of 81 equals signs and
    // the grid go into one job, which printClose then ends.
    long job = rt::print::printOpen();
    rt::print::print(job, "查询结果列表");
    rt::print::print(job, std::string(81, '='));
    rt::print::printDataWindow(job, grid);
    QString said;
    {
        // Armed ahead of printClose, which shows the box before it returns. The box's text is
        // stored in said, declared outside the block because it is compared after the timer is
        // gone.
        auto answer = guitest::answerNextBox("确定", &said);
        EXPECT_EQ(rt::print::printClose(job), 1);
    }
    rt::ui::setUi(before);
    const fs::path pdf = dir_ / "report1.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    // The person is told where the file went.
    EXPECT_EQ(said.toStdString(), "打印完成！\n打印文件：" + pdf.string());
    std::string text = poppler("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    for (const std::string& want : {std::string("查询结果列表"), std::string(81, '='), std::string("登记号"),
                                    std::string("2024000001"), std::string("节水灌溉控制装置")})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // Position in the extracted text stands for position on the page: what was printed first in
    // the job must come first.
    EXPECT_LT(text.find("查询结果列表"), text.find("2024000001"));
}

TEST_F(PdfOutput, HelpWindowPrintButtonThroughTheFrontEnd) {
    gui::QtUi ui;
    rt::ui::Ui* before = rt::ui::setUi(&ui);
    // The cast gives null if no window was opened or it has another type; the assertion catches
    // this before its button is used.
    auto* w = dynamic_cast<shell::w_help*>(
        rt::ui::openWithParm("w_help", Value("成果登记帮助：\n先选择年度，再录入成果名称。")));
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    {
        auto answer = guitest::answerNextBox("确定");
        // userClick does not return until the message box has been answered, so the answer is
        // armed on the line before.
        w->cb_print.userClick();
    }
    QApplication::processEvents();
    rt::ui::closeAll();
    rt::ui::setUi(before);
    QApplication::processEvents();
    const fs::path pdf = dir_ / "report1.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(head(pdf, 4), "%PDF");
    std::string text = poppler("pdftotext", {QString::fromStdString(pdf.string()), "-"});
    EXPECT_NE(text.find("成果登记帮助："), std::string::npos) << text;
    EXPECT_NE(text.find("先选择年度，再录入成果名称。"), std::string::npos) << text;
}

// The printer setup keeps the printer or the PDF file and its name, and nothing else: no
// copies, no page range, no print button; 取消 keeps what was there.
TEST_F(PdfOutput, PrinterSetupKeepsThePdfFileAndPrintsNothing) {
    // The chosen printer outlives a test, so it is cleared here for a known start and again at the
    // end for the tests that follow.
    rt::print::setCurrentPrinter("");
    auto answer = [](const QString& file, const QString& button) {
        // The shot is queued before choosePrinter is called and fires inside the dialog's event
        // loop. It captures by value because answer has returned by then and its reference
        // parameters may be gone.
        QTimer::singleShot(0, [=] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "打印设置");
            auto* printers = d->findChild<QComboBox*>("printers");
            ASSERT_NE(printers, nullptr);
            EXPECT_EQ(printers->currentText(), rt::print::kPdfPrinter);
            EXPECT_TRUE(d->findChildren<QSpinBox*>().isEmpty());
            QStringList labels;
            for (auto* b : d->findChildren<QAbstractButton*>()) labels << b->text();
            // Sorting makes the comparison independent of the order in which the dialog holds its
            // buttons; the expected list is in code point order, 取, 浏, 确.
            labels.sort();
            EXPECT_EQ(labels, QStringList({"取消", "浏览...", "确定"}));
            // The name goes in before the button is clicked, since the click ends the dialog. For
            // 取消 this shows that even a changed name is discarded.
            d->findChild<QLineEdit*>("filename")->setText(file);
            for (auto* b : d->findChildren<QAbstractButton*>())
                if (b->text() == button) b->click();
        });
    };
    answer(QString::fromStdString((dir_ / "登记表.pdf").string()), "确定");
    EXPECT_EQ(gui::choosePrinter(), 1);
    EXPECT_EQ(rt::print::currentPrinter(), rt::print::kPdfPrinter);
    EXPECT_EQ(rt::print::currentPrintFile(), (dir_ / "登记表.pdf").string());
    answer("别的.pdf", "取消");
    EXPECT_EQ(gui::choosePrinter(), -1);
    EXPECT_EQ(rt::print::currentPrintFile(), (dir_ / "登记表.pdf").string());
    // Confirming the setup stores the name without creating the file.
    EXPECT_FALSE(fs::exists(dir_ / "登记表.pdf"));
    rt::print::setCurrentPrinter("");
}

}  // namespace
