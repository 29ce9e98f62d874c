#include "runtime/print/compose.h"

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "runtime/dw/datawindow.h"
#include "runtime/print/printer.h"
#include "runtime/print/run.h"

namespace rt::print {

namespace {

// The definition's units are screen pixels at 96 per inch.
constexpr double kMmPerUnit = 25.4 / 96.0;
constexpr double kPad = 1.2;         // inner spacing of a cell, mm
constexpr double kFooterSize = 9.0;  // points
constexpr double kLabelSize = 9.0;   // points
// The narrowest a line of type is squeezed to and still read: past it a text wraps.
constexpr double kLeastSqueeze = 0.7;
// A table's headings print at one size, their own or a little smaller, down to this part of it,
// where all their columns allow.
constexpr double kSmallerHeading = 0.85;
// The smallest part of its designed size a form prints at: a design that would print smaller
// prints its fields one below the other instead.
constexpr double kLeastScale = 0.8;
// The part of its size a form page prints at so that its grown texts stay on one sheet.
constexpr double kShrinkToSheet = 0.9;

struct Field {
    std::string caption;
    int column = 0;  // 1-based column, or 0 for a computed field
    int computed = -1;
    double width = 0;  // mm (grid)
    dw::Alignment alignment = dw::Alignment::Left;
    const dw::EditStyle* edit = nullptr;
};

Align align(dw::Alignment a) {
    return a == dw::Alignment::Center  ? Align::Center
           : a == dw::Alignment::Right ? Align::Right
                                       : Align::Left;
}

// The fields in print order. A grid heads its columns with their heading text objects
// ("<column>_t") where the definition has them, and orders them as they stand (by x).
std::vector<Field> visibleFields(const dw::DataObject& def) {
    std::vector<Field> out;
    const bool grid = def.style != dw::Style::Freeform;
    std::vector<size_t> order;
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].visible && def.columns[i].printed) order.push_back(i);
    if (grid)
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return def.columns[a].geometry.x < def.columns[b].geometry.x;
        });
    for (size_t i : order) {
        const auto& c = def.columns[i];
        const std::string caption = grid ? def.heading(c) : c.caption.empty() ? c.name : c.caption;
        out.push_back(
            {caption, static_cast<int>(i + 1), -1, c.geometry.width * kMmPerUnit, c.alignment, &c.edit});
    }
    for (size_t i = 0; i < def.computed.size(); ++i) {
        const auto& c = def.computed[i];
        if (!c.visible) continue;
        out.push_back(
            {c.caption, 0, static_cast<int>(i), c.geometry.width * kMmPerUnit, c.alignment, nullptr});
    }
    return out;
}

// The display values of the drop-down DataWindow columns met in one print, by code: their lists
// do not change while the print runs.
using Displays =
    std::map<std::pair<const dw::DataWindow*, int>, std::unordered_map<std::string, std::string>>;

std::string cellText(const dw::DataWindow& dw, long row, const Field& f, Displays* displays = nullptr) {
    if (displays && f.column > 0 && f.edit && f.edit->kind == dw::EditStyle::DropDownDW) {
        const Value v = dw.getItem(row, f.column);
        if (v.isNull()) return "";
        auto& known = (*displays)[{&dw, f.column}];
        const std::string code = v.toString();
        auto it = known.find(code);
        if (it == known.end()) it = known.emplace(code, dw.getItemDisplay(row, f.column)).first;
        return it->second;
    }
    if (f.column == 0) {
        Value v = dw.computedValue(row, f.computed);
        return v.isNull() ? "" : v.toString();
    }
    if (f.edit && f.edit->kind == dw::EditStyle::CheckBox) {
        Value v = dw.getItem(row, f.column);
        return !v.isNull() && v.toString() == f.edit->on ? "√" : "";
    }
    return dw.getItemDisplay(row, f.column);
}

// The columns of one sheet of a table and their widths.
struct GridSheet {
    std::vector<size_t> fields;
    std::vector<double> widths;
};
// A wide table's columns fitted to the paper: the sheets its columns go on.
struct GridFit {
    long rows = 0;
    size_t fields = 0;
    std::vector<GridSheet> sheets;
};
// What one print keeps from pass to pass: the fits of its wide tables, in the order they are
// laid out (each pass lays them out again with the same widths), and the display values met.
struct PrintMemo {
    std::vector<GridFit> grids;
    Displays displays;
};

// Places items on pages, top to bottom, starting a page when the body is full. With `done` set,
// each page is handed to it once the next one starts (the last one by flush()) and is let go.
class Pager {
public:
    using Done = std::function<void(Page&&)>;
    Pager(Document& doc, const PrintSettings& s, Done done = nullptr, PrintMemo* memo = nullptr)
        : doc_(doc), s_(s), done_(std::move(done)), memo_(memo ? memo : &ownMemo_) {
        made_ = static_cast<int>(doc.pages.size());
        lineHeight_ = s.fontSize * kMmPerPoint * 1.5;
        left_ = doc.margins.left;
        right_ = doc.width - doc.margins.right;
        bottom_ = doc.height - doc.margins.bottom;
    }
    double lineHeight() const { return lineHeight_; }
    // The lines of what is placed from now on: a table at its own font size.
    void setFontSize(double size) { lineHeight_ = size * kMmPerPoint * 1.5; }
    double left() const { return left_; }
    double bodyWidth() const { return right_ - left_; }
    double y() const { return y_; }
    double room() const { return bottom_ - y_; }
    bool fresh() const { return fresh_; }
    int rowsOnPage() const { return rows_; }
    void countRow() { ++rows_; }

    // Starts a page; `heading` then draws what every page repeats.
    void newPage() {
        flush();
        doc_.pages.push_back({++made_, {}});
        y_ = doc_.margins.top;
        // The line naming the record stands in the top margin, right-aligned.
        if (!label.empty()) {
            const double h = kLabelSize * kMmPerPoint * 1.5;
            add(Text{left_, std::max(0.0, doc_.margins.top - h - 1.5), bodyWidth(), h, label, kLabelSize,
                     false, Align::Right});
        }
        if (!s_.documentName.empty()) {
            double h = s_.fontSize * 1.3 * kMmPerPoint * 1.5;
            add(Text{left_, y_, bodyWidth(), h, s_.documentName, s_.fontSize * 1.3, true, Align::Center});
            y_ += h + lineHeight_ * 0.5;
        }
        rows_ = 0;
        if (heading) heading();
        fresh_ = true;
    }
    bool hasPage() const { return made_ > 0; }
    void ensurePage() {
        if (made_ == 0) newPage();
    }
    // Hands the page made last to `done`.
    void flush() {
        if (!done_ || doc_.pages.empty()) return;
        done_(std::move(doc_.pages.back()));
        doc_.pages.clear();
    }
    void add(Item it) {
        Page& p = doc_.pages.back();
        if (row_ > 0) {
            if (p.firstRow == 0) p.firstRow = row_;
            p.lastRow = row_;
        }
        p.items.push_back(std::move(it));
    }
    // Items added from here on belong to this row (0: to none).
    void beginRow(long row) { row_ = row; }
    double bottom() const { return bottom_; }
    double top() const { return doc_.margins.top; }
    void advance(double h) {
        y_ += h;
        fresh_ = false;
    }
    // Lines of body that still fit on this page.
    int linesLeft() const { return std::max(0, static_cast<int>((room() + 1e-6) / lineHeight_)); }
    // Lines of a whole page's body (before anything repeated at its top).
    int pageLines() const { return static_cast<int>((bottom_ - doc_.margins.top + 1e-6) / lineHeight_); }

    // What the print keeps from pass to pass, and the number of the next wide table laid out.
    PrintMemo& memo() { return *memo_; }
    // The display values kept for the DataWindows the print was handed (nullptr while one made
    // during the layout is laid out: it lives for one pass only).
    Displays* displays() { return ownRows_ ? nullptr : &memo_->displays; }
    bool setOwnRows(bool own) { return std::exchange(ownRows_, own); }
    size_t nextGrid() { return grids_++; }

    std::function<void()> heading;
    std::string label;  // printed at the top of every sheet started from now on

private:
    Document& doc_;
    const PrintSettings& s_;
    Done done_;
    PrintMemo ownMemo_;
    PrintMemo* memo_;
    bool ownRows_ = false;
    size_t grids_ = 0;
    int made_ = 0;
    double lineHeight_ = 0, left_ = 0, right_ = 0, bottom_ = 0, y_ = 0;
    int rows_ = 0;
    long row_ = 0;
    bool fresh_ = true;
};

// The words of a heading: it breaks after a full-width colon, comma or closing bracket, before
// an opening one, and at blanks; never inside a word. Blanks before a word are dropped.
std::vector<std::string> headingWords(const std::string& caption) {
    std::vector<std::string> out(1);
    for (size_t i = 0, len = 0; i < caption.size(); i += len) {
        len = 1;
        const auto c = static_cast<unsigned char>(caption[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        const std::string ch = caption.substr(i, len);
        // Blanks before a word (an indented item's name) print nothing.
        if ((ch == " " || ch == "　") && out.back().empty()) continue;
        if ((ch == "（" || ch == "(") && !out.back().empty()) out.emplace_back();
        out.back() += ch;
        if (ch == "：" || ch == "，" || ch == "、" || ch == "）" || ch == ")" || ch == " ")
            out.emplace_back();
    }
    if (out.back().empty()) out.pop_back();
    return out;
}

// A heading's lines in `width` mm: whole words, as many on a line as fit; a word wider than
// the column (only when even its narrowest width leaves no room) wraps as text does.
std::vector<std::string> headingLines(const std::string& caption, double width, double size) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& w : headingWords(caption)) {
        if (textWidth(line + w, size, true) <= width) {
            line += w;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        if (textWidth(w, size, true) <= width) {
            line = w;
            continue;
        }
        std::vector<std::string> parts = wrapText(w, width, size, true);
        line = parts.back();
        parts.pop_back();
        lines.insert(lines.end(), parts.begin(), parts.end());
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// The size a heading prints at in `width` mm: its own, or smaller (down to seven tenths) so that
// its longest word fits on one line.
double headingSize(const std::string& caption, double width, double size) {
    double word = 0;
    for (const std::string& w : headingWords(caption)) word = std::max(word, textWidth(w, size, true));
    if (word <= width) return size;
    return std::max(size * 0.7, size * width / word);
}

// The widest line of a text at `size` points, in mm.
double widestLine(const std::string& text, double size) {
    double w = 0;
    for (size_t at = 0;;) {
        const size_t nl = text.find('\n', at);
        w = std::max(
            w, textWidth(std::string_view(text).substr(at, nl == std::string::npos ? nl : nl - at), size));
        if (nl == std::string::npos) return w;
        at = nl + 1;
    }
}

void progress(const std::string& text, int n, int total);

// A table wider than the paper: each column gets at least what its numbers, codes and its
// heading's longest word need, the first column (the row names) its widest text up to a third
// of the paper. The width left goes first to the columns whose texts would wrap, by how much
// wider nine in ten of their texts are, then to the few longer texts, so that long texts get the
// room and short ones give way, and one long text wraps in its own cell. When even the least
// widths do not fit, the columns go on over further sheets, the first column on every one.
GridFit fitGrid(const dw::DataWindow& dw, const std::vector<Field>& fields, double width, double size,
                Displays* displays) {
    const double least = 2 * size * kMmPerPoint + 2 * kPad;  // two wide characters
    const size_t n = fields.size();
    std::vector<double> lo(n, 0), mid(n, 0), hi(n, 0), designed(n, 0), heads(n, 0);
    // The width at which every number and code of a column prints at its own size, and its
    // heading's longest word at its size.
    std::vector<double> codes(n, 0), words(n, 0);
    auto wordAt = [&](size_t i, double scale) { return words[i] * scale + 2 * kPad; };
    // The widths of each column's texts, counted by half millimetres up to the paper's width.
    constexpr double kStep = 0.5;
    const size_t steps = static_cast<size_t>(width / kStep) + 2;
    std::vector<std::vector<long>> counts(n, std::vector<long>(steps, 0));
    std::vector<long> filled(n, 0);
    for (size_t i = 0; i < n; ++i) {
        designed[i] = fields[i].width;
        double word = 0;
        for (const std::string& w : headingWords(fields[i].caption))
            word = std::max(word, textWidth(w, size, true));
        // A heading's longest word fits at seven tenths of its size; a number or code is made
        // smaller, down to three quarters, before its column grows.
        lo[i] = std::max(least, word * 0.7 + 2 * kPad);
        words[i] = word;
        // A heading wants at most two lines at its size.
        double two = word;
        const double whole = textWidth(fields[i].caption, size, true);
        while (two < whole && headingLines(fields[i].caption, two, size).size() > 2)
            two += size * kMmPerPoint / 2;
        heads[i] = std::min(two, whole) + 2 * kPad;
    }
    const long rows = dw.rowCount();
    double names = 0;  // the widest text of the first column that is more than a number or code
    for (long row = 1; row <= rows; ++row) {
        if (row % 1024 == 0)
            progress("正在排版：第 " + std::to_string(row) + " 行，共 " + std::to_string(rows) + " 行",
                     static_cast<int>(row), static_cast<int>(rows));
        for (size_t i = 0; i < n; ++i) {
            const std::string text = cellText(dw, row, fields[i], displays);
            if (text.empty()) continue;
            const double code = unbrokenWidth(text, size), line = widestLine(text, size);
            lo[i] = std::max(lo[i], code * 0.75 + 2 * kPad);
            codes[i] = std::max(codes[i], code + 2 * kPad);
            const double w = line + 2 * kPad;
            hi[i] = std::max(hi[i], w);
            if (i == 0 && code < line - 1e-9) names = std::max(names, w);
            ++counts[i][std::min(steps - 1, static_cast<size_t>(w / kStep))];
            ++filled[i];
        }
    }
    for (size_t i = 0; i < n; ++i) {
        // The width that holds nine in ten of the column's texts on one line.
        long seen = 0;
        for (size_t k = 0; k < steps && filled[i] > 0; ++k)
            if ((seen += counts[i][k]) * 10 >= filled[i] * 9) {
                mid[i] = static_cast<double>(k + 1) * kStep;
                break;
            }
        // A heading at its own size is the last of what a column wants.
        hi[i] = std::max({hi[i], lo[i], heads[i]});
        mid[i] = std::clamp(mid[i], lo[i], hi[i]);
    }
    // The row names whole, where a third of the paper holds them.
    if (n > 0) {
        lo[0] = std::max(lo[0], std::min(names, width / 3));
        mid[0] = std::max(mid[0], lo[0]);
    }

    // The widths of some columns in `room`: the fewest lines that hold nine texts in ten of
    // every column, then the width left toward one line each, then toward the longest texts.
    auto share = [&](const std::vector<size_t>& cols, double room) {
        double sumLo = 0, sumMid = 0, sumHi = 0, sumDesigned = 0;
        for (size_t i : cols) sumLo += lo[i], sumMid += mid[i], sumHi += hi[i], sumDesigned += designed[i];
        std::vector<double> out;
        if (sumHi <= room) {
            for (size_t i : cols)
                out.push_back(hi[i] + (room - sumHi) * (sumDesigned > 0
                                                            ? designed[i] / sumDesigned
                                                            : 1.0 / static_cast<double>(cols.size())));
        } else if (sumMid <= room) {
            for (size_t i : cols)
                out.push_back(mid[i] + (room - sumMid) * (hi[i] - mid[i]) / (sumHi - sumMid));
        } else if (sumLo >= room) {
            for (size_t i : cols) out.push_back(lo[i] * room / sumLo);
        } else {
            // The columns whose texts set the number of lines share what is left as designed. The
            // numbers and codes print at their own size wherever some number of lines allows it,
            // and the headings' words at their size, or a little smaller, where that takes no
            // more lines.
            std::vector<double> need(cols.size()), binding(cols.size(), 0);
            double sum = 0, bound = 0;
            // codes: the numbers at their size; heads: the scale of the headings' words (0 none).
            auto lay = [&](int lines, bool codesWhole, double heads) {
                sum = 0;
                for (size_t k = 0; k < cols.size(); ++k) {
                    const size_t i = cols[k];
                    const double split = (mid[i] - 2 * kPad) / lines + 2 * kPad;
                    const double floor =
                        std::max({lo[i], codesWhole ? codes[i] : 0.0, heads > 0 ? wordAt(i, heads) : 0.0});
                    need[k] = std::max(floor, split);
                    binding[k] = split > floor + 1e-9 ? std::max(designed[i], 1.0) : 0;
                    sum += need[k];
                }
                return sum <= room;
            };
            bool laid = false;
            for (int lines = 2; lines <= 64 && !laid; ++lines)
                laid = lay(lines, true, 1) || lay(lines, true, kSmallerHeading) || lay(lines, true, 0);
            for (int lines = 2; lines <= 64 && !laid; ++lines) laid = lay(lines, false, 0);
            if (!laid) {
                for (size_t k = 0; k < cols.size(); ++k) need[k] = lo[cols[k]], binding[k] = 0;
                sum = sumLo;
            }
            for (double b : binding) bound += b;
            // Else toward one line each.
            if (bound <= 0)
                for (size_t k = 0; k < cols.size(); ++k) bound += binding[k] = mid[cols[k]] - need[k];
            for (size_t k = 0; k < cols.size(); ++k)
                out.push_back(need[k] + (bound > 0 ? (room - sum) * binding[k] / bound : 0));
        }
        return out;
    };

    GridFit fit;
    fit.rows = rows;
    fit.fields = n;
    double sumLo = 0;
    for (double w : lo) sumLo += w;
    std::vector<size_t> all(n);
    for (size_t i = 0; i < n; ++i) all[i] = i;
    if (sumLo <= width + 1e-9 || n < 2) {
        fit.sheets.push_back({all, share(all, width)});
        return fit;
    }
    // Over several sheets: as few as let every column's numbers and codes print at their own
    // size and its heading's words a little smaller at most, the columns shared evenly.
    const double room = width - lo[0];
    std::vector<double> want(n);
    for (size_t i = 0; i < n; ++i)
        want[i] = std::min(room, std::max({lo[i], codes[i], wordAt(i, kSmallerHeading)}));
    int count = 0;
    double used = 0, rest = 0;
    for (size_t i = 1; i < n; ++i) {
        if (used > 0 && used + want[i] > room) ++count, used = 0;
        used += want[i];
        rest += want[i];
    }
    ++count;
    std::vector<std::vector<size_t>> groups;
    std::vector<size_t> group;
    used = 0;
    for (size_t i = 1; i < n; ++i) {
        const double target = rest / std::max(1, count - static_cast<int>(groups.size()));
        if (!group.empty() && (used + want[i] > room || used + want[i] / 2 > target)) {
            groups.push_back(group);
            group.clear();
            rest -= used;
            used = 0;
        }
        group.push_back(i);
        used += want[i];
    }
    groups.push_back(group);
    for (const std::vector<size_t>& g : groups) {
        std::vector<double> widths = share(g, room);
        widths.insert(widths.begin(), lo[0]);
        std::vector<size_t> cols = g;
        cols.insert(cols.begin(), 0);
        fit.sheets.push_back({cols, widths});
    }
    return fit;
}

// The fit of the grid laid out now: the one made by the pass before, else made now.
const GridFit& fittedGrid(const dw::DataWindow& dw, const std::vector<Field>& fields, Pager& pg,
                          double size) {
    std::vector<GridFit>& fits = pg.memo().grids;
    const size_t at = pg.nextGrid();
    if (at < fits.size() && fits[at].rows == dw.rowCount() && fits[at].fields == fields.size())
        return fits[at];
    if (fits.size() <= at) fits.resize(at + 1);
    fits[at] = fitGrid(dw, fields, pg.bodyWidth(), size, pg.displays());
    return fits[at];
}

void composeGrid(const dw::DataWindow& dw, std::vector<Field> fields, Pager& pg, const PrintSettings& s,
                 int rowsPerPage) {
    const double size = s.fontSize, lh = pg.lineHeight();
    // Widths: the definition's, or the caption's; fitted to the paper when too wide.
    double total = 0;
    for (Field& f : fields) {
        if (f.width <= 0) f.width = std::max(textWidth(f.caption, size, true) + 2 * kPad, 25.0);
        total += f.width;
    }
    std::vector<GridSheet> sheets;
    if (total > pg.bodyWidth()) {
        sheets = fittedGrid(dw, fields, pg, size).sheets;
        for (const GridSheet& sh : sheets)
            for (size_t k = 0; k < sh.fields.size(); ++k) fields[sh.fields[k]].width = sh.widths[k];
    } else {
        GridSheet one;
        for (size_t i = 0; i < fields.size(); ++i) one.fields.push_back(i);
        sheets.push_back(one);
    }
    const bool several = sheets.size() > 1;

    // A cell's text at its size: smaller where a number or code would break.
    struct Cell {
        double size;
        std::vector<std::string> lines;
    };
    auto wrapCell = [&](const std::string& text, const Field& f) {
        const double inner = std::max(f.width - 2 * kPad, size * kMmPerPoint);
        const double at = unbrokenSize(text, inner, size);
        return Cell{at, wrapText(text, inner, at)};
    };
    // The headings at one size, the smallest one needs, where that is at most a little smaller
    // than the table's; else each at the size its column allows.
    std::vector<std::vector<std::string>> heads;
    std::vector<double> headSizes;
    double common = size;
    for (const Field& f : fields) {
        headSizes.push_back(headingSize(f.caption, std::max(f.width - 2 * kPad, size * kMmPerPoint), size));
        common = std::min(common, headSizes.back());
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (common >= size * kSmallerHeading - 1e-9) headSizes[i] = common;
        heads.push_back(headingLines(fields[i].caption,
                                     std::max(fields[i].width - 2 * kPad, size * kMmPerPoint), headSizes[i]));
    }
    // One heading height on every sheet, so that each sheet holds the same rows.
    size_t headLines = 1;
    for (const GridSheet& sh : sheets)
        for (size_t i : sh.fields) headLines = std::max(headLines, heads[i].size());
    // Header texts that head no column (a title) stand centred above the table of every page.
    std::vector<const dw::TextDef*> titles;
    for (const auto& t : dw.definition().texts) {
        if (!t.visible || t.band != "header" || t.text.empty()) continue;
        const bool heading = t.name.size() > 2 && t.name.compare(t.name.size() - 2, 2, "_t") == 0 &&
                             dw.definition().columnIndex(t.name.substr(0, t.name.size() - 2)) >= 0;
        if (!heading) titles.push_back(&t);
    }
    std::stable_sort(titles.begin(), titles.end(), [](const dw::TextDef* a, const dw::TextDef* b) {
        return a->geometry.y < b->geometry.y;
    });
    size_t sheet = 0;  // the sheet laid out now
    pg.heading = [&] {
        for (const dw::TextDef* t : titles) {
            const double ts = t->look.fontSize > 0 ? t->look.fontSize : size * 1.3;
            const double th = ts * kMmPerPoint * 1.5;
            pg.add(Text{pg.left(), pg.y(), pg.bodyWidth(), th, t->text, ts, true, Align::Center});
            pg.advance(th);
        }
        if (!titles.empty()) pg.advance(lh * 0.3);
        double x = pg.left(), h = static_cast<double>(headLines) * lh, y = pg.y();
        for (size_t i : sheets[sheet].fields) {
            pg.add(Rect{x, y, fields[i].width, h, 0.3, 225});
            for (size_t k = 0; k < heads[i].size(); ++k)
                pg.add(Text{x + kPad, y + static_cast<double>(k) * lh, fields[i].width - 2 * kPad, lh,
                            heads[i][k], headSizes[i], true, Align::Center});
            x += fields[i].width;
        }
        pg.advance(h);
    };
    // Lines `from` to before `from + take` of a row's cells on the sheet laid out now.
    auto place = [&](const std::vector<Cell>& cells, long row, size_t from, size_t take) {
        pg.beginRow(row);
        double x = pg.left(), y = pg.y(), h = static_cast<double>(take) * lh;
        for (size_t i : sheets[sheet].fields) {
            pg.add(Rect{x, y, fields[i].width, h, 0.2, -1});
            for (size_t k = from; k < std::min(from + take, cells[i].lines.size()); ++k)
                pg.add(Text{x + kPad, y + static_cast<double>(k - from) * lh, fields[i].width - 2 * kPad, lh,
                            cells[i].lines[k], cells[i].size, false, align(fields[i].alignment)});
            x += fields[i].width;
        }
        pg.advance(h);
    };
    // The rows of the page laid out now, kept for its further sheets: each row's cells, and the
    // lines of it on this page.
    struct Slice {
        long row;
        size_t cells, from, take;
    };
    std::vector<std::vector<Cell>> kept;
    std::vector<Slice> slices;
    auto furtherSheets = [&] {
        // An empty table shows the headings of every sheet.
        for (sheet = 1; sheet < sheets.size() && (!slices.empty() || dw.rowCount() == 0); ++sheet) {
            pg.beginRow(slices.empty() ? 0 : slices.front().row);
            pg.newPage();
            for (const Slice& sl : slices) place(kept[sl.cells], sl.row, sl.from, sl.take);
        }
        sheet = 0;
        kept.clear();
        slices.clear();
    };
    auto nextPage = [&](long row) {
        if (several) furtherSheets();
        pg.beginRow(row);
        pg.newPage();
    };
    // Below what a print job printed before, unless the heading and a row no longer fit.
    if (!pg.hasPage() || pg.linesLeft() < static_cast<int>(headLines) + 1)
        pg.newPage();
    else
        pg.heading();

    for (long row = 1; row <= dw.rowCount(); ++row) {
        pg.beginRow(row);
        std::vector<Cell> cells;
        size_t lines = 1;
        for (const Field& f : fields) {
            cells.push_back(wrapCell(cellText(dw, row, f, pg.displays()), f));
            lines = std::max(lines, cells.back().lines.size());
        }
        if ((rowsPerPage > 0 && pg.rowsOnPage() >= rowsPerPage) ||
            (static_cast<int>(lines) > pg.linesLeft() && !pg.fresh()))
            nextPage(row);
        // A row taller than a page continues on the next one.
        size_t from = 0;
        while (from < lines) {
            size_t take = std::min(lines - from, static_cast<size_t>(std::max(1, pg.linesLeft())));
            place(cells, row, from, take);
            if (several) {
                if (slices.empty() || slices.back().row != row) kept.push_back(cells);
                slices.push_back({row, kept.size() - 1, from, take});
            }
            from += take;
            if (from < lines) nextPage(row);
        }
        pg.countRow();
    }
    if (several) furtherSheets();
}

void composeFreeform(const dw::DataWindow& dw, const std::vector<Field>& fields, Pager& pg,
                     const PrintSettings& s, int rowsPerPage) {
    const double size = s.fontSize, lh = pg.lineHeight();
    double capWidth = 0;
    for (const Field& f : fields) capWidth = std::max(capWidth, textWidth(f.caption + "：", size, true));
    capWidth = std::min(capWidth + 2 * kPad, pg.bodyWidth() * 0.35);
    const double valueX = pg.left() + capWidth, valueWidth = pg.bodyWidth() - capWidth;
    pg.ensurePage();

    for (long row = 1; row <= dw.rowCount(); ++row) {
        pg.beginRow(0);
        if (row > 1) {
            if ((rowsPerPage > 0 && pg.rowsOnPage() >= rowsPerPage) || pg.linesLeft() < 2) {
                pg.newPage();
            } else {
                double mid = pg.y() + lh * 0.5;
                pg.add(Line{pg.left(), mid, pg.left() + pg.bodyWidth(), mid, 0.2});
                pg.advance(lh);
            }
        }
        pg.beginRow(row);
        for (const Field& f : fields) {
            const std::string text = cellText(dw, row, f, pg.displays());
            // A check box prints where it is ticked.
            if (f.edit && f.edit->kind == dw::EditStyle::CheckBox && text.empty()) continue;
            auto caption = wrapText(f.caption + "：", capWidth - kPad, size, true);
            double at = valueX, width = valueWidth;
            double valueSize = unbrokenSize(text, width, size);
            auto value = wrapText(text, width, valueSize);
            // A long text goes below its label, across the page.
            size_t below = 0;
            if (value.size() > 3) {
                at = pg.left();
                width = pg.bodyWidth();
                valueSize = unbrokenSize(text, width, size);
                value = wrapText(text, width, valueSize);
                below = caption.size();
            }
            size_t lines = std::max(caption.size(), below + value.size());
            // A field that would fit on a page of its own does not start at a page's foot, nor
            // a long text's label without two lines of its text.
            if (!pg.fresh() &&
                ((static_cast<int>(lines) > pg.linesLeft() && static_cast<int>(lines) <= pg.pageLines()) ||
                 (below > 0 && pg.linesLeft() < static_cast<int>(below) + 2)))
                pg.newPage();
            for (size_t k = 0; k < lines; ++k) {
                if (pg.linesLeft() < 1) pg.newPage();
                if (k < caption.size())
                    pg.add(Text{pg.left(), pg.y(), capWidth - kPad, lh, caption[k], size, true, Align::Left});
                if (k >= below && k - below < value.size())
                    pg.add(
                        Text{at, pg.y(), width, lh, value[k - below], valueSize, false, align(f.alignment)});
                pg.advance(lh);
            }
        }
        pg.countRow();
    }
}

// ---- a freeform object as designed: every object at its place, band by band

// A visible object of the definition with what it prints.
struct Placed {
    dw::Geometry g;
    std::string band;
    const dw::Appearance* look = nullptr;
    Align align = Align::Left;
    std::string text;   // a text object's text
    int column = 0;     // 1-based column, 0 for none
    int computed = -1;  // computed field index
    const dw::EditStyle* edit = nullptr;
};

bool isPositioned(const dw::DataObject& def) {
    if (def.style != dw::Style::Freeform) return false;
    for (const auto& c : def.columns)
        if (c.visible && c.geometry.width > 0 && c.geometry.height > 0) return true;
    return false;
}

std::vector<Placed> placedObjects(const dw::DataObject& def) {
    std::vector<Placed> out;
    auto sized = [](const dw::Geometry& g) { return g.width > 0 && g.height > 0; };
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        if (c.visible && c.printed && sized(c.geometry))
            out.push_back({c.geometry, "detail", &c.look, align(c.alignment), "", static_cast<int>(i + 1), -1,
                           &c.edit});
    }
    for (size_t i = 0; i < def.computed.size(); ++i) {
        const auto& c = def.computed[i];
        if (c.visible && sized(c.geometry))
            out.push_back(
                {c.geometry, "detail", &c.look, align(c.alignment), "", 0, static_cast<int>(i), nullptr});
    }
    for (const auto& t : def.texts)
        if (t.visible && sized(t.geometry))
            out.push_back({t.geometry, t.band, &t.look, align(t.alignment), t.text, 0, -1, nullptr});
    return out;
}

// The height of a band: the definition's, else down to the lowest object in it.
int bandHeight(const std::vector<Placed>& objs, const std::string& band, int defined) {
    if (defined > 0) return defined;
    int h = 0;
    for (const Placed& p : objs)
        if (p.band == band) h = std::max(h, p.g.y + p.g.height);
    return h > 0 ? h + 4 : 0;
}

// A text fitted to a box: made smaller where a number or code would break, wrapped to its
// width and made smaller, down to four fifths of its size, until it fits the box's height;
// what still does not fit makes the box taller. A box of one line keeps one line.
struct Fit {
    double size = 0, lineHeight = 0, height = 0;
    std::vector<std::string> lines;
};

double boxPad(double w) { return std::min(0.8, w * 0.05); }

Fit fitText(const std::string& text, double w, double h, double size, bool bold) {
    const double inner = std::max(w - 2 * boxPad(w), 1.0);
    Fit f;
    f.size = size;
    f.lineHeight = size * kMmPerPoint * 1.25;
    const bool oneLine = h < 2 * f.lineHeight && text.find('\n') == std::string::npos;
    // A box made for one line keeps its text on one line while the renderer can narrow the type
    // and leave it legible; a longer text wraps into as many lines as it needs, each narrowed
    // no further, and the box grows.
    const double natural = textWidth(text, size, bold);
    if (oneLine && natural * kLeastSqueeze <= inner + 1e-6) {
        f.lines = {text};
        f.height = h;
        return f;
    }
    if (oneLine) {
        f.size = unbrokenSize(text, inner / kLeastSqueeze, size, bold);
        f.lineHeight = f.size * kMmPerPoint * 1.25;
        // The fewest lines, each as little narrowed as that number of lines allows.
        const double widest = inner / kLeastSqueeze;
        const size_t fewest = wrapText(text, widest, f.size, bold).size();
        double width = std::max(inner, textWidth(text, f.size, bold) / static_cast<double>(fewest));
        while (width < widest && wrapText(text, width, f.size, bold).size() > fewest) width *= 1.05;
        f.lines = wrapText(text, std::min(width, widest), f.size, bold);
        f.height = std::max(h, static_cast<double>(f.lines.size()) * f.lineHeight);
        return f;
    }
    f.size = unbrokenSize(text, inner, size, bold);
    f.lineHeight = f.size * kMmPerPoint * 1.25;
    f.lines = wrapText(text, inner, f.size, bold);
    while (f.lines.size() > 1 && static_cast<double>(f.lines.size()) * f.lineHeight > h + 1e-6 &&
           f.size * 0.9 >= size * 0.8 - 1e-9) {
        f.size *= 0.9;
        f.lineHeight = f.size * kMmPerPoint * 1.25;
        f.lines = wrapText(text, inner, f.size, bold);
    }
    f.height = std::max(h, f.lines.size() > 1 ? static_cast<double>(f.lines.size()) * f.lineHeight : 0.0);
    return f;
}

void boxText(Pager& pg, double x, double y, double w, const Fit& f, bool bold, Align al, dw::Border border,
             bool top = false) {
    const double pad = boxPad(w), inner = std::max(w - 2 * pad, 1.0), h = f.height;
    if (f.lines.size() == 1) {
        if (!f.lines[0].empty())
            pg.add(top && h > 2 * f.lineHeight ? Text{x + pad, y + std::min(1.0, h / 4), inner, f.lineHeight,
                                                      f.lines[0], f.size, bold, al}
                                               : Text{x + pad, y, inner, h, f.lines[0], f.size, bold, al});
    } else {
        const double spare = std::max(0.0, (h - static_cast<double>(f.lines.size()) * f.lineHeight) / 2);
        const double first = y + (top ? std::min(spare, 1.0) : spare);
        for (size_t k = 0; k < f.lines.size(); ++k)
            pg.add(Text{x + pad, first + static_cast<double>(k) * f.lineHeight, inner, f.lineHeight,
                        f.lines[k], f.size, bold, al});
    }
    if (border == dw::Border::Box) pg.add(Rect{x, y, w, h, 0.2, -1});
    if (border == dw::Border::Underline) pg.add(Line{x, y + h, x + w, y + h, 0.2});
}

// The positioned composer of one definition on one pager.
class Positioned {
public:
    Positioned(const dw::DataWindow& dw, Pager& pg, const PrintSettings& s) : dw_(dw), pg_(pg) {
        const auto& def = dw.definition();
        objs_ = placedObjects(def);
        headH_ = bandHeight(objs_, "header", def.layout.headerHeight);
        detailH_ = std::max(1, bandHeight(objs_, "detail", def.layout.detailHeight));
        footH_ = bandHeight(objs_, "footer", def.layout.footerHeight);
        sumH_ = bandHeight(objs_, "summary", def.layout.summaryHeight);
        int width = 1;
        for (const Placed& p : objs_) width = std::max(width, p.g.x + p.g.width);
        pg.ensurePage();
        // Designed at 96 units an inch; smaller when the design is wider than the paper or one
        // row with its page bands is taller than a page.
        k_ = kMmPerUnit;
        if (width * k_ > pg.bodyWidth()) k_ = pg.bodyWidth() / width;
        page_ = pg.fresh() ? pg.bottom() - pg.y() : pg.bottom() - pg.top();
        if ((headH_ + detailH_ + footH_) * k_ > page_) k_ = page_ / (headH_ + detailH_ + footH_);
        fontScale_ = k_ / kMmPerUnit;
        // A design much wider or taller than the paper would print too small to read: its
        // fields flow instead.
        legible_ = fontScale_ >= kLeastScale - 1e-9;
        baseSize_ = def.layout.fontSize > 0 ? def.layout.fontSize : s.fontSize;
        if (legible_) shrinkToSheet();
    }

    // False when the design would print too small, or an object of a row, its long text grown,
    // would not fit on a sheet: the caller then lets the fields flow instead. A row taller than
    // a sheet goes on over the next sheets, cut between its objects. Nothing is placed.
    bool fits() const {
        if (!legible_) return false;
        const double room = sheetRoom();
        for (long row = 1; row <= dw_.rowCount(); ++row)
            for (const Piece& pc : layoutRow("detail", row).pieces)
                if (pc.fit.height > room + 1e-6) return false;
        return true;
    }

    void compose() {
        // Every page: the header band at its top, the footer band at its foot.
        pg_.heading = [this] {
            place(layoutRow("header", 0), pg_.y());
            place(layoutRow("footer", 0), pg_.bottom() - footH_ * k_);
            pg_.advance(headH_ * k_);
        };
        if (!pg_.fresh() && pg_.room() < (headH_ + detailH_ + footH_) * k_ - 1e-6)
            pg_.newPage();
        else
            pg_.heading();
        const double footer = footH_ * k_;
        const int perPage = dw_.definition().layout.rowsPerPage;
        for (long row = 1; row <= dw_.rowCount(); ++row) {
            Band b = layoutRow("detail", row);
            if ((perPage > 0 && pg_.rowsOnPage() >= perPage) ||
                (pg_.room() - footer < b.height - 1e-6 && pg_.rowsOnPage() > 0))
                pg_.newPage();
            pg_.beginRow(row);
            placeAcross(b, footer);
            pg_.countRow();
            pg_.beginRow(0);
        }
        if (sumH_ > 0) {
            Band b = layoutRow("summary", 0);
            if (pg_.room() - footer < b.height - 1e-6) pg_.newPage();
            place(b, pg_.y());
            pg_.advance(b.height);
        }
    }

private:
    struct Piece {
        const Placed* obj;
        std::string text;
        Fit fit;
        double y = 0;  // from the band's top, mm, after the growth above it
        bool check = false, on = false;
    };
    struct Band {
        std::vector<Piece> pieces;
        double height = 0;
    };

    double sizeOf(const Placed& p) const {
        return (p.look->fontSize > 0 ? p.look->fontSize : baseSize_) * fontScale_;
    }

    // The band's objects with their texts fitted; an object made taller pushes down what lies
    // wholly below it.
    Band layoutRow(const std::string& band, long row) const {
        Band b;
        const int designed = band == "detail"   ? detailH_
                             : band == "header" ? headH_
                             : band == "footer" ? footH_
                                                : sumH_;
        for (const Placed& p : objs_) {
            if (p.band != band) continue;
            Piece pc{&p, p.text, {}, 0};
            if (p.column > 0 && p.edit && p.edit->kind == dw::EditStyle::CheckBox) {
                pc.check = true;
                Value v = row > 0 ? dw_.getItem(row, p.column) : Value();
                pc.on = !v.isNull() && v.toString() == p.edit->on;
                pc.text = p.edit->text;
            } else if (p.column > 0 || p.computed >= 0) {
                if (row < 1) continue;
                Field f{"", p.column, p.computed, 0, dw::Alignment::Left, p.edit};
                pc.text = cellText(dw_, row, f, pg_.displays());
            }
            pc.fit = fitText(pc.text, p.g.width * k_, p.g.height * k_, sizeOf(p), p.look->bold);
            b.pieces.push_back(std::move(pc));
        }
        std::stable_sort(b.pieces.begin(), b.pieces.end(),
                         [](const Piece& x, const Piece& y) { return x.obj->g.y < y.obj->g.y; });
        double grown = 0;
        for (size_t i = 0; i < b.pieces.size(); ++i) {
            Piece& pc = b.pieces[i];
            double shift = 0;
            for (size_t j = 0; j < i; ++j) {
                const Piece& above = b.pieces[j];
                if (above.obj->g.y + above.obj->g.height <= pc.obj->g.y)
                    shift = std::max(
                        shift, above.y - above.obj->g.y * k_ + above.fit.height - above.obj->g.height * k_);
            }
            pc.y = pc.obj->g.y * k_ + shift;
            grown = std::max(grown, shift + pc.fit.height - pc.obj->g.height * k_);
        }
        shareRowHeights(b.pieces);
        b.height = designed * k_ + std::max(0.0, grown);
        return b;
    }

    // The boxed cells of a row end where its tallest object ends: objects side by side that
    // were designed to end on the same line still do, and the row stays ruled.
    static void shareRowHeights(std::vector<Piece>& pieces) {
        auto bottom = [](const Piece& p) { return p.y + p.fit.height; };
        std::vector<double> ends(pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            ends[i] = bottom(pieces[i]);
            if (pieces[i].check || pieces[i].obj->look->border != dw::Border::Box) continue;
            const dw::Geometry& g = pieces[i].obj->g;
            for (const Piece& o : pieces)
                if (o.obj->g.y + o.obj->g.height == g.y + g.height) ends[i] = std::max(ends[i], bottom(o));
        }
        for (size_t i = 0; i < pieces.size(); ++i) pieces[i].fit.height = ends[i] - pieces[i].y;
    }

    // The body of a fresh sheet below the header band and above the footer band.
    double sheetRoom() const { return pg_.bottom() - pg_.top() - (headH_ + footH_) * k_; }

    void setScale(double k) {
        k_ = k;
        fontScale_ = k_ / kMmPerUnit;
    }

    // The tallest row, its texts grown.
    double tallestRow() const {
        double h = 0;
        for (long row = 1; row <= dw_.rowCount(); ++row) h = std::max(h, layoutRow("detail", row).height);
        return h;
    }

    // A row whose grown texts take a little more than a sheet prints a little smaller (by a
    // tenth at most, and no smaller than legible), so that it stays on one sheet.
    void shrinkToSheet() {
        double need = tallestRow();
        if (need <= sheetRoom() + 1e-6) return;
        const double designed = k_, least = std::max(kLeastScale * kMmPerUnit, k_ * kShrinkToSheet);
        double k = k_;
        for (int tries = 0; tries < 12; ++tries) {
            k *= std::min(0.995, sheetRoom() / need);
            if (k < least - 1e-9) break;
            setScale(k);
            need = tallestRow();
            if (need <= sheetRoom() + 1e-6) return;
        }
        setScale(designed);
    }

    // A band's objects by the line they start on, top to bottom: where each row starts and
    // ends, the places of its objects across, and whether it holds a value or only texts.
    struct Row {
        double top = 0, bottom = 0;
        std::vector<int> xs;
        bool values = false;
    };
    static std::vector<Row> rowsOf(const Band& b) {
        std::vector<Row> rows;
        for (const Piece& pc : b.pieces) {
            auto it = std::find_if(rows.begin(), rows.end(),
                                   [&](const Row& r) { return std::abs(r.top - pc.y) < 1e-6; });
            if (it == rows.end()) it = rows.insert(rows.end(), Row{pc.y, pc.y, {}, false});
            it->bottom = std::max(it->bottom, pc.y + pc.fit.height);
            it->xs.push_back(pc.obj->g.x);
            it->values = it->values || pc.obj->column > 0 || pc.obj->computed >= 0;
        }
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& c) { return a.top < c.top; });
        for (Row& r : rows) std::sort(r.xs.begin(), r.xs.end());
        return rows;
    }
    // Whether the row just above a cut holds only texts: labels, a table's headings, a title,
    // which stay with the values below them.
    static bool textsAbove(const std::vector<Row>& rows, double cut) {
        const Row* above = nullptr;
        for (const Row& r : rows)
            if (r.top < cut - 1e-6) above = &r;
        return above && !above->values;
    }
    // The headings of the table that a cut goes through: the row of texts above the rows of
    // values, laid out as they are, that reach from it down to the row starting at the cut.
    static const Row* headingAt(const std::vector<Row>& rows, double cut) {
        size_t at = 0;
        while (at < rows.size() && rows[at].top < cut - 1e-6) ++at;
        if (at == rows.size() || !rows[at].values) return nullptr;
        const std::vector<int>& xs = rows[at].xs;
        for (size_t i = at; i-- > 0;) {
            if (rows[i].xs != xs) return nullptr;
            if (!rows[i].values) return &rows[i];
        }
        return nullptr;
    }

    // A band placed from here on: what does not fit the sheet goes on over the next ones, each
    // cut where no object stands across it and below a row of values where it can, and a
    // table cut through heads its rows on the next sheet with its headings again.
    void placeAcross(const Band& b, double footer) {
        auto across = [&](double cut) {
            for (const Piece& pc : b.pieces)
                if (pc.y < cut - 1e-6 && pc.y + pc.fit.height > cut + 1e-6) return true;
            return false;
        };
        const std::vector<Row> rows = rowsOf(b);
        double from = 0;
        while (b.height - from > pg_.room() - footer + 1e-6) {
            double cut = -1, weak = -1;
            for (const Piece& pc : b.pieces)
                if (pc.y > from + 1e-6 && pc.y - from <= pg_.room() - footer + 1e-6 && !across(pc.y)) {
                    double& best = textsAbove(rows, pc.y) ? weak : cut;
                    best = std::max(best, pc.y);
                }
            if (cut < 0) cut = weak;
            if (cut < 0) break;
            place(b, pg_.y() - from, from, cut);
            pg_.advance(cut - from);
            pg_.newPage();
            if (const Row* head = headingAt(rows, cut)) {
                place(b, pg_.y() - head->top, head->top, head->top + 1e-3);
                pg_.advance(head->bottom - head->top);
            }
            from = cut;
        }
        place(b, pg_.y() - from, from, b.height + 1);
        pg_.advance(b.height - from);
    }

    // The objects of the band from `from` to before `to`, the band's top at `top`.
    void place(const Band& b, double top, double from = 0, double to = 1e9) {
        for (const Piece& pc : b.pieces) {
            if (pc.y < from - 1e-6 || pc.y >= to - 1e-6) continue;
            const Placed& p = *pc.obj;
            const double x = pg_.left() + p.g.x * k_, y = top + pc.y, w = p.g.width * k_, h = pc.fit.height;
            if (pc.check) {
                const double side = std::min(h, 3.6 * fontScale_);
                const double by = y + (h - side) / 2;
                pg_.add(Rect{x, by, side, side, 0.2, -1});
                if (pc.on) pg_.add(Text{x, by, side, side, "√", pc.fit.size, true, Align::Center});
                if (!pc.text.empty()) {
                    const double lw = std::max(w - side - 0.8, 1.0);
                    boxText(pg_, x + side + 0.8, y, lw, fitText(pc.text, lw, h, pc.fit.size, p.look->bold),
                            p.look->bold, Align::Left, dw::Border::None);
                }
                continue;
            }
            boxText(pg_, x, y, w, pc.fit, p.look->bold, p.align, p.look->border, p.look->top);
        }
    }

    const dw::DataWindow& dw_;
    Pager& pg_;
    std::vector<Placed> objs_;
    int headH_ = 0, detailH_ = 1, footH_ = 0, sumH_ = 0;
    double k_ = kMmPerUnit, page_ = 0, fontScale_ = 1, baseSize_ = 10.5;
    bool legible_ = true;
};

}  // namespace

PrintSettings PrintSettings::from(const dw::PrintDef& def) {
    PrintSettings s;
    s.orientation = def.orientation == 1 ? Orientation::Landscape : Orientation::Portrait;
    s.copies = std::max(1, def.copies);
    s.collate = def.collate;
    s.pageRange = def.pageRange;
    s.pageRangeInclude = def.pageRangeInclude;
    s.fileName = printFileName(def.fileName);
    s.printer = def.printer;
    s.documentName = def.documentName;
    s.pageNumbersAlways = def.pageNumbersAlways;
    s.formPage = def.formPage;
    s.formPages = def.formPages;
    s.zoom = def.zoom;
    auto mm = [](int units, double dflt) { return units > 0 ? units * kMmPerUnit : dflt; };
    s.margins.left = mm(def.marginLeft, s.margins.left);
    s.margins.right = mm(def.marginRight, s.margins.right);
    s.margins.top = mm(def.marginTop, s.margins.top);
    s.margins.bottom = mm(def.marginBottom, s.margins.bottom);
    return s;
}

namespace {

// An empty document with the settings' paper; the body keeps room for the footer.
Document newDocument(const PrintSettings& s, const std::string& name, PrintSettings& body) {
    Document doc;
    doc.name = name;
    doc.orientation = s.orientation;
    if (s.orientation == Orientation::Landscape) std::swap(doc.width, doc.height);
    doc.copies = std::max(1, s.copies);
    doc.collate = s.collate;
    doc.fileName = printFileName(s.fileName);
    doc.printer = s.printer.empty() ? currentPrinter() : s.printer;
    doc.zoom = s.zoom;
    body = s;
    // The footer sits in the bottom margin; keep room for it.
    body.margins.bottom = std::max(s.margins.bottom, 12.0);
    doc.margins = body.margins;
    return doc;
}

// The body settings of a table: the font size its layout names.
PrintSettings tableBody(const dw::DataObject& def, PrintSettings body) {
    if (def.layout.fontSize > 0 && def.style != dw::Style::Freeform) body.fontSize = def.layout.fontSize;
    return body;
}

// The line that names the record on every sheet: the label and its argument's value.
std::string sheetLabel(const dw::DataWindow& dw) {
    const dw::PrintDef& p = dw.definition().print;
    if (p.labelText.empty()) return "";
    std::string label = p.labelText;
    const auto& args = dw.definition().arguments;
    for (size_t i = 0; i < args.size() && i < dw.retrievalArguments().size(); ++i)
        if (args[i].name == p.labelArgument && !dw.retrievalArguments()[i].isNull())
            label += dw.retrievalArguments()[i].toString();
    return label;
}

void composeRows(const dw::DataWindow& dw, Pager& pg, const PrintSettings& body);

// The rows a page has no place for, from the object its definition names, retrieved with the
// page's arguments, on the sheets after it. A page not retrieved (a blank form) has none. That
// object may name another list's rows in turn: they follow also when it has none of its own.
void composeContinued(const dw::DataWindow& dw, Pager& pg, const PrintSettings& body) {
    const std::string& name = dw.definition().print.continued;
    if (name.empty() || !dw.transObject() || dw.retrievalArguments().empty()) return;
    dw::DataWindow more;
    if (more.setDataObject(name) != 1) return;
    more.setTransObject(*dw.transObject());
    if (more.retrieveWith(dw.retrievalArguments()) < 1) return composeContinued(more, pg, body);
    pg.heading = nullptr;
    pg.newPage();
    const bool own = pg.setOwnRows(true);
    composeRows(more, pg, tableBody(more.definition(), body));
    pg.setOwnRows(own);
}

void composeRows(const dw::DataWindow& dw, Pager& pg, const PrintSettings& body) {
    const auto& def = dw.definition();
    const std::string outerLabel = pg.label;
    if (!def.print.labelText.empty()) pg.label = sheetLabel(dw);
    std::vector<Field> fields = visibleFields(def);
    std::optional<Positioned> positioned;
    if (isPositioned(def)) positioned.emplace(dw, pg, body);
    if (positioned && positioned->fits()) {
        positioned->compose();
    } else if (!fields.empty()) {
        if (def.style == dw::Style::Freeform)
            composeFreeform(dw, fields, pg, body, def.layout.rowsPerPage);
        else
            composeGrid(dw, fields, pg, body, def.layout.rowsPerPage);
    }
    pg.beginRow(0);
    pg.heading = nullptr;
    pg.ensurePage();
    composeContinued(dw, pg, body);
    pg.label = outerLabel;
}

// Lays a print out into the pager, once a pass.
using Layout = std::function<void(Pager&, const PrintSettings& body)>;

// Whether the sheets carry a footer: a paged form's always.
bool numbered(const PrintSettings& s, int total) {
    return s.formPage > 0 || s.pageNumbersAlways || total > 1;
}

// The footer "第n页 共m页", as on a paged form, where it counts the form's pages, the
// later sheets of the page marked "第p页（续k） 共n页".
void addFooter(const Document& doc, Page& p, int total, const PrintSettings& s) {
    const double fh = kFooterSize * kMmPerPoint * 1.5;
    std::string text = "第" + std::to_string(p.number) + "页 共" + std::to_string(total) + "页";
    if (s.formPage > 0)
        text = "第" + std::to_string(s.formPage) + "页" +
               (p.number > 1 ? "（续" + std::to_string(p.number - 1) + "）" : std::string()) + " 共" +
               std::to_string(s.formPages) + "页";
    p.items.push_back(Text{doc.margins.left, doc.height - doc.margins.bottom + (doc.margins.bottom - fh) / 2,
                           doc.width - doc.margins.left - doc.margins.right, fh, text, kFooterSize, false,
                           Align::Center});
}

// The pages laid out all at once, each with its footer, then the page range.
Document composed(Document doc, const PrintSettings& s, const PrintSettings& body, const Layout& lay) {
    {
        Pager pg(doc, body);
        lay(pg, body);
        pg.ensurePage();
    }
    const int total = static_cast<int>(doc.pages.size());
    doc.composedPages = total;
    for (Page& p : doc.pages)
        if (numbered(s, total)) addFooter(doc, p, total, s);
    std::vector<Page> kept;
    for (int n : rangePages(s.pageRange, s.pageRangeInclude, total))
        kept.push_back(std::move(doc.pages[static_cast<size_t>(n - 1)]));
    doc.pages = std::move(kept);
    return doc;
}

// ---- prints of any length: the pages made one at a time

// What a long print shows while it runs: the page being made, once it has run a while.
class Progress {
public:
    Progress() : start_(std::chrono::steady_clock::now()) {}
    ~Progress() {
        if (shown_) ui::ui().hideProgress();
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void page(const std::string& text, int n, int total) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < delay() || (shown_ && now - last_ < std::min(delay(), kEvery) && n != total))
            return;
        shown_ = true;
        last_ = now;
        ui::ui().showProgress(text, n, total);
    }
    static std::chrono::milliseconds& delay() {
        static std::chrono::milliseconds d{500};
        return d;
    }
    // The progress of the print running now, if any.
    static Progress*& active() {
        static Progress* p = nullptr;
        return p;
    }

private:
    static constexpr std::chrono::milliseconds kEvery{50};
    std::chrono::steady_clock::time_point start_, last_;
    bool shown_ = false;
};

void progress(const std::string& text, int n, int total) {
    if (Progress* p = Progress::active()) p->page(text, n, total);
}

// The pages of a layout, counted: one pass, each page let go as it is made.
int countPages(const Document& layout, const PrintSettings& body, const Layout& lay,
               PrintMemo* memo = nullptr) {
    Document doc = layout;
    int n = 0;
    Pager pg(
        doc, body,
        [&n](Page&&) {
            ++n;
            progress("正在排版：第 " + std::to_string(n) + " 页", n, 0);
        },
        memo);
    lay(pg, body);
    pg.ensurePage();
    pg.flush();
    return n;
}

// The print of a layout as a stream: counted once, then laid out again for each run, every page
// with its footer and only the pages of the range handed on.
PageStream streamOf(Document layout, const PrintSettings& s, const PrintSettings& body, Layout lay) {
    // The wide tables are fitted once, by the count, and every run lays them out the same.
    auto memo = std::make_shared<PrintMemo>();
    const int total = countPages(layout, body, lay, memo.get());
    layout.pages.clear();
    layout.composedPages = total;
    auto wanted = std::make_shared<std::vector<bool>>(static_cast<size_t>(total) + 1, false);
    for (int n : rangePages(s.pageRange, s.pageRangeInclude, total)) (*wanted)[static_cast<size_t>(n)] = true;
    const bool numbers = numbered(s, total);
    PageStream stream{layout, {}};
    stream.pages = static_cast<int>(std::count(wanted->begin(), wanted->end(), true));
    stream.make = [layout, s, body, lay = std::move(lay), total, wanted, numbers,
                   memo](const PageStream::Each& each) {
        Document doc = layout;
        bool ok = true;
        Pager pg(
            doc, body,
            [&](Page&& p) {
                if (!ok || !(*wanted)[static_cast<size_t>(p.number)]) return;
                if (numbers) addFooter(doc, p, total, s);
                ok = each(p);
                progress(
                    "正在打印：第 " + std::to_string(p.number) + " 页，共 " + std::to_string(total) + " 页",
                    p.number, total);
            },
            memo.get());
        lay(pg, body);
        pg.ensurePage();
        pg.flush();
        return ok;
    };
    return stream;
}

// A print job's parts in the order printed: lines and DataWindows, laid out when it closes.
struct Part {
    std::string line;
    const dw::DataWindow* dw = nullptr;
};

struct Job {
    PrintSettings settings, body;
    Document doc;
    std::vector<Part> parts;
};

std::map<long, std::unique_ptr<Job>>& jobs() {
    static std::map<long, std::unique_ptr<Job>> j;
    return j;
}

Job* job(long id) {
    auto it = jobs().find(id);
    return it == jobs().end() ? nullptr : it->second.get();
}

// A line printed by a script: wrapped to the body, but a line without blanks (a rule of "=")
// that the renderer can narrow onto the body's width and leave legible stays one line.
void printLine(Pager& pg, const PrintSettings& body, const std::string& line) {
    pg.ensurePage();
    const bool oneRun = line.find_first_of(" \n") == std::string::npos &&
                        textWidth(line, body.fontSize) * kLeastSqueeze <= pg.bodyWidth();
    for (const std::string& l :
         oneRun ? std::vector<std::string>{line} : wrapText(line, pg.bodyWidth(), body.fontSize)) {
        if (pg.linesLeft() < 1) pg.newPage();
        pg.add(
            Text{pg.left(), pg.y(), pg.bodyWidth(), pg.lineHeight(), l, body.fontSize, false, Align::Left});
        pg.advance(pg.lineHeight());
    }
}

// The DataWindow's paper and body settings.
Document dataWindowDocument(const dw::DataWindow& dw, const PrintSettings& s, PrintSettings& body) {
    Document doc = newDocument(s, s.documentName.empty() ? dw.dataObject() : s.documentName, body);
    // A table prints at the font size its layout names.
    body = tableBody(dw.definition(), body);
    return doc;
}

Layout rowsOf(const dw::DataWindow& dw) {
    return [&dw](Pager& pg, const PrintSettings& body) { composeRows(dw, pg, body); };
}

PageStream dataWindowStream(const dw::DataWindow& dw, const PrintSettings& s) {
    PrintSettings body;
    Document doc = dataWindowDocument(dw, s, body);
    return streamOf(std::move(doc), s, body, rowsOf(dw));
}

// The progress of the print that runs in this scope.
class PrintProgress {
public:
    PrintProgress() : before_(Progress::active()) { Progress::active() = &progress_; }
    ~PrintProgress() { Progress::active() = before_; }
    PrintProgress(const PrintProgress&) = delete;
    PrintProgress& operator=(const PrintProgress&) = delete;

private:
    Progress progress_;
    Progress* before_;
};

}  // namespace

namespace {
// Print preview pages through the printed pages: the rows of each page as printed, all pages
// (the page range picks what is printed, not what the preview shows).
const bool kPagesInstalled = [] {
    dw::DataWindow::setPrintedPages([](const dw::DataWindow& dw) {
        std::vector<std::pair<long, long>> pages;
        for (const Page& p : previewDocument(dw).pages) pages.emplace_back(p.firstRow, p.lastRow);
        return pages;
    });
    return true;
}();
}  // namespace

Document composeDataWindow(const dw::DataWindow& dw, const PrintSettings& s) {
    PrintSettings body;
    Document doc = dataWindowDocument(dw, s, body);
    return composed(std::move(doc), s, body, rowsOf(dw));
}

Document previewDocument(const dw::DataWindow& dw) {
    PrintSettings s = PrintSettings::from(dw.printSettings());
    s.pageRange.clear();
    s.pageRangeInclude = 0;
    return composeDataWindow(dw, s);
}

int pageCount(const dw::DataWindow& dw) {
    PrintSettings s = PrintSettings::from(dw.printSettings()), body;
    return countPages(dataWindowDocument(dw, s, body), body, rowsOf(dw));
}

void setPrintProgressDelay(int ms) { Progress::delay() = std::chrono::milliseconds(ms); }

namespace {
// Hands the pages to the Ui's print. A print that is a command of its own (no PrintRun open)
// says where its file went, or why it could not be written.
int submit(PageStream pages, ui::PrintTarget target, const std::string& file) {
    // A page range that holds none of the pages prints nothing, not an empty page.
    if (pages.pages == 0 && pages.layout.composedPages > 0) {
        ui::messageBox("系统提示", "打印失败！\n页码范围中没有要打印的页。", ui::Icon::StopSign);
        return -1;
    }
    PrintRun run;
    int rc = ui::ui().print(std::any(std::make_shared<const PageStream>(std::move(pages))), target, file);
    if (!run.outermost()) return rc;
    if (rc == 1 && run.finish() != 1) rc = -1;
    if (rc == 1 && !run.files().empty())
        ui::messageBox("系统提示", "打印完成！\n" + printedFilesText(run.files()), ui::Icon::Information);
    else if (rc != 1)
        ui::messageBox(
            "系统提示",
            "打印失败！\n" + (run.reason().empty() ? std::string("打印机没有接受打印任务。") : run.reason()),
            ui::Icon::StopSign);
    return rc;
}
}  // namespace

long printOpen(const std::string& jobName) {
    static long next = 0;
    auto j = std::make_unique<Job>();
    j->doc = newDocument(j->settings, jobName, j->body);
    const long id = ++next;
    jobs()[id] = std::move(j);
    return id;
}

int print(long id, const std::string& line) {
    Job* j = job(id);
    if (!j) return -1;
    j->parts.push_back({line, nullptr});
    return 1;
}

int printDataWindow(long id, const dw::DataWindow& dw) {
    Job* j = job(id);
    if (!j) return -1;
    j->parts.push_back({"", &dw});
    return 1;
}

int printClose(long id) {
    auto it = jobs().find(id);
    if (it == jobs().end()) return -1;
    std::unique_ptr<Job> j = std::move(it->second);
    jobs().erase(it);
    PrintProgress shown;
    const std::vector<Part> parts = std::move(j->parts);
    auto lay = [parts](Pager& pg, const PrintSettings& body) {
        for (const Part& part : parts) {
            if (!part.dw) {
                printLine(pg, body, part.line);
                continue;
            }
            // A table prints at the font size its layout names, below the job's lines.
            const PrintSettings table = tableBody(part.dw->definition(), body);
            pg.setFontSize(table.fontSize);
            composeRows(*part.dw, pg, table);
            pg.setFontSize(body.fontSize);
        }
    };
    return submit(streamOf(std::move(j->doc), j->settings, j->body, lay), ui::PrintTarget::Printer, "");
}

int printCancel(long id) { return jobs().erase(id) ? 1 : -1; }

std::optional<PageStream> pagesOf(const std::any& printable) {
    if (auto* p = std::any_cast<std::shared_ptr<const PageStream>>(&printable))
        return *p ? std::optional(**p) : std::nullopt;
    if (auto* p = std::any_cast<const PageStream*>(&printable)) return *p ? std::optional(**p) : std::nullopt;
    if (auto* d = std::any_cast<Document>(&printable)) return PageStream::of(*d);
    if (auto* d = std::any_cast<const Document*>(&printable))
        return *d ? std::optional(PageStream::of(**d)) : std::nullopt;
    if (auto* d = std::any_cast<Document*>(&printable))
        return *d ? std::optional(PageStream::of(**d)) : std::nullopt;
    const dw::DataWindow* dw = nullptr;
    if (auto* p = std::any_cast<const dw::DataWindow*>(&printable)) dw = *p;
    if (auto* p = std::any_cast<dw::DataWindow*>(&printable)) dw = *p;
    if (!dw) return std::nullopt;
    return dataWindowStream(*dw, PrintSettings::from(dw->printSettings()));
}

std::optional<Document> documentOf(const std::any& printable) {
    if (auto* d = std::any_cast<Document>(&printable)) return *d;
    if (auto* d = std::any_cast<const Document*>(&printable)) return *d ? std::optional(**d) : std::nullopt;
    if (auto* d = std::any_cast<Document*>(&printable)) return *d ? std::optional(**d) : std::nullopt;
    if (auto* p = std::any_cast<const dw::DataWindow*>(&printable))
        return *p ? std::optional(composeDataWindow(**p, PrintSettings::from((*p)->printSettings())))
                  : std::nullopt;
    if (auto* p = std::any_cast<dw::DataWindow*>(&printable))
        return *p ? std::optional(composeDataWindow(**p, PrintSettings::from((*p)->printSettings())))
                  : std::nullopt;
    auto pages = pagesOf(printable);
    if (!pages) return std::nullopt;
    return pages->collect();
}

int printDataWindow(const dw::DataWindow& dw, ui::PrintTarget target) {
    PrintProgress shown;
    PrintSettings s = PrintSettings::from(dw.printSettings());
    PageStream pages = dataWindowStream(dw, s);
    if (target == ui::PrintTarget::Printer && !s.fileName.empty()) target = ui::PrintTarget::File;
    return submit(std::move(pages), target, s.fileName);
}

}  // namespace rt::print
