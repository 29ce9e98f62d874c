// Built by the test run with the system's flags: a read whose result is dropped must not build;
// with VORN_LOOKED (the result looked at, or handed to the report) it must.
#include "runtime/db/connection.h"

void readOne(rt::db::Transaction& t, rt::Value& v) {
#ifdef VORN_LOOKED
    if (t.selectInto("SELECT 1", {&v}) != rt::db::kOk) return;
    t.selectInto("SELECT 1", {&v}).orSay();
    if (auto rows = t.open("SELECT 1")) rows->columnCount();
#else
    t.selectInto("SELECT 1", {&v});
#endif
}
