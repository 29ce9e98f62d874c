// Records of 2024 in every kind, unit kind and code list the statistics of both sets count, with a person
// each and a patent on every second one, made in SQL: the volume fixture of the statistics
// tests and benchmarks.
#pragma once

#include <string>
#include <vector>

namespace statstest {

// The statements that add `n` such records (numbers 2024000001...).
inline std::vector<std::string> manyRecords(long n) {
    const std::string count = std::to_string(n);
    return {
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + count +
            ") INSERT INTO vorn (item_4, item_dqdm, item_62, item_cglb, item_21, item_51_3, item_123, "
            "item_126, "
            "gjkjjh_135, item_2, item_16, item_125_1, item_125, item_124_1, item_32, wyytyyy, yyxg, zytj, "
            "zhzfzc, dwzhzczc, zhjlbc, item_51, item_149, item_141, item_142, item_144, hzzhsr, jszrsr, "
            "item_153, item_163, gjkjjh, item_161, item_150, item_162, tyyyfl, item_32_1, jirgzj, item_151_1, "
            "item_154) "
            "SELECT printf('2024%06d', i), 'A01', CAST(i % 6 AS TEXT), CAST(1 + i % 3 AS TEXT), "
            "CAST(1 + i % 6 AS TEXT), i % 3, substr('ABCDEFG', 1 + i % 7, 1), "
            "CASE i % 4 WHEN 0 THEN '01;' WHEN 1 THEN '03;' ELSE '05;' END, "
            "CAST(1 + i % 5 AS TEXT), CAST(1 + i % 5 AS TEXT), CAST(1 + i % 3 AS TEXT), CAST(1 + i % 3 AS "
            "TEXT), "
            "'05;', '06;', CAST(1 + i % 3 AS TEXT), '01;99;', '1;3;', '2;', '1;9;', '6;', '2', '1;3;9;', "
            "(i % 1000) / 10.0, (i % 1000) / 20.0, (i % 700) / 3.0, 1.5, (i % 5) * 2.5, i % 3, 0.01, "
            "CAST(i % 2 AS TEXT), printf('%02d', 1 + i % 26), '1;6;', i % 4, (i % 300) / 7.0, '1', 'AB', "
            "(i % 100) / 3.0, (i % 50) * 1.25, (i % 90) / 4.0 FROM s",
        "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_184, item_182, item_183) "
        "SELECT item_4, item_dqdm, 1, CAST(1 + CAST(substr(item_4, 5) AS INTEGER) % 5 AS TEXT), "
        "printf('%d.01', 1950 + CAST(substr(item_4, 5) AS INTEGER) % 60), 'a' FROM vorn",
        "INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_ty) SELECT item_4, item_dqdm, 1, '1' FROM vorn "
        "WHERE CAST(substr(item_4, 5) AS INTEGER) % 2 = 0"};
}

}  // namespace statstest
