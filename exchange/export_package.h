// Writing a report package: the chosen records (each key once, in the order chosen) with their
// child rows, the units they name and the experts of those units, as the eight members, packed
// into the transfer folder. The members are written into a private folder inside the transfer
// folder and packed there under a temporary name; the package of the same name is replaced only
// by a complete new one (commit()), and no loose member file stays behind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/package_members.h"
#include "maintenance/outside_gbk.h"
#include "runtime/db/connection.h"
#include "runtime/placement.h"

namespace exchange {

struct RecordKey {
    std::string item4, dqdm;
    bool operator==(const RecordKey&) const = default;
};

// Each key once, in the order of its first occurrence.
std::vector<RecordKey> uniqueKeys(const std::vector<RecordKey>& keys);

class PackageWriter {
public:
    // Progress texts as the export shows them.
    using Progress = std::function<void(const std::string& text)>;

    PackageWriter(rt::db::Transaction& trans, PackageNames names, std::string folder);
    ~PackageWriter();  // removes what an uncommitted build left
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    void setProgress(Progress p) { progress_ = std::move(p); }
    // Asked once, before any file is written, with the records (registration number and name)
    // and units whose values hold characters outside GBK; false stops the build (cancelled()).
    using OutsideGbk = std::function<bool(const std::vector<std::string>& holders)>;
    void setOutsideGbk(OutsideGbk ask) { outsideGbk_ = std::move(ask); }
    bool cancelled() const { return cancelled_; }

    // Reads the rows and writes and packs the members; false with the reason in error().
    bool build(const std::vector<RecordKey>& keys);
    // Puts the built package in place under its name; an older package of the name is kept
    // aside until keep() or withdraw(). False with the reason (nothing in the folder changed).
    bool commit();
    // The package stays: the older one is gone for good.
    void keep();
    // The package placed by commit() goes and the older one comes back.
    void withdraw();
    // Forgets the built package (the folder keeps an older package of the name).
    void discard();

    const std::string& error() const { return error_; }
    // The package's path in the transfer folder.
    std::string packagePath() const { return folder_ + names_.packageFile(); }
    // Rows written per member, in packing order.
    const std::vector<long>& rowCounts() const { return counts_; }

private:
    bool fail(const std::string& e);
    void report(const std::string& text) const;

    rt::db::Transaction& trans_;
    PackageNames names_;
    std::string folder_;                             // ends in "/"
    std::unique_ptr<rt::files::StagingDir> staged_;  // holds the built package
    std::string built_;                              // the packed archive, staged
    rt::files::Placement placement_;                 // the package in place, the older one kept aside
    std::string error_;
    std::vector<long> counts_;
    Progress progress_;
    OutsideGbk outsideGbk_;
    bool cancelled_ = false;
};

}  // namespace exchange
