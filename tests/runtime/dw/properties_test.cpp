// Describe and Modify property strings, typed setters, ImportFile and SaveAs.
#include <fstream>
#include <sstream>

#include "runtime/dw/file_import.h"
#include "runtime/gbk.h"
#include "tests/runtime/dw/dw_fixture.h"

using namespace rt::dw;
using rt::Value;

namespace {

// Exercises the property strings of describe and modify, the typed setters beside them, and the
// ways between rows and files: importFile, FileImport and saveAs. The fixture gives each test a
// DataWindow with d_test_items and a connected transaction, so that rows can be retrieved,
// imported and updated. Property tests change a value one way and read it back another, through
// describe, printSettings or a typed getter. File tests compare exact bytes, using read and write,
// which leave encoding to the caller.
class PropertiesTest : public dwtest::DwTest {
protected:
    void SetUp() override {
        DwTest::SetUp();
        ASSERT_EQ(dw.setDataObject("d_test_items"), 1);
        dw.setTransObject(tr);
    }
    // Binary mode keeps the carriage returns visible to the comparison. A file that cannot be
    // opened gives an empty string, which then fails against the expected bytes.
    std::string read(const std::string& name) {
        std::ifstream in(folder + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder + name, std::ios::binary) << bytes;
    }
    DataWindow dw;
};

struct DescribeCase {
    const char* property;
    const char* answer;
};

// Property names are matched without regard to case. An unknown object, column number or property
// answers "!", while a known column without a tag answers "?". Several properties in one string
// are separated by blanks and answered one per line.
TEST_F(PropertiesTest, DescribeAnswersThePropertyStrings) {
    for (const auto& c : std::vector<DescribeCase>{
             {"DataWindow.Column.Count", "8"},
             {"datawindow.column.count", "8"},
             {"#1.Name", "reg_no"},
             {"#3.name", "name"},
             {"#1.Tag", "登记号"},
             {"#2.Tag", "?"},
             {"#9.Name", "!"},
             {"#0.Name", "!"},
             {"reg_no.ColType", "char(10)"},
             {"amount.Coltype", "decimal(2)"},
             {"seq.ColType", "long"},
             {"made.ColType", "date"},
             {"nosuch.ColType", "!"},
             {"note.ColType", "char(20)"},
             {"name_t.Text", "名称"},
             {"name_t.x", "12"},
             {"name_t.width", "300"},
             {"title.Visible", "0"},
             {"name.Visible", "1"},
             {"name.Protect", "0"},
             {"kind.dddw.name", "d_test_kinds"},
             {"label.Type", "compute"},
             {"DataWindow.Print.Orientation", "0"},
             {"datawindow.print.preview", "no"},
             {"DataWindow.Nonsense", "!"},
             {"DataWindow.Table.UpdateTable", "items"},
             {"reg_no.Name seq.Name", "reg_no\nseq"},
         }) {
        EXPECT_EQ(dw.describe(c.property), c.answer) << c.property;
    }
    // The select text contains the argument by name, so only a part of it is looked for.
    EXPECT_NE(dw.describe("DataWindow.Table.Select").find(":prefix"), std::string::npos);
}

TEST_F(PropertiesTest, DescribeEvaluateRunsAnExpressionOnARow) {
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    // The second argument is the row: row 2 holds 乙二 and kind B, which the expression joins to
    // 乙二B.
    EXPECT_EQ(dw.describe("Evaluate('name + kind', 2)"), "乙二B");
    EXPECT_EQ(dw.describe("Evaluate('nosuch', 1)"), "!");
}

TEST_F(PropertiesTest, ModifyChangesTheCopyOfThisDataWindowOnly) {
    // One string may hold several assignments separated by blanks, with values bare or in either
    // kind of quotes. An empty result means that all of them were accepted; otherwise the result
    // is not empty.
    EXPECT_EQ(dw.modify("title.Visible=1 name_t.Text='新标题' title.width=\"480\" name_t.x=5"), "");
    EXPECT_EQ(dw.describe("title.Visible"), "1");
    EXPECT_EQ(dw.describe("name_t.Text"), "新标题");
    EXPECT_EQ(dw.describe("title.width"), "480");
    EXPECT_EQ(dw.describe("name_t.x"), "5");
    EXPECT_EQ(dw.modify("name.Protect=1 name.Background.Color=255"), "");
    EXPECT_EQ(dw.describe("name.Protect"), "1");
    EXPECT_EQ(dw.describe("name.Background.Color"), "255");
    // the library's definition stays as loaded
    DataWindow other("d_test_items");
    // This DataWindow is made after the changes, so a modify that reached the shared definition
    // would show here.
    EXPECT_EQ(other.describe("title.Visible"), "0");
    EXPECT_EQ(other.describe("name_t.Text"), "名称");
}

TEST_F(PropertiesTest, ModifyPrintProperties) {
    EXPECT_EQ(dw.modify("DataWindow.Print.Orientation=1"), "");
    EXPECT_EQ(dw.modify("datawindow.print.preview=Yes"), "");
    EXPECT_EQ(dw.modify("datawindow.print.preview.zoom = 80"), "");
    EXPECT_EQ(dw.modify("datawindow.print.collate=no"), "");
    EXPECT_EQ(dw.modify("datawindow.print.copies=3"), "");
    EXPECT_EQ(dw.modify("datawindow.print.filename='/tmp/out.pdf'"), "");
    EXPECT_EQ(dw.modify("datawindow.print.page.range='1-3,5'"), "");
    EXPECT_EQ(dw.modify("datawindow.print.page.rangeinclude=2"), "");
    // The settings are read as typed values, which shows that the words and numbers of the strings
    // were converted: Yes becomes true, no becomes false and '1-3,5' loses its quotes.
    const PrintDef& p = dw.printSettings();
    EXPECT_EQ(p.orientation, 1);
    EXPECT_TRUE(p.preview);
    EXPECT_EQ(p.zoom, 80);
    EXPECT_FALSE(p.collate);
    EXPECT_EQ(p.copies, 3);
    EXPECT_EQ(p.fileName, "/tmp/out.pdf");
    EXPECT_EQ(p.pageRange, "1-3,5");
    EXPECT_EQ(p.pageRangeInclude, 2);
    EXPECT_EQ(dw.describe("DataWindow.Print.Preview.Zoom"), "80");
    // a zoom that is not a number fails and the zoom stays
    EXPECT_NE(dw.modify("datawindow.print.preview.zoom = "), "");
    EXPECT_NE(dw.modify("datawindow.print.preview.zoom = abc"), "");
    EXPECT_NE(dw.modify("datawindow.print.preview.zoom = 0"), "");
    // Three refused values have gone before (nothing, a word and zero), and the 80 set earlier
    // must have survived each of them.
    EXPECT_EQ(dw.printSettings().zoom, 80);
    // A number alone is not enough, it must also be a known orientation; the 1 set before stays in
    // force.
    EXPECT_NE(dw.modify("DataWindow.Print.Orientation=7"), "");
    EXPECT_EQ(dw.printSettings().orientation, 1);
}

// Each string fails for a different reason: unknown object, unknown property, a value that is no
// yes or no, no value, no name, an unclosed quote, destroying an unknown object, and an unknown
// DataWindow property.
TEST_F(PropertiesTest, ModifyRefusesWhatItDoesNotKnow) {
    for (const char* bad :
         {"nosuch.Visible=1", "title.Frobnicate=1", "title.Visible=perhaps", "title.Visible", "= 1",
          "name_t.Text='unclosed", "destroy nosuch", "DataWindow.Whatever=1"}) {
        EXPECT_NE(dw.modify(bad), "") << bad;
    }
}

TEST_F(PropertiesTest, DestroyRemovesComputedFieldsAndTexts) {
    EXPECT_EQ(dw.modify("destroy title"), "");
    EXPECT_EQ(dw.describe("title.Visible"), "!");
    EXPECT_EQ(dw.destroyObject("label"), 1);
    EXPECT_EQ(dw.describe("label.Type"), "!");
    // The computed field is gone for expressions as well, so a filter that names it is refused
    // with -1.
    EXPECT_EQ(dw.setFilter("label = 'x'"), -1);
}

TEST_F(PropertiesTest, TypedSettersTakeValuesFromOutsideAsTheyAre) {
    // a caption with quotes and blanks that would break a Modify string
    std::string caption = "a' b=\"c\" destroy name_t";
    EXPECT_EQ(dw.setObjectText("name_t", caption), 1);
    EXPECT_EQ(dw.objectText("name_t"), caption);
    // Describe gives the caption back unchanged too; the words "destroy name_t" inside it were
    // taken as text and name_t still exists.
    EXPECT_EQ(dw.describe("name_t.Text"), caption);
    EXPECT_EQ(dw.setObjectVisible("title", true), 1);
    EXPECT_TRUE(dw.objectVisible("title"));
    EXPECT_EQ(dw.setObjectVisible("nosuch", true), -1);
    EXPECT_EQ(dw.setObjectWidth("name_t", 77), 1);
    EXPECT_EQ(dw.setObjectX("name_t", 3), 1);
    EXPECT_EQ(dw.describe("name_t.width"), "77");
    EXPECT_EQ(dw.setColumnProtect("amount", true), 1);
    // The definition counts columns from 0, so amount, column #4 in a property string, is at index
    // 3.
    EXPECT_TRUE(dw.definition().columns[3].protect);
    // The result is the previous tab order, not a success code: first 0, then the 30 just set.
    // Zero is therefore a normal answer and only -1 reports an unknown column.
    EXPECT_EQ(dw.setColumnTabOrder("name", 30), 0);
    EXPECT_EQ(dw.setColumnTabOrder("name", 0), 30);
    EXPECT_EQ(dw.setColumnTabOrder("nosuch", 1), -1);
    EXPECT_EQ(dw.modify("name.TabSequence=20"), "");
    EXPECT_EQ(dw.describe("name.TabSequence"), "20");
    EXPECT_EQ(dw.setPrintZoom(150), 1);
    EXPECT_EQ(dw.setPrintZoom(0), -1);
    EXPECT_EQ(dw.printSettings().zoom, 150);
    // A page range is checked before it is taken, and text other than a range gives -1.
    EXPECT_EQ(dw.setPrintPageRange("1-2; DROP"), -1);
    EXPECT_EQ(dw.setPrintOrientation(2), 1);
    EXPECT_EQ(dw.setPrinter("PDF"), 1);
    EXPECT_EQ(dw.describe("DataWindow.Printer"), "PDF");
}

TEST_F(PropertiesTest, ImportFileReadsTabSeparatedGbkText) {
    // Both lines have seven tabs. The second leaves amount, date and note empty, and the tab
    // before its line end is what makes the empty note a field.
    std::string text = "2022X\t1\t导入一\t12.5\t2022-03-04\tA\t1\t备注\r\n2022X\t2\t导入二\t\t\tB\t0\t\r\n";
    write("in.txt", rt::gbk::toGbk(text));
    EXPECT_EQ(dw.importFile(folder + "in.txt"), 2);
    ASSERT_EQ(dw.rowCount(), 2);
    EXPECT_EQ(dw.getItemString(1, "name").toString(), "导入一");
    // The value takes the scale of its column, decimal(2), so 12.5 reads as 12.50.
    EXPECT_EQ(dw.getItemDecimal(1, "amount").toString(), "12.50");
    EXPECT_EQ(dw.getItemDate(1, "made").toString(), "2022-03-04");
    EXPECT_EQ(dw.getItemString(1, "note").toString(), "备注");
    EXPECT_TRUE(dw.getItem(2, "amount").isNull());
    EXPECT_TRUE(dw.getItem(2, "note").isNull());
    // Imported rows count as new and filled, which is what makes the update below insert them.
    EXPECT_EQ(dw.getItemStatus(1, 0), RowStatus::NewModified);
    ASSERT_EQ(dw.update(), 1) << dw.lastError();
    EXPECT_EQ(table("reg_no = '2022X'"), "2022X/1/导入一/12.5\n2022X/2/导入二/null\n");
    // a second import appends
    write("one.txt", rt::gbk::toGbk("2022Y\t1\tx\t\t\t\t\t\n"));
    // The result counts the rows of this import alone, while rowCount includes the two from
    // before.
    EXPECT_EQ(dw.importFile(folder + "one.txt"), 1);
    EXPECT_EQ(dw.rowCount(), 3);
}

TEST_F(PropertiesTest, ImportFileFailuresImportNothing) {
    write("empty.txt", "");
    write("blank.txt", "\r\n");
    // The first line is good and the second has a word where seq needs a number, so this file
    // shows that the good line is not kept either.
    write("badnum.txt", rt::gbk::toGbk("2022X\t1\tok\t\t\t\t\t\n2022X\tzwei\tbad\t\t\t\t\t\n"));
    // Five Chinese characters take 10 bytes in GBK, and the name column holds 8.
    write("badlen.txt", rt::gbk::toGbk("2022X\t1\t五个汉字啊\t\t\t\t\t\n"));
    write("baddate.txt", rt::gbk::toGbk("2022X\t1\tx\t1\t2022-02-30\t\t\t\n"));
    write("notgbk.txt", std::string("2022X\t1\t\x81\x20\t\t\t\t\t\n"));
    struct Case {
        const char* file;
        long result;
    };
    for (const Case& c :
         {Case{"empty.txt", -2}, Case{"blank.txt", -2}, Case{"missing.txt", -5}, Case{"badnum.txt", -4},
          Case{"badlen.txt", -4}, Case{"baddate.txt", -4}, Case{"notgbk.txt", -7}}) {
        EXPECT_EQ(dw.importFile(folder + c.file), c.result) << c.file;
        EXPECT_EQ(dw.rowCount(), 0) << c.file;
    }
    // Only the sign is checked, since which failure code a folder gives is not part of the rule.
    EXPECT_LT(dw.importFile(folder), 0);  // a folder is not a readable file
}

// Imported a part at a time, a file gives the rows importFile gives, in parts of the size asked;
// a refused line names its line in the whole file and stops the parts after it.
TEST_F(PropertiesTest, FileImportInPartsGivesTheRowsOfTheWholeFile) {
    std::string text;
    for (int r = 1; r <= 7; ++r)
        text += "2022P\t" + std::to_string(r) + "\t第" + std::to_string(r) + "行\t\t\t\t\t\r\n";
    // The extra empty line at the end must neither become a row nor disturb the last part.
    write("parts.txt", rt::gbk::toGbk(text + "\r\n"));
    FileImport parts(folder + "parts.txt");
    std::vector<long> sizes;
    // next gives the number of rows it added, 0 at the end and a negative code on failure, so this
    // loop stops on both. The exact sizes after it show that it was the end: seven rows by threes
    // are 3, 3 and 1.
    for (long n; (n = parts.next(dw, 3)) > 0;) sizes.push_back(n);
    EXPECT_EQ(sizes, (std::vector<long>{3, 3, 1}));
    // Asking again after the end is allowed and still gives 0.
    EXPECT_EQ(parts.next(dw, 3), 0);
    ASSERT_EQ(dw.rowCount(), 7);
    EXPECT_EQ(dw.getItemString(7, "name").toString(), "第7行");

    // next appends to the DataWindow it is given, so the seven rows of the first file have to go
    // before rows are counted again.
    dw.reset();
    write("late.txt", rt::gbk::toGbk(text + "2022P\tzwei\tbad\t\t\t\t\t\n"));
    FileImport late(folder + "late.txt");
    EXPECT_EQ(late.next(dw, 4), 4);
    EXPECT_EQ(late.next(dw, 4), -4);
    EXPECT_NE(dw.lastError().find("第 8 行"), std::string::npos) << dw.lastError();
    // The failure stays: another call repeats the code and does not go on behind the bad line.
    EXPECT_EQ(late.next(dw, 4), -4);
    EXPECT_EQ(dw.rowCount(), 4);  // the refused part added nothing

    write("empty.txt", "");
    FileImport empty(folder + "empty.txt");
    // A file without data and a missing file are told by the first next, with the codes importFile
    // uses.
    EXPECT_EQ(empty.next(dw, 3), -2);
    FileImport missing(folder + "missing.txt");
    EXPECT_EQ(missing.next(dw, 3), -5);
}

TEST_F(PropertiesTest, SaveAsTextIsTabSeparatedGbkWithCrLf) {
    ASSERT_EQ(dw.retrieve("2020%"), 3);
    // A quote in a value is written as it is in the Text format; only CSV treats it specially.
    dw.setItem(1, "note", Value("a\"b"));
    ASSERT_EQ(dw.saveAs(folder + "out.txt", SaveAsType::Text, false), 1);
    // Amounts are written with both decimals, and nulls as nothing between their tabs. The last
    // field is followed directly by the line end.
    std::string expect =
        "2020A\t1\t甲一\t10.50\t2020-01-02\tA\t0\ta\"b\r\n"
        "2020A\t2\t乙二\t20.00\t2020-02-03\tB\t1\t\r\n"
        "2020A\t5\t丙五\t\t\tA\t0\t\r\n";
    EXPECT_EQ(read("out.txt"), rt::gbk::toGbk(expect));
    ASSERT_EQ(dw.saveAs(folder + "head.txt", SaveAsType::Text, true), 1);
    // With headings the file starts with a line of column names; the rows after it are the same
    // bytes as without.
    EXPECT_EQ(read("head.txt"),
              rt::gbk::toGbk("reg_no\tseq\tname\tamount\tmade\tkind\tflag\tnote\r\n" + expect));
    // what SaveAs writes, ImportFile reads back
    DataWindow back("d_test_items");
    EXPECT_EQ(back.importFile(folder + "out.txt"), 3);
    EXPECT_EQ(back.getItemString(1, "note").toString(), "a\"b");
    EXPECT_EQ(back.getItemDecimal(2, "amount").toString(), "20.00");
}

TEST_F(PropertiesTest, SaveAsCsvQuotesWhereNeeded) {
    ASSERT_EQ(dw.retrieve("2021%"), 1);
    // The comma makes quotes around the value necessary, and a quote inside is doubled, so a,"b is
    // written as "a,""b".
    dw.setItem(1, "name", Value("a,\"b"));
    ASSERT_EQ(dw.saveAs(folder + "out.csv", SaveAsType::CSV, true), 1);
    EXPECT_EQ(read("out.csv"),
              "reg_no,seq,name,amount,made,kind,flag,note\r\n"
              "2021B,1,\"a,\"\"b\",1.00,2021-01-01,B,0,\r\n");
}

TEST_F(PropertiesTest, SaveAsFailuresAndRegisteredWriters) {
    ASSERT_EQ(dw.retrieve("2021%"), 1);
    // saveAs does not create a missing folder, it fails with -1.
    EXPECT_EQ(dw.saveAs(folder + "nofolder/out.txt", SaveAsType::Text, false), -1);
    EXPECT_EQ(dw.saveAs("", SaveAsType::Text, false), -1);
    long rows = -1;
    bool heads = false;
    // Writers are registered by type and not per DataWindow, so the present one is kept and put
    // back at the end for the tests that follow.
    auto installed = saveAsWriter(SaveAsType::DIF);
    // The writer refers to rows and heads of this test and must not stay registered after the test
    // returns. The checks from here on are EXPECT and not ASSERT, so a failed one does not skip
    // the lines that replace it.
    registerSaveAsWriter(SaveAsType::DIF,
                         [&](const std::string&, const SaveAsTable& t, bool h, std::string*) {
                             rows = t.rowCount();
                             heads = h;
                             // The table counts rows from 1 and columns from 0, so value(1, 0) is
                             // the reg_no of the first row. The 1 or -1 returned here becomes the
                             // result of saveAs.
                             return t.columns().size() == 8 && t.value(1, 0).toString() == "2021B" ? 1 : -1;
                         });
    EXPECT_EQ(dw.saveAs(folder + "x.dif", SaveAsType::DIF, true), 1);
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(heads);
    // A null writer takes the type out of use, and saveAs then answers -1.
    registerSaveAsWriter(SaveAsType::DIF, nullptr);
    EXPECT_EQ(dw.saveAs(folder + "x.dif", SaveAsType::DIF, true), -1);
    registerSaveAsWriter(SaveAsType::DIF, installed);
}

// Names are found without regard to case, but the exclamation mark belongs to them and a leading
// blank is not skipped. Numbers have gaps, so 3 finds nothing.
TEST(SaveAsTypesTest, NamesAndNumbersComeFromOneTable) {
    struct Case {
        const char* name;
        int number;
    };
    for (const Case& c : {Case{"Excel!", 0}, Case{"TEXT!", 1}, Case{"csv!", 2}, Case{"WKS!", 4},
                          Case{"dif!", 6}, Case{"dBASE3!", 8}}) {
        auto t = saveAsTypeByName(c.name);
        // ASSERT is needed because the next line reads the value, which an empty result does not
        // have.
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(static_cast<int>(*t), c.number);
        EXPECT_EQ(saveAsTypeByNumber(c.number), t);
    }
    EXPECT_FALSE(saveAsTypeByName("HTML!"));
    EXPECT_FALSE(saveAsTypeByName(" Text!"));
    EXPECT_FALSE(saveAsTypeByNumber(3));
    // The name given back has one fixed spelling, whatever case was used to look it up.
    EXPECT_EQ(saveAsTypeName(SaveAsType::DBase3), "DBASE3!");
}

}  // namespace
