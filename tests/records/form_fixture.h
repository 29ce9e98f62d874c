// The record form and tree picker tests: a fresh application folder with the whole schema and
// the scripted Ui.
#pragma once

#include "tests/support/testui.h"

namespace cgkgtest {

class DbTest : public vorn::test::AppTest {
protected:
    DbTest() : AppTest(vorn::test::Database::Schema) {}
};

using vorn::test::act;

}  // namespace cgkgtest
