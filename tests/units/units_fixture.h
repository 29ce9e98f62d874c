// The unit windows on a test database of the agency "A01": helpers that act as the user does
// and read the unit and expert tables.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "tests/support/testui.h"

namespace unitstest {

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

class UnitsTest : public vorn::test::AppTest {
public:
    // The first-level units A010001000 (with the second-level A010001010) and A010002000, one
    // expert each, as the one-window units maintenance meets them.
    void twoUnitsWithExperts();
    // The window `cls` opened by its class name.
    template <class W>
    static W& openAs(const char* cls) {
        auto* w = dynamic_cast<W*>(rt::ui::open(cls));
        EXPECT_NE(w, nullptr);
        return *w;
    }

protected:
    UnitsTest();
    // The rows of a query, columns joined by "|", null as "~".
    static std::vector<std::string> rows(const std::string& sql);
    void unit(const std::string& code, const std::string& name, const std::string& up = "");
    void expert(const std::string& code, int no, const std::string& name);
    // Clicks a row and types into its cell, as two user actions.
    static void type(rt::ui::DataWindowControl& dw, long row, const std::string& column,
                     const std::string& text);
    // A click outside any script.
    static void click(rt::ui::Control& c) { c.userClick(); }
    // A statement of `table` fails from now on (a trigger).
    void failWrites(const std::string& table);
    // The next classification picker answers `code` (nullopt: cancelled); its title into `title`.
    void answerPicker(std::optional<std::string> code, std::string* title = nullptr);
    // The focus enters `column` of row 1, as a click or Tab puts it there.
    static void enter(rt::ui::DataWindowControl& dw, const std::string& column) {
        dw.userSetCurrent(1, dw.columnNumber(column));
    }
};

}  // namespace unitstest
