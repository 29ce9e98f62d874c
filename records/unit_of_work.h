// One unit of work on the shared connection for the workspace's commands.
#pragma once

#include <functional>
#include <string>

namespace records {

// Runs `work` between BEGIN and COMMIT. False, rolled back, when a step answered false or the
// commit failed; `reason` then holds the database's text.
bool inOneUnit(const std::function<bool()>& work, std::string& reason);
// True when a statement's result code is not an error.
inline bool ran(int code) { return code >= 0; }
// Shows the command's failure text and, on the next line, the reason.
void reportFailure(const std::string& failure, const std::string& reason);

}  // namespace records
