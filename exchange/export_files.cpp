/*
 * Swaps finished export files into place by renaming, so that a group of them can be kept or
 * undone together. place() records each swap in placed_, which keep() and withdraw() work through
 * and empty. The destructor calls keep(), so a caller that wants the old files back must call
 * withdraw() first.
 */
#include "exchange/export_files.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "runtime/syserror.h"

namespace fs = std::filesystem;

namespace exchange {

bool FilePlacement::place(const std::string& built, const std::string& target, std::string* error) {
    std::error_code ec;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // The link itself is examined, not what it points to; a real directory would otherwise be
    // renamed aside like a file.
    if (fs::is_directory(fs::symlink_status(target, ec)))
        return fail("无法写入导出文件：" + target + "\n" + rt::systemReason(EISDIR));
    Placed p{target, ""};
    if (fs::exists(fs::symlink_status(target, ec))) {
        const fs::path t(target);
        // The older file stays in the same folder, "out/a.dbf" becoming "out/.a.dbf.old"; a
        // leftover of that name is removed first.
        p.older = (t.parent_path() / ("." + t.filename().string() + ".old")).string();
        fs::remove(p.older, ec);
        fs::rename(target, p.older, ec);
        if (ec) return fail("无法替换原有的导出文件：" + target + "\n" + rt::systemReason(ec));
    }
    fs::rename(built, target, ec);
    if (ec) {
        const std::string why = rt::systemReason(ec);
        std::error_code back;
        if (!p.older.empty()) fs::rename(p.older, target, back);
        return fail("无法写入导出文件：" + target + "\n" + why);
    }
    placed_.push_back(std::move(p));
    return true;
}

void FilePlacement::keep() {
    std::error_code ec;
    for (const auto& p : placed_)
        if (!p.older.empty()) fs::remove(p.older, ec);
    placed_.clear();
}

void FilePlacement::withdraw() {
    std::error_code ec;
    for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
        fs::remove(it->target, ec);
        if (!it->older.empty()) fs::rename(it->older, it->target, ec);
    }
    placed_.clear();
}

}  // namespace exchange
