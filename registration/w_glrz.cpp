/*
 * Edits the single registration row in dw_1 and decides from its level whether the units page is
 * shown. A save checks the entered row, compares it with what is stored, writes it in one unit of
 * work and then updates the application's registration settings. Changing pages or closing the
 * window triggers the same save buttons, whose handlers answer through saveResult, read straight
 * after the click. open() has to bind dw_1 to the transaction before a save can work.
 */
#include "registration/w_glrz.h"

#include "maintenance/f_open_title.h"
#include "registration/lookups.h"
#include "runtime/app.h"
#include "runtime/dw/unit_of_work.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace registration {

using rt::Value;
using rt::ui::Buttons;
using rt::ui::Icon;

namespace {

const char* kInfo = "系统信息";
const char* kAsk = "系统提示信息";

void info(const std::string& text) { rt::ui::messageBox(kInfo, text, Icon::None, Buttons::Ok); }

bool yes(const std::string& question) {
    return rt::ui::messageBox(kAsk, question, Icon::Exclamation, Buttons::YesNo, 1) == 1;
}

// The code becomes the region code of every record the unit registers (three bytes).
constexpr std::size_t kCodeBytes = 3;
const char* kCodeTooLong = "单位代码不能超过3位（一个汉字占2位），请重新输入！";

// Counts the GBK bytes of the trimmed code, two for a Chinese character: "京A" has 3 and passes,
// "京A1" has 4 and is refused. A null code passes here.
bool tooLong(const Value& code) {
    return !code.isNull() && rt::gbk::byteLength(rt::str::trim(code.toString())) > kCodeBytes;
}

bool hasBlankOrDot(const Value& code) {
    if (code.isNull()) return false;
    const std::string& s = code.textRef();
    return s.find(' ') != std::string::npos || s.find('.') != std::string::npos;
}

}  // namespace

w_glrz::w_glrz()
    : DefinedWindow("w_glrz"),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      tab_1(bind<rt::ui::Tab>("tab_1")),
      tabpage_1(bind<rt::ui::TabPage>("tabpage_1")),
      tabpage_2(bind<rt::ui::TabPage>("tabpage_2")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_exit1(bind<rt::ui::CommandButton>("cb_exit1")),
      cb_save1(bind<rt::ui::CommandButton>("cb_save1")),
      cb_excel(bind<rt::ui::CommandButton>("cb_excel")),
      dw_3(bind<rt::ui::DataWindowControl>("dw_3")),
      cb_exit2(bind<rt::ui::CommandButton>("cb_exit2")),
      cb_save2(bind<rt::ui::CommandButton>("cb_save2")),
      cb_add(bind<rt::ui::CommandButton>("cb_add")),
      cb_del(bind<rt::ui::CommandButton>("cb_del")),
      sle_5(bind<rt::ui::SingleLineEdit>("sle_5")),
      st_5(bind<rt::ui::StaticText>("st_5")),
      sle_4(bind<rt::ui::SingleLineEdit>("sle_4")),
      st_4(bind<rt::ui::StaticText>("st_4")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      sle_3(bind<rt::ui::SingleLineEdit>("sle_3")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      ln_1(bind<rt::ui::GroupBox>("ln_1")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    tab_1.selectionchanged = [this](int, int newIndex) { tab_1_selectionchanged(newIndex); };
    cb_save1.clicked = [this] { cb_save1_clicked(); };
    cb_exit1.clicked = [this] { cb_exit1_clicked(); };
    cb_1.clicked = [this] { cb_1_clicked(); };
    // A completing unit's code is stored as "." whatever is typed.
    dw_1.itemchanged = [this](long row, const std::string& column, const std::string& data) {
        return eq(dw_1.getItemString(row, "unit_level"), Value("2")) ? 0
                                                                     : unitCodeTyped(dw_1, row, column, data);
    };
    // Takes over the text still in the edit cell, so a click on save finds it in the row.
    dw_1.losefocus = [this] { dw_1.acceptText(); };
    // A failed write is reported by the save itself.
    dw_1.dbError = [](int, const std::string&, const std::string&, rt::dw::Buffer, long) { return 1; };

    constructUnitsPage();
}

void w_glrz::open() {
    dw_1.setTransObject(rt::app().sqlca);
    if (dw_1.retrieve() == 0) {
        // With nothing stored a row is inserted, because the save and the level checks work on row
        // 1.
        long row = dw_1.insertRow(0);
        // The login type comes with every open; without one the registration is a unit's.
        if (eq(stringParm(), Value("1"))) {
            dw_1.setItem(row, "unit_level", Value("1"));
            showUnitsPage(true);
        } else {
            dw_1.setItem(row, "unit_level", Value("2"));
            showUnitsPage(false);
        }
    } else {
        showUnitsPage(eq(dw_1.getItemString(1, "unit_level"), Value("1")));
    }
}

// Serves dw_1 and dw_2 alike. Only an overlong unit_code is refused, with answer 1; 0 accepts the
// value.
int w_glrz::unitCodeTyped(rt::ui::DataWindowControl& dw, long row, const std::string& column,
                          const std::string& data) {
    if (column != "unit_code" || !tooLong(Value(data))) return 0;
    info(kCodeTooLong);
    // The refused code goes; the keyboard stays in its cell for the code typed again.
    dw.setText("");
    return 1;
}

void w_glrz::showUnitsPage(bool shown) { tab_1.setPageVisible(2, shown); }

void w_glrz::tab_1_selectionchanged(int newIndex) {
    // selectTab() raises this event again; without the flag, going back would ask and save a
    // second time.
    if (reselecting_) return;
    if (newIndex == 2) {
        if (dw_1.modifiedCount() > 0 && yes("'本单位属性'已做改动，希望存储所做的更新吗?")) {
            cb_save1.triggerEvent("clicked");
            // After a refused save the agency page is selected again, so the user sees the row to
            // correct. Answering no to the question goes on to the units page.
            if (saveResult == "N") {
                reselecting_ = true;
                tab_1.selectTab(1);
                reselecting_ = false;
                return;
            }
            // The save may have hidden the page (the level became "2").
            if (tab_1.selectedTab() != 2) return;
        }
        unitsPageSelected();
    } else {
        agencyPageSelected();
    }
}

void w_glrz::agencyPageSelected() {
    if (dw_2.modifiedCount() == 0) return;
    if (!yes("'下属单位列表'已做改动，希望存储所做的更新吗?")) return;
    cb_save2.triggerEvent("clicked");
    if (saveResult == "N" && tabpage_2.visible()) {
        reselecting_ = true;
        tab_1.selectTab(2);
        reselecting_ = false;
    }
}

void w_glrz::cb_save1_clicked() {
    rt::ui::HourGlass hourglass;
    // Success is assumed first; a refusal below or a failed write turns it into "N", which nothing
    // later in the save turns back.
    saveResult = "Y";
    const long row = 1;
    showUnitsPage(eq(dw_1.getItemString(row, "unit_level"), Value("1")));
    // Filled in before validate(), so that the check finds a code even when a completing unit
    // typed none.
    if (eq(dw_1.getItemString(row, "unit_level"), Value("2"))) dw_1.setItem(row, "unit_code", Value("."));

    const std::string missing = validate(dw_1, "d_userid", dw_1.getRow());
    if (missing != "null") {
        dw_1.setFocus();
        dw_1.setColumn(missing);
        saveResult = "N";
        return;
    }

    // The entered values, read once: the put-backs below do not change them.
    const Value code = dw_1.getItemString(row, "unit_code");
    const Value level = dw_1.getItemString(row, "unit_level");

    // Both code checks apply to level "1" only: a level "2" row holds "." and would fail the
    // first.
    if (eq(level, Value("1")) && hasBlankOrDot(code)) {
        info("管理机构自身代码不要含空格和.");
        saveResult = "N";
        return;
    }
    if (eq(level, Value("1")) && tooLong(code)) {
        info(kCodeTooLong);
        dw_1.setFocus();
        dw_1.setColumn("unit_code");
        saveResult = "N";
        return;
    }
    // What the rules rest on is read first: a read that fails stores nothing.
    const std::optional<bool> clash = subordinateHasCode(code);
    const std::optional<StoredRegistration> read = storedRegistration();
    // Each read runs only if the one before it succeeded, so a filled `count` proves that `read`
    // and `data` are filled too. Records are looked up by the stored code, not the entered one.
    const Read data = read ? unitData(read->code) : std::nullopt;
    const Read count = data ? storedDataCount() : std::nullopt;
    if (!clash || !count) return unread("单位信息没有存储。");
    if (*clash) {
        info("管理机构自身代码不能与下属单位代码一致!");
        saveResult = "N";
        return;
    }

    const StoredRegistration& stored = *read;
    auto putBack = [&] {
        dw_1.setItem(row, "unit_level", stored.level);
        dw_1.setItem(row, "unit_code", stored.code);
        showUnitsPage(eq(dw_1.getItemString(row, "unit_level"), Value("1")));
        saveResult = "N";
    };
    // Records under the stored code freeze code and level. Stored A01 with level "1", entered
    // level "2": the code has become ".", both differ, and both stored values return. There is no
    // return here, so the row's other edits are still written, while "N" keeps the window open.
    if (holds(both(notEqual(*data, Value("*")),
                   either(notEqual(code, stored.code), notEqual(level, stored.level))))) {
        info("数据库中已有该单位数据，故其代码与属性均不能修改!");
        putBack();
    }
    // Any stored record freezes the level of a stored agency, even with none under its own code.
    // `level` still holds the entered value, so an agency's level change caught above is reported
    // here too. With no registration stored the level is "" and the rule does not apply.
    if (holds(both(both(notEqual(*count, Value(0)), equal(stored.level, Value("1"))),
                   notEqual(level, stored.level)))) {
        info("数据库中已有数据，故其属性不能修改!");
        putBack();
    }

    // Nothing stored: closing asks again, so no edit is lost.
    if (!writeInOneUnit(dw_1)) return;

    rt::App& a = rt::app();
    // Read from the row again, since putBack may have changed the level after `level` was copied.
    const bool agency = eq(dw_1.getItemString(row, "unit_level"), Value("1"));
    a.registeredLevel = Value(agency ? "1" : "2");
    if (agency) {
        const Read mark = registrationDateMark();
        // The row is already committed at this point, so the message says that it was stored.
        if (!mark) return rt::ui::readFailed(readFailure(), "单位信息已经存储。");
        if (!mark->isNull()) a.registrationDateFlag = Value("Y");
    }
    info("单位信息存储成功!");
}

void w_glrz::unread(const std::string& refused) {
    saveResult = "N";
    rt::ui::readFailed(readFailure(), refused);
}

bool w_glrz::writeInOneUnit(rt::ui::DataWindowControl& dw) {
    rt::dw::UnitOfWork unit(rt::app().sqlca);
    unit.update(dw);
    if (!unit.commit()) {
        saveResult = "N";
        info(unit.reason().empty() ? "数据存盘失败!" : "数据存盘失败!\n" + unit.reason());
        return false;
    }
    return true;
}

void w_glrz::closeAfterSave(bool changed, const std::string& question, rt::ui::CommandButton& save) {
    // Answering no closes the window and drops the edits. After a yes only "Y" closes it: a save
    // that corrected a value also leaves "N", so the user sees the correction first.
    if (changed && yes(question)) {
        save.triggerEvent("clicked");
        if (saveResult != "Y") return;
    }
    closeWindow();
}

void w_glrz::cb_exit1_clicked() {
    closeAfterSave(dw_1.modifiedCount() > 0, "'本单位属性'已做改动，希望存储所做的更新吗?", cb_save1);
}

void w_glrz::cb_1_clicked() { maintenance::showHelp("w_glrz"); }

VORN_REGISTER_WINDOW(w_glrz);

}  // namespace registration
