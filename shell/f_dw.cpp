/*
 * Works on DataWindows handed in by the caller: highlights the current row, removes rows without
 * content, or replaces the SELECT with one over the catalog tables. The column SELECT is first
 * built as text from the interface and user names of the shared connection, then passed to the
 * DataWindow. Nothing is kept between calls.
 */
#include "shell/f_dw.h"

#include <cstdint>

#include "runtime/app.h"
#include "runtime/strings.h"

namespace shell {

namespace {

bool exempt(const std::string& name) {
    return name == "item_4" || name == "item_dqdm" || name == "item_191a" || name == "item_188";
}

// A value between single quotes, its own quotes doubled.
std::string quoted(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        // The doubling keeps a quote inside the value from ending the SQL literal: a'b becomes
        // 'a''b'.
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

}  // namespace

long f_select_current_row(rt::ui::DataWindowControl& dw) {
    long row = dw.getRow();
    // Clearing comes first so that no earlier selection survives; with no current row the second
    // call is skipped and nothing stays selected.
    dw.selectRow(0, false);
    if (row > 0) dw.selectRow(row, true);
    dw.setFocus();
    return row;
}

void f_deldwline(rt::dw::DataWindow& dw) {
    // The counters are 16-bit, as the original's.
    std::int16_t rows = static_cast<std::int16_t>(dw.rowCount());
    std::int16_t cols = static_cast<std::int16_t>(rt::str::integer(dw.describe("datawindow.column.count")));
    for (std::int16_t row = 1; row <= rows; ++row) {
        bool empty = true;
        for (std::int16_t col = 2; col <= cols; ++col) {
            std::string name = rt::str::trim(dw.describe("#" + std::to_string(col) + ".Name"));
            rt::Value v = rt::str::trim(dw.getItemString(row, name));
            // One non-blank value outside the exempt columns is enough to keep the row, so the
            // scan stops there.
            if (!v.isNull() && v.toString() != "" && !exempt(name)) {
                empty = false;
                break;
            }
        }
        if (empty) {
            dw.deleteRow(row);
            // The next row moves up into the deleted one's place, so the index steps back to test
            // that number again: after row 3 goes, the former row 4 is examined as row 3.
            --row;
            --rows;
        }
    }
}

std::string columnSelectSql(const std::string& dbms, const std::string& table, const std::string& userId,
                            const std::string& logId) {
    // Only the first three characters choose the statement, in any case: "ODBC" and "odbc" both
    // give "ODB".
    const std::string code = rt::str::upper(rt::str::left(dbms, 3));
    const std::string tableUp = rt::str::upper(table);
    const std::string tail = " order by 1 ASC";
    // This form finds the table through object_id and has no owner condition; the other forms
    // match table name and owner.
    if (code == "SYB" || code == "SYC")
        return "Select pbc_cnam, pbc_cmnt from pbcatcol where (object_id(" + quoted(table) +
               ") = pbc_tid) order by pbc_cnam ASC";
    if (code == "GUP")
        return "Select PBC_CNAM, PBC_CMNT from sysadm.PBCATCOL where PBC_TNAM = " + quoted(tableUp) +
               " and PBC_OWNR = " + quoted(rt::str::upper(userId)) + tail;
    if (code == "ODB")
        return "Select PBC_CNAM, PBC_CMNT, PBC_LABL, PBC_CID from PBCATCOL where PBC_TNAM = " +
               quoted(tableUp) + " and PBC_OWNR = " + quoted(rt::str::upper(userId)) + tail;
    if (code == "XDB")
        return "Select PBC_CNAM, PBC_CMNT from PBCATCOL where PBC_TNAM = " + quoted(tableUp) +
               " and PBC_OWNR = " + quoted(rt::str::upper(userId)) + tail;
    // The owner here is the login id, not the user id that most other forms compare.
    if (code == "ORA" || code == "OR6" || code == "OR7")
        return "Select PBC_CNAM, PBC_CMNT from system.PBCATCOL where PBC_TNAM = " + quoted(tableUp) +
               " and PBC_OWNR = " + quoted(rt::str::upper(logId)) + tail;
    if (code == "HPA")
        return "Select PBC_CNAM, PBC_CMNT from syssql.PBCATCOL where PBC_TNAM = " + quoted(tableUp) +
               " and PBC_OWNR = " + quoted(rt::str::upper(userId)) + tail;
    // Table and owner are compared as given, without the upper-casing of the other owner-matching
    // forms.
    if (code == "INF")
        return "Select PBC_CNAM, PBC_CMNT from 'informix'.PBCATCOL where PBC_TNAM = " + quoted(table) +
               " and PBC_OWNR = " + quoted(logId) + tail;
    return "";
}

int f_set_column_select(rt::dw::DataWindow& dw, const std::string& table) {
    const rt::db::Transaction& sqlca = rt::app().sqlca;
    std::string sql = columnSelectSql(sqlca.DBMS, table, sqlca.UserId, sqlca.LogId);
    // An unknown interface ends here, before the DataWindow is touched.
    if (sql.empty()) return -1;
    return dw.setSqlSelect(sql);
}

int f_set_table_select(rt::dw::DataWindow& dw) {
    return dw.setSqlSelect(
        "SELECT DISTINCT pbcattbl.pbt_tnam, pbcattbl.pbt_cmnt  FROM pbcattbl order by 1 ASC");
}

}  // namespace shell
