// A program killed in the middle of a store leaves the database as it was, in either import.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "runtime/ui/registry.h"
#include "tests/exchange/earlier_fixture.h"
#include "tests/support/files.h"

namespace imp {
namespace {

const char* kChildFolder = "VORN_IMPORT_KILL_FOLDER";
const char* kChildWindow = "VORN_IMPORT_KILL_WINDOW";

class KilledStoreTest : public EarlierTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(KilledStoreTest, LeavesTheDatabaseAsItWas) {
    const bool earlierWindow = GetParam() == "w_sjdr";
    registerAgency();
    exec("INSERT INTO unit (unitcode, unitlevel, item_9) VALUES ('A010003000', '1', '市农业科学研究所')");
    if (earlierWindow)
        writeArj("cgsbB02.arj", earlierPackage(true, true));
    else
        writePackage("cgsbB02.zip", agencyPackage());
    const auto before = rows("SELECT unitcode, item_9 FROM unit ORDER BY unitcode");
    rt::app().sqlca.disconnect();
    const std::string bytes = dbBytes();

    vorn::test::TempDir log;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd =
        std::string(kChildFolder) + "='" + folder->path() + "' " + kChildWindow + "='" + GetParam() + "' '" +
        self + "' --gtest_filter=KilledStoreChild.StoresUntilKilled >'" + log.path() + "child.log' 2>&1";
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
}

INSTANTIATE_TEST_SUITE_P(Windows, KilledStoreTest, ::testing::Values("w_sjdr_copy", "w_sjdr"));

// Run by the test above in a program of its own: loads the package and stores it, killed by the
// hook before the second record.
TEST(KilledStoreChild, StoresUntilKilled) {
    const char* dir = std::getenv(kChildFolder);
    if (!dir) GTEST_SKIP() << "run by KilledStoreTest";
    const char* which = std::getenv(kChildWindow);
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
