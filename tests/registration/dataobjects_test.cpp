// The registration's data objects read and write the schema's tables with the schema's types.
#include <gtest/gtest.h>

#include "maintenance/schema.h"
#include "runtime/app.h"
#include "runtime/dw/dataobject.h"

namespace {

TEST(RegistrationDataObjects, ColumnsMatchTheSchema) {
    if (rt::app().dataDir.empty()) rt::app().dataDir = rt::defaultDataDir();
    struct Case {
        const char* object;
        const char* table;
    } cases[] = {{"d_userid", "gljg"}, {"d_userlist", "xsjg"}, {"d_userlist_excel", "xsjg"}};
    for (const auto& c : cases) {
        auto def = rt::dw::findDataObject(c.object);
        ASSERT_TRUE(def) << c.object;
        const auto* table = maintenance::findTable(c.table);
        ASSERT_NE(table, nullptr);
        for (const auto& col : def->columns) {
            const auto* sc = table->column(col.name);
            ASSERT_NE(sc, nullptr) << c.object << "." << col.name;
            EXPECT_EQ(col.type.text(), sc->type) << c.object << "." << col.name;
        }
        if (!def->update.table.empty()) {
            EXPECT_EQ(def->update.table, c.table);
            // Every column but the keys is written back.
            EXPECT_EQ(def->update.keys.size() + def->update.columns.size(), def->columns.size()) << c.object;
        }
    }
    // The user list holds the five columns of its caption row, in that order.
    auto excel = rt::dw::findDataObject("d_userlist_excel");
    std::vector<std::string> names;
    for (const auto& col : excel->columns) names.push_back(col.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"unit_code", "unit_name", "unit_addr", "unit_email", "unit_tel"}));
}

}  // namespace
