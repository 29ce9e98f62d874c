// The print dialog w_print_page, the prompt window w_prompt, and the print settings that
// reach a DataWindow as typed values.
#include <gtest/gtest.h>

#include <functional>

#include "printing/w_print_page.h"
#include "printing/w_prompt.h"
#include "runtime/dw/datawindow.h"
#include "runtime/print/compose.h"
#include "runtime/print/printer.h"
#include "runtime/structures.h"
#include "runtime/ui/registry.h"
#include "tests/support/testui.h"

using namespace rt::ui;
using printing::w_print_page;
using rt::s_print_attribute;

namespace {

// A Ui whose printer setup chooses another printer.
class SetupUi : public vorn::test::TestUi {
public:
    // The name the person is taken to choose. Left empty, the setup counts as cancelled.
    std::string chosen;
    int setups = 0;
    // Counts every call, cancelled or not. A cancelled setup returns -1 and leaves the current
    // printer alone; otherwise the printer is switched before 1 is returned, so the dialog can
    // read the new name straight away.
    int printSetup() override {
        ++setups;
        if (chosen.empty()) return -1;
        rt::print::setCurrentPrinter(chosen);
        return 1;
    }
};

// Opens the real dialog for each test and plays a script inside it. The caller's structure goes in
// with the opening, and the structure handed back on closing is what the tests compare.
class PrintPage : public ::testing::Test {
protected:
    // The current printer is held outside the window and the fixture, so a name set by one test
    // would otherwise reach the next.
    void TearDown() override { rt::print::setCurrentPrinter(""); }
    // The script is registered first because opening a modal window does not return until the
    // window has closed. Each script therefore has to end by closing the dialog, through print,
    // cancel or the close box.
    s_print_attribute run(std::function<void(w_print_page&)> script, s_print_attribute sent = {}) {
        ui.expectModal("w_print_page", [script](Window& d) { script(dynamic_cast<w_print_page&>(d)); });
        rt::Message m = openModalWithParmObject("w_print_page", sent);
        // The pointer form of any_cast gives null for another type instead of throwing. The test
        // is then marked as failed, and the "?" values returned match none of the expected
        // answers.
        const auto* a = std::any_cast<s_print_attribute>(&m.powerObjectParm);
        EXPECT_NE(a, nullptr);
        return a ? *a : s_print_attribute{"?", "?"};
    }
    // Declared before ui, so the folder is set up first and is still there when ui is destroyed.
    vorn::test::AppFolder folder;
    SetupUi ui;
};

// Shows which members the dialog sets itself and which it passes through. Collate and copies start
// afresh as "no" and "1" whatever was sent, while the range comes back unchanged. The printer on
// view is the current one, yet the printer handed back is the caller's.
TEST_F(PrintPage, PrintAtOnceGivesOneUncollatedCopyOfWhatTheCallerSent) {
    rt::print::setCurrentPrinter("科技处打印机");
    s_print_attribute sent;
    sent.filename = "";
    sent.range = "2-3";
    sent.collate = "YES";
    sent.printer = "调用方的打印机";
    auto a = run(
        [](w_print_page& w) {
            EXPECT_EQ(w.st_printer.text(), "科技处打印机");
            EXPECT_EQ(w.em_copies.text(), "1");
            EXPECT_EQ(w.dw_1.rowCount(), 1);
            EXPECT_EQ(w.dw_1.getItemString(1, "rangeinclude").toString(), "0");
            EXPECT_FALSE(w.cbx_collate.checked());
            EXPECT_FALSE(w.cbx_filename.checked());
            EXPECT_FALSE(w.sle_filename.visible());
            EXPECT_TRUE(w.rb_all.checked());
            w.cb_print.userClick();
        },
        sent);
    EXPECT_EQ(a.collate, "no");
    EXPECT_EQ(a.copies, "1");
    EXPECT_EQ(a.filename, "");
    EXPECT_EQ(a.range, "2-3");
    EXPECT_EQ(a.rangeinclude, "0");
    EXPECT_EQ(a.printer, "调用方的打印机");
}

// A copy count of "0" is the only sign of a cancelled dialog, so a caller has to test copies
// before it uses the other members. Typing 0 copies and pressing print gives the same answer.
TEST_F(PrintPage, CancelAndZeroCopiesBothAnswerZero) {
    auto cancelled = run([](w_print_page& w) {
        w.cbx_collate.userClick();
        w.cb_cancel.userClick();
    });
    EXPECT_EQ(cancelled.copies, "0");
    EXPECT_EQ(cancelled.collate, "YES");  // the others as they stood

    auto zero = run([](w_print_page& w) {
        w.em_copies.setFocus();
        // The typed text is followed by focusNext in these scripts because an entry is taken over
        // when its field is left.
        w.em_copies.userType("0");
        w.focusNext();
        w.cb_print.userClick();
    });
    EXPECT_EQ(zero.copies, "0");

    // The close box answers as cancel.
    auto closed = run([](w_print_page& w) {
        w.em_copies.setFocus();
        w.em_copies.userType("3");
        w.focusNext();
        w.userClose();
    });
    // The 3 typed before closing does not come back; the close box sets the count to 0 just as the
    // cancel button does.
    EXPECT_EQ(closed.copies, "0");
}

// The starting value is a lower-case "no", and each click writes "YES" or "NO". The same choice
// can thus come back as "no" or "NO", depending on whether the box was touched.
TEST_F(PrintPage, CollateTurnsUpperCaseOnceClicked) {
    auto a = run([](w_print_page& w) {
        EXPECT_EQ(w.attribute.collate, "no");
        w.cbx_collate.userClick();
        EXPECT_EQ(w.attribute.collate, "YES");
        w.cbx_collate.userClick();
        w.cb_print.userClick();
    });
    EXPECT_EQ(a.collate, "NO");
}

// Ticking the box fills in a default name with four blanks at its end, shows the field and moves
// the focus there. Unticking writes two blanks as the name and hides the field, so a name typed
// earlier is lost and the next tick starts from the default again.
TEST_F(PrintPage, PrintToFileFillsReport1WithItsBlanks) {
    auto a = run([](w_print_page& w) {
        w.cbx_filename.userClick();
        EXPECT_EQ(w.sle_filename.text(), "report1.prn    ");
        EXPECT_EQ(w.attribute.filename, "report1.prn    ");
        EXPECT_TRUE(w.sle_filename.visible());
        EXPECT_EQ(w.focused(), &w.sle_filename);
        w.sle_filename.userType("年度统计.pdf");
        w.focusNext();
        EXPECT_EQ(w.attribute.filename, "年度统计.pdf");
        w.cbx_filename.userClick();
        EXPECT_EQ(w.attribute.filename, "  ");
        EXPECT_FALSE(w.sle_filename.visible());
        w.cbx_filename.userClick();  // the typed name is gone
        EXPECT_EQ(w.attribute.filename, "report1.prn    ");
        w.cb_print.userClick();
    });
    EXPECT_EQ(a.filename, "report1.prn    ");
}

// The text in the field and the range in the answer are separate. Typing sets both, while choosing
// all pages or the current one blanks only the answer and leaves the text on view. Going back to
// rb_range moves the focus but does not take the old text over again.
TEST_F(PrintPage, RangeCountsOnlyWhenTyped) {
    auto a = run([](w_print_page& w) {
        w.sle_range.setFocus();  // merely entering the field chooses the range
        EXPECT_TRUE(w.rb_range.checked());
        EXPECT_FALSE(w.rb_all.checked());
        EXPECT_EQ(w.attribute.range, "");
        w.sle_range.userType("1,3-4");
        w.focusNext();
        EXPECT_EQ(w.attribute.range, "1,3-4");
        w.rb_all.userClick();
        EXPECT_EQ(w.attribute.range, "  ");
        EXPECT_EQ(w.sle_range.text(), "1,3-4");
        w.rb_cur.userClick();
        EXPECT_EQ(w.attribute.range, "  ");
        w.rb_range.userClick();
        EXPECT_EQ(w.focused(), &w.sle_range);
        EXPECT_EQ(w.attribute.range, "  ");
        w.cb_print.userClick();
    });
    EXPECT_EQ(a.range, "  ");
}

TEST_F(PrintPage, RangeParityComesFromItsList) {
    auto a = run([](w_print_page& w) {
        // The edit goes through the column as a person's would, and Accepted confirms that the
        // column takes "2" as a value.
        EXPECT_EQ(w.dw_1.userEdit(1, "rangeinclude", "2"), EditOutcome::Accepted);
        w.cb_print.userClick();
    });
    EXPECT_EQ(a.rangeinclude, "2");
}

// A caller that says how many pages its document has: a range with none of them is refused and
// the dialog stays for another; a caller that does not say gets any range back.
TEST_F(PrintPage, RangeWithoutAPageOfTheDocumentIsTypedAgain) {
    s_print_attribute sent;
    // Tells the dialog the length of the document, which lets it refuse "7" as naming no page.
    sent.pages = 3;
    auto a = run(
        [this](w_print_page& w) {
            w.sle_range.setFocus();
            w.sle_range.userType("7");
            w.focusNext();
            ui.expectMessage("系统提示", "页码范围“7”中没有要打印的页：本报表共3页。\n请重新输入页码范围。");
            w.cb_print.userClick();
            // After a refusal the dialog must still be open, with the focus back on the range so
            // that it can be typed again at once.
            EXPECT_TRUE(w.isOpen());
            EXPECT_EQ(w.focused(), &w.sle_range);
            w.sle_range.userType("1,3");
            w.focusNext();
            // With this choice only even pages count. Pages 1 and 3 both exist but are odd, so
            // nothing is left to print and the message speaks of even pages.
            EXPECT_EQ(w.dw_1.userEdit(1, "rangeinclude", "1"), EditOutcome::Accepted);
            ui.expectMessage("系统提示",
                             "页码范围“1,3”中没有要打印的偶数页：本报表共3页。\n请重新输入页码范围。");
            w.cb_print.userClick();
            EXPECT_TRUE(w.isOpen());
            w.sle_range.setFocus();
            // Of 2 to 7 only page 2 is both even and within the three pages, and one page is
            // enough. The range comes back as typed, not cut down to the document's end.
            w.sle_range.userType("2-7");
            w.focusNext();
            w.cb_print.userClick();
        },
        sent);
    EXPECT_EQ(a.range, "2-7");
    EXPECT_EQ(a.copies, "1");
    // Nothing is sent this time, so there is no page count to check against and "7" is handed
    // back.
    auto unsaid = run([](w_print_page& w) {
        w.sle_range.setFocus();
        w.sle_range.userType("7");
        w.focusNext();
        w.cb_print.userClick();
    });
    EXPECT_EQ(unsaid.range, "7");
}

// Keeps two refusals apart: a range that can be read but names no page, such as "0", and one that
// cannot be read, such as "3-1" or "2,,3". Full-width digits, dash and comma are accepted.
TEST_F(PrintPage, RangeThatCannotBeReadOrNamesNoPageIsTypedAgain) {
    struct Case {
        const char* range;
        const char* refusal;  // "" when it is handed back
    } cases[] = {
        {"0", "页码范围“0”中没有要打印的页：本报表共3页。\n请重新输入页码范围。"},
        {"0-0", "页码范围“0-0”中没有要打印的页：本报表共3页。\n请重新输入页码范围。"},
        {"abc", "页码范围“abc”不能识别：本报表共3页。\n请输入页码或页码范围，如“1-3,5”。"},
        {"3-1", "页码范围“3-1”不能识别：本报表共3页。\n请输入页码或页码范围，如“1-3,5”。"},
        {"2,,3", "页码范围“2,,3”不能识别：本报表共3页。\n请输入页码或页码范围，如“1-3,5”。"},
        {"２", ""},
        {"1－2", ""},
        {"1，3", ""},
    };
    s_print_attribute sent;
    sent.pages = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        bool refused = false;
        auto a = run(
            [&](w_print_page& w) {
                w.sle_range.setFocus();
                w.sle_range.userType(c.range);
                w.focusNext();
                if (*c.refusal) {
                    ui.expectMessage("系统提示", c.refusal, 1, Icon::Information);
                    w.cb_print.userClick();
                    // Noted before the cancel below closes the dialog, since afterwards a refusal
                    // could not be told from an accepted range.
                    refused = w.isOpen();
                    w.cb_cancel.userClick();
                } else {
                    w.cb_print.userClick();
                }
            },
            sent);
        EXPECT_EQ(refused, *c.refusal != 0);
        // A refused case was left through cancel and so answers 0 copies; an accepted one keeps
        // the single copy.
        EXPECT_EQ(a.copies, *c.refusal ? "0" : "1");
        // Holds for both outcomes: the range is handed back as typed, so "２" is not turned into an
        // ASCII digit here.
        EXPECT_EQ(a.range, c.range);
    }
    // Without the caller's page count the range is still read.
    auto unread = run([this](w_print_page& w) {
        w.sle_range.setFocus();
        // Neither end is a number, so this is refused even with no page count known. The message
        // then leaves out the sentence about the number of pages.
        w.sle_range.userType("a-b");
        w.focusNext();
        ui.expectMessage("系统提示", "页码范围“a-b”不能识别。\n请输入页码或页码范围，如“1-3,5”。");
        w.cb_print.userClick();
        w.cb_cancel.userClick();
    });
    EXPECT_EQ(unread.copies, "0");
}

TEST_F(PrintPage, PrinterSetupShowsThePrinterChosen) {
    run([this](w_print_page& w) {
        EXPECT_EQ(w.st_printer.text(), rt::print::kPdfPrinter);
        // An empty choice makes the Ui above answer as cancelled, so the name on view must not
        // change.
        ui.chosen = "";  // cancelled: the same name again
        w.cb_2.userClick();
        EXPECT_EQ(w.st_printer.text(), rt::print::kPdfPrinter);
        ui.chosen = "二楼激光打印机";
        w.cb_2.userClick();
        EXPECT_EQ(w.st_printer.text(), "二楼激光打印机");
        w.cb_print.userClick();
    });
    // Both clicks reached the printer setup, the cancelled one included.
    EXPECT_EQ(ui.setups, 2);
    // Every DataWindow that names no printer reports it.
    rt::dw::DataWindow dw;
    EXPECT_EQ(dw.describe("DataWindow.Printer"), "二楼激光打印机");
    // A printer set on the DataWindow itself goes before the current one.
    dw.setPrinter("自己的打印机");
    EXPECT_EQ(dw.describe("DataWindow.Printer"), "自己的打印机");
}

// The prompt is meant to stay open while its opener goes on working, so the test calls it directly
// and needs no modal script.
TEST(Prompt, OpensWithoutBlockingAndShowsTheCount) {
    vorn::test::AppFolder folder;
    vorn::test::TestUi ui;
    Window* w = open("w_prompt");
    ASSERT_NE(w, nullptr);  // not modal: the opener goes on
    auto& p = dynamic_cast<printing::w_prompt&>(*w);
    EXPECT_EQ(p.st_prompt.text(), "正在统计年度报表");
    // Taken after opening, so that only the yields made by showCount are counted. Three calls must
    // add exactly three, one yield each, which lets the window repaint during a long count.
    const int before = ui.yieldCount();
    for (long n = 1; n <= 3; ++n) p.showCount(n);
    EXPECT_EQ(p.st_content.text(), "已统计记录：3");
    EXPECT_EQ(ui.yieldCount(), before + 3);
    p.st_prompt.setText("正在统计");
    EXPECT_EQ(close("w_prompt"), 1);
    EXPECT_FALSE(isValid("w_prompt"));
}

// ---- the settings as typed values

TEST(TypedSettings, ZoomTextThatIsNotANumberChangesNothing) {
    // Texts that are refused leave the starting zoom of 100. Blanks around a number are allowed,
    // as " 75 " shows, but not between digits. Zero, negative numbers and 2000 are numbers, yet
    // lie outside the range taken.
    struct Case {
        const char* text;
        int zoom;
    } cases[] = {{"60", 60},  {" 75 ", 75}, {"abc", 100},  {"", 100},     {"60%", 100},
                 {"-5", 100}, {"0", 100},   {"2000", 100}, {"60 80", 100}};
    for (const auto& c : cases) {
        // A new store for every case, so that a refused text is compared with 100 and not with the
        // zoom of the case before.
        rt::dw::DataStore d;
        ASSERT_EQ(d.create("style: grid\ncolumns:\n  - {name: a, type: char(4)}\n"), 1);
        rt::print::setZoomText(d, c.text);
        EXPECT_EQ(d.printSettings().zoom, c.zoom) << c.text;
    }
}

TEST(TypedSettings, PrintAttributeReachesTheDataWindowMemberByMember) {
    rt::dw::DataStore d;
    ASSERT_EQ(d.create("style: grid\ncolumns:\n  - {name: a, type: char(4)}\n"), 1);
    // The members in order are collate, copies, file name, page range and the choice of pages
    // within it.
    s_print_attribute a{"YES", "2", "report1.prn    ", "1-3", "2"};
    EXPECT_EQ(rt::print::applyPrintAttribute(d, a), 1);
    EXPECT_TRUE(d.printSettings().collate);
    EXPECT_EQ(d.printSettings().copies, 2);
    EXPECT_EQ(d.printSettings().fileName, "report1.prn    ");
    EXPECT_EQ(d.printSettings().pageRange, "1-3");
    EXPECT_EQ(d.printSettings().pageRangeInclude, 2);
    // Refused members keep the earlier values; the rest still apply. A quote in a member
    // cannot reach anything else.
    s_print_attribute b{"no", "", "  ", "a'b", "7"};
    // The result is -1 as soon as one member is refused, but that does not stop the others. Here
    // the empty copies, the range "a'b" and the choice "7" are refused, while "no" and the blank
    // file name are applied.
    EXPECT_EQ(rt::print::applyPrintAttribute(d, b), -1);
    EXPECT_FALSE(d.printSettings().collate);
    EXPECT_EQ(d.printSettings().copies, 2);
    EXPECT_EQ(d.printSettings().fileName, "  ");
    EXPECT_EQ(d.printSettings().pageRange, "1-3");
    EXPECT_EQ(d.printSettings().pageRangeInclude, 2);
}

TEST(TypedSettings, PrintFileNamesAreTrimmedAndBlankMeansThePrinter) {
    vorn::test::TestUi ui;
    struct Case {
        const char* name;
        PrintTarget target;
        const char* file;
    } cases[] = {{"report1.prn    ", PrintTarget::File, "report1.prn"},
                 {"  ", PrintTarget::Printer, ""},
                 {"", PrintTarget::Printer, ""},
                 {"  统计 表.pdf ", PrintTarget::File, "统计 表.pdf"}};
    for (const auto& c : cases) {
        rt::dw::DataStore d;
        ASSERT_EQ(d.create("style: grid\ncolumns:\n  - {name: a, type: char(4)}\n"), 1);
        // The row number returned by insertRow is used directly, so the value lands in the row
        // just added.
        d.setItem(d.insertRow(0), "a", rt::Value("x"));
        d.setPrintFileName(c.name);
        // Clears the earlier cases from the record, so that exactly one print is found below.
        ui.clearLog();
        // The name is stored as given, blanks included. It is trimmed only on the way to the
        // printer, where a name of blanks alone sends the job to the printer and not to a file.
        EXPECT_EQ(d.describe("DataWindow.Print.Filename"), c.name);
        ASSERT_EQ(rt::print::printDataWindow(d), 1);
        // Stops the test when nothing was printed, since the next lines read the first entry.
        ASSERT_EQ(ui.prints().size(), 1u);
        EXPECT_EQ(ui.prints()[0].target, c.target) << c.name;
        EXPECT_EQ(ui.prints()[0].file, c.file) << c.name;
    }
}

}  // namespace
