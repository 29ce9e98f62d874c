/*
 * Puts rows into a test database straight through SQL and then drives the unit windows through
 * user-level control calls, so that the windows' own handlers run. The constructor adds captions
 * for two columns, the row helpers add units and experts, and rows reads the outcome back as
 * joined strings. An answer for the picker has to be queued before the action that opens it.
 */
#include "tests/units/units_fixture.h"

#include "pickers/w_selectfl.h"
#include "tests/support/db_rows.h"

namespace unitstest {

UnitsTest::UnitsTest()
    : AppTest({.database = vorn::test::Database::Schema, .registration = vorn::test::Registration::Agency}) {
    exec(
        "INSERT INTO vorn_bitian (dwname, xh, colname, caption) VALUES ('d_unitdetail', 1, 'item_9', "
        "'单位名称')");
    exec(
        "INSERT INTO vorn_bitian (dwname, xh, colname, caption) VALUES ('d_unitexpert', 1, 'item_180', "
        "'姓名')");
}

std::vector<std::string> UnitsTest::rows(const std::string& sql) {
    return vorn::test::queryRows(sqlca(), sql, {}, "|", "~");
}

void UnitsTest::unit(const std::string& code, const std::string& name, const std::string& up) {
    // The parent decides three columns: without `up` the unit gets level "1", a null parent and
    // endlevel 1, with it level "2" and endlevel 0. The parent's own row is not touched.
    exec("INSERT INTO unit (unitcode, item_9, unitlevel, upunitcode, endlevel) VALUES (?, ?, ?, ?, ?)",
         {rt::Value(code), rt::Value(name), rt::Value(up.empty() ? "1" : "2"),
          up.empty() ? rt::Value() : rt::Value(up), rt::Value(up.empty() ? 1 : 0)});
}

void UnitsTest::twoUnitsWithExperts() {
    unit("A010001000", "省农业科学院");
    unit("A010001010", "作物所", "A010001000");
    unit("A010002000", "省林业科学院");
    expert("A010001000", 1, "张三");
    expert("A010001010", 1, "李四");
    expert("A010002000", 1, "王五");
}

void UnitsTest::expert(const std::string& code, int no, const std::string& name) {
    exec("INSERT INTO expert (unitcode, item_187, item_180) VALUES (?, ?, ?)",
         {rt::Value(code), rt::Value(no), rt::Value(name)});
}

void UnitsTest::type(rt::ui::DataWindowControl& dw, long row, const std::string& column,
                     const std::string& text) {
    const int col = dw.columnNumber(column);
    dw.userClickItem(row, col);
    rt::ui::runScript([&] {
        dw.userEditChange(row, col, text);
        // A handler may have accepted the text already, as UnitList does on every edit, so only an
        // edit still open is accepted.
        if (dw.editing()) dw.acceptEdit();
    });
}

void UnitsTest::failWrites(const std::string& table) {
    // The names, such as fail_INSERT_unit, are unique per table, so a second call for one table
    // fails. SQLite fires these triggers per row: a statement that touches no row still succeeds.
    for (const char* when : {"INSERT", "UPDATE", "DELETE"})
        exec(std::string("CREATE TRIGGER fail_") + when + "_" + table + " BEFORE " + when + " ON " + table +
             " BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
}

void UnitsTest::answerPicker(std::optional<std::string> code, std::string* title) {
    // `title` is captured as a pointer, so its string must outlive the dialog.
    ui.expectModal("w_selectfl", [code, title](rt::ui::Window& w) {
        auto& p = dynamic_cast<pickers::w_selectfl&>(w);
        if (title) *title = p.picker_parm.title;
        if (code) {
            p.chosen_code = *code;
            p.cb_1.userClick();
        } else {
            p.cb_2.userClick();
        }
    });
}

}  // namespace unitstest
