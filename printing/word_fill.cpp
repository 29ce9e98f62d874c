/*
 * Turns record values into plain strings for the Word form, where a null value or an unregistered
 * lookup function gives an empty string.
 */
#include "printing/word_fill.h"

#include <algorithm>

#include "runtime/functions.h"
#include "runtime/strings.h"

namespace printing::word {

using rt::Value;

std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }

bool isNumberType(const std::string& type) {
    for (const char* p : {"deci", "numb", "inte", "long"})
        if (type.rfind(p, 0) == 0) return true;
    return false;
}

std::string findxxmc(const std::string& key, const std::string& code) {
    // Looked up on the first call only and then kept.
    static const auto f = rt::fn::function<Value(const Value&, const Value&)>("findxxmc");
    return f ? rt::str::trim(text(f(Value(key), Value(code)))) : std::string();
}

std::string findname(const std::string& key, const std::string& codes) {
    static const auto f = rt::fn::function<std::string(const Value&, const Value&)>("findname");
    return f ? f(Value(key), Value(codes)) : std::string();
}

// A null or unreadable date gives "00000000", so the text still has eight characters; 2004-03-15
// gives "20040315".
std::string yyyymmdd(const Value& d) {
    std::string iso = d.toDate() ? d.toDate()->toIso() : std::string("00000000");
    iso.erase(std::remove(iso.begin(), iso.end(), '-'), iso.end());
    return iso;
}

}  // namespace printing::word
