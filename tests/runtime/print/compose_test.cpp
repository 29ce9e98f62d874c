/*
 * Checks how DataWindow rows, script lines and page ranges become printed pages. Most tests create
 * a DataWindow from YAML, fill its rows, have composeDataWindow lay them out and then read the
 * text and rectangle items back off the resulting pages. The print tests go one step further: they
 * install a local ScriptedUi as the global UI, print, put the former UI back and look at what was
 * recorded. Some of them also change the global progress delay. Item order matters throughout,
 * because many checks pick texts by their position on the page.
 */
#include "runtime/print/compose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <map>

#include "runtime/dw/datawindow.h"
#include "runtime/ui/scripted_ui.h"

using rt::Value;
using namespace rt::print;

namespace {

// The pointers refer into p.items, so the page must outlive the result and stay unchanged. The
// order is that of the items, which several tests rely on as the reading order.
std::vector<const Text*> texts(const Page& p) {
    std::vector<const Text*> out;
    for (const Item& it : p.items)
        if (auto* t = std::get_if<Text>(&it)) out.push_back(t);
    return out;
}

// Matches a whole text item exactly. A text that was wrapped or cut into several items is not
// found, which lets tests use this to show that a word stayed in one piece.
bool hasText(const Page& p, const std::string& s) {
    for (const Text* t : texts(p))
        if (t->text == s) return true;
    return false;
}

// Text items of a page that lie inside the body (not the footer).
std::vector<std::string> bodyTexts(const Document& d, const Page& p) {
    std::vector<std::string> out;
    // y grows downward, so y + height is the lower edge of the item. The small slack keeps a text
    // that ends exactly on the bottom margin from being lost to rounding.
    for (const Text* t : texts(p))
        if (t->y + t->height <= d.height - d.margins.bottom + 1e-6) out.push_back(t->text);
    return out;
}

// Returns void because ASSERT_EQ may stand only in a function that returns nothing. A failure ends
// this helper and not the test that called it.
void load(rt::dw::DataWindow& dw, const std::string& yaml) {
    std::string err;
    ASSERT_EQ(dw.create(yaml, &err), 1) << err;
}

// Three columns are visible, so each row adds three body texts, and the index arithmetic in the
// grid tests depends on that. The kind column stores codes 1 and 2 but shows their display texts.
// The text ends with a line break, so that tests can append a top-level layout key.
const char* kGrid = R"(
style: grid
columns:
  - {name: no, type: char(10), caption: 登记号, width: 100}
  - {name: title, type: varchar(500), caption: 成果名称, width: 300}
  - {name: hidden, type: char(4), caption: 隐藏, visible: false}
  - {name: kind, type: char(1), caption: 类别, width: 80, edit: {ddlb: [{display: 应用, code: "1"}, {display: 软件, code: "2"}]}}
)";

// Row i gets the number 2024 followed by 1000 + i, so row 1 is 20241001 and row 12 is 20241012.
// Odd rows get code 1 and even rows code 2. The tests work out the expected cell texts from these
// rules, so a change here must be made there too.
void fillGrid(rt::dw::DataWindow& dw, int rows) {
    for (int i = 1; i <= rows; ++i) {
        long r = dw.insertRow(0);
        dw.setItem(r, "no", Value("2024" + std::to_string(1000 + i)));
        dw.setItem(r, "title", Value("成果" + std::to_string(i)));
        dw.setItem(r, "hidden", Value("秘密"));
        dw.setItem(r, "kind", Value(i % 2 ? "1" : "2"));
    }
}

TEST(Measure, WideCharactersTakeAFullEm) {
    const double em = 10 * kMmPerPoint;
    struct Case {
        const char* text;
        double ems;
        bool bold;
    } cases[] = {{"", 0, false},
                 {"ab", 1.112, false},
                 {"成果", 2, false},
                 {"成果ab", 3.112, false},
                 {"（１）", 3, false},
                 {"a 中", 1.834, false},
                 {"2003000001", 5.56, false},
                 {"2003-05-09", 5.114, false},
                 {"bd", 1.222, true}};
    for (const auto& c : cases) EXPECT_NEAR(textWidth(c.text, 10, c.bold), c.ems * em, 1e-9) << c.text;
}

// Line widths are in ems too. "中文abc" at 2 ems breaks before abc, since abc needs about 1.6 ems
// and would fit only on a line of its own. The blank at which a line breaks belongs to neither
// line, and an empty line in the text stays as an empty string. A closing mark may push a line
// past its width: "一二三，" takes 4 ems where 3 were asked for.
TEST(Measure, WrapKeepsLineBreaksAndWidths) {
    const double em = 10 * kMmPerPoint;
    struct Case {
        std::string text;
        double widthEms;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 5, {""}},
        {"一二三四五六七", 3, {"一二三", "四五六", "七"}},
        {"一二\n\n三", 5, {"一二", "", "三"}},
        {"一二\r\n三", 5, {"一二", "三"}},
        {"hello world again", 4.5, {"hello", "world", "again"}},
        {"hello world again", 6, {"hello world", "again"}},
        {"中文abc", 2, {"中文", "abc"}},
        // A number or code goes to the next line whole, also after wide characters.
        {"电话010-68597114", 7, {"电话", "010-68597114"}},
        {"No. ZL2005-1.6 x", 5.5, {"No.", "ZL2005-1.6", "x"}},
        // Wider than the line by itself: cut anyway, never an endless loop.
        {"abcdefgh", 1.2, {"ab", "cd", "ef", "gh"}},
        {"一", 0.2, {"一"}},
        // A closing mark stays at the end of the line it follows.
        {"一二三，四五。", 3, {"一二三，", "四五。"}},
        {"一二三四五六）七", 3, {"一二三", "四五六）", "七"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrapText(c.text, c.widthEms * em, 10), c.lines) << c.text;
}

// The document has six pages. An empty optional means the range cannot be read, while an empty
// list means it was read but names no page that exists, as with 9 or 0. Pages come out ascending
// and without duplicates, so "5,1-2,2" gives 1, 2, 5. Ends outside the document are clipped: "4-9"
// gives 4 to 6 and "0-2" gives 1 and 2. A blank range stands for all pages, and a reversed one is
// an error.
TEST(PageRange, ParsesAndClips) {
    using V = std::vector<int>;
    struct Case {
        const char* range;
        std::optional<V> pages;
    } cases[] = {
        {"", V{1, 2, 3, 4, 5, 6}},
        {"1-3,5", V{1, 2, 3, 5}},
        {"5,1-2,2", V{1, 2, 5}},
        {" 2 - 3 ", V{2, 3}},
        {"4-9", V{4, 5, 6}},
        {"9", V{}},
        {"3-1", std::nullopt},
        {"a", std::nullopt},
        {"1,,2", std::nullopt},
        {"-2", std::nullopt},
        {"1,", std::nullopt},
        {"0", V{}},
        {"0-0", V{}},
        {"0-2", V{1, 2}},
        // Full-width digits, dashes, commas and blanks, as a Chinese input method types them.
        {"２", V{2}},
        {"1－2", V{1, 2}},
        {"1，3", V{1, 3}},
        {"１—３、５", V{1, 2, 3, 5}},
        {"1——3", V{1, 2, 3}},
        {"　４　", V{4}},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePageRange(c.range, 6), c.pages) << c.range;
}

// printOrder gives zero-based indexes into pages. With two pages and two copies, collated printing
// repeats the whole set, and uncollated printing repeats each page before it goes on to the next.
TEST(PrintOrder, CopiesCollatedOrNot) {
    Document d;
    d.pages.resize(2);
    d.copies = 2;
    d.collate = true;
    EXPECT_EQ(d.printOrder(), (std::vector<int>{0, 1, 0, 1}));
    d.collate = false;
    EXPECT_EQ(d.printOrder(), (std::vector<int>{0, 0, 1, 1}));
    // A stream of the same pages goes out in the same order.
    d.pages[0].number = 1;
    // The stream's callback gets a page and not its index, so the pages are numbered from 1 here
    // and number - 1 is compared with the index from printOrder.
    d.pages[1].number = 2;
    for (bool collate : {true, false}) {
        d.collate = collate;
        std::vector<int> order;
        EXPECT_TRUE(PageStream::of(d).print([&](const Page& p) {
            order.push_back(p.number - 1);
            return true;
        }));
        EXPECT_EQ(order, d.printOrder());
    }
}

// One hundred rows are meant to overflow the first page, so that the repeated heading gets tested.
// On each page the body texts are the three headings followed by three texts per row, from left to
// right.
TEST(ComposeGrid, HeadingOnEveryPageAndRowsInOrder) {
    rt::dw::DataWindow dw;
    load(dw, kGrid);
    fillGrid(dw, 100);
    Document d = composeDataWindow(dw, PrintSettings{});
    ASSERT_GT(d.pages.size(), 1u);
    EXPECT_EQ(d.composedPages, static_cast<int>(d.pages.size()));
    // Counts the rows across all pages and is not reset at a page break. Its end value of 101
    // shows that no row was lost or printed twice.
    int next = 1;
    for (const Page& p : d.pages) {
        auto body = bodyTexts(d, p);
        // The heading first; the hidden column nowhere.
        ASSERT_GE(body.size(), 3u);
        EXPECT_EQ(body[0], "登记号");
        EXPECT_EQ(body[1], "成果名称");
        EXPECT_EQ(body[2], "类别");
        for (const auto& t : body) EXPECT_NE(t, "秘密");
        // Starts behind the three headings and takes one row per step. Here i is the number cell
        // and i + 2 the kind cell.
        for (size_t i = 3; i + 2 < body.size(); i += 3) {
            EXPECT_EQ(body[i], "2024" + std::to_string(1000 + next));
            EXPECT_EQ(body[i + 2], next % 2 ? "应用" : "软件");  // the display value of the code
            ++next;
        }
        // The footer holds the page's own number and the total, and the total is known only when
        // all pages have been laid out.
        EXPECT_TRUE(
            hasText(p, "第" + std::to_string(p.number) + "页 共" + std::to_string(d.pages.size()) + "页"));
        // Nothing below the body's end but the footer.
        for (const Item& it : p.items)
            if (auto* r = std::get_if<Rect>(&it))
                EXPECT_LE(r->y + r->height, d.height - d.margins.bottom + 1e-6);
    }
    EXPECT_EQ(next, 101);
}

TEST(ComposeGrid, RowsPerPageBreaksAtThatRow) {
    rt::dw::DataWindow dw;
    load(dw, std::string(kGrid) + "layout: {rows_per_page: 4}\n");
    fillGrid(dw, 10);
    Document d = composeDataWindow(dw, PrintSettings{});
    ASSERT_EQ(d.pages.size(), 3u);
    // Ten rows at four a page split into 4, 4 and 2, so the pages start with rows 1, 5 and 9.
    // Index 3 of the body is the first cell after the three headings.
    const char* firstOnPage[] = {"20241001", "20241005", "20241009"};
    for (size_t i = 0; i < 3; ++i) {
        auto body = bodyTexts(d, d.pages[i]);
        ASSERT_GT(body.size(), 3u);
        EXPECT_EQ(body[3], firstOnPage[i]);
    }
    // The last page holds three headings and two rows of three cells, nine texts in all.
    EXPECT_EQ(bodyTexts(d, d.pages[2]).size(), 3u + 2 * 3);
}

TEST(ComposeGrid, LongCellWrapsAndTheRowStaysWhole) {
    rt::dw::DataWindow dw;
    load(dw, kGrid);
    fillGrid(dw, 3);
    std::string longTitle;
    // Makes a title of 240 wide characters, far too long for one line of its column.
    for (int i = 0; i < 60; ++i) longTitle += "科技成果";
    dw.setItem(2, "title", Value(longTitle));
    Document d = composeDataWindow(dw, PrintSettings{});
    ASSERT_EQ(d.pages.size(), 1u);
    std::string joined;
    double cellWidth = 0;
    // The title repeats a group of four characters, and only lines that begin with 科技 are
    // collected. So joined equals the whole title only if each line but the last holds a multiple
    // of four characters. Another font size or column width changes where the lines break and can
    // fail this test though no text is lost.
    for (const Text* t : texts(d.pages[0]))
        if (t->text.rfind("科技", 0) == 0) {
            joined += t->text;
            cellWidth = t->width;
            EXPECT_LE(textWidth(t->text, t->size), t->width + 1e-6);
        }
    EXPECT_EQ(joined, longTitle);
    EXPECT_GT(cellWidth, 0);
    // Row 3 comes below the whole of row 2.
    double lastOf2 = 0, row3 = 0;
    // lastOf2 becomes the top of the lowest title line in row 2. Row 3 must start below it, which
    // shows that the row's height follows its tallest cell.
    for (const Text* t : texts(d.pages[0])) {
        if (t->text.rfind("科技", 0) == 0) lastOf2 = std::max(lastOf2, t->y);
        if (t->text == "20241003") row3 = t->y;
    }
    EXPECT_GT(row3, lastOf2);
}

// A page range is a choice among pages already laid out. The kept pages keep their number, the
// footer still shows the total of six, and composedPages counts all pages while pages.size()
// counts the chosen ones.
TEST(ComposeGrid, PageRangeKeepsTheFooterNumbers) {
    rt::dw::DataWindow dw;
    load(dw, std::string(kGrid) + "layout: {rows_per_page: 2}\n");
    fillGrid(dw, 12);  // six pages
    PrintSettings s;
    s.pageRange = "1-3,5";
    Document d = composeDataWindow(dw, s);
    ASSERT_EQ(d.pages.size(), 4u);
    EXPECT_EQ(d.composedPages, 6);
    int numbers[] = {1, 2, 3, 5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.pages[i].number, numbers[i]);
        EXPECT_TRUE(hasText(d.pages[i], "第" + std::to_string(numbers[i]) + "页 共6页"));
    }
    // The fourth page kept is page 5. At two rows a page it starts with row (5 - 1) * 2 + 1 = 9.
    EXPECT_EQ(bodyTexts(d, d.pages[3])[3], "20241009");

    s.pageRange = "";
    s.pageRangeInclude = 1;  // even pages
    // The empty range takes all six pages and the parity keeps 2, 4 and 6.
    d = composeDataWindow(dw, s);
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_EQ(d.pages[0].number, 2);
    // A range that cannot be read prints no page, never every page.
    s.pageRange = "bad";
    s.pageRangeInclude = 0;
    EXPECT_EQ(composeDataWindow(dw, s).pages.size(), 0u);
    // The page count is the whole document's, whatever range the DataWindow holds.
    dw.setPrintPageRange("2");
    EXPECT_EQ(pageCount(dw), 6);
    // A full-width range reaches the DataWindow in its ASCII form.
    EXPECT_EQ(dw.setPrintPageRange("２－３"), 1);
    // The range now comes from the DataWindow's own settings, as it does in a real print, and not
    // from the local s used above.
    d = composeDataWindow(dw, PrintSettings::from(dw.printSettings()));
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_EQ(d.pages[0].number, 2);
}

// The second value is the parity: 0 keeps all pages of the range, 1 the even ones and 2 the odd
// ones. It applies after the range is clipped to the three pages, so "2-7" with 2 becomes 2, 3 and
// then just 3. An unreadable range gives an empty list here, where parsePageRange gives an empty
// optional.
TEST(PageRange, PagesOfARangeWithItsParity) {
    struct Case {
        const char* range;
        int include;
        std::vector<int> pages;
    } cases[] = {
        {"", 0, {1, 2, 3}}, {"  ", 2, {1, 3}}, {"2-7", 0, {2, 3}}, {"2-7", 2, {3}},
        {"7", 0, {}},       {"3", 1, {}},      {"bad", 1, {}},     {"1,3", 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rangePages(c.range, c.include, 3), c.pages) << c.range << "/" << c.include;
}

// The page size is A4 in millimetres with its sides swapped. A landscape page is lower and holds
// fewer rows, so the same 60 rows need more pages than in portrait. Copies, collation and file
// name do not affect the layout and are passed on to the Document.
TEST(ComposeGrid, LandscapeSwapsThePageAndWidensTheBody) {
    rt::dw::DataWindow dw;
    load(dw, kGrid);
    fillGrid(dw, 60);
    PrintSettings s;
    s.orientation = Orientation::Landscape;
    s.copies = 3;
    s.collate = false;
    s.fileName = "/tmp/x.pdf";
    Document land = composeDataWindow(dw, s);
    Document port = composeDataWindow(dw, PrintSettings{});
    EXPECT_EQ(land.width, 297);
    EXPECT_EQ(land.height, 210);
    EXPECT_GT(land.pages.size(), port.pages.size());
    EXPECT_EQ(land.copies, 3);
    EXPECT_FALSE(land.collate);
    EXPECT_EQ(land.fileName, "/tmp/x.pdf");
}

// Column headings break between words, never inside one: a heading whose longest word is wider
// than its column prints a little smaller (the statistics tables, landscape).
TEST(ComposeGrid, HeadingsBreakBetweenWordsOnly) {
    rt::dw::DataWindow dw;
    load(dw, R"(
style: grid
columns:
  - {name: xmmc, type: char(100), caption: 项目名称, width: 290}
  - {name: bh, type: char(10), caption: 编号, width: 70}
  - {name: hj, type: char(10), caption: 合计, width: 90}
  - {name: dlkyjg, type: char(10), caption: 独立科研机构, width: 90}
  - {name: dzyx, type: char(10), caption: 大专院校, width: 90}
  - {name: qy, type: char(10), caption: 企业, width: 90}
  - {name: kyzzqy, type: char(10), caption: 其中：科研机构转制型企业, width: 170}
  - {name: zl, type: char(10), caption: 专利（件）, width: 40}
  - {name: qt, type: char(10), caption: 其他, width: 90}
print: {orientation: 1}
)");
    dw.setItem(dw.insertRow(0), "xmmc", Value("成果总数"));
    // A long text in the first column takes the room the headings would otherwise get.
    std::string longName;
    // Fifty wide characters without a blank make the first column compete for the width that the
    // heading words need.
    for (int i = 0; i < 50; ++i) longName += "项";
    dw.setItem(dw.insertRow(0), "xmmc", Value(longName));
    PrintSettings s;
    s.orientation = Orientation::Landscape;
    Document d = composeDataWindow(dw, s);
    const Page& p = d.pages[0];
    const Text* whole = nullptr;
    // The heading is found only if it was printed as one item. A heading broken inside the word
    // leaves whole null, and the assertion then shows the page's text.
    for (const Text* t : texts(p))
        if (t->text == "独立科研机构") whole = t;
    ASSERT_TRUE(whole) << d.plainText();
    EXPECT_LT(whole->size, s.fontSize) << "printed smaller to stay one word";
    // Two results are accepted: the heading on one line, or broken right after the colon. The next
    // check does the same for a break before the opening bracket.
    EXPECT_TRUE(hasText(p, "其中：科研机构转制型企业") ||
                (hasText(p, "其中：") && hasText(p, "科研机构转制型企业")))
        << d.plainText();
    EXPECT_TRUE(hasText(p, "专利（件）") || (hasText(p, "专利") && hasText(p, "（件）"))) << d.plainText();
    for (const char* kept : {"项目名称", "大专院校", "其他", "成果总数"})
        EXPECT_TRUE(hasText(p, kept)) << kept;
}

// A table wider than the paper: the columns of long texts get the width, the short ones
// (numbers, codes, short names) give way down to what they need; numbers stay whole.
TEST(ComposeGrid, LongColumnsTakeTheWidthShortOnesGiveWay) {
    // The owner column is never filled, so it stands for an empty column that should give up its
    // room. The first, second and sixth columns hold numbers and codes that may not be broken.
    rt::dw::DataWindow dw;
    load(dw, R"(
style: grid
columns:
  - {name: item_4, type: char(10), caption: 登记号, width: 96}
  - {name: item_120, type: char(30), caption: 地方部门登记号, width: 150}
  - {name: item_3, type: char(140), caption: 成果名称, width: 300}
  - {name: item_9, type: char(140), caption: 第一完成单位, width: 220}
  - {name: kind, type: char(10), caption: 类别, width: 70}
  - {name: item_121, type: char(10), caption: 登记时间, width: 90}
  - {name: owner, type: char(40), caption: 所属单位, width: 180}
)");
    for (int i = 1; i <= 3; ++i) {
        const long r = dw.insertRow(0);
        dw.setItem(r, "item_4", Value("200300000" + std::to_string(i)));
        dw.setItem(r, "item_120", Value("京2003-00" + std::to_string(i)));
        dw.setItem(r, "item_3", Value("基于多源数据融合的区域农业干旱监测预警关键技术研究与示范"));
        dw.setItem(r, "item_9", Value("某省农业科学院农业资源与环境研究所"));
        dw.setItem(r, "kind", Value("应用技术"));
        dw.setItem(r, "item_121", Value("2003-05-09"));
    }
    Document d = composeDataWindow(dw, PrintSettings{});
    ASSERT_EQ(d.pages.size(), 1u);
    // Headings are recognised by their bold type. One that was broken over lines is stored under
    // its pieces, and looking it up whole then gives 0.
    std::map<std::string, double> width;  // by heading
    for (const Item& it : d.pages[0].items)
        if (auto* t = std::get_if<Text>(&it); t && t->bold) width[t->text] = t->width;
    // The body is the 210 mm width of an A4 page less 40 mm for the two side margins together.
    const double body = 210 - 40;
    // The numbers and codes take their width at the list's size; the long texts share what the
    // short columns leave, the empty one giving way.
    const double numbers = textWidth("2003000001", 10.5) + textWidth("京2003-001", 10.5) +
                           textWidth("2003-05-09", 10.5) + 6 * 1.2;
    // 770 is the sum of the declared widths of the four columns without numbers or codes: 300 +
    // 220 + 70 + 180. The title column must get more than its plain share of the remaining width,
    // because the short and the empty column give some of theirs away.
    EXPECT_GT(width["成果名称"], (body - numbers) * 300 / 770) << "more than its share of what is left";
    EXPECT_GT(width["第一完成单位"], width["所属单位"]);
    // 1106 is the sum of all seven declared widths. Scaling them evenly would give this column 170
    // * 180 / 1106, about 27.7 mm, and it must stay below that.
    EXPECT_LT(width["所属单位"], body * 180 / 1106) << "an empty column gives way";
    for (const char* whole : {"2003000001", "京2003-001", "2003-05-09"}) {
        const Text* found = nullptr;
        for (const Text* t : texts(d.pages[0]))
            if (t->text == whole) found = t;
        ASSERT_TRUE(found) << whole << " unbroken\n" << d.plainText();
        EXPECT_EQ(found->size, 10.5) << whole << " at the list's size";
    }
}

// A count table of twenty columns: its row names and the twenty industry headings, one indented.
const char* kIndustries[] = {"农、林、牧、渔业",
                             "采矿业",
                             "制造业",
                             "电力、热力、燃气及水生产和供应业",
                             "建筑业",
                             "批发和零售业",
                             "交通运输、仓储和邮政业",
                             "住宿和餐饮业",
                             "信息传输、软件和信息技术服务业",
                             "金融业",
                             "房地产业",
                             "租赁和商务服务业",
                             "科学研究和技术服务业",
                             "水利、环境和公共设施管理业",
                             "居民服务、修理和其他服务业",
                             "教育",
                             "卫生和社会工作",
                             "文化、体育和娱乐业",
                             "公共管理、社会保障和社会组织",
                             "  国际组织"};
// Names of 2, 9 and 14 wide characters, so the column of row names needs room for the longest one
// on each sheet.
const char* kRowNames[] = {"数学", "信息科学与系统科学", "信息与系统科学相关工程与技术"};

// Builds one column of names and twenty of counts, bl1 to bl20, so kIndustries must keep twenty
// entries. The captions are quoted because YAML would otherwise drop the leading blanks of the
// last one. The names repeat every three rows.
void countTable(rt::dw::DataWindow& dw, long rows) {
    std::string yaml =
        "style: grid\ncolumns:\n  - {name: zl, type: char(140), caption: 学科分类, width: 220}\n";
    for (int c = 1; c <= 20; ++c)
        yaml += "  - {name: bl" + std::to_string(c) + ", type: char(30), caption: \"" + kIndustries[c - 1] +
                "\", width: 90, alignment: right}\n";
    load(dw, yaml);
    for (long r = 1; r <= rows; ++r) {
        // The cell in row r and column c holds r * 100 + c, so row 3, column 20 is 320. As c stays
        // below 100, no two cells share a value, and a count can be traced to its cell.
        const long row = dw.insertRow(0);
        dw.setItem(row, "zl", Value(kRowNames[(r - 1) % 3]));
        for (int c = 1; c <= 20; ++c)
            dw.setItem(row, "bl" + std::to_string(c), Value(std::to_string(r * 100 + c)));
    }
}

// A table wider than its sheet even at its least goes on over further sheets, the row names on
// every one: each sheet holds the same rows, every row name whole, every heading broken only
// between its words, every count printed once.
TEST(ComposeGrid, AWideTableGoesOnOverSheetsWithItsRowNames) {
    rt::dw::DataWindow dw;
    countTable(dw, 3);
    Document d = composeDataWindow(dw, PrintSettings{});
    ASSERT_GT(d.pages.size(), 1u) << d.plainText();
    // Counts how often each exact text appears over all sheets. A count missing from the sheets
    // shows up as 0 and one printed on two sheets as 2.
    std::map<std::string, int> printed;
    for (const Page& p : d.pages) {
        std::vector<std::string> names;
        for (const Text* t : texts(p)) {
            ++printed[t->text];
            // Collects the row names in page order. The comparison below fails if a name is
            // broken, missing, repeated or out of order on a sheet.
            if (std::find(std::begin(kRowNames), std::end(kRowNames), t->text) != std::end(kRowNames))
                names.push_back(t->text);
            // Text may shrink to seven tenths of the normal 10.5, which is 7.35, and no further.
            EXPECT_GE(t->size, 10.5 * 0.7 - 1e-9) << t->text;
            // The last heading starts with two blanks. A break right behind them would leave a
            // line of blanks only.
            if (t->bold)
                EXPECT_NE(t->text.find_first_not_of(' '), std::string::npos) << "a blank heading line";
        }
        EXPECT_EQ(names, std::vector<std::string>(std::begin(kRowNames), std::end(kRowNames))) << p.number;
        EXPECT_TRUE(hasText(p, "学科分类")) << p.number;
        // The sheets divide the columns and not the rows, so each of them reports the same first
        // and last row.
        EXPECT_EQ(p.firstRow, 1);
        EXPECT_EQ(p.lastRow, 3);
    }
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 20; ++c) EXPECT_EQ(printed[std::to_string(r * 100 + c)], 1) << r << " " << c;
    // A heading's lines are its words: joined they give the heading, no line ends inside a word.
    for (const char* h : {"采矿业", "国际组织", "批发和零售业", "科学研究和技术服务业"})
        EXPECT_EQ(printed[h], 1) << h << "\n" << d.plainText();
    // These words follow a comma inside longer headings. Each may be a line of its own or share a
    // line with the words before it, so the plain text is searched as well.
    for (const char* word :
         {"软件和信息技术服务业", "燃气及水生产和供应业", "社会保障和社会组织", "修理和其他服务业"})
        EXPECT_TRUE(printed[word] == 1 || d.plainText().find(word) != std::string::npos) << word;
}

// The columns of a long table are fitted once a print, while the progress tells the rows
// measured; then the pages are made.
TEST(PrintJob, AWideTableIsFittedOncePerPrintAndShowsItMeasuring) {
    rt::ui::ScriptedUi ui;
    rt::ui::Ui* before = rt::ui::setUi(&ui);
    // With no delay, progress steps are reported from the start, however fast the print runs. The
    // setting is global and goes back to 500 below.
    setPrintProgressDelay(0);
    rt::dw::DataWindow dw;
    countTable(dw, 2100);
    const long job = printOpen();
    print(job, "查询结果列表");
    printDataWindow(job, dw);
    EXPECT_EQ(printClose(job), 1);
    // The delay and the UI are both put back before the ASSERT below. A failed ASSERT leaves the
    // test at once, and the global UI would otherwise still point to the local ui.
    setPrintProgressDelay(500);
    rt::ui::setUi(before);
    std::vector<std::string> measured;
    // Only the measuring steps speak of rows (行); the other steps count pages.
    for (const auto& step : ui.progressLog())
        if (step.text.find(" 行") != std::string::npos) measured.push_back(step.text);
    // The steps come at multiples of 1024, so 2100 rows give two of them. Fitting the columns a
    // second time would add the same two steps again, and the exact comparison would fail.
    EXPECT_EQ(measured, (std::vector<std::string>{"正在排版：第 1024 行，共 2100 行",
                                                  "正在排版：第 2048 行，共 2100 行"}));
    ASSERT_FALSE(ui.progressLog().empty());
    EXPECT_EQ(ui.progressLog().front().text, measured.front());
}

// One long text without a blank among short ones wraps inside its own cell: the other columns
// keep the widths they have without it, and nothing of it is lost.
TEST(ComposeGrid, OneLongUnbrokenTextWrapsInItsOwnCell) {
    const std::string longName =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
    // Composes the same table with or without the long text in row 7 and returns the column widths
    // by heading. If joined is given, it collects the pieces of the long text as they appear on
    // the pages.
    auto widths = [&](bool withLong, std::string* joined) {
        rt::dw::DataWindow dw;
        load(dw, R"(
style: grid
columns:
  - {name: item_4, type: char(10), caption: 登记号, width: 96}
  - {name: item_3, type: char(140), caption: 成果名称, width: 300}
  - {name: item_9, type: char(140), caption: 第一完成单位, width: 220}
  - {name: item_dqdm, type: char(10), caption: 登记单位, width: 120}
  - {name: kind, type: char(10), caption: 类别, width: 70}
  - {name: item_121, type: char(10), caption: 登记时间, width: 90}
)");
        for (int i = 1; i <= 20; ++i) {
            const long r = dw.insertRow(0);
            dw.setItem(r, "item_4", Value("20030000" + std::to_string(10 + i)));
            dw.setItem(r, "item_3",
                       Value(withLong && i == 7 ? longName : "高效节能电机第" + std::to_string(i) + "项"));
            dw.setItem(r, "item_9", Value("某省农业科学院农业资源与环境研究所"));
            dw.setItem(r, "item_dqdm", Value("北京市科委"));
            dw.setItem(r, "kind", Value("应用技术"));
            dw.setItem(r, "item_121", Value("2003-05-09"));
        }
        Document d = composeDataWindow(dw, PrintSettings{});
        std::map<std::string, double> out;  // by heading
        for (const Page& p : d.pages)
            for (const Text* t : texts(p)) {
                if (t->bold) out[t->text] = t->width;
                // A piece is any text that occurs inside longName. The table's other cells do not
                // match, since they hold wide characters or digit runs that longName lacks.
                if (joined && !t->text.empty() && longName.find(t->text) != std::string::npos)
                    *joined += t->text;
                // Both the register numbers and the dates start with 2003 and are ten characters
                // long, so a shorter text here would be a broken one.
                if (t->text.rfind("2003", 0) == 0) EXPECT_TRUE(t->text.size() == 10) << t->text;
            }
        return out;
    };
    std::string joined;
    const auto plain = widths(false, nullptr), withLong = widths(true, &joined);
    EXPECT_EQ(joined, longName);
    // Widths may differ by up to 1 mm. The lookup with at() throws if a heading is missing, so the
    // headings must also break in the same way in both tables.
    for (const auto& [heading, w] : plain) EXPECT_NEAR(withLong.at(heading), w, 1.0) << heading;
}

TEST(ComposeGrid, NumbersAndCodesStayWholeInNarrowCells) {
    rt::dw::DataWindow dw;
    load(dw, R"(
style: grid
layout: {font_size: 9}
columns:
  - {name: name, type: char(20), caption: 姓名, width: 56}
  - {name: tel, type: char(40), caption: 联系电话, width: 72}
)");
    // Two values fit the narrow cell once they are printed smaller. The third has 36 letters and
    // digits without a blank and does not fit even then.
    const char* values[][2] = {
        {"孙敏", "010-68597114"}, {"李强", "13912345678"}, {"王五", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}};
    for (const auto& v : values) {
        const long r = dw.insertRow(0);
        dw.setItem(r, "name", Value(v[0]));
        dw.setItem(r, "tel", Value(v[1]));
    }
    Document d = composeDataWindow(dw, PrintSettings{});
    const Page& p = d.pages[0];
    for (const char* whole : {"010-68597114", "13912345678"}) {
        const Text* t = nullptr;
        for (const Text* x : texts(p))
            if (x->text == whole) t = x;
        ASSERT_TRUE(t) << whole << "\n" << d.plainText();
        EXPECT_LT(t->size, 9) << whole;
        // The smallest size is six tenths of the list's font size, here 5.4. Below that, a value
        // is wrapped instead.
        EXPECT_GE(t->size, 9 * 0.6 - 1e-9) << whole;
    }
    // Too long even at six tenths: it wraps, and nothing of it is lost.
    const std::vector<const Text*> all = texts(p);
    auto it =
        std::find_if(all.begin(), all.end(), [](const Text* x) { return x->text.rfind("ABC", 0) == 0; });
    ASSERT_NE(it, all.end()) << d.plainText();
    EXPECT_NE((*it)->text.size(), 36u);
    std::string joined;
    // Joins the items that follow the first piece until 36 characters are reached. This works
    // because the long value is the last cell of the last row, so its lines stand next to each
    // other in the item list.
    for (; it != all.end() && joined.size() < 36; ++it) joined += (*it)->text;
    EXPECT_EQ(joined, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") << d.plainText();
}

// Without rows the layout still makes one page with heading and footer, so an empty list can be
// printed and counts as one page.
TEST(ComposeGrid, EmptyDataWindowStillGivesAPage) {
    rt::dw::DataWindow dw;
    load(dw, kGrid);
    Document d = composeDataWindow(dw, PrintSettings{});
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_TRUE(hasText(d.pages[0], "登记号"));
    EXPECT_TRUE(hasText(d.pages[0], "第1页 共1页"));
}

// Freeform style prints each column as a caption with a colon, followed by its value, in the order
// of the columns.
const char* kForm = R"(
style: freeform
columns:
  - {name: helptext, type: long varchar, caption: 帮助信息}
  - {name: note, type: varchar(20), caption: 备注}
)";

TEST(ComposeFreeform, CaptionValuePairsAndLongTextAcrossPages) {
    rt::dw::DataWindow dw;
    load(dw, kForm);
    std::string para = "成果登记系统用于登记科技成果并逐级上报。";
    std::string text;
    // Makes 120 short paragraphs and a last line without a line break, enough to run over at least
    // three pages.
    for (int i = 0; i < 120; ++i) text += para + "\n";
    text += "最后一行";
    dw.insertRow(0);
    dw.setItem(1, "helptext", Value(text));
    dw.setItem(1, "note", Value("完"));
    Document d = composeDataWindow(dw, PrintSettings{});
    ASSERT_GE(d.pages.size(), 3u);
    auto first = bodyTexts(d, d.pages[0]);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], "帮助信息：");
    // The value's lines, in order, make the whole text again.
    std::string back;
    // A line break is added after each printed line, so the result equals the text only while each
    // paragraph fits on one line. Captions and the note's value are left out, whichever page they
    // are on.
    for (const Page& p : d.pages)
        for (const auto& t : bodyTexts(d, p))
            if (t != "帮助信息：" && t != "备注：" && t != "完") back += t + "\n";
    EXPECT_EQ(back, text + "\n");
    auto last = bodyTexts(d, d.pages.back());
    // The note is the second column, so its caption and value must be the last two body texts,
    // after the whole of the long value.
    EXPECT_EQ(last[last.size() - 2], "备注：");
    EXPECT_EQ(last.back(), "完");
}

TEST(ComposeFreeform, LongLineWrapsInsideTheValueColumn) {
    rt::dw::DataWindow dw;
    load(dw, kForm);
    std::string text;
    for (int i = 0; i < 50; ++i) text += "登记";
    dw.insertRow(0);
    dw.setItem(1, "helptext", Value(text));
    Document d = composeDataWindow(dw, PrintSettings{});
    ASSERT_EQ(d.pages.size(), 1u);
    std::string back;
    int lines = 0;
    // As the text repeats two characters, a line is collected only if it starts on an even
    // position. The sum of x and the measured width shows that no line reaches into the right
    // margin.
    for (const Text* t : texts(d.pages[0]))
        if (t->text.rfind("登记", 0) == 0) {
            back += t->text;
            ++lines;
            EXPECT_LE(t->x + textWidth(t->text, t->size), d.width - d.margins.right + 1e-6);
        }
    EXPECT_EQ(back, text);
    EXPECT_GT(lines, 1);
}

// With one row a page, each of the three rows gets a page of its own, and the second page shows
// nothing of the first row.
TEST(ComposeFreeform, EachRowItsOwnBlock) {
    rt::dw::DataWindow dw;
    load(dw, std::string(kForm) + "layout: {rows_per_page: 1}\n");
    for (const char* v : {"甲", "乙", "丙"}) dw.setItem(dw.insertRow(0), "note", Value(v));
    Document d = composeDataWindow(dw, PrintSettings{});
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_TRUE(hasText(d.pages[1], "乙"));
    EXPECT_FALSE(hasText(d.pages[1], "甲"));
}

TEST(PrintDataWindow, HandsTheComposedPagesToTheUi) {
    rt::ui::ScriptedUi ui;
    rt::ui::Ui* before = rt::ui::setUi(&ui);
    rt::dw::DataWindow dw;
    load(dw, kForm);
    dw.setItem(dw.insertRow(0), "helptext", Value("帮助正文"));
    // Without a file name the print goes to the printer. Once a file name is set, the same call
    // goes to that file, and the number of copies travels inside the Document.
    EXPECT_EQ(printDataWindow(dw), 1);
    dw.setPrintFileName("/tmp/out.pdf");
    dw.setPrintCopies(2);
    EXPECT_EQ(printDataWindow(dw), 1);
    rt::ui::setUi(before);
    ASSERT_EQ(ui.prints().size(), 2u);
    EXPECT_EQ(ui.prints()[0].target, rt::ui::PrintTarget::Printer);
    // The cast throws if the recorded value is not a Document, so it also checks the type that was
    // handed over.
    const auto& doc = std::any_cast<const Document&>(ui.prints()[0].document);
    EXPECT_NE(doc.plainText().find("帮助正文"), std::string::npos);
    EXPECT_EQ(ui.prints()[1].target, rt::ui::PrintTarget::File);
    EXPECT_EQ(ui.prints()[1].file, "/tmp/out.pdf");
    EXPECT_EQ(std::any_cast<const Document&>(ui.prints()[1].document).copies, 2);
}

TEST(PrintDataWindow, ARangeWithoutAPagePrintsNothing) {
    rt::ui::ScriptedUi ui;
    rt::ui::Ui* before = rt::ui::setUi(&ui);
    rt::dw::DataWindow dw;
    load(dw, kForm);
    dw.insertRow(0);
    // The form has a single row and makes one page, so page 7 does not exist. The call must show
    // one message, return -1 and hand nothing to the UI.
    dw.setPrintPageRange("7");
    // The expected message is set up before the print, because the message box opens during the
    // call.
    ui.expectMessage("系统提示", "打印失败！\n页码范围中没有要打印的页。");
    EXPECT_EQ(printDataWindow(dw), -1);
    rt::ui::setUi(before);
    EXPECT_TRUE(ui.prints().empty());
    EXPECT_EQ(ui.messages().size(), 1u);
}

}  // namespace

namespace {

// A script's print job: its lines, then the DataWindow's rows below them on the same page,
// one document handed to the printer at close, with its plain text recorded.
TEST(PrintJob, LinesThenTheDataWindowInOneDocument) {
    rt::ui::ScriptedUi ui;
    rt::ui::Ui* before = rt::ui::setUi(&ui);
    rt::dw::DataWindow dw;
    load(dw, kGrid);
    fillGrid(dw, 60);
    const std::string rule(81, '=');
    long job = printOpen();
    ASSERT_GT(job, 0);
    EXPECT_EQ(print(job, "查询结果列表"), 1);
    EXPECT_EQ(print(job, rule), 1);
    EXPECT_EQ(print(job, "查询检索式: "), 1);
    EXPECT_EQ(printDataWindow(job, dw), 1);
    EXPECT_TRUE(ui.prints().empty());  // nothing goes out before the close
    EXPECT_EQ(printClose(job), 1);
    // After the close the job number is no longer valid, and both a further line and a second
    // close return -1.
    EXPECT_EQ(print(job, "closed"), -1);
    EXPECT_EQ(printClose(job), -1);

    long dropped = printOpen("作废");
    print(dropped, "不打印");
    // A cancelled job drops its lines and sends nothing, so just one print is recorded below. Its
    // number is dead afterwards, like that of a closed job.
    EXPECT_EQ(printCancel(dropped), 1);
    EXPECT_EQ(printDataWindow(dropped, dw), -1);
    rt::ui::setUi(before);

    ASSERT_EQ(ui.prints().size(), 1u);
    EXPECT_EQ(ui.prints()[0].target, rt::ui::PrintTarget::Printer);
    const auto& doc = std::any_cast<const Document&>(ui.prints()[0].document);
    ASSERT_GE(doc.pages.size(), 2u);
    auto first = bodyTexts(doc, doc.pages[0]);
    ASSERT_GE(first.size(), 5u);
    // The three script lines come first, and the grid's heading follows as the fourth text on the
    // same page rather than on a new one.
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 4),
              (std::vector<std::string>{"查询结果列表", rule, "查询检索式: ", "登记号"}));
    EXPECT_TRUE(hasText(doc.pages[1], "登记号"));  // the grid's heading on its next page
    EXPECT_TRUE(hasText(doc.pages.back(), "第" + std::to_string(doc.pages.size()) + "页 共" +
                                              std::to_string(doc.pages.size()) + "页"));
    const std::string& text = ui.prints()[0].text;
    EXPECT_EQ(text, doc.plainText());
    // The line break in the search text makes it match 成果1 and not 成果10 or any later title.
    EXPECT_LT(text.find(rule), text.find("成果1\n"));
    EXPECT_NE(text.find("成果60"), std::string::npos);
    EXPECT_EQ(text.find("不打印"), std::string::npos);
}

// A long print is handed on as a stream that holds no page of its own and makes each page as it
// is printed: the same pages, footers and range as the print composed at once; meanwhile the
// page being made shows as the print's progress.
TEST(PrintJob, ALongPrintMakesItsPagesOneAtATimeAndShowsThem) {
    // Takes the part of a real printer: it pulls the pages out of the stream itself and notes
    // their numbers, then calls the base class so that the print is recorded as usual.
    class StreamUi : public rt::ui::ScriptedUi {
    public:
        int print(const std::any& document, rt::ui::PrintTarget target, const std::string& file) override {
            auto pages = pagesOf(document);
            if (!pages) return -1;
            // Pages stored in the layout would mean that the whole print was built in advance. The
            // test expects 0 here.
            held = pages->layout.pages.size();
            announced = pages->pages;
            pages->print([this](const Page& p) {
                numbers.push_back(p.number);
                return true;
            });
            return ScriptedUi::print(document, target, file);
        }
        // Starts at a value other than the expected 0, so that the check cannot pass if print was
        // never called. Like announced, it is overwritten by each print and tells of the last one.
        size_t held = 99;
        int announced = 0;
        std::vector<int> numbers;
    } ui;
    rt::ui::Ui* before = rt::ui::setUi(&ui);
    setPrintProgressDelay(0);
    rt::dw::DataWindow dw;
    load(dw, kGrid);
    fillGrid(dw, 600);
    // The range holds for the DataWindow printed by itself. The job further down prints the same
    // DataWindow with all its pages, whatever range is set here.
    dw.setPrintPageRange("2-4,9");
    EXPECT_EQ(printDataWindow(dw), 1);
    // Composes the same print in one go, as the standard against which the streamed one is
    // compared.
    Document whole = composeDataWindow(dw, PrintSettings::from(dw.printSettings()));
    long job = printOpen();
    print(job, "查询结果列表");
    printDataWindow(job, dw);
    EXPECT_EQ(printClose(job), 1);
    setPrintProgressDelay(500);
    rt::ui::setUi(before);

    EXPECT_EQ(ui.held, 0u);
    ASSERT_EQ(ui.prints().size(), 2u);
    const auto& streamed = std::any_cast<const Document&>(ui.prints()[0].document);
    EXPECT_EQ(streamed.plainText(), whole.plainText());
    EXPECT_EQ(streamed.composedPages, whole.composedPages);
    const int total = std::any_cast<const Document&>(ui.prints()[1].document).composedPages;
    ASSERT_GE(total, 9);
    // The first print must give the four pages of the range, the second one each page from 1 to
    // total. The numbers of both prints lie in one list, in the order of printing.
    std::vector<int> job1{2, 3, 4, 9}, job2;
    for (int n = 1; n <= total; ++n) job2.push_back(n);
    std::vector<int> both = job1;
    both.insert(both.end(), job2.begin(), job2.end());
    EXPECT_EQ(ui.numbers, both);
    EXPECT_EQ(ui.announced, total);
    // The count of the pages laid out, then each page printed of the whole number.
    const auto& steps = ui.progressLog();
    ASSERT_FALSE(steps.empty());
    // The first step is already about a page. The 600 rows stay below the 1024 at which the wide
    // table above reports its first measuring step.
    EXPECT_EQ(steps.front().text, "正在排版：第 1 页");
    // Searches from the end, so it finds the last step that has a total, which belongs to the
    // second print. There the number of pages done must equal the total.
    auto printing = std::find_if(steps.rbegin(), steps.rend(), [](const auto& s) { return s.total > 0; });
    ASSERT_NE(printing, steps.rend());
    EXPECT_EQ(printing->text,
              "正在打印：第 " + std::to_string(total) + " 页，共 " + std::to_string(total) + " 页");
    EXPECT_EQ(printing->done, total);
}

TEST(DocumentOf, TakesPagesOrADataWindow) {
    rt::dw::DataWindow dw;
    load(dw, kForm);
    dw.setItem(dw.insertRow(0), "helptext", Value("正文"));
    const rt::dw::DataWindow* cdw = &dw;
    Document doc = composeDataWindow(dw, PrintSettings{});
    const Document* cdoc = &doc;
    // std::any distinguishes a pointer from a pointer to const, so the two forms of DataWindow
    // pointer are separate cases. All four inputs must lead to the same text.
    for (const std::any& a : {std::any(doc), std::any(cdoc), std::any(cdw), std::any(&dw)}) {
        auto d = documentOf(a);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->plainText(), doc.plainText());
    }
    EXPECT_FALSE(documentOf(std::any()).has_value());
    EXPECT_FALSE(documentOf(std::any(std::string("x"))).has_value());
    // The cast keeps the pointer's type, so this is a DataWindow pointer that is null and not just
    // an unknown type. It must give no document, like an empty any.
    EXPECT_FALSE(documentOf(std::any(static_cast<const rt::dw::DataWindow*>(nullptr))).has_value());
}

}  // namespace
