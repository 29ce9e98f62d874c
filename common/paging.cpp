/*
 * Turns a click on a paging button into page scrolls and enables the buttons to match. The pressed
 * button is recognised by its address, so it must be one of the objects in PageButtons; any other
 * button changes nothing.
 */
#include "common/paging.h"

#include "runtime/strings.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"

namespace common {

void page_clicked(rt::ui::DataWindowControl& table, const PageButtons& b, rt::ui::CommandButton& pressed) {
    auto enable = [](std::initializer_list<rt::ui::CommandButton*> buttons, bool on) {
        for (rt::ui::CommandButton* c : buttons) c->setEnabled(on);
    };
    if (&pressed == &b.first) {
        table.setRedraw(false);
        while (table.scrollPriorPage() > 1) {
        }
        table.setRedraw(true);
        enable({&b.first, &b.prior}, false);
        enable({&b.next, &b.end}, true);
    } else if (&pressed == &b.prior) {
        if (table.scrollPriorPage() <= 1) enable({&b.prior, &b.first}, false);
        enable({&b.next, &b.end}, true);
    } else if (&pressed == &b.next) {
        table.scrollNextPage();
        const std::string last = table.describe("DataWindow.LastRowOnPage");
        // With 45 rows, a page whose last row is 45 is the final one. An answer that is no number
        // counts as 0 and so matches only an empty table.
        if (table.rowCount() == (rt::str::isNumber(last) ? rt::str::integer(last) : 0))
            enable({&b.next, &b.end}, false);
        enable({&b.prior, &b.first}, true);
    } else if (&pressed == &b.end) {
        long current = 0, previous = 0;
        table.setRedraw(false);
        // Two equal answers mean the scroll no longer moves: 21, 41, 41 ends the loop.
        do {
            previous = current;
            current = table.scrollNextPage();
        } while (current != previous && current >= 1);
        table.setRedraw(true);
        enable({&b.end, &b.next}, false);
        enable({&b.prior, &b.first}, true);
    }
}

}  // namespace common
