// The renaming of a report package: the eight members under the new code with the same content
// beside the untouched old package, and the refusals that change nothing.
#include "exchange/w_rename.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "exchange/package_members.h"
#include "tests/exchange/export_fixture.h"

namespace fs = std::filesystem;
using exchange::w_rename;

namespace exporttest {
namespace {

// A package of the eight members named for `code` ("" plain), each holding its own name.
void writePackage(const std::string& path, const std::string& code) {
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& m : exchange::packageMembers())
        members.push_back({exchange::memberFileName(m, code), std::string("rows of ") + m.table + "\r\n"});
    vorn::test::writeZip(path, members);
}

class Rename : public ExportTest {
protected:
    w_rename& choose(const std::string& path) {
        auto& w = vorn::test::openWindow<w_rename>("w_rename");
        ui.expectFileOpen(path);
        click(w.cb_6);
        return w;
    }
    void rename(w_rename& w, const std::string& code) {
        w.sle_2.setText(code);
        click(w.cb_1);
    }
};

TEST_F(Rename, MembersTakeTheNewCodeBesideTheOldPackage) {
    struct Case {
        const char* package;
        std::string oldCode;
    };
    for (const Case& c : {Case{"cgsbAB1.zip", "AB1"}, Case{"CGSBAB1.ZIP", "AB1"}, Case{"cgsbqy.zip", ""}}) {
        SCOPED_TRACE(c.package);
        Installation a;
        vorn::test::Umask mask(022);
        const std::string dir = a.dir("pk");
        writePackage(dir + c.package, c.oldCode);
        const std::string before = vorn::test::readFile(dir + c.package);
        auto& w = choose(dir + c.package);
        EXPECT_TRUE(w.cb_1.enabled());
        EXPECT_EQ(w.st_currpath.text(), dir);
        ui.expectMessage("系统提示信息", "将要上报文件改为cgsbXYZ.zip吗?", 1);
        ui.expectMessage("系统提示信息", "上报文件名修改成功!");
        rename(w, " XYZ ");
        std::vector<std::string> both = {c.package, "cgsbXYZ.zip"};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(filesIn(dir), both);
        EXPECT_EQ(vorn::test::readFile(dir + c.package), before);
        std::vector<std::string> expected;
        for (const auto& m : exchange::packageMembers()) {
            expected.push_back(exchange::memberFileName(m, "XYZ"));
            EXPECT_EQ(unzipMember(dir + "cgsbXYZ.zip", expected.back()),
                      std::string("rows of ") + m.table + "\r\n");
        }
        EXPECT_EQ(unzipNames(dir + "cgsbXYZ.zip"), expected);
        // A new file of the person's that ends with its end record.
        EXPECT_EQ(vorn::test::modeOf(dir + "cgsbXYZ.zip"), 0644);
        EXPECT_EQ(vorn::test::afterZipEnd(dir + "cgsbXYZ.zip"), "");
        EXPECT_FALSE(w.cb_1.enabled());
        rt::ui::closeAll();
    }
}

// The package is opened once, when it is chosen: another file put under its name before the
// renaming changes nothing of what is renamed.
TEST_F(Rename, ThePackageChosenIsTheOneRenamedWhateverIsPutUnderItsName) {
    Installation a;
    const std::string dir = a.dir("pk");
    writePackage(dir + "cgsbAB1.zip", "AB1");
    auto& w = choose(dir + "cgsbAB1.zip");
    ASSERT_TRUE(w.cb_1.enabled());
    // Another package, of other rows, takes the name.
    std::vector<std::pair<std::string, std::string>> other;
    for (const auto& m : exchange::packageMembers())
        other.push_back({exchange::memberFileName(m, "AB1"), "other rows\r\n"});
    vorn::test::writeZip(dir + "swapped.zip", other);
    ASSERT_EQ(std::rename((dir + "swapped.zip").c_str(), (dir + "cgsbAB1.zip").c_str()), 0);
    ui.expectMessage("系统提示信息", "将要上报文件改为cgsbXYZ.zip吗?", 1);
    ui.expectMessage("系统提示信息", "上报文件名修改成功!");
    rename(w, "XYZ");
    for (const auto& m : exchange::packageMembers())
        EXPECT_EQ(unzipMember(dir + "cgsbXYZ.zip", exchange::memberFileName(m, "XYZ")),
                  std::string("rows of ") + m.table + "\r\n");
    rt::ui::closeAll();
}

// Each refused code or package, and the answer No, leave the folder as it was.
TEST_F(Rename, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        const char* package;  // the file chosen
        bool zip;             // a real package, or text
        const char* code;
        std::vector<std::pair<std::string, int>> messages;  // in order, with the answer
    };
    const std::vector<Case> cases = {
        {"a name without cgsb", "abc.zip", true, "XYZ", {{"所选文件非成果上报文件", 1}}},
        {"not a zip", "cgsbAB1.zip", false, "XYZ", {{"", 1}}},
        {"an empty code", "cgsbAB1.zip", true, "   ", {{"请输入要更改的代码!", 1}}},
        {"two places and a blank", "cgsbAB1.zip", true, "12 ", {{"代码必须为三位!", 1}}},
        {"four places", "cgsbAB1.zip", true, "1234", {{"代码必须为三位!", 1}}},
        {"a path in the code",
         "cgsbAB1.zip",
         true,
         "a/b",
         {{"代码中不能含有 \\ / : * ? \" < > | 等字符!", 1}}},
        {"the same code", "cgsbAB1.zip", true, "AB1", {{"新代码与原代码相同，不需要改名!", 1}}},
        {"the answer No", "cgsbAB1.zip", true, "XYZ", {{"将要上报文件改为cgsbXYZ.zip吗?", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installation a;
        const std::string dir = a.dir("pk");
        if (c.zip)
            writePackage(dir + c.package, "AB1");
        else
            vorn::test::writeFile(dir + c.package, "not a package");
        auto& w = vorn::test::openWindow<w_rename>("w_rename");
        ui.expectFileOpen(dir + c.package);
        const bool refusedAtChoice = std::string(c.what) == "a name without cgsb" || !c.zip;
        if (refusedAtChoice) ui.expectAnyMessage();
        click(w.cb_6);
        if (refusedAtChoice) {
            ASSERT_TRUE(ui.lastMessage());
            EXPECT_EQ(ui.lastMessage()->text.rfind("所选文件非成果上报文件", 0), 0u)
                << ui.lastMessage()->text;
            EXPECT_FALSE(w.cb_1.enabled());
            EXPECT_EQ(w.sle_1.text(), "");
        } else {
            for (const auto& [text, answer] : c.messages) ui.expectMessage("系统提示信息", text, answer);
            rename(w, c.code);
            EXPECT_FALSE(w.cb_1.enabled());
        }
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{c.package});
        rt::ui::closeAll();
    }
}

}  // namespace
}  // namespace exporttest
