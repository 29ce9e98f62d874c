/*
 * Lets windows of one library read the record workspace and the query window of the other through
 * interfaces. Windows are found by class name or activation order and cast; a missing one yields
 * an empty key or nullptr.
 */
#include "runtime/ui/interfaces.h"

#include "runtime/strings.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"

namespace rt::ui {

// Defined here so that both libraries share one type identity for the casts.
RecordWorkspace::~RecordWorkspace() = default;
RecordView::~RecordView() = default;
QueryView::~QueryView() = default;

RecordKey workspaceRecord() {
    RecordKey key;
    auto* ws = find<RecordWorkspace>("w_sjcl");
    Window* w = find("w_sjcl");
    if (!ws || !w) return key;
    key.kind = ws->kind_code;
    auto* list = dynamic_cast<DataWindowControl*>(w->findControl("dw_sjcl"));
    const long row = ws->counter_row;
    // counter_row is stored apart from the list, so it may be 0 or past the rows; the key then
    // stays not current but still carries its kind.
    if (!list || row < 1 || row > list->rowCount()) return key;
    auto text = [&](const char* column) {
        const Value v = list->getItemString(row, column);
        return v.isNull() ? std::string() : v.toString();
    };
    key.current = true;
    key.item_4 = text("item_4");
    key.item_dqdm = text("item_dqdm");
    return key;
}

QueryView* activeQueryView() {
    if (auto* q = dynamic_cast<QueryView*>(activeWindow())) return q;
    const std::vector<Window*> open = activationOrder();
    // Walked backwards because activationOrder() puts the most recently active window last.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (auto* q = dynamic_cast<QueryView*>(*it)) return q;
    return nullptr;
}

ColumnItem splitColumnItem(const std::string& item) {
    const auto slash = item.find('/');
    if (slash == std::string::npos) return {str::trim(item), item};
    return {str::trim(item.substr(0, slash)), item.substr(slash + 1)};
}

}  // namespace rt::ui
