/*
 * Answers message boxes from a queue the scenario fills in advance, and tracks which modal window
 * a modeless one was opened over. A box takes the front expectation; a mismatch throws
 * ScriptFailure, and with the queue empty the base class decides. runModal keeps a stack whose top
 * showModeless records as the owner. Failures told to the handler gather in reports_ until
 * takeReports or unused empties it.
 */
#include "tests/driver/driver_ui.h"

#include "gui/print.h"
#include "runtime/ui/registry.h"

namespace drive {

using rt::ui::ScriptFailure;
using rt::ui::ShownMessage;

DriverUi::DriverUi() {
    setFailureHandler([this](const std::string& what) { reports_.push_back(what); });
}

void DriverUi::showModeless(rt::ui::Window& w) {
    // Serials are kept beside the pointers, so that ownerOf does not take a new window at a reused
    // address for the old one.
    if (!modal_.empty()) owners_[&w] = Owner{modal_.back().window, modal_.back().serial, w.serial()};
    ScriptedUi::showModeless(w);
}

void DriverUi::runModal(rt::ui::Window& w) {
    // Pushed before the run, so that windows opened meanwhile find this one on top; popped on a
    // throw too, else later windows would get an owner that no longer runs.
    modal_.push_back(Owner{&w, w.serial(), w.serial()});
    try {
        ScriptedUi::runModal(w);
    } catch (...) {
        modal_.pop_back();
        throw;
    }
    modal_.pop_back();
}

const rt::ui::Window* DriverUi::ownerOf(const rt::ui::Window* w) const {
    auto it = owners_.find(w);
    if (it == owners_.end() || !rt::ui::isValid(w) || w->serial() != it->second.ownSerial) return nullptr;
    const Owner& o = it->second;
    return rt::ui::isValid(o.window) && o.window->isOpen() && o.window->serial() == o.serial ? o.window
                                                                                             : nullptr;
}

std::string DriverUi::ExpectedMessage::describe() const {
    std::string s = title ? "\"" + *title + "\": " : std::string();
    return s + (contains ? "a text containing \"" : "\"") + text + "\"";
}

std::vector<std::string> DriverUi::takeReports() {
    std::vector<std::string> out;
    out.swap(reports_);
    return out;
}

std::vector<std::string> DriverUi::unused() {
    std::vector<std::string> out;
    for (auto& e : expected_) out.push_back("the expected message box " + e.describe() + " never came");
    expected_.clear();
    verify();  // the base reports its modal windows and dialogs through the failure handler
    for (auto& r : takeReports()) out.push_back(r);
    return out;
}

int DriverUi::messageBox(const std::string& title, const std::string& text, rt::ui::Icon icon,
                         rt::ui::Buttons buttons, int defaultButton) {
    ShownMessage m{title, text, icon, buttons, defaultButton, 0};
    if (expected_.empty()) {
        shown_.push_back(m);
        // Allowed ones are answered there; anything else fails the script.
        return ScriptedUi::messageBox(title, text, icon, buttons, defaultButton);
    }
    ExpectedMessage e = expected_.front();
    // Used up before it is compared, so a box that does not match still costs its expectation.
    expected_.pop_front();
    bool textMatches = e.contains ? text.find(e.text) != std::string::npos : text == e.text;
    if (!textMatches || (e.title && *e.title != title)) {
        shown_.push_back(m);
        throw ScriptFailure("message box " + m.describe() + " where " + e.describe() + " was expected");
    }
    // Answers count from 1: with two buttons, 1 and 2 pass, 0 and 3 fail.
    if (e.answer < 1 || e.answer > rt::ui::buttonCount(buttons)) {
        shown_.push_back(m);
        throw ScriptFailure("answer " + std::to_string(e.answer) + " is not a button of " + m.describe());
    }
    m.answer = e.answer;
    shown_.push_back(m);
    return m.answer;
}

int DriverUi::print(const std::any& document, rt::ui::PrintTarget target, const std::string& file) {
    // The base gets the job in both cases, so the checks find it even when it is also printed.
    const int kept = ScriptedUi::print(document, target, file);
    return realPrint ? gui::printDocument(document, target, file) : kept;
}

}  // namespace drive
