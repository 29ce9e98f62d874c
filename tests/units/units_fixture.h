// The unit windows on a test database of the agency "A01": helpers that act as the user does
// and read the unit and expert tables.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app.h"
#include "runtime/ui/dwcontrol.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace unitstest {

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

struct SchemaFirst {
    SchemaFirst();
};

class UnitsTest : public ::testing::Test, private SchemaFirst {
protected:
    UnitsTest();
    void exec(const std::string& sql, const rt::db::Params& p = {});
    // The rows of a query, columns joined by "|", null as "~".
    std::vector<std::string> rows(const std::string& sql);
    void unit(const std::string& code, const std::string& name, const std::string& up = "");
    void expert(const std::string& code, int no, const std::string& name);
    // Clicks a row and types into its cell, as two user actions.
    static void type(rt::ui::DataWindowControl& dw, long row, const std::string& column,
                     const std::string& text);
    static void click(rt::ui::Control& c);
    // A statement of `table` fails from now on (a trigger).
    void failWrites(const std::string& table);

    vorn::test::AppFolder folder;
    vorn::test::TestUi ui;
};

}  // namespace unitstest
