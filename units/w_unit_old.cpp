#include "units/w_unit_old.h"

#include "common/f_help.h"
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
const char* kUnsaved = "当前记录已经修改，但未存盘，请存盘后再移动！";

std::string text(const Value& v) { return v.isNull() ? "" : v.toString(); }

}  // namespace

w_unit_old::w_unit_old()
    : DefinedWindow("w_unit_old"),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      sle_retval(bind<rt::ui::SingleLineEdit>("sle_retval")),
      cb_loca(bind<rt::ui::CommandButton>("cb_loca")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_del(bind<rt::ui::CommandButton>("cb_del")),
      cb_add(bind<rt::ui::CommandButton>("cb_add")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      // Ten codes per list, as the unit detail form keeps them.
      families_{subjectFamily({"item_15", "item_15_1"}, 10),
                highTechFamily({"item_124_1", "item_124_2"}, 10)} {
    cb_loca.clicked = [this] { cb_loca_clicked(); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_add.clicked = [this] { cb_add_clicked(); };
    cb_del.clicked = [this] { cb_del_clicked(); };
    cb_exit.clicked = [this] { cb_exit_clicked(); };
    cb_3.clicked = [] { common::open_help("w_unit_old"); };
    const auto openFor = [this](const char* cls) {
        if (current_row < 1 || current_row > dw_1.rowCount()) {
            rt::ui::messageBox(kTitle, "请选择单位！！！");
            return;
        }
        rt::ui::openWithParm(cls, Value(text(dw_1.getItemString(current_row, "unitcode")) + "%" +
                                        text(dw_1.getItemString(current_row, "item_9"))));
    };
    cb_1.clicked = [openFor] { openFor("w_unit_2"); };
    cb_2.clicked = [openFor] { openFor("w_unitexpert"); };
    dw_1.clicked = [this](long row, const std::string&) {
        dw_1_clicked(row);
        return 0;
    };
    dw_1.rowfocuschanged = [this](long) { dw_1_rowfocuschanged(); };
    dw_1.editchanged = [this](long, const std::string& column, const std::string& data) {
        dw_1_editchanged(column, data);
    };
    dw_2.editchanged = [this](long, const std::string&, const std::string&) { markChanged(); };
    dw_2.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        markChanged();
        if (column == "item_62" && data != "3") {
            dw_2.setItem(row, "item_163", Value("0"));
            dw_2.setItem(row, "item_41_3", Value(" "));
        }
        return 0;
    };
}

void w_unit_old::open() {
    changed_flag = 0;
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve();
    dw_2.setTransObject(rt::app().sqlca);
    if (dw_1.rowCount() > 0) {
        dw_1.scrollToRow(1);
        current_row = 1;
        focus_row = 1;
        entry_name = dw_1.getItemString(1, "item_9");
        writeCounter();
        dw_1.setRowFocusIndicator(rt::ui::RowFocusIndicator::Hand);
        showUnit(dw_1.getItemString(1, "unitcode"));
    }
}

long w_unit_old::showUnit(const Value& code) {
    dw_2.setTransObject(rt::app().sqlca);
    const long n = dw_2.retrieve(code);
    if (n > 0) dw_2.setRow(1);
    for (long r = 1; r <= dw_2.rowCount(); ++r)
        for (const auto& f : families_) unpackSlots(dw_2, r, f);
    // The slots are shown, not changed.
    dw_2.resetUpdate();
    return n;
}

void w_unit_old::writeCounter() { sle_2.setText(rowCounter(current_row, dw_1.rowCount())); }

void w_unit_old::markChanged() {
    changed_flag = 1;
    cb_save.setEnabled(true);
    cb_add.setEnabled(false);
}

bool w_unit_old::refuseMove() {
    if (changed_flag <= 0) return false;
    rt::ui::messageBox("系统提示", kUnsaved);
    return true;
}

void w_unit_old::dw_1_clicked(long row) {
    if (changed_flag != 0) return;
    if (row > 0) {
        detail_row = showUnit(dw_1.getItemString(row, "unitcode"));
        current_row = row;
    } else {
        current_row = 1;
    }
    dw_1.scrollToRow(current_row);
    writeCounter();
    dw_1.selectRow(0, false);
    dw_1.setRowFocusIndicator(rt::ui::RowFocusIndicator::Hand);
}

void w_unit_old::dw_1_rowfocuschanged() {
    const long r = dw_1.getRow();
    if (changed_flag > 0) {
        if (r == focus_row) return;
        refuseMove();
        dw_1.selectRow(0, false);
        dw_1.setFocus();
        dw_1.setRow(focus_row);
        return;
    }
    focus_row = r;
    entry_name = r > 0 ? dw_1.getItemString(r, "item_9") : Value("");
    // The detail follows the list, so that a name typed in the list lands in its own unit.
    if (r > 0 && text(dw_1.getItemString(r, "unitcode")) != text(dw_2.getItemString(1, "unitcode"))) {
        detail_row = showUnit(dw_1.getItemString(r, "unitcode"));
        current_row = r;
    }
    writeCounter();
}

void w_unit_old::dw_1_editchanged(const std::string& column, const std::string& typed) {
    if (column == "item_9") {
        dw_1.acceptText();
        const long r = dw_1.getRow();
        // Only into the unit of the same code.
        if (r > 0 && detail_row >= 1 && detail_row <= dw_2.rowCount() &&
            text(dw_2.getItemString(detail_row, "unitcode")) == text(dw_1.getItemString(r, "unitcode")))
            dw_2.setItem(detail_row, "item_9", Value(typed));
    }
    markChanged();
}

void w_unit_old::cb_loca_clicked() {
    const std::string typed = sle_1.text();
    if (typed.empty()) return;
    if (refuseMove()) return;
    const long n = dw_1.rowCount();
    long found = 0;
    for (long r = 1; r <= n && found == 0; ++r)
        if (nameMatches(dw_1.getItemString(r, "item_9"), typed)) found = r;
    if (found < 1) {
        rt::ui::messageBox(kTitle, "没有您要查找的单位信息！！！");
        return;
    }
    current_row = found;
    detail_row = showUnit(dw_1.getItemString(found, "unitcode"));
    dw_1.scrollToRow(found);
    dw_1.selectRow(0, false);
    dw_1.selectRow(found, true);
}

bool w_unit_old::cb_save_clicked() {
    const long r = dw_1.getRow();
    if (changed_flag > 0 && r > 0) {
        const Value name = dw_1.getItemString(r, "item_9");
        if (!name.isNull() && !entry_name.isNull() && name.toString() != entry_name.toString()) {
            if (nameTaken(name, text(dw_1.getItemString(r, "unitcode")))) {
                rt::ui::messageBox("系统提示", "所输入的单位名称库中已经存在，请重新修改！");
                dw_1.setFocus();
                dw_1.setRow(r);
                dw_1.setColumn("item_9");
                return false;
            }
            focus_row = r;
            entry_name = name;
        }
    }
    const long drow = dw_2.getRow();
    if (drow > 0)
        for (const auto& f : families_) packSlots(dw_2, drow, f);
    if (!requiredFilled(dw_2, "d_unitdetail", drow)) return false;
    dw_2.setTransObject(rt::app().sqlca);
    if (!storeOrReport(dw_2)) return false;
    changed_flag = 0;
    entry_name = focus_row > 0 ? dw_1.getItemString(focus_row, "item_9") : Value("");
    cb_save.setEnabled(false);
    cb_del.setEnabled(true);
    cb_add.setEnabled(true);
    cb_1.setEnabled(true);
    cb_2.setEnabled(true);
    return true;
}

void w_unit_old::cb_add_clicked() {
    for (long i = 1; i <= dw_1.rowCount(); ++i) {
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
    const std::string prefix = codePrefix();
    const NewCode code = nextFirstLevelCode(prefix);
    if (!code.ok()) {
        rt::ui::messageBox(kTitle, code.refusal, Icon::Exclamation);
        return;
    }
    new_row = dw_1.insertRow(0);
    dw_1.setItem(new_row, "unitcode", Value(code.code));
    dw_1.selectRow(0, false);
    dw_2.reset();
    detail_row = dw_2.insertRow(0);
    dw_2.setItem(detail_row, "unitcode", Value(code.code));
    dw_2.setItem(detail_row, "endlevel", Value(1LL));
    dw_2.setItem(detail_row, "unitlevel", Value("1"));
    if (prefixIsKnownCode(prefix)) dw_2.setItem(detail_row, "item_64", Value(prefix));
    dw_1.scrollToRow(new_row);
    dw_1.setRow(new_row);
    dw_1.setFocus();
    dw_1.setColumn("item_9");
    current_row = new_row;
    changed_flag = 1;
    focus_row = new_row;
    entry_name = Value("");
    cb_save.setEnabled(true);
    cb_del.setEnabled(true);
    cb_1.setEnabled(false);
    cb_2.setEnabled(false);
}

void w_unit_old::cb_del_clicked() {
    const long row = dw_1.getRow();
    if (row <= 0) return;
    const Value code = dw_1.getItemString(row, "unitcode");
    const std::string stem =
        rt::str::left(rt::str::trim(text(code)), static_cast<long long>(kFirstLevelStem));
    if (stem.size() < kFirstLevelStem) {
        rt::ui::messageBox("系统信息", "单位代码不完整，不能删除该单位！", Icon::Exclamation);
        return;
    }
    if (ownsAchievements(stem)) {
        rt::ui::messageBox("系统信息", "有成果归属到该单位，必须改变成果的归属后方可删除该单位！！！");
        return;
    }
    if (rt::ui::messageBox("系统信息", "删除本单位信息将同时其二级单位信息及所属所有学科带头人信息，确认吗？",
                           Icon::Question, Buttons::YesNo, 2) != 1)
        return;
    // The unit removed is the unit tested: the list's.
    if (dw_2.rowCount() < 1 || text(dw_2.getItemString(1, "unitcode")) != text(code)) showUnit(code);
    if (dw_2.rowCount() >= 1) dw_2.setRow(1);
    std::string reason;
    if (!removeUnitWith(dw_2, stem, true, reason)) {
        rt::ui::messageBox("系统信息", reason.empty() ? "删除单位失败!" : "删除单位失败!\n" + reason,
                           Icon::Exclamation);
        return;
    }
    changed_flag = 0;
    dw_1.deleteRow(row);
    cb_save.setEnabled(false);
    cb_add.setEnabled(true);
    cb_1.setEnabled(true);
    cb_2.setEnabled(true);
    const long n = dw_1.rowCount();
    long next = 0;
    if (n == 0) {
        dw_1.reset();
        dw_2.reset();
        cb_del.setEnabled(false);
    } else {
        next = row > n ? n : row;
    }
    if (next > 0) {
        dw_1.setRow(next);
        detail_row = showUnit(dw_1.getItemString(next, "unitcode"));
    } else {
        dw_2.reset();
    }
    current_row = next;
    focus_row = dw_1.getRow();
    entry_name = focus_row > 0 ? dw_1.getItemString(focus_row, "item_9") : Value("");
}

void w_unit_old::cb_exit_clicked() {
    if (changed_flag == 1 &&
        rt::ui::messageBox(kTitle, "已做改动,希望存储所做的更新吗?", Icon::Exclamation, Buttons::YesNo, 1) ==
            1 &&
        !cb_save_clicked())
        return;  // a refused or failed save keeps the window and the change
    closing_ = true;
    closeWindow();
}

int w_unit_old::closeQuery() {
    if (closing_ || changed_flag == 0) return 0;
    post([this] { cb_exit_clicked(); });
    return 1;
}

VORN_REGISTER_WINDOW(w_unit_old);

}  // namespace units
