// The four paging buttons of a print preview: first, previous, next and last page.
#pragma once

namespace rt::ui {
class CommandButton;
class DataWindowControl;
}  // namespace rt::ui

namespace common {

struct PageButtons {
    rt::ui::CommandButton& first;
    rt::ui::CommandButton& prior;
    rt::ui::CommandButton& next;
    rt::ui::CommandButton& end;
};

// The click on `pressed`, one of the four: scrolls `table` by pages (first and last without
// drawing until the page is reached, a failed scroll ending the loop) and enables the buttons
// that can go on from the page shown.
void page_clicked(rt::ui::DataWindowControl& table, const PageButtons& b, rt::ui::CommandButton& pressed);

}  // namespace common
