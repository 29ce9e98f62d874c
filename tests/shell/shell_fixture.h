// The shell tests: an application folder with the whole schema and the shared connection on it,
// the scripted Ui, and stand-ins for the shell's own windows.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/schema.h"
#include "runtime/app.h"
#include "runtime/db/connection.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "shell/w_changpw.h"
#include "shell/w_help.h"
#include "shell/w_login.h"
#include "shell/w_main.h"
#include "shell/w_wait.h"
#include "tests/support/db_rows.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace shelltest {

inline void writeIni(const std::string& folder, const std::string& body) {
    std::ofstream(folder + "vorn11.ini") << body;
}

inline const char* kSqliteIni = "[profile vorn11]\ndbms=SQLite\ndatabase=vorn11.db\n";

// Creates vorn11.db in `folder` with every table of the schema.
inline void createSchema(const std::string& folder) {
    vorn::test::createDatabaseFile(folder + maintenance::kDatabaseFile, vorn::test::Database::Schema);
}

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

// A fresh application folder with the whole schema, the shared connection on it.
class DbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<vorn::test::AppFolder>(vorn::test::Database::Schema);
        folder = app_->path();
        rt::app().dataDir = rt::defaultDataDir();
    }
    void TearDown() override { app_.reset(); }
    static void exec(const std::string& sql, const rt::db::Params& p = {}) { vorn::test::exec(sql, p); }
    static long count(const std::string& table, const std::string& where = "1=1") {
        return vorn::test::countRows(sqlca(), table, where);
    }

    std::string folder;  // ends in "/"

private:
    std::unique_ptr<vorn::test::AppFolder> app_;
};

// The scripted Ui of a test: installed while it lives; anything unexpected fails the test.
using ScriptUi = vorn::test::TestUi;

// A stand-in window that records the parameter it was opened with.
struct Opened {
    static inline std::vector<rt::Value> parms;
};
class w_standin : public rt::ui::Window {
public:
    explicit w_standin(std::string cls) : Window(std::move(cls)) {}
    void open() override { Opened::parms.push_back(stringParm()); }
};
// Stand-ins replace the shell's own windows until the test ends.
inline std::vector<std::string>& replacedByStandIns() {
    static std::vector<std::string> v;
    return v;
}
inline void registerStandIn(const std::string& cls) {
    replacedByStandIns().push_back(cls);
    rt::ui::registerWindow(cls, [cls] { return std::make_unique<w_standin>(cls); });
}
template <class W>
void registerReal(const char* cls) {
    rt::ui::registerWindow(cls, [] { return std::unique_ptr<rt::ui::Window>(std::make_unique<W>()); });
}
inline void restoreShellWindows() {
    registerReal<shell::w_login>("w_login");
    registerReal<shell::w_main>("w_main");
    registerReal<shell::w_help>("w_help");
    registerReal<shell::w_wait>("w_wait");
    registerReal<shell::w_changpw_login>("w_changpw_login");
    replacedByStandIns().clear();
}
class StandInGuard : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { restoreShellWindows(); }
};

using vorn::test::act;

}  // namespace shelltest
