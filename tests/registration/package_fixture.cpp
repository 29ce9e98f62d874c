/*
 * Seeds the registration tables gljg and xsjg and reads both back as one list of lines, so that a
 * test can compare a whole registration before and after an operation.
 */
#include "tests/registration/package_fixture.h"

namespace reg2 {

std::vector<std::string> PackageTest::registration() {
    // The fixed sort orders make two snapshots comparable, and the "--" keeps an agency line from
    // passing for a unit line.
    auto out = rows("SELECT * FROM gljg ORDER BY unit_code");
    out.push_back("--");
    for (auto& r : rows("SELECT * FROM xsjg ORDER BY unit_no")) out.push_back(r);
    return out;
}

void PackageTest::storeAgency(const std::string& code, const std::string& name) {
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name, unit_addr, unit_tel) VALUES (?, '1', ?, ?, ?)",
         {rt::Value(code), rt::Value(name), rt::Value("北京市海淀区"), rt::Value("010-6252")});
}

void PackageTest::storeUnits(const std::vector<Unit>& units) {
    int no = 0;
    for (const auto& u : units)
        exec(
            "INSERT INTO xsjg (unit_code, unit_no, unit_name, unit_checker, unit_lrbz) VALUES (?, ?, ?, ?, "
            "'0')",
            {rt::Value(u.code), rt::Value(++no), rt::Value(u.name), rt::Value("张明")});
}

}  // namespace reg2
