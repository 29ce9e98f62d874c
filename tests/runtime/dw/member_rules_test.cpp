// The rules for the system's text files: how a member reads (encodings, empty fields and
// lines, row width) and how SaveAs Text keeps a value with line breaks and tabs on one row.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "runtime/gbk.h"
#include "tests/runtime/dw/dw_fixture.h"

using namespace rt::dw;
using rt::Value;

namespace {

// Runs importFile and saveAs Text against the eight columns of d_test_items. The import cases go
// through write(), which puts raw bytes in one file and returns its path, and are judged by the
// return value plus either rows() or lastError(). The cases of a test share dw, so each has to
// start with reset(), because an import appends to the rows already there. The last test goes the
// other way, from the buffer to a file and back into a second DataWindow.
class MemberRules : public dwtest::DwTest {
protected:
    void SetUp() override {
        DwTest::SetUp();
        ASSERT_EQ(dw.setDataObject("d_test_items"), 1);
    }
    // Binary mode keeps line ends exactly as the case spells them. The stream is a temporary that
    // closes at the end of its statement, so the file is complete before the path is handed on,
    // and each call replaces the bytes of the one before.
    std::string write(const std::string& bytes) {
        std::ofstream(folder + "m.txt", std::ios::binary) << bytes;
        return folder + "m.txt";
    }
    // The rows as "a|b|~" lines (null as ~).
    std::string rows() const {
        std::string out;
        for (long r = 1; r <= dw.rowCount(); ++r) {
            for (int c = 1; c <= 3; ++c) {
                Value v = dw.getItem(r, c);
                // Null gets a sign of its own so that it differs from blanks: a field of two
                // blanks prints as two blanks, an empty field as ~.
                out += (c > 1 ? "|" : "") + (v.isNull() ? std::string("~") : v.toString());
            }
            out += "\n";
        }
        return out;
    }
    DataWindow dw;
};

// Two tabs before the name and these five make seven separators, hence eight fields.
const std::string kTail = "\t\t\t\t\t";  // the five columns after name, empty

TEST_F(MemberRules, MembersThatRead) {
    const std::string utf8 = "2022X\t1\t导入一" + kTail + "\n2022X\t2\t二" + kTail + "\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string rows;
    } cases[] = {
        {"GBK", rt::gbk::toGbk(utf8), "2022X|1|导入一\n2022X|2|二\n"},
        {"UTF-8 without a mark", utf8, "2022X|1|导入一\n2022X|2|二\n"},
        {"UTF-8 with a byte-order mark", "\xef\xbb\xbf" + utf8, "2022X|1|导入一\n2022X|2|二\n"},
        {"ASCII", "2022X\t1\tab" + kTail + "\r\n", "2022X|1|ab\n"},
        {"empty lines in the middle and at the end",
         rt::gbk::toGbk("\r\n2022X\t1\t甲" + kTail + "\r\n\r\n2022X\t2\t乙" + kTail + "\r\n\r\n\r\n"),
         "2022X|1|甲\n2022X|2|乙\n"},
        {"an empty field is null, blanks stay", "2022X\t\t  " + kTail + "\r\n\t3\t" + kTail + "\r\n",
         "2022X|~|  \n~|3|~\n"},
    };
    for (const auto& c : cases) {
        dw.reset();
        // The expected count comes from the expected text, one line end per row, so a case cannot
        // state two different numbers.
        const long lines = static_cast<long>(std::count(c.rows.begin(), c.rows.end(), '\n'));
        EXPECT_EQ(dw.importFile(write(c.bytes)), lines) << c.name << ": " << dw.lastError();
        EXPECT_EQ(rows(), c.rows) << c.name;
    }
}

TEST_F(MemberRules, MembersThatAreRefusedImportNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        long result;
        const char* reason;
    } cases[] = {
        {"a short row", "2022X\t1\ta" + kTail + "\r\n2022X\t2\tb\t\r\n", -4,
         "文件 m.txt 第 2 行有 4 个字段，应为 8 个"},
        {"an extra column", "\r\n2022X\t1\ta" + kTail + "\t\r\n", -4,
         "文件 m.txt 第 2 行有 9 个字段，应为 8 个"},
        {"only empty lines", "\r\n\r\n\n", -2, "文件 m.txt 中没有数据"},
        {"a mark before bytes that are not UTF-8", "\xef\xbb\xbf" + rt::gbk::toGbk("2022X\t1\t甲" + kTail),
         -7, "文件 m.txt 以 UTF-8 标记开头"},
        {"a value longer than its column", rt::gbk::toGbk("2022X\t1\t五个汉字啊" + kTail), -4,
         "文件 m.txt 第 1 行“名称”的值“五个汉字啊”不符合要求：最多 8 个字节（一个汉字算 2 个字节），这里有 "
         "10 个字节"},
        {"an amount with more decimals than its scale", "2022X\t1\ta\t1.239\t\t\t\t\r\n", -4,
         "文件 m.txt 第 1 行“金额”的值“1.239”不符合要求：最多 2 位小数"},
        {"an impossible date", "2022X\t1\ta\t\t2024-02-30\t\t\t\r\n", -4,
         "文件 m.txt 第 1 行“日期”的值“2024-02-30”不符合要求：应为日期"},
        {"a NUL inside a GBK text",
         rt::gbk::toGbk("2022X\t1\t甲\t\t\t\t\t\r\n2022X\t2\t稻") + std::string(1, '\0') +
             rt::gbk::toGbk("瘟" + kTail + "\r\n"),
         -4, "文件 m.txt 第 2 行“名称”的值含有空字符（NUL），不能存入数据库"},
        {"a NUL inside a UTF-8 text", "2022X\t1\t导入" + std::string(1, '\0') + kTail + "\n", -4,
         "文件 m.txt 第 1 行“名称”的值含有空字符（NUL）"},
        {"a line that is not GBK", "2022X\t1\t\x81\x20" + kTail, -7, "文件 m.txt 不是 GBK 文本"},
        {"a line longer than any row of the columns",
         "2022X\t1\ta" + kTail + "\r\n\r\n2022X\t2\t" + std::string(1 << 20, 'x') + kTail + "\r\n", -4,
         "文件 m.txt 第 3 行超过 "},
    };
    for (const auto& c : cases) {
        dw.reset();
        EXPECT_EQ(dw.importFile(write(c.bytes)), c.result) << c.name;
        // Holds also when earlier lines were good, as in the short row case, whose first line has
        // all eight fields.
        EXPECT_EQ(dw.rowCount(), 0) << c.name;
        // Only a part of the message is compared, so a reason may stop before a detail such as the
        // length limit.
        EXPECT_NE(dw.lastError().find(c.reason), std::string::npos) << c.name << ": " << dw.lastError();
    }
}

// A value with two paragraphs and a tab stays on its row in the file and reads back exactly.
TEST_F(MemberRules, LineBreaksAndTabsSurviveAWriteAndARead) {
    const std::string abstract = "第一段\r\n第二段\t尾\n";
    dw.insertRow(0);
    dw.setItem(1, "reg_no", Value("2022X"));
    dw.setItem(1, "seq", Value(1));
    dw.setItem(1, "note", Value(abstract));
    // The note of this row is never set, so it must come back as null and not as an empty text.
    dw.insertRow(0);
    dw.setItem(2, "reg_no", Value("2022X"));
    dw.setItem(2, "seq", Value(2));
    ASSERT_EQ(dw.saveAs(folder + "out.txt", SaveAsType::Text, false), 1) << dw.lastError();

    std::ifstream in(folder + "out.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    std::istringstream lines(bytes);
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        ++n;
        // Eight columns need seven tabs; the tab inside the note, written raw, would make eight.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
        // getline takes the line feed away and leaves the carriage return of the row end.
        EXPECT_EQ(line.back(), '\r');
    }
    // A raw line break in the note would pass the check for a carriage return but raise this
    // count.
    EXPECT_EQ(n, 2) << bytes;

    DataWindow back("d_test_items");
    ASSERT_EQ(back.importFile(folder + "out.txt"), 2) << back.lastError();
    EXPECT_EQ(back.getItem(1, "note").toString(), abstract);
    EXPECT_TRUE(back.getItem(2, "note").isNull());
}

}  // namespace
