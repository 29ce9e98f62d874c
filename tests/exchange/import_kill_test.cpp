// A program killed in the middle of a store leaves the database as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "runtime/ui/registry.h"
#include "tests/exchange/import_fixture.h"

namespace imp {
namespace {

const char* kChildFolder = "VORN_IMPORT_KILL_FOLDER";

class KilledStoreTest : public ImportTest {};

TEST_F(KilledStoreTest, LeavesTheDatabaseAsItWas) {
    registerAgency();
    exec("INSERT INTO unit (unitcode, unitlevel, item_9) VALUES ('A010003000', '1', '市农业科学研究所')");
    writePackage("cgsbB02.zip", agencyPackage());
    const auto before = rows("SELECT unitcode, item_9 FROM unit ORDER BY unitcode");
    rt::app().sqlca.disconnect();
    const std::string bytes = dbBytes();

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = std::string(kChildFolder) + "='" + folder->path() + "' '" + self +
                            "' --gtest_filter=KilledStoreChild.StoresUntilKilled >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL))
        << "the child was not killed: " << status;

    ASSERT_EQ(rt::app().sqlca.connect(), 0) << rt::app().sqlca.SQLErrText;
    EXPECT_EQ(rows("SELECT count(*) FROM vorn"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) FROM zlqk"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT unitcode, item_9 FROM unit ORDER BY unitcode"), before);
    EXPECT_EQ(rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    rt::app().sqlca.disconnect();
    EXPECT_EQ(dbBytes(), bytes);
}

// Run by the test above in a program of its own: loads the package and stores it, killed by the
// hook before the second record.
TEST(KilledStoreChild, StoresUntilKilled) {
    const char* dir = std::getenv(kChildFolder);
    if (!dir) GTEST_SKIP() << "run by KilledStoreTest";
    struct Child : ImportTest {
        void TestBody() override {}
        void run(const std::string& existing) {
            auto& a = rt::app();
            a.sqlca.disconnect();
            a.appFolder = existing;
            a.sqlca.baseFolder = existing;
            ASSERT_EQ(a.sqlca.connect(), 0);
            a.registeredLevel = rt::Value("1");
            pickAndLoad(existing + "cgsbB02.zip");
            ui.expectMessage("提示信息", "请进行存储!!!");
            click(window().cb_pc);
            exchange::w_sjdr_copy::storeHook() = [](long record) {
                if (record == 2) std::raise(SIGKILL);
            };
            click(window().cb_save);
        }
    } child;
    child.run(dir);
    FAIL() << "the store was not killed";
}

}  // namespace
}  // namespace imp
