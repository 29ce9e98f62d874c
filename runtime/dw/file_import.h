// A text file imported into a DataWindow a part at a time, read as importFile reads it whole:
// its form (UTF-8 or GBK) is told once from all of its lines, its lines numbered through.
#pragma once

#include <memory>
#include <string>

#include "runtime/files.h"

namespace rt::dw {

class DataWindow;
class FileLines;

class FileImport {
public:
    explicit FileImport(std::string path);
    ~FileImport();
    FileImport(const FileImport&) = delete;
    FileImport& operator=(const FileImport&) = delete;

    // Appends the rows of the next lines, at most maxRows (all when negative): the rows appended,
    // 0 at the end once rows were read, or importFile's codes (-2 no rows in the file, -4, -5,
    // -7) with the reason in dw.lastError(). A refused line refuses its part; the parts before
    // stay in dw.
    long next(DataWindow& dw, long maxRows);

private:
    bool open(DataWindow& dw, long& code);
    std::string path_;
    files::FileHandle fd_;
    std::unique_ptr<FileLines> lines_;
    bool opened_ = false;
    long failed_ = 0;  // the code of a failure, kept for the calls after it
    long lineNo_ = 0, rows_ = 0;
};

}  // namespace rt::dw
