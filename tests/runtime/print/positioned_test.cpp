// Freeform objects printed as designed, grid headings, and print preview paging by the
// printed pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "runtime/dw/datawindow.h"
#include "runtime/print/compose.h"

using rt::Value;
using namespace rt::print;

namespace {

const Text* find(const Page& p, const std::string& s) {
    for (const Item& it : p.items)
        if (auto* t = std::get_if<Text>(&it); t && t->text == s) return t;
    return nullptr;
}

int count(const Page& p, const std::string& s) {
    int n = 0;
    for (const Item& it : p.items)
        if (auto* t = std::get_if<Text>(&it); t && t->text == s) ++n;
    return n;
}

template <class T>
int countItems(const Page& p) {
    return static_cast<int>(std::count_if(p.items.begin(), p.items.end(),
                                          [](const Item& it) { return std::holds_alternative<T>(it); }));
}

void load(rt::dw::DataWindow& dw, const std::string& yaml) {
    std::string err;
    ASSERT_EQ(dw.create(yaml, &err), 1) << err;
}

// A registration-form-like page: a title, captions and values side by side, a bordered
// long text, a check box, a footer line.
const char* kForm = R"(
style: freeform
layout: {header_height: 60, detail_height: 200, footer_height: 30}
columns:
  - {name: item_4, type: char(10), x: 110, y: 8, width: 120, height: 24, border: underline}
  - {name: item_3, type: varchar(200), x: 110, y: 40, width: 480, height: 24, border: box}
  - {name: item_9, type: long varchar, x: 110, y: 72, width: 480, height: 48, border: box}
  - {name: item_sjdc, type: char(1), x: 110, y: 130, width: 120, height: 24, edit: {checkbox: {on: "1", off: "0", text: 已上报}}}
  - {name: hidden, type: char(4), visible: false}
texts:
  - {name: title, text: 科技成果登记表, band: header, x: 0, y: 10, width: 600, height: 36, alignment: center, font_size: 18, bold: true}
  - {name: item_4_t, text: 登记号：, band: detail, x: 8, y: 8, width: 96, height: 24, alignment: right}
  - {name: item_3_t, text: 成果名称：, band: detail, x: 8, y: 40, width: 96, height: 24, alignment: right}
  - {name: item_9_t, text: 成果简介：, band: detail, x: 8, y: 72, width: 96, height: 24, alignment: right}
  - {name: foot_t, text: 登记机关盖章, band: footer, x: 400, y: 4, width: 190, height: 22}
  - {name: gone_t, text: 不印, band: detail, x: 8, y: 160, width: 96, height: 24, visible: false}
)";

void fillForm(rt::dw::DataWindow& dw, int rows) {
    for (int i = 1; i <= rows; ++i) {
        long r = dw.insertRow(0);
        dw.setItem(r, "item_4", Value("2024" + std::to_string(100000 + i)));
        dw.setItem(r, "item_3", Value("高效节能永磁同步电机" + std::to_string(i)));
        dw.setItem(r, "item_9", Value(std::string(300, 'x')));
        dw.setItem(r, "item_sjdc", Value(i % 2 ? "1" : "0"));
        dw.setItem(r, "hidden", Value("秘"));
    }
}

TEST(Positioned, ObjectsStandWhereTheyWereDesigned) {
    rt::dw::DataWindow dw;
    load(dw, kForm);
    fillForm(dw, 1);
    Document doc = composeDataWindow(dw, PrintSettings{});
    ASSERT_EQ(doc.pages.size(), 1u);
    const Page& p = doc.pages[0];
    const Text* title = find(p, "科技成果登记表");
    const Text* numCap = find(p, "登记号：");
    const Text* num = find(p, "2024100001");
    const Text* nameCap = find(p, "成果名称：");
    const Text* name = find(p, "高效节能永磁同步电机1");
    const Text* foot = find(p, "登记机关盖章");
    ASSERT_TRUE(title && numCap && num && nameCap && name && foot);
    EXPECT_TRUE(title->bold);
    EXPECT_DOUBLE_EQ(title->size, 18);
    // Captions left of their values on the same line; the next line below.
    EXPECT_LT(numCap->x + numCap->width, num->x + 1e-6);
    EXPECT_NEAR(numCap->y, num->y, 1e-6);
    EXPECT_NEAR(nameCap->x, numCap->x, 1e-6);
    EXPECT_NEAR(name->y - num->y, 32 * 25.4 / 96, 1e-6);
    // At the designed distances: 96 units an inch from the left margin, below the header band.
    EXPECT_NEAR(num->x, doc.margins.left + 110 * 25.4 / 96 + 0.8, 1e-6);
    EXPECT_NEAR(num->y, doc.margins.top + (60 + 8) * 25.4 / 96, 1e-6);
    EXPECT_GT(title->y, doc.margins.top - 1e-6);
    EXPECT_LT(title->y, num->y);
    // The footer band at the page's foot, above the page number.
    EXPECT_GT(foot->y, doc.height / 2);
    EXPECT_LT(foot->y + foot->height, doc.height - doc.margins.bottom + 1e-6);
    // Hidden objects print nothing; borders: two boxes, an underline, the check box's square.
    EXPECT_EQ(find(p, "不印"), nullptr);
    EXPECT_EQ(find(p, "秘"), nullptr);
    EXPECT_EQ(countItems<Rect>(p), 3);
    EXPECT_EQ(countItems<Line>(p), 1);
    EXPECT_NE(find(p, "√"), nullptr);
    EXPECT_NE(find(p, "已上报"), nullptr);
    EXPECT_EQ(p.firstRow, 1);
    EXPECT_EQ(p.lastRow, 1);
}

TEST(Positioned, LongTextShrinksALittleThenItsBoxGrowsAndPushesDownWhatIsBelow) {
    struct Case {
        size_t chars;
        bool shrinks, grows;
    } cases[] = {{100, false, false}, {160, true, false}, {300, true, true}};
    for (const auto& c : cases) {
        rt::dw::DataWindow dw;
        load(dw, kForm);
        fillForm(dw, 1);
        dw.setItem(1, "item_9", Value(std::string(c.chars, 'x')));
        Document doc = composeDataWindow(dw, PrintSettings{});
        ASSERT_EQ(doc.pages.size(), 1u);
        std::string all;
        double size = 0, bottom = 0;
        for (const Item& it : doc.pages[0].items)
            if (auto* t = std::get_if<Text>(&it);
                t && !t->text.empty() && t->text.find_first_not_of('x') == std::string::npos) {
                all += t->text;
                size = t->size;
                bottom = std::max(bottom, t->y + t->height);
            }
        EXPECT_EQ(all, std::string(c.chars, 'x')) << c.chars;  // nothing cut
        EXPECT_EQ(size < 10.5, c.shrinks) << c.chars;
        EXPECT_GE(size, 10.5 * 0.8 - 1e-9);
        const double k = 25.4 / 96, boxTop = doc.margins.top + (60 + 72) * k, boxBottom = boxTop + 48 * k;
        EXPECT_EQ(bottom > boxBottom + 1e-6, c.grows) << c.chars;
        // The check box below keeps its distance from the box.
        const Text* label = find(doc.pages[0], "已上报");
        ASSERT_TRUE(label);
        const double pushed = std::max(bottom, boxBottom) - boxBottom;
        EXPECT_NEAR(label->y, doc.margins.top + (60 + 130) * k + pushed, 0.5) << c.chars;
    }
}

// A one-line box: its text is narrowed while it stays legible (at least seven tenths of its
// width), past that it wraps into as few lines as that allows and the box grows, the boxes of
// its row with it.
TEST(Positioned, AOneLineBoxNarrowsItsTextNoFurtherThanLegibleThenWraps) {
    const char* form = R"(
style: freeform
layout: {detail_height: 100}
columns:
  - {name: name, type: char(180), x: 100, y: 0, width: 200, height: 30, border: box}
  - {name: year, type: char(4), x: 300, y: 0, width: 60, height: 30, border: box}
texts:
  - {name: name_t, text: 授奖单位, band: detail, x: 0, y: 0, width: 100, height: 30, border: box}
)";
    const double k = 25.4 / 96, inner = 200 * k - 1.6;
    // A long run of letters and digits is text, not a code: it wraps at its size as well.
    struct Case {
        const char* part;
        int repeats;
        size_t lines;
    } cases[] = {{"单", 10, 1},
                 {"单", 18, 1},
                 {"单", 30, 2},
                 {"单", 90, 0},
                 {"ABCDEFGHIJ0123456789", 3, 0},
                 {"ABCDEFGHIJ0123456789", 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " x" + std::to_string(c.repeats));
        rt::dw::DataWindow dw;
        load(dw, form);
        std::string name;
        for (int i = 0; i < c.repeats; ++i) name += c.part;
        const long r = dw.insertRow(0);
        dw.setItem(r, "name", Value(name));
        dw.setItem(r, "year", Value("2023"));
        Document doc = composeDataWindow(dw, PrintSettings{});
        ASSERT_EQ(doc.pages.size(), 1u);
        std::string all;
        size_t lines = 0;
        for (const Item& it : doc.pages[0].items)
            if (auto* t = std::get_if<Text>(&it);
                t && t->text != "2023" && t->text != "授奖单位" && t->text.rfind("第1页", 0) != 0) {
                all += t->text;
                ++lines;
                EXPECT_LE(textWidth(t->text, t->size) * 0.7, t->width + 1e-6) << t->text;
                EXPECT_NEAR(t->size, 10.5, 1e-9);
            }
        EXPECT_EQ(all, name);
        if (c.lines) EXPECT_EQ(lines, c.lines);
        double nameH = 0, yearH = 0, captionH = 0;
        for (const Item& it : doc.pages[0].items)
            if (auto* b = std::get_if<Rect>(&it)) {
                const double x = (b->x - doc.margins.left) / k;
                (std::abs(x - 100) < 1e-3 ? nameH : std::abs(x - 300) < 1e-3 ? yearH : captionH) = b->height;
            }
        EXPECT_EQ(nameH > 30 * k + 1e-6, lines > 1);
        EXPECT_NEAR(yearH, nameH, 1e-6);
        EXPECT_NEAR(captionH, nameH, 1e-6);
        EXPECT_GE(static_cast<double>(lines), textWidth(name, 10.5) * 0.7 / inner - 1e-9);
    }
}

// A row taller than a sheet goes on over the next sheets, cut between its objects: no object
// is cut, none lost, and what follows a cut starts the next sheet.
TEST(Positioned, ARowTallerThanASheetGoesOnOverTheNextSheets) {
    std::string form = "style: freeform\nlayout: {detail_height: 720}\ncolumns:\n";
    for (int i = 1; i <= 24; ++i)
        form += "  - {name: c" + std::to_string(i) +
                ", type: char(180), x: 100, y: " + std::to_string(30 * (i - 1)) +
                ", width: 300, height: 30, border: box}\n";
    form += "texts:\n";
    for (int i = 1; i <= 24; ++i)
        form += "  - {name: t" + std::to_string(i) + ", text: 第" + std::to_string(i) +
                "行, band: detail, x: 0, y: " + std::to_string(30 * (i - 1)) +
                ", width: 100, height: 30, border: box}\n";
    rt::dw::DataWindow dw;
    load(dw, form);
    const long r = dw.insertRow(0);
    std::string longText;
    for (int i = 0; i < 90; ++i) longText += "长";
    for (int i = 1; i <= 24; ++i) dw.setItem(r, "c" + std::to_string(i), Value(i % 3 ? longText : "短"));
    Document doc = composeDataWindow(dw, PrintSettings{});
    ASSERT_GE(doc.pages.size(), 2u);
    int seen = 0;
    for (const Page& p : doc.pages) {
        double top = 1e9;
        for (const Item& it : p.items)
            if (auto* b = std::get_if<Rect>(&it)) {
                EXPECT_GE(b->y, doc.margins.top - 1e-6);
                EXPECT_LE(b->y + b->height, doc.height - doc.margins.bottom + 1e-6);
                top = std::min(top, b->y);
            }
        EXPECT_NEAR(top, doc.margins.top, 1e-6) << "a sheet starts with a whole row";
        for (int i = 1; i <= 24; ++i) seen += count(p, "第" + std::to_string(i) + "行");
    }
    EXPECT_EQ(seen, 24);
}

// A table row of boxes: a long value grows its box, and every box of its row grows with it (a
// caption box beside it, a box of two rows whose lower row it is); a plain caption in the row
// keeps its own height; the row below is pushed down and keeps its height.
TEST(Positioned, TheBoxesOfARowShareTheHeightOfItsTallest) {
    const char* form = R"(
style: freeform
layout: {detail_height: 200}
columns:
  - {name: upper, type: char(40), x: 160, y: 0, width: 400, height: 40, border: box}
  - {name: code, type: char(40), x: 160, y: 40, width: 100, height: 40, border: box}
  - {name: value, type: char(400), x: 360, y: 40, width: 200, height: 40, border: box}
  - {name: below, type: char(40), x: 160, y: 80, width: 400, height: 40, border: box}
texts:
  - {name: both_t, text: 两行, band: detail, x: 0, y: 0, width: 80, height: 80, border: box}
  - {name: plain_t, text: 说明, band: detail, x: 80, y: 40, width: 80, height: 40}
  - {name: value_t, text: 名称, band: detail, x: 260, y: 40, width: 100, height: 40, border: box}
)";
    const double k = 25.4 / 96;
    std::string standard;  // a standard's name of 90 characters
    for (int i = 0; i < 90; ++i) standard += "标";
    for (const bool longValue : {false, true}) {
        SCOPED_TRACE(longValue);
        rt::dw::DataWindow dw;
        load(dw, form);
        const long r = dw.insertRow(0);
        dw.setItem(r, "upper", Value("上"));
        dw.setItem(r, "code", Value("GB/T 1"));
        dw.setItem(r, "value", Value(longValue ? standard : std::string("标准")));
        dw.setItem(r, "below", Value("下"));
        Document doc = composeDataWindow(dw, PrintSettings{});
        ASSERT_EQ(doc.pages.size(), 1u);
        std::vector<Rect> boxes;
        for (const Item& it : doc.pages[0].items)
            if (auto* b = std::get_if<Rect>(&it)) boxes.push_back(*b);
        auto at = [&](double x, double y) {
            for (const Rect& b : boxes)
                if (std::abs(b.x - doc.margins.left - x * k) < 1e-6 &&
                    std::abs(b.y - doc.margins.top - y * k) < 1e-6)
                    return b;
            ADD_FAILURE() << "no box at " << x << "," << y;
            return Rect{};
        };
        const Rect value = at(360, 40), code = at(160, 40), caption = at(260, 40), both = at(0, 0);
        EXPECT_EQ(value.height > 40 * k + 1e-6, longValue);
        for (const Rect& b : {code, caption}) EXPECT_NEAR(b.height, value.height, 1e-6);
        EXPECT_NEAR(both.y + both.height, value.y + value.height, 1e-6);
        EXPECT_NEAR(at(160, 0).height, 40 * k, 1e-6);
        const double pushed = value.height - 40 * k;
        const Rect below = at(160, 80 + pushed / k);
        EXPECT_NEAR(below.height, 40 * k, 1e-6);
        const Text* plain = find(doc.pages[0], "说明");
        ASSERT_TRUE(plain);
        EXPECT_NEAR(plain->height, 40 * k, 1e-6);
    }
}

TEST(Positioned, ATextLongerThanAPageFlowsOverThePagesInstead) {
    rt::dw::DataWindow dw;
    load(dw,
         "style: freeform\ncolumns:\n  - {name: helptext, type: long varchar, caption: 帮助信息, x: 0, y: 0, "
         "width: 600, height: 800}\n");
    std::string text;
    for (int i = 1; i <= 120; ++i) text += "第" + std::to_string(i) + "段：科技成果登记与上报说明。\n";
    dw.setItem(dw.insertRow(0), "helptext", Value(text + "结束"));
    Document doc = composeDataWindow(dw, PrintSettings{});
    EXPECT_GT(doc.pages.size(), 1u);
    const std::string plain = doc.plainText();
    EXPECT_NE(plain.find("第120段：科技成果登记与上报说明。"), std::string::npos);
    EXPECT_NE(plain.find("结束"), std::string::npos);
    // A short text keeps the design.
    dw.setItem(1, "helptext", Value("先注册，再录入成果。"));
    Document one = composeDataWindow(dw, PrintSettings{});
    ASSERT_EQ(one.pages.size(), 1u);
    const Text* t = find(one.pages[0], "先注册，再录入成果。");
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->x, one.margins.left + 0.8, 1e-6);
}

TEST(Positioned, RowsRepeatByTheDetailBandWithHeaderAndFooterOnEveryPage) {
    rt::dw::DataWindow dw;
    load(dw, kForm);
    fillForm(dw, 7);
    Document doc = composeDataWindow(dw, PrintSettings{});
    // A4 portrait, 20 mm margins (the foot 20): 257 mm of body; header 60 and footer 30 units
    // leave room for 4 rows of 200 units (52.9 mm).
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pages[0].firstRow, 1);
    EXPECT_EQ(doc.pages[0].lastRow, 4);
    EXPECT_EQ(doc.pages[1].firstRow, 5);
    EXPECT_EQ(doc.pages[1].lastRow, 7);
    for (const Page& p : doc.pages) {
        EXPECT_EQ(count(p, "科技成果登记表"), 1);
        EXPECT_EQ(count(p, "登记机关盖章"), 1);
    }
    EXPECT_NE(find(doc.pages[1], "2024100005"), nullptr);
    // Landscape: fewer rows a page.
    PrintSettings land;
    land.orientation = Orientation::Landscape;
    Document wide = composeDataWindow(dw, land);
    EXPECT_EQ(wide.pages.size(), 4u);
    // Rows per page of the definition win.
    rt::dw::DataWindow one;
    std::string yaml = kForm;
    yaml.replace(yaml.find("footer_height: 30}"), 18, "footer_height: 30, rows_per_page: 1}");
    load(one, yaml);
    fillForm(one, 3);
    EXPECT_EQ(composeDataWindow(one, PrintSettings{}).pages.size(), 3u);
}

TEST(Positioned, MarginsAndOrientationComeFromThePrintProperties) {
    const double k = 25.4 / 96;
    struct Case {
        const char* print;
        double left, top, pageWidth;
    } cases[] = {{"", 20, 20, 210},
                 {"print: {margin_left: 96, margin_top: 48}", 25.4, 12.7, 210},
                 {"print: {orientation: 1, margin_left: 48}", 12.7, 20, 297},
                 {"print: {orientation: 2}", 20, 20, 210}};
    for (const auto& c : cases) {
        rt::dw::DataWindow dw;
        load(dw, std::string(kForm) + c.print + "\n");
        fillForm(dw, 1);
        Document doc = composeDataWindow(dw, PrintSettings::from(dw.printSettings()));
        EXPECT_DOUBLE_EQ(doc.width, c.pageWidth) << c.print;
        const Text* num = find(doc.pages[0], "2024100001");
        ASSERT_TRUE(num) << c.print;
        EXPECT_NEAR(num->x, c.left + 110 * k + 0.8, 1e-6) << c.print;
        EXPECT_NEAR(num->y, c.top + (60 + 8) * k, 1e-6) << c.print;
    }
}

// A design a little wider than the paper prints smaller; one much wider would print too small
// to read, so its fields flow one below the other at their own size, each after its caption: a
// long text below its caption across the page, a check box where it is ticked, and no object
// of the screen's alone (a button).
TEST(Positioned, ADesignMuchWiderThanThePaperFlowsItsFieldsWithTheirCaptions) {
    for (const int wide : {700, 1200}) {
        SCOPED_TRACE(wide);
        const std::string w = std::to_string(wide - 200);
        rt::dw::DataWindow dw;
        load(dw, R"(
style: freeform
columns:
  - {name: a, type: char(10), caption: 课题编号, x: 0, y: 0, width: )" +
                     w + R"(, height: 24}
  - {name: b, type: char(10), caption: 课题名称, x: )" +
                     w + R"(, y: 0, width: 150, height: 24}
  - {name: pick, type: char(4), caption: 选择课题, x: )" +
                     std::to_string(wide - 50) + R"(, y: 0, width: 50, height: 24, printed: false}
  - {name: on, type: char(1), caption: 地方计划, x: 0, y: 30, width: 100, height: 24, edit: {checkbox: {on: '1', off: '0', text: 地方计划}}}
  - {name: off, type: char(1), caption: 国际合作, x: 100, y: 30, width: 100, height: 24, edit: {checkbox: {on: '1', off: '0', text: 国际合作}}}
  - {name: text, type: long varchar, caption: 推广应用前景与措施, x: 0, y: 60, width: )" +
                     std::to_string(wide) + R"(, height: 100}
texts:
  - {name: a_t, text: 编号：, band: detail, x: 0, y: 200, width: 60, height: 24}
)");
        long r = dw.insertRow(0);
        dw.setItem(r, "a", Value("2019YFD0701005"));
        dw.setItem(r, "b", Value("右端"));
        dw.setItem(r, "pick", Value("选择"));
        dw.setItem(r, "on", Value("1"));
        dw.setItem(r, "off", Value("0"));
        std::string text;
        for (int i = 0; i < 12; ++i) text += "在全省十二个县市推广应用，";
        dw.setItem(r, "text", Value(text));
        Document doc = composeDataWindow(dw, PrintSettings{});
        ASSERT_EQ(doc.pages.size(), 1u);
        const Page& p = doc.pages[0];
        const Text* b = find(p, "右端");
        ASSERT_TRUE(b);
        EXPECT_LE(b->x + b->width, doc.width - doc.margins.right + 1e-6);
        EXPECT_EQ(find(p, "选择"), nullptr);
        if (wide == 700) {
            EXPECT_LT(b->size, 10.5);
            EXPECT_GE(b->size, 10.5 * 0.8);
            EXPECT_NE(find(p, "编号："), nullptr);
            continue;
        }
        EXPECT_DOUBLE_EQ(b->size, 10.5);
        for (const char* caption : {"课题编号：", "课题名称：", "地方计划：", "推广应用前景与措施："})
            EXPECT_NE(find(p, caption), nullptr) << caption;
        EXPECT_EQ(find(p, "国际合作："), nullptr);
        EXPECT_EQ(find(p, "选择课题："), nullptr);
        EXPECT_EQ(find(p, "编号："), nullptr);
        // The long text starts at the left margin on the line below its caption.
        const Text* caption = find(p, "推广应用前景与措施：");
        const Text* first = nullptr;
        for (const Item& it : p.items)
            if (auto* t = std::get_if<Text>(&it); t && t->text.rfind("在全省", 0) == 0 && !first) first = t;
        ASSERT_TRUE(caption && first);
        EXPECT_NEAR(first->x, doc.margins.left, 1e-6);
        EXPECT_GT(first->y, caption->y + 1e-6);
        EXPECT_NEAR(first->width, doc.width - doc.margins.left - doc.margins.right, 1e-6);
    }
}

// A row of labels above a row of values. A text that grows the form a little past its sheet
// makes the page print a little smaller, on one sheet; one that grows it well past goes on over
// a second sheet, where the labels stand with their values rather than alone at the foot.
TEST(Positioned, ARowOfLabelsStaysWithItsValues) {
    const char* form = R"(
style: freeform
layout: {detail_height: 700}
columns:
  - {name: name, type: char(100), x: 100, y: 40, width: 540, height: 30, border: box}
  - {name: income, type: char(2000), x: 0, y: 630, width: 320, height: 30, border: box}
  - {name: shares, type: char(20), x: 320, y: 630, width: 320, height: 30, border: box}
texts:
  - {name: title, text: 五、成果转化情况, band: detail, x: 0, y: 0, width: 640, height: 36}
  - {name: name_t, text: 成果名称, band: detail, x: 0, y: 40, width: 100, height: 30, border: box}
  - {name: income_t, text: 技术转让收入, band: detail, x: 0, y: 600, width: 320, height: 30, border: box}
  - {name: shares_t, text: 技术入股折价, band: detail, x: 320, y: 600, width: 320, height: 30, border: box}
)";
    struct Case {
        int lines;  // of the long value, at the form's size
        size_t sheets;
        bool smaller;
    } cases[] = {{1, 1, false}, {26, 1, true}, {60, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        rt::dw::DataWindow dw;
        load(dw, form);
        long r = dw.insertRow(0);
        dw.setItem(r, "name", Value("水稻低温烘干技术"));
        std::string income;
        for (int i = 0; i < c.lines; ++i)
            income += (i ? "\n" : "") + std::string("第") + std::to_string(i + 1) + "笔";
        dw.setItem(r, "income", Value(income));
        dw.setItem(r, "shares", Value("40.00"));
        Document doc = composeDataWindow(dw, PrintSettings{});
        ASSERT_EQ(doc.pages.size(), c.sheets);
        const Page& last = doc.pages.back();
        const Text* label = find(last, "技术转让收入");
        const Text* value = find(last, "40.00");
        ASSERT_TRUE(label && value);
        EXPECT_EQ(find(last, "技术入股折价") != nullptr, true);
        EXPECT_EQ(value->size < 10.5 - 1e-9, c.smaller);
        EXPECT_GE(value->size, 10.5 * 0.9 - 1e-9);
        if (c.sheets > 1) {
            EXPECT_EQ(find(doc.pages[0], "技术转让收入"), nullptr);
            EXPECT_NEAR(label->y, doc.margins.top, 1e-6);
        }
    }
}

// A table cut at a sheet's edge heads its rows on the next sheet with its column headings; the
// title above it and the other objects print once.
TEST(Positioned, ATableCutThroughRepeatsItsHeadings) {
    std::string form = R"(
style: freeform
layout: {detail_height: 440}
columns:
  - {name: note, type: long varchar, x: 0, y: 40, width: 640, height: 30, border: box}
)";
    std::string texts = R"(texts:
  - {name: title, text: 其他完成单位, band: detail, x: 0, y: 0, width: 640, height: 30}
  - {name: no_t, text: 序号, band: detail, x: 0, y: 100, width: 40, height: 26, border: box}
  - {name: dwmc_t, text: 单位名称, band: detail, x: 40, y: 100, width: 300, height: 26, border: box}
  - {name: dzyx_t, text: 电子信箱, band: detail, x: 340, y: 100, width: 300, height: 26, border: box}
)";
    for (int i = 1; i <= 10; ++i) {
        const std::string n = std::to_string(i), y = std::to_string(126 + 30 * (i - 1));
        form += "  - {name: dwmc_" + n + ", type: char(80), x: 40, y: " + y +
                ", width: 300, height: 30, border: box}\n";
        form += "  - {name: dzyx_" + n + ", type: char(80), x: 340, y: " + y +
                ", width: 300, height: 30, border: box}\n";
        texts += "  - {name: t" + n + ", text: '" + n + "', band: detail, x: 0, y: " + y +
                 ", width: 40, height: 30, border: box, alignment: center}\n";
    }
    rt::dw::DataWindow dw;
    load(dw, form + texts);
    long r = dw.insertRow(0);
    std::string note;
    for (int i = 0; i < 52; ++i)
        note += (i ? "\n" : "") + std::string("说明第") + std::to_string(i + 1) + "行";
    dw.setItem(r, "note", Value(note));
    for (int i = 1; i <= 10; ++i) {
        dw.setItem(r, "dwmc_" + std::to_string(i), Value("协作单位" + std::to_string(i)));
        dw.setItem(r, "dzyx_" + std::to_string(i), Value("unit" + std::to_string(i) + "@example.cn"));
    }
    Document doc = composeDataWindow(dw, PrintSettings{});
    ASSERT_EQ(doc.pages.size(), 2u);
    const Page &first = doc.pages[0], &second = doc.pages[1];
    EXPECT_NE(find(first, "协作单位1"), nullptr);
    EXPECT_EQ(find(second, "协作单位1"), nullptr);
    EXPECT_NE(find(second, "协作单位10"), nullptr);
    for (const Page* p : {&first, &second})
        for (const char* head : {"序号", "单位名称", "电子信箱"}) EXPECT_EQ(count(*p, head), 1) << head;
    EXPECT_EQ(count(second, "其他完成单位"), 0);
    // The headings stand at the top of the second sheet, its first row right below them.
    const Text* head = find(second, "单位名称");
    ASSERT_TRUE(head);
    EXPECT_NEAR(head->y, doc.margins.top, 1e-6);
    double firstRow = 1e9;
    for (int i = 1; i <= 10; ++i)
        if (const Text* t = find(second, "协作单位" + std::to_string(i))) firstRow = std::min(firstRow, t->y);
    EXPECT_NEAR(firstRow, doc.margins.top + 26 * 25.4 / 96, 1e-6);
}

TEST(GridHeadings, HeadingTextObjectsAndTheTitlePrint) {
    rt::dw::DataWindow dw;
    load(dw, R"(
style: grid
columns:
  - {name: title_col, type: varchar(100), caption: 名称, x: 200, width: 300}
  - {name: no, type: char(10), caption: 号, x: 10, width: 100}
texts:
  - {name: no_t, text: 登记号, band: header}
  - {name: title_col_t, text: 成果名称, band: header}
  - {name: title, text: 年度成果统计表, band: header}
)");
    for (int i = 0; i < 3; ++i) dw.setItem(dw.insertRow(0), "no", Value("n" + std::to_string(i)));
    Document doc = composeDataWindow(dw, PrintSettings{});
    const Page& p = doc.pages[0];
    const Text* title = find(p, "年度成果统计表");
    const Text* h1 = find(p, "登记号");
    const Text* h2 = find(p, "成果名称");
    ASSERT_TRUE(title && h1 && h2);
    EXPECT_EQ(find(p, "名称"), nullptr);
    EXPECT_LT(h1->x, h2->x);  // ordered as they stand
    EXPECT_LT(title->y, h1->y);
}

const char* kGrid = R"(
style: grid
columns:
  - {name: no, type: char(10), caption: 序号, width: 100}
  - {name: title, type: varchar(200), caption: 成果名称, width: 400}
)";

TEST(PreviewPaging, PageButtonsFollowThePrintedPages) {
    rt::dw::DataWindow dw;
    load(dw, kGrid);
    for (int i = 1; i <= 100; ++i) {
        long r = dw.insertRow(0);
        dw.setItem(r, "no", Value(std::to_string(i)));
        dw.setItem(r, "title", Value("成果" + std::to_string(i)));
    }
    dw.setRowsPerPage(10);  // a screenful outside preview
    EXPECT_EQ(dw.lastRowOnPage(), 10);
    dw.setPrintOrientation(1);
    dw.setPrintPreview(true);
    dw.setPrintZoom(60);
    PrintSettings s = PrintSettings::from(dw.printSettings());
    Document doc = composeDataWindow(dw, s);
    ASSERT_GT(doc.pages.size(), 2u);
    // Forward page by page as cb_next does, back as cb_prior, to the end as cb_end.
    EXPECT_EQ(dw.previewPage(), 0);
    EXPECT_EQ(dw.lastRowOnPage(), doc.pages[0].lastRow);
    for (size_t i = 1; i < doc.pages.size(); ++i) {
        EXPECT_EQ(dw.scrollNextPage(), doc.pages[i].firstRow);
        EXPECT_EQ(dw.previewPage(), static_cast<int>(i));
        EXPECT_EQ(dw.lastRowOnPage(), doc.pages[i].lastRow);
        EXPECT_EQ(dw.getRow(), doc.pages[i].firstRow);
    }
    EXPECT_EQ(dw.lastRowOnPage(), 100);
    const long last = doc.pages.back().firstRow;
    EXPECT_EQ(dw.scrollNextPage(), last);  // the last page stays
    EXPECT_EQ(dw.scrollPriorPage(), doc.pages[doc.pages.size() - 2].firstRow);
    long top = 0;
    while ((top = dw.scrollPriorPage()) > 1) {
    }
    EXPECT_EQ(top, 1);
    EXPECT_EQ(dw.previewPage(), 0);
    // Out of preview the screenful again; the preview page is kept for the next preview.
    dw.scrollNextPage();
    dw.setPrintPreview(false);
    EXPECT_EQ(dw.previewPage(), 0);
    EXPECT_EQ(dw.lastRowOnPage(), dw.firstRowOnPage() + 9);
    // New rows (a print refresh) start the preview at the first page.
    dw.setPrintPreview(true);
    dw.reset();
    EXPECT_EQ(dw.scrollNextPage(), -1);
    for (int i = 1; i <= 5; ++i) dw.setItem(dw.insertRow(0), "no", Value(std::to_string(i)));
    EXPECT_EQ(dw.previewPage(), 0);
    EXPECT_EQ(dw.lastRowOnPage(), 5);
    EXPECT_EQ(dw.scrollNextPage(), 1);
}

// The printed forms of the registration form: a long text starts at its box's top, a single
// page goes without page numbers while one that runs over keeps them, and a table prints at
// its layout's font size.
TEST(Positioned, TopAlignedBoxesPageNumbersOnlyForSeveralPagesAndTheTablesFontSize) {
    const char* form = R"(
style: freeform
layout: {detail_height: 400}
print: {page_numbers: several}
columns:
  - {name: abstract, type: long varchar, x: 0, y: 0, width: 600, height: 300, border: box, valign: top}
  - {name: note, type: char(40), x: 0, y: 310, width: 600, height: 80, border: box}
)";
    rt::dw::DataWindow dw;
    load(dw, form);
    long r = dw.insertRow(0);
    dw.setItem(r, "abstract", Value("本成果研制了热泵干燥装置。"));
    dw.setItem(r, "note", Value("居中的说明"));
    Document doc = composeDataWindow(dw, PrintSettings::from(dw.printSettings()));
    ASSERT_EQ(doc.pages.size(), 1u);
    const Text* top = find(doc.pages[0], "本成果研制了热泵干燥装置。");
    const Text* centred = find(doc.pages[0], "居中的说明");
    ASSERT_TRUE(top && centred);
    const double k = 25.4 / 96;
    EXPECT_LT(top->y + top->height, doc.margins.top + 300 * k / 4);
    EXPECT_NEAR(centred->y, doc.margins.top + 310 * k, 1e-6);  // a box's own height, centred by the renderer
    EXPECT_NEAR(centred->height, 80 * k, 1e-6);
    EXPECT_EQ(doc.plainText().find("第1页"), std::string::npos);
    // Longer than a page: the pages are numbered.
    dw.setItem(r, "abstract", Value(std::string(20000, 'x')));
    doc = composeDataWindow(dw, PrintSettings::from(dw.printSettings()));
    ASSERT_GT(doc.pages.size(), 1u);
    EXPECT_NE(doc.plainText().find("第1页 共"), std::string::npos);

    rt::dw::DataWindow grid;
    load(grid, R"(
style: grid
layout: {font_size: 9}
columns:
  - {name: name, type: char(20), caption: 姓名, width: 100}
)");
    grid.setItem(grid.insertRow(0), "name", Value("王建国"));
    const auto gridDoc = composeDataWindow(grid, PrintSettings{});
    const Text* cell = find(gridDoc.pages[0], "王建国");
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->size, 9);
}

}  // namespace
