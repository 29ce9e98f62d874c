// One unit of work on a connection: statements and DataWindow updates between BEGIN and COMMIT.
#pragma once

#include <string>
#include <vector>

#include "runtime/db/connection.h"

namespace rt::dw {

class DataWindow;

// Each step runs only while every step before it succeeded. The rows of the DataWindows it
// updates stay changed until its COMMIT, so a failed unit can be saved again; a unit not
// committed is rolled back when it ends.
class UnitOfWork {
public:
    explicit UnitOfWork(db::Transaction& trans);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    bool ok() const { return ok_; }
    // Why the unit failed: the database's text, or the one given to fail().
    const std::string& reason() const { return reason_; }

    bool execute(const std::string& sql, const db::Params& params = {});
    bool update(DataWindow& dw);
    // A step of the caller's own: false fails the unit with `why`, else with the connection's
    // error text.
    bool check(bool good, const std::string& why = "");
    bool fail(const std::string& why);
    // COMMIT, then the updated DataWindows' rows are marked saved. False, everything rolled
    // back, when a step or the commit failed.
    bool commit();

private:
    db::Transaction& trans_;
    std::vector<DataWindow*> updated_;
    bool ok_ = true;
    bool done_ = false;
    std::string reason_;
};

}  // namespace rt::dw
