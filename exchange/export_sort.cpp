/*
 * Fills a drop-down with sortable columns and sorts by the chosen one. The column name travels
 * inside the entry text, so sortByEntry recovers it from that text alone, and attachSort hands the
 * text and direction to a callback.
 */
#include "exchange/export_sort.h"

namespace exchange {

std::string sortEntry(const std::string& tag, const std::string& name) {
    return tag + std::string(40, ' ') + "/" + name;
}

void fillSortColumns(rt::ui::DropDownListBox& list, const rt::dw::DataWindow& columns) {
    const int n = columns.columnCount();
    std::string first;
    // Each entry goes in at position 1, so counting down leaves #1 on top: for n = 3 the inserts
    // run #3, #2, #1.
    for (int i = n; i >= 1; --i) {
        const std::string col = "#" + std::to_string(i);
        first = sortEntry(columns.describe(col + ".Tag"), columns.describe(col + ".Name"));
        list.insertItem(first, 1);
    }
    if (n > 0)
        list.selectItem(1);
    else
        list.setText("");
}

void sortByEntry(rt::dw::DataWindow& dw, const std::string& entry, const std::string& direction) {
    const auto slash = entry.find('/');
    const std::string column = slash == std::string::npos ? entry : entry.substr(slash + 1);
    dw.setSort(column + " " + direction);
    dw.sort();
}

void attachSort(rt::ui::RadioButton& asc, rt::ui::RadioButton& desc, rt::ui::DropDownListBox& entries,
                std::string& direction, SortBy sort, bool sortOnChoice) {
    // The handlers hold entries and direction by reference, so both must outlive them; sort is
    // copied in.
    auto set = [&entries, &direction, sort](const char* d) {
        return [&entries, &direction, sort, d] {
            direction = d;
            sort(entries.text(), direction);
        };
    };
    asc.clicked = set("a");
    desc.clicked = set("d");
    if (sortOnChoice)
        entries.selectionchanged = [&entries, &direction, sort](int) { sort(entries.text(), direction); };
}

}  // namespace exchange
