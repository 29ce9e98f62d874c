// Helpers of the file-format tests: a temporary folder, whole files, a shell command's output.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/files.h"

namespace fmtest {

struct TempFolder {
    vorn::test::TempDir dir;
    std::filesystem::path path{dir.path().substr(0, dir.path().size() - 1)};  // no trailing "/"
};

inline std::string readFile(const std::filesystem::path& p) { return vorn::test::readFile(p.string()); }

// What the command writes to standard output.
inline std::string run(const std::string& cmd) { return vorn::test::commandOutput(cmd); }

// Debian's python3 (not one on the PATH) with the module installed.
using vorn::test::havePython;

// What a python script writes when run on the file (the script is written beside it).
inline std::string python(const std::string& script, const std::filesystem::path& file) {
    std::filesystem::path py = file.parent_path() / "read.py";
    std::ofstream(py) << script;
    return run("PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + py.string() + "' '" + file.string() + "' 2>&1");
}

}  // namespace fmtest
