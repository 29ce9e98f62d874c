/*
 * Passes the DataWindow's printer and page count to the modal print dialog, then copies the
 * dialog's answer onto the same DataWindow, which stays untouched until that answer is known to be
 * more than a cancel.
 */
#include "statistics/print_settings.h"

#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/functions.h"
#include "runtime/print/compose.h"
#include "runtime/strings.h"
#include "runtime/structures.h"
#include "runtime/ui/dwcontrol.h"

namespace statistics {

bool choosePrintSettings(rt::ui::DataWindowControl& dw) {
    rt::s_print_attribute sent;
    sent.printer = dw.describe("DataWindow.Printer");
    sent.pages = rt::print::pageCount(dw);
    const std::optional<rt::Message> m = rt::fn::openModalIfRegisteredWithObject("w_print_page", sent);
    if (!m) return false;
    const auto* a = std::any_cast<rt::s_print_attribute>(&m->powerObjectParm);
    // A dialog closed without a record counts as a cancel.
    if (!a || a->copies == "0") return false;
    dw.setPrintCollate(rt::str::equalsNoCase(rt::str::trim(a->collate), "yes"));
    if (rt::str::isNumber(a->copies)) dw.setPrintCopies(static_cast<int>(rt::str::integer(a->copies)));
    std::string file = rt::str::trim(a->filename);
    // A relative name is placed under the application folder. An empty name skips this and is
    // still set below, so it replaces a file name left by an earlier print.
    if (!file.empty() && !rt::files::isAbsolute(file)) file = rt::app().appFolder + file;
    dw.setPrintFileName(file);
    dw.setPrintPageRange(rt::str::trim(a->range));
    if (rt::str::isNumber(a->rangeinclude))
        dw.setPrintPageRangeInclude(static_cast<int>(rt::str::integer(a->rangeinclude)));
    dw.setPrintOrientation(1);
    return true;
}

}  // namespace statistics
