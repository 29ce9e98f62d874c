#include "tests/support/db_rows.h"

#include <gtest/gtest.h>

namespace vorn::test {

std::vector<std::string> queryRows(rt::db::Transaction& t, const std::string& sql, const rt::db::Params& p,
                                   const std::string& sep, const std::string& null) {
    std::vector<std::string> out;
    auto c = t.open(sql, p);
    if (!c) {
        ADD_FAILURE() << sql << ": " << t.SQLErrText;
        return out;
    }
    std::vector<rt::Value> row;
    while (c->fetch(row) == rt::db::kOk) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) line += sep;
            line += row[i].isNull() ? null : row[i].toString();
        }
        out.push_back(line);
    }
    return out;
}

long countRows(rt::db::Transaction& t, const std::string& table, const std::string& where) {
    rt::Value n(-1LL);
    t.selectInto("SELECT count(*) FROM " + table + (where.empty() ? "" : " WHERE " + where), {&n});
    return static_cast<long>(n.toInteger());
}

}  // namespace vorn::test
