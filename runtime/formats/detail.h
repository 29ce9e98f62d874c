// Internals shared by the format writers and the archiver.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::formats::detail {

// A fresh folder beside (inside) dir, removed again by the destructor unless released.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& dir);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path path_;
    std::string error_;
};

struct ProcessResult {
    int exitStatus = -1;  // -1 when the program could not be started or was killed
    std::string output;   // stdout and stderr together
};
// Runs program with argv (argv[0] included) without a shell; stdin from /dev/null.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& argv);

}  // namespace rt::formats::detail
