// The region lookup offered by name to the main library, which does not link this one:
//
//   "select_province_name"   void(const rt::Value& code, rt::Value& name)
#include <functional>

#include "common/f_lookup.h"
#include "runtime/functions.h"

namespace {
const rt::fn::FunctionRegistrar kSelectProvinceName(
    "select_province_name", std::function<void(const rt::Value&, rt::Value&)>(&common::selectProvinceName));
}  // namespace
