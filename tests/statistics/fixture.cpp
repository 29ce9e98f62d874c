#include "tests/statistics/fixture.h"

#include "maintenance/database.h"
#include "runtime/ui/registry.h"
#include "tests/support/db_rows.h"

namespace statstest {

Populated::Populated() {
    vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
        std::string error;
        ASSERT_TRUE(maintenance::populateDatabase(t, &error)) << error;
    });
}

StatisticsTest::StatisticsTest() {
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
}

void StatisticsTest::exec(const std::string& sql, const rt::db::Params& p) {
    ASSERT_GE(rt::app().sqlca.execute(sql, p), 0) << sql << ": " << rt::app().sqlca.SQLErrText;
}

std::vector<std::string> StatisticsTest::rows(const std::string& sql) {
    return vorn::test::queryRows(rt::app().sqlca, sql);
}

statistics::w_tjbb& StatisticsTest::openTjbb() {
    rt::ui::runScript([] { rt::ui::open("w_tjbb"); });
    auto* w = rt::ui::find<statistics::w_tjbb>("w_tjbb");
    EXPECT_TRUE(w);
    return *w;
}

statistics::w_tjbb_c& StatisticsTest::openTjbbC() {
    rt::ui::runScript([] { rt::ui::open("w_tjbb_c"); });
    auto* w = rt::ui::find<statistics::w_tjbb_c>("w_tjbb_c");
    EXPECT_TRUE(w);
    return *w;
}

void StatisticsTest::click(rt::ui::Control& c) {
    rt::ui::runScript([&] { c.userClick(); });
}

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
