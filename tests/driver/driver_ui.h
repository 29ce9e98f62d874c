// The scripted Ui of a scenario: expected message boxes matched by exact or partial text, with
// or without a title; everything else as the ScriptedUi does it.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "runtime/ui/scripted_ui.h"

namespace drive {

class DriverUi : public rt::ui::ScriptedUi {
public:
    DriverUi();

    struct ExpectedMessage {
        std::optional<std::string> title;
        std::string text;
        bool contains = false;  // `text` is a part of the message
        int answer = 1;
        std::string describe() const;
    };
    void expect(ExpectedMessage m) { expected_.push_back(std::move(m)); }

    // What the Ui reported without stopping the script (an expectation never used, a modal
    // window left open); taken away by the call.
    std::vector<std::string> takeReports();
    // Reports every expectation left unused (and forgets them).
    std::vector<std::string> unused();

    // The message boxes shown so far, in order (matched or not).
    const std::vector<rt::ui::ShownMessage>& shown() const { return shown_; }

    int messageBox(const std::string& title, const std::string& text, rt::ui::Icon icon,
                   rt::ui::Buttons buttons, int defaultButton) override;

    // Print jobs are kept for the checks; with realPrint they also go through the program's
    // print path (with no printer here: the PDF files).
    bool realPrint = false;
    int print(const std::any& document, rt::ui::PrintTarget target, const std::string& file) override;

private:
    std::deque<ExpectedMessage> expected_;
    std::vector<std::string> reports_;
    std::vector<rt::ui::ShownMessage> shown_;
};

}  // namespace drive
