// The computation of the earlier indicator set reconciled cell by cell, in all seven number
// columns, with an independent aggregate in SQL over the same records; the derived rows with
// their formulas; the edge cases of single records; empty years and failed reads.
#include <filesystem>
#include <map>
#include <set>

#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "statistics/run_frame.h"
#include "tests/statistics/earlier_facts_sql.h"
#include "tests/statistics/fixture.h"
#include "tests/support/db_rows.h"

namespace statstest {
namespace {

using rt::Value;

// The unit kind columns and kyzzqy, named as the second field of kEarlierFacts names them, so they
// serve directly as lookup keys. hj is missing here because the SQL has no such column; it is
// checked as the sum of the unit kinds.
const char* const kColumns[] = {"dlkyjg", "dzyx", "qy", "yljg", "qt", "kyzzqy"};

// Runs the computation through the window's own button and reads the outcome from its table and
// from the result file. The current year is fixed for each test, because the age rows depend on
// it.
class EarlierComputation : public StatisticsTest {
protected:
    // Must stay the year that kEarlierFacts subtracts birth years from. With 2026 a person born in
    // 1990 is 36 and in the second age band; another year here would move persons between bands
    // and break the reconciliation.
    EarlierComputation() { statistics::setCurrentYearForTests(2026); }
    ~EarlierComputation() override { statistics::setCurrentYearForTests(0); }

    // Writes the year to the ini file, opens the window and runs the computation to its completion
    // message. The message is expected before the click that raises it. The caller gets the window
    // still open, so a test that computes repeatedly closes it itself.
    statistics::w_tjbb_c& computeYear(const std::string& year) {
        rt::ini::setProfileString(folder.file("vorn9.ini"), "TjReport", "Year", year);
        auto& w = openTjbbC();
        ui.expectMessage("提示", "统计完成！");
        click(w.cb_tj);
        return w;
    }
    // A cell with two decimals, null as "~".
    static std::string shown(statistics::tjbb_window& w, long row, const char* col) {
        // Null and zero are kept apart on purpose: a cell that nothing was counted in shows "~",
        // one that an amount of 0 was added to shows "0.00".
        const Value v = w.dw_1.getItemDecimal(row, col);
        return v.isNull() ? "~" : v.toDecimal().rescaled(2).toString();
    }
    // Looks the row up by its code and takes the cell as a whole number, as the formulas of the
    // derived rows do. A null cell counts as 0, so a part without records drops out of a sum.
    static long long whole(statistics::tjbb_window& w, const std::string& code, const char* col) {
        const Value v = w.dw_1.getItemDecimal(w.codeRow(code), col);
        return v.isNull() ? 0 : v.toDecimal().toInt();
    }
    // The file is GBK on disk; it is converted so that it can be compared with the literals of
    // this source.
    std::string resultText() { return rt::gbk::fromGbk(vorn::test::readFile(folder.file("VORNTJ.TXT"))); }
};

// Each row's condition text (tjtj) is the key that joins the computed table to the SQL facts. Rows
// without a fact of their own are checked by formula afterwards.
TEST_F(EarlierComputation, EveryCellOfTheSevenColumnsReconcilesWithTheSqlAggregate) {
    makeRecords(300, "2024", 11);
    // Records of another year, which must not be counted: if the year were ignored, the progress
    // text and the first line of the result file would say 330 instead of 300.
    makeRecords(30, "2023", 12);
    // Without enough converted institutes the kyzzqy comparisons would mostly be 0.00 against 0.00
    // and prove little.
    ASSERT_GT(vorn::test::countRows(rt::app().sqlca, "vorn", "item_62 = '3' AND item_163 = '1'"), 20);
    auto& w = computeYear("2024");
    ASSERT_EQ(w.dw_1.rowCount(), 158);
    EXPECT_EQ(w.is_computed, "1");
    for (auto* b : {&w.cb_print, &w.cb_save, &w.cb_saveas, &w.cb_sb, &w.cb_sh}) EXPECT_TRUE(b->enabled());
    EXPECT_EQ(statistics::lastProgress, "已统计记录：300");
    EXPECT_FALSE(rt::ui::isValid("w_prompt")) << "the progress window is closed";

    // Keyed by condition and column, with the sum kept as the two-decimal text that SQL printed,
    // so cells are compared as text without any floating point.
    std::map<std::pair<std::string, std::string>, std::string> facts;
    for (const std::string& line : rows(kEarlierFacts)) {
        // The three fields are separated by tabs. For "item_21=5", "qy", "12.00" the tabs are at 9
        // and 12, which gives the key {"item_21=5", "qy"} and the value "12.00".
        const auto a = line.find('\t'), b = line.find('\t', a + 1);
        facts[{line.substr(0, a), line.substr(a + 1, b - a - 1)}] = line.substr(b + 1);
    }
    // A condition missing from the facts is expected to be 0.00 below, so a query that returned
    // too little would turn into wrong expectations; this stops the test first.
    ASSERT_GT(facts.size(), 400u);
    // These rows are calculated from other rows of the table and have no sum of their own in the
    // SQL, so they are left out of the cell comparison and checked by their formulas further down.
    const std::set<std::string> derived = {"CZS00", "CJF00", "CRY021", "CRY036", "CJB012", "CSP06", "CJD03"};
    std::set<std::string> seen;
    int nonzeroParts = 0;
    for (long r = 1; r <= w.dw_1.rowCount(); ++r) {
        const std::string bh = w.dw_1.getItemString(r, "bh").toString();
        const std::string tjtj = w.dw_1.getItemString(r, "tjtj").toString();
        EXPECT_EQ(w.dw_1.getItemString(r, "year").toString(), "2024");
        EXPECT_EQ(w.dw_1.getItemString(r, "glbmdm").toString(), "A01");
        // Of several rows with the same condition only the first is compared. The derived test
        // comes first and short-circuits, so a derived row does not enter its condition in seen
        // and cannot hide a counted row that shares it.
        if (derived.count(bh) || !seen.insert(tjtj).second) continue;
        rt::Decimal total;
        for (const char* col : kColumns) {
            auto it = facts.find({tjtj, col});
            // GROUP BY yields no line for a condition and column without records, so an absent
            // fact means zero.
            const std::string expected = it == facts.end() ? "0.00" : it->second;
            EXPECT_EQ(num(w, r, col), expected) << bh << " " << tjtj << " " << col;
            // kyzzqy stays out of the total because its records are already in qy. One converted
            // institute gives qy 1, kyzzqy 1 and hj 1; adding kyzzqy would make hj 2.
            if (std::string(col) == "kyzzqy")
                nonzeroParts += expected != "0.00";
            else
                total = total + *rt::Decimal::parse(expected);
        }
        // hj holds the unit kinds without kyzzqy; the LTZ0 rows hold their whole parts.
        if (bh.find("LTZ0") == std::string::npos)
            EXPECT_EQ(num(w, r, "hj"), total.rescaled(2).toString()) << bh;
    }
    // Counts the conditions whose kyzzqy is not zero, so that this column is known to have been
    // compared with real sums.
    EXPECT_GT(nonzeroParts, 30) << "the converted institutes are counted in kyzzqy";

    // The derived rows by their formulas, on the computed table.
    auto sum = [&](std::initializer_list<const char*> codes, const char* col) {
        long long s = 0;
        for (const char* c : codes) s += whole(w, c, col);
        return s;
    };
    // The formulas are recalculated from the table's own cells, column by column; the parts
    // themselves were reconciled with the SQL above.
    for (const char* col : statistics::kEarlierColumns) {
        // CZS05 and CZS06 are not among the parts: a record with only the forms 5 and 6 leaves
        // this total at 0.
        EXPECT_EQ(whole(w, "CZS00", col), sum({"CZS01", "CZS02", "CZS03", "CZS04", "CZS07"}, col)) << col;
        // The total adds whole parts, not exact ones: a CJF03 of 0.50 in kyzzqy adds 0 to CJF00.
        EXPECT_EQ(whole(w, "CJF00", col),
                  sum({"CJF01", "CJF02", "CJF03", "CJF04", "CJF05", "CJF06", "CJF07", "CJF08"}, col))
            << col;
        // The persons counted by education are the base of both remainders, by title (CRY021) and
        // by age (CRY036). With three such persons and one of them in CRY022, CRY021 is 3 - 1 = 2.
        const long long educated = sum({"CRY011", "CRY012", "CRY013", "CRY014", "CRY015", "CRY016"}, col);
        EXPECT_EQ(whole(w, "CRY021", col), educated - sum({"CRY022", "CRY023", "CRY024"}, col)) << col;
        EXPECT_EQ(whole(w, "CRY036", col),
                  educated - sum({"CRY031", "CRY032", "CRY033", "CRY034", "CRY035"}, col))
            << col;
        // A remainder, not a count: a record that none of the six other rows takes, such as one
        // with a null item_21, ends up here.
        EXPECT_EQ(
            whole(w, "CJB012", col),
            whole(w, "CJB01", col) - sum({"CJB011", "CJB013", "CJB014", "CJB015", "CJB016", "CJB017"}, col))
            << col;
        // The base is CLB01, the records with item_cglb '1', and not CJB01, which counts the
        // records of all kinds; the same holds for CJD03 below.
        EXPECT_EQ(whole(w, "CSP06", col),
                  whole(w, "CLB01", col) - sum({"CSP01", "CSP02", "CSP03", "CSP04", "CSP05"}, col))
            << col;
        EXPECT_EQ(whole(w, "CJD03", col), whole(w, "CLB01", col) - sum({"CJD01", "CJD02"}, col)) << col;
    }
    // The parts lose their decimals before they are added: 12.75 in two unit kinds makes hj 12 +
    // 12 = 24, not 25.50. That is why these rows were left out of the exact hj check above.
    for (const char* ltz : {"LTZ01", "LTZ02", "LTZ03", "LTZ04", "LTZ05"})
        EXPECT_EQ(whole(w, ltz, "hj"), whole(w, ltz, "dlkyjg") + whole(w, ltz, "dzyx") + whole(w, ltz, "qy") +
                                           whole(w, ltz, "yljg") + whole(w, ltz, "qt"))
            << ltz;

    // The result file: every row, GBK, CRLF, the columns of the table.
    const std::string text = resultText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 158);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 158);
    // rfind with position 0 tests only for a prefix, here the first row with its text, code and
    // first number.
    EXPECT_EQ(text.rfind("成果总数（项）\tCJB01\t300.00\t", 0), 0u) << text.substr(0, 80);

    // A second run gives the same table.
    const auto first = table(w);
    // The run is repeated in the same window, whose cells are already filled. If they were not
    // cleared first, the sums would double and 300 would become 600.
    ui.expectMessage("提示", "统计完成！");
    click(w.cb_tj);
    EXPECT_EQ(table(w), first);
    EXPECT_EQ(resultText(), text);
    EXPECT_EQ(vorn::test::countRows(rt::app().sqlca, "vorn_report_result"), 0)
        << "nothing is stored by the run";
}

// One record (and its persons) each; the cells named by row code after the run.
TEST_F(EarlierComputation, EdgeCasesOfSingleRecords) {
    // The ages in the persons case are worked out for 2024: 1990 gives 34 (CRY031) and 1979 gives
    // 45, the upper limit of the second band (CRY032). With the fixture's 2026 they would be 36
    // and 47, one band higher each.
    statistics::setCurrentYearForTests(2024);
    struct Cell {
        const char* bh;
        const char* column;
        const char* value;  // "~" for a null cell
    };
    // The columns and values are pasted into the INSERT as they stand, so they must agree in
    // number and order, and text values bring their own SQL quotes. Columns not named stay unset;
    // without item_62 the record is counted in qt, which is why most cells below name that column.
    struct Case {
        const char* what;
        const char* columns;  // of vorn besides the key
        const char* values;
        std::vector<std::string> persons;  // item_184, item_182, item_183 as SQL values
        std::vector<Cell> cells;
    } cases[] = {
        {"the local funding in whole numbers in the unit kind and hj",
         "item_62, item_142",
         "'1', 12.75",
         {},
         {{"CJF03", "dlkyjg", "12.00"},
          {"CJF03", "hj", "12.00"},
          {"CJF03", "kyzzqy", "~"},
          {"CJF00", "hj", "12.00"}}},
        {"the local funding of a converted institute exact in kyzzqy",
         "item_62, item_163, item_142",
         "'3', '1', 0.5",
         {},
         {{"CJF03", "qy", "0.00"},
          {"CJF03", "hj", "0.00"},
          {"CJF03", "kyzzqy", "0.50"},
          {"CJF00", "kyzzqy", "0.00"}}},
        {"every count of a converted institute goes into qy, hj and kyzzqy",
         "item_62, item_163, item_cglb, item_51_3",
         "'3', '1', '2', 4",
         {},
         {{"CJB01", "qy", "1.00"},
          {"CJB01", "hj", "1.00"},
          {"CJB01", "kyzzqy", "1.00"},
          {"CLB02", "kyzzqy", "1.00"},
          {"CZS10", "qy", "4.00"},
          {"CZS10", "hj", "4.00"},
          {"CZS10", "kyzzqy", "4.00"}}},
        {"the mark needs the enterprise kind",
         "item_62, item_163",
         "'1', '1'",
         {},
         {{"CJB01", "dlkyjg", "1.00"}, {"CJB01", "hj", "1.00"}, {"CJB01", "kyzzqy", "~"}}},
        {"unit kinds not exactly 1 to 4 are other", "item_62", "' 3'", {}, {{"CJB01", "qt", "1.00"}}},
        {"the project source after the national plan",
         "item_126",
         "'01;05;'",
         {},
         {{"CKT03", "qt", "1.00"}, {"CKT09", "qt", "~"}}},
        {"leading blanks of the project source", "item_126", "'  05;'", {}, {{"CKT03", "qt", "1.00"}}},
        {"a national plan alone counts in no project source row but in its plan",
         "item_126, gjkjjh",
         "'01;', '03'",
         {},
         {{"CGJ03", "qt", "1.00"}, {"CGJ00", "qt", "1.00"}, {"CKT09", "qt", "~"}}},
        {"no fallback to other for an empty project source", "item_126", "''", {}, {{"CKT09", "qt", "~"}}},
        {"a plan without a row counts in no plan total", "gjkjjh", "'5'", {}, {{"CGJ00", "qt", "~"}}},
        {"evaluation form 9 of applied technology is form 5",
         "item_21, item_cglb",
         "'9', '1'",
         {},
         {{"CJB015", "qt", "1.00"}, {"CJB016", "qt", "~"}}},
        {"evaluation form 9 of soft science is form 6",
         "item_21, item_cglb",
         "'9', '2'",
         {},
         {{"CJB016", "qt", "1.00"}, {"CJB015", "qt", "~"}}},
        {"a piece of the form list counts in the total only",
         "item_123",
         "'C;'",
         {},
         {{"CXS00", "qt", "1.00"}, {"CXS03", "qt", "~"}}},
        {"form F counts nowhere", "item_123", "'F'", {}, {{"CXS00", "qt", "~"}}},
        {"a quote in a code counts nothing",
         "item_21, item_cglb",
         "'''', '1'",
         {},
         {{"CLB01", "qt", "1.00"}}},
        {"the first two characters of the high-tech field and the null status",
         "item_cglb, item_124_1, item_32_1",
         "'1', '07;', 'BD'",
         {},
         {{"CGX05", "qt", "1.00"}, {"CYY03", "qt", "1.00"}, {"CWY02", "qt", "1.00"}, {"CWY04", "qt", "~"}}},
        {"the transformation total counts each test met",
         "item_cglb, item_151_1, hzzhsr, item_150",
         "'1', 100, 20, 3",
         {},
         {{"CSR00", "qt", "3.00"}, {"CSR08", "qt", "3.00"}, {"CSR06", "qt", "20.00"}}},
        {"amounts that cancel out count no transformation",
         "item_cglb, item_151_1, item_152_1",
         "'1', 5, -5",
         {},
         {{"CSR00", "qt", "~"}, {"LTZ02", "qt", "5.00"}, {"LTZ03", "qt", "-5.00"}}},
        {"an LTZ0 row's hj is the whole sum of its unit kinds; kyzzqy whole for item_154",
         "item_62, item_163, item_cglb, item_154",
         "'3', '1', '1', 12.75",
         {},
         {{"LTZ05", "qy", "12.75"}, {"LTZ05", "hj", "12.00"}, {"LTZ05", "kyzzqy", "12.00"}}},
        {"jirgzj exact in the unit kind, whole in kyzzqy",
         "item_62, item_163, item_cglb, jirgzj",
         "'3', '1', '1', 12.75",
         {},
         {{"CSR07", "qy", "12.75"}, {"CSR07", "hj", "12.75"}, {"CSR07", "kyzzqy", "12.00"}}},
        {"an applied and earning record counts in the promotion total; forms 1 and 7 of the list",
         "item_cglb, item_32, item_150, item_161",
         "'1', '1', 1, '1;2;7;'",
         {},
         {{"CTG00", "qt", "1.00"}, {"CTG01", "qt", "1.00"}, {"CTG03", "qt", "1.00"}, {"CTG02", "qt", "~"}}},
        {"applied without income counts in no promotion total",
         "item_cglb, item_32",
         "'1', '1'",
         {},
         {{"CTG00", "qt", "~"}, {"CSR06", "qt", "0.00"}, {"CSR08", "qt", "0.00"}}},
        {"the kind 1 steps are skipped for soft science",
         "item_cglb, item_32, item_150, item_161, hzzhsr",
         "'2', '1', 1, '1;', 5",
         {},
         {{"CTG00", "qt", "~"}, {"CTG01", "qt", "~"}, {"CSR06", "qt", "~"}, {"CYY01", "qt", "~"}}},
        {"the IP forms by any character of the list",
         "item_51",
         "'13;'",
         {},
         {{"CZS04", "qt", "1.00"}, {"CZS00", "qt", "1.00"}, {"CZS05", "qt", "~"}}},
        {"IP forms 5 and 6 are no part of the total",
         "item_51",
         "'5;6;'",
         {},
         {{"CZS05", "qt", "1.00"}, {"CZS06", "qt", "1.00"}, {"CZS00", "qt", "0.00"}}},
        {"persons by education, age as of today and title",
         "item_cglb",
         "'2'",
         {"'1', '1990.05.01', 'b'", "'2', '1979.06', 'B'", "'3', '', '9'", "NULL, NULL, NULL"},
         {{"CRY011", "qt", "1.00"},
          {"CRY031", "qt", "1.00"},
          {"CRY032", "qt", "1.00"},
          {"CRY035", "qt", "1.00"},
          {"CRY022", "qt", "1.00"},
          {"CRY021", "qt", "2.00"},
          {"CRY036", "qt", "0.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are emptied so that the cells come from this case's record alone.
        exec("DELETE FROM vorn");
        exec("DELETE FROM cgwcr");
        // The key begins with 2024, the year computed below; a record belongs to the year in the
        // first four characters of item_4.
        exec(std::string("INSERT INTO vorn (item_4, item_dqdm, ") + c.columns +
             ") VALUES ('2024000001', '001', " + c.values + ")");
        int n = 0;
        // Each person gets the record's key and a running item_187. A person string must hold
        // exactly three SQL values, in the order education, birth date, title.
        for (const std::string& p : c.persons)
            exec(
                "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_184, item_182, item_183) VALUES "
                "('2024000001', '001', " +
                std::to_string(++n) + ", " + p + ")");
        auto& w = computeYear("2024");
        for (const Cell& cell : c.cells) {
            const long r = w.codeRow(cell.bh);
            // Stops here for an unknown code, since the row number is used to read the cell next.
            ASSERT_GT(r, 0) << cell.bh;
            // The null cells matter: an applied record without income leaves CTG00 null, but CSR06
            // is 0.00 because its amount of 0 was added.
            EXPECT_EQ(shown(w, r, cell.column), cell.value) << cell.bh << " " << cell.column;
        }
        // Each case opens its own window, so this one is closed before the next.
        w.closeWindow();
    }
}

// The only records are of 2023 while 2022 is computed, so the rows come from the definitions and
// not from the records.
TEST_F(EarlierComputation, AYearWithoutRecordsGivesTheDefinitionsWithZeroDerivedRows) {
    makeRecords(5, "2023", 3);
    auto& w = computeYear("2022");
    ASSERT_EQ(w.dw_1.rowCount(), 158);
    EXPECT_EQ(statistics::lastProgress, "已统计记录：0");
    for (long r = 1; r <= w.dw_1.rowCount(); ++r) {
        EXPECT_EQ(w.dw_1.getItemString(r, "year").toString(), "2022");
        EXPECT_EQ(w.dw_1.getItemString(r, "glbmdm").toString(), "A01");
        for (const char* col : statistics::kEarlierColumns) EXPECT_EQ(num(w, r, col), "0.00");
    }
    // Read with shown, which would give "~" for a null: a remainder whose parts are all empty is
    // still written as 0.
    EXPECT_EQ(shown(w, w.codeRow("CRY021"), "kyzzqy"), "0.00") << "the remainder rows are written";
    const std::string text = resultText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 158);
}

// A result file that cannot be written is said instead of the completion; the computed rows stay.
TEST_F(EarlierComputation, AResultFileNotWrittenIsSaidInsteadOfTheCompletion) {
    makeRecords(5, "2024", 3);
    // A directory in the place of the file makes the write fail.
    std::filesystem::create_directories(folder.file("VORNTJ.TXT"));
    rt::ini::setProfileString(folder.file("vorn9.ini"), "TjReport", "Year", "2024");
    auto& w = openTjbbC();
    // The text after the path is the reason of the failure, which can differ between systems, so
    // any message is accepted and only its beginning is compared.
    ui.expectAnyMessage();
    click(w.cb_tj);
    ASSERT_TRUE(ui.lastMessage());
    EXPECT_EQ(ui.lastMessage()->title, "错误");
    EXPECT_EQ(ui.lastMessage()->text.rfind("统计结果文件没有写成！\n" + folder.file("VORNTJ.TXT") + ": ", 0),
              0u)
        << ui.lastMessage()->text;
    EXPECT_EQ(w.dw_1.rowCount(), 158);
    // The failed write has not replaced or removed what stood at that path.
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("VORNTJ.TXT")));
}

// Fails the run twice in the same window, first in the middle of the reading and then on a missing
// table. Both times the table must equal the copy taken before the first click.
TEST_F(EarlierComputation, AFailedReadReportsAndPutsTheTableAndFileBack) {
    makeRecords(5, "2024", 3);
    storeRows("2024", "2", 4);
    // Known content, compared byte for byte after the failure to show that the file of the earlier
    // run is kept.
    vorn::test::writeFile(folder.file("VORNTJ.TXT"), "earlier\r\n");
    rt::ini::setProfileString(folder.file("vorn9.ini"), "TjReport", "Year", "2024");
    auto& w = openTjbbC();
    const auto before = table(w);
    // The persons of the third record cannot be read.
    exec("ALTER TABLE cgwcr RENAME TO cgwcr_kept");
    // The view takes the table's name and passes the rows through, except for one record:
    // json('x') is malformed JSON and raises an SQLite error when that row is read. The query is
    // thus accepted, and the failure comes only while rows are being fetched.
    exec(
        "CREATE VIEW cgwcr AS SELECT item_4, item_dqdm, item_184, "
        "CASE WHEN item_4 = '2024000003' THEN json('x') ELSE item_182 END AS item_182, item_183 FROM "
        "cgwcr_kept");
    // Guarantees that the third record has at least one person; without one the view would never
    // reach json('x') and the run would succeed.
    exec(
        "INSERT INTO cgwcr_kept (item_4, item_dqdm, item_187, item_182) SELECT item_4, item_dqdm, 9, '1970' "
        "FROM vorn WHERE item_4 = '2024000003'");
    // A successful run enables this button, so it is disabled first to show that a failed run
    // leaves it as it was.
    w.cb_save.setEnabled(false);
    ui.expectAnyMessage();
    click(w.cb_tj);
    ASSERT_TRUE(ui.lastMessage());
    EXPECT_EQ(ui.lastMessage()->title, "错误");
    EXPECT_EQ(ui.lastMessage()->text.rfind("统计失败!\n", 0), 0u) << ui.lastMessage()->text;
    EXPECT_EQ(table(w), before);
    EXPECT_EQ(w.is_computed, "0");
    EXPECT_FALSE(w.cb_save.enabled());
    // Putting the rows back must not leave them marked as modified, or the window would hold
    // changes that nobody made.
    EXPECT_EQ(w.dw_1.modifiedCount(), 0);
    EXPECT_EQ(vorn::test::readFile(folder.file("VORNTJ.TXT")), "earlier\r\n");
    EXPECT_FALSE(rt::ui::isValid("w_prompt"));
    // The busy state ends on the failure path too: the progress window is gone and the pointer is
    // the arrow again.
    EXPECT_EQ(rt::ui::ui().pointer(), rt::ui::Pointer::Arrow);
    // A missing table fails at once in the same way.
    exec("DROP VIEW cgwcr");
    // Possible only after the view is dropped, since both use the same name. The persons are
    // readable again, so the missing zlqk is what makes the second run fail.
    exec("ALTER TABLE cgwcr_kept RENAME TO cgwcr");
    exec("ALTER TABLE zlqk RENAME TO zlqk_gone");
    ui.expectAnyMessage();
    click(w.cb_tj);
    ASSERT_TRUE(ui.lastMessage());
    EXPECT_EQ(ui.lastMessage()->text.rfind("统计失败!\n", 0), 0u);
    EXPECT_EQ(table(w), before);
}

}  // namespace
}  // namespace statstest
