#include "runtime/print/compose.h"

#include <algorithm>
#include <any>
#include <functional>
#include <map>
#include <memory>

#include "runtime/dw/datawindow.h"
#include "runtime/print/printer.h"

namespace rt::print {

namespace {

// The definition's units are screen pixels at 96 per inch.
constexpr double kMmPerUnit = 25.4 / 96.0;
constexpr double kPad = 1.2;         // inner spacing of a cell, mm
constexpr double kFooterSize = 9.0;  // points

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

std::vector<Field> visibleFields(const dw::DataObject& def) {
    std::vector<Field> out;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        if (!c.visible) continue;
        out.push_back({c.caption.empty() ? c.name : c.caption, static_cast<int>(i + 1), -1,
                       c.geometry.width * kMmPerUnit, c.alignment, &c.edit});
    }
    for (size_t i = 0; i < def.computed.size(); ++i) {
        const auto& c = def.computed[i];
        if (!c.visible) continue;
        out.push_back(
            {c.caption, 0, static_cast<int>(i), c.geometry.width * kMmPerUnit, c.alignment, nullptr});
    }
    return out;
}

std::string cellText(const dw::DataWindow& dw, long row, const Field& f) {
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

// Places items on pages, top to bottom, starting a page when the body is full.
class Pager {
public:
    Pager(Document& doc, const PrintSettings& s) : doc_(doc), s_(s) {
        lineHeight_ = s.fontSize * kMmPerPoint * 1.5;
        left_ = doc.margins.left;
        right_ = doc.width - doc.margins.right;
        bottom_ = doc.height - doc.margins.bottom;
    }
    double lineHeight() const { return lineHeight_; }
    double left() const { return left_; }
    double bodyWidth() const { return right_ - left_; }
    double y() const { return y_; }
    double room() const { return bottom_ - y_; }
    bool fresh() const { return fresh_; }
    int rowsOnPage() const { return rows_; }
    void countRow() { ++rows_; }

    // Starts a page; `heading` then draws what every page repeats.
    void newPage() {
        doc_.pages.push_back({static_cast<int>(doc_.pages.size()) + 1, {}});
        y_ = doc_.margins.top;
        if (!s_.documentName.empty()) {
            double h = s_.fontSize * 1.3 * kMmPerPoint * 1.5;
            add(Text{left_, y_, bodyWidth(), h, s_.documentName, s_.fontSize * 1.3, true, Align::Center});
            y_ += h + lineHeight_ * 0.5;
        }
        rows_ = 0;
        if (heading) heading();
        fresh_ = true;
    }
    bool hasPage() const { return !doc_.pages.empty(); }
    void ensurePage() {
        if (doc_.pages.empty()) newPage();
    }
    void add(Item it) { doc_.pages.back().items.push_back(std::move(it)); }
    void advance(double h) {
        y_ += h;
        fresh_ = false;
    }
    // Lines of body that still fit on this page.
    int linesLeft() const { return std::max(0, static_cast<int>((room() + 1e-6) / lineHeight_)); }
    // Lines of a whole page's body (before anything repeated at its top).
    int pageLines() const { return static_cast<int>((bottom_ - doc_.margins.top + 1e-6) / lineHeight_); }

    std::function<void()> heading;

private:
    Document& doc_;
    const PrintSettings& s_;
    double lineHeight_ = 0, left_ = 0, right_ = 0, bottom_ = 0, y_ = 0;
    int rows_ = 0;
    bool fresh_ = true;
};

void composeGrid(const dw::DataWindow& dw, std::vector<Field> fields, Pager& pg, const PrintSettings& s,
                 int rowsPerPage) {
    const double size = s.fontSize, lh = pg.lineHeight();
    // Widths: the definition's, or the caption's; scaled down together when too wide.
    double total = 0;
    for (Field& f : fields) {
        if (f.width <= 0) f.width = std::max(textWidth(f.caption, size) + 2 * kPad, 25.0);
        total += f.width;
    }
    if (total > pg.bodyWidth())
        for (Field& f : fields) f.width *= pg.bodyWidth() / total;

    auto wrapCell = [&](const std::string& text, const Field& f) {
        return wrapText(text, std::max(f.width - 2 * kPad, size * kMmPerPoint), size);
    };
    std::vector<std::vector<std::string>> heads;
    size_t headLines = 1;
    for (const Field& f : fields) {
        heads.push_back(wrapCell(f.caption, f));
        headLines = std::max(headLines, heads.back().size());
    }
    pg.heading = [&, headLines] {
        double x = pg.left(), h = static_cast<double>(headLines) * lh, y = pg.y();
        for (size_t i = 0; i < fields.size(); ++i) {
            pg.add(Rect{x, y, fields[i].width, h, 0.3, 225});
            for (size_t k = 0; k < heads[i].size(); ++k)
                pg.add(Text{x + kPad, y + static_cast<double>(k) * lh, fields[i].width - 2 * kPad, lh,
                            heads[i][k], size, true, Align::Center});
            x += fields[i].width;
        }
        pg.advance(h);
    };
    // Below what a print job printed before, unless the heading and a row no longer fit.
    if (!pg.hasPage() || pg.linesLeft() < static_cast<int>(headLines) + 1)
        pg.newPage();
    else
        pg.heading();

    for (long row = 1; row <= dw.rowCount(); ++row) {
        std::vector<std::vector<std::string>> cells;
        size_t lines = 1;
        for (const Field& f : fields) {
            cells.push_back(wrapCell(cellText(dw, row, f), f));
            lines = std::max(lines, cells.back().size());
        }
        if ((rowsPerPage > 0 && pg.rowsOnPage() >= rowsPerPage) ||
            (static_cast<int>(lines) > pg.linesLeft() && !pg.fresh()))
            pg.newPage();
        // A row taller than a page continues on the next one.
        size_t from = 0;
        while (from < lines) {
            size_t take = std::min(lines - from, static_cast<size_t>(std::max(1, pg.linesLeft())));
            double x = pg.left(), y = pg.y(), h = static_cast<double>(take) * lh;
            for (size_t i = 0; i < fields.size(); ++i) {
                pg.add(Rect{x, y, fields[i].width, h, 0.2, -1});
                for (size_t k = from; k < std::min(from + take, cells[i].size()); ++k)
                    pg.add(Text{x + kPad, y + static_cast<double>(k - from) * lh, fields[i].width - 2 * kPad,
                                lh, cells[i][k], size, false, align(fields[i].alignment)});
                x += fields[i].width;
            }
            pg.advance(h);
            from += take;
            if (from < lines) pg.newPage();
        }
        pg.countRow();
    }
}

void composeFreeform(const dw::DataWindow& dw, const std::vector<Field>& fields, Pager& pg,
                     const PrintSettings& s, int rowsPerPage) {
    const double size = s.fontSize, lh = pg.lineHeight();
    double capWidth = 0;
    for (const Field& f : fields) capWidth = std::max(capWidth, textWidth(f.caption + "：", size));
    capWidth = std::min(capWidth + 2 * kPad, pg.bodyWidth() * 0.35);
    const double valueX = pg.left() + capWidth, valueWidth = pg.bodyWidth() - capWidth;
    pg.ensurePage();

    for (long row = 1; row <= dw.rowCount(); ++row) {
        if (row > 1) {
            if ((rowsPerPage > 0 && pg.rowsOnPage() >= rowsPerPage) || pg.linesLeft() < 2) {
                pg.newPage();
            } else {
                double mid = pg.y() + lh * 0.5;
                pg.add(Line{pg.left(), mid, pg.left() + pg.bodyWidth(), mid, 0.2});
                pg.advance(lh);
            }
        }
        for (const Field& f : fields) {
            auto caption = wrapText(f.caption + "：", capWidth - kPad, size);
            auto value = wrapText(cellText(dw, row, f), valueWidth, size);
            size_t lines = std::max(caption.size(), value.size());
            // A field that would fit on a page of its own does not start at a page's foot.
            if (static_cast<int>(lines) > pg.linesLeft() && !pg.fresh() &&
                static_cast<int>(lines) <= pg.pageLines())
                pg.newPage();
            for (size_t k = 0; k < lines; ++k) {
                if (pg.linesLeft() < 1) pg.newPage();
                if (k < caption.size())
                    pg.add(Text{pg.left(), pg.y(), capWidth - kPad, lh, caption[k], size, true, Align::Left});
                if (k < value.size())
                    pg.add(Text{valueX, pg.y(), valueWidth, lh, value[k], size, false, align(f.alignment)});
                pg.advance(lh);
            }
        }
        pg.countRow();
    }
}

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

void composeRows(const dw::DataWindow& dw, Pager& pg, const PrintSettings& body) {
    const auto& def = dw.definition();
    std::vector<Field> fields = visibleFields(def);
    if (!fields.empty()) {
        if (def.style == dw::Style::Freeform)
            composeFreeform(dw, fields, pg, body, def.layout.rowsPerPage);
        else
            composeGrid(dw, fields, pg, body, def.layout.rowsPerPage);
    }
    pg.heading = nullptr;
    pg.ensurePage();
}

// The footers "第 n 页 共 m 页", then the page range.
void finish(Document& doc, const PrintSettings& s) {
    const int total = static_cast<int>(doc.pages.size());
    doc.composedPages = total;
    const double fh = kFooterSize * kMmPerPoint * 1.5;
    for (Page& p : doc.pages)
        p.items.push_back(Text{doc.margins.left,
                               doc.height - doc.margins.bottom + (doc.margins.bottom - fh) / 2,
                               doc.width - doc.margins.left - doc.margins.right, fh,
                               "第 " + std::to_string(p.number) + " 页 共 " + std::to_string(total) + " 页",
                               kFooterSize, false, Align::Center});

    auto range = parsePageRange(s.pageRange, total);
    if (!range) range = parsePageRange("", total);
    std::vector<Page> kept;
    for (int n : *range) {
        if ((s.pageRangeInclude == 1 && n % 2 != 0) || (s.pageRangeInclude == 2 && n % 2 == 0)) continue;
        kept.push_back(std::move(doc.pages[static_cast<size_t>(n - 1)]));
    }
    doc.pages = std::move(kept);
}

struct Job {
    PrintSettings settings, body;
    Document doc;
    std::unique_ptr<Pager> pager;
};

std::map<long, std::unique_ptr<Job>>& jobs() {
    static std::map<long, std::unique_ptr<Job>> j;
    return j;
}

Job* job(long id) {
    auto it = jobs().find(id);
    return it == jobs().end() ? nullptr : it->second.get();
}

}  // namespace

Document composeDataWindow(const dw::DataWindow& dw, const PrintSettings& s) {
    PrintSettings body;
    Document doc = newDocument(s, s.documentName.empty() ? dw.dataObject() : s.documentName, body);
    Pager pg(doc, body);
    composeRows(dw, pg, body);
    finish(doc, s);
    return doc;
}

long printOpen(const std::string& jobName) {
    static long next = 0;
    auto j = std::make_unique<Job>();
    j->doc = newDocument(j->settings, jobName, j->body);
    j->pager = std::make_unique<Pager>(j->doc, j->body);
    const long id = ++next;
    jobs()[id] = std::move(j);
    return id;
}

int print(long id, const std::string& line) {
    Job* j = job(id);
    if (!j) return -1;
    Pager& pg = *j->pager;
    pg.ensurePage();
    for (const std::string& l : wrapText(line, pg.bodyWidth(), j->body.fontSize)) {
        if (pg.linesLeft() < 1) pg.newPage();
        pg.add(Text{pg.left(), pg.y(), pg.bodyWidth(), pg.lineHeight(), l, j->body.fontSize, false,
                    Align::Left});
        pg.advance(pg.lineHeight());
    }
    return 1;
}

int printDataWindow(long id, const dw::DataWindow& dw) {
    Job* j = job(id);
    if (!j) return -1;
    composeRows(dw, *j->pager, j->body);
    return 1;
}

int printClose(long id) {
    auto it = jobs().find(id);
    if (it == jobs().end()) return -1;
    std::unique_ptr<Job> j = std::move(it->second);
    jobs().erase(it);
    j->pager->ensurePage();
    finish(j->doc, j->settings);
    return ui::ui().print(std::any(std::move(j->doc)), ui::PrintTarget::Printer, "");
}

int printCancel(long id) { return jobs().erase(id) ? 1 : -1; }

std::optional<Document> documentOf(const std::any& printable) {
    if (auto* d = std::any_cast<Document>(&printable)) return *d;
    if (auto* d = std::any_cast<const Document*>(&printable)) return *d ? std::optional(**d) : std::nullopt;
    if (auto* d = std::any_cast<Document*>(&printable)) return *d ? std::optional(**d) : std::nullopt;
    const dw::DataWindow* dw = nullptr;
    if (auto* p = std::any_cast<const dw::DataWindow*>(&printable)) dw = *p;
    if (auto* p = std::any_cast<dw::DataWindow*>(&printable)) dw = *p;
    if (!dw) return std::nullopt;
    return composeDataWindow(*dw, PrintSettings::from(dw->printSettings()));
}

int printDataWindow(const dw::DataWindow& dw, ui::PrintTarget target) {
    PrintSettings s = PrintSettings::from(dw.printSettings());
    Document doc = composeDataWindow(dw, s);
    if (target == ui::PrintTarget::Printer && !s.fileName.empty()) target = ui::PrintTarget::File;
    return ui::ui().print(std::any(std::move(doc)), target, s.fileName);
}

}  // namespace rt::print
