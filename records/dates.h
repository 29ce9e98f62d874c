// Dates of the section entry forms: a date column (year "." month ["." day]) and its entry
// fields are one value. The typing aid appends the "." while a date is typed.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>

#include "runtime/ui/dwcontrol.h"
#include "runtime/value.h"

namespace records {

// Appends "." to the text being typed into `column` when its length in bytes is one of
// `lengths`, the caret after it; a "." typed right after that one is dropped.
void dateTypingAid(rt::ui::DataWindowControl& dw, const std::string& column,
                   std::initializer_list<std::size_t> lengths);

// A typed date in the stored form: "yyyy", "yyyy.mm" or, with `withDay`, "yyyy.mm.dd"; nullopt
// for a text that is no date. A trailing "." ("1965.") ends the text: the year alone.
std::optional<std::string> typedDate(std::string text, bool withDay);

// The parts of a stored date text, each null when absent.
std::array<rt::Value, 3> dateParts(const rt::Value& stored);

// The stored date of year, month and day fields: "" when the year is blank; a null month or
// day is "01", a short one gets its leading "0"; nullopt when the joined text is no date.
std::optional<std::string> joinedDate(const rt::Value& year, const rt::Value& month, const rt::Value& day);

// Year and month only: "" without a year, the month "01" when null; nullopt for no month 1..12.
std::optional<std::string> joinedYearMonth(const rt::Value& year, const rt::Value& month);

// Writes the parts of `stored` into the three (or two) part columns of `row`.
void setDateParts(rt::dw::DataWindow& dw, long row, const rt::Value& stored,
                  std::initializer_list<const char*> columns);

// itemchanged of a date column: the typed text in the stored form goes into the column and its
// parts (answer 2); an empty text empties them (2); a text that is no date is refused with
// "非法日期！" (1).
int dateTyped(rt::dw::DataWindow& dw, long row, const std::string& column, const std::string& text,
              std::initializer_list<const char*> parts);

}  // namespace records
