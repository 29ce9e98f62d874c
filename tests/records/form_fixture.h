// Shared pieces of the overview form and tree picker tests: a fresh application folder with
// the whole schema, the scripted Ui, and statements on the shared connection.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace cgkgtest {

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

struct SchemaFirst {
    SchemaFirst() {
        vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
            std::string error;
            t.backend()->begin();
            ASSERT_TRUE(maintenance::createSchema(*t.backend(), error)) << error;
            t.backend()->commit();
        });
    }
};

class DbTest : public ::testing::Test, private SchemaFirst {
protected:
    void exec(const std::string& sql, const rt::db::Params& p = {}) {
        ASSERT_EQ(sqlca().execute(sql, p), 0) << sql << ": " << sqlca().SQLErrText;
    }
    rt::Value value(const std::string& sql, const rt::db::Params& p = {}) {
        rt::Value v;
        sqlca().selectInto(sql, p, {&v});
        return v;
    }
    vorn::test::AppFolder folder;
    vorn::test::TestUi ui;
};

// Runs a user action as a script (posted events run when it returns).
template <class F>
void act(F&& f) {
    rt::ui::runScript(std::forward<F>(f));
}

}  // namespace cgkgtest
