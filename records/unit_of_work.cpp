/*
 * Wraps database writes so that they take effect together or not at all, and handles the messages
 * around saving. A failure reason travels back to the caller through a reference, ready for
 * reportFailure.
 */
#include "records/unit_of_work.h"

#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/dw/unit_of_work.h"
#include "runtime/ui/ui.h"

namespace records {

bool inOneUnit(const std::function<bool()>& work, std::string& reason) {
    rt::db::Transaction& t = rt::app().sqlca;
    if (t.begin() < 0) {
        reason = t.SQLErrText;
        return false;
    }
    // A failed commit takes the same path as failed work: reason, then rollback.
    if (work() && t.commit() >= 0) return true;
    // A reason set by the work itself wins; the connection's text is read before the rollback uses
    // that connection.
    if (reason.empty()) reason = t.SQLErrText;
    t.rollback();
    return false;
}

void reportFailure(const std::string& failure, const std::string& reason) {
    rt::ui::messageBox("系统信息", reason.empty() ? failure : failure + "\n" + reason,
                       rt::ui::Icon::Information);
}

bool writeInOneUnit(rt::dw::DataWindow& dw, const std::function<bool(std::string& reason)>& more,
                    std::string& reason) {
    rt::dw::UnitOfWork unit(rt::app().sqlca);
    std::string why;
    if (unit.update(dw) && more) unit.check(more(why), why);
    if (unit.commit()) return true;
    reason = unit.reason();
    return false;
}

bool askToSaveBeforeClosing(const int& modified, const std::function<void()>& save) {
    if (modified == 0) return true;
    const int answer = rt::ui::messageBox("系统信息", "数据窗中有尚未存盘的信息，是否存盘？",
                                          rt::ui::Icon::Question, rt::ui::Buttons::YesNo, 2);
    if (answer != 1) return true;
    save();
    // The reference shows whether the save cleared the flag.
    return modified == 0;
}

}  // namespace records
