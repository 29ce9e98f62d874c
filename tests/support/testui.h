// The scripted Ui of a test: installed while it lives, its failures are test failures.
#pragma once

#include <gtest/gtest.h>

#include "runtime/ui/scripted_ui.h"
#include "tests/support/appfolder.h"

namespace vorn::test {

// Installs itself as the Ui; at the end closes every window, fails the test for any
// expectation left unused and puts the former Ui back.
class TestUi : public rt::ui::ScriptedUi {
public:
    TestUi();
    ~TestUi() override;

private:
    rt::ui::Ui* before_;
};

// A test with a fresh application folder and a scripted Ui.
class WindowTest : public ::testing::Test {
protected:
    AppFolder folder;
    TestUi ui;
};

}  // namespace vorn::test
