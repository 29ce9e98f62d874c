/*
 * Fills the database behind the shared connection with rows for the export tests and drives the
 * export window through its controls. The store functions write through that connection, so an
 * installation must have been made or entered before they are called. Records and their child rows
 * are tied together by item_4 and item_dqdm. The remaining two functions work on the results: one
 * runs a whole export, the other checks the message and folder left by a failed one.
 */
#include "tests/exchange/export_fixture.h"

namespace exporttest {

void ExportTest::storeAgency(const std::string& code, const std::string& level) {
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES (?, ?, '省科技成果管理办公室')",
         {rt::Value(code), level.empty() ? rt::Value::null() : rt::Value(level)});
    // No login runs here, so the level is set by hand to match the row; an empty level is NULL in
    // both.
    rt::app().registeredLevel = level.empty() ? rt::Value::null() : rt::Value(level);
}

void ExportTest::storeRecord(const Record& r, int children) {
    using rt::Value;
    // item_sjdc starts at '0', the value that markReported later turns to '1'. Only an empty
    // secrecy becomes NULL; the other empty fields stay empty strings.
    exec(
        "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_9, item_1, item_13_1, item_120, "
        "item_121, "
        "item_sjdc, item_sjdr) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2024-03-05', '0', '1')",
        {Value(r.item4), Value(r.dqdm), Value(r.kind), Value(r.name), Value(r.unit),
         r.secrecy.empty() ? Value::null() : Value(r.secrecy), Value(r.abstract), Value(r.item120)});
    const rt::db::Params key = {Value(r.item4), Value(r.dqdm)};
    for (int i = 1; i <= children; ++i) {
        // Puts the record's key before the row's own values, so each child INSERT must list item_4
        // and item_dqdm first.
        auto p = [&](std::initializer_list<Value> more) {
            rt::db::Params v = key;
            v.insert(v.end(), more);
            return v;
        };
        exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170) VALUES (?, ?, ?, ?)",
             p({Value(i), Value("完成单位" + std::to_string(i))}));
        exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, ?, ?, ?)",
             p({Value(i), Value("完成人" + std::to_string(i))}));
        exec("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190, item_191) VALUES (?, ?, ?, ?)",
             p({Value(i), Value("委员" + std::to_string(i))}));
        exec("INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no) VALUES (?, ?, ?, ?)",
             p({Value(i), Value("ZL2024" + std::to_string(i))}));
        exec("INSERT INTO hjqk (item_4, item_dqdm, item_no, jlmc) VALUES (?, ?, ?, ?)",
             p({Value(i), Value("科技进步奖" + std::to_string(i))}));
    }
}

void ExportTest::expectFullDisk(const std::string& shown, const std::string& head, const std::string& disk,
                                const std::string& older) {
    EXPECT_EQ(shown.rfind(head, 0), 0u) << shown;
    EXPECT_NE(shown.find("磁盘空间不足"), std::string::npos) << shown;
    EXPECT_NE(shown.find(disk), std::string::npos) << shown;
    EXPECT_EQ(shown.find("不能在两个磁盘之间移动"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(".vorn11"), std::string::npos) << shown;
    // The lists are compared whole and in order, so one extra file in the folder fails the check.
    EXPECT_EQ(filesIn(disk), (std::vector<std::string>{".filler", ".filler2", older}));
}

void ExportTest::storeUnit(const std::string& code, const std::string& name, int experts) {
    exec("INSERT INTO unit (unitcode, item_9) VALUES (?, ?)", {rt::Value(code), rt::Value(name)});
    for (int i = 1; i <= experts; ++i)
        exec("INSERT INTO expert (unitcode, item_187, item_180) VALUES (?, ?, ?)",
             {rt::Value(code), rt::Value(i), rt::Value(name + "专家" + std::to_string(i))});
}

void ExportTest::exportAll(exchange::w_sjdc& w, const std::string& folder) {
    click(w.rb_3);
    // The answer must be queued before the click, because the message appears while the export
    // runs.
    w.sle_1.setText(folder);
    ui.expectAnyMessage();
    click(w.cb_dc);
}

}  // namespace exporttest
