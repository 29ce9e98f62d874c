/*
 * Checks that saving a DataStore gives the same bytes as calling the format writers directly.
 * Three rows are put into a DataStore and copied by getItem into a MemoryTable with the same
 * column names and types. Both are then saved in each type listed by saveAsTypes, with headings,
 * and the two files are compared. The CSV file is also held against literal text, so that a
 * mistake common to both paths would still show.
 */
#include "runtime/formats/dw_saveas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/dw/datawindow.h"
#include "runtime/formats/writers.h"
#include "runtime/gbk.h"
#include "tests/runtime/formats/formats_fixture.h"

namespace fs = std::filesystem;

using fmtest::readFile;

namespace {

const char* kDefinition = R"y(style: grid
columns:
  - {name: item_4, type: char(10), caption: 登记号}
  - {name: item_3, type: varchar(40), caption: 成果名称}
  - {name: je, type: "numeric(10,2)", caption: 金额}
  - {name: rq, type: date, caption: 日期}
)y";

}  // namespace

// A DataStore's SaveAs goes through the format writers for every type, primary rows only.
TEST(DataWindowSaveAs, EveryTypeGoesThroughTheFormatWriters) {
    rt::formats::registerDataWindowWriters();
    rt::dw::DataStore ds;
    std::string err;
    ASSERT_EQ(ds.create(kDefinition, &err), 1) << err;
    for (int i = 0; i < 3; ++i) {
        // insertRow(0) appends and gives the new row's number, which the setItem calls need; the
        // CSV text below shows the rows in the order added.
        long r = ds.insertRow(0);
        ds.setItem(r, "item_4", rt::Value("200" + std::to_string(i)));
        ds.setItem(r, "item_3", rt::Value(i == 1 ? "成果,乙" : "成果"));
        // The decimal is an unscaled number and a scale: 150 with scale 1 is 15.0, written as
        // 15.00 because the column has scale 2.
        ds.setItem(r, "je", rt::Value(rt::Decimal(150 + i, 1)));
        ds.setItem(r, "rq", rt::Value(rt::Date{2024, 1, 2 + i}));
    }
    fmtest::TempFolder temp;
    const fs::path& dir = temp.path;

    rt::formats::MemoryTable same({*rt::formats::ColumnInfo::make("item_4", "char(10)"),
                                   *rt::formats::ColumnInfo::make("item_3", "varchar(40)"),
                                   *rt::formats::ColumnInfo::make("je", "numeric(10,2)"),
                                   *rt::formats::ColumnInfo::make("rq", "date")});
    for (long r = 1; r <= ds.rowCount(); ++r)
        same.addRow(
            {ds.getItem(r, "item_4"), ds.getItem(r, "item_3"), ds.getItem(r, "je"), ds.getItem(r, "rq")});

    for (const auto& info : rt::dw::saveAsTypes()) {
        SCOPED_TRACE(info.name);
        fs::path viaDw = dir / (std::string("dw.") + info.extension);
        fs::path direct = dir / (std::string("direct.") + info.extension);
        ASSERT_EQ(ds.saveAs(viaDw.string(), info.type, true), 1);
        ASSERT_EQ(rt::formats::writeTable(same, direct.string(), static_cast<int>(info.type), true), 1);
        EXPECT_EQ(readFile(viaDw), readFile(direct));
    }
    EXPECT_EQ(readFile(dir / "dw.csv"),
              rt::gbk::toGbk("item_4,item_3,je,rq\r\n2000,成果,15.00,2024-01-02\r\n"
                             "2001,\"成果,乙\",15.10,2024-01-03\r\n2002,成果,15.20,2024-01-04\r\n"));
}
