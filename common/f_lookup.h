// Small conversion, lookup and text functions of the data-processing library.
#pragma once

#include <string>
#include <vector>

#include "runtime/value.h"

namespace rt::dw {
class DataWindow;
}

namespace common {

// A text whose whole-number value is below 10 becomes "0" followed by that number ("5" and
// "05" give "05"; "", "0" and a text that is no number give "00"; "-3" gives "0-3"); other
// texts stay as they are. Null stays null.
rt::Value date_s(const rt::Value& text);

// 0 for a null value, the value otherwise.
long f_rnullwith0(const rt::Value& value);

// The selected rows of a DataWindow in ascending order, stored from rows[0] on (entries
// beyond the answer keep what they held); answers their number.
int f_return_selected(const rt::dw::DataWindow& dw, std::vector<long>& rows);

// Names of one code: the supervising ministry, the region ("" when the code is unknown).
rt::Value findlsbwmc(const rt::Value& code);
// A region is found by its code as stored or, for the three-digit code a first unit holds, by
// the province's six-digit code ("320" is "320000").
rt::Value findprovincename(const rt::Value& code);
// The same region's name into `name`, which is left as it was when none is found.
void selectProvinceName(const rt::Value& code, rt::Value& name);
// The subject class as code + "-" + name; an unknown code gives the code and "-"; a null
// code gives null.
rt::Value findxkflmc(const rt::Value& code);

// Cuts the source, with the separator appended, at each separator: pieces[0] onwards get the
// pieces (entries beyond keep what they held); answers their number. A separator at the end
// yields an empty last piece. A null source or separator, or an empty separator, gives 0 and
// leaves the array alone.
int split(const rt::Value& source, const rt::Value& separator, std::vector<std::string>& pieces);

}  // namespace common
