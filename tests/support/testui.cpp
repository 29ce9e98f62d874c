/*
 * Connects the scripted Ui to gtest and to the application's shared connection. A TestUi takes
 * over the global Ui for its lifetime, and the free functions report database errors as test
 * failures with the SQL and the error text.
 */
#include "tests/support/testui.h"

#include <gtest/gtest.h>

#include "runtime/ui/registry.h"

namespace vorn::test {

TestUi::TestUi() {
    setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    rt::ui::closeAll();
    before_ = rt::ui::setUi(this);
    classes_ = rt::ui::windowClasses();
}

TestUi::~TestUi() {
    // Windows close while this object is still the Ui, and the check for unused expectations comes
    // after, since closing may still use some.
    rt::ui::closeAll();
    verify();
    rt::ui::setUi(before_);
    rt::ui::setWindowClasses(std::move(classes_));
}

void exec(const std::string& sql, const rt::db::Params& p) {
    auto& sqlca = rt::app().sqlca;
    // ASSERT leaves only this function; the calling test goes on.
    ASSERT_NE(sqlca.execute(sql, p), rt::db::kError) << sql << ": " << sqlca.SQLErrText;
}

rt::Value value(const std::string& sql, const rt::db::Params& p) {
    rt::Value v;
    if (rt::app().sqlca.selectInto(sql, p, {&v}) == rt::db::kError)
        ADD_FAILURE() << sql << ": " << rt::app().sqlca.SQLErrText;
    return v;
}

void expectFailureWithReason(const rt::ui::ScriptedUi& ui, const std::string& title,
                             const std::string& failure, const std::string& reason) {
    ASSERT_NE(ui.lastMessage(), nullptr);
    const auto& m = *ui.lastMessage();
    EXPECT_EQ(m.title, title);
    EXPECT_EQ(m.icon, rt::ui::Icon::Exclamation);
    // The extra character is the newline, so the reason is searched for only after it.
    EXPECT_EQ(m.text.substr(0, failure.size() + 1), failure + "\n") << m.text;
    EXPECT_NE(m.text.find(reason, failure.size() + 1), std::string::npos) << m.text;
}

}  // namespace vorn::test
