// The common dialog tests: a fresh application folder with the whole schema, the scripted Ui,
// and a stand-in for the record workspace that the dialogs read (standin_sjcl.h).
#pragma once

#include <string>

#include "tests/support/testui.h"

namespace commontest {

using vorn::test::act;

inline rt::db::Transaction& sqlca() { return rt::app().sqlca; }

class DbTest : public vorn::test::FolderTest {
protected:
    DbTest() : FolderTest(vorn::test::Database::Schema) {}
    static long count(const std::string& sql) { return static_cast<long>(value(sql).toInteger()); }
};

class DialogTest : public DbTest {
protected:
    vorn::test::TestUi ui;
};

}  // namespace commontest
