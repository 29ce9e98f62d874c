// Text and lookup functions of the main library, used by windows of both libraries.
#pragma once

#include <string>

#include "runtime/value.h"

namespace maintenance {

// Null becomes ""; otherwise the text without leading and trailing spaces (tabs stay).
std::string f_ntrim(const rt::Value& text);

// The name stored for one code of the code set named by `key`; "" when none is found, null
// when the stored name is null. Both inputs go to the database as bound parameters.
rt::Value findxxmc(const rt::Value& key, const rt::Value& code);
rt::Value f_findxxmc(const rt::Value& key, const rt::Value& code);

// The names of the members of the code set `key` whose codes occur in `codes` (a plain
// substring search), joined with "、" in the order the code set is read; "" for a null or
// blank list (the database is not touched then).
std::string findname(const rt::Value& key, const rt::Value& codes);

}  // namespace maintenance
