// The overview form opening on a record: the stored values unpacked into its fields.
#include <gtest/gtest.h>

#include "tests/records/w_single_input_cgkg_fixture.h"

using cgkgtest::OverviewTest;
using rt::Value;

TEST_F(OverviewTest, UnpacksTheStoredValues) {
    // The values are in their stored form: codes each ended by ";", and a period whose two dates
    // are joined by "至" with blanks before it.
    store(
        "item_121 = '2005-03-07', item_125 = '01;20;06;', item_124_1 = '02;13;', item_123 = 'A;', "
        "item_8 = '2005.03   至2006.12', item_13_1 = '摘要', item_200 = '02;'");
    run("d_vorn_cggk", [](records::w_single_input_cgkg& w) {
        EXPECT_EQ(w.title(), "成果概况");
        EXPECT_EQ(w.sle_2.text(), "高效节能干燥技术");
        ASSERT_EQ(w.dw_1.rowCount(), 1);
        EXPECT_EQ(item(w, "item_1"), "1");  // a record without a secrecy level
        EXPECT_EQ(item(w, "yy") + "|" + item(w, "mm") + "|" + item(w, "dd"), "2005|03|07");
        EXPECT_EQ(item(w, "yy_s") + "|" + item(w, "mm_s") + "|" + item(w, "yy_e") + "|" + item(w, "mm_e"),
                  "2005|03|2006|12");
        EXPECT_EQ(item(w, "item_123"), "A");
        for (const char* b : {"hydm1", "hydm20", "gxjsdm13"}) EXPECT_EQ(item(w, b), "1") << b;
        // Codes are matched whole: "20" must not tick hydm2, nor "13" tick gxjsdm1 or gxjsdm3. A
        // box that is not ticked holds "0", not null.
        for (const char* b : {"hydm2", "hydm21", "gxjsdm1", "gxjsdm3"}) EXPECT_EQ(item(w, b), "0") << b;
        // The pages show the same row.
        EXPECT_EQ(w.dw_13_1.dataObject(), "d_vorn_cggk_13_1");
        EXPECT_EQ(w.dw_13_1.getItemString(1, "item_13_1").toString(), "摘要");
        // Filling the fields at open must not mark the form as changed.
        EXPECT_EQ(w.ii_unsaved, 0);
    });
}

TEST_F(OverviewTest, OtherKindsUseTheirObjectsAndGoals) {
    store("item_cglb = '2', item_1 = '', item_200 = '02;13;', item_124_1 = '01;', item_123 = 'A;'");
    run("d_vorn_cggk_jcll", [](records::w_single_input_cgkg& w) {
        EXPECT_EQ(w.dw_13_1.dataObject(), "d_vorn_cggk_13_1_jcll");
        EXPECT_EQ(w.dw_13.dataObject(), "d_vorn_cggk_13_jcll");
        // Only a null level is replaced by "1".
        EXPECT_EQ(item(w, "item_1"), "");  // an empty level stays empty
        EXPECT_EQ(item(w, "shjjmb2") + item(w, "shjjmb13") + item(w, "shjjmb1"), "110");
        // Column number 0 means the object has no such column, so the stored item_124_1 and
        // item_123 have no field to go to here.
        EXPECT_EQ(w.dw_1.columnNumber("gxjsdm1"), 0);
        EXPECT_EQ(w.dw_1.columnNumber("item_123"), 0);
        // Joined, the four fields give a single "<null>", so just one of them is null and the
        // other three are empty texts.
        EXPECT_EQ(item(w, "yy") + item(w, "mm") + item(w, "dd") + item(w, "yy_s"), "<null>");
    });
}

TEST_F(OverviewTest, SplitsTheKeywords) {
    struct Case {
        const char* stored;
        const char* keywords;  // ztc1..ztc5 joined by "|"
    };
    // The fifth keyword is taken only if no ";" follows it, so both "e;f" and "e;" leave it empty.
    // An empty part keeps its place, as in "a;;c", and blanks around a word are kept.
    for (const Case& c :
         {Case{"a;b;c;d;e", "a|b|c|d|e"}, Case{"a", "a||||"}, Case{"a;b;", "a|b|||"}, Case{"a;;c", "a||c||"},
          Case{"a;b;c;d;e;f", "a|b|c|d|"}, Case{"a;b;c;d;e;", "a|b|c|d|"}, Case{" a ; b", " a | b|||"},
          Case{nullptr, "||||"}}) {
        store("item_14 = ?", {c.stored ? Value(c.stored) : Value()});
        run("d_vorn_cggk", [&](records::w_single_input_cgkg& w) {
            std::string got;
            for (int i = 1; i <= 5; ++i) got += (i > 1 ? "|" : "") + item(w, "ztc" + std::to_string(i));
            EXPECT_EQ(got, c.keywords) << (c.stored ? c.stored : "null");
        });
    }
}

// The section name is taken with its blanks trimmed; another name leaves the row as retrieved.
TEST_F(OverviewTest, UnpacksOnlyForTheOverviewObjects) {
    store("item_14 = 'a;b', item_125 = '01;'");
    // "b1" is the second keyword followed by the ticked hydm1, so the name with blanks around it
    // was still recognised.
    run(" d_vorn_cggk ",
        [](records::w_single_input_cgkg& w) { EXPECT_EQ(item(w, "ztc2") + item(w, "hydm1"), "b1"); });
}
