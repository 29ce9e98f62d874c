// The statistics report window on a fresh database with the starter data (row definitions and
// audit rules), the agency "A01" and helpers that act as the user does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app.h"
#include "statistics/w_tjbb.h"
#include "statistics/w_tjbb_c.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace statstest {

struct Populated {
    Populated();
};

class StatisticsTest : public ::testing::Test, private Populated {
protected:
    StatisticsTest();
    void exec(const std::string& sql, const rt::db::Params& p = {});
    std::vector<std::string> rows(const std::string& sql);
    // Opens the window (its posted events have run).
    statistics::w_tjbb& openTjbb();
    statistics::w_tjbb_c& openTjbbC();
    void click(rt::ui::Control& c);
    // Stores statistics rows of a year: the definitions of an indicator set with `value` in hj.
    void storeRows(const std::string& year, const std::string& set = "1", int value = 0);
    // Fills dw_1 of a window with the definitions, as a computation starts.
    void fillFromDefinitions(statistics::tjbb_window& w);
    std::string cell(statistics::tjbb_window& w, long row, const std::string& column);

    vorn::test::AppFolder folder;
    vorn::test::TestUi ui;
};

}  // namespace statstest
