// The sort-column list of the export windows: entries "tag, 40 blanks, '/', column name" built
// from a data object's columns, and the sort of a list by such an entry and a direction.
#pragma once

#include <functional>
#include <string>

#include "runtime/dw/datawindow.h"
#include "runtime/ui/controls.h"

namespace exchange {

// The tag, exactly 40 blanks, "/" and the column name.
std::string sortEntry(const std::string& tag, const std::string& name);

// Inserts the entries of the definition's columns, first column first, in front of what the
// list holds, and shows the first column's entry ("" when there is no column).
void fillSortColumns(rt::ui::DropDownListBox& list, const rt::dw::DataWindow& columns);

// Sorts by the column named after the first "/" of the entry (the whole entry without one),
// then a blank and the direction ("a", "d" or ""). A criteria the list refuses leaves the
// criteria it had; the sort runs in any case.
void sortByEntry(rt::dw::DataWindow& dw, const std::string& entry, const std::string& direction);

// The sort controls of a list: each direction button sets the window's direction and sorts by
// the chosen entry; with sortOnChoice a choice of entry sorts in the direction as it stands.
using SortBy = std::function<void(const std::string& entry, const std::string& direction)>;
void attachSort(rt::ui::RadioButton& asc, rt::ui::RadioButton& desc, rt::ui::DropDownListBox& entries,
                std::string& direction, SortBy sort, bool sortOnChoice);

}  // namespace exchange
