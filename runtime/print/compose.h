// Composition of a DataWindow's rows into printed pages, and the DataWindow print.
#pragma once

#include <any>
#include <optional>
#include <string>

#include "runtime/print/document.h"
#include "runtime/ui/ui.h"

namespace rt::dw {
class DataWindow;
struct PrintDef;
}  // namespace rt::dw

namespace rt::print {

struct PrintSettings {
    Orientation orientation = Orientation::Portrait;
    int copies = 1;
    bool collate = true;
    std::string pageRange;     // "" all pages, else "1-3,5"
    int pageRangeInclude = 0;  // 0 all, 1 even, 2 odd pages
    std::string fileName;      // print to file
    std::string printer;       // "" the current printer
    std::string documentName;  // job name; printed as the title of each page when set
    int zoom = 100;
    Margins margins;
    double fontSize = 10.5;
    bool pageNumbersAlways = true;  // false: no page footer on a single page

    // From a data object's print properties (orientation 1 landscape, else portrait; margins
    // in the definition's units, 0 keeps the default).
    static PrintSettings from(const dw::PrintDef& def);
};

// Lays the rows of the primary buffer out on A4 pages: a freeform DataWindow as caption and
// value pairs per row, a grid or tabular one as a table whose heading row starts every page.
// Long texts wrap; each page has the footer "第 n 页 共 m 页". The page range picks pages after
// composition, so the footers keep their numbers.
Document composeDataWindow(const dw::DataWindow& dw, const PrintSettings& settings);

// The number of pages the DataWindow prints with its own settings, every page of it.
int pageCount(const dw::DataWindow& dw);

// The pages a print hook was handed: a Document (by value or pointer) as it is, a DataWindow
// (pointer) composed with its own print settings; nullopt for anything else.
std::optional<Document> documentOf(const std::any& printable);

// The DataWindow's Print: composed with its own print settings and handed to the Ui's print
// hook; with a print file name set it prints to that file. 1 done, -1 failed or cancelled.
int printDataWindow(const dw::DataWindow& dw, ui::PrintTarget target = ui::PrintTarget::Printer);

// A print job as the scripts compose one: PrintOpen, then Print(job, line) and
// PrintDataWindow(job, dw) in any order, each continuing below the last on the same pages,
// and PrintClose, which adds the page footers and hands the document to the Ui's print (the
// default printer). printOpen gives the job's number; the others answer 1, or -1 for a job
// that is not open. printCancel drops a job without printing.
long printOpen(const std::string& jobName = "");
int print(long job, const std::string& line);
int printDataWindow(long job, const dw::DataWindow& dw);
int printClose(long job);
int printCancel(long job);

}  // namespace rt::print
