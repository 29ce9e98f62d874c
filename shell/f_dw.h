// DataWindow helper functions of the main library.
#pragma once

#include <string>

#include "runtime/dw/datawindow.h"
#include "runtime/ui/dwcontrol.h"

namespace shell {

// Selects the current row and only it, gives the DataWindow the focus and returns the row
// (0 when there is none).
long f_select_current_row(rt::ui::DataWindowControl& dw);

// Deletes every row whose columns, from the second on and apart from item_4, item_dqdm,
// item_191a and item_188, are all null or blank. The rows leave the database at the next save.
void f_deldwline(rt::dw::DataWindow& dw);

// Points the DataWindow at the catalog's columns of `table` (name and comment) for the
// database interface of the shared connection. 1, or -1 when the interface is not one the
// catalog statements know or the SELECT is refused (the DataWindow is then untouched).
int f_set_column_select(rt::dw::DataWindow& dw, const std::string& table);
// Points the DataWindow at the catalog's tables with their comments. 1 or -1.
int f_set_table_select(rt::dw::DataWindow& dw);

// The catalog statement f_set_column_select uses; "" for an unknown interface.
std::string columnSelectSql(const std::string& dbms, const std::string& table, const std::string& userId,
                            const std::string& logId);

}  // namespace shell
