// A fresh installation (schema and starter data, the required-field lists among them), the
// data-processing library loaded as the starter loads it, a scripted Ui, and helpers to drive
// the registration window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration/w_glrz.h"
#include "runtime/app.h"
#include "runtime/db/connection.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace regtest {

// Titles and the failure text both pages show.
inline constexpr const char* kInfo = "系统信息";
inline constexpr const char* kAsk = "系统提示信息";
inline constexpr const char* kFailed = "数据存盘失败!";

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

// Loads libvorn11_sjcl.so from the test program's folder (its functions register by name).
void loadSjcl();

struct Populated {
    Populated();
};

class RegistrationTest : public ::testing::Test, private Populated {
protected:
    vorn::test::AppFolder folder;
    vorn::test::TestUi ui;

    void exec(const std::string& sql, const rt::db::Params& p = {}) {
        ASSERT_NE(sqlca().execute(sql, p), rt::db::kError) << sql << ": " << sqlca().SQLErrText;
    }
    // Rows of a query as tab-joined lines, nulls as "<null>".
    std::vector<std::string> rows(const std::string& sql);
    // A stored registration row.
    void storeAgency(const std::string& code, const std::string& level);
    void storeUnit(int no, const std::string& code, const std::string& name = "单位");
    // An achievement record registered under `dqdm`.
    void storeRecord(const std::string& item4, const std::string& dqdm);

    // Opens w_glrz (with a parameter unless null) and returns it.
    registration::w_glrz& openWindow(const rt::Value& parm = rt::Value());
    // The user clicks a button / selects a page, as a script.
    static void click(rt::ui::Control& c);
    static void selectPage(registration::w_glrz& w, int index);
};

}  // namespace regtest
