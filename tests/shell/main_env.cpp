// Every test starts with the shell's own windows registered.
#include <gtest/gtest.h>

#include "tests/shell/shell_fixture.h"

namespace {
const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new shelltest::StandInGuard);
    return true;
}();
}  // namespace
