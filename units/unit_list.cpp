/*
 * Runs a list of units in which one row at a time may hold unsaved changes. An edit or an add sets
 * changed_flag, and until a save or a deletion clears it the row focus is sent back to edit_row,
 * clicks are ignored and no unit can be added. edit_row_name holds the name as last accepted,
 * against which the save detects a renaming. Derived windows join in through the hooks, called
 * when a unit is chosen, edited, added or stored, while manner_ switches single steps on or off.
 */
#include "units/unit_list.h"

#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::Value;
using rt::ui::Buttons;
using rt::ui::Icon;

namespace units {

namespace {

const char* kTitle = "系统提示信息";

// A name of spaces alone counts as blank, as do null and "".
bool blankName(const Value& name) { return name.isNull() || rt::str::trim(name.toString()).empty(); }

}  // namespace

// level_ copies only the pointers of `level`, so its strings must live as long as the window. A
// level without a counter leaves row_counter null, which writeCounter tests.
UnitList::UnitList(const std::string& className, const Level& level)
    : DefinedWindow(className),
      row_counter(level.counter ? &bind<rt::ui::SingleLineEdit>(level.counter) : nullptr),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      sle_retval(bind<rt::ui::SingleLineEdit>("sle_retval")),
      cb_loca(bind<rt::ui::CommandButton>("cb_loca")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_del(bind<rt::ui::CommandButton>("cb_del")),
      cb_add(bind<rt::ui::CommandButton>("cb_add")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      level_(level) {
    cb_loca.clicked = [this] { cb_loca_clicked(); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_exit.clicked = [this] { cb_exit_clicked(); };
    cb_add.clicked = [this] { cb_add_clicked(); };
    cb_del.clicked = [this] { cb_del_clicked(); };
    dw_1.editchanged = [this](long, const std::string& column, const std::string& data) {
        dw_1_editchanged(column, data);
    };
    dw_1.clicked = [this](long row, const std::string&) {
        dw_1_clicked(row);
        return 0;
    };
    // Without a detail window no handler is set, because dw_1_doubleclicked passes that name on
    // untested.
    if (level.detailWindow)
        dw_1.doubleclicked = [this](long row, const std::string&) {
            dw_1_doubleclicked(row);
            return 0;
        };
    // Posted, not called directly, so it runs after the code that moved the row has finished.
    // During an add this matters: by then changed_flag and edit_row describe the new row, and the
    // move onto it is not taken for leaving an unsaved one.
    dw_1.rowfocuschanged = [this](long) { dw_1.postEvent("ue_rowfucuschanged"); };
    dw_1.on("ue_rowfucuschanged", [this] { ue_rowfucuschanged(); });
}

// Row 0 becomes 1 and a row past the end becomes the last: with 5 rows, 0 gives 1 and 7 gives 5.
// The upper limit is applied last, so an empty list gives 0.
long UnitList::clampedCurrent() const {
    const long n = dw_1.rowCount();
    long r = dw_1.getRow();
    if (r == 0) r = 1;
    if (r > n) r = n;
    return r;
}

void UnitList::writeCounter() {
    if (row_counter) row_counter->setText(rowCounter(current_row, dw_1.rowCount()));
}

void UnitList::listShown() {
    current_row = clampedCurrent();
    writeCounter();
    dw_1.setFocus();
    dw_1.selectRow(0, false);
    dw_1.scrollToRow(current_row);
    dw_1.setRowFocusIndicator(rt::ui::RowFocusIndicator::Hand);
}

void UnitList::dw_1_editchanged(const std::string& column, const std::string& text) {
    changed_flag = 1;
    // The text is accepted at each edit, so that the save's name checks read what was typed
    // through getItemString.
    dw_1.acceptText();
    listEdited(column, text);
    cb_save.setEnabled(true);
    cb_add.setEnabled(false);
}

// Row 0 stands for a click outside the rows; cb_add_clicked passes it too. With outsideClickRow at
// 1 the list then scrolls to row 1 without calling unitChosen.
void UnitList::dw_1_clicked(long row) {
    // The clicked row itself: the list moves its focus only after this handler.
    if (changed_flag != 0) return;
    if (row >= 1) {
        unitChosen(row);
        current_row = row;
    } else if (manner_.outsideClickRow > 0) {
        current_row = manner_.outsideClickRow;
        dw_1.scrollToRow(current_row);
    } else {
        return;
    }
    writeCounter();
    if (!manner_.keepHighlights) dw_1.selectRow(0, false);
    dw_1.setRowFocusIndicator(rt::ui::RowFocusIndicator::Hand);
}

void UnitList::ue_rowfucuschanged() {
    const long r = dw_1.getRow();
    if (changed_flag > 0 && r != edit_row) {
        rt::ui::messageBox("系统提示", "当前记录已经修改，但未存盘，请存盘后再移动！");
        dw_1.selectRow(0, false);
        dw_1.setFocus();
        if (level_.digit == 1) dw_1.scrollToRow(edit_row);
        // Going back raises the event again, but that run finds the row equal to edit_row and does
        // nothing, so the warning does not repeat.
        dw_1.setRow(edit_row);
        dw_1.setColumn("item_9");
        return;
    }
    if (changed_flag == 0) {
        // With nothing pending, the row just entered becomes the one a later edit belongs to, and
        // its present name the one a renaming is measured against.
        edit_row = r;
        edit_row_name = edit_row > 0 ? dw_1.getItemString(edit_row, "item_9") : Value("");
        rowAccepted(r);
        writeCounter();
    }
}

void UnitList::cb_loca_clicked() {
    const long n = dw_1.rowCount();
    const std::string text = searchText();
    if (text.empty()) return;
    if (manner_.lockedLocate && changed_flag > 0) {
        rt::ui::messageBox("系统提示", "当前记录已经修改，但未存盘，请存盘后再移动！");
        return;
    }
    long found = 0;
    // The search starts at the top each time and stops at the first match, so repeating it finds
    // the same unit.
    for (long r = 1; r <= n && found == 0; ++r)
        if (nameMatches(dw_1.getItemString(r, "item_9"), text)) found = r;
    if (found < 1) {
        if (!manner_.silentLocate) rt::ui::messageBox(kTitle, "没有您要查找的单位信息！！！");
        return;
    }
    dw_1.selectRow(0, false);
    if (manner_.highlightFound) dw_1.selectRow(found, true);
    dw_1.setFocus();
    dw_1.scrollToRow(found);
    dw_1.setRow(found);
    current_row = found;
    // The event posted by setRow follows later; InlineUnits then skips its read if the detail
    // already shows this code.
    unitChosen(found);
}

bool UnitList::cb_save_clicked() {
    const long r = dw_1.getRow();
    if ((changed_flag > 0 || manner_.nameAtEverySave) && r > 0) {
        const Value name = dw_1.getItemString(r, "item_9");
        // After an add edit_row_name is "", so the first name typed into the new row counts as a
        // renaming and is looked up.
        const bool renamed =
            !name.isNull() && !edit_row_name.isNull() && name.toString() != edit_row_name.toString();
        if (!name.isNull() && (renamed || manner_.nameAtEverySave)) {
            edit_row = r;
            const Value code = dw_1.getItemString(r, "unitcode");
            // No value means that the lookup itself failed. The save then stops, since the name
            // could not be checked.
            const std::optional<bool> taken = nameTaken(name, code.isNull() ? "" : code.toString());
            if (!taken) {
                readFailed("数据没有存盘。");
                return false;
            }
            if (*taken) {
                rt::ui::messageBox("系统提示", "所输入的单位名称库中已经存在，请重新修改！");
                dw_1.setFocus();
                dw_1.setRow(r);
                dw_1.setColumn("item_9");
                return false;
            }
            edit_row_name = name;
        }
        // All rows are checked, not just the current one, because the default storeChanges stores
        // the whole list. With blankNames off, n is 0 and the loop does not run.
        const long n = manner_.blankNames ? dw_1.rowCount() : 0;
        for (long i = 1; i <= n; ++i) {
            if (!blankName(dw_1.getItemString(i, "item_9"))) continue;
            rt::ui::messageBox(kTitle, "单位名称不能为空");
            dw_1.setFocus();
            dw_1.setRow(i);
            dw_1.setColumn("item_9");
            return false;
        }
    }
    // This runs even when nothing is pending. On false the flag and the buttons stay as they were,
    // so the user can correct the row and save again.
    if (!storeChanges()) return false;
    changed_flag = 0;
    edit_row_name = edit_row > 0 ? dw_1.getItemString(edit_row, "item_9") : Value("");
    cb_save.setEnabled(false);
    cb_del.setEnabled(true);
    cb_add.setEnabled(true);
    setOpenersEnabled(true);
    return true;
}

void UnitList::cb_exit_clicked() {
    // The tests run in order: the question appears only with a change pending, and the save runs
    // only after a "yes". A "no" closes without storing.
    if (changed_flag == 1 &&
        rt::ui::messageBox(kTitle, "已做改动,希望存储所做的更新吗?", Icon::Exclamation, Buttons::YesNo, 1) ==
            1 &&
        !cb_save_clicked())
        return;  // a refused or failed save keeps the window and the change
    closing_ = true;
    closeWindow();
}

int UnitList::closeQuery() {
    if (closing_ || changed_flag == 0) return 0;
    // The question is posted because this call has to return first; its 1 refuses the close under
    // way.
    post([this] { cb_exit_clicked(); });
    return 1;
}

void UnitList::cb_add_clicked() {
    const long rows = dw_1.rowCount();
    for (long i = 1; i <= rows; ++i) {
        // Only a null name stops the add here, such as that of a new row into which nothing was
        // typed.
        if (!dw_1.getItemString(i, "item_9").isNull()) continue;
        rt::ui::messageBox(kTitle, "必须填入单位名称！！！");
        dw_1.scrollToRow(i);
        dw_1.setRow(i);
        dw_1_clicked(0);
        dw_1.setFocus();
        dw_1.setColumn("item_9");
        cb_save.setEnabled(false);
        return;
    }
    if (changed_flag == 1) {
        rt::ui::messageBox("系统提示", "请存盘后后再加入新的一条！");
        dw_1.setFocus();
        return;
    }
    // The code is fetched before the row is inserted, so a refusal leaves the list unchanged.
    const NewCode code = newCode();
    if (!code.ok()) {
        rt::ui::messageBox(kTitle, code.refusal, Icon::Exclamation);
        return;
    }
    new_row = dw_1.insertRow(0);
    if (!manner_.keepHighlights) dw_1.selectRow(0, false);
    dw_1.scrollToRow(new_row);
    dw_1.setRow(new_row);
    dw_1.setFocus();
    dw_1.setColumn("item_9");
    fillNewRow(new_row, code.code);

    // The new row is an unsaved change from the start, even before a name is typed, so the focus
    // is held on it.
    changed_flag = 1;
    edit_row = new_row;
    edit_row_name = Value("");
    cb_save.setEnabled(true);
    cb_del.setEnabled(true);
    setOpenersEnabled(false);

    current_row = clampedCurrent();
    writeCounter();
    dw_1.setFocus();
    if (!manner_.keepHighlights) dw_1.selectRow(0, false);
    dw_1.scrollToRow(current_row);
}

void UnitList::cb_del_clicked() {
    const auto confirmed = [this] {
        return rt::ui::messageBox("系统信息", level_.confirm, Icon::Question, Buttons::YesNo, 2) == 1;
    };
    // With askFirst the question comes before the tests, otherwise after them. The test further
    // down short-circuits, so the user is asked only once.
    if (manner_.askFirst && !confirmed()) return;
    const long row = dw_1.getRow();
    if (row <= 0) return;
    // The stem is the leading part of the code that goes to the achievement test and the deletion.
    // If it were 7 long, A010001000 would give A010001, which A010001010 shares and A010002000
    // does not. A code too short for a full stem is refused, as a shorter prefix could match other
    // units.
    const std::string stem = rt::str::left(rt::str::trim(dw_1.getItemString(row, "unitcode").toString()),
                                           static_cast<long long>(level_.stem));
    if (rt::str::len(stem) < static_cast<long long>(level_.stem)) {
        rt::ui::messageBox("系统信息", "单位代码不完整，不能删除该单位！", Icon::Exclamation);
        return;
    }
    const std::optional<bool> owns = ownsAchievements(stem);
    // A failed read blocks the deletion just as found achievements do.
    if (!owns) return readFailed("不能删除该单位！");
    if (*owns) {
        rt::ui::messageBox("系统信息", "有成果归属到该单位，必须改变成果的归属后方可删除该单位！！！");
        return;
    }
    if (manner_.askFirst || confirmed()) {
        std::string reason;
        if (removeUnitWith(dw_1, stem, level_.digit == 1, reason)) {
            // Cleared before the row moves, or the posted focus event would warn of unsaved
            // changes and jump back to edit_row.
            changed_flag = 0;
            cb_save.setEnabled(false);
            cb_add.setEnabled(true);
            setOpenersEnabled(true);
            const long n = dw_1.rowCount();
            if (n == 0) {
                dw_1.reset();
                cb_del.setEnabled(false);
            } else {
                // n is counted after the removal, so the same number now means the next unit.
                // Deleting row 2 of 3 stays on 2; deleting row 3 of 3 goes to 2.
                dw_1.setRow(row > n ? n : row);
            }
            unitChosen(n == 0 ? 0 : dw_1.getRow());
        } else {
            rt::ui::messageBox("系统信息", reason.empty() ? "删除单位失败!" : "删除单位失败!\n" + reason,
                               Icon::Exclamation);
        }
    }
    // Also reached after a failed deletion or a "no", so counter and scroll position fit the list
    // in each case.
    current_row = clampedCurrent();
    writeCounter();
    dw_1.setFocus();
    dw_1.selectRow(0, false);
    dw_1.scrollToRow(current_row);
}

void UnitList::dw_1_doubleclicked(long row) {
    if (row < 1 || row > dw_1.rowCount()) return;
    const Value code = dw_1.getItemString(row, "unitcode");
    const Value name = dw_1.getItemString(row, "item_9");
    // The detail form reads its unit from the database by code, so it would not see a name or unit
    // that exists only in this list.
    if (changed_flag == 1) {
        rt::ui::messageBox(kTitle, "请先存盘，再输入单位详细信息");
        return;
    }
    rt::ui::openWithParm(level_.detailWindow,
                         Value(code.toString() + "/" + (name.isNull() ? "" : name.toString())));
}

void UnitList::openForCurrent(const std::string& className) {
    // current_row is 0 for an empty list, hence the check before any row is read.
    if (current_row < 1 || current_row > dw_1.rowCount()) {
        rt::ui::messageBox(kTitle, "请选择单位！！！");
        return;
    }
    const Value code = dw_1.getItemString(current_row, "unitcode");
    const Value name = dw_1.getItemString(current_row, "item_9");
    // The separator here is "%", not the "/" of the double-click: "A010001000%省农业科学院". A null name
    // leaves nothing after it.
    rt::ui::openWithParm(className, Value(code.toString() + "%" + (name.isNull() ? "" : name.toString())));
}

}  // namespace units
