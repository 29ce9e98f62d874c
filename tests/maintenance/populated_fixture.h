// A populated installation with the data-processing library loaded (the counters offered by
// name live there), a scripted Ui, and helpers for records and files.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "maintenance/w_pwinput.h"
#include "runtime/ui/registry.h"
#include "tests/support/db_rows.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace maint3 {

using vorn::test::readFile;
using vorn::test::writeFile;

class MaintTest : public vorn::test::AppTest {
protected:
    MaintTest() : AppTest({.database = vorn::test::Database::Starter, .dataProcessing = true}) {}

    // A record of vorn with one row in each child table and in the export log.
    void addRecord(const std::string& item_4, const std::string& dqdm, const std::string& name = "成果",
                   const std::string& unit = "单位", const std::string& kind = "1");
    // A sub-folder of the test folder, created; no trailing "/".
    std::string dir(const std::string& name) {
        const std::string p = folder.dir(name);
        return p.substr(0, p.size() - 1);
    }
    // The window of a class, opened as the prompt opens it.
    template <class W>
    W& openGuarded(const std::string& className) {
        maintenance::grantOpening(className);
        rt::ui::open(className);
        W* w = rt::ui::find<W>(className);
        if (!w) throw std::runtime_error(className + " did not open");
        return *w;
    }
};

}  // namespace maint3
