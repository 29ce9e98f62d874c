// A program killed while its export puts the package in place: the next start leaves the old
// package or the new one under the name, no staged copy of the records anywhere, nothing
// readable by others; the next export and backup work.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "maintenance/dbfile.h"
#include "runtime/app.h"
#include "runtime/placement.h"
#include "shell/vorn11.h"
#include "tests/exchange/export_fixture.h"

namespace exporttest {
namespace {

namespace fs = std::filesystem;

const char* kChildFolder = "VORN_EXPORT_KILL_FOLDER";
const char* kChildOut = "VORN_EXPORT_KILL_OUT";
const char* kChildStep = "VORN_EXPORT_KILL_STEP";
const std::string kOldPackage = "the package of an earlier export";

struct Kill {
    int step;
    const char* after;  // "old" or "new" package after the next start
};

class KilledExportTest : public ExportTest, public ::testing::WithParamInterface<Kill> {
protected:
    // Staged leftovers under a folder, and files others may read that were not there before.
    static std::vector<std::string> exposed(const std::string& folder,
                                            const std::vector<std::string>& before = {}) {
        std::vector<std::string> out;
        for (const auto& rel : regularFiles(folder)) {
            if (rel.rfind(".vorn11/", 0) == 0 && rel != ".vorn11/lock") out.push_back("staged: " + rel);
            struct stat st {};
            if (std::find(before.begin(), before.end(), rel) == before.end() &&
                ::stat((folder + rel).c_str(), &st) == 0 && (st.st_mode & 077) != 0)
                out.push_back("readable by others: " + rel);
        }
        return out;
    }
    static std::vector<std::string> regularFiles(const std::string& folder) {
        std::vector<std::string> files;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(folder, ec))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
        return files;
    }
};

TEST_P(KilledExportTest, NextStartLeavesOnePackageAndNoStagedRecords) {
    Installation inst;
    storeAgency("AB1", "1");
    storeRecord({"2024000001", "AB1", "1", "节水灌溉技术", "北方农业研究院", "1", "摘要", ""});
    vorn::test::TempDir out;
    const std::string package = out.path() + "cgsbAB1.zip";
    vorn::test::writeFile(package, kOldPackage);
    ::chmod(package.c_str(), 0600);
    rt::app().sqlca.disconnect();
    ::chmod((inst.path() + "vorn11.db").c_str(), 0600);  // as the program makes it
    const std::vector<std::string> before = regularFiles(inst.path());

    vorn::test::TempDir log;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string cmd = std::string(kChildFolder) + "='" + inst.path() + "' " + kChildOut + "='" +
                            out.path() + "' " + kChildStep + "=" + std::to_string(GetParam().step) + " '" +
                            self + "' --gtest_filter=KilledExportChild.ExportsUntilKilled >'" + log.path() +
                            "child.log' 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL))
        << "the child was not killed: " << status << "\n"
        << vorn::test::readFile(log.path() + "child.log");

    // The next start.
    {
        shell::vorn11 program;
        const std::string folder = inst.path();
        program.currentDirectory = [folder]() -> std::optional<std::string> { return folder; };
        ASSERT_TRUE(program.open());
        rt::ui::closeAll();
        rt::app().sqlca.disconnect();
    }
    EXPECT_EQ(filesIn(out.path()), std::vector<std::string>{"cgsbAB1.zip"});
    if (std::string(GetParam().after) == "old")
        EXPECT_EQ(readFile(package), kOldPackage);
    else
        EXPECT_EQ(unzipNames(package).size(), 8u);
    EXPECT_EQ(exposed(inst.path(), before), std::vector<std::string>{});
    EXPECT_EQ(exposed(out.path(), {"cgsbAB1.zip"}), std::vector<std::string>{});

    // The next export and backup work.
    ASSERT_EQ(rt::app().sqlca.connect(), 0) << rt::app().sqlca.SQLErrText;
    rt::app().registeredLevel = rt::Value("1");
    storeRecord({"2024000002", "AB1", "1", "土壤微生物机理", "北方农业研究院", "1", "摘要", ""});
    exportAll(openExport(), out.path());
    EXPECT_NE(ui.lastMessage()->text.find("共导出"), std::string::npos) << ui.lastMessage()->text;
    EXPECT_EQ(unzipNames(package).size(), 8u);
    vorn::test::TempDir bak;
    EXPECT_TRUE(maintenance::backupDatabase(rt::app().sqlca, bak.path()).done);
    EXPECT_EQ(exposed(bak.path()), std::vector<std::string>{});
    EXPECT_EQ(exposed(inst.path(), before), std::vector<std::string>{});
}

// The package's own placement: recorded (1), staged beside it (2), the old one kept (3), the
// placing recorded (4), renamed (5), done (6).
INSTANTIATE_TEST_SUITE_P(Steps, KilledExportTest,
                         ::testing::Values(Kill{1, "old"}, Kill{2, "old"}, Kill{4, "old"}, Kill{5, "new"},
                                           Kill{6, "new"}));

// Run by the test above in a program of its own: the export, killed at a step of putting the
// package in place.
TEST(KilledExportChild, ExportsUntilKilled) {
    const char* dir = std::getenv(kChildFolder);
    if (!dir) GTEST_SKIP() << "run by KilledExportTest";
    static const std::string out = std::getenv(kChildOut);
    static const int step = std::atoi(std::getenv(kChildStep));
    struct Child : ExportTest {
        void TestBody() override {}
        void run(const std::string& existing) {
            auto& a = rt::app();
            a.sqlca.disconnect();
            a.appFolder = existing;
            a.sqlca.DBMS = "SQLite";
            a.sqlca.Database = "vorn11.db";
            a.sqlca.baseFolder = existing;
            a.sqlca.AutoCommit = true;
            ASSERT_EQ(a.sqlca.connect(), 0) << a.sqlca.SQLErrText;
            a.registeredLevel = rt::Value("1");
            rt::files::Placement::stepHook() = [](int s, const std::string& target) {
                if (s == step && target == out + "cgsbAB1.zip") std::raise(SIGKILL);
            };
            exportAll(openExport(), out);
        }
    } child;
    child.run(dir);
    FAIL() << "the export was not killed";
}

}  // namespace
}  // namespace exporttest
