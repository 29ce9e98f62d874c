// The shared steps: package names, the rows of one record key, the count line, unpacking.
#include "exchange/import_steps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/package_members.h"
#include "tests/exchange/import_fixture.h"

namespace imp {
namespace {

using rt::Value;

TEST(PackageName, Kinds) {
    struct C {
        const char* name;
        const char* mode;  // "" refused
        const char* code;
    };
    for (const C& c :
         {C{"cgsbqy.zip", "wcdw", ""}, C{"CGSBQY.ZIP", "wcdw", ""}, C{"cgsbqy.arj", "wcdw", ""},
          C{"cgsbAB1.ZIP", "cgjg", "AB1"}, C{"cgsb123xzip", "cgjg", "123"}, C{"cgsb12.zip", "", ""},
          C{"cgsb1234.zip", "", ""}, C{"cgsb123.rar", "", ""}, C{"abcd123.zip", "", ""},
          // GBK bytes: a Chinese character counts 2.
          C{"cgsb川B.zip", "cgjg", "川B"}, C{"cgsb成1.ZIP", "cgjg", "成1"}, C{"cgsb成.zip", "", ""},
          C{"cgsb成12.zip", "", ""}}) {
        const auto k = exchange::reportPackageKind(c.name);
        EXPECT_EQ(k ? k->mode : "", c.mode) << c.name;
        if (k) EXPECT_EQ(k->code, c.code) << c.name;
    }
    EXPECT_EQ(exchange::memberFileName(exchange::packageMembers()[3], "A01"), "jdmdA01.TXT");
    EXPECT_EQ(exchange::memberFileName(exchange::packageMembers()[7], ""), "expert.TXT");
}

class KeyRowsTest : public ImportTest {
protected:
    rt::dw::DataStore dw{"d_sjdr_jdwyhmd"};
    void fill(const std::vector<std::string>& keys) {
        for (const auto& k : keys) {
            const long r = dw.insertRow(0);
            dw.setItem(r, "item_4", k == "~" ? Value() : Value(k));
            dw.setItem(r, "item_dqdm", Value("B02"));
        }
    }
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        for (long i = 1; i <= dw.rowCount(); ++i) {
            const Value v = dw.getItemString(i, "item_4");
            out.push_back(v.isNull() ? "~" : v.toString());
        }
        return out;
    }
};

TEST_F(KeyRowsTest, DeleteRemovesEveryRowOfTheKey) {
    fill({"a", "k", "b", "c", "k", "k", "~"});
    exchange::deleteKeyRows(dw, Value("k"), Value("B02"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"a", "b", "c", "~"}));
    exchange::deleteKeyRows(dw, Value(), Value("B02"));
    EXPECT_EQ(dw.rowCount(), 4);
}

TEST_F(KeyRowsTest, SetKeyRewritesOneRun) {
    fill({"k", "k", "x", "k"});
    EXPECT_EQ(exchange::setRecordKey(dw, Value("k"), Value("B02"), "n", "B02", 1), 3);
    EXPECT_EQ(keys(), (std::vector<std::string>{"n", "n", "x", "k"}));
    EXPECT_EQ(exchange::setRecordKey(dw, Value("k"), Value("B02"), "m", "B02", 3), 5);
    EXPECT_EQ(exchange::setRecordKey(dw, Value("z"), Value("B02"), "m", "B02", 2), 2);
}

TEST_F(KeyRowsTest, CountLine) {
    rt::dw::DataStore records("d_sjdr_vorn");
    for (const char* k : {"1", "1", "3", "2", "2", "9"})
        records.setItem(records.insertRow(0), "item_cglb", Value(k));
    EXPECT_EQ(exchange::kindCountLine(records), "总共导入：6   其中：应用成果：2基础理论：1软科学：2");
}

TEST_F(KeyRowsTest, UnpackKeepsOnlyTheMembers) {
    const std::string zip =
        writePackage("cgsbqy.zip", {{"vorn.TXT", "x"}, {"readme.txt", "y"}, {"sub/CGWCR.txt", "z"}});
    std::string error;
    auto u = exchange::unpackMembers(zip, {"vorn.TXT", "cgwcr.TXT"}, error);
    ASSERT_TRUE(u) << error;
    EXPECT_NE(u->file("VORN.txt"), "");
    EXPECT_NE(u->file("cgwcr.TXT"), "");
    EXPECT_EQ(u->file("readme.txt"), "");
    const std::string folder = u->folder();
    EXPECT_EQ(folder.rfind(this->folder->path() + ".vorn11/staging/", 0), 0u) << "in the private folder";
    u.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(
        exchange::unpackMembers(writePackage("bad.zip", {{"../vorn.TXT", "x"}}), {"vorn.TXT"}, error));
}

}  // namespace
}  // namespace imp
