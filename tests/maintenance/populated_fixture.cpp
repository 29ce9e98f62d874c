/*
 * Builds one sample record for the maintenance tests: a vorn row, then rows that repeat its item_4
 * and item_dqdm in the tables keyed on that pair.
 */
#include "tests/maintenance/populated_fixture.h"

namespace maint3 {

void MaintTest::addRecord(const std::string& item_4, const std::string& dqdm, const std::string& name,
                          const std::string& unit, const std::string& kind) {
    exec("INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_cglb) VALUES (?, ?, ?, ?, ?)",
         {item_4, dqdm, name, unit, kind});
    exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, ?, 1, '张三')",
         {item_4, dqdm});
    exec("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190) VALUES (?, ?, 1)", {item_4, dqdm});
    exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176) VALUES (?, ?, 1)", {item_4, dqdm});
    exec("INSERT INTO zlqk (item_4, item_dqdm, item_no) VALUES (?, ?, 1)", {item_4, dqdm});
    exec("INSERT INTO hjqk (item_4, item_dqdm, item_no) VALUES (?, ?, 1)", {item_4, dqdm});
    // nf is cut from the front of item_4, so 2024000001 is logged under 2024 with dcpc 0001.
    exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('0001', ?, ?, ?)",
         {item_4.substr(0, 4), item_4, dqdm});
}

}  // namespace maint3
