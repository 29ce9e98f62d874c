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
    bool pageNumbersAlways = true;    // false: no page footer on a single page
    int formPage = 0, formPages = 0;  // the page of a paged form printed, of its count (0: none)

    // From a data object's print properties (orientation 1 landscape, else portrait; margins
    // in the definition's units, 0 keeps the default).
    static PrintSettings from(const dw::PrintDef& def);
};

// Lays the rows of the primary buffer out on A4 pages: a freeform DataWindow as caption and
// value pairs per row, a grid or tabular one as a table whose heading row starts every page.
// Long texts wrap; each page has the footer "第n页 共m页" (the page of a paged form: "第p页
// 共n页" on its first sheet, "第p页（续k） 共n页" on the k-th after it). The page range picks pages
// after composition, so the footers keep their numbers.
Document composeDataWindow(const dw::DataWindow& dw, const PrintSettings& settings);

// The number of pages the DataWindow prints with its own settings, every page of it.
int pageCount(const dw::DataWindow& dw);

// The pages a print hook was handed: a Document (by value or pointer) as it is, a DataWindow
// (pointer) composed with its own print settings, a PageStream (std::shared_ptr<const
// PageStream> or pointer) made whole; nullopt for anything else.
std::optional<Document> documentOf(const std::any& printable);
// The same pages as a stream, made one at a time as they are printed (a DataWindow's composed
// each time the stream runs).
std::optional<PageStream> pagesOf(const std::any& printable);

// The sheets print preview shows: every page the DataWindow prints with its own settings, the
// page range aside (it picks what is printed, not what is shown).
Document previewDocument(const dw::DataWindow& dw);

// How long a print runs before it shows the page being made (half a second; a test sets 0). While the
// progress shows, the windows are painted.
void setPrintProgressDelay(int ms);

// The DataWindow's Print: composed with its own print settings and handed to the Ui's print
// hook; with a print file name set it prints to that file. 1 done, -1 failed or cancelled.
int printDataWindow(const dw::DataWindow& dw, ui::PrintTarget target = ui::PrintTarget::Printer);

// A print job as the scripts compose one: PrintOpen, then Print(job, line) and
// PrintDataWindow(job, dw) in any order, each continuing below the last on the same pages,
// and PrintClose, which lays the job out, adds the page footers and hands the pages to the
// Ui's print (the default printer) as a PageStream, page by page, whatever their number; a
// DataWindow printed into a job is read when the job closes. printOpen gives the job's number;
// the others answer 1, or -1 for a job that is not open. printCancel drops a job without
// printing. A print of the DataWindow and PrintClose show the page being made while they
// run longer than half a second.
long printOpen(const std::string& jobName = "");
int print(long job, const std::string& line);
int printDataWindow(long job, const dw::DataWindow& dw);
int printClose(long job);
int printCancel(long job);

}  // namespace rt::print
