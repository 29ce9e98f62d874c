// A fresh application folder (vorn11.ini, vorn11.db with the whole schema) in a temporary
// directory, and the shared connection connected to it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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

namespace shelltest {

inline std::string makeTempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorn_shell_XXXXXX").string();
    char* p = mkdtemp(tmpl.data());
    return p ? std::string(p) + "/" : std::string();
}

inline void writeIni(const std::string& folder, const std::string& body) {
    std::ofstream(folder + "vorn11.ini") << body;
}

inline const char* kSqliteIni = "[profile vorn11]\ndbms=SQLite\ndatabase=vorn11.db\n";

// Creates vorn11.db in `folder` with every table of the schema (copied from one made once).
inline void createSchema(const std::string& folder) {
    static std::string templ;
    if (templ.empty()) {
        std::string dir = makeTempFolder();
        std::string err;
        auto b = rt::db::openSqlite(dir + maintenance::kDatabaseFile, true, err);
        ASSERT_TRUE(b) << err;
        auto o = b->execute("BEGIN", rt::db::Params{});
        for (const auto& t : maintenance::tables())
            for (const auto& sql : maintenance::createStatements(t)) {
                o = b->execute(sql, rt::db::Params{});
                ASSERT_EQ(o.code, 0) << sql << ": " << o.errorText;
            }
        b->execute("COMMIT", rt::db::Params{});
        templ = dir + maintenance::kDatabaseFile;
    }
    std::filesystem::copy_file(templ, folder + maintenance::kDatabaseFile);
}

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeTempFolder();
        ASSERT_FALSE(folder.empty());
        writeIni(folder, kSqliteIni);
        createSchema(folder);
        auto& tr = sqlca();
        tr.DBMS = "SQLite";
        tr.Database = "vorn11.db";
        tr.baseFolder = folder;
        tr.AutoCommit = true;
        ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText;
        rt::app().appFolder = folder;
        rt::app().dataDir = rt::defaultDataDir();
    }
    void TearDown() override {
        if (sqlca().connected()) sqlca().disconnect();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void exec(const std::string& sql, const rt::db::Params& p = {}) {
        ASSERT_NE(sqlca().execute(sql, p), rt::db::kError) << sql << ": " << sqlca().SQLErrText;
    }
    long count(const std::string& table, const std::string& where = "1=1") {
        rt::Value n;
        sqlca().selectInto("SELECT count(*) FROM " + table + " WHERE " + where, {&n});
        return static_cast<long>(n.toInteger());
    }

    std::string folder;
};

// The scripted Ui of a test: installed while it lives; anything unexpected fails the test.
class ScriptUi : public rt::ui::ScriptedUi {
public:
    ScriptUi() {
        setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        rt::ui::setUi(this);
    }
    ~ScriptUi() override {
        rt::ui::closeAll();
        verify();
        rt::ui::setUi(nullptr);
    }
};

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

// Runs a user action as a script (posted events run when it returns).
template <class F>
void act(F&& f) {
    rt::ui::runScript(std::forward<F>(f));
}

}  // namespace shelltest
