// Helpers of the file-format tests: a temporary folder, whole files, a shell command's output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fmtest {

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "fmt-test-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the command writes to standard output.
inline std::string run(const std::string& cmd) {
    std::string out;
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
    return out;
}

}  // namespace fmtest

namespace fmtest {

// Debian's python3 (not one on the PATH) with the module installed.
inline bool havePython(const char* module) {
    return std::filesystem::exists("/usr/bin/python3") &&
           std::system(("/usr/bin/python3 -c 'import " + std::string(module) + "' 2>/dev/null").c_str()) == 0;
}

// What a python script writes when run on the file (the script is written beside it).
inline std::string python(const std::string& script, const std::filesystem::path& file) {
    std::filesystem::path py = file.parent_path() / "read.py";
    std::ofstream(py) << script;
    return run("PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + py.string() + "' '" + file.string() + "' 2>&1");
}

}  // namespace fmtest
