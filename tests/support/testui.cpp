#include "tests/support/testui.h"

#include <gtest/gtest.h>

#include "runtime/ui/registry.h"

namespace vorn::test {

TestUi::TestUi() {
    setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    rt::ui::closeAll();
    before_ = rt::ui::setUi(this);
}

TestUi::~TestUi() {
    rt::ui::closeAll();
    verify();
    rt::ui::setUi(before_);
}

}  // namespace vorn::test
