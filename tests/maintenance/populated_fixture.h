// A populated installation with the shared connection on it, a scripted Ui, and helpers for
// records and files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace maint3 {

// Loads the data-processing library (the counters offered by name live there) and makes every
// new test database a populated one.
struct Populated {
    Populated();
};

class MaintTest : public ::testing::Test {
protected:
    Populated populated;
    vorn::test::AppFolder folder;
    vorn::test::TestUi ui;

    static rt::db::Transaction& sqlca() { return rt::app().sqlca; }
    long count(const std::string& table, const std::string& where = "");
    void exec(const std::string& sql, const rt::db::Params& params = {});
    std::vector<std::string> rows(const std::string& sql);
    // A record of vorn with one row in each child table and in the export log.
    void addRecord(const std::string& item_4, const std::string& dqdm, const std::string& name = "成果",
                   const std::string& unit = "单位", const std::string& kind = "1");
    // A sub-folder of the test folder, created; no trailing "/".
    std::string dir(const std::string& name);
    // The window of a class, opened as the prompt opens it.
    template <class W>
    W& openGuarded(const std::string& className);
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace maint3

#include "maintenance/w_pwinput.h"
#include "runtime/ui/registry.h"

template <class W>
W& maint3::MaintTest::openGuarded(const std::string& className) {
    maintenance::grantOpening(className);
    rt::ui::open(className);
    W* w = rt::ui::find<W>(className);
    if (!w) throw std::runtime_error(className + " did not open");
    return *w;
}
