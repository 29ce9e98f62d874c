// A fresh installation (schema and starter data, the required-field lists among them), the
// data-processing library loaded as the starter loads it, a scripted Ui, and helpers to drive
// the registration window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration/w_glrz.h"
#include "runtime/app.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace regtest {

// Titles and the failure text both pages show.
inline constexpr const char* kInfo = "系统信息";
inline constexpr const char* kAsk = "系统提示信息";
inline constexpr const char* kFailed = "数据存盘失败!";

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

struct Unit {
    std::string code, name;
};
// Stores the subordinate units, numbered from 1.
void storeUnits(const std::vector<Unit>& units);

class RegistrationTest : public vorn::test::AppTest {
protected:
    RegistrationTest() : AppTest({.database = vorn::test::Database::Starter, .dataProcessing = true}) {}

    // A stored registration row.
    static void storeAgency(const std::string& code, const std::string& level) {
        vorn::test::registerAs(code, level, "本单位");
    }
    void storeUnit(int no, const std::string& code, const std::string& name = "单位");
    // An achievement record registered under `dqdm`.
    void storeRecord(const std::string& item4, const std::string& dqdm);

    // Opens w_glrz (with a parameter unless null) and returns it.
    static registration::w_glrz& openWindow(const rt::Value& parm = rt::Value()) {
        return vorn::test::openWindow<registration::w_glrz>("w_glrz", parm);
    }
    // The user selects a page, as a script.
    static void selectPage(registration::w_glrz& w, int index);
};

}  // namespace regtest
