#include "runtime/formats/member_text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/dw/datawindow.h"
#include "runtime/formats/dw_saveas.h"
#include "tests/runtime/formats/formats_fixture.h"

namespace {

const char* kTwoColumns = R"y(
style: grid
columns:
  - {name: id, type: char(4), caption: 编号}
  - {name: txt, type: long varchar, caption: 内容}
)y";

// Every byte 0x00-0x1F inside a value, alone and between text, and the escape sequences
// themselves as literal text: the row stays one line and the value comes back.
std::vector<std::string> controlValues() {
    std::vector<std::string> v;
    std::string all;
    for (int b = 0; b < 0x20; ++b) {
        const std::string c(1, static_cast<char>(b));
        v.push_back(c);
        v.push_back("前" + c + "后");
        v.push_back(c + c);
        all += c;
    }
    v.push_back(all);
    for (const char* s :
         {"\x1bJ", "\x1b\x1b", "\x1b", "a\x1b", "\x1b\x1bJ", "\x1b^\x1e", "第一行\r\n第二行\t末"})
        v.push_back(s);
    return v;
}

TEST(MemberText, EveryControlByteComesBackAndKeepsTheRowOnOneLine) {
    for (const std::string& value : controlValues()) {
        SCOPED_TRACE(::testing::PrintToString(value));
        const std::string field = rt::formats::encodeField(value);
        EXPECT_EQ(field.find_first_of("\r\n\t"), std::string::npos);
        EXPECT_EQ(rt::formats::decodeField(field), value);
    }
}

TEST(MemberText, EveryControlByteComesBackThroughSaveAsAndImport) {
    rt::formats::registerDataWindowWriters();
    rt::dw::DataStore out, in;
    ASSERT_EQ(out.create(kTwoColumns), 1);
    ASSERT_EQ(in.create(kTwoColumns), 1);
    // A NUL, which no database keeps, refuses the file instead (the member rules).
    std::vector<std::string> values;
    for (const std::string& v : controlValues())
        if (v.find('\0') == std::string::npos) values.push_back(v);
    for (const std::string& v : values) {
        const long r = out.insertRow(0);
        out.setItem(r, "id", rt::Value(std::to_string(r)));
        out.setItem(r, "txt", rt::Value(v));
    }
    fmtest::TempFolder t;
    const std::string path = (t.path / "m.txt").string();
    ASSERT_EQ(out.saveAs(path, rt::dw::SaveAsType::Text, false), 1);
    ASSERT_EQ(in.importFile(path), static_cast<long>(values.size())) << in.lastError();
    for (long r = 1; r <= in.rowCount(); ++r)
        EXPECT_EQ(in.getItemString(r, "txt").toString(), values[static_cast<std::size_t>(r - 1)])
            << "row " << r;
}

TEST(MemberText, FieldsOfEarlierFilesReadBack) {
    // Line feeds, carriage returns and tabs were written as 0x1E, 0x1D and 0x1F.
    EXPECT_EQ(rt::formats::decodeField("一\x1d\x1e二\x1f三"), "一\r\n二\t三");
    EXPECT_EQ(rt::formats::decodeField("无需转换"), "无需转换");
}

}  // namespace
