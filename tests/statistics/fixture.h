// The statistics report window on a fresh database with the starter data (row definitions and
// audit rules), the agency "A01" and helpers that act as the user does.
#pragma once

#include <string>
#include <vector>

#include "statistics/w_tjbb.h"
#include "statistics/w_tjbb_c.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace statstest {

class StatisticsTest : public vorn::test::AppTest {
protected:
    StatisticsTest()
        : AppTest({.database = vorn::test::Database::Starter,
                   .registration = vorn::test::Registration::Agency}) {}
    // Opens the window (its posted events have run).
    static statistics::w_tjbb& openTjbb() { return vorn::test::openWindow<statistics::w_tjbb>("w_tjbb"); }
    static statistics::w_tjbb_c& openTjbbC() {
        return vorn::test::openWindow<statistics::w_tjbb_c>("w_tjbb_c");
    }
    // Stores statistics rows of a year: the definitions of an indicator set with `value` in hj.
    void storeRows(const std::string& year, const std::string& set = "1", int value = 0);
    // Fills dw_1 of a window with the definitions, as a computation starts.
    void fillFromDefinitions(statistics::tjbb_window& w);
    std::string cell(statistics::tjbb_window& w, long row, const std::string& column);
    // A number cell with two decimals, null as 0.00.
    static std::string num(statistics::tjbb_window& w, long row, const char* column);
    // Every row of dw_1 as one text.
    static std::vector<std::string> table(statistics::tjbb_window& w);
    // A few hundred records of every kind, with persons and patents, in the fields of both
    // indicator sets (converted research institutes among the enterprises).
    void makeRecords(int count, const std::string& year, unsigned seed);
};

}  // namespace statstest
