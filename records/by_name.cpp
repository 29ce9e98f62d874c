// The record workspace's functions offered by name to the main library, which does not link
// this one. Call them with exactly these signatures, for example
//   rt::fn::function<bool(const rt::Value&, const rt::Value&, const rt::Value&, const rt::Value&)>(
//       "release_registration_number")(year, kind, dqdm, item_4)
//
//   "note_registration_number"    bool(const rt::Value& year, const rt::Value& kind,
//                                      const rt::Value& dqdm, const rt::Value& item_4)
//   "release_registration_number" bool(same arguments)   run after the record left the combination
//   "next_registration_number"    std::string(const std::string& year, const std::string& dqdm),
//                                 "" when the year has no serial left for the region code
//
// The counter procedures answer false when a statement failed (the reason in sqlca.SQLErrText)
// and never commit: the caller's unit of work does.
#include <functional>
#include <string>

#include "records/counters.h"
#include "runtime/functions.h"

namespace {

using rt::Value;
using rt::fn::FunctionRegistrar;
using CounterFn = bool(const Value&, const Value&, const Value&, const Value&);

const FunctionRegistrar kNote("note_registration_number",
                              std::function<CounterFn>(&records::note_registration_number));
const FunctionRegistrar kRelease("release_registration_number",
                                 std::function<CounterFn>(&records::release_registration_number));
const FunctionRegistrar kNext("next_registration_number",
                              std::function<std::string(const std::string&, const std::string&)>(
                                  [](const std::string& year, const std::string& dqdm) {
                                      return records::next_registration_number(year, dqdm);
                                  }));

}  // namespace
