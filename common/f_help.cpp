#include "common/f_help.h"

#include "runtime/app.h"
#include "runtime/ui/registry.h"

namespace common {

void open_help(const std::string& key) {
    rt::App& a = rt::app();
    a.helpText = "";
    rt::Value title, text;
    // A help text not read is said; the help then opens empty.
    if (const rt::db::Read read = a.sqlca.selectInto(
            "SELECT helptitle, helptext FROM vorn_help WHERE helpkey = ?", {key}, {&title, &text});
        read.orSay() && read == rt::db::kOk) {
        a.helpTitle = title.toString();
        a.helpText = text.toString();
    }
    if (rt::ui::isRegistered("w_help")) rt::ui::openWithParm("w_help", rt::Value(a.helpText));
}

}  // namespace common
