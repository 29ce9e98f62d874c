// The overview data objects against the record table and against each other.
#include <gtest/gtest.h>

#include "maintenance/schema.h"
#include "runtime/dw/datawindow.h"

// What they write are columns of vorn with the table's types; the page objects share the
// section object's buffer, so they hold its columns in its order.
TEST(OverviewObjects, MatchTheTableAndTheirPages) {
    const auto* vorn = maintenance::findTable("vorn");
    ASSERT_NE(vorn, nullptr);
    for (const char* kind : {"", "_jcll"}) {
        const std::string section = std::string("d_vorn_cggk") + kind;
        SCOPED_TRACE(section);
        rt::dw::DataStore ds(section);
        ASSERT_TRUE(ds.hasDefinition());
        const auto& def = ds.definition();
        EXPECT_EQ(def.update.table, "vorn");
        for (const auto& name : def.update.columns) {
            const auto* c = vorn->column(name);
            ASSERT_NE(c, nullptr) << name;
            EXPECT_EQ(def.columns[static_cast<std::size_t>(def.columnIndex(name))].type.text(),
                      rt::dw::ColumnType::parse(c->type)->text())
                << name;
        }
        for (const char* page : {"_13_1", "_13"}) {
            rt::dw::DataStore p(std::string("d_vorn_cggk") + page + kind);
            ASSERT_EQ(p.columnCount(), ds.columnCount()) << page;
            for (int i = 1; i <= ds.columnCount(); ++i) {
                EXPECT_EQ(p.columnName(i), ds.columnName(i)) << page;
                EXPECT_EQ(p.definition().columns[i - 1].type.text(), def.columns[i - 1].type.text()) << page;
            }
            EXPECT_TRUE(p.definition().update.table.empty() ||
                        p.definition().update.columns == def.update.columns);
        }
    }
}
