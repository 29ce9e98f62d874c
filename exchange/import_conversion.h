// The conversion of a received record's coded fields into the current code sets: single codes
// replaced, code lists rebuilt, the transformation mode derived from the promotion form and the
// incomes, the texts of "other" codes filled in, and some amounts carried over.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace exchange {

// The record's fields by column name; a column that is not there reads as null.
using RecordFields = std::map<std::string, rt::Value>;

struct ConversionContext {
    bool awardsLoaded = false;  // the package carried the awards member
    bool dateFill = false;      // a missing registration date becomes `today`
    rt::Value today;            // a date
    // The name of a code of a column in the code tables ("" when none, null when stored null).
    std::function<rt::Value(const std::string& column, const std::string& code)> codeName;
};

// The columns the conversion reads or writes.
const std::vector<std::string>& conversionColumns();

// Rewrites the fields of one record; only columns it changes are written into `fields`.
void convertCodedFields(RecordFields& fields, const ConversionContext& ctx);

}  // namespace exchange
