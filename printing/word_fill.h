// What the two roads of the registration form into Word share: value texts, the column
// types that are numbers, the code-name lookups and the date as "yyyymmdd".
#pragma once

#include <string>

#include "runtime/value.h"

namespace printing::word {

// A value's text; "" for null.
std::string text(const rt::Value& v);
// A column type that holds a number (numb..., inte..., deci..., long...).
bool isNumberType(const std::string& type);
// The stored name of one code, trimmed; "" when there is none.
std::string findxxmc(const std::string& key, const std::string& code);
// The names of the codes of a code list, joined with "、".
std::string findname(const std::string& key, const std::string& codes);
// A date as "yyyymmdd".
std::string yyyymmdd(const rt::Value& date);

}  // namespace printing::word
