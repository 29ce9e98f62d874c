/*
 * Runs the shared QueryWindow with a fixed set of options and registers the result as a window;
 * the class adds no behaviour of its own.
 */
#include "query/w_queryold.h"

#include "runtime/ui/registry.h"

namespace query {

namespace {

QueryConfig oldConfig() {
    QueryConfig c;
    c.iniName = "vorn.INI";
    // All three entries list through the same object; "2" and "3" also share their item object,
    // while "1" has another.
    c.views = {
        {"1", "d_vorn_queryold", "d_vorn_query_item", "d_vorn_queryold"},
        {"2", "d_vorn_queryold", "d_vorn_query_item_jcll", "d_vorn_queryold"},
        {"3", "d_vorn_queryold", "d_vorn_query_item_jcll", "d_vorn_queryold"},
    };
    c.agencyOnlyButtons = false;
    c.kindFromRow = false;
    c.numberRows = true;
    c.marksOnFilter = false;
    c.detailWindow = "w_query_detail_1";
    c.bulletinWindow = "w_sele_gbitem";
    c.oneYear = true;
    c.oldFieldChooser = true;
    return c;
}

}  // namespace

w_queryold::w_queryold() : QueryWindow("w_queryold", oldConfig()) {}

VORN_REGISTER_WINDOW(w_queryold);

}  // namespace query
