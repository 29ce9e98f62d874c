/*
 * Picks the layout object of each certificate page and, on pages 9 and 10, passes the retrieved
 * row to seniorRank; the help button does nothing when f_help is not registered.
 */
#include "printing/w_vorn_printzs.h"

#include "runtime/functions.h"
#include "runtime/ui/registry.h"

namespace printing {

w_vorn_printzs::w_vorn_printzs()
    : paged_form("w_vorn_printzs", {10, 10, false}), cb_help(bind<rt::ui::CommandButton>("cb_help")) {
    cb_help.clicked = [] {
        if (auto help = rt::fn::function<void(const std::string&)>("f_help")) help("w_vorn_printzs");
    };
}

// With is_pagesuffix "b" page 1 is d_jdzs_pr1b, while page 2 is d_jdzs_pr2.
std::string w_vorn_printzs::pageObject(int p) const {
    return p == 1 ? "d_jdzs_pr1" + is_pagesuffix : "d_jdzs_pr" + std::to_string(p);
}

void w_vorn_printzs::rowRetrieved(long row) {
    const std::string page = shownObject();
    if (page == "d_jdzs_pr9") seniorRank(dw_1, row, "item_183");
    if (page == "d_jdzs_pr10") seniorRank(dw_1, row, "item_198");
}

VORN_REGISTER_WINDOW(w_vorn_printzs);

}  // namespace printing
