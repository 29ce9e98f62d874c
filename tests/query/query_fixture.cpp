/*
 * Implements the helpers shared by the query tests: reading rows back as text, inserting records
 * with their child rows, and working the w_query window as a user would. openQuery stores the
 * window it opened, and retrieve and condition act on that stored window, so it has to be called
 * before them. Records are usually inserted before the retrieval that should find them.
 */
#include "tests/query/query_fixture.h"

#include "query/expression.h"
#include "runtime/ui/registry.h"
#include "tests/support/db_rows.h"

namespace querytest {

QueryTest::QueryTest()
    : FolderTest(
          {.database = vorn::test::Database::Schema, .registration = vorn::test::Registration::Agency}) {
    // Nothing to renumber at opening; the delete's prompt closes at once.
    ui.onModal("w_jsxh_prompt", [](rt::ui::Window& p) { p.closeWindow(); });
}

std::vector<std::string> QueryTest::rows(const std::string& sql, const rt::db::Params& p) {
    return vorn::test::queryRows(rt::app().sqlca, sql, p, "|", "~");
}

std::string QueryTest::value(const std::string& sql, const rt::db::Params& p) {
    auto r = rows(sql, p);
    return r.empty() ? "<none>" : r.front();
}

void QueryTest::record(const std::string& item_4, const std::string& kind, const std::string& name,
                       const std::string& dqdm) {
    using rt::Value;
    // item_sjdr starts as '0', which lets a test find marked records by looking for any other
    // value.
    exec("INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_sjdr) VALUES (?, ?, ?, ?, '0')",
         {Value(item_4), Value(dqdm), Value(kind), Value(name)});
    // The statements take the same two keys in the same order, so one parameter list serves the
    // five child tables; the row number is fixed at 1.
    for (const char* sql : {"INSERT INTO cgwcr (item_4, item_dqdm, item_187) VALUES (?, ?, 1)",
                            "INSERT INTO jdwyhmd (item_4, item_dqdm, item_190) VALUES (?, ?, 1)",
                            "INSERT INTO cgwcdw (item_4, item_dqdm, item_176) VALUES (?, ?, 1)",
                            "INSERT INTO zlqk (item_4, item_dqdm, item_no) VALUES (?, ?, 1)",
                            "INSERT INTO hjqk (item_4, item_dqdm, item_no) VALUES (?, ?, 1)"})
        exec(sql, {Value(item_4), Value(dqdm)});
}

void QueryTest::twelveRecords() {
    static const char* names[] = {"新型水稻育种技术", "城市交通规划研究", "量子点发光机理",
                                  "高效节能电机",     "区域经济发展战略", "纳米材料表面效应",
                                  "污水生物处理工艺", "科技政策评估",     "超导薄膜制备",
                                  "智能电网调度系统", "农村金融服务研究", "蛋白质折叠理论"};
    for (int i = 0; i < 12; ++i) {
        char number[16];
        // i = 0 gives 2003000001 with kind 1 and i = 11 gives 2003000012 with kind 3. Ten digits
        // and the terminator fit the 16 bytes.
        std::snprintf(number, sizeof number, "2003%06d", i + 1);
        record(number, std::to_string(i % 3 + 1), names[i]);
    }
}

query::w_query& QueryTest::openQuery(const char* level) {
    rt::app().registeredLevel = rt::Value(level);
    // Not owned: the pointer is good until the window is closed, and a second call replaces it.
    w_ = &vorn::test::openWindow<query::w_query>("w_query");
    return *w_;
}

void QueryTest::retrieve(const std::string& start, const std::string& end) {
    rt::ui::runScript([&] {
        w().dw_yy.setItem(1, "yyear", rt::Value(start));
        w().dw_yy1->setItem(1, "yyear", rt::Value(end));
        w().year_itemchanged();
        w().cb_find->userClick();
    });
}

void QueryTest::condition(const std::string& column, const std::string& op, const std::string& value) {
    // The column is chosen before the operator and the value, as a user would do it. A name found
    // in neither list leaves that box unchanged without an error.
    rt::ui::runScript([&] {
        auto& list = w().ddlb_colname;
        for (int i = 1; i <= list.totalItems(); ++i)
            if (query::columnOfItem(list.itemText(i)) == column) list.userSelect(i);
        for (int i = 1; i <= w().ddlb_op.totalItems(); ++i)
            if (w().ddlb_op.itemText(i) == op) w().ddlb_op.selectItem(i);
        if (!value.empty()) {
            // Some columns offer a list to pick from; opening the box for editing lets a test type
            // a free value for those too. An empty value skips the typing and leaves the box as
            // the column choice set it.
            w().ddlb_data.allowEdit = true;
            w().ddlb_data.userType(value);
        }
        w().cb_addbds.userClick();
    });
}

}  // namespace querytest
