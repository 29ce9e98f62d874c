#include "gui/print.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "gui/dialogs.h"
#include "gui/style.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/print/compose.h"
#include "runtime/print/printer.h"
#include "runtime/print/run.h"

namespace gui {

namespace print = rt::print;

bool printHeadless() {
    if (!QGuiApplication::instance()) return true;
    const QString p = QGuiApplication::platformName();
    return p == "offscreen" || p == "minimal";
}

std::string defaultPrintFile() { return rt::app().appFolder + "report1.pdf"; }

namespace {

Qt::Alignment qtAlign(print::Align a) {
    switch (a) {
        case print::Align::Center:
            return Qt::AlignHCenter;
        case print::Align::Right:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

// A name without a folder goes to the application folder.
QString outputPath(const std::string& name) {
    std::filesystem::path p(name.empty() ? defaultPrintFile() : name);
    if (p.is_relative() && !rt::app().appFolder.empty()) p = std::filesystem::path(rt::app().appFolder) / p;
    return q(p.string());
}

// Paints the pages of a stream as they are made, copies included; the painter is begun on the
// printer with its first page.
bool render(QPrinter& printer, const print::PageStream& pages) {
    const QStringList families = printFamilies();
    const double pxPerMm = printer.resolution() / 25.4;
    QPainter painter;
    bool first = true;
    const bool ok = pages.print([&](const print::Page& p) {
        if (first ? !painter.begin(&printer) : !printer.newPage()) return false;
        first = false;
        paintPage(painter, p, pxPerMm, families);
        return true;
    });
    return (!painter.isActive() || painter.end()) && ok;
}

// A PDF file written page by page, each job from its first page on in its own paper and
// orientation.
class PdfSink : public print::PageSink {
public:
    explicit PdfSink(const QString& file) : file_(file), printer_(QPrinter::HighResolution) {
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(file);
    }
    ~PdfSink() override {
        if (painter_.isActive()) painter_.end();
    }
    bool begin(const print::Document& layout) override {
        QPrinter paper;
        preparePrinter(paper, layout);
        if (!painter_.isActive()) preparePrinter(printer_, layout);
        layout_ = paper.pageLayout();
        turn_ = painter_.isActive();
        return true;
    }
    bool page(const print::Page& p) override {
        if (!painter_.isActive()) {
            printer_.setPageLayout(layout_);
            if (!painter_.begin(&printer_)) {
                why_ = "PDF文件不能创建";
                return false;
            }
            families_ = printFamilies();
            pxPerMm_ = printer_.resolution() / 25.4;
        } else {
            // A job after the first starts on a page of its own paper.
            if (turn_) printer_.setPageLayout(layout_);
            turn_ = false;
            if (!printer_.newPage()) {
                why_ = "PDF文件写入失败";
                return false;
            }
        }
        paintPage(painter_, p, pxPerMm_, families_);
        return true;
    }
    bool end(std::string& why) override {
        if (!why_.empty()) {
            why = why_;
            return false;
        }
        if (!painter_.isActive() || !painter_.end()) {
            why = "PDF文件写入失败";
            return false;
        }
        if (rt::files::fileLength(file_.toStdString()) <= 0) {
            why = "PDF文件写入失败";
            return false;
        }
        return true;
    }

private:
    QString file_;
    QPrinter printer_;
    QPainter painter_;
    QPageLayout layout_;
    bool turn_ = false;  // the next page takes layout_
    QStringList families_;
    double pxPerMm_ = 0;
    std::string why_;
};

const print::PdfWriter kPdfWriter = [](const std::string& path, std::string&) {
    return std::unique_ptr<print::PageSink>(new PdfSink(q(path)));
};

}  // namespace

QStringList printFamilies() {
    static const QStringList families = [] {
        QStringList out;
        const QStringList installed = QFontDatabase::families();
        for (const char* want : {"Liberation Sans", "Droid Sans Fallback", "DejaVu Sans"})
            if (installed.contains(QString::fromUtf8(want))) out << QString::fromUtf8(want);
        out << cjkFamily();
        return out;
    }();
    return families;
}

namespace {

// A font of printed text as painted on one device: its metrics, and the advances of the
// characters met so far, so that a text is measured without being shaped twice.
struct PaintFont {
    QFont font;
    double ascent = 0, height = 0;
    QHash<char16_t, double> advances;
    std::unique_ptr<QFontMetricsF> metrics;

    double width(const QString& text) {
        double w = 0;
        for (const QChar c : text) {
            if (c.isSurrogate()) return metrics->horizontalAdvance(text);
            auto it = advances.constFind(c.unicode());
            if (it == advances.cend()) it = advances.insert(c.unicode(), metrics->horizontalAdvance(c));
            w += *it;
        }
        return w;
    }
};

// The fonts of one page as painted on its device, by size and weight.
class PaintFonts {
public:
    PaintFonts(QPaintDevice* device, const QStringList& families) : device_(device), families_(families) {}
    PaintFont& get(double size, bool bold) {
        const auto key = std::make_pair(static_cast<int>(std::lround(size * 100)), bold);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;
        PaintFont& f = fonts_[key];
        f.font.setFamilies(families_);
        f.font.setPointSizeF(size);
        f.font.setBold(bold);
        f.metrics = std::make_unique<QFontMetricsF>(f.font, device_);
        f.ascent = f.metrics->ascent();
        f.height = f.metrics->ascent() + f.metrics->descent();
        return f;
    }

private:
    QPaintDevice* device_;
    QStringList families_;
    std::map<std::pair<int, bool>, PaintFont> fonts_;
};

// The edges of a page's open boxes, joined where they meet, so that a table's rows and columns
// are one stroke each rather than four a cell.
class BoxEdges {
public:
    void add(const print::Rect& r) {
        if (r.width <= 0 || r.height <= 0) return;
        const long pen = at(r.pen);
        across_[{pen, at(r.y)}].push_back({r.x, r.x + r.width});
        across_[{pen, at(r.y + r.height)}].push_back({r.x, r.x + r.width});
        down_[{pen, at(r.x)}].push_back({r.y, r.y + r.height});
        down_[{pen, at(r.x + r.width)}].push_back({r.y, r.y + r.height});
    }
    // The strokes by pen width in mm, `k` device pixels a millimetre.
    std::map<long, QList<QLineF>> lines(double k) const {
        std::map<long, QList<QLineF>> out;
        join(across_, out,
             [k](double at, double a, double b) { return QLineF(a * k, at * k, b * k, at * k); });
        join(down_, out, [k](double at, double a, double b) { return QLineF(at * k, a * k, at * k, b * k); });
        return out;
    }
    static double mm(long key) { return static_cast<double>(key) / 1000.0; }

private:
    using Spans = std::map<std::pair<long, long>, std::vector<std::pair<double, double>>>;
    static long at(double mm) { return std::lround(mm * 1000.0); }
    template <class Make>
    static void join(Spans spans, std::map<long, QList<QLineF>>& out, Make make) {
        for (auto& [key, list] : spans) {
            std::sort(list.begin(), list.end());
            std::pair<double, double> run = list.front();
            for (size_t i = 1; i <= list.size(); ++i) {
                if (i < list.size() && list[i].first <= run.second + 1e-3) {
                    run.second = std::max(run.second, list[i].second);
                    continue;
                }
                out[key.first].append(make(mm(key.second), run.first, run.second));
                if (i < list.size()) run = list[i];
            }
        }
    }
    Spans across_, down_;
};

}  // namespace

void paintPage(QPainter& painter, const print::Page& page, double k, const QStringList& families) {
    PaintFonts fonts(painter.device(), families);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const QTransform base = painter.worldTransform();
    // The pen and font are set only when they change: the PDF engine writes each change. Text
    // takes any black pen, so the lines' pen stays for it.
    PaintFont* font = nullptr;
    double penWidth = -1;  // none set yet
    auto usePen = [&](double w) {
        if (penWidth == w || (w < 0 && penWidth >= 0)) return;
        penWidth = w < 0 ? 1.0 : w;
        painter.setPen(QPen(Qt::black, penWidth));
    };
    BoxEdges edges;  // the open boxes, stroked last
    for (const print::Item& item : page.items) {
        if (auto* t = std::get_if<print::Text>(&item)) {
            if (t->text.empty()) continue;
            const QString text = q(t->text);
            const QRectF box(t->x * k, t->y * k, t->width * k, t->height * k);
            // The composer measures with this font's advances: a text fits its box at its size. A
            // text it meant to be narrowed (a one-line box of a form) is narrowed, which takes a
            // transform of its own; glyphs a little wider than their box (another font in place of
            // the one measured) print a little smaller, which the PDF writes at no cost.
            PaintFont* f = &fonts.get(t->size, t->bold);
            double real = f->width(text);
            const double fit = box.width() > 0 && real > box.width() * 1.01 ? box.width() / real : 1.0;
            if (fit < 1.0 && fit >= 0.85) {
                f = &fonts.get(std::floor(t->size * fit * 100) / 100, t->bold);
                real = f->width(text);
            }
            if (f != font) {
                painter.setFont(f->font);
                font = f;
            }
            usePen(-1);
            const double baseline = box.top() + (box.height() - f->height) / 2 + f->ascent;
            if (fit < 0.85) {
                // Only the transform changes: a saved and restored state is written out again.
                painter.setWorldTransform(QTransform::fromTranslate(box.left(), 0).scale(fit, 1.0) * base);
                painter.drawText(QPointF(0, baseline), text);
                painter.setWorldTransform(base);
                continue;
            }
            const double x = t->align == print::Align::Center  ? box.left() + (box.width() - real) / 2
                             : t->align == print::Align::Right ? box.right() - real
                                                               : box.left();
            painter.drawText(QPointF(x, baseline), text);
        } else if (auto* l = std::get_if<print::Line>(&item)) {
            usePen(std::max(l->pen * k, 1.0));
            painter.drawLine(QPointF(l->x1 * k, l->y1 * k), QPointF(l->x2 * k, l->y2 * k));
        } else if (auto* r = std::get_if<print::Rect>(&item)) {
            if (r->fillGrey < 0) {
                edges.add(*r);
                continue;
            }
            usePen(std::max(r->pen * k, 1.0));
            painter.setBrush(QColor(r->fillGrey, r->fillGrey, r->fillGrey));
            painter.drawRect(QRectF(r->x * k, r->y * k, r->width * k, r->height * k));
            painter.setBrush(Qt::NoBrush);
        }
    }
    for (const auto& [pen, lines] : edges.lines(k)) {
        usePen(std::max(BoxEdges::mm(pen) * k, 1.0));
        painter.drawLines(lines);
    }
    painter.restore();
}

void preparePrinter(QPrinter& printer, const print::Document& doc) {
    const bool land = doc.orientation == print::Orientation::Landscape;
    // The page size as composed: A4 unless the composer chose otherwise.
    const double w = land ? doc.height : doc.width, h = land ? doc.width : doc.height;
    QPageSize size(QSizeF(w, h), QPageSize::Millimeter);
    if (std::abs(w - 210) < 0.5 && std::abs(h - 297) < 0.5) size = QPageSize(QPageSize::A4);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size, land ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    printer.setDocName(q(doc.name.empty() ? std::string("report") : doc.name));
    printer.setCreator(QStringLiteral("vorn11"));
}

int writePdf(const print::Document& doc, const QString& file) {
    std::string why;
    return writePdf(std::vector<print::Document>{doc}, file, why) ? 1 : -1;
}

bool writePdf(const std::vector<print::Document>& docs, const QString& file, std::string& why) {
    if (docs.empty()) return false;
    PdfSink sink(file);
    for (const print::Document& doc : docs) {
        const print::PageStream pages = print::PageStream::of(doc);
        if (!sink.begin(pages.layout) || !pages.print([&sink](const print::Page& p) { return sink.page(p); }))
            break;
    }
    return sink.end(why);
}

void previewDialog(QPrinter& printer, const print::PageStream& pages, QWidget* parent) {
    auto* dlg = new QPrintPreviewDialog(&printer, parent);
    dlg->setWindowTitle(QStringLiteral("打印预览"));
    // The preview shows each page once, whatever the copies.
    print::PageStream once = pages;
    once.layout.copies = 1;
    QObject::connect(dlg, &QPrintPreviewDialog::paintRequested, dlg, [&](QPrinter* p) { render(*p, once); });
    if (pages.layout.zoom > 0 && pages.layout.zoom != 100)
        if (auto* view = dlg->findChild<QPrintPreviewWidget*>())
            view->setZoomFactor(pages.layout.zoom / 100.0);
    runDialog(dlg);
}

void previewDialog(QPrinter& printer, const print::Document& doc, QWidget* parent) {
    previewDialog(printer, print::PageStream::of(doc), parent);
}

bool printerDialog(QPrinter& printer, const QString& title, QWidget* parent) {
    auto* dlg = new QPrintDialog(&printer, parent);
    dlg->setWindowTitle(title);
    return runDialog(dlg);
}

int printDocument(const std::any& printable, rt::ui::PrintTarget target, const std::string& file,
                  QWidget* parent, bool askPrinter) {
    std::optional<print::PageStream> pages = print::pagesOf(printable);
    if (!pages) return -1;
    const print::Document& doc = pages->layout;
    const bool toPdf = doc.printer.empty() || doc.printer == print::kPdfPrinter ||
                       QPrinterInfo::printerInfo(q(doc.printer)).isNull();
    std::string named = !file.empty() ? file : doc.fileName;
    if (named.empty() && toPdf) named = print::currentPrintFile();
    // What goes to a file joins the other jobs of the same print command in one PDF.
    auto toFile = [&] { return print::gather(s(outputPath(named)), *pages, kPdfWriter) ? 1 : -1; };
    using rt::ui::PrintTarget;
    if (target == PrintTarget::File) return toFile();
    if (printHeadless() || (target == PrintTarget::Printer && toPdf)) return toFile();

    QPrinter printer(QPrinter::HighResolution);
    if (!toPdf) printer.setPrinterName(q(doc.printer));
    preparePrinter(printer, doc);
    if (target == PrintTarget::Preview) {
        previewDialog(printer, *pages, parent);
        return 1;
    }
    if (askPrinter) {
        if (!printerDialog(printer, QStringLiteral("打印"), parent)) return -1;
        if (printer.outputFormat() == QPrinter::PdfFormat) {
            named = s(printer.outputFileName());
            return toFile();
        }
        if (printer.copyCount() > 1) {
            pages->layout.copies = printer.copyCount();
            pages->layout.collate = printer.collateCopies();
        }
    }
    // The pages go out once per copy in our own order; the printer is asked for one copy.
    printer.setCopyCount(1);
    return render(printer, *pages) ? 1 : -1;
}

void useDefaultPrinter() {
    if (printHeadless()) return;
    const QString name = QPrinterInfo::defaultPrinterName();
    rt::print::setCurrentPrinter(name.isEmpty() ? std::string() : s(name));
}

int choosePrinter(QWidget* parent) {
    if (!QApplication::instance()) return -1;
    // What the setup keeps: the printer, and for a PDF file the file's name.
    auto* dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("printSetup"));
    dlg->setWindowTitle(QStringLiteral("打印设置"));
    auto* printers = new QComboBox(dlg);
    printers->setObjectName(QStringLiteral("printers"));
    printers->addItems(QPrinterInfo::availablePrinterNames());
    const QString pdf = q(print::kPdfPrinter);
    printers->addItem(pdf);
    auto* file = new QLineEdit(dlg);
    file->setObjectName(QStringLiteral("filename"));
    file->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("浏览..."), dlg);
    auto* buttons = new QDialogButtonBox(dlg);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("打印机："), printers);
    form->addRow(QStringLiteral("文件名："), fileRow);
    auto* layout = new QVBoxLayout(dlg);
    layout->addLayout(form);
    layout->addWidget(buttons);

    const int at = printers->findText(q(print::currentPrinter()));
    printers->setCurrentIndex(at >= 0 ? at : printers->count() - 1);
    file->setText(q(print::currentPrintFile().empty() ? defaultPrintFile() : print::currentPrintFile()));
    auto showFile = [=] {
        const bool toFile = printers->currentText() == pdf;
        file->setEnabled(toFile);
        browse->setEnabled(toFile);
    };
    showFile();
    QObject::connect(printers, &QComboBox::currentIndexChanged, dlg, showFile);
    QObject::connect(browse, &QPushButton::clicked, dlg, [=] {
        const FileChoice c = fileSave(dlg, "打印到文件", "pdf", "PDF文件(*.pdf),*.pdf", s(file->text()));
        if (c.chosen) file->setText(q(c.path));
    });

    QString printer, name;
    if (!runDialog(dlg, [&] {
            printer = printers->currentText();
            name = file->text().trimmed();
        }))
        return -1;
    if (printer == pdf) {
        print::setCurrentPrinter("");
        print::setCurrentPrintFile(s(name));
    } else {
        print::setCurrentPrinter(s(printer));
    }
    return 1;
}

}  // namespace gui
