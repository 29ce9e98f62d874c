/*
 * Keeps the current printer and print file in two function-local strings, and turns print settings
 * that arrive as text into typed calls on a DataWindow. Text is parsed before a setter sees it,
 * and a failed parse counts as a refusal (-1). Setting a printer empties the print file, so a
 * caller that wants both sets the printer first.
 */
#include "runtime/print/printer.h"

#include <cctype>

#include "runtime/dw/datawindow.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

namespace rt::print {

namespace {
std::string& printerName() {
    static std::string name = kPdfPrinter;
    return name;
}

std::string& printFile() {
    static std::string file;
    return file;
}

// An empty optional keeps an unknown word apart from a plain no: " TRUE " gives true, "on" gives
// nullopt.
std::optional<bool> yesNo(const std::string& text) {
    const std::string s = str::lower(str::trim(text));
    if (s == "yes" || s == "true" || s == "1") return true;
    if (s == "no" || s == "false" || s == "0") return false;
    return std::nullopt;
}
}  // namespace

const std::string& currentPrinter() { return printerName(); }

void setCurrentPrinter(const std::string& name) {
    printerName() = name.empty() ? kPdfPrinter : name;
    printFile().clear();
}

const std::string& currentPrintFile() { return printFile(); }

void setCurrentPrintFile(const std::string& path) { printFile() = path; }

int printSetup() { return ui::ui().printSetup() == 1 ? 1 : -1; }

std::string printFileName(const std::string& name) { return str::trim(name); }

std::optional<long> wholeNumber(const std::string& text) {
    const std::string s = str::trim(text);
    // Nine digits at most keep the value within 999999999, so the callers' casts to int lose
    // nothing.
    if (s.empty() || s.size() > 9) return std::nullopt;
    long n = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

int setZoomText(dw::DataWindow& dw, const std::string& text) {
    auto n = wholeNumber(text);
    return n ? dw.setPrintZoom(static_cast<int>(*n)) : -1;
}

int applyPrintAttribute(dw::DataWindow& dw, const s_print_attribute& a) {
    bool all = true;
    // The setter has already run when its result gets here, so one refusal does not hold back the
    // later members.
    auto take = [&all](int rc) { all = all && rc == 1; };
    auto collate = yesNo(a.collate);
    take(collate ? dw.setPrintCollate(*collate) : -1);
    auto copies = wholeNumber(a.copies);
    take(copies ? dw.setPrintCopies(static_cast<int>(*copies)) : -1);
    take(dw.setPrintFileName(a.filename));
    take(dw.setPrintPageRange(a.range));
    auto include = wholeNumber(a.rangeinclude);
    take(include ? dw.setPrintPageRangeInclude(static_cast<int>(*include)) : -1);
    return all ? 1 : -1;
}

}  // namespace rt::print
