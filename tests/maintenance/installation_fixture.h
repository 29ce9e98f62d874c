// A new installation (application folder, new database with the starter data, the shared
// connection) and a scripted Ui, plus small file helpers for packages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/ui/scripted_ui.h"
#include "tests/support/db_rows.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace maint2 {

using vorn::test::exists;
using vorn::test::Installation;
using vorn::test::readFile;
using vorn::test::TempDir;
using vorn::test::writeFile;
using vorn::test::writeZip;

class InstallationTest : public ::testing::Test {
protected:
    Installation inst;
    vorn::test::TestUi ui;

    static rt::db::Transaction& sqlca() { return rt::app().sqlca; }
    static long count(const std::string& table, const std::string& where = "") {
        return vorn::test::countRows(sqlca(), table, where);
    }
    static void exec(const std::string& sql, const rt::db::Params& params = {}) {
        vorn::test::exec(sql, params);
    }
    // Rows of a query as tab-joined text lines (nulls as "<null>").
    static std::vector<std::string> rows(const std::string& sql) { return vorn::test::queryRows(sql); }
};

// The last message is `failure` with `title`, then on its next line a reason containing `reason`.
void expectFailureWithReason(const rt::ui::ScriptedUi& ui, const std::string& title,
                             const std::string& failure, const std::string& reason);

}  // namespace maint2
