#include "common/sjcl_workspace.h"

#include "runtime/strings.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"

namespace common {

rt::ui::Window* workspaceWindow() { return rt::ui::find("w_sjcl"); }

sjcl_workspace* workspaceState() { return dynamic_cast<sjcl_workspace*>(workspaceWindow()); }

bool yearInRange(const std::string& text) {
    const long long year = rt::str::integer(text);
    return year >= 1980 && year <= 2050;
}

void selectText(rt::ui::DropDownListBox& list, const std::string& text) {
    for (int i = 1; i <= list.totalItems(); ++i)
        if (list.itemText(i) == text) {
            list.selectItem(i);
            return;
        }
    list.setText(text);
}

}  // namespace common
