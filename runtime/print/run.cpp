#include "runtime/print/run.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "runtime/placement.h"
#include "runtime/syserror.h"

namespace fs = std::filesystem;

namespace rt::print {

namespace {

struct Gathered {
    std::vector<std::string> order;
    std::map<std::string, std::vector<Document>> docs;
    std::map<std::string, PdfWriter> writers;
};

std::optional<Gathered>& open() {
    static std::optional<Gathered> g;
    return g;
}

std::string& error() {
    static std::string e;
    return e;
}

std::string cannotWrite(const std::string& path, const std::string& why) {
    return "文件" + path + "不能写入：" + why;
}

// Whether the file can be made (or replaced) where it is named.
bool writable(const std::string& path) {
    const fs::path p(path);
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
        error() = cannotWrite(path, "同名的文件夹已存在");
        return false;
    }
    // A pipe or a device under the name is never opened.
    if (const std::string refused = files::refusedTarget(path); !refused.empty()) {
        error() = cannotWrite(path, refused);
        return false;
    }
    std::string why;
    if (!files::folderTakesFiles(p.parent_path().string(), &why)) {
        error() = cannotWrite(path, why);
        return false;
    }
    if (fs::exists(p, ec) && ::access(path.c_str(), W_OK) != 0) {
        error() = cannotWrite(path, systemReason(errno));
        return false;
    }
    return true;
}

// Written in the private folder, then put in place with one rename.
bool writeNow(const std::string& path, const std::vector<Document>& docs, const PdfWriter& writer) {
    files::StagingDir staging;
    if (!staging.ok()) {
        error() = cannotWrite(path, staging.error());
        return false;
    }
    const std::string staged = staging.file(fs::path(path).filename().string());
    std::string why;
    if (!writer(docs, staged, why)) {
        error() = cannotWrite(path, why.empty() ? std::string("写入失败") : why);
        return false;
    }
    if (!files::placeFile(staged, path, &why)) {
        error() = cannotWrite(path, why);
        return false;
    }
    return true;
}

}  // namespace

bool gather(const std::string& path, const Document& doc, const PdfWriter& writer) {
    error().clear();
    auto& g = open();
    if (!g) {
        return writable(path) && writeNow(path, {doc}, writer);
    }
    if (!g->docs.count(path)) {
        if (!writable(path)) return false;
        g->order.push_back(path);
        g->writers[path] = writer;
    }
    g->docs[path].push_back(doc);
    return true;
}

const std::string& lastFileError() { return error(); }

std::string printedFilesText(const std::vector<std::string>& files) {
    std::string s;
    for (const std::string& f : files) s += (s.empty() ? "" : "\n") + ("打印文件：" + f);
    return s;
}

PrintRun::PrintRun() {
    if (open()) return;
    open().emplace();
    outer_ = true;
    error().clear();
}

PrintRun::~PrintRun() {
    if (outer_) open().reset();
}

int PrintRun::finish() {
    if (!outer_ || !open()) return 1;
    Gathered g = std::move(*open());
    open().reset();
    for (const std::string& path : g.order) {
        if (!writeNow(path, g.docs[path], g.writers[path])) return -1;
        files_.push_back(path);
    }
    return 1;
}

}  // namespace rt::print
