// Rendering of the runtime's printed pages through Qt's print support: to a printer, to a
// print preview, or to a PDF file.
#pragma once

#include <QString>
#include <any>
#include <string>
#include <vector>

#include "runtime/print/document.h"
#include "runtime/ui/ui.h"

class QPainter;
class QPrinter;
class QWidget;

namespace gui {

// True when no screen exists (the offscreen or minimal platform): nothing can be shown or
// sent to a printer, so printing goes to a PDF file.
bool printHeadless();

// The PDF a print goes to when no file is named: "report1.pdf" in the application folder.
std::string defaultPrintFile();

// The font families of printed text, on paper, in the preview and in a PDF file alike, whose
// advances the composer measures with: Latin letters, digits and marks from a Latin font with
// Arial's advances, ideographs from a CJK font that gives every ideograph a glyph of its own.
// (Noto CJK shares glyphs between an ideograph and its radical and shapes digits after letters
// anew: Qt's PDF text map then names the radical, or nothing, and copied or searched text comes
// out wrong.) Without those fonts, the front end's CJK font.
QStringList printFamilies();

// Paints one page; the painter's origin is the paper's top-left corner and `pxPerMm` the
// device's pixels per millimetre.
void paintPage(QPainter& painter, const rt::print::Page& page, double pxPerMm, const QStringList& families);

// Sets the paper, orientation and job name of a printer for the document (no margins: the
// pages carry their own).
void preparePrinter(QPrinter& printer, const rt::print::Document& doc);

// Writes the document (copies included) to a PDF file. 1, or -1 when the file cannot be written.
int writePdf(const rt::print::Document& doc, const QString& file);
// Writes the documents one after the other into one PDF file; false with `why` in Chinese words.
bool writePdf(const std::vector<rt::print::Document>& docs, const QString& file, std::string& why);

// The print preview of the pages through `printer`, over `parent`; ends when it is closed
// or when `parent` closes meanwhile.
void previewDialog(QPrinter& printer, const rt::print::PageStream& pages, QWidget* parent);
void previewDialog(QPrinter& printer, const rt::print::Document& doc, QWidget* parent);

// The printer dialog over `parent`: true when a printer was chosen; false when cancelled or
// when `parent` closed meanwhile.
bool printerDialog(QPrinter& printer, const QString& title, QWidget* parent);

// The print hook of the front end. `printable` is what rt::print::pagesOf accepts; its pages are
// painted as they are made, so that a print of any length holds one page at a time. Printer:
// the default printer (`askPrinter` shows the print dialog first); with no printer, or
// headless, a PDF file (`file`, the document's file name, or defaultPrintFile()). Preview: the
// print preview dialog (headless: the PDF file). File: a PDF at `file` (or the document's
// file name). 1 done, -1 failed or cancelled.
int printDocument(const std::any& printable, rt::ui::PrintTarget target, const std::string& file,
                  QWidget* parent = nullptr, bool askPrinter = false);

// Makes the system's default printer the application's current printer; with no printer the
// current target stays a PDF file.
void useDefaultPrinter();

// The printer setup (PrintSetup): the printer chosen among the system's printers and the PDF
// file becomes the current printer (rt::print::currentPrinter); for the PDF file the file named
// there is kept (rt::print::currentPrintFile). It prints nothing. 1, or -1 when cancelled.
int choosePrinter(QWidget* parent = nullptr);

}  // namespace gui
