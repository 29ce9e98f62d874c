// The unit windows on a test database of the agency "A01": helpers that act as the user does
// and read the unit and expert tables.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/dwcontrol.h"
#include "tests/support/testui.h"

namespace unitstest {

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

class UnitsTest : public vorn::test::AppTest {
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
};

}  // namespace unitstest
