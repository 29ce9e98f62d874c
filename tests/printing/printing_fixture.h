// The print windows' tests: a stand-in record workspace showing one record, and a fresh
// application folder holding a kind-1 and a kind-2 record with their lists.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "maintenance/database.h"
#include "printing/paged_form.h"
#include "printing/w_vorn_print.h"
#include "printing/w_vorn_printzs.h"
#include "runtime/app.h"
#include "runtime/print/compose.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "tests/support/testui.h"

namespace printingtest {

using printing::paged_form;
using printing::w_vorn_print;
using printing::w_vorn_printzs;
using rt::Value;

// The record workspace as the print windows read it: the current kind, row and key.
class workspace_standin : public rt::ui::Window, public rt::ui::RecordWorkspace {
public:
    // add returns the control under the name dw_sjcl and the reference member binds to it in the
    // initializer list, so the member cannot be re-pointed later.
    workspace_standin()
        : Window("w_sjcl", rt::ui::WindowType::Main), dw_sjcl(add<rt::ui::DataWindowControl>("dw_sjcl")) {
        // The list is built from inline text with two columns, exactly the two that show() fills.
        dw_sjcl.create(R"(
style: grid
columns:
  - {name: item_4, type: char(10)}
  - {name: item_dqdm, type: char(3)}
)");
    }
    rt::ui::DataWindowControl& dw_sjcl;
    // The row number from insertRow serves both setItem calls and then becomes row_count and
    // counter_row, so count and current row agree after one call on a new window. A second call
    // would add another row, not replace the first.
    void show(const std::string& item4, const std::string& kind) {
        long r = dw_sjcl.insertRow(0);
        dw_sjcl.setItem(r, "item_4", Value(item4));
        dw_sjcl.setItem(r, "item_dqdm", Value("440"));
        row_count = counter_row = r;
        kind_code = kind;
    }
};

class PrintingTest : public ::testing::Test {
protected:
    // The constructor runs before SetUp, so the initializer is registered by the time the
    // AppFolder is made. ASSERT_TRUE can stand here because the lambda returns void; its failure
    // leaves just the lambda.
    PrintingTest() {
        vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
            std::string error;
            ASSERT_TRUE(maintenance::populateDatabase(t, &error)) << error;
        });
    }
    // Derived fixtures call this before their own statements, which find these rows by the item_4
    // values 2007000001 and 2007000002.
    void SetUp() override {
        folder = std::make_unique<vorn::test::AppFolder>();
        // Lists are stored as codes ending in a semicolon: '01;19;' in item_126 comes out in Word
        // as 国家科技计划、其他. The period in item_8 keeps its inner blanks, and the Word test expects it
        // split into 2005.03 and 2006.12.
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_9, item_1, item_121, item_8, "
            "item_124_1,"
            " item_125, item_123, item_126, item_21, item_34, patent_type, item_51, item_51_1, item_62, "
            "item_60,"
            " item_13_1, item_13_2, item_303, item_302) VALUES ('2007000001', '440', '1', "
            "'多级热泵微波联合干燥技术',"
            " '某研究所', '1', '2007-03-09', '2005.03   至2006.12', '07;', '03;', '1', '01;19;', '1', "
            "'2007.01.15',"
            " '1;3;', '1;3;9;', '3', ' 4', '某研究所', '本成果研制了热泵干燥装置。', '热泵与微波联合。',"
            " '达到国内领先水平。', '2007.01.10')");
        // The columns left out stay null, item_9 and item_121 among them, and the bulletin prints
        // their labels with nothing behind them.
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_210, item_200, item_21, item_62)"
            " VALUES ('2007000002', '440', '2', '区域发展战略研究', '3', '02;', '1', '1')");
        // In Word, code b reads 副高级 and a reads 正高级, while d is expected to give an empty text.
        exec(
            "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180, item_183) VALUES"
            " ('2007000001', '440', 1, '王建国', 'b'), ('2007000001', '440', 2, '李秀英', 'd'),"
            " ('2007000001', '440', 3, '张明', NULL), ('2007000002', '440', 1, '赵红', 'a')");
        exec(
            "INSERT INTO jdwyhmd (item_4, item_dqdm, item_190, item_191, item_192, item_198) VALUES"
            " ('2007000001', '440', 1, '主任委员', '孙敏', 'a'), ('2007000002', '440', 1, '委员', '赵立', "
            "'c')");
        exec(
            "INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_st, patent_ty, patent_no, patent_name) "
            "VALUES"
            " ('2007000001', '440', 1, '2', '1', 'ZL200510012345.6', '一种热泵微波联合干燥装置')");
        exec(
            "INSERT INTO hjqk (item_4, item_dqdm, item_no, hjlb, jlmc, jldj, jlnf) VALUES"
            " ('2007000001', '440', 1, '2', '省科学技术进步奖', '一等奖', '2007')");
        exec(
            "INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170, item_172) VALUES"
            " ('2007000001', '440', 1, '某大学机械工程学院', '100084')");
        rt::ui::registerWindow("w_sjcl", [] { return std::make_unique<workspace_standin>(); });
    }
    // TearDown runs before the members are destroyed, so the windows close while folder and ui
    // still exist.
    void TearDown() override { rt::ui::closeAll(); }
    // A negative result is the failure; 0 passes. The assertion returns from exec alone, so the
    // calling test carries on after a failed statement.
    void exec(const std::string& sql) {
        ASSERT_GE(rt::app().sqlca.execute(sql, {}), 0) << sql << ": " << rt::app().sqlca.SQLErrText;
    }
    long vornRows() {
        Value n;
        rt::app().sqlca.selectInto("SELECT count(*) FROM vorn", {}, {&n});
        return static_cast<long>(n.toInteger());
    }
    // Opens the workspace showing the record (none for "") and the print window over it.
    template <class W>
    W& openOn(const std::string& item4, const std::string& kind = "1") {
        auto* ws = dynamic_cast<workspace_standin*>(rt::ui::open("w_sjcl"));
        // With an empty item4 no row is inserted, yet the kind is still set below, which gives a
        // print window a workspace of that kind without a record.
        if (!item4.empty()) ws->show(item4, kind);
        ws->kind_code = kind;
        return *dynamic_cast<W*>(
            rt::ui::open(std::is_same_v<W, w_vorn_print> ? "w_vorn_print" : "w_vorn_printzs"));
    }
    // Null becomes "~" so that a test can tell it from an empty string.
    std::string cell(paged_form& w, long row, const char* column) {
        Value v = w.dw_1.getItemString(row, column);
        return v.isNull() ? "~" : v.toString();
    }
    // The page objects of the print jobs sent since the last call.
    std::vector<std::string> printed() {
        std::vector<std::string> out;
        for (const auto& p : ui.prints()) {
            auto doc = rt::print::documentOf(p.document);
            // A job whose document cannot be resolved stays in the result as "?", so the entries
            // still match the jobs in number and order.
            out.push_back(doc ? doc->name : "?");
        }
        ui.clearLog();
        return out;
    }
    // Empty until SetUp fills it.
    std::unique_ptr<vorn::test::AppFolder> folder;
    vorn::test::TestUi ui;
};

}  // namespace printingtest
