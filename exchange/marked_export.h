// The export of the records marked in the query window: the choice of the rows (the marked rows
// that its expression shows, in the order shown), and their text and dBASE files: the main
// records as text ("vorn.TXT") and as a dBASE table with its memo file ("vorn.dbf", "vorn.dbt"),
// one dBASE file for each child table. The report package of the same choice is written by the
// PackageWriter.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exchange/export_package.h"
#include "exchange/package_members.h"
#include "runtime/db/connection.h"

namespace rt::dw {
class DataWindow;
}
namespace rt::ui {
struct QueryView;
}

namespace exchange {

enum class MarkedChoice {
    Chosen,         // keys holds the chosen records
    NoRecords,      // no row shown, or none marked
    BadExpression,  // the expression text does not parse: the list is left as it was
};

// The marked rows (item_sjdr "1") that the result list shows under the expression text, in the
// order shown; afterwards the list is filtered by the expression text again.
MarkedChoice chooseMarked(rt::ui::QueryView& query, std::vector<RecordKey>& keys);

// The files of the text-and-dBASE export, by the naming of the report package.
struct MarkedFileNames {
    std::string text;                 // "vorn.TXT" / "vorn" + code + ".TXT"
    std::vector<std::string> childs;  // cgwcdw, cgwcr, jdwyhmd, zlqk, hjqk: ".DBF"
    std::string table, memo;          // "vorn.dbf", "vorn.dbt" (the main stem)
};
MarkedFileNames markedFileNames(const PackageNames& naming);

// The data object of the staging table (the columns of vorn, updatable, no retrieval).
std::string stagingObjectYaml();

class MarkedFilesWriter {
public:
    using Progress = std::function<void(const std::string& text)>;
    MarkedFilesWriter(rt::db::Transaction& trans, PackageNames naming, std::string folder);

    void setProgress(Progress p) { progress_ = std::move(p); }
    // Asked once, before any file is put in place or the staging table touched, with the records
    // (registration number and name) whose rows hold characters outside GBK; false stops the
    // export with nothing written (cancelled()).
    void setOutsideGbk(PackageWriter::OutsideGbk ask) { outsideGbk_ = std::move(ask); }
    bool cancelled() const { return cancelled_; }
    // The records read, written and let go together (500 unless set).
    void setPartRecords(std::size_t n) { partRecords_ = n; }
    // Reads the records' full rows by key, writes the files into a private folder, refills the
    // staging table through `staging` (one unit of work), writes the dBASE table from the staged
    // rows and puts every file in place. On failure nothing of this run stays in the folder:
    // false with the reason in error().
    bool write(const std::vector<RecordKey>& keys, rt::dw::DataWindow& staging);

    const std::string& error() const { return error_; }
    // The names put in place, in writing order.
    const std::vector<std::string>& written() const { return written_; }

private:
    bool fail(const std::string& e);
    void report(const std::string& t) const {
        if (progress_) progress_(t);
    }
    rt::db::Transaction& trans_;
    PackageNames naming_;
    std::string folder_;
    std::string error_;
    std::vector<std::string> written_;
    Progress progress_;
    PackageWriter::OutsideGbk outsideGbk_;
    bool cancelled_ = false;
    std::size_t partRecords_ = 500;
};

}  // namespace exchange
