#include "common/f_help.h"

#include "runtime/app.h"
#include "runtime/ui/registry.h"

namespace common {

void open_help(const std::string& key) {
    rt::App& a = rt::app();
    a.helpText = "";
    rt::Value title, text;
    if (a.sqlca.selectInto("SELECT helptitle, helptext FROM vorn_help WHERE helpkey = ?", {key},
                           {&title, &text}) == rt::db::kOk) {
        a.helpTitle = title.toString();
        a.helpText = text.toString();
    }
    if (rt::ui::isRegistered("w_help")) rt::ui::openWithParm("w_help", rt::Value(a.helpText));
}

}  // namespace common
