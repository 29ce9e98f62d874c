/*
 * Registers w_query as a QueryWindow whose configuration lists three data object names for each of
 * four keys: the blank " ", "1", "2" and "3".
 */
#include "query/w_query.h"

#include "runtime/ui/registry.h"

namespace query {

namespace {

QueryConfig queryConfig() {
    QueryConfig c;
    c.views = {
        {" ", "d_vorn_all_new", "d_vorn_query_item", "d_vorn_all_selfd"},
        {"1", "d_vorn_all", "d_vorn_query_item", "d_vorn_all_selfd"},
        {"2", "d_vorn_all", "d_vorn_query_item", "d_vorn_all_selfd_jcll"},
        {"3", "d_vorn_all", "d_vorn_query_item", "d_vorn_all_selfd_jcll"},
    };
    return c;
}

}  // namespace

w_query::w_query() : QueryWindow("w_query", queryConfig()) {}

VORN_REGISTER_WINDOW(w_query);

}  // namespace query
