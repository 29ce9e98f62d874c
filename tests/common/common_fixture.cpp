/*
 * Registers a database initializer that creates the schema between begin and commit; a failure
 * records the error and returns before the commit.
 */
#include "tests/common/common_fixture.h"

#include "maintenance/database.h"

namespace commontest {

void useSchema() {
    vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
        std::string error;
        t.backend()->begin();
        ASSERT_TRUE(maintenance::createSchema(*t.backend(), error)) << error;
        t.backend()->commit();
    });
}

}  // namespace commontest
