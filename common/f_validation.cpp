/*
 * Checks one row against the required columns stored for a form and stops at the first empty one.
 * The returned text carries three outcomes: "null" when nothing is missing, a column name, or ""
 * when the list could not be read, so a caller must tell "" from "null".
 */
#include "common/f_validation.h"

#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

namespace common {

std::string f_validation(rt::dw::DataWindow& dw, const std::string& key, long row) {
    if (row == 0) return kNothingMissing;
    if (dw.rowCount() == 0) return kNothingMissing;
    // Without this, a value just typed would be tested as its old content.
    dw.acceptText();

    auto cursor =
        rt::app().sqlca.open("SELECT colname, caption FROM vorn_bitian WHERE dwname = ? ORDER BY xh", {key});
    std::vector<rt::Value> pair;
    int rc = cursor ? rt::db::kOk : rt::db::kError;
    // After the loop rc tells the end of the list from a failure; a cursor that did not open skips
    // the loop with kError.
    while (rc == rt::db::kOk && (rc = cursor->fetch(pair)) == rt::db::kOk) {
        const std::string column = rt::str::trim(pair[0].toString());
        const std::string caption = rt::str::trim(pair[1].toString());
        bool empty;
        if (column == "yy" || column == "mm" || column == "dd") {
            empty = dw.getItemNumber(row, column).isNull();
        } else {
            const rt::Value text = dw.getItemString(row, column);
            empty = text.isNull() || rt::str::trim(text.toString()).empty();
        }
        if (empty) {
            rt::ui::messageBox("系统提示", caption + "为必填项，不得为空！", rt::ui::Icon::Information);
            return column;
        }
    }
    // Fields not checked are not taken as filled.
    if (rc == rt::db::kError) {
        rt::ui::readFailed(cursor.errorText(), "数据没有存盘。");
        return "";
    }
    return kNothingMissing;
}

}  // namespace common
