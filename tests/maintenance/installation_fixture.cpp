/*
 * Compares the last message of a scripted Ui part by part, so a failing test shows which of title,
 * icon, failure line or reason differs.
 */
#include "tests/maintenance/installation_fixture.h"

namespace maint2 {

void expectFailureWithReason(const rt::ui::ScriptedUi& ui, const std::string& title,
                             const std::string& failure, const std::string& reason) {
    ASSERT_NE(ui.lastMessage(), nullptr);
    const auto& m = *ui.lastMessage();
    EXPECT_EQ(m.title, title);
    EXPECT_EQ(m.icon, rt::ui::Icon::Exclamation);
    EXPECT_EQ(m.text.substr(0, failure.size() + 1), failure + "\n") << m.text;
    // The search starts behind the failure line, so a match inside that line does not count.
    EXPECT_NE(m.text.find(reason, failure.size() + 1), std::string::npos) << m.text;
}

}  // namespace maint2
