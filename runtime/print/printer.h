// The application's current printer, the print setup, and the print settings that reach a
// DataWindow as typed values.
#pragma once

#include <optional>
#include <string>

#include "runtime/structures.h"

namespace rt::dw {
class DataWindow;
}

namespace rt::print {

// The target named when the machine has no printer: the print goes to a PDF file.
inline constexpr const char* kPdfPrinter = "PDF 文件";

// The printer the application prints on (what DataWindow.Printer reports for a DataWindow
// that names none); kPdfPrinter until the front end or the print setup sets another.
const std::string& currentPrinter();
void setCurrentPrinter(const std::string& name);
// The file the print setup named for printing to a PDF ("" the default file); a new printer
// forgets it.
const std::string& currentPrintFile();
void setCurrentPrintFile(const std::string& path);

// PrintSetup: the system's printer dialog through the Ui; the printer chosen there becomes
// the current printer. 1, or -1 when cancelled.
int printSetup();

// A print file name as printing uses it: without leading and trailing blanks; "" (print on
// the printer) for a name of blanks only.
std::string printFileName(const std::string& name);

// A whole number typed as text (blanks around it allowed); nullopt for anything else.
std::optional<long> wholeNumber(const std::string& text);

// The preview zoom typed as text: a number sets it through the typed setter; a text that is
// not a number (or out of range) changes nothing. 1, or -1 when it changed nothing.
int setZoomText(dw::DataWindow& dw, const std::string& text);

// The answer of the print dialog applied to the DataWindow it prints, member by member through
// the typed setters, in the dialog's order: collate, copies, print file, page range, range
// include. A member the DataWindow does not accept keeps that property as it was; the others
// are still applied. 1 when every member was taken, -1 when one was refused.
int applyPrintAttribute(dw::DataWindow& dw, const s_print_attribute& a);

}  // namespace rt::print
