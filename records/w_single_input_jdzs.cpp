/*
 * Edits the certificate of one record whose key arrives in a str_parm. open retrieves the row into
 * dw_1 and shares it with four page controls, so the pages edit the same buffer and a save writes
 * through dw_1. The date is held twice, as item_302 and as the parts jd_yy, jd_mm and jd_dd; the
 * edit handlers keep them in step and the save rebuilds item_302 from the parts. Edits raise
 * ii_modified, which the close path consults and a successful save clears.
 */
#include "records/w_single_input_jdzs.h"

#include "common/enter_as_tab.h"
#include "common/f_help.h"
#include "records/dates.h"
#include "records/section_print.h"
#include "records/unit_of_work.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace records {

using rt::Value;
using rt::ui::Icon;

namespace {
constexpr const char* kNotSaved = "数据存盘失败!";
}

w_single_input_jdzs::w_single_input_jdzs()
    : DefinedWindow("w_single_input_jdzs"),
      cb_help(bind<rt::ui::CommandButton>("cb_help")),
      tab_1(bind<rt::ui::Tab>("tab_1")),
      dw_13_2(bind<rt::ui::DataWindowControl>("dw_13_2")),
      dw_13_3(bind<rt::ui::DataWindowControl>("dw_13_3")),
      dw_133(bind<rt::ui::DataWindowControl>("dw_133")),
      dw_303(bind<rt::ui::DataWindowControl>("dw_303")),
      cb_print(bind<rt::ui::CommandButton>("cb_print")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_close(bind<rt::ui::CommandButton>("cb_close")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")) {
    for (rt::ui::DataWindowControl* page : {&dw_13_2, &dw_13_3, &dw_133, &dw_303}) {
        page->editchanged = [this](long, const std::string&, const std::string&) { ii_modified = 1; };
        page->itemchanged = [this](long, const std::string&, const std::string&) {
            ii_modified = 1;
            return 0;
        };
    }
    dw_1.editchanged = [this](long, const std::string&, const std::string&) {
        ii_modified = 1;
        dateTypingAid(dw_1, "item_302", {4, 7});
    };
    dw_1.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        ii_modified = 1;
        return dw_1_itemchanged(row, column, data);
    };
    common::enterAsTab(*this, dw_1);
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_close.clicked = [this] { cb_close_clicked(); };
    cb_print.clicked = [this] { cb_print_clicked(); };
    cb_help.clicked = [this] { cb_help_clicked(); };
}

void w_single_input_jdzs::open() {
    // The pointer form of any_cast yields null instead of throwing, so a window opened without a
    // str_parm keeps the default parm.
    if (const auto* p = std::any_cast<common::str_parm>(&powerObjectParm())) parm = *p;
    setTitle(parm.section_title);
    sle_2.setText(parm.achievement_name);
    dw_1.setDataObject(rt::str::trim(parm.dataobject));
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve(parm.registration_number, parm.record_region_code);
    // The date fields show the stored appraisal date.
    if (dw_1.rowCount() > 0) {
        // Filling the parts marks the row as modified; resetUpdate below undoes that, so merely
        // opening the form leaves nothing to write.
        setDateParts(dw_1, 1, dw_1.getItemString(1, "item_302"), {"jd_yy", "jd_mm", "jd_dd"});
        dw_1.resetUpdate();
    }
    for (rt::ui::DataWindowControl* page : {&dw_13_2, &dw_13_3, &dw_133, &dw_303}) dw_1.shareData(*page);
    dw_1.setFocus();
}

int w_single_input_jdzs::dw_1_itemchanged(long row, const std::string& column, const std::string& text) {
    if (column == "item_302") return dateTyped(dw_1, row, "item_302", text, {"jd_yy", "jd_mm", "jd_dd"});
    if (column == "jd_yy" || column == "jd_mm" || column == "jd_dd") {
        // A changed part shows at once in the date field when the parts make a date.
        dw_1.setItem(row, column, Value(text));
        // The part was stored just above, so the join sees the new value. Parts that do not yet
        // make a date leave item_302 as it was.
        if (const auto joined = joinedDate(dw_1.getItemString(row, "jd_yy"), dw_1.getItemString(row, "jd_mm"),
                                           dw_1.getItemString(row, "jd_dd")))
            dw_1.setItem(row, "item_302", Value(*joined));
        // The value is already in the buffer through setItem, so the control is told not to store
        // it itself.
        return 2;
    }
    return 0;
}

void w_single_input_jdzs::cb_save_clicked() {
    // Moves text still being typed into the buffer. It has to come before the parts are read
    // below, or the last field edited would be missed.
    if (dw_1.acceptText() != 1) {
        rt::ui::messageBox("系统信息", kNotSaved, Icon::Information);
        return;
    }
    // The pages share the row but not the edit field, so each has its own pending text to accept.
    for (rt::ui::DataWindowControl* page : {&dw_13_2, &dw_13_3, &dw_133, &dw_303})
        if (page->acceptText() != 1) {
            rt::ui::messageBox("系统信息", kNotSaved, Icon::Information);
            return;
        }
    if (dw_1.rowCount() < 1) {
        rt::ui::messageBox("系统信息", std::string(kNotSaved) + "\n没有找到本成果的记录。",
                           Icon::Information);
        return;
    }
    // The parts decide the date, so a save is refused when they make none, even if just a text was
    // edited.
    const auto date = joinedDate(dw_1.getItemString(1, "jd_yy"), dw_1.getItemString(1, "jd_mm"),
                                 dw_1.getItemString(1, "jd_dd"));
    if (!date) {
        rt::ui::messageBox("系统提示信息", "非法日期！", Icon::Information);
        return;
    }
    dw_1.setItem(1, "item_302", Value(*date));
    std::string reason;
    if (!writeInOneUnit(dw_1, nullptr, reason)) {
        reportFailure(kNotSaved, reason);
        return;
    }
    dw_1.resetUpdate();
    ii_modified = 0;
    rt::ui::messageBox("系统信息", "数据存盘成功!", Icon::Information);
}

void w_single_input_jdzs::cb_close_clicked() {
    if (!askToSaveBeforeClosing(ii_modified, [this] { cb_save_clicked(); })) return;
    // Set before closeWindow, because the closing window asks closeQuery again and must now get 0.
    closing_ = true;
    closeWindow();
}

// Refuses the first request and posts the close command, so the question about saving is asked
// after this query has returned.
int w_single_input_jdzs::closeQuery() {
    if (closing_) return 0;
    post([this] { cb_close_clicked(); });
    return 1;
}

// The date, then the four texts, each as its page lays it out.
void w_single_input_jdzs::cb_print_clicked() {
    printSection(title(), sle_2.text(), {&dw_1, &dw_13_2, &dw_13_3, &dw_133, &dw_303});
}

void w_single_input_jdzs::cb_help_clicked() { common::open_help("w_sjcl_pjnr"); }

VORN_REGISTER_WINDOW(w_single_input_jdzs);

}  // namespace records
