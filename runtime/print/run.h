// The print jobs of one print command. Jobs that go to a file are written, page by page as
// they are made, into one PDF per file holding every page in the order printed; the files are
// put in place once the command ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/print/document.h"

namespace rt::print {

// A file written page by page.
class PageSink {
public:
    virtual ~PageSink() = default;
    // The pages of a job follow, on the paper and in the orientation of `layout`.
    virtual bool begin(const Document& layout) = 0;
    virtual bool page(const Page& page) = 0;
    // Closes the file; false with the reason in Chinese words.
    virtual bool end(std::string& reason) = 0;
};

// Opens a PDF file at `path` to be written page by page; nullptr with `reason` in Chinese words.
using PdfWriter = std::function<std::unique_ptr<PageSink>(const std::string& path, std::string& reason)>;

// Writes the pages of `pages` for the file `path`, opened by `writer`. Inside a run the file
// stays open for the run's later jobs and is put in place when the run finishes (the first job
// for a path checks that a file can be written there); outside a run it is written and put in
// place at once. False when the file cannot be written (lastFileError() says why).
bool gather(const std::string& path, const PageStream& pages, const PdfWriter& writer);

// Why the last print to a file failed, in Chinese words ("" when it did not).
const std::string& lastFileError();

// "打印文件：PATH", one a line ("" for none).
std::string printedFilesText(const std::vector<std::string>& files);

class PrintRun {
public:
    // Opens a run; a run opened inside another one joins it (only the outermost writes).
    PrintRun();
    // A run ended without finish() writes nothing.
    ~PrintRun();
    PrintRun(const PrintRun&) = delete;
    PrintRun& operator=(const PrintRun&) = delete;

    bool outermost() const { return outer_; }
    // Closes the files written in the private folder and puts each in place. 1 when every file
    // was written (or nothing was printed to a file), -1 otherwise (reason()). Inner runs
    // answer 1.
    int finish();
    // The files written by finish(), in the order first printed to.
    const std::vector<std::string>& files() const { return files_; }
    const std::string& reason() const { return lastFileError(); }

private:
    bool outer_ = false;
    std::vector<std::string> files_;
};

}  // namespace rt::print
