// Programs started without waiting: an argument vector, no shell.
#pragma once

#include <string>
#include <vector>

namespace rt {

// The program of this name in the first absolute folder of PATH that holds it as an executable
// file (an empty or relative entry, which would name the current folder, is passed over); a
// name with a "/" is taken as it is. "" when none is found.
std::string findProgram(const std::string& program);

// Starts `program` (looked up by findProgram) with `args` as its arguments,
// without a shell and without waiting; standard input from /dev/null, output to /dev/null;
// `folder` ("" for none) is its working folder. Its exit is collected when it ends, so no
// finished program lingers. The process id, or -1 with the reason in *error.
long startProgram(const std::string& program, const std::vector<std::string>& args,
                  std::string* error = nullptr, const std::string& folder = "");

}  // namespace rt
