// The required-field check every entry form runs before it writes a row.
#pragma once

#include <string>

namespace rt::dw {
class DataWindow;
}

namespace common {

inline constexpr const char* kNothingMissing = "null";

// Tests the required fields listed for `key` (table vorn_bitian, in the order of its xh) on
// `row` of `dw`, after accepting the pending edit. At the first empty field it shows
// caption + "为必填项，不得为空！" and answers the field's column name (trimmed); otherwise it
// answers the text "null" (also for row 0, an empty DataWindow, or a key without fields).
// "yy", "mm" and "dd" are read as numbers (0 is filled); other columns as text (null or only
// blanks is empty). A listed column the DataWindow lacks counts as empty. When the list could not
// be read it says so and answers "" (nothing is written).
std::string f_validation(rt::dw::DataWindow& dw, const std::string& key, long row);

}  // namespace common
