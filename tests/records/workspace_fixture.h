// The record workspace opened on a test database: the agency "A01", helpers that act as the
// user does (click, type, answer the year-kind dialog) and a snapshot of the record tables.
#pragma once

#include <string>
#include <vector>

#include "records/w_sjcl.h"
#include "tests/records/records_fixture.h"

namespace recordstest {

class WorkspaceTest : public WindowTest {
protected:
    WorkspaceTest();
    // Opens the workspace (its posted events have run).
    records::w_sjcl& openWorkspace();
    records::w_sjcl& ws() { return *ws_; }
    // Clicks a control as the user does; posted events run afterwards.
    void click(rt::ui::Control& c);
    // Types into an item of the list and leaves it.
    void type(long row, const std::string& column, const std::string& text);
    // cb_add with the year-kind dialog answering a kind (1..3) and a year.
    void add(int kind, const std::string& year);
    // Adds a record of kind and year, names it and saves it.
    void addSaved(int kind, const std::string& year, const std::string& name);
    // The next data-year dialog answers `year`, the next kind dialog kind `kind` (1..3), by OK.
    void answerYear(const std::string& year);
    void answerKind(int kind);
    // Every row of the record tables, for comparing before and after a command.
    std::vector<std::string> snapshot();
    std::string item(long row, const std::string& column);

private:
    records::w_sjcl* ws_ = nullptr;
};

}  // namespace recordstest
