// Internals shared by the format writers and the archiver.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/formats/table.h"

namespace rt::formats::detail {

// Puts the message in *error (when given) and returns -1.
int fail(std::string* error, const std::string& message);
// Writes the file through a temporary one renamed over it: 1, or -1 with "无法写入文件：...".
int writeFile(const std::string& path, std::string_view bytes, std::string* error);

// A writer at row `row` of `rows`: every 500th row goes to the RowProgress hook of the thread.
void rowWritten(long row, long rows);

// Little-endian fields of the binary formats.
inline void put8(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF); }
inline void put16(std::string& s, unsigned v) {
    put8(s, v);
    put8(s, v >> 8);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
inline void putDouble(std::string& s, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put32(s, static_cast<std::uint32_t>(bits));
    put32(s, static_cast<std::uint32_t>(bits >> 32));
}
// A record of the worksheet formats: type, data length (16 bits each), data.
inline void putRecord(std::string& out, unsigned type, const std::string& data) {
    put16(out, type);
    put16(out, static_cast<unsigned>(data.size()));
    out += data;
}

// The cells of a worksheet, row 0 first (the headings when asked). A value of a numeric column
// that reads as a number goes to number(); any other non-empty value to label() as cellText()
// shows it; null cells are left out.
void forEachCell(const Table& t, bool withHeadings,
                 const std::function<void(unsigned row, unsigned col, const std::string& text)>& label,
                 const std::function<void(unsigned row, unsigned col, double value)>& number);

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
// Runs program with argv (argv[0] included) without a shell; stdin from /dev/null. While it
// runs, `watch` (when given) is heard about every 50 ms; false from it kills the program.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& argv,
                         const std::function<bool()>& watch = {});

}  // namespace rt::formats::detail
