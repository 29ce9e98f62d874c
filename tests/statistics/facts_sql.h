// An independent aggregate of the current indicator set's counts and amounts in SQL: the
// records of 2024 as (condition, unit kind column, sum), persons aged as of 2026.
#pragma once

namespace statstest {

// Every count and amount of the records of 2024 as (condition, unit column, value), in SQL.
inline const char* const kFacts = R"SQL(
WITH r AS (
  SELECT v.*, CASE item_62 WHEN '1' THEN 'dlkyjg' WHEN '2' THEN 'dzyx' WHEN '3' THEN 'qy'
                           WHEN '4' THEN 'yljg' ELSE 'qt' END AS unit,
         CASE WHEN item_cglb IN ('2', '3') THEN '' ELSE item_123 END AS form,
         CASE WHEN item_cglb IN ('2', '3') THEN '' ELSE item_51 END AS forms,
         CASE WHEN trim(coalesce(item_126, '')) = '' THEN '19'
              ELSE substr(trim(item_126), 1, 2) END AS source,
         coalesce(item_32, '3') AS status
  FROM vorn v WHERE substr(item_4, 1, 4) = '2024'),
codes(field, code) AS (VALUES
  ('wyytyyy','01'),('wyytyyy','02'),('wyytyyy','03'),('wyytyyy','04'),('wyytyyy','05'),('wyytyyy','06'),
  ('wyytyyy','07'),('wyytyyy','08'),('wyytyyy','09'),('wyytyyy','10'),('wyytyyy','11'),('wyytyyy','12'),
  ('wyytyyy','99'),('yyxg','1'),('yyxg','2'),('yyxg','3'),('yyxg','4'),('zytj','1'),('zytj','2'),
  ('zytj','3'),('zytj','9'),('zhzfzc','1'),('zhzfzc','2'),('zhzfzc','3'),('zhzfzc','4'),('zhzfzc','5'),
  ('zhzfzc','9'),('dwzhzczc','1'),('dwzhzczc','2'),('dwzhzczc','3'),('dwzhzczc','4'),('dwzhzczc','5'),
  ('dwzhzczc','6')),
facts(tjtj, unit, value) AS (
  SELECT 'item_cglb=HJ', unit, 1 FROM r
  UNION ALL SELECT 'item_21=' || item_21, unit, 1 FROM r WHERE item_21 IS NOT NULL
  UNION ALL SELECT 'item_51_3', unit, item_51_3 FROM r WHERE item_51_3 IS NOT NULL
  UNION ALL SELECT 'item_123=' || substr(form, 1, 1), unit, 1 FROM r WHERE substr(form, 1, 1) IN ('A','B','C','D','E','F')
  UNION ALL SELECT 'item_123=HJ', unit, 1 FROM r WHERE substr(form, 1, 1) IN ('A','B','C','D','E','F')
  UNION ALL SELECT 'item_cglb=' || item_cglb, unit, 1 FROM r WHERE item_cglb IS NOT NULL
  UNION ALL SELECT CASE WHEN EXISTS (SELECT 1 FROM vorn_report d WHERE d.zbtx = '1' AND d.tjtj = 'item_126=' || source)
                        THEN 'item_126=' || source ELSE 'item_126=19' END, unit, 1 FROM r WHERE source <> '01'
  UNION ALL SELECT 'gjkjjh_135=' || CASE WHEN coalesce(gjkjjh_135, '') = '' THEN '9' ELSE gjkjjh_135 END, unit, 1
            FROM r WHERE source = '01'
  UNION ALL SELECT 'gjkjjh_135=HJ', unit, 1 FROM r WHERE source = '01'
  UNION ALL SELECT 'item_149', unit, item_149 FROM r WHERE item_149 IS NOT NULL
  UNION ALL SELECT 'item_141', unit, item_141 FROM r WHERE item_141 IS NOT NULL
  UNION ALL SELECT 'item_148', unit, item_148 FROM r WHERE item_148 IS NOT NULL
  UNION ALL SELECT 'item_142', unit, CAST(item_142 AS INTEGER) FROM r WHERE item_142 IS NOT NULL
  UNION ALL SELECT 'item_143', unit, item_143 FROM r WHERE item_143 IS NOT NULL
  UNION ALL SELECT 'item_144', unit, item_144 FROM r WHERE item_144 IS NOT NULL
  UNION ALL SELECT 'item_243', unit, item_243 FROM r WHERE item_243 IS NOT NULL
  UNION ALL SELECT 'item_244', unit, item_244 FROM r WHERE item_244 IS NOT NULL
  UNION ALL SELECT 'item_145', unit, item_145 FROM r WHERE item_145 IS NOT NULL
  UNION ALL SELECT 'item_125_1=' || item_125_1, unit, 1 FROM r WHERE item_cglb = '1' AND item_125_1 IS NOT NULL
  UNION ALL SELECT 'item_2=' || item_2, unit, 1 FROM r WHERE item_cglb = '1' AND item_2 IS NOT NULL
  UNION ALL SELECT 'item_16=' || item_16, unit, 1 FROM r WHERE item_cglb = '1' AND item_16 IS NOT NULL
  UNION ALL SELECT 'item_125=' || substr(item_125, 1, 2), unit, 1 FROM r WHERE item_cglb = '1' AND item_125 IS NOT NULL
  UNION ALL SELECT 'item_124_1=' || substr(item_124_1, 1, 2), unit, 1 FROM r WHERE item_cglb = '1' AND item_124_1 IS NOT NULL
  UNION ALL SELECT 'item_32=' || status, unit, 1 FROM r WHERE item_cglb = '1'
  UNION ALL SELECT c.field || '=' || c.code, r.unit, 1 FROM r JOIN codes c ON c.field = 'wyytyyy'
            WHERE r.item_cglb = '1' AND r.status IN ('2', '3') AND instr(r.wyytyyy, c.code) > 0
  UNION ALL SELECT c.field || '=' || c.code, r.unit, 1 FROM r JOIN codes c ON c.field <> 'wyytyyy'
            WHERE r.item_cglb = '1' AND instr(CASE c.field WHEN 'yyxg' THEN r.yyxg WHEN 'zytj' THEN r.zytj
                      WHEN 'zhzfzc' THEN r.zhzfzc ELSE r.dwzhzczc END, c.code) > 0
  UNION ALL SELECT 'zhfs=HJ', unit, 1 FROM r WHERE item_cglb = '1' AND status = '1' AND
            (zwzhxyzsr > 0 OR hzzhsr > 0 OR jszrsr > 0 OR jsxksr > 0 OR jszjsr > 0 OR item_151_1 > 0 OR
             item_152_1 > 0 OR item_153 > 0 OR item_154 > 0)
  UNION ALL SELECT 'zhjlbc=' || zhjlbc, unit, 1 FROM r WHERE item_cglb = '1' AND zhjlbc IS NOT NULL
  UNION ALL SELECT 'jjxyxms', unit, (coalesce(item_151_1,0) + coalesce(item_152_1,0) + coalesce(item_153,0) +
                   coalesce(zwzhxyzsr,0) + coalesce(item_154,0) > 0) + (coalesce(hzzhsr,0) > 0) +
                   (coalesce(jszrsr,0) > 0) + (coalesce(jsxksr,0) > 0) + (coalesce(jszjsr,0) > 0)
            FROM r WHERE item_cglb = '1'
  UNION ALL SELECT 'zwzhxyzsr', unit, zwzhxyzsr FROM r WHERE item_cglb = '1' AND zwzhxyzsr > 0
  UNION ALL SELECT 'item_151_1', unit, item_151_1 FROM r WHERE item_cglb = '1' AND item_151_1 > 0
  UNION ALL SELECT 'item_152_1', unit, item_152_1 FROM r WHERE item_cglb = '1' AND item_152_1 > 0
  UNION ALL SELECT 'item_153', unit, item_153 FROM r WHERE item_cglb = '1' AND item_153 > 0
  UNION ALL SELECT 'item_154', unit, item_154 FROM r WHERE item_cglb = '1' AND item_154 > 0
  UNION ALL SELECT 'hzzhsr', unit, hzzhsr FROM r WHERE item_cglb = '1' AND hzzhsr > 0
  UNION ALL SELECT 'jszrsr', unit, jszrsr FROM r WHERE item_cglb = '1' AND jszrsr > 0
  UNION ALL SELECT 'jsxksr', unit, jsxksr FROM r WHERE item_cglb = '1' AND jsxksr > 0
  UNION ALL SELECT 'zscqzrsr', unit, zscqzrsr FROM r WHERE item_cglb = '1' AND zscqzrsr > 0
  UNION ALL SELECT 'zscqxksr', unit, zscqxksr FROM r WHERE item_cglb = '1' AND zscqxksr > 0
  UNION ALL SELECT 'jszjsr', unit, jszjsr FROM r WHERE item_cglb = '1' AND jszjsr > 0
  UNION ALL SELECT 'jirgzj', unit, jirgzj FROM r WHERE item_cglb = '1' AND jirgzj > 0
  UNION ALL SELECT 'item_184=' || p.item_184, r.unit, 1 FROM r JOIN cgwcr p USING (item_4, item_dqdm)
            WHERE p.item_184 IS NOT NULL
  UNION ALL SELECT 'item_182=' || CASE WHEN a <= 35 THEN '1' WHEN a <= 45 THEN '2' WHEN a <= 55 THEN '3'
                                       WHEN a <= 65 THEN '4' ELSE '5' END, unit, 1
            FROM (SELECT r.unit, 2026 - CAST(substr(p.item_182, 1, 4) AS INTEGER) AS a
                  FROM r JOIN cgwcr p USING (item_4, item_dqdm) WHERE p.item_182 IS NOT NULL)
  UNION ALL SELECT 'item_183=' || CASE WHEN p.item_183 IN ('a','b','c') THEN '1' ELSE p.item_183 END, r.unit, 1
            FROM r JOIN cgwcr p USING (item_4, item_dqdm) WHERE p.item_183 IS NOT NULL
  UNION ALL SELECT 'patent_ty=' || z.patent_ty, r.unit, 1 FROM r JOIN zlqk z USING (item_4, item_dqdm)
            WHERE z.patent_ty IS NOT NULL
  UNION ALL SELECT 'item_51=3', unit, 1 FROM r WHERE instr(forms, '3') > 0
  UNION ALL SELECT 'item_51=9', unit, 1 FROM r WHERE instr(forms, '9') > 0)
SELECT tjtj, unit, printf('%.2f', sum(value)) FROM facts GROUP BY tjtj, unit
)SQL";

}  // namespace statstest
