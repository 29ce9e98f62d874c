// A program killed while it unpacks a package or in the middle of a store leaves the database
// as it was, in either import, and the next start leaves none of the unpacked members anywhere.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "runtime/ui/registry.h"
#include "shell/vorn11.h"
#include "tests/exchange/earlier_fixture.h"
#include "tests/support/files.h"

namespace imp {
namespace {

const char* kChildFolder = "VORN_IMPORT_KILL_FOLDER";
const char* kChildWindow = "VORN_IMPORT_KILL_WINDOW";
const char* kChildAt = "VORN_IMPORT_KILL_AT";

struct Kill {
    const char* window;
    const char* at;  // "unpack": at the first yield of the pick; "store": before the second record
};

class KilledStoreTest : public EarlierTest, public ::testing::WithParamInterface<Kill> {};

TEST_P(KilledStoreTest, LeavesTheDatabaseAsItWas) {
    const bool earlierWindow = std::string(GetParam().window) == "w_sjdr";
    registerAgency();
    exec("INSERT INTO unit (unitcode, unitlevel, item_9) VALUES ('A010003000', '1', '市农业科学研究所')");
    if (earlierWindow)
        writeArj("cgsbB02.arj", earlierPackage(true, true));
    else
        writePackage("cgsbB02.zip", agencyPackage());
    const auto before = rows("SELECT unitcode, item_9 FROM unit ORDER BY unitcode");
    rt::app().sqlca.disconnect();
    const std::string bytes = dbBytes();

    vorn::test::TempDir log, tmp;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = "TMPDIR='" + tmp.path() + "' " + kChildFolder + "='" + folder->path() + "' " +
                            kChildWindow + "='" + GetParam().window + "' " + kChildAt + "='" + GetParam().at +
                            "' '" + self + "' --gtest_filter=KilledStoreChild.StoresUntilKilled >'" +
                            log.path() + "child.log' 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL))
        << "the child was not killed: " << status << "\n"
        << vorn::test::readFile(log.path() + "child.log");

    ASSERT_EQ(rt::app().sqlca.connect(), 0) << rt::app().sqlca.SQLErrText;
    EXPECT_EQ(rows("SELECT count(*) FROM vorn"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) FROM zlqk"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT unitcode, item_9 FROM unit ORDER BY unitcode"), before);
    EXPECT_EQ(rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    rt::app().sqlca.disconnect();
    EXPECT_EQ(dbBytes(), bytes);

    // The next start: nothing of the package in the temporary folder or the private folder.
    {
        shell::vorn11 program;
        const std::string start = folder->path();
        program.currentDirectory = [start]() -> std::optional<std::string> { return start; };
        ASSERT_TRUE(program.open());
        rt::ui::closeAll();
        rt::app().sqlca.disconnect();
    }
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path(), ec))
        if (e.path().filename().string().rfind("vorn11-test-", 0) != 0)  // the child test's own folders
            left.push_back(e.path().string());
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder->path() + ".vorn11", ec))
        if (e.path().filename() != "lock") left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Windows, KilledStoreTest,
                         ::testing::Values(Kill{"w_sjdr_copy", "unpack"}, Kill{"w_sjdr", "unpack"},
                                           Kill{"w_sjdr_copy", "store"}, Kill{"w_sjdr", "store"}),
                         [](const auto& info) {
                             return std::string(info.param.window) + "_" + info.param.at;
                         });

// Run by the test above in a program of its own: loads the package and stores it, killed at the
// first yield of the unpacking or by the hook before the second record.
TEST(KilledStoreChild, StoresUntilKilled) {
    const char* dir = std::getenv(kChildFolder);
    if (!dir) GTEST_SKIP() << "run by KilledStoreTest";
    const char* which = std::getenv(kChildWindow);
    static const bool atUnpack = std::string(std::getenv(kChildAt)) == "unpack";
    struct Child : EarlierTest {
        void TestBody() override {}
        void run(const std::string& existing, bool earlierWindow) {
            auto& a = rt::app();
            a.sqlca.disconnect();
            a.appFolder = existing;
            a.sqlca.baseFolder = existing;
            ASSERT_EQ(a.sqlca.connect(), 0);
            a.registeredLevel = rt::Value("1");
            exchange::ImportWindow* w = nullptr;
            if (atUnpack) ui.atYield(1, [] { std::raise(SIGKILL); });
            if (earlierWindow) {
                earlier().rb_dw.setChecked(false);
                earlier().rb_jg.setChecked(true);
                earlier().st_jgdm_.setText("B02");
                pickAndLoadEarlier(existing + "cgsbB02.arj");
                w = &earlier();
            } else {
                pickAndLoad(existing + "cgsbB02.zip");
                w = &window();
            }
            ui.expectMessage("提示信息", "请进行存储!!!");
            click(w->cb_pc);
            exchange::ImportWindow::storeHook() = [](long record) {
                if (record == 2) std::raise(SIGKILL);
            };
            click(w->cb_save);
        }
    } child;
    child.run(dir, which && std::string(which) == "w_sjdr");
    FAIL() << "the store was not killed";
}

}  // namespace
}  // namespace imp
