// Reading the test database as a person would check it: the rows of a query as text lines.
#pragma once

#include <string>
#include <vector>

#include "runtime/db/connection.h"

namespace vorn::test {

// The rows of `sql` as lines of the columns joined by `sep`, nulls as `null`; a failing query is
// a test failure.
std::vector<std::string> queryRows(rt::db::Transaction& t, const std::string& sql,
                                   const rt::db::Params& p = {}, const std::string& sep = "\t",
                                   const std::string& null = "<null>");
// count(*) of a table with an optional condition; -1 when the query fails.
long countRows(rt::db::Transaction& t, const std::string& table, const std::string& where = "");

// The bytes of the rollback journal that a write killed halfway leaves beside a database of its
// own (made and removed in `scratch`, a folder): SQLite plays such a journal into whatever
// database file it finds it beside.
std::string hotJournal(const std::string& scratch);

}  // namespace vorn::test
