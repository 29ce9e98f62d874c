// The registration's functions offered by name to the data-processing library, which does not
// link this one. Call them with exactly these signatures:
//
//   "agency_code"   std::string()   the registered agency's own code, "" when none is stored
#include <functional>
#include <optional>
#include <string>

#include "registration/lookups.h"
#include "runtime/functions.h"

namespace {

const rt::fn::FunctionRegistrar kAgencyCode("agency_code", std::function<std::optional<std::string>()>([] {
                                                const registration::Read code = registration::agencyCode();
                                                if (!code) return std::optional<std::string>();
                                                return std::optional<std::string>(
                                                    code->isNull() ? std::string() : code->toString());
                                            }));

}  // namespace
