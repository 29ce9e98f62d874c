// The drive and folder list group on a window of its own, with the backup window's options.
#include "maintenance/folderlist.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace fs = std::filesystem;
using maintenance::FolderList;
using rt::ui::Icon;
using vorn::test::TempDir;
using vorn::test::writeFile;

namespace maint2 {
namespace {

// A window with just the controls the group works on. They are added before the FolderList is
// made, because it receives only the window and the options.
class w_folders : public rt::ui::Window {
public:
    explicit w_folders(FolderList::Options o) : Window("w_folders_probe") {
        add<rt::ui::ListBox>("lb_2");
        add<rt::ui::ListBox>("lb_1");
        add<rt::ui::CommandButton>("cb_1");
        add<rt::ui::CommandButton>("cb_2");
        add<rt::ui::SingleLineEdit>("sle_1");
        auto& test = add<rt::ui::ListBox>("lb_file");
        auto& action = add<rt::ui::CommandButton>("cb_3");
        // The options are this window's own copy, so a test can fill them before the window exists
        // and the two pointers are set here.
        o.action = &action;
        o.testList = &test;
        group = std::make_unique<FolderList>(*this, o);
    }
    // As a member of the derived class the group is destroyed before the base Window, so it does
    // not outlive the window it was given.
    std::unique_ptr<FolderList> group;
    rt::ui::CommandButton& cb_3() { return control<rt::ui::CommandButton>("cb_3"); }
};

// The home folder is one of the drive roots: the test points it at a folder of its own.
class FolderListTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* h = getenv("HOME")) savedHome_ = h;
        setenv("HOME", home.path().c_str(), 1);
        // The path without its last slash, which is how the drive list shows it; driveRoot() and
        // sle_1 have the slash.
        homeRoot = home.path().substr(0, home.path().size() - 1);
    }
    void TearDown() override { setenv("HOME", savedHome_.c_str(), 1); }

    static FolderList::Options backupOptions() {
        FolderList::Options o;
        o.driveButtonDisablesAction = true;
        o.driveChoiceEnablesAction = true;
        o.folderChoiceEnablesAction = true;
        return o;
    }
    // Positions count from 1, so 0 can mean that no entry has this text.
    int entryOf(rt::ui::ListBox& lb, const std::string& text) {
        for (int i = 1; i <= lb.totalItems(); ++i)
            if (lb.itemText(i) == text) return i;
        return 0;
    }
    // Presses the drive button and chooses the home root.
    void chooseHome(w_folders& w) {
        w.group->cb_1.userClick();
        int i = entryOf(w.group->lb_2, "[-" + homeRoot + "-]");
        // A failing ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_GT(i, 0);
        w.group->lb_2.userSelect(i);
    }

    TempDir home;
    std::string homeRoot;
    vorn::test::TestUi ui;

private:
    std::string savedHome_;
};

TEST_F(FolderListTest, DriveButtonListsTheRoots) {
    w_folders w(backupOptions());
    EXPECT_FALSE(w.group->cb_2.enabled());
    // The folder list is shown first so that its hiding by the drive button can be seen.
    w.group->lb_1.show();
    w.group->cb_1.userClick();
    EXPECT_TRUE(w.group->lb_2.visible());
    EXPECT_FALSE(w.group->lb_1.visible());
    EXPECT_FALSE(w.cb_3().enabled());
    // Other roots depend on the machine, so only "/" and the home folder are counted on.
    ASSERT_GE(w.group->lb_2.totalItems(), 2);
    EXPECT_EQ(w.group->lb_2.itemText(1), "[-/-]");
    EXPECT_GT(entryOf(w.group->lb_2, "[-" + homeRoot + "-]"), 0);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    for (const auto& item : w.group->lb_2.items()) EXPECT_EQ(item.rfind("[-", 0), 0u) << item;
}

TEST_F(FolderListTest, ChoosingADrive) {
    w_folders w(backupOptions());
    chooseHome(w);
    EXPECT_EQ(w.group->driveRoot(), home.path());
    EXPECT_EQ(w.group->sle_1.text(), home.path());
    EXPECT_FALSE(w.group->lb_2.visible());
    EXPECT_TRUE(w.group->cb_2.enabled());
    EXPECT_TRUE(w.cb_3().enabled());

    // A selection event with nothing selected keeps the root and shows it again.
    w.group->cb_1.userClick();
    // Text and selection are both cleared, so the path that appears again can only come from the
    // handler.
    w.group->sle_1.setText("");
    w.group->lb_2.selectItem(0);
    rt::ui::runScript([&] { w.group->lb_2_selectionchanged(); });
    EXPECT_EQ(w.group->driveRoot(), home.path());
    EXPECT_EQ(w.group->sle_1.text(), home.path());
    EXPECT_FALSE(w.group->lb_2.visible());
}

TEST_F(FolderListTest, RefusedDrive) {
    auto o = backupOptions();
    // The callback gets the chosen root and returns true to refuse it; here it refuses "/" alone
    // and shows the message itself.
    o.refuseDrive = [](const std::string& root) {
        if (root != "/") return false;
        rt::ui::messageBox("提示信息", "不要选择根目录", Icon::Exclamation);
        return true;
    };
    w_folders w(o);
    w.group->cb_1.userClick();
    // The message has to be announced before the selection, because it comes up while userSelect
    // runs.
    ui.expectMessage("提示信息", "不要选择根目录", 1, Icon::Exclamation);
    w.group->lb_2.userSelect(1);
    // The refused root is still shown in the edit, but neither the folder button nor the action
    // button is enabled.
    EXPECT_EQ(w.group->sle_1.text(), "/");
    EXPECT_FALSE(w.group->cb_2.enabled());
    EXPECT_FALSE(w.cb_3().enabled());
    EXPECT_FALSE(w.group->lb_2.visible());
}

TEST_F(FolderListTest, FoldersDirectlyUnderTheRoot) {
    // inner lies one level too deep and file.txt is no folder, so neither may appear in the list.
    fs::create_directories(home.path() + "data/inner");
    fs::create_directories(home.path() + "文档");
    writeFile(home.path() + "file.txt", "x");
    w_folders w(backupOptions());
    chooseHome(w);
    w.group->cb_2.userClick();
    EXPECT_TRUE(w.group->lb_1.visible());
    EXPECT_FALSE(w.group->lb_2.visible());
    EXPECT_EQ(w.group->lb_1.items(), (std::vector<std::string>{"[data]", "[文档]"}));

    // Choosing the drive has already enabled the button; it is switched off by hand to show that
    // choosing a folder enables it too.
    w.cb_3().setEnabled(false);
    w.group->lb_1.userSelect(1);
    EXPECT_EQ(w.group->sle_1.text(), home.path() + "data");
    EXPECT_FALSE(w.group->lb_1.visible());
    EXPECT_TRUE(w.cb_3().enabled());
    // Choosing a folder changes the path in the edit but not the root, which is why the next press
    // lists the same two folders.
    EXPECT_EQ(w.group->driveRoot(), home.path());

    // The folder button lists the root again, not the chosen folder.
    w.group->cb_2.userClick();
    EXPECT_EQ(w.group->lb_1.totalItems(), 2);
}

TEST_F(FolderListTest, RootWithoutFolders) {
    for (bool hides : {true, false}) {
        auto o = backupOptions();
        o.emptyFolderListHides = hides;
        w_folders w(o);
        chooseHome(w);
        // The list starts visible, so after the button it is either hidden by the option or left
        // open and empty.
        w.group->lb_1.show();
        w.group->cb_2.userClick();
        EXPECT_EQ(w.group->lb_1.totalItems(), 0);
        EXPECT_EQ(w.group->lb_1.visible(), !hides);
        EXPECT_FALSE(w.group->lb_2.visible());
        EXPECT_EQ(w.group->sle_1.text(), home.path());
    }
}

TEST_F(FolderListTest, FolderTest) {
    fs::create_directories(home.path() + "data");
    const std::string file = home.path() + "file.txt";
    writeFile(file, "x");
    // A null message marks a text that is accepted. A missing folder, a relative path and a file
    // are all refused with the same words; blanks around a valid path are trimmed, and a slash at
    // its end stays in folder().
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "请输入传输目录"}, {home.path() + "missing", "非法路径"},    {"relative/data", "非法路径"},
        {file, "非法路径"},     {"  " + home.path() + "data  ", nullptr}, {home.path() + "data/", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        w_folders w(backupOptions());
        // The focus starts elsewhere, so finding it in sle_1 after a refusal shows that folderTest
        // moved it.
        w.cb_3().setFocus();
        w.group->sle_1.setText(c.text);
        if (c.message) ui.expectMessage("警告", c.message, 1, Icon::Information);
        bool ok = rt::ui::runScript([&] { return w.group->folderTest(); });
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message) EXPECT_TRUE(w.group->sle_1.hasFocus());
        if (!c.message) EXPECT_EQ(w.group->folder(), rt::str::trim(c.text));
    }
}

}  // namespace
}  // namespace maint2
