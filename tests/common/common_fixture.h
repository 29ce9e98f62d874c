// Shared pieces of the common tests: a fresh application folder with the whole schema, the
// scripted Ui, and a stand-in for the record workspace that the dialogs read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/app.h"
#include "runtime/db/connection.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace commontest {

// Every AppFolder of these tests gets the schema (no starter rows).
void useSchema();

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

struct SchemaFirst {
    SchemaFirst() { useSchema(); }
};

class DbTest : public ::testing::Test, private SchemaFirst {
protected:
    void exec(const std::string& sql, const rt::db::Params& p = {}) {
        ASSERT_EQ(sqlca().execute(sql, p), 0) << sql << ": " << sqlca().SQLErrText;
    }
    long count(const std::string& sql) {
        rt::Value n;
        sqlca().selectInto(sql, {&n});
        return static_cast<long>(n.toInteger());
    }
    vorn::test::AppFolder folder;
};

class DialogTest : public DbTest {
protected:
    vorn::test::TestUi ui;
};

// Runs a user action as a script (posted events run when it returns).
template <class F>
void act(F&& f) {
    rt::ui::runScript(std::forward<F>(f));
}

}  // namespace commontest
