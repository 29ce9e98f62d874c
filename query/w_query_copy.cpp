/*
 * Registers w_query_copy as a QueryWindow with no entry for the blank key and with four switches
 * set to false. It also names its own ini file, detail window and bulletin window.
 */
#include "query/w_query_copy.h"

#include "runtime/ui/registry.h"

namespace query {

namespace {

QueryConfig copyConfig() {
    QueryConfig c;
    c.iniName = "vorn7.INI";
    c.views = {
        {"1", "d_vorn_all", "d_vorn_query_item", "d_vorn_all_selfd"},
        {"2", "d_vorn_all", "d_vorn_query_item_jcll", "d_vorn_all_selfd_jcll"},
        {"3", "d_vorn_all", "d_vorn_query_item_jcll", "d_vorn_all_selfd_jcll"},
    };
    c.agencyOnlyButtons = false;
    c.kindFromRow = false;
    c.refuseMixedKinds = false;
    c.registrationDateSwitch = false;
    // The text must equal the class name that window registers.
    c.detailWindow = "w_query_detail_1";
    c.bulletinWindow = "w_sele_gbitem";
    return c;
}

}  // namespace

w_query_copy::w_query_copy() : QueryWindow("w_query_copy", copyConfig()) {}

VORN_REGISTER_WINDOW(w_query_copy);

}  // namespace query
