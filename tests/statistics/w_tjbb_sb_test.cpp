#include <cstdlib>
#include <filesystem>

#include "statistics/w_tjbb_sb.h"
#include "tests/statistics/upload_fixture.h"

namespace fs = std::filesystem;

namespace uploadtest {
namespace {

// The chooser of the upload window over a home folder of its own:
//   home/a[1]/b/c, home/a[1]/.hidden, home/docs, home/link -> docs
class ChooserTest : public UploadTest {
protected:
    ChooserTest() : home(folder.file("home")) {
        fs::create_directories(home + "/a[1]/b/c");
        fs::create_directories(home + "/a[1]/.hidden");
        fs::create_directories(home + "/docs");
        fs::create_directory_symlink(home + "/docs", home + "/link");
        saved = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home.c_str(), 1);
    }
    ~ChooserTest() override { setenv("HOME", saved.c_str(), 1); }

    statistics::w_tjbb_sb& window() { return open<statistics::w_tjbb_sb>("w_tjbb_sb"); }
    void chooseDrive(statistics::w_tjbb_sb& w, const std::string& entry) {
        const int i = w.ddplb_drive.findItem(entry);
        ASSERT_GT(i, 0) << entry;
        rt::ui::runScript([&] { w.ddplb_drive.userSelect(i); });
    }
    std::vector<std::string> labels(rt::ui::TreeView& tv, long parent) {
        std::vector<std::string> out;
        for (long h : tv.childrenOf(parent)) out.push_back(tv.item(h)->label);
        return out;
    }
    long child(rt::ui::TreeView& tv, long parent, const std::string& label) {
        for (long h : tv.childrenOf(parent))
            if (tv.item(h)->label == label) return h;
        return 0;
    }

    std::string home, saved;
};

TEST_F(ChooserTest, SetUpListsTheDrivesAndPresetsTheFolder) {
    auto& w = window();
    EXPECT_EQ(w.ddplb_drive.itemText(1), "/");
    EXPECT_GT(w.ddplb_drive.findItem(home + "/"), 0);
    EXPECT_EQ(w.sle_dir.text(), folder.path());
    EXPECT_EQ(w.st_curr_path.text(), folder.path());
    EXPECT_EQ(w.lb_file.totalItems(), 0);
    EXPECT_EQ(w.tv_1.totalItems(), 0);
    EXPECT_EQ(w.chooser().il_root_handle, 0);
}

// Folders are read as they are opened; no hidden folders, no links, no "[..]".
TEST_F(ChooserTest, TreeOfADriveAndThePathsOfItsNodes) {
    auto& w = window();
    w.sle_dir.setText("/typed/before/");
    chooseDrive(w, home + "/");
    const long root = w.chooser().il_root_handle;
    ASSERT_GT(root, 0);
    EXPECT_EQ(w.tv_1.item(root)->label, home);
    EXPECT_TRUE(w.tv_1.item(root)->expanded);
    EXPECT_EQ(labels(w.tv_1, root), (std::vector<std::string>{"a[1]", "docs"}));
    EXPECT_TRUE(w.tv_1.visible());
    EXPECT_EQ(w.sle_dir.text(), "/typed/before/");

    const long a = child(w.tv_1, root, "a[1]");
    EXPECT_EQ(labels(w.tv_1, a), std::vector<std::string>{});  // not read until opened
    rt::ui::runScript([&] { w.tv_1.userExpand(a); });
    const long b = child(w.tv_1, a, "b");
    ASSERT_GT(b, 0);
    EXPECT_EQ(labels(w.tv_1, a), std::vector<std::string>{"b"});
    EXPECT_EQ(w.sle_dir.text(), "/typed/before/");

    rt::ui::runScript([&] { w.tv_1.userSelect(b); });
    EXPECT_EQ(w.sle_dir.text(), home + "/a[1]/b/");
    rt::ui::runScript([&] { w.tv_1.userSelect(root); });
    EXPECT_EQ(w.sle_dir.text(), home + "/");

    // A node with sub-folders shows it; one without does not.
    EXPECT_TRUE(w.tv_1.item(b)->children);
    EXPECT_FALSE(w.tv_1.item(child(w.tv_1, root, "docs"))->children);
}

TEST_F(ChooserTest, ASecondDriveReplacesTheTreeAndTheButtonToggles) {
    auto& w = window();
    chooseDrive(w, home + "/");
    chooseDrive(w, "/");
    const long root = w.chooser().il_root_handle;
    EXPECT_EQ(w.tv_1.childrenOf(0), std::vector<long>{root});
    EXPECT_EQ(w.tv_1.item(root)->label, "/");
    const auto top = labels(w.tv_1, root);
    for (const char* skipped : {"proc", "sys", "dev"})
        EXPECT_EQ(std::count(top.begin(), top.end(), skipped), 0) << skipped;
    click(w.pb_1);
    EXPECT_FALSE(w.tv_1.visible());
    click(w.pb_1);
    EXPECT_TRUE(w.tv_1.visible());
}

TEST_F(ChooserTest, TreeText) {
    auto& w = window();
    EXPECT_EQ(w.chooser().wf_expand_folder(0), "");
    chooseDrive(w, home + "/");
    const long root = w.chooser().il_root_handle;
    EXPECT_EQ(w.chooser().wf_expand_folder(root),
              " \t" + home + "\tfolder.bmp\tfoldopen.bmp\t0\t1\t1\t0\t1\r\n" +
                  " \ta[1]\tfolder.bmp\tfoldopen.bmp\t0\t0\t1\t0\t2\r\n"
                  " \tdocs\tfolder.bmp\tfoldopen.bmp\t0\t0\t0\t0\t2\r\n");
}

}  // namespace
}  // namespace uploadtest
