// The single-row lookups on which the rules of the agency registration and of the subordinate
// units rest. Each writes its result over the preset it documents; a query that finds nothing
// leaves the preset. One whose query failed returns nothing (readFailure() says why): the caller
// stops its command with its own failure text.
#pragma once

#include <optional>
#include <string>

#include "runtime/value.h"

namespace rt::dw {
class DataWindow;
}

namespace registration {

// A value read, or nothing when the read failed.
using Read = std::optional<rt::Value>;
// The reason the last read failed.
std::string readFailure();

// The stored agency registration's code and level, each preset "".
struct StoredRegistration {
    rt::Value code{""};
    rt::Value level{""};
};
std::optional<StoredRegistration> storedRegistration();

// A record of the unit with this code, preset "*": anything but "*" means the database holds
// data of the unit. The records carry their registering unit's code in item_dqdm.
Read unitData(const rt::Value& code);

// The number of stored records, preset 0.
Read storedDataCount();

// The registration-date mark of the stored registration, preset null; a value means records
// need their registration date.
Read registrationDateMark();

// True when a stored subordinate unit has `code`, blanks trimmed at both ends on both sides.
// A null code matches nothing.
std::optional<bool> subordinateHasCode(const rt::Value& code);

// The agency's own stored code, preset "".
Read agencyCode();

// The code stored for the subordinate unit numbered `unitNo`, preset "*".
Read storedUnitCode(const rt::Value& unitNo);

// The required-field check of the data-processing library, called by name: "null" when the
// row is complete, else the first empty required column (after its own message).
std::string validate(rt::dw::DataWindow& dw, const std::string& key, long row);

// Three-valued logic for the rules: nullopt is neither true nor false.
using Truth = std::optional<bool>;
Truth equal(const rt::Value& a, const rt::Value& b);
Truth notEqual(const rt::Value& a, const rt::Value& b);
Truth both(Truth a, Truth b);
Truth either(Truth a, Truth b);
inline bool holds(Truth t) { return t.has_value() && *t; }

}  // namespace registration
