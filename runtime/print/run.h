// The print jobs of one print command. Jobs that go to a file are gathered and written, once
// the command ends, as one PDF per file holding every page in the order printed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/print/document.h"

namespace rt::print {

// Writes documents, in order, as one PDF at `path`; false with `reason` in Chinese words.
using PdfWriter =
    std::function<bool(const std::vector<Document>& docs, const std::string& path, std::string& reason)>;

// Inside a run: keeps `doc` for the file `path`, written by `writer` when the run finishes; the
// first job for a path checks that a file can be written there. Outside a run: writes it at
// once, the same way. False when the file cannot be written (lastFileError() says why).
bool gather(const std::string& path, const Document& doc, const PdfWriter& writer);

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
    // Writes the gathered files, each in the private folder and put in place. 1 when every
    // file was written (or nothing was gathered), -1 otherwise (reason()). Inner runs answer 1.
    int finish();
    // The files written by finish(), in the order first printed to.
    const std::vector<std::string>& files() const { return files_; }
    const std::string& reason() const { return lastFileError(); }

private:
    bool outer_ = false;
    std::vector<std::string> files_;
};

}  // namespace rt::print
