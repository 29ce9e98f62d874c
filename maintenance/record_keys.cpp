/*
 * Picks once, in schema order, the record tables that have both key columns; vorn_dmtj drops out,
 * as its region column is named dqdm.
 */
#include "maintenance/record_keys.h"

#include "maintenance/schema.h"

namespace maintenance {

const std::vector<std::string>& recordKeyTables() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> r;
        for (const TableDef& t : tables())
            if (t.group == TableGroup::Record && t.column("item_4") && t.column("item_dqdm"))
                r.push_back(t.name);
        return r;
    }();
    return names;
}

}  // namespace maintenance
