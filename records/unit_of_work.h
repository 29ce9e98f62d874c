// One unit of work on the shared connection for the workspace's commands.
#pragma once

#include <functional>
#include <string>

namespace rt::dw {
class DataWindow;
}

namespace records {

// Runs `work` between BEGIN and COMMIT. False, rolled back, when a step answered false or the
// commit failed; `reason` then holds the database's text.
bool inOneUnit(const std::function<bool()>& work, std::string& reason);
// True when a statement's result code is not an error.
inline bool ran(int code) { return code >= 0; }
// Shows the command's failure text and, on the next line, the reason.
void reportFailure(const std::string& failure, const std::string& reason);
// The DataWindow's rows written in one unit of work with `more` (may be empty) after them;
// false with the reason after a failure, everything rolled back.
bool writeInOneUnit(rt::dw::DataWindow& dw, const std::function<bool(std::string& reason)>& more,
                    std::string& reason);
// An entry form's close while edits are unsaved: "数据窗中有尚未存盘的信息，是否存盘？"; Yes runs
// `save`. False when the form must stay open: the save did not clear `modified`.
bool askToSaveBeforeClosing(const int& modified, const std::function<void()>& save);

}  // namespace records
