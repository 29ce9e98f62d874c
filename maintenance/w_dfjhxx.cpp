/*
 * Edits the second-level classes of one chosen source and keeps the flat code set in step with
 * them. Opening fills the source list; choosing a source retrieves its classes into dw_1, and
 * adding, deleting or typing raises ib_changed_. Switching source and leaving the window both pass
 * through askToSave, so a failed save stops either one. Saving renumbers the rows, then writes
 * them and the rebuilt code set in one unit of work.
 */
#include "maintenance/w_dfjhxx.h"

#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/dw/unit_of_work.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Buttons;
using rt::ui::Icon;

namespace maintenance {

namespace {

const char* kAsk = "数据窗中有尚未存盘的信息，是否存盘？";

// The flat code set of the class codes, rebuilt after every save so that a class code can be
// looked up by its name like any other code.
const char* kDeleteCodes = "DELETE FROM cdxx_zd WHERE zddm = 'item_41_1'";
// Copies the classes of every source, not just the chosen one, which is why the delete before it
// clears the whole 'item_41_1' set.
const char* kInsertCodes =
    "INSERT INTO cdxx_zd (zddm, xxdm, xxmc, endlevel, xh) "
    "SELECT 'item_41_1', item_41_1, xxmc, 1, NULL FROM dfjhxx";

}  // namespace

w_dfjhxx::w_dfjhxx()
    : DefinedWindow("w_dfjhxx"),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      ddlb_1(bind<rt::ui::DropDownListBox>("ddlb_1")),
      gb_2(bind<rt::ui::GroupBox>("gb_2")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_add(bind<rt::ui::CommandButton>("cb_add")),
      cb_del(bind<rt::ui::CommandButton>("cb_del")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_export(bind<rt::ui::CommandButton>("cb_export")),
      cb_import(bind<rt::ui::CommandButton>("cb_import")),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")) {
    ddlb_1.selectionchanged = [this](int) { ddlb_1_selectionchanged(); };
    // What is typed counts as a change, as an added or deleted class does.
    dw_1.editchanged = [this](long, const std::string&, const std::string&) {
        ib_changed_ = true;
        cb_save.setEnabled(true);
    };
    dw_1.itemchanged = [this](long, const std::string&, const std::string&) {
        ib_changed_ = true;
        cb_save.setEnabled(true);
        return 0;
    };
    cb_add.clicked = [this] { cb_add_clicked(); };
    cb_del.clicked = [this] { cb_del_clicked(); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_export.clicked = [] { rt::ui::open("w_dfjhxxdc"); };
    cb_import.clicked = [] { rt::ui::open("w_dfjhxxdr"); };
    cb_exit.clicked = [this] { cb_exit_clicked(); };
}

void w_dfjhxx::open() {
    rt::dw::DataStore ds("d_cdxx_gjkjjh");
    ds.setTransObject(rt::app().sqlca);
    const long n = ds.retrieve();
    ddlb_1.reset();
    for (long r = 1; r <= n; ++r)
        ddlb_1.addItem(ds.getItemString(r, "xxmc").toString() + rt::str::space(50) + "/" +
                       ds.getItemString(r, "xxdm").toString());
    dw_1.setDataObject("d_cdxx_dfjhxx_edit");
    is_code_.clear();
    shownItem_ = 0;
    closing_ = false;
    ib_changed_ = false;
}

// True means the caller may go on: nothing was changed, the user declined to save, or the save
// succeeded. acceptText comes first so that an entry still in the edit field is taken into the row
// before the flag is tested. The second button, No, is the default.
bool w_dfjhxx::askToSave() {
    dw_1.acceptText();
    if (!ib_changed_) return true;
    if (rt::ui::messageBox("系统信息", kAsk, Icon::Question, Buttons::YesNo, 2) != 1) return true;
    return cb_save_clicked();
}

void w_dfjhxx::ddlb_1_selectionchanged() {
    const std::string text = rt::str::trim(ddlb_1.text());
    // A save that failed keeps the classes shown under their source.
    if (!askToSave()) {
        ddlb_1.selectItem(shownItem_);
        return;
    }
    shownItem_ = ddlb_1.selectedIndex();
    const auto slash = text.find('/');
    // The code is what follows the slash: an item ending in "/07" gives "07". Text without a slash
    // is taken whole as the code.
    is_code_ = rt::str::trim(slash == std::string::npos ? text : text.substr(slash + 1));
    if (!is_code_.empty()) {
        dw_1.setTransObject(rt::app().sqlca);
        dw_1.retrieve(is_code_);
        dw_1.setRowFocusIndicator(rt::ui::RowFocusIndicator::Hand);
    }
}

void w_dfjhxx::cb_add_clicked() {
    if (is_code_.empty()) {
        rt::ui::messageBox("系统提示信息", "请选择地方计划");
        return;
    }
    ib_changed_ = true;
    const long n = dw_1.rowCount() + 1;
    const long row = dw_1.insertRow(0);
    dw_1.scrollToRow(row);
    dw_1.setRow(row);
    dw_1.setFocus();
    dw_1.setItem(row, "item_126", is_code_);
    // A provisional code from the new row count: with source "07" and two rows present, the third
    // gets "073". Saving numbers the rows again.
    dw_1.setItem(row, "item_41_1", is_code_ + std::to_string(n));
    dw_1.setColumn(2);
    cb_save.setEnabled(true);
}

void w_dfjhxx::cb_del_clicked() {
    ib_changed_ = true;
    if (dw_1.getRow() > 0) {
        dw_1.deleteRow(0);
        cb_save.setEnabled(true);
    }
}

bool w_dfjhxx::cb_save_clicked() {
    dw_1.acceptText();
    long count = dw_1.rowCount();
    // The index moves on only past a named row, because a deletion brings the next row to the same
    // position. With source "07" and rows A, blank, B, the blank one goes and A and B become "071"
    // and "072".
    for (long i = 1; i <= count;) {
        const rt::Value name = dw_1.getItemString(i, "xxmc");
        if (name.isNull() || rt::str::trim(name.toString()).empty()) {
            dw_1.deleteRow(i);
            --count;
            continue;
        }
        // Rows kept from an earlier source keep their own source code.
        const std::string code = rt::str::trim(dw_1.getItemString(i, "item_126").toString());
        dw_1.setItem(i, "item_41_1", (code.empty() ? is_code_ : code) + std::to_string(i));
        ++i;
    }

    // The rows and the code set in one unit of work; the rows stay unsaved until it commits.
    rt::dw::UnitOfWork unit(rt::app().sqlca);
    // The rows go first, since the code set is then selected from the table they are stored in.
    unit.update(dw_1);
    unit.execute(kDeleteCodes);
    unit.execute(kInsertCodes);
    if (!unit.commit()) {
        const std::string& reason = unit.reason();
        rt::ui::messageBox("系统信息", reason.empty() ? "数据存盘失败!" : "数据存盘失败!\n" + reason,
                           Icon::Exclamation);
        return false;
    }
    ib_changed_ = false;
    rt::ui::messageBox("系统信息", "数据存盘成功!", Icon::Information);
    return true;
}

void w_dfjhxx::cb_exit_clicked() {
    // A save that failed keeps the window open with what was typed.
    if (ib_changed_ && !askToSave()) return;
    closing_ = true;
    closeWindow();
}

// The first close request is refused and the exit handler posted, to ask about unsaved rows once
// this call has returned. That handler sets closing_ before closing again, so the second request
// passes; without the flag the window would refuse every time.
int w_dfjhxx::closeQuery() {
    if (closing_) return 0;
    post([this] { cb_exit_clicked(); });
    return 1;
}

VORN_REGISTER_WINDOW(w_dfjhxx);

}  // namespace maintenance
