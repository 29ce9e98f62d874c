// Saving through the save-as dialog's answer, and a retrieval stopped from the cancel window.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/f_saveas.h"
#include "common/w_cancel_button.h"
#include "common/w_saveas.h"
#include "runtime/dw/datawindow.h"
#include "runtime/gbk.h"
#include "tests/common/common_fixture.h"

using namespace rt::ui;
using common::str_saveas;

namespace {
const char* kList = R"(
style: grid
select: SELECT item_4, item_3, item_cglb FROM vorn ORDER BY item_4
columns:
  - {name: item_4, type: char(10), caption: 登记号}
  - {name: item_3, type: char(140), caption: 成果名称}
  - {name: item_cglb, type: char(1), caption: 类别}
)";
}

class Saving : public commontest::DialogTest {
protected:
    void SetUp() override {
        // The padding keeps each number at ten characters, from 2005000001 to 2005000010, so that
        // sorting item_4 as text gives the numeric order.
        for (int i = 1; i <= 10; ++i)
            exec("INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3) VALUES (?, '001', '1', ?)",
                 {rt::Value("2005" + std::string(i < 10 ? "00000" : "0000") + std::to_string(i)),
                  rt::Value("成果" + std::to_string(i))});
        std::string err;
        ASSERT_EQ(list.create(kList, &err), 1) << err;
        list.setTransObject(commontest::sqlca());
    }
    // The user picks a type button and the headings box, keeping the offered folder.
    str_saveas ask(const char* button, bool headings, const std::string& name) {
        // Capturing the parameters by reference works because the script runs inside openModal,
        // before ask returns.
        ui.expectModal("w_saveas", [&](Window& d) {
            auto& w = dynamic_cast<common::w_saveas&>(d);
            // The name has to be set before the type button is clicked, since the click replaces
            // the extension: t.dbf becomes t.txt.
            w.sle_filename.setText(folder.path() + name);
            w.control<RadioButton>(button).userClick();
            if (headings) w.cbx_header.userClick();
            w.cb_1.userClick();
        });
        auto m = openModal("w_saveas");
        return std::any_cast<str_saveas>(m.powerObjectParm);
    }
    rt::dw::DataStore list;
};

TEST_F(Saving, EachTypeIsWrittenByItsWriter) {
    ASSERT_EQ(list.retrieve(), 10);
    struct Case {
        const char* button;
        bool headings;
        const char* file;
        const char* magic;  // the first bytes of the file
    };
    // Three of the four names start with the extension of another type, so the file found later
    // shows that the dialog's correction reached the writer. The heading line holds column names,
    // not captions.
    for (const auto& c :
         {Case{"rb_text", true, "t.dbf", "item_4\titem_3\titem_cglb\r\n2005000001\t成果1\t1\r\n"},
          Case{"rb_text", false, "n.txt", "2005000001\t成果1\t1\r\n"},
          Case{"rb_excel", true, "e.dbf", "\xD0\xCF\x11\xE0"},  // a compound document
          Case{"rb_dbf", false, "d.xls", "\x03"}}) {            // dBASE III
        str_saveas a = ask(c.button, c.headings, c.file);
        ASSERT_EQ(common::f_saveas_by_type(list, a), 1) << list.lastError();
        std::string bytes = folder.read(std::filesystem::path(a.file_name).filename().string());
        std::string magic = c.magic;
        // Text files are written in GBK, so the expected UTF-8 text is converted first. The other
        // two prefixes are raw bytes and must stay as they are.
        if (std::string(c.button) == "rb_text") magic = rt::gbk::toGbk(magic);
        EXPECT_EQ(bytes.substr(0, magic.size()), magic) << a.file_name;
    }
    EXPECT_TRUE(std::filesystem::exists(folder.file("t.txt")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("e.xls")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("d.dbf")));
}

TEST_F(Saving, CancelledOrEmptyAnswersWriteNothing) {
    list.retrieve();
    std::string error;
    EXPECT_EQ(common::f_saveas_by_type(list, str_saveas{"", "0", ""}, &error), -1);
    // The type "0" cancels even when a file name and headings are given.
    EXPECT_EQ(common::f_saveas_by_type(list, str_saveas{folder.file("0"), "0", "true"}, &error), -1);
    EXPECT_FALSE(std::filesystem::exists(folder.file("0")));
    EXPECT_EQ(common::f_saveas_by_type(list, str_saveas{"", "Text!", "false"}, &error), -1);
    // A type without a writer is refused before a file is created.
    EXPECT_EQ(common::f_saveas_by_type(list, str_saveas{folder.file("x.abc"), "Lotus!", "false"}, &error),
              -1);
    EXPECT_FALSE(std::filesystem::exists(folder.file("x.abc")));
    EXPECT_EQ(
        common::f_saveas_by_type(list, str_saveas{folder.file("no/such/dir/x.txt"), "text!", "TRUE"}, &error),
        -1);
}

class StoppableRetrieval : public Saving {
protected:
    // Connects the three retrieval events to the functions of the cancel window. Rows count from
    // 1, so a clickAtRow of 0 never clicks.
    void hook(long clickAtRow) {
        list.retrieveStart = [] { return common::cancellable_retrieve_start(), 0; };
        list.retrieveRow = [this, clickAtRow](long row) {
            // The answer is taken before the click below, so a click at row 3 can only take effect
            // when row 4 asks.
            int answer = common::cancellable_retrieve_row(row);
            if (auto* w = find<common::w_cancel_button>("w_cancel_button")) {
                // The text is copied on each row because the window is gone once the retrieval has
                // ended.
                shownCount = w->st_count.text();
                if (row == clickAtRow) w->cb_1.userClick();
            }
            return answer;
        };
        list.retrieveEnd = [](long) { common::cancellable_retrieve_end(); };
    }
    std::string shownCount;
};

TEST_F(StoppableRetrieval, ClickStopsAtTheNextRow) {
    hook(3);
    // Row 4 is already in the buffer when its event asks to stop, so it is counted: a click at row
    // 3 leaves 4 rows.
    EXPECT_EQ(list.retrieve(), 4);
    EXPECT_EQ(shownCount, "4");
    // The flag is back to 0 and the window is closed after each retrieval, whether it was stopped
    // or ran to its end.
    EXPECT_EQ(common::continue_retrieval, 0);
    EXPECT_FALSE(isValid("w_cancel_button"));
}

TEST_F(StoppableRetrieval, WithoutAClickAllRowsCome) {
    hook(0);
    EXPECT_EQ(list.retrieve(), 10);
    EXPECT_EQ(shownCount, "10");
    EXPECT_EQ(common::continue_retrieval, 0);
    EXPECT_FALSE(isValid("w_cancel_button"));
    // At least one yield per row is needed, or a click on the button could not be handled while
    // rows arrive.
    EXPECT_GE(ui.yieldCount(), 10);
}
