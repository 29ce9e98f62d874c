/*
 * Loads one help row into the program-wide title and text, and hands that text to the help window.
 */
#include "maintenance/f_open_title.h"

#include "runtime/app.h"
#include "runtime/ui/registry.h"

namespace maintenance {

void f_open_title(const std::string& key) {
    rt::App& a = rt::app();
    rt::Value title, text;
    // A help text not read is said.
    const rt::db::Read read = a.sqlca.selectInto(
        "SELECT helptitle, helptext FROM vorn_help WHERE helpkey = ?", {rt::Value(key)}, {&title, &text});
    if (!read.orSay() || read != rt::db::kOk) return;
    a.helpTitle = title.toString();
    a.helpText = text.toString();
}

void showHelp(const std::string& key) {
    rt::App& a = rt::app();
    // Cleared first because a key without a row leaves the text untouched, and the window would
    // show the previous topic.
    a.helpText = "";
    f_open_title(key);
    rt::ui::openWithParm("w_help", rt::Value(a.helpText));
}

}  // namespace maintenance
