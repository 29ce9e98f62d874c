/*
 * Gives other windows access to the open workspace and holds the rules for its year, kind and
 * pending sections. The window is looked up by name on each call and no pointer is kept, so these
 * functions can be called whether or not it is open.
 */
#include "common/sjcl_workspace.h"

#include "runtime/strings.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace common {

rt::ui::Window* workspaceWindow() { return rt::ui::find("w_sjcl"); }

// The cast gives nullptr both for a closed workspace and for a window that does not derive from
// sjcl_workspace.
sjcl_workspace* workspaceState() { return dynamic_cast<sjcl_workspace*>(workspaceWindow()); }

std::string workspaceYear() {
    rt::ui::Window* ws = workspaceWindow();
    return ws ? ws->control<rt::ui::SingleLineEdit>("sle_year").text() : std::string();
}

std::string workspaceKind() {
    rt::ui::Window* ws = workspaceWindow();
    return ws ? ws->control<rt::ui::DropDownListBox>("ddlb_zblb").text() : std::string();
}

// The comma goes with the title: striking "b" from "a,b,c, " leaves "a,c, ".
std::string strikeSection(const std::string& pending, const std::string& title) {
    const std::string key = title + ",";
    const size_t at = pending.find(key);
    if (at == std::string::npos) return pending;
    return pending.substr(0, at) + pending.substr(at + key.size());
}

void strikeWorkspaceSection(const std::string& title) {
    if (sjcl_workspace* ws = workspaceState())
        ws->pending_sections = strikeSection(ws->pending_sections, title);
}

bool yearInRange(const std::string& text) {
    const long long year = rt::str::integer(text);
    return year >= 1980 && year <= 2050;
}

int kindNumber(const std::string& name) {
    for (int i = 0; i < 3; ++i)
        if (name == kKindNames[i]) return i + 1;
    return 0;
}

void selectText(rt::ui::DropDownListBox& list, const std::string& text) {
    for (int i = 1; i <= list.totalItems(); ++i)
        if (list.itemText(i) == text) {
            list.selectItem(i);
            return;
        }
    // No item has this text, so it is shown without a selection.
    list.setText(text);
}

void refuseYear(rt::ui::SingleLineEdit& year, bool clear) {
    rt::ui::messageBox("系统信息", kYearRangeMessage, rt::ui::Icon::Information);
    if (clear) year.setText("");
    // Comes after the message box, which takes the focus while it is open.
    year.setFocus();
}

}  // namespace common
