// Source files read as the compiler sees them, for the tests that keep house rules in the code.
#pragma once

#include <string>

namespace vorn::test {

// The source without its comments and the contents of its literals, lines kept where they were.
std::string codeOnly(const std::string& src);

}  // namespace vorn::test
