/*
 * Writes print jobs into PDF files, each staged in a private folder and moved to its real name
 * only when complete. One static optional holds the open run: while it has a value, gather() keeps
 * one sink per path and appends later jobs to it; without a run, gather() checks, writes and
 * places the file in a single call. The outermost PrintRun creates that state, and its finish()
 * closes and places the files in the order first printed to. Failures leave their text in one
 * shared string, which gather() clears on entry.
 */
#include "runtime/print/run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "runtime/files.h"
#include "runtime/placement.h"
#include "runtime/syserror.h"

namespace fs = std::filesystem;

namespace rt::print {

namespace {

// A file being written: staged in the private folder until it is put in place.
struct OpenFile {
    // Members are destroyed in reverse order, so the sink goes before the staging folder that its
    // file lies in.
    std::unique_ptr<files::StagingDir> staging;
    std::string staged;
    std::unique_ptr<PageSink> sink;
};

struct Gathered {
    // The map sorts by path, so the order of first printing is kept here; both members must hold
    // the same paths.
    std::vector<std::string> order;
    std::map<std::string, OpenFile> files;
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
    if (files::isFolder(path)) {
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
    // The reason is read from errno right after mayWrite(), so no other call may come between
    // them.
    if (files::entryExists(path) && !files::mayWrite(path)) {
        error() = cannotWrite(path, systemReason(errno));
        return false;
    }
    return true;
}

// A file opened in the private folder.
bool openFile(const std::string& path, const PdfWriter& writer, OpenFile& f) {
    f.staging = std::make_unique<files::StagingDir>();
    if (!f.staging->ok()) {
        error() = cannotWrite(path, f.staging->error());
        return false;
    }
    f.staged = f.staging->file(fs::path(path).filename().string());
    std::string why;
    f.sink = writer(f.staged, why);
    if (!f.sink) {
        error() = cannotWrite(path, why.empty() ? std::string("写入失败") : why);
        return false;
    }
    return true;
}

bool writeJob(const std::string& path, OpenFile& f, const PageStream& pages) {
    if (f.sink->begin(pages.layout) && pages.print([&f](const Page& p) { return f.sink->page(p); }))
        return true;
    // The sink is closed on failure too, as its end() is what supplies the reason; a fixed text
    // stands in when it gives none.
    std::string why;
    f.sink->end(why);
    error() = cannotWrite(path, why.empty() ? std::string("写入失败") : why);
    return false;
}

// Closed, then put in place with one rename.
bool closeFile(const std::string& path, OpenFile& f) {
    std::string why;
    if (!f.sink->end(why)) {
        error() = cannotWrite(path, why.empty() ? std::string("写入失败") : why);
        return false;
    }
    if (!files::placeFile(f.staged, path, &why)) {
        error() = cannotWrite(path, why);
        return false;
    }
    return true;
}

}  // namespace

bool gather(const std::string& path, const PageStream& pages, const PdfWriter& writer) {
    error().clear();
    auto& g = open();
    if (!g) {
        OpenFile f;
        return writable(path) && openFile(path, writer, f) && writeJob(path, f, pages) && closeFile(path, f);
    }
    auto it = g->files.find(path);
    if (it == g->files.end()) {
        OpenFile f;
        if (!writable(path) || !openFile(path, writer, f)) return false;
        g->order.push_back(path);
        it = g->files.emplace(path, std::move(f)).first;
    }
    if (writeJob(path, it->second, pages)) return true;
    // A file that failed is not written at the end either.
    g->files.erase(it);
    // The path leaves both members, and earlier jobs for it go with the sink. A later job for the
    // same path is checked and opened afresh, at the end of the order.
    g->order.erase(std::find(g->order.begin(), g->order.end(), path));
    return false;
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
    // The run is taken out and closed before any file is placed, so it is over even after a
    // failure, and a second finish() just answers 1.
    Gathered g = std::move(*open());
    open().reset();
    for (const std::string& path : g.order) {
        // The first failure stops the loop: files already placed stay and are listed in files_,
        // the remaining ones are dropped with g.
        if (!closeFile(path, g.files[path])) return -1;
        files_.push_back(path);
    }
    return 1;
}

}  // namespace rt::print
