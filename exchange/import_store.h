// The store of a loaded report package: the package's units and experts remapped into the
// installation's unit codes, each record's coded fields converted, its owning unit, patent
// summary and a new registration number given, its child rows re-keyed, rows of no record
// dropped, and everything written. It runs inside the caller's unit of work.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/dw/datawindow.h"

namespace exchange {

// The lists of a loaded package.
struct ImportLists {
    rt::dw::DataWindow* records = nullptr;    // vorn
    rt::dw::DataWindow* units = nullptr;      // cgwcdw
    rt::dw::DataWindow* persons = nullptr;    // cgwcr
    rt::dw::DataWindow* committee = nullptr;  // jdwyhmd
    rt::dw::DataWindow* patents = nullptr;    // zlqk
    rt::dw::DataWindow* awards = nullptr;     // hjqk (may be absent)
    rt::dw::DataWindow* unitTable = nullptr;  // unit (may be absent)
    rt::dw::DataWindow* experts = nullptr;    // expert (may be absent)
};

// How the region code a record is stored under is chosen for a completing unit's package.
enum class RegionRule {
    ByLevel,   // the receiving unit at registered level "1", "." at any other (stored as "." at "2")
    UnitCode,  // the receiving unit's code, whatever the level
};

struct StoreSettings {
    std::string level;          // the registered level
    std::string mode;           // "wcdw" or "cgjg"
    std::string receivingUnit;  // the receiving unit's code (mode "wcdw")
    std::string mergeAgency;    // the agency merged into (mode "cgjg")
    RegionRule regionRule = RegionRule::ByLevel;
    bool patentsLoaded = false;
    bool awardsLoaded = false;
    // What the store does beyond numbering, re-keying and writing.
    bool remapUnits = true;         // the unit phase, at registered level "1"
    bool convertFields = true;      // the coded-field conversion
    bool patentsFromFields = true;  // a patent row from the record's fields when no patents member came
    bool summarise = true;          // the owning unit and the patent summary of each record
    bool dropOrphans = true;        // child rows of no record are left out
    // The progress line; `record` also hears the number of each record before it is handled.
    std::function<void(const std::string&)> progress;
    std::function<void(long)> record;
};

struct StoreOutcome {
    long records = 0;    // records written
    std::string reason;  // why the store failed: the table or list, and the database's text
    // The lists written, whose rows the caller marks saved once its unit of work commits.
    std::vector<rt::dw::DataWindow*> written;
};

// False with the reason; the caller then rolls its unit of work back.
bool storePackage(ImportLists& lists, const StoreSettings& settings, StoreOutcome& outcome);

}  // namespace exchange
