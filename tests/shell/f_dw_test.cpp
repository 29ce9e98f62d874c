/*
 * Checks the shell helpers that work on a DataWindow: dropping rows with nothing entered, pointing
 * the select at the catalogue tables for columns or tables, and selecting the current row. The
 * first two kinds run on a DataStore built from a short YAML definition, with no window. The last
 * needs a registered window opened under ScriptUi, because the helper also deals with the focus.
 */
#include "shell/f_dw.h"

#include <gtest/gtest.h>

#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/ui/registry.h"
#include "tests/shell/shell_fixture.h"

using rt::Value;

namespace {

// The order of the columns matters: fill addresses them by number, one letter of its row text for
// each, and treats the first and seventh as numbers.
const char* kGrid = R"yaml(style: grid
columns:
  - {name: item_187, type: integer}
  - {name: item_4, type: char(10)}
  - {name: item_dqdm, type: char(3)}
  - {name: item_180, type: char(30)}
  - {name: item_191a, type: char(10)}
  - {name: item_188, type: char(20)}
  - {name: item_181, type: "numeric(5,0)"}
)yaml";

// One row per text: a letter per column, "-" for null, "_" for blanks, "x" for a value.
void fill(rt::dw::DataWindow& dw, const std::vector<std::string>& rows) {
    for (const auto& r : rows) {
        // Inserting at 0 appends, and the returned row number doubles as the value written for
        // "x".
        long row = dw.insertRow(0);
        for (int c = 1; c <= 7; ++c) {
            char k = r[c - 1];
            Value v = k == '-' ? Value() : k == '_' ? Value("   ") : Value(std::to_string(row));
            // A number column cannot hold blanks, so "_" turns into null there just as "-" does.
            if (c == 1 || c == 7)
                v = k == 'x' ? Value(static_cast<long>(row)) : Value::null(rt::Type::Integer);
            dw.setItem(row, c, v);
        }
        // This overwrites whatever the first letter asked for, so each row can be recognised by
        // its original number after others are deleted.
        dw.setItem(row, "item_187", Value(static_cast<long>(row)));  // column 1 always holds the row
    }
}

// Lists the original numbers of the rows still present, in their present order.
std::vector<long> kept(const rt::dw::DataWindow& dw) {
    std::vector<long> r;
    for (long i = 1; i <= dw.rowCount(); ++i) r.push_back(dw.getItemNumber(i, "item_187").toInteger());
    return r;
}

// Only item_180 and item_181 keep a row: "---x---" and "------x" stay, while "xxx-xx-" goes
// although five columns are filled. The adjacent blank rows catch a loop that skips the row moving
// up into the place of a deleted one; of four rows, 1 and 4 remain.
TEST(FDeldwline, DeletesRowsWithNothingEntered) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<long> kept;
    };
    // Columns: item_187 item_4 item_dqdm item_180 item_191a item_188 item_181
    for (const auto& c : std::vector<Case>{
             {"no rows", {}, {}},
             {"adjacent blank rows", {"x--x---", "-------", "x______", "x--x---"}, {1, 4}},
             {"exempt columns only", {"xxx-xx-", "---x---"}, {2}},
             {"a number counts", {"------x"}, {1}},
             {"blanks count as blank", {"x__-___"}, {}},
             {"all blank", {"-------", "-------", "-------"}, {}},
         }) {
        SCOPED_TRACE(c.what);
        rt::dw::DataStore dw;
        std::string err;
        ASSERT_EQ(dw.create(kGrid, &err), 1) << err;
        fill(dw, c.rows);
        shell::f_deldwline(dw);
        EXPECT_EQ(kept(dw), c.kept);
    }
}

// The interface decides the columns read, the owner used and the case of the names. ODBC, in
// either case, reads four columns and takes the third argument as owner, in capitals. The Oracle
// form takes the fourth argument in capitals, INF takes it unchanged and keeps the case of the
// table, and SYC looks the table up by object id without an owner. An unknown interface gives an
// empty statement.
TEST(FSetColumnSelect, StatementByInterface) {
    struct Case {
        const char* dbms;
        const char* sql;
    };
    for (const auto& c : {
             Case{"ODBC",
                  "Select PBC_CNAM, PBC_CMNT, PBC_LABL, PBC_CID from PBCATCOL where PBC_TNAM = 'VORN' and "
                  "PBC_OWNR = 'DBA' order by 1 ASC"},
             Case{"odbc",
                  "Select PBC_CNAM, PBC_CMNT, PBC_LABL, PBC_CID from PBCATCOL where PBC_TNAM = 'VORN' and "
                  "PBC_OWNR = 'DBA' order by 1 ASC"},
             Case{"SYC",
                  "Select pbc_cnam, pbc_cmnt from pbcatcol where (object_id('Vorn') = pbc_tid) order by "
                  "pbc_cnam ASC"},
             Case{"O73",
                  "Select PBC_CNAM, PBC_CMNT from system.PBCATCOL where PBC_TNAM = 'VORN' and PBC_OWNR = "
                  "'SYS' order by 1 ASC"},
             Case{"INF",
                  "Select PBC_CNAM, PBC_CMNT from 'informix'.PBCATCOL where PBC_TNAM = 'Vorn' and "
                  "PBC_OWNR = 'sys' order by 1 ASC"},
             Case{"SQLite", ""},
         }) {
        std::string dbms = c.dbms;
        // The case is labelled O73 but the function is called with OR7; the failure message still
        // prints the label.
        if (dbms == "O73") dbms = "OR7";
        EXPECT_EQ(shell::columnSelectSql(dbms, "Vorn", "dba", "sys"), c.sql) << c.dbms;
    }
    // Apostrophes are doubled so that a name cannot end its SQL literal early: o'k arrives as
    // 'O''K'.
    EXPECT_EQ(shell::columnSelectSql("XDB", "o'k", "it's", ""),
              "Select PBC_CNAM, PBC_CMNT from PBCATCOL where PBC_TNAM = 'O''K' and PBC_OWNR = 'IT''S' order "
              "by 1 ASC");
}

TEST(FSetColumnSelect, UnknownInterfaceLeavesTheDataWindow) {
    rt::dw::DataStore dw;
    ASSERT_EQ(dw.create("style: grid\nselect: SELECT a, b FROM t\ncolumns:\n  - {name: a, type: char(10)}\n"
                        "  - {name: b, type: char(10)}\n"),
              1);
    rt::app().sqlca.DBMS = "SQLite";
    // With no statement for SQLite the function returns -1 and must leave the old select in place,
    // not put an empty one there.
    EXPECT_EQ(shell::f_set_column_select(dw, "vorn"), -1);
    EXPECT_EQ(dw.getSqlSelect(), "SELECT a, b FROM t");
    rt::app().sqlca.DBMS = "ODBC";
    // The user id has to be set for this interface, since the statement filters by owner.
    rt::app().sqlca.UserId = "dba";
    EXPECT_EQ(shell::f_set_column_select(dw, "vorn"), 1);
    EXPECT_NE(dw.getSqlSelect().find("PBC_TNAM = 'VORN'"), std::string::npos);
    EXPECT_EQ(shell::f_set_table_select(dw), 1);
    EXPECT_EQ(dw.getSqlSelect(),
              "SELECT DISTINCT pbcattbl.pbt_tnam, pbcattbl.pbt_cmnt  FROM pbcattbl order by 1 ASC");
}

}  // namespace

namespace {

// Offers a DataWindow to test and a second control that can take the focus away from it. Both
// members are references to the controls that add creates in the window.
class ProbeWindow : public rt::ui::Window {
public:
    ProbeWindow()
        : Window("w_dw_probe"),
          dw(add<rt::ui::DataWindowControl>("dw_1")),
          sle(add<rt::ui::SingleLineEdit>("sle_1")) {
        std::string err;
        dw.create("style: grid\ncolumns:\n  - {name: a, type: char(10)}\n", &err);
    }
    rt::ui::DataWindowControl& dw;
    rt::ui::SingleLineEdit& sle;
};

TEST(FSelectCurrentRow, OnlyTheCurrentRowWithTheFocus) {
    shelltest::ScriptUi ui;
    // open finds windows by class name, so the factory has to be registered before the call.
    rt::ui::registerWindow("w_dw_probe", [] { return std::make_unique<ProbeWindow>(); });
    shelltest::act([] { rt::ui::open("w_dw_probe"); });
    auto* w = rt::ui::find<ProbeWindow>("w_dw_probe");
    ASSERT_NE(w, nullptr);
    // The focus starts on the other control, so the final check can show that the helper moved it
    // to the DataWindow.
    w->sle.setFocus();
    // With no rows there is no current row; the result is 0 and nothing gets selected.
    EXPECT_EQ(shell::f_select_current_row(w->dw), 0);
    EXPECT_EQ(w->dw.getSelectedRow(0), 0);
    for (int i = 0; i < 4; ++i) w->dw.insertRow(0);
    // Rows 1 and 4 are selected beforehand and row 3 is made current. The helper must clear both
    // old selections, select 3 and return it.
    w->dw.selectRow(1, true);
    w->dw.selectRow(4, true);
    w->dw.setRow(3);
    EXPECT_EQ(shell::f_select_current_row(w->dw), 3);
    for (long r = 1; r <= 4; ++r) EXPECT_EQ(w->dw.isSelected(r), r == 3) << r;
    EXPECT_TRUE(w->dw.hasFocus());
}

}  // namespace
