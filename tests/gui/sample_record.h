// One achievement with realistic content in every section and grid (2007000001 of area 001), for
// the front-end tests that show or work on a filled record.
#pragma once

#include <gtest/gtest.h>

#include "runtime/db/connection.h"

namespace guitest {

// Writes one main row in vorn and its dependent rows in five other tables, all tied together by
// item_4 and item_dqdm. The tables must exist already. Tests open the record by this number and
// region, so a change here has to be followed there.
inline void fillSampleRecord(rt::db::Transaction& db) {
    using V = rt::Value;
    // ASSERT_EQ needs a function returning void and leaves only this lambda. A failed insert
    // therefore marks the test as failed, with its SQL and the database's message, while the
    // inserts after it still run.
    const auto run = [&db](const std::string& sql, const rt::db::Params& p = {}) {
        ASSERT_EQ(db.execute(sql, p), 0) << sql << ": " << db.SQLErrText;
    };
    // Columns and values are matched by position, so add or remove them in pairs. The single ? is
    // item_13_2, the long text passed as a parameter. The amounts agree with each other: item_141,
    // item_143 and one 30 give 120 + 35.5 + 30 = 185.5, the value of item_149.
    run("INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_126, item_127, item_127_1, item_21, "
        "item_34, item_141, item_143, item_142_1, item_142, item_149, item_32, zhfs, zwzhxyzsr, item_151_1, "
        "item_51, item_51_1, patent_type, item_51_2, item_51_3, wyytyyy, yyxg, zytj, item_37, item_38, "
        "item_41_2, item_40, item_61, item_62, item_41_3, item_60, item_64, item_63, item_302, item_13_2, "
        "item_303) VALUES ('2007000001', '001', '1', '高含水物料多级热泵微波联合干燥技术及装备', '01;', "
        "'2005BA901A', '高含水物料节能干燥关键技术研究', '1', '2007.01.15', 120, 35.5, 30, 30, 185.5, '1', "
        "'01', 360, 80, '1;3;', '3', '1;3;', 2, 1, '', '1;2;', '1;3;', '北京市海淀区学院路30号', '100083', "
        "'010-62332288', '王建国', 'gzjs@example.cn', '3', '1', '某研究所', '110', '110', "
        "'2007.01.10', ?, "
        "'该成果总体技术达到国内领先水平，其中多级热泵与微波联合干燥控制技术达到国际先进水平。')",
        {V("本成果针对高含水物料干燥能耗高、品质不稳定的问题，研制了多级热泵与微波联合干燥工艺及成套装置，"
           "单位能耗降低百分之三十五，干燥时间缩短百分之四十。")});
    // item_no numbers the rows of this record from 1, as it does for the patents below.
    run("INSERT INTO hjqk (item_4, item_dqdm, item_no, jlmc, jlnf, jldj, hjlb, sjdw, hjxmmc) VALUES "
        "('2007000001', '001', 1, '省科学技术进步奖', '2007', '一等奖', '2', '某省人民政府', "
        "'高含水物料节能干燥技术'), ('2007000001', '001', 2, '中国机械工业科学技术奖', '2006', '二等奖', "
        "'9', "
        "'中国机械工业联合会', '热泵微波联合干燥装备')");
    // The patent_ty values 1 and 3 match the '1;3;' in patent_type of the main row.
    run("INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_st, patent_ty, patent_no, patent_name) VALUES "
        "('2007000001', '001', 1, '2', '1', 'ZL200510012345.6', '一种热泵微波联合干燥装置'), "
        "('2007000001', '001', 2, '1', '3', 'ZL200630054321.X', '干燥机外壳')");
    // Here item_187 is the running number. The first person is the one named in item_40 of the
    // main row, and the unit is the one in item_60.
    run("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180, item_181, item_182, item_183, item_184, "
        "item_185, item_186, item_188) VALUES "
        "('2007000001', '001', 1, '王建国', '1', '1965.03', 'a', '1', '某研究所', "
        "'总体方案设计与关键技术攻关', '0'), "
        "('2007000001', '001', 2, '李秀英', '2', '1978.11', '2', '2', '某研究所', '控制系统研制', '0'), "
        "('2007000001', '001', 3, '张伟', '1', '1982.06', '3', '3', '某大学', '样机试验与数据分析', '0')");
    // Three members with three different roles in item_191, numbered by item_190.
    run("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190, item_191, item_192, item_193, item_194, item_195, "
        "item_196, item_197, item_198, item_199) VALUES "
        "('2007000001', '001', 1, '主任委员', '孙敏', '2', '1955.04', '某科学院', '热能工程', '干燥技术', "
        "'a', '010-68881234'), "
        "('2007000001', '001', 2, '副主任委员', '赵立', '1', '1960.09', '某大学', '机械工程', '食品机械', "
        "'a', '010-62781234'), "
        "('2007000001', '001', 3, '委员', '周强', '1', '1968.12', '某装备公司', '自动控制', '过程控制', 'b', "
        "'13911112222')");
    // The unit of the main row, item_60, isn't repeated here: these two are further units,
    // numbered by item_176.
    run("INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170, item_171, item_172, item_173, item_174, "
        "item_175) VALUES ('2007000001', '001', 1, '某大学机械工程学院', '北京市海淀区清华园1号', '100084', "
        "'010-62785678', '陈刚', 'chengang@example.cn'), ('2007000001', '001', 2, '某干燥设备有限公司', "
        "'江苏省常州市武进区', '213161', '0519-86541234', '刘洋', 'sales@example.com')");
}

}  // namespace guitest
