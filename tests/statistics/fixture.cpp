#include "tests/statistics/fixture.h"

namespace statstest {

void StatisticsTest::storeRows(const std::string& year, const std::string& set, int value) {
    exec(
        "INSERT INTO vorn_report_result (xh, year, bh, tjtj, xmmc, hj, glbmdm) "
        "SELECT xh, ?, bh, tjtj, xmmc, ?, 'A01' FROM vorn_report WHERE zbtx = ?",
        {rt::Value(year), rt::Value(value), rt::Value(set)});
}

void StatisticsTest::fillFromDefinitions(statistics::tjbb_window& w) {
    w.dw_1.reset();
    w.dw_2.rowsCopy(1, w.dw_2.rowCount(), rt::dw::Buffer::Primary, w.dw_1, 1, rt::dw::Buffer::Primary);
}

std::string StatisticsTest::cell(statistics::tjbb_window& w, long row, const std::string& column) {
    const rt::Value v = w.dw_1.getItem(row, column);
    return v.isNull() ? "~" : v.toString();
}

}  // namespace statstest
