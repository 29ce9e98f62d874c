// A fresh application folder with the whole schema, records of a data year and the query
// window opened on them; the scripted Ui can press the cancel button at a chosen yield.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "query/w_query.h"
#include "runtime/app.h"
#include "tests/support/testui.h"

namespace querytest {

// The scripted Ui with a hook that runs at every yield (between fetched rows).
class HookUi : public vorn::test::TestUi {
public:
    std::function<void(int count)> onYield;
    void yield() override {
        ScriptedUi::yield();
        if (onYield) onYield(yieldCount());
    }
};

class QueryTest : public vorn::test::FolderTest {
protected:
    QueryTest();
    // Every row of a query as texts joined by "|" (null as "~").
    std::vector<std::string> rows(const std::string& sql, const rt::db::Params& p = {});
    std::string value(const std::string& sql, const rt::db::Params& p = {});
    // A record of vorn with one row in each child table.
    void record(const std::string& item_4, const std::string& kind, const std::string& name,
                const std::string& dqdm = "310");
    // Twelve records of 2003: kinds 1, 2 and 3 in turn.
    void twelveRecords();
    // Opens w_query at the registered level; the window, opened and shown.
    query::w_query& openQuery(const char* level = "1");
    // Chooses the years in the pickers (as the user does) and retrieves.
    void retrieve(const std::string& start, const std::string& end);
    // Chooses a builder column by its name, then an operator, and types a value.
    void condition(const std::string& column, const std::string& op, const std::string& value);
    query::w_query& w() { return *w_; }

    HookUi ui;

private:
    query::w_query* w_ = nullptr;
};

}  // namespace querytest
