// Installations with their own folder and database (several may live in one test; the shared
// connection is on the one made or entered last), a scripted Ui, and package helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/app.h"
#include "runtime/db/connection.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace reg2 {

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

class Installation {
public:
    Installation();
    // Puts the shared connection and the application folder on this installation.
    void enter();
    const std::string& path() const { return folder_->path(); }
    // A sub-folder, created; ends in "/".
    std::string dir(const std::string& name) const;

private:
    std::unique_ptr<vorn::test::AppFolder> folder_;
};

struct Unit {
    std::string code, name;
};

class PackageTest : public ::testing::Test {
public:
    static void exec(const std::string& sql, const rt::db::Params& p = {});
    // Rows of a query as tab-joined lines, nulls as "<null>".
    static std::vector<std::string> rows(const std::string& sql) { return vorn::test::queryRows(sql); }
    // The whole registration: the agency rows, then "--", then the units.
    static std::vector<std::string> registration();
    static void storeAgency(const std::string& code, const std::string& name);
    static void storeUnits(const std::vector<Unit>& units);

    // Opens a window of class W by name.
    template <class W>
    static W& openWindow(const char* name) {
        rt::ui::runScript([&] { rt::ui::open(name); });
        auto* w = rt::ui::find<W>(name);
        if (!w) throw std::runtime_error(std::string(name) + " did not open");
        return *w;
    }
    static void click(rt::ui::Control& c) {
        rt::ui::runScript([&] { c.userClick(); });
    }

protected:
    vorn::test::TestUi ui;
};

using vorn::test::gbkLines;
using vorn::test::readFile;
using vorn::test::writeFile;
using vorn::test::writeZip;
bool exists(const std::string& path);
// What `unzip -l` lists: the member names in stored order.
std::vector<std::string> unzipNames(const std::string& zip);

}  // namespace reg2
