// Printed pages as the runtime composes them: positioned text, lines and rectangles on pages
// of a fixed size. Lengths in millimetres from the page's top-left corner, font sizes in
// points. The front end renders a Document to a printer, a preview or a PDF file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rt::print {

enum class Orientation { Portrait, Landscape };
enum class Align { Left, Center, Right };

constexpr double kMmPerPoint = 25.4 / 72.0;

// One line of text in a box; the text starts at the box's top edge.
struct Text {
    double x = 0, y = 0, width = 0, height = 0;
    std::string text;
    double size = 10.5;
    bool bold = false;
    Align align = Align::Left;
};

struct Line {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double pen = 0.2;  // line width
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double pen = 0.2;
    int fillGrey = -1;  // 0..255 fills the box; -1 leaves it empty
};

using Item = std::variant<Text, Line, Rect>;

struct Page {
    int number = 0;  // 1-based, as composed (a page range keeps the numbers)
    std::vector<Item> items;
    long firstRow = 0, lastRow = 0;  // the DataWindow rows printed on it (0 when none)
};

struct Margins {
    double left = 20, top = 20, right = 20, bottom = 20;
};

struct Document {
    std::string name;  // the print job's name
    Orientation orientation = Orientation::Portrait;
    double width = 210, height = 297;  // A4; swapped for landscape by the composer
    Margins margins;
    std::vector<Page> pages;  // the pages to print
    int composedPages = 0;    // pages composed before a page range was applied
    int copies = 1;
    bool collate = true;
    std::string fileName;  // print to file, when set
    std::string printer;   // the printer it goes to (kPdfPrinter: a PDF file)
    int zoom = 100;        // preview zoom in percent

    // Indexes into `pages` in the order they go out, copies included: collated 1,2,1,2;
    // not collated 1,1,2,2.
    std::vector<int> printOrder() const;
    // Every text item, page by page, one per line (for checks and plain-text output).
    std::string plainText() const;
};

// A document whose pages are made one at a time, for prints of any length: `layout` holds
// everything but the pages (its composedPages the whole count), and `make` lays the pages out
// again each time it runs, handing each page of the range to `each` in order and letting it go
// after, so that memory stays that of one page. Once `each` answers false no page follows and
// `make` answers false.
struct PageStream {
    using Each = std::function<bool(const Page&)>;
    Document layout;
    std::function<bool(const Each&)> make;
    int pages = -1;  // the pages one run hands on (-1: not known)

    // The pages as they go out, copies included, in the order of Document::printOrder.
    bool print(const Each& each) const;
    // The whole document at once.
    Document collect() const;
    // The pages of a composed document as a stream.
    static PageStream of(Document doc);
};

// Width of a text printed at `size` points (bold or not), in millimetres, as the printed fonts
// set it (Liberation Sans for Latin letters, digits and marks, Droid Sans Fallback for the
// ideographs): a wide (CJK) character a full em, ASCII, Latin-1 and the general punctuation by
// their glyphs' advances, other characters at about their widest. The front end prints with
// those fonts.
double textWidth(std::string_view text, double size, bool bold = false);
// Splits a text into lines no wider than `width` mm at `size` points. Line breaks in the text
// are kept; an empty text gives one empty line. A run of Latin characters without blanks (a
// word, a number, a code) is broken only when it is wider than a whole line.
std::vector<std::string> wrapText(std::string_view text, double width, double size, bool bold = false);
// The width in mm of a text's widest number or code at `size` points (0 when it has none): a
// word between blanks that holds a digit and at most two wide characters ("京2003-048"), or
// within a longer word its runs of Latin characters with a digit; none wider than 24 digits (a
// longer run is text, broken at the edge of its cell).
double unbrokenWidth(std::string_view text, double size, bool bold = false);
// The size a cell's text prints at in `width` mm: its own, or smaller (down to six tenths) so
// that its widest number or code fits on one line; its own when even that would not fit.
double unbrokenSize(std::string_view text, double width, double size, bool bold = false);

// A page range or page number as typed with a Chinese input method: full-width digits, dashes,
// commas and blanks read as their ASCII forms ("１－３，５" is "1-3,5").
std::string asciiRange(std::string_view typed);
// The pages of "1-3,5" among 1..total, ascending without repeats; "" is every page. Full-width
// forms are read as ASCII. nullopt for a malformed range (a reversed part "3-1" included).
// Pages outside 1..total (0, past the last page) are dropped.
std::optional<std::vector<int>> parsePageRange(std::string_view range, int total);
// The pages a print of `range` with the parity `include` (0 every page, 1 even, 2 odd) gives
// among 1..total; a malformed range gives none.
std::vector<int> rangePages(std::string_view range, int include, int total);

}  // namespace rt::print
