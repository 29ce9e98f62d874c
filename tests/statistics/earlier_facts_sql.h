// An independent aggregate of the earlier indicator set's counts and amounts in SQL: the records
// of 2024 as (condition, column, sum), the column a unit kind or kyzzqy (the part of the
// converted research institutes), persons aged as of 2026.
#pragma once

namespace statstest {

// Each facts row is one count or amount: value goes to the unit column, part to kyzzqy if conv is
// set. They differ where one side is whole: item_142 of 12.75 gives 12 and 12.75, item_154 gives
// 12.75 and 12. k narrows r to item_cglb '1'. IS makes conv 0, not null, for a null item_62. A
// source '01;05;' counts as 05; '01;' alone is dropped. Adding 0 after rounding keeps a negative
// zero from printing as -0.00. The year 2026 must match the test's current year.
inline const char* const kEarlierFacts = R"SQL(
WITH r AS (
  SELECT v.*, CASE item_62 WHEN '1' THEN 'dlkyjg' WHEN '2' THEN 'dzyx' WHEN '3' THEN 'qy'
                           WHEN '4' THEN 'yljg' ELSE 'qt' END AS unit,
         (item_62 IS '3' AND item_163 IS '1') AS conv,
         trim(item_126, ' ') AS src,
         coalesce(item_32, '3') AS status,
         coalesce(item_151_1, 0) AS a151, coalesce(item_152_1, 0) AS a152, coalesce(item_153, 0) AS a153,
         coalesce(item_154, 0) AS a154, coalesce(zwzhxyzsr, 0) AS azw, coalesce(hzzhsr, 0) AS ahz,
         CAST(coalesce(item_150, 0) AS INTEGER) AS a150
  FROM vorn v WHERE substr(item_4, 1, 4) = '2024'),
k AS (SELECT * FROM r WHERE item_cglb = '1'),
codes(field, code) AS (VALUES ('item_161', '1'), ('item_161', '6'), ('item_161', '7'),
  ('item_51', '3'), ('item_51', '5'), ('item_51', '6'), ('item_51', '9')),
facts(tjtj, unit, conv, value, part) AS (
  SELECT 'item_cglb=HJ', unit, conv, 1, 1 FROM r
  UNION ALL SELECT 'item_21=' || CASE WHEN item_21 = '9' THEN CASE WHEN item_cglb IS '1' THEN '5' ELSE '6' END
                                      ELSE item_21 END, unit, conv, 1, 1 FROM r WHERE item_21 IS NOT NULL
  UNION ALL SELECT 'item_51_3', unit, conv, CAST(item_51_3 AS INTEGER), CAST(item_51_3 AS INTEGER)
            FROM r WHERE item_51_3 IS NOT NULL
  UNION ALL SELECT 'item_123=' || item_123, unit, conv, 1, 1 FROM r
            WHERE item_123 <> '' AND instr('A;B;C;D;E;', item_123) > 0
  UNION ALL SELECT 'item_123=HJ', unit, conv, 1, 1 FROM r WHERE item_123 <> '' AND instr('A;B;C;D;E;', item_123) > 0
  UNION ALL SELECT 'item_cglb=' || item_cglb, unit, conv, 1, 1 FROM r WHERE item_cglb IS NOT NULL
  UNION ALL SELECT 'item_126=' || CASE WHEN substr(src, 1, 2) <> '01' THEN substr(src, 1, 2) ELSE substr(src, 4, 2) END,
                   unit, conv, 1, 1 FROM r
            WHERE item_126 IS NOT NULL AND (substr(src, 1, 2) <> '01' OR length(src) > 3)
  UNION ALL SELECT 'gjkjjh=' || gjkjjh, unit, conv, 1, 1 FROM r WHERE gjkjjh IS NOT NULL
  UNION ALL SELECT 'gjkjjh=HJ', unit, conv, 1, 1 FROM r
            WHERE EXISTS (SELECT 1 FROM vorn_report d WHERE d.zbtx = '2' AND d.tjtj = 'gjkjjh=' || r.gjkjjh)
  UNION ALL SELECT 'item_141', unit, conv, item_141, item_141 FROM r WHERE item_141 IS NOT NULL
  UNION ALL SELECT 'item_148', unit, conv, item_148, item_148 FROM r WHERE item_148 IS NOT NULL
  UNION ALL SELECT 'item_142', unit, conv, CAST(item_142 AS INTEGER), item_142 FROM r WHERE item_142 IS NOT NULL
  UNION ALL SELECT 'item_143', unit, conv, item_143, item_143 FROM r WHERE item_143 IS NOT NULL
  UNION ALL SELECT 'item_144', unit, conv, item_144, item_144 FROM r WHERE item_144 IS NOT NULL
  UNION ALL SELECT 'item_243', unit, conv, item_243, item_243 FROM r WHERE item_243 IS NOT NULL
  UNION ALL SELECT 'item_244', unit, conv, item_244, item_244 FROM r WHERE item_244 IS NOT NULL
  UNION ALL SELECT 'item_145', unit, conv, item_145, item_145 FROM r WHERE item_145 IS NOT NULL
  UNION ALL SELECT 'item_125_1=' || item_125_1, unit, conv, 1, 1 FROM k WHERE item_125_1 IS NOT NULL
  UNION ALL SELECT 'item_2=' || item_2, unit, conv, 1, 1 FROM k WHERE item_2 IS NOT NULL
  UNION ALL SELECT 'item_16=' || item_16, unit, conv, 1, 1 FROM k WHERE item_16 IS NOT NULL
  UNION ALL SELECT 'item_125=' || substr(item_125, 1, 2), unit, conv, 1, 1 FROM k WHERE item_125 IS NOT NULL
  UNION ALL SELECT 'item_124_1=' || substr(item_124_1, 1, 2), unit, conv, 1, 1 FROM k WHERE item_124_1 IS NOT NULL
  UNION ALL SELECT 'item_32=' || status, unit, conv, 1, 1 FROM k
  UNION ALL SELECT 'item_32_1=' || substr(item_32_1, 1, 1), unit, conv, 1, 1 FROM k WHERE item_32_1 IS NOT NULL
  UNION ALL SELECT 'tyyyfl=' || substr(tyyyfl, 1, 1), unit, conv, 1, 1 FROM k WHERE tyyyfl IS NOT NULL
  UNION ALL SELECT 'zwzhxyzsr_hj', unit, conv, n, n FROM (
              SELECT unit, conv, (round(a151 + a152 + a153 + azw + a154, 2) > 0) + (ahz > 0) + (a150 > 0) AS n FROM k)
  UNION ALL SELECT 'zwzhxyzsr', unit, conv, azw, azw FROM k
  UNION ALL SELECT 'item_151_1', unit, conv, a151, a151 FROM k
  UNION ALL SELECT 'item_152_1', unit, conv, a152, a152 FROM k
  UNION ALL SELECT 'item_153', unit, conv, a153, a153 FROM k
  UNION ALL SELECT 'item_154', unit, conv, a154, CAST(a154 AS INTEGER) FROM k
  UNION ALL SELECT 'hzzhsr', unit, conv, ahz, ahz FROM k
  UNION ALL SELECT 'jirgzj', unit, conv, jirgzj, CAST(jirgzj AS INTEGER) FROM k WHERE jirgzj IS NOT NULL
  UNION ALL SELECT 'item_150', unit, conv, a150, a150 FROM k
  UNION ALL SELECT 'item_162', unit, conv, CAST(item_162 AS INTEGER), CAST(item_162 AS INTEGER) FROM k
            WHERE item_162 IS NOT NULL
  UNION ALL SELECT 'item_161=HJ', unit, conv, 1, 1 FROM k WHERE status = '1' AND
            (azw > 0 OR ahz > 0 OR a150 > 0 OR a151 > 0 OR a152 > 0 OR a153 > 0 OR a154 > 0)
  UNION ALL SELECT c.field || '=' || c.code, k.unit, k.conv, 1, 1 FROM k JOIN codes c ON c.field = 'item_161'
            WHERE instr(k.item_161, c.code) > 0
  UNION ALL SELECT 'item_184=' || p.item_184, r.unit, r.conv, 1, 1 FROM r JOIN cgwcr p USING (item_4, item_dqdm)
            WHERE p.item_184 IS NOT NULL
  UNION ALL SELECT 'item_182=' || CASE WHEN a <= 35 THEN '1' WHEN a <= 45 THEN '2' WHEN a <= 55 THEN '3'
                                       WHEN a <= 65 THEN '4' ELSE '5' END, unit, conv, 1, 1
            FROM (SELECT r.unit, r.conv, 2026 - CAST(substr(p.item_182, 1, 4) AS INTEGER) AS a
                  FROM r JOIN cgwcr p USING (item_4, item_dqdm) WHERE p.item_182 IS NOT NULL)
  UNION ALL SELECT 'item_183=' || CASE WHEN p.item_183 IN ('a', 'b', 'c') THEN '1' ELSE p.item_183 END,
                   r.unit, r.conv, 1, 1 FROM r JOIN cgwcr p USING (item_4, item_dqdm) WHERE p.item_183 IS NOT NULL
  UNION ALL SELECT 'patent_ty=' || z.patent_ty, r.unit, r.conv, 1, 1 FROM r JOIN zlqk z USING (item_4, item_dqdm)
            WHERE z.patent_ty IS NOT NULL
  UNION ALL SELECT c.field || '=' || c.code, r.unit, r.conv, 1, 1 FROM r JOIN codes c ON c.field = 'item_51'
            WHERE instr(r.item_51, c.code) > 0)
SELECT tjtj, unit, printf('%.2f', round(sum(value), 2) + 0) FROM facts GROUP BY tjtj, unit
UNION ALL
SELECT tjtj, 'kyzzqy', printf('%.2f', round(sum(part), 2) + 0) FROM facts WHERE conv GROUP BY tjtj
)SQL";

}  // namespace statstest
