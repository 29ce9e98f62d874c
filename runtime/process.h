// Programs started without waiting: an argument vector, no shell.
#pragma once

#include <string>
#include <vector>

namespace rt {

// Starts `program` (looked up in PATH when it holds no "/") with `args` as its arguments,
// without a shell and without waiting; standard input from /dev/null, output to /dev/null;
// `folder` ("" for none) is its working folder. Its exit is collected when it ends, so no
// finished program lingers. The process id, or -1 with the reason in *error.
long startProgram(const std::string& program, const std::vector<std::string>& args,
                  std::string* error = nullptr, const std::string& folder = "");

}  // namespace rt
