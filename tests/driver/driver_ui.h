// The scripted Ui of a scenario: expected message boxes matched by exact or partial text, with
// or without a title; everything else as the ScriptedUi does it.
#pragma once

#include <deque>
#include <map>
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

    // A window opened while a modal window runs belongs to it, as on the screen: it lies over
    // it. The modal window it was opened over, while both are open; nullptr otherwise.
    const rt::ui::Window* ownerOf(const rt::ui::Window* w) const;
    void showModeless(rt::ui::Window& w) override;
    void runModal(rt::ui::Window& w) override;

private:
    struct Owner {
        const rt::ui::Window* window;
        long serial, ownSerial;
    };
    std::vector<Owner> modal_;  // the modal windows running, innermost last
    std::map<const rt::ui::Window*, Owner> owners_;
    std::deque<ExpectedMessage> expected_;
    std::vector<std::string> reports_;
    std::vector<rt::ui::ShownMessage> shown_;
};

}  // namespace drive
