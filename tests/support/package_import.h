// The package import windows as a person drives them: cb_1 picks the package through the file
// dialog and unpacks it beside itself, cb_dr asks on "系统提示信息" before it imports, and the
// outcome comes on "提示信息" with an exclamation.
#pragma once

#include <optional>
#include <string>

#include "tests/support/testui.h"

namespace vorn::test {

// Picks `path` through the file dialog (nullopt: the dialog cancelled).
template <class W>
void choosePackage(rt::ui::ScriptedUi& ui, W& w, const std::optional<std::string>& path) {
    ui.expectFileOpen(path);
    click(w.cb_1);
}

// Imports, answering `question` with OK. Then `outcome` is shown; with a `reason` the outcome is
// the failure text and the reason follows on its next line; without an outcome nothing is shown.
template <class W>
void importConfirmed(rt::ui::ScriptedUi& ui, W& w, const std::string& question, const char* outcome,
                     const char* reason = nullptr) {
    ui.expectMessage("系统提示信息", question, 1, rt::ui::Icon::Exclamation, rt::ui::Buttons::OkCancel);
    if (outcome && !reason) ui.expectMessage("提示信息", outcome, 1, rt::ui::Icon::Exclamation);
    if (reason) ui.expectAnyMessage();
    click(w.cb_dr);
    if (reason) expectFailureWithReason(ui, "提示信息", outcome, reason);
}

}  // namespace vorn::test
