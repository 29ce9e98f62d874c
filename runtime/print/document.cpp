/*
 * Measures and wraps UTF-8 text for printed pages, shrinks text to keep codes in one piece, reads
 * typed page ranges, and delivers pages in copy order. Text is decoded to code points, ems gives
 * their advances from the font table or by character class, and wrapping and shrinking are built
 * on the same widths, so they agree on what fits. Typed ranges are first turned into ASCII, then
 * parsed, then filtered by odd or even page. A Document holds finished pages while a PageStream
 * makes them through a callback; of and collect convert between the two.
 */
#include "runtime/print/document.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string_view>

namespace rt::print {

namespace {

// The code point starting at s[i] and its length in bytes; a broken sequence counts as one byte.
char32_t decode(std::string_view s, size_t i, size_t& len) {
    // The high bits of the lead byte give the length, and the rest are the first bits of the code
    // point: E4 B8 AD starts with 4, then takes 38 and 2D to become U+4E2D. The length is at least
    // 1 on every path, which the loops that step by it rely on. The caller keeps i below s.size().
    auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text must not be read past it, so its lead byte stands
    // alone.
    if (i + n > s.size()) n = 1;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        // The raw byte value is returned as the code point, so a stray E9 is measured like U+00E9.
        if ((b & 0xC0) != 0x80) {
            len = 1;
            return c;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    len = static_cast<size_t>(n);
    return cp;
}

// Ideographs, kana, Hangul and full-width forms. unbrokenWidth also counts these to tell a number
// with its unit from running text.
bool wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The advances in thousandths of an em of printable ASCII (U+0020 to U+007E, then a place for
// U+007F), of U+00A0 to U+00FF and of the general punctuation (U+2010 to U+205F) in the printed
// fonts, regular and bold.
// clang-format off
constexpr unsigned short kAdvances[2][272] = {
    {
      278,  278,  355,  556,  556,  889,  667,  191,  333,  333,  389,  584,  278,  333,  278,  278,
      556,  556,  556,  556,  556,  556,  556,  556,  556,  556,  278,  278,  584,  584,  584,  556,
     1015,  667,  667,  722,  722,  667,  611,  778,  722,  278,  500,  667,  556,  833,  722,  778,
      667,  778,  722,  667,  611,  722,  667,  944,  667,  667,  611,  278,  278,  278,  469,  556,
      333,  556,  556,  500,  556,  556,  278,  556,  556,  222,  222,  500,  222,  833,  556,  556,
      556,  556,  333,  500,  278,  556,  500,  722,  500,  500,  500,  334,  260,  334,  584,    0,
      278,  333,  556,  556,  556,  556,  260,  556,  333,  737,  370,  556,  584,    0,  737,  552,
      400,  549,  333,  333,  333,  576,  537,  333,  333,  333,  365,  556,  834,  834,  834,  611,
      667,  667,  667,  667,  667,  667, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,
      722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,
      556,  556,  556,  556,  556,  556,  889,  500,  556,  556,  556,  556,  278,  278,  278,  278,
      556,  556,  556,  556,  556,  556,  556,  549,  611,  556,  556,  556,  556,  500,  556,  500,
      333,  361,  556,  556, 1000, 1000,  413,  552,  222,  222,  222,  222,  333,  333,  333,  333,
      556,  556,  350,  590,  334,  667, 1000,  318,    0,    0,    0,    0,    0,    0,    0,  200,
     1000, 1735,  188,  354,  354,  227,  374,  520,  339,  333,  333,  838,  500,  531,  333,  804,
      804,  250, 1000,  500,  167,  390,  390,  922,  733,  733,  497,  636,  500,  500,  500,  337,
      804,  500,  450, 1000,  804,  838,  586,  663,  838,  838,  318,  797,  838,  318,  278,  222},
    {
      278,  333,  474,  556,  556,  889,  722,  238,  333,  333,  389,  584,  278,  333,  278,  278,
      556,  556,  556,  556,  556,  556,  556,  556,  556,  556,  333,  333,  584,  584,  584,  611,
      975,  722,  722,  722,  722,  667,  611,  778,  722,  278,  556,  722,  611,  833,  722,  778,
      667,  778,  722,  667,  611,  722,  667,  944,  667,  667,  611,  333,  278,  333,  584,  556,
      333,  556,  611,  556,  611,  556,  333,  611,  611,  278,  278,  556,  278,  889,  611,  611,
      611,  611,  389,  556,  333,  611,  556,  778,  556,  556,  500,  389,  280,  389,  584,    0,
      278,  333,  556,  556,  556,  556,  280,  556,  333,  737,  370,  556,  584,    0,  737,  552,
      400,  549,  333,  333,  333,  576,  556,  333,  333,  333,  365,  556,  834,  834,  834,  611,
      722,  722,  722,  722,  722,  722, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,
      722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,
      556,  556,  556,  556,  556,  556,  889,  556,  556,  556,  556,  556,  278,  278,  278,  278,
      611,  611,  611,  611,  611,  611,  611,  549,  611,  611,  611,  611,  611,  556,  611,  556,
      333,  415,  556,  556, 1000, 1000,  498,  552,  278,  278,  278,  278,  500,  500,  500,  500,
      556,  556,  350,  639,  333,  667, 1000,  348,    0,    0,    0,    0,    0,    0,    0,  200,
     1000, 1887,  240,  479,  479,  264,  447,  630,  733,  333,  333,  972,  604,  580,  333,  828,
      828,  329, 1023,  500,  167,  457,  457, 1030,  829,  829,  513,  636,  500,  500,  523,  400,
      828,  523,  556, 1000,  828,  838,  684,  813,  838,  838,  380,  872,  838,  380,  333,  222}};
// clang-format on

// A character's advance in ems.
double ems(char32_t c, bool bold) {
    // A row holds three blocks end to end: 96 places for U+0020 on, 96 for U+00A0 on and 80 for
    // U+2010 on, 272 together. 'A' is place 33, so 0.667 em regular and 0.722 bold. A block that
    // changes its length shifts the offsets of those after it.
    if (c >= 0x20 && c < 0x7F) return kAdvances[bold][c - 0x20] / 1000.0;
    if (c >= 0xA0 && c <= 0xFF) return kAdvances[bold][96 + (c - 0xA0)] / 1000.0;
    if (c >= 0x2010 && c <= 0x205F) return kAdvances[bold][192 + (c - 0x2010)] / 1000.0;
    // Control characters take no room, so a line break or tab left in a text adds nothing to its
    // width.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    if (wide(c)) return 1.0;
    // Latin letters with marks: about their widest common width; the letterlike symbols (℃, №)
    // at their widest; other letters and symbols at most about an em.
    return c < 0x250 ? 0.7 : c >= 0x2100 && c < 0x2150 ? 1.25 : 1.0;
}

double charWidth(char32_t c, double size, bool bold) { return ems(c, bold) * size * kMmPerPoint; }

// A character of a number, a code or a Latin word: printable ASCII but the blank.
bool runChar(char c) { return c > ' ' && c < 0x7F; }

// Fills lines greedily: finds the first character past the edge, then moves the cut back to the
// start of a word or forward over a closing mark. The paragraph has no line break in it, and an
// empty one would add no line, so wrapText handles that case itself. Each pass consumes at least
// one character.
void wrapParagraph(std::string_view p, double width, double size, bool bold, std::vector<std::string>& out) {
    size_t start = 0;  // start of the current line
    while (start < p.size()) {
        double w = 0;
        size_t i = start, len = 0;
        while (i < p.size()) {
            char32_t c = decode(p, i, len);
            double cw = charWidth(c, size, bold);
            // The tiny allowance lets text exactly as wide as the cell fit despite rounding. The
            // first character of a line is taken even if it is wider than the cell; otherwise the
            // loop would never move on.
            if (w + cw > width + 1e-9 && i > start) break;
            w += cw;
            i += len;
        }
        // The rest fits and ends the paragraph, with its trailing blanks kept.
        if (i >= p.size()) {
            out.emplace_back(p.substr(start));
            return;
        }
        size_t end = i, next = i;
        // A word, number or code that the edge would cut goes to the next line whole.
        if (runChar(p[i]) && runChar(p[i - 1])) {
            // In "abc 12345" with the edge before the 3, run walks back from 5 to 4, so the line
            // is "abc" and "12345" starts the next.
            size_t run = i - 1;
            while (run > start && runChar(p[run - 1])) --run;
            // A run that began at the start of the line is wider than the cell by itself, so it is
            // cut at the edge.
            if (run > start) end = next = run;
        }
        // A closing mark does not begin a line: it stays at the end of this one.
        if (end == i) {
            // Reached when the cut is still at the edge. The mark is added past it, so a line can
            // be wider than the cell by that one character.
            size_t markLen = 0;
            const char32_t mark = decode(p, i, markLen);
            if (std::u32string_view(U"，。、；：？！）》」』”’,.;:?!)").find(mark) !=
                std::u32string_view::npos)
                end = next = i + markLen;
        }
        // Blanks around a break are dropped on both sides, while those that open the paragraph
        // stay. A line of blanks alone keeps one.
        std::string_view line = p.substr(start, end - start);
        while (line.size() > 1 && line.back() == ' ') line.remove_suffix(1);
        out.emplace_back(line);
        while (next < p.size() && p[next] == ' ') ++next;
        // If only blanks were left, start is now the end of the paragraph and no extra line is
        // made.
        start = next;
    }
}

}  // namespace

// The plain sum of the advances, with no wrapping: a text with line breaks is measured as one
// line.
double textWidth(std::string_view text, double size, bool bold) {
    double w = 0;
    for (size_t i = 0, len = 0; i < text.size(); i += len) w += charWidth(decode(text, i, len), size, bold);
    return w;
}

// Every paragraph gives at least one line, so an empty text gives one empty line and "a\n" gives
// "a" and an empty one. Callers can take the size of the result as the number of lines.
std::vector<std::string> wrapText(std::string_view text, double width, double size, bool bold) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        std::string_view p =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Text with CR LF line ends is split at the LF, which leaves the CR at the end of the
        // paragraph.
        if (!p.empty() && p.back() == '\r') p.remove_suffix(1);
        if (p.empty())
            out.emplace_back();
        else
            wrapParagraph(p, width, size, bold, out);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

namespace {

// A number or code is at most 24 digits wide; a longer run without a blank is text that breaks
// at the edge of its cell.
bool codeLength(double w, double size, bool bold) { return w <= 24 * charWidth('0', size, bold) + 1e-9; }

// The widest run of Latin characters with a digit in a text without blanks.
double latinCodeWidth(std::string_view word, double size, bool bold) {
    // Picks the codes out of text written without blanks: in "订单AB-120号" the run is "AB-120",
    // 3.335 em in the regular font.
    double widest = 0;
    for (size_t i = 0; i < word.size();) {
        if (!runChar(word[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        bool digit = false;
        for (; j < word.size() && runChar(word[j]); ++j) digit = digit || (word[j] >= '0' && word[j] <= '9');
        const double w = digit ? textWidth(word.substr(i, j - i), size, bold) : 0;
        // A run without a digit has width 0 here and one past the code limit is skipped, so
        // neither raises the result.
        if (codeLength(w, size, bold)) widest = std::max(widest, w);
        i = j;
    }
    return widest;
}

}  // namespace

// The width a cell needs so that no number or code in the text is broken; 0 when no word has an
// ASCII digit. Words end at a blank or a line break.
double unbrokenWidth(std::string_view text, double size, bool bold) {
    double widest = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t end = std::min(text.find_first_of(" \n", i), text.size());
        const std::string_view word = text.substr(i, end - i);
        i = end + 1;
        bool digit = false;
        int wideChars = 0;
        for (size_t k = 0, len = 0; k < word.size(); k += len) {
            const char32_t c = decode(word, k, len);
            digit = digit || (c >= '0' && c <= '9');
            wideChars += wide(c) ? 1 : 0;
        }
        if (!digit) continue;
        // Up to two wide characters count as a unit that stays with its number: "120元" is measured
        // whole, 2.668 em regular. "2024年5月3日" has three, so it may break between its parts and
        // only "2024" counts, 2.224 em. Zero marks a word not measured whole.
        const double whole = wideChars <= 2 ? textWidth(word, size, bold) : 0;
        widest = std::max(
            widest, whole > 0 && codeLength(whole, size, bold) ? whole : latinCodeWidth(word, size, bold));
    }
    return widest;
}

// Widths grow in proportion to the size, so scaling by width / widest makes the widest code just
// fit. With a code 50 wide at size 10, a cell of 40 gives size 8; a cell of 25 would give 5, below
// the limit of 6, so the size stays 10.
double unbrokenSize(std::string_view text, double width, double size, bool bold) {
    const double widest = unbrokenWidth(text, size, bold);
    if (widest <= width + 1e-9) return size;
    // One that would break even at six tenths (a long address) keeps its size and wraps.
    if (size * width / widest < size * 0.6) return size;
    return size * width / widest;
}

// Maps full-width digits, the various dashes, commas and the ideographic space to ASCII, so
// "１—３，５" becomes "1-3,5". Other characters pass through unchanged and are left for parsePageRange
// to refuse.
std::string asciiRange(std::string_view typed) {
    std::string out;
    out.reserve(typed.size());
    bool inDashes = false;  // a run of em dashes ("——") is one dash
    for (size_t i = 0, len = 0; i < typed.size(); i += len) {
        const char32_t c = decode(typed, i, len);
        const bool emDash = c == U'\u2014';
        if (emDash && inDashes) continue;
        // Set for each character kept, so a dash after something else starts a new run.
        inDashes = emDash;
        if (c >= U'\uFF10' && c <= U'\uFF19')
            out += static_cast<char>('0' + (c - U'\uFF10'));
        else if (c == U'\uFF0D' || c == U'\u2212' || c == U'\uFE63' || (c >= U'\u2010' && c <= U'\u2015'))
            out += '-';
        else if (c == U'\uFF0C' || c == U'\u3001' || c == U'\uFE50')
            out += ',';
        else if (c == U'\u3000')
            out += ' ';
        else
            out.append(typed.substr(i, len));
    }
    return out;
}

// Gives the pages in ascending order without duplicates: "5,2-3,3" of 4 pages gives 2 and 3. Pages
// outside the document are dropped quietly, so a well-formed range can give an empty list; nullopt
// means the text itself is malformed.
std::optional<std::vector<int>> parsePageRange(std::string_view typed, int total) {
    const std::string text = asciiRange(typed);
    const std::string_view range = text;
    std::set<int> pages;
    auto number = [](std::string_view s) -> std::optional<int> {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        // Six digits at most keep n below a million, so it cannot overflow. An empty part fails
        // here, which refuses "1,,2", a trailing comma and an open range such as "3-".
        if (s.empty() || s.size() > 6) return std::nullopt;
        int n = 0;
        for (char c : s) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            n = n * 10 + (c - '0');
        }
        return n;
    };
    // Also true for an empty text, which therefore means every page.
    bool blank = std::all_of(range.begin(), range.end(), [](char c) { return c == ' '; });
    if (blank) {
        std::vector<int> all;
        for (int i = 1; i <= total; ++i) all.push_back(i);
        return all;
    }
    size_t start = 0;
    for (;;) {
        size_t comma = range.find(',', start);
        std::string_view part =
            range.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Splits at the first dash. A second one stays in the right half, where number refuses it,
        // so "1-2-3" is malformed.
        size_t dash = part.find('-');
        if (dash == std::string_view::npos) {
            auto n = number(part);
            if (!n) return std::nullopt;
            if (*n >= 1 && *n <= total) pages.insert(*n);
        } else {
            auto a = number(part.substr(0, dash)), b = number(part.substr(dash + 1));
            if (!a || !b || *a > *b) return std::nullopt;
            // Clamping both ends first keeps "1-999999" from looping beyond the pages there are.
            for (int i = std::max(*a, 1); i <= std::min(*b, total); ++i) pages.insert(i);
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return std::vector<int>(pages.begin(), pages.end());
}

// An include of 1 drops the odd pages and 2 the even ones, by page number and not by place in the
// range: "1-5" with 2 gives 1, 3, 5. A malformed range gives an empty list, the same as one that
// matches no page.
std::vector<int> rangePages(std::string_view range, int include, int total) {
    auto pages = parsePageRange(range, total);
    std::vector<int> kept;
    if (!pages) return kept;
    for (int n : *pages)
        if (!((include == 1 && n % 2 != 0) || (include == 2 && n % 2 == 0))) kept.push_back(n);
    return kept;
}

// Gives indices into pages, from 0. Two copies of three pages are 0 1 2 0 1 2 collated and 0 0 1 1
// 2 2 otherwise. A copy count below 1 is taken as 1.
std::vector<int> Document::printOrder() const {
    std::vector<int> order;
    int n = static_cast<int>(pages.size()), c = std::max(1, copies);
    if (collate) {
        for (int k = 0; k < c; ++k)
            for (int i = 0; i < n; ++i) order.push_back(i);
    } else {
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < c; ++k) order.push_back(i);
    }
    return order;
}

// The same order as printOrder, without holding the pages. Collated copies run make once per copy,
// so make must be able to run repeatedly; uncollated ones need a single run. False means that a
// run was stopped, and no further copy is started.
bool PageStream::print(const Each& each) const {
    const int c = std::max(1, layout.copies);
    if (layout.collate || c == 1) {
        for (int k = 0; k < c; ++k)
            if (!make(each)) return false;
        return true;
    }
    // Hands a page on c times before the next is made. A refusal from each is passed back as false
    // so that make can stop.
    return make([&](const Page& p) {
        for (int k = 0; k < c; ++k)
            if (!each(p)) return false;
        return true;
    });
}

// Runs make once whatever the number of copies: the count stays in the layout fields, and
// printOrder applies it later.
Document PageStream::collect() const {
    Document doc = layout;
    doc.pages.clear();
    make([&doc](const Page& p) {
        doc.pages.push_back(p);
        return true;
    });
    return doc;
}

// The pages move into shared, constant storage that the closure owns, so they outlive doc, and
// copies of the stream use the same pages and can run more than once.
PageStream PageStream::of(Document doc) {
    auto pages = std::make_shared<const std::vector<Page>>(std::move(doc.pages));
    // A moved-from vector has no guaranteed content; clearing it makes sure the layout carries no
    // pages. The count below is therefore taken from the shared pages.
    doc.pages.clear();
    PageStream s{std::move(doc), {}, static_cast<int>(pages->size())};
    s.make = [pages](const Each& each) {
        for (const Page& p : *pages)
            if (!each(p)) return false;
        return true;
    };
    return s;
}

// The text items in page and item order, one per line; other kinds of item are skipped and nothing
// marks a page break.
std::string Document::plainText() const {
    std::string out;
    for (const Page& p : pages)
        for (const Item& it : p.items)
            if (auto* t = std::get_if<Text>(&it)) {
                out += t->text;
                out += '\n';
            }
    return out;
}

}  // namespace rt::print
