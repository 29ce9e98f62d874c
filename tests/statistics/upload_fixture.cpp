/*
 * Inserts one record, and on request its first person, so that a test can choose which sections
 * are left unentered.
 */
#include "tests/statistics/upload_fixture.h"

namespace uploadtest {

void UploadTest::record(const std::string& number, const rt::Value& kind, const std::string& name,
                        const std::string& overview, const std::string& unit, const std::string& project,
                        const std::string& ip, bool person) {
    // An empty string is stored as null.
    auto v = [](const std::string& s) { return s.empty() ? rt::Value() : rt::Value(s); };
    exec(
        "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_120, item_3, item_9, item_1, item_37, "
        "item_21, item_32) VALUES (?, 'A01', ?, ?, ?, '省农科院', ?, ?, ?, ?)",
        {rt::Value(number), kind, rt::Value("L" + number), rt::Value(name), v(overview), v(unit), v(project),
         v(ip)});
    // Without this the record has no row in cgwcr, and a test can add its own.
    if (person)
        exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, 'A01', 1, '张三')",
             {rt::Value(number)});
}

}  // namespace uploadtest
