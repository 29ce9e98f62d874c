// f_validation offered by name to the main library, which does not link this one.
#include <functional>
#include <string>

#include "common/f_validation.h"
#include "runtime/functions.h"

namespace {
const rt::fn::FunctionRegistrar kF_validation(
    "f_validation",
    std::function<std::string(rt::dw::DataWindow&, const std::string&, long)>(&common::f_validation));
}  // namespace
