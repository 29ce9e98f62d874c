/*
 * Writes DataWindow rows to a file in a type chosen by name, and lets a user stop a running
 * retrieval. Both save functions resolve the type name before they write. The three retrieval
 * functions share continue_retrieval and belong in the order start, row, end.
 */
#include "common/f_saveas.h"

#include "common/w_cancel_button.h"
#include "runtime/dw/datawindow.h"
#include "runtime/dw/saveas.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace common {

int f_saveas_by_type(rt::dw::DataWindow& dw, const str_saveas& answer, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return -1;
    };
    // Tested before the name, so a cancelled answer that also has no file name is reported as
    // cancelled.
    if (answer.file_type == "0") return fail("已取消");
    if (answer.file_name.empty()) return fail("没有给出文件名");
    const auto type = rt::dw::saveAsTypeByName(answer.file_type);
    if (!type) return fail("不支持的文件类型 " + answer.file_type);
    const bool headings = rt::str::upper(answer.headings) == "TRUE";
    if (dw.saveAs(answer.file_name, *type, headings) != 1) return fail(dw.lastError());
    return 1;
}

int f_saveas_bytype(const std::string& fileName, const std::string& typeName, const std::string& headings,
                    rt::dw::DataWindow& dw) {
    const auto type = rt::dw::saveAsTypeByName(rt::str::upper(typeName));
    if (!type) return 0;
    return dw.saveAs(fileName, *type, rt::str::upper(headings) == "TRUE");
}

void cancellable_retrieve_start() {
    // Clears away the 0 that the previous retrieval left, which would stop this one at its first
    // row.
    continue_retrieval = 1;
    rt::ui::open("w_cancel_button");
}

int cancellable_retrieve_row(long row) {
    if (auto* w = rt::ui::find<w_cancel_button>("w_cancel_button")) w->st_count.setText(std::to_string(row));
    // Tested before the yield: a click handled during row 7's yield stops the retrieval at row 8,
    // after that count is shown.
    if (continue_retrieval == 0) return 1;
    rt::ui::yield();  // the click on the window's button lands here, between two rows
    return 0;
}

void cancellable_retrieve_end() {
    if (continue_retrieval != 0) continue_retrieval = 0;
    if (rt::ui::isValid("w_cancel_button")) rt::ui::close("w_cancel_button");
}

}  // namespace common
