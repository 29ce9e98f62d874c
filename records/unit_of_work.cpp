#include "records/unit_of_work.h"

#include "runtime/app.h"
#include "runtime/ui/ui.h"

namespace records {

bool inOneUnit(const std::function<bool()>& work, std::string& reason) {
    rt::db::Transaction& t = rt::app().sqlca;
    if (t.begin() < 0) {
        reason = t.SQLErrText;
        return false;
    }
    if (work() && t.commit() >= 0) return true;
    if (reason.empty()) reason = t.SQLErrText;
    t.rollback();
    return false;
}

void reportFailure(const std::string& failure, const std::string& reason) {
    rt::ui::messageBox("系统信息", reason.empty() ? failure : failure + "\n" + reason,
                       rt::ui::Icon::Information);
}

}  // namespace records
