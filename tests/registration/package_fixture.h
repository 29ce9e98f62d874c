// Installations with their own folder and database (several may live in one test; the shared
// connection is on the one made or entered last), a scripted Ui, and package helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace reg2 {

using vorn::test::exists;
using vorn::test::gbkLines;
using vorn::test::Installation;
using vorn::test::readFile;
using vorn::test::unzipNames;
using vorn::test::writeFile;
using vorn::test::writeZip;

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

struct Unit {
    std::string code, name;
};

class PackageTest : public ::testing::Test {
public:
    static void exec(const std::string& sql, const rt::db::Params& p = {}) { vorn::test::exec(sql, p); }
    // Rows of a query as tab-joined lines, nulls as "<null>".
    static std::vector<std::string> rows(const std::string& sql) { return vorn::test::queryRows(sql); }
    // The whole registration: the agency rows, then "--", then the units.
    static std::vector<std::string> registration();
    static void storeAgency(const std::string& code, const std::string& name);
    static void storeUnits(const std::vector<Unit>& units);

    // Opens a window of class W by name.
    template <class W>
    static W& openWindow(const char* name) {
        return vorn::test::openWindow<W>(name);
    }
    static void click(rt::ui::Control& c) { vorn::test::click(c); }

protected:
    vorn::test::TestUi ui;
};

}  // namespace reg2
