#include "runtime/ui/interfaces.h"

#include "runtime/strings.h"
#include "runtime/ui/registry.h"

namespace rt::ui {

// Defined here so that both libraries share one type identity for the casts.
RecordWorkspace::~RecordWorkspace() = default;
QueryView::~QueryView() = default;

QueryView* activeQueryView() {
    if (auto* q = dynamic_cast<QueryView*>(activeWindow())) return q;
    const std::vector<Window*> open = activationOrder();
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
