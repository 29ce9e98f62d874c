// The older road of the registration form into Word: the Word program's path found, read from
// winpath.txt or typed; the record retrieved into dw_1 sent into djb.docx bookmark by column.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "printing/w_dde_excel_filename1.h"
#include "printing/word_fill.h"
#include "runtime/app.h"
#include "runtime/formats/docx.h"
#include "runtime/ui/registry.h"
#include "tests/printing/printing_fixture.h"
#include "tests/support/files.h"

namespace {

using printing::w_dde_excel_filename1;
using printingtest::PrintingTest;
using rt::ui::Window;

class DdeTransfer : public PrintingTest {
protected:
    void put(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(folder->file(name)).parent_path());
        std::ofstream(folder->file(name), std::ios::binary) << bytes;
    }
    // Runs the steps inside the dialog, then cancels it.
    void inDialog(const std::function<void(w_dde_excel_filename1&)>& steps) {
        ui.expectModal("w_dde_excel_filename1", [&](Window& d) {
            auto& w = dynamic_cast<w_dde_excel_filename1&>(d);
            steps(w);
            if (w.isOpen()) w.cb_cancel.userClick();
        });
        rt::ui::openModal("w_dde_excel_filename1");
    }
    // What the dialog's opener does: the record into dw_1.
    void send(w_dde_excel_filename1& w) {
        w.dw_1.setTransObject(rt::app().sqlca);
        w.dw_1.retrieve(std::string("2007000001"), std::string("440"));
    }
    std::map<std::string, std::string> document() {
        rt::formats::Docx d;
        EXPECT_TRUE(d.load(folder->file("djb.docx")).ok);
        std::map<std::string, std::string> out;
        for (const auto& b : d.bookmarks()) out[b] = d.bookmarkText(b);
        return out;
    }
};

TEST_F(DdeTransfer, TheWordProgramIsFoundInItsPlacesOrTakenFromWinpathTxt) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* shown;
        bool readOnly;
    };
    const Case cases[] = {
        {"in the application folder", {{"winword.exe", "x"}, {"word/winword.exe", "x"}}, "winword.exe", true},
        {"in its word folder", {{"word/winword.exe", "x"}}, "word/winword.exe", true},
        {"in the office folder",
         {{"MSOffice office/office/winword.exe", "x"}},
         "MSOffice office/office/winword.exe",
         true},
        {"none, winpath.txt with a line break",
         {{"winpath.txt", "/opt/w/winword.exe\r\n"}},
         "/opt/w/winword.exe\r\n",
         false},
        {"none, winpath.txt in GBK",
         {{"winpath.txt", "/opt/\xd7\xd6/winword.exe"}},
         "/opt/字/winword.exe",
         false},
        {"none and no winpath.txt", {}, "", false},
    };
    for (const Case& c : cases) {
        folder.reset();
        SetUp();
        for (const auto& [name, bytes] : c.files) put(name, bytes);
        inDialog([&](w_dde_excel_filename1& w) {
            EXPECT_EQ(w.sle_path.text(), c.shown) << c.name;
            EXPECT_EQ(w.sle_path.displayOnly, c.readOnly) << c.name;
            EXPECT_EQ(w.st_example.visible(), !c.readOnly) << c.name;
        });
    }
}

// A winpath.txt that is no text (a NUL inside, bytes of no encoding) is said and not taken.
TEST_F(DdeTransfer, AWinpathTxtThatIsNoTextIsSaidAndNotTaken) {
    const struct {
        const char* bytes;
        std::size_t size;
        const char* why;
    } cases[] = {
        {"/opt/w\0/winword.exe", 19, "含有空字符（NUL）"},
        {"/opt/\x81\x20/winword.exe", 19, "不是 GBK 文本"},
    };
    for (const auto& c : cases) {
        folder.reset();
        SetUp();
        put("winpath.txt", std::string(c.bytes, c.size));
        ui.expectAnyMessage();
        inDialog([&](w_dde_excel_filename1& w) { EXPECT_EQ(w.sle_path.text(), "") << c.why; });
        bool said = false;
        for (const auto& m : ui.messages())
            said = said || (m.title == "错误" && m.text.find("winpath.txt 不能使用：") != std::string::npos &&
                            m.text.find(c.why) != std::string::npos);
        EXPECT_TRUE(said) << c.why << ": " << (ui.messages().empty() ? "" : ui.messages().back().text);
    }
}

TEST_F(DdeTransfer, OkNeedsAnExistingFileAndCancelAnswersOneBlank) {
    put("winpath.txt", "opt/winword.exe\n");
    put("opt/winword.exe", "x");
    ui.expectModal("w_dde_excel_filename1", [&](Window& d) {
        auto& w = dynamic_cast<w_dde_excel_filename1&>(d);
        ui.expectMessage("没有找到winword.exe", "必须指明正确路径!!!", 1, rt::ui::Icon::StopSign);
        w.cb_ok.userClick();
        EXPECT_TRUE(w.isOpen());
        w.sle_path.userType("opt/winword.exe");
        w.cb_ok.userClick();
    });
    EXPECT_EQ(rt::ui::openModal("w_dde_excel_filename1").stringParm.toString(), "opt/winword.exe");
    ui.expectModal("w_dde_excel_filename1",
                   [](Window& d) { dynamic_cast<w_dde_excel_filename1&>(d).cb_cancel.userClick(); });
    EXPECT_EQ(rt::ui::openModal("w_dde_excel_filename1").stringParm.toString(), " ");
    ui.expectModal("w_dde_excel_filename1", [](Window& d) { d.userClose(); });
    EXPECT_EQ(rt::ui::openModal("w_dde_excel_filename1").stringParm.toString(), " ");
}

// winpath.txt and the form's template are read only from files of the user's own: another
// account's file, a link or a pipe under their names (letter case aside) is passed over or
// refused at once, nothing of it read.
TEST_F(DdeTransfer, WinpathTxtAndTheFormsTemplateAreReadOnlyFromTheUsersOwnFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another account's file";
    const std::string elsewhere = folder->file("elsewhere.txt");
    put("elsewhere.txt", "/opt/elsewhere/winword.exe");
    struct Case {
        const char* what;
        const char* name;  // of winpath.txt
        const char* djb;   // of the form's template
        std::function<void(const std::string&)> make;
        const char* said;
    };
    const Case cases[] = {
        {"another account's", "WINPATH.TXT", "DJB.DOCX",
         [&](const std::string& p) {
             std::filesystem::copy_file(elsewhere, p);
             ASSERT_EQ(::chown(p.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
         },
         "属于另一个用户（用户号 54321）"},
        {"a link", "winpath.txt", "djb.docx",
         [&](const std::string& p) { ASSERT_EQ(::symlink(elsewhere.c_str(), p.c_str()), 0); },
         "不是普通文件，而是一个链接"},
        {"a pipe", "Winpath.txt", "Djb.docx",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         "不是普通文件，而是一个命名管道（FIFO）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(folder->file(c.name));
        const std::string djb = c.djb;
        c.make(folder->file(djb));
        const std::string answer = vorn::test::inChild(
            [&] {
                std::string seen;
                ui.expectAnyMessage();
                inDialog([&](w_dde_excel_filename1& w) {
                    seen = "[" + w.sle_path.text() + "]";
                    send(w);
                });
                return seen + (ui.messages().empty() ? std::string() : "\n" + ui.messages().back().text);
            },
            1000);
        EXPECT_EQ(answer,
                  "[]\n登记表没有写入djb.docx！\n文件" + folder->file(djb) + " " + c.said + "，不能使用。");
        std::filesystem::remove(folder->file(c.name));
        std::filesystem::remove(folder->file(djb));
    }
}

TEST_F(DdeTransfer, TheRetrievedRecordFillsTheFormColumnByColumn) {
    exec(
        "UPDATE vorn SET item_124_1 = '11;01;05;', item_32_1 = 'D;E;', item_123 = 'AB', item_141 = 12.9,"
        " item_149 = -3.7, item_45 = NULL, item_121 = '2001-03-05', item_14 = '', item_12 = 'TK173',"
        " item_2 = '3', item_120 = 'YJ-1' WHERE item_4 = '2007000001'");
    inDialog([&](w_dde_excel_filename1& w) { send(w); });
    auto b = document();
    const std::string today = printing::word::yyyymmdd(rt::Value(rt::Date::today()));
    const std::map<std::string, std::string> want = {
        {"item_3", "多级热泵微波联合干燥技术"},
        {"item_120", "YJ-1"},
        {"item_1", "公开"},  // a code with a name: the name
        {"item_cglb", "应用技术"},
        {"item_2", "国内领先"},
        {"item_123", "国际标准"},                               // the first letter only
        {"item_12", "TK173"},                                   // a free text: as it is
        {"item_14", ""},                                        // an empty text is sent
        {"item_124_1", "电子信息;生物、医药和医疗器械;农业;"},  // in the order of the code set
        {"item_32_1", "工业试验前成果;其他原因;"},
        {"item_141", "12"},
        {"item_149", "-3"},
        {"item_45", ""},  // null: nothing sent
        {"item_121yy", "2001"},
        {"item_121mm", "03"},
        {"item_121dd", "05"},
        {"yy1", today.substr(0, 4)},
        {"mm1", today.substr(4, 2)},
        {"dd2", today.substr(6, 2)},
    };
    for (const auto& [k, v] : want) EXPECT_EQ(b[k], v) << k;

    // The form is filled in place: a null keeps what the document holds, codes outside the
    // set give an empty text, a null date leaves the date's parts.
    exec(
        "UPDATE vorn SET item_12 = NULL, item_124_1 = '12;13;', item_32_1 = NULL, item_121 = NULL,"
        " item_3 = '新名称' WHERE item_4 = '2007000001'");
    inDialog([&](w_dde_excel_filename1& w) { send(w); });
    b = document();
    EXPECT_EQ(b["item_3"], "新名称");
    EXPECT_EQ(b["item_12"], "TK173");
    EXPECT_EQ(b["item_124_1"], "");
    EXPECT_EQ(b["item_32_1"], "");
    EXPECT_EQ(b["item_121yy"], "2001");
    EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
