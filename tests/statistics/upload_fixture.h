// A fresh database with the starter data and the agency "A01", for the data check and the
// upload windows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace uploadtest {

struct Populated {
    Populated();
};

class UploadTest : public ::testing::Test, private Populated {
protected:
    UploadTest();
    void exec(const std::string& sql, const rt::db::Params& p = {});
    std::vector<std::string> rows(const std::string& sql);
    void click(rt::ui::Control& c);
    template <class W>
    W& open(const std::string& name, const rt::Value& parm = rt::Value()) {
        rt::ui::runScript([&] { parm.isNull() ? rt::ui::open(name) : rt::ui::openWithParm(name, parm); });
        auto* w = rt::ui::find<W>(name);
        EXPECT_TRUE(w) << name;
        return *w;
    }
    // A record with the first field of each section ("" leaves the section unentered).
    void record(const std::string& number, const rt::Value& kind, const std::string& name,
                const std::string& overview, const std::string& unit, const std::string& project,
                const std::string& ip, bool person);
    // The file's bytes read as GBK.
    std::string gbkFile(const std::string& path);

    vorn::test::AppFolder folder;
    vorn::test::TestUi ui;
};

// Output of a python3 script run with the arguments; "" when python3 or the module is missing.
std::string python(const std::string& script, const std::vector<std::string>& args);
bool havePython(const std::string& module);

}  // namespace uploadtest
