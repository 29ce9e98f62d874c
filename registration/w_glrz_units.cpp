// The units page of w_glrz: the subordinate units list, its contact fields, and the export of
// the stored list to userlist.xls.
#include <cstdint>

#include "registration/lookups.h"
#include "registration/w_glrz.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

namespace registration {

using rt::Value;
using rt::ui::Buttons;
using rt::ui::Icon;

namespace {

void info(const std::string& text) { rt::ui::messageBox("系统信息", text, Icon::None, Buttons::Ok); }

// Codes are compared without the blanks a fixed-width column may pad them with.
bool sameCode(const Value& a, const Value& b) {
    // A missing code equals nothing, so two rows still without a code are not a duplicate pair.
    if (a.isNull() || b.isNull()) return false;
    return rt::str::trim(a.toString()) == rt::str::trim(b.toString());
}

bool isNew(const rt::dw::DataWindow& dw, long row) {
    // Column 0 asks for the status of the whole row; both new states mean the row is not in the
    // database yet.
    auto s = dw.getItemStatus(row, 0);
    return s == rt::dw::RowStatus::New || s == rt::dw::RowStatus::NewModified;
}

}  // namespace

void w_glrz::constructUnitsPage() {
    struct Field {
        rt::ui::SingleLineEdit& sle;
        const char* column;
    } fields[] = {{sle_1, "unit_addr"},
                  {sle_2, "unit_zip"},
                  {sle_3, "unit_checker"},
                  {sle_4, "unit_tel"},
                  {sle_5, "unit_email"}};
    for (auto& f : fields) {
        rt::ui::SingleLineEdit* sle = &f.sle;
        const char* column = f.column;
        // The handler outlives `fields`, so it captures the control's address and the column
        // literal by value, not a reference to the local entry.
        f.sle.modified = [this, sle, column] { unitFieldModified(*sle, column); };
    }

    cb_add.clicked = [this] { cb_add_clicked(); };
    cb_del.clicked = [this] { cb_del_clicked(); };
    cb_save2.clicked = [this] { cb_save2_clicked(); };
    cb_exit2.clicked = [this] { cb_exit2_clicked(); };
    cb_excel.clicked = [this] { cb_excel_clicked(); };
    dw_2.rowfocuschanged = [this](long) { showCurrentUnit(); };
    dw_2.clicked = [this](long, const std::string&) {
        // A click on the row that is already current changes no row focus, so the contact fields
        // are refreshed here as well.
        showCurrentUnit();
        return 0;
    };
    dw_2.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        return unitCodeTyped(dw_2, row, column, data);
    };
    dw_2.losefocus = [this] { dw_2.acceptText(); };
    dw_2.dbError = [](int, const std::string&, const std::string&, rt::dw::Buffer, long) { return 1; };
}

void w_glrz::wf_clear_unit_fields(rt::ui::SingleLineEdit& a, rt::ui::SingleLineEdit& b,
                                  rt::ui::SingleLineEdit& c, rt::ui::SingleLineEdit& d,
                                  rt::ui::SingleLineEdit& e) {
    for (auto* s : {&a, &b, &c, &d, &e}) s->setText("");
}

void w_glrz::wf_show_unit_fields(rt::ui::SingleLineEdit& a, rt::ui::SingleLineEdit& b,
                                 rt::ui::SingleLineEdit& c, rt::ui::SingleLineEdit& d,
                                 rt::ui::SingleLineEdit& e) {
    const long row = dw_2.getRow();
    if (row < 1 || row > dw_2.rowCount()) return;
    a.setText(dw_2.getItemString(row, "unit_addr").toString());
    b.setText(dw_2.getItemString(row, "unit_zip").toString());
    c.setText(dw_2.getItemString(row, "unit_checker").toString());
    d.setText(dw_2.getItemString(row, "unit_tel").toString());
    e.setText(dw_2.getItemString(row, "unit_email").toString());
}

void w_glrz::showCurrentUnit() {
    if (dw_2.rowCount() > 0) wf_show_unit_fields(sle_1, sle_2, sle_3, sle_4, sle_5);
}

void w_glrz::unitFieldModified(rt::ui::SingleLineEdit& sle, const char* column) {
    const long row = dw_2.getRow();
    // The contact fields sit outside the list, so without a current row there is no cell to write
    // to.
    if (row < 1 || row > dw_2.rowCount()) return;
    dw_2.setTypedItem(row, column, sle.text(), sle);
}

void w_glrz::unitsPageSelected() {
    dw_2.setTransObject(rt::app().sqlca);
    // Each visit reads the stored list again, so edits the user declined to save on leaving the
    // page are replaced.
    const long rows = dw_2.retrieve();
    dw_2.scrollToRow(1);
    dw_2.setRowFocusIndicator(rt::ui::RowFocusIndicator::Hand);
    if (rows >= 1) wf_show_unit_fields(sle_1, sle_2, sle_3, sle_4, sle_5);
}

void w_glrz::cb_add_clicked() {
    const std::string missing = validate(dw_2, "d_userlist", dw_2.getRow());
    if (missing != "null") {
        dw_2.setFocus();
        dw_2.setColumn(missing);
        return;
    }
    // Starting at 0 gives the first unit of an empty list the number 1. Numbers 1, 2 and 5 give 6:
    // gaps are not filled.
    long long largest = 0;
    for (long r = 1; r <= dw_2.rowCount(); ++r) {
        const Value no = dw_2.getItemNumber(r, "unit_no");
        if (!no.isNull() && no.toInteger() > largest) largest = no.toInteger();
    }
    // The number is a 16-bit one: past its largest value it would wrap onto a used one.
    if (largest >= INT16_MAX) {
        info("下属单位的序号已达到最大值 " + std::to_string(INT16_MAX) + "，不能再增加下属单位。");
        return;
    }
    wf_clear_unit_fields(sle_1, sle_2, sle_3, sle_4, sle_5);
    const long row = dw_2.insertRow(0);
    dw_2.setItem(row, "unit_lrbz", Value("0"));
    dw_2.setItem(row, "unit_no", Value(static_cast<int>(largest + 1)));
    dw_2.scrollToRow(row);
    dw_2.setFocus();
    dw_2.setColumn("unit_code");
}

void w_glrz::cb_del_clicked() {
    if (dw_2.rowCount() == 0) return;
    const long row = dw_2.getRow();
    const Read data = unitData(dw_2.getItemString(row, "unit_code"));
    if (!data) return rt::ui::readFailed(readFailure(), "下属单位没有删除。");
    if (!data->isNull() && !eq(*data, Value("*"))) {
        info("数据库中已有该单位数据，故其单位信息不能删除!");
        return;
    }
    deleted = "N";
    // The row only leaves the list here; the database follows at the next save. modifiedCount()
    // does not count removed rows, so this flag tells the exit that something is unsaved.
    if (dw_2.deleteRow(row) == 1) deleted = "Y";
    if (dw_2.rowCount() > 0) wf_show_unit_fields(sle_1, sle_2, sle_3, sle_4, sle_5);
}

std::optional<bool> w_glrz::storedWithData(long row) const {
    if (isNew(dw_2, row)) return false;
    // The last argument asks for the value as retrieved. A unit stored as A01 and retyped as B02
    // is judged by A01, the code its records carry.
    const Value storedCode = dw_2.getItemString(row, "unit_code", rt::dw::Buffer::Primary, true);
    const Read data = unitData(storedCode);
    if (!data) return std::nullopt;
    return !data->isNull() && !eq(*data, Value("*"));
}

// The checks run in order: required fields, duplicates, the agency's own code, then codes already
// used by records. A hit in the first three stops the save; the last puts the stored code back and
// goes on.
void w_glrz::cb_save2_clicked() {
    rt::ui::HourGlass hourglass;
    deleted = "N";
    saveResult = "Y";

    const std::string missing = validate(dw_2, "d_userlist", dw_2.getRow());
    if (missing != "null") {
        dw_2.setFocus();
        dw_2.setColumn(missing);
        saveResult = "N";
        return;
    }
    // Among equal codes the lower unit number comes first, so the later row of a pair has the
    // higher one: of A01 number 2 and A01 number 5, number 5 is the candidate for removal.
    dw_2.setSort("unit_code A unit_no A");
    dw_2.sort();

    // Duplicate codes: the later row of a pair goes, unless it is a stored unit with data.
    const long rows = dw_2.rowCount();
    // Each row is compared with all later ones, because codes that differ only in leading blanks
    // may sort apart. The pass ends at the first pair, so `rows` is not used after a removal;
    // three new rows with one code take two refused saves to clear.
    for (long i = 1; i < rows; ++i) {
        const Value code = dw_2.getItemString(i, "unit_code");
        for (long j = i + 1; j <= rows; ++j) {
            if (!sameCode(code, dw_2.getItemString(j, "unit_code"))) continue;
            dw_2.scrollToRow(j);
            dw_2.setFocus();
            info("代码不能重复!");
            // The removal reaches the database with the next save; it is no deletion of the
            // user's, so the deletion flag stays as it is.
            const std::optional<bool> stored = storedWithData(j);
            if (!stored) return unread("下属单位列表没有存储。");
            if (!*stored) dw_2.deleteRow(j);
            saveResult = "N";
            return;
        }
    }

    const Read own = agencyCode();
    if (!own) return unread("下属单位列表没有存储。");
    for (long r = 1; r <= dw_2.rowCount(); ++r) {
        if (!sameCode(*own, dw_2.getItemString(r, "unit_code"))) continue;
        dw_2.scrollToRow(r);
        dw_2.setFocus();
        info("下属单位代码不能与管理机构自身代码一致!");
        saveResult = "N";
        return;
    }

    for (long r = 1; r <= dw_2.rowCount(); ++r) {
        // The number identifies the unit, as its code may just have been retyped. Number 4 is
        // stored as A01 with records and now reads B02: the lookup gives A01, its records are
        // found, and B02 is replaced by A01.
        const Read storedCode = storedUnitCode(dw_2.getItemNumber(r, "unit_no"));
        const Read data = storedCode ? unitData(*storedCode) : std::nullopt;
        if (!data) return unread("下属单位列表没有存储。");
        const Value code = dw_2.getItemString(r, "unit_code");
        if (holds(both(notEqual(*data, Value("*")), notEqual(code, *storedCode)))) {
            info("数据库中已有单位代码为 " + storedCode->toString() + " 的数据，故其代码不能修改!");
            dw_2.setItem(r, "unit_code", *storedCode);
            // No return here: the remaining rows are checked too and the corrected list is still
            // written, while "N" keeps the window open.
            saveResult = "N";
        }
    }

    writeInOneUnit(dw_2);
}

void w_glrz::cb_exit2_clicked() {
    closeAfterSave(dw_2.modifiedCount() > 0 || deleted == "Y", "'下属单位列表'已做改动,希望存储所做的更新吗?",
                   cb_save2);
}

void w_glrz::cb_excel_clicked() {
    const std::string folder = rt::app().appFolder;
    dw_3.setTransObject(rt::app().sqlca);
    dw_3.retrieve();
    // The file gets its headings from this extra first row, as saveAs is told to write none of its
    // own. dw_3 holds a separate copy of the stored units, so the row never enters the edited
    // list.
    const long row = dw_3.insertRow(1);
    const char* captions[][2] = {{"unit_code", "单位代码"},
                                 {"unit_name", "单位名称"},
                                 {"unit_addr", "单位地址"},
                                 {"unit_email", "Email"},
                                 {"unit_tel", "单位电话"}};
    for (const auto& c : captions) dw_3.setItem(row, c[0], Value(c[1]));
    // saveAs answers 1 on success. The name is joined directly, so appFolder has to end with its
    // own slash.
    if (dw_3.saveAs(folder + "userlist.xls", rt::dw::SaveAsType::Excel, false) != 1) {
        rt::ui::messageBox("错误", "下属单位列表没有存储！\n" + dw_3.lastError(), Icon::StopSign,
                           Buttons::Ok);
        return;
    }
    rt::ui::messageBox("系统提示信息", "存储完毕！文件名为userlist.xls,存储在:" + folder + "目录下",
                       Icon::None, Buttons::Ok);
}

}  // namespace registration
