// The steps of a report-package import that the import windows share: the package name rules,
// unpacking into a private folder, loading the members into lists, removing and re-keying the
// rows of one record in a list, the count line, and the stored copies of a record.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/dw/datawindow.h"
#include "runtime/placement.h"
#include "runtime/value.h"

namespace exchange {

// ---- package choice
struct PackageKind {
    std::string mode;  // "wcdw": a completing unit's package; "cgjg": an agency's coded package
    std::string code;  // the package code of a "cgjg" package, as written in the name
};
// "cgsbqy.zip"/".arj" in any letter case gives "wcdw"; "cgsb" + three characters + any one
// character + "zip"/"arj" (11 bytes) gives "cgjg" with the code; any other name nothing.
std::optional<PackageKind> reportPackageKind(const std::string& fileName);

// ---- unpacking
// Hears the member being unpacked, the bytes written and its size (0 when not known).
using UnpackProgress = std::function<void(const std::string& member, long long done, long long size)>;
// The members of an archive taken out into a folder of the import's own, removed with it.
class Unpacked {
public:
    const std::string& folder() const { return folder_; }
    // The member's file in the folder ("" when the package did not hold it).
    std::string file(const std::string& memberName) const;
    // Removes one member's file.
    void remove(const std::string& memberName) const;

private:
    friend std::unique_ptr<Unpacked> unpackMembers(const std::string&, const std::vector<std::string>&,
                                                   std::string&, const UnpackProgress&);
    std::unique_ptr<rt::files::StagingDir> dir_;
    std::string folder_;
};
// Takes only the members named (letter case ignored) out of the zip or ARJ archive into a fresh
// private folder; no other entry is read, and nothing outside that folder is written. A member
// name that is absolute or has "..", a member named twice, or a member that unpacks to more
// than the limit refuses the archive. nullptr with the reason in `error` when refused.
std::unique_ptr<Unpacked> unpackMembers(const std::string& archivePath,
                                        const std::vector<std::string>& members, std::string& error,
                                        const UnpackProgress& progress = {});

// ---- loading
// Imports a member's file into `dw` (emptied first): the rows imported, -2 for an empty file,
// another negative code when it cannot be read, with the reason (member and line) in `reason`.
long importMember(rt::dw::DataWindow& dw, const std::string& file, const std::string& memberName,
                  std::string& reason);

// "总共导入：5   其中：应用成果：2基础理论：1软科学：2" of the records' kinds (item_cglb).
std::string kindCountLine(const rt::dw::DataWindow& records);

// ---- the rows of one record key (item_4, item_dqdm) in a list; a null never matches
// The key's column numbers in a list, resolved once.
struct KeyColumns {
    explicit KeyColumns(const rt::dw::DataWindow& dw);
    int item4 = 0, dqdm = 0;
};
bool rowHasKey(const rt::dw::DataWindow& dw, long row, const rt::Value& item4, const rt::Value& dqdm);
bool rowHasKey(const rt::dw::DataWindow& dw, const KeyColumns& key, long row, const rt::Value& item4,
               const rt::Value& dqdm);
// A set of record keys; a key with a null part is never held.
class RecordKeys {
public:
    void add(const rt::Value& item4, const rt::Value& dqdm);
    bool has(const rt::Value& item4, const rt::Value& dqdm) const;
    bool empty() const { return keys_.empty(); }

private:
    struct Hash {
        size_t operator()(const std::pair<std::string, std::string>& k) const;
    };
    std::unordered_set<std::pair<std::string, std::string>, Hash> keys_;
};
// Removes every row of the key; `progress` hears the row reached.
void deleteKeyRows(rt::dw::DataWindow& dw, const rt::Value& item4, const rt::Value& dqdm,
                   const std::function<void(long)>& progress = {});
// Removes every row of any of the keys in one pass over the list; `progress` hears the row
// reached.
void deleteKeyRows(rt::dw::DataWindow& dw, const RecordKeys& keys,
                   const std::function<void(long)>& progress = {});
// From `start`, gives the new key to the first run of consecutive rows of the old key; the row
// after the run, or `start` when no row from there on has the old key.
long setRecordKey(rt::dw::DataWindow& dw, const rt::Value& oldItem4, const rt::Value& oldDqdm,
                  const std::string& newItem4, const std::string& newDqdm, long start);
long setRecordKey(rt::dw::DataWindow& dw, const KeyColumns& key, const rt::Value& oldItem4,
                  const rt::Value& oldDqdm, const std::string& newItem4, const std::string& newDqdm,
                  long start);

// ---- stored records with an achievement name and first completing unit (both trimmed)
struct StoredRecord {
    rt::Value item_4, item_dqdm, item_cglb;
};
// Stored records, or nothing when they could not be read (the reason in SQLErrText).
using StoredRecords = std::optional<std::vector<StoredRecord>>;
// The stored records whose trimmed name and unit equal the given ones; none when either is null.
StoredRecords storedCopies(const rt::Value& name, const rt::Value& unit);
// The trimmed names, each with its trimmed first completing unit, of the stored records that
// bear one of `names` (trimmed), read in one statement of the list: a name, or a name and unit,
// that is not held has no stored record. When the read fails, every name counts as held (the
// reason in SQLErrText). With `records`, the records themselves too.
class StoredNames {
public:
    explicit StoredNames(const std::vector<std::string>& names, bool records = false);
    bool held(const std::string& name) const { return failed_ || names_.count(name) > 0; }
    bool held(const std::string& name, const std::string& unit) const {
        return failed_ || pairs_.count({name, unit}) > 0;
    }
    // Whether `held` is the answer itself, not only a name to look up.
    bool read() const { return !failed_; }
    // Of the records read, in the order of their keys: those whose trimmed name and unit equal
    // the given ones (as storedCopies); those whose trimmed name equals the given one and whose
    // number starts with the data year, of any region and kind. None when either is null.
    std::vector<StoredRecord> copies(const rt::Value& name, const rt::Value& unit) const;
    std::vector<StoredRecord> namesakes(const rt::Value& name, const rt::Value& year) const;

private:
    struct Named {
        std::string unit;  // trimmed; held() with a null unit
        bool unitNull = false;
        StoredRecord record;
    };
    bool failed_ = false;
    std::set<std::string> names_;
    std::set<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, std::vector<Named>> records_;  // by trimmed name, in key order
};
// Deletes stored records with their child rows and export-log rows, one statement a table and
// region, then steps each one's number counter back in their order, inside the caller's unit of
// work. False with the reason when a statement failed.
bool deleteStoredRecords(const std::vector<StoredRecord>& records, std::string& reason);

}  // namespace exchange
