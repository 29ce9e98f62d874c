/*
 * Runs a chain of database steps as one transaction, in which the first failure stops the steps
 * after it. They share ok_, which fail() clears while keeping the first reason, and commit() or
 * the destructor ends the transaction.
 */
#include "runtime/dw/unit_of_work.h"

#include "runtime/dw/datawindow.h"

namespace rt::dw {

UnitOfWork::UnitOfWork(db::Transaction& trans) : trans_(trans) {
    if (trans_.begin() == db::kError) fail(trans_.SQLErrText);
}

UnitOfWork::~UnitOfWork() {
    if (!done_) trans_.rollback();
}

bool UnitOfWork::fail(const std::string& why) {
    if (ok_) reason_ = why;
    ok_ = false;
    return false;
}

bool UnitOfWork::check(bool good, const std::string& why) {
    if (!ok_) return false;
    return good || fail(why.empty() ? trans_.SQLErrText : why);
}

bool UnitOfWork::execute(const std::string& sql, const db::Params& params) {
    return ok_ && check(trans_.execute(sql, params) != db::kError);
}

bool UnitOfWork::update(DataWindow& dw) {
    if (!ok_) return false;
    if (dw.update(true, false) != 1) return fail(dw.lastError().empty() ? trans_.SQLErrText : dw.lastError());
    updated_.push_back(&dw);
    return true;
}

bool UnitOfWork::commit() {
    if (done_) return ok_;
    done_ = true;
    if (ok_ && trans_.commit() == db::kError) fail(trans_.SQLErrText);
    if (!ok_) {
        trans_.rollback();
        return false;
    }
    // Runs only after a successful COMMIT. updated_ holds bare pointers, so each DataWindow passed
    // to update() must still exist here.
    for (DataWindow* dw : updated_) dw->resetUpdate();
    return true;
}

}  // namespace rt::dw
