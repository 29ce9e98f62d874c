// A fresh installation (application folder, new database with the starter data, the shared
// connection) and a scripted Ui, plus small file helpers for packages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/app.h"
#include "runtime/db/connection.h"
#include "runtime/ui/scripted_ui.h"
#include "tests/support/appfolder.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace maint2 {

// A new installation: its own folder and database, the shared connection on it.
class Installation {
public:
    Installation();
    ~Installation();
    const std::string& path() const { return folder_.path(); }
    // A sub-folder of the installation's folder, created; ends in "/".
    std::string dir(const std::string& name) const;

private:
    vorn::test::AppFolder folder_;
};

class InstallationTest : public ::testing::Test {
protected:
    Installation inst;
    vorn::test::TestUi ui;

    static rt::db::Transaction& sqlca() { return rt::app().sqlca; }
    long count(const std::string& table, const std::string& where = "");
    void exec(const std::string& sql, const rt::db::Params& params = {});
    // Rows of a query as tab-joined text lines (nulls as "<null>").
    std::vector<std::string> rows(const std::string& sql) { return vorn::test::queryRows(sql); }
};

// The last message is `failure` with `title`, then on its next line a reason containing `reason`.
void expectFailureWithReason(const rt::ui::ScriptedUi& ui, const std::string& title,
                             const std::string& failure, const std::string& reason);

using vorn::test::readFile;
using vorn::test::writeFile;
using vorn::test::writeZip;
bool exists(const std::string& path);
// A fresh temporary folder (ends in "/"), removed when the returned object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace maint2
