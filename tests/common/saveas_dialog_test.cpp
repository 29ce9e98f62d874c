// The save-as dialog: names, types, headings and cancel.
#include <gtest/gtest.h>

#include <functional>

#include "common/structures.h"
#include "common/w_saveas.h"
#include "tests/common/common_fixture.h"

using namespace rt::ui;
using common::str_saveas;

class SaveAsDialog : public commontest::DialogTest {
protected:
    // Plays one whole dialog. The script is queued first, because openModal returns only after the
    // window has closed; the answer then comes from the object parameter of the message. If that
    // holds another type, the pointer form of any_cast gives null, the test is marked as failed
    // and question marks are returned, so nothing is read through null.
    str_saveas run(std::function<void(common::w_saveas&)> script) {
        ui.expectModal("w_saveas", [script](Window& d) { script(dynamic_cast<common::w_saveas&>(d)); });
        rt::Message m = openModal("w_saveas");
        const auto* a = std::any_cast<str_saveas>(&m.powerObjectParm);
        EXPECT_NE(a, nullptr);
        return a ? *a : str_saveas{"?", "?", "?"};
    }
};

TEST_F(SaveAsDialog, OpensWithTheDefaults) {
    folder.write("report.txt", "x");
    auto a = run([&](common::w_saveas& w) {
        // The folder path ends with a separator, which the label drops but the offered file name
        // needs.
        EXPECT_EQ(w.st_curpath.text(), folder.path().substr(0, folder.path().size() - 1));
        EXPECT_NE(w.lb_1.findItem("report.txt"), 0);
        EXPECT_EQ(w.sle_filename.text(), folder.path() + "untitled.dbf");
        EXPECT_TRUE(w.rb_dbf.checked());
        EXPECT_FALSE(w.cbx_header.checked());
        w.cb_1.userClick();
    });
    EXPECT_EQ(a.file_name, folder.path() + "untitled.dbf");
    EXPECT_EQ(a.file_type, "dBASE3!");
    EXPECT_EQ(a.headings, "false");
}

// The extension is replaced only if three bytes follow the dot and the whole name is longer than
// four bytes. Bytes are counted with two per Chinese character: "报.a文" has 1 + 2 bytes after the
// dot and changes, while "报表.文" has only 2 and stays. The type in the answer follows the button
// even when the name is kept.
TEST_F(SaveAsDialog, TypeButtonsReplaceAThreeByteExtension) {
    struct Case {
        const char* name;
        const char* button;
        const char* result;
        const char* type;
    };
    for (const auto& c : {
             Case{"/tmp/untitled.dbf", "rb_excel", "/tmp/untitled.xls", "Excel!"},
             Case{"/tmp/untitled.dbf", "rb_text", "/tmp/untitled.txt", "Text!"},
             Case{"/tmp/a.txt", "rb_dbf", "/tmp/a.dbf", "dBASE3!"},
             Case{"a.txt", "rb_excel", "a.xls", "Excel!"},          // five bytes: changed
             Case{".txt", "rb_excel", ".txt", "Excel!"},            // four bytes: kept
             Case{"a.tx", "rb_excel", "a.tx", "Excel!"},            // four bytes: kept
             Case{"/tmp/noext", "rb_text", "/tmp/noext", "Text!"},  // no dot
             Case{"/tmp/a.xlsx", "rb_text", "/tmp/a.xlsx", "Text!"},
             Case{"/tmp/报表.txt", "rb_excel", "/tmp/报表.xls", "Excel!"},
             Case{"报表.文", "rb_excel", "报表.文", "Excel!"},  // the dot is four bytes from the end
             Case{"报.a文", "rb_text", "报.txt", "Text!"},      // "a" and a two-byte character
             Case{"文件.表", "rb_text", "文件.表", "Text!"},
         }) {
        auto a = run([&](common::w_saveas& w) {
            w.sle_filename.setText(c.name);
            w.control<RadioButton>(c.button).userClick();
            EXPECT_EQ(w.sle_filename.text(), c.result) << c.name;
            w.cb_1.userClick();
        });
        EXPECT_EQ(a.file_name, c.result);
        EXPECT_EQ(a.file_type, c.type);
    }
}

TEST_F(SaveAsDialog, TypedNameTakesTheChosenExtension) {
    auto a = run([](common::w_saveas& w) {
        w.rb_excel.userClick();
        w.sle_filename.setFocus();
        w.sle_filename.userType("/data/统计表.txt");
        // The typed .txt is corrected when the field loses the focus, because the chosen type wins
        // over the typed extension.
        w.focusNext();  // leave the field
        EXPECT_EQ(w.sle_filename.text(), "/data/统计表.xls");
        w.cb_1.userClick();
    });
    EXPECT_EQ(a.file_name, "/data/统计表.xls");
    EXPECT_EQ(a.file_type, "Excel!");
}

TEST_F(SaveAsDialog, HeadingsFollowTheBox) {
    EXPECT_EQ(run([](common::w_saveas& w) {
                  w.cbx_header.userClick();
                  w.cb_1.userClick();
              }).headings,
              "true");
    // The second click clears the box again. The answer is the text "true" or "false", not a bool.
    EXPECT_EQ(run([](common::w_saveas& w) {
                  w.cbx_header.userClick();
                  w.cbx_header.userClick();
                  w.cb_1.userClick();
              }).headings,
              "false");
}

// The dialog does not fall back to its default name. An empty name is passed on, and
// f_saveas_by_type answers it with -1.
TEST_F(SaveAsDialog, EmptyNameIsAnsweredAsTyped) {
    auto a = run([](common::w_saveas& w) {
        w.sle_filename.userType("");
        w.rb_text.userClick();
        w.cb_1.userClick();
    });
    EXPECT_EQ(a.file_name, "");
    EXPECT_EQ(a.file_type, "Text!");
}

TEST_F(SaveAsDialog, CancelAnswersZero) {
    for (bool closeBox : {false, true}) {
        // Type, headings and name are all changed before leaving, so a value that slipped into the
        // cancelled answer would be noticed.
        auto a = run([&](common::w_saveas& w) {
            w.rb_excel.userClick();
            w.cbx_header.userClick();
            w.sle_filename.userType("/tmp/x.xls");
            if (closeBox)
                w.userClose();
            else
                w.cb_2.userClick();
        });
        // The type "0" marks a cancelled dialog, the same for the button and the close box.
        EXPECT_EQ(a.file_type, "0");
        EXPECT_EQ(a.file_name, "");
        EXPECT_EQ(a.headings, "");
    }
}
