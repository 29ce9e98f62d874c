/*
 * Runs the statistics report window around dw_1, which holds the result rows of one year. Opening
 * the window or changing the year loads stored rows; is_computed tells the save whether the rows
 * replace the whole year or only carry edits. Saving, auditing and editing steer each other
 * through the enabled state of the buttons, which the upload reads as well. The print views are
 * copies of dw_1, refilled before a preview, a zoom change or a print. The computation finds its
 * target rows by condition or code and adds its amounts here.
 */
#include "statistics/tjbb_window.h"

#include <cstdint>

#include "common/f_help.h"
#include "common/paging.h"
#include "common/structures.h"
#include "common/w_save_prompt.h"
#include "runtime/app.h"
#include "runtime/dw/unit_of_work.h"
#include "runtime/files.h"
#include "runtime/functions.h"
#include "runtime/ini.h"
#include "runtime/print/compose.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "statistics/audit.h"
#include "statistics/print_settings.h"

namespace statistics {

using rt::Decimal;
using rt::Value;
using rt::ui::CommandButton;
using rt::ui::DataWindowControl;

namespace {

rt::db::Transaction& sqlca() { return rt::app().sqlca; }

void information(const std::string& title, const std::string& text) {
    rt::ui::messageBox(title, text, rt::ui::Icon::Information);
}

// A Describe answer as a 16-bit whole number; 0 when it is not a number.
int describedInt(const DataWindowControl& dw, const std::string& property) {
    // Describe answers with text, and a property it cannot give is no number, so it counts as 0.
    // The cast keeps 16 bits: 40000 would come out as -25536.
    const std::string s = dw.describe(property);
    if (!rt::str::isNumber(s)) return 0;
    return static_cast<std::int16_t>(rt::str::integer(s));
}

}  // namespace

// Plain joining, so appFolder has to end with its path separator.
std::string appFile(const std::string& name) { return rt::app().appFolder + name; }

// watch_ is a member of this window, so dw_1 must let go of it before it is destroyed.
tjbb_window::~tjbb_window() { dw_1.removeListener(&watch_); }

tjbb_window::tjbb_window(const Setup& setup)
    : DefinedWindow(setup.className),
      rb_b2(bind<rt::ui::RadioButton>("rb_b2")),
      rb_b1(bind<rt::ui::RadioButton>("rb_b1")),
      rb_1(bind<rt::ui::RadioButton>("rb_1")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      dw_3(bind<DataWindowControl>("dw_3")),
      cb_save(bind<CommandButton>("cb_save")),
      cb_sh(bind<CommandButton>("cb_sh")),
      dw_2(bind<DataWindowControl>("dw_2")),
      cb_help(bind<CommandButton>("cb_help")),
      cb_print(bind<CommandButton>("cb_print")),
      cb_saveas(bind<CommandButton>("cb_saveas")),
      cb_preview(bind<CommandButton>("cb_preview")),
      cb_prior(bind<CommandButton>("cb_prior")),
      cb_next(bind<CommandButton>("cb_next")),
      cb_first(bind<CommandButton>("cb_first")),
      cb_end(bind<CommandButton>("cb_end")),
      sle_factor(bind<rt::ui::SingleLineEdit>("sle_factor")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      cb_tj(bind<CommandButton>("cb_tj")),
      cb_sb(bind<CommandButton>("cb_sb")),
      cb_exit(bind<CommandButton>("cb_exit")),
      st_yy(bind<rt::ui::StaticText>("st_yy")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      dw_1(bind<DataWindowControl>("dw_1")),
      dw_pr2(bind<DataWindowControl>("dw_pr2")),
      dw_pr1(bind<DataWindowControl>("dw_pr1")),
      dw_fm(bind<DataWindowControl>("dw_fm")),
      dw_yy(bind<DataWindowControl>("dw_yy")),
      setup_(setup) {
    // The owner is filled in before the listener is registered, so no notification can find it
    // unset.
    watch_.w = this;
    tjtjColumn_ = dw_1.columnNumber("tjtj");
    dw_1.addListener(&watch_);
    rb_b2.clicked = [this] { radio_clicked(dw_pr2, true); };
    rb_b1.clicked = [this] { radio_clicked(dw_pr1, true); };
    rb_1.clicked = [this] { radio_clicked(dw_fm, false); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_sh.clicked = [this] { cb_sh_clicked(); };
    cb_help.clicked = [this] { cb_help_clicked(); };
    cb_print.clicked = [this] { cb_print_clicked(); };
    cb_saveas.clicked = [this] { cb_saveas_clicked(); };
    cb_preview.clicked = [this] { cb_preview_clicked(); };
    // The lambda copies the pointer b, since the loop variable is gone by the time a button is
    // clicked.
    for (CommandButton* b : {&cb_prior, &cb_next, &cb_first, &cb_end})
        b->clicked = [this, b] { page_clicked(*b); };
    sle_factor.modified = [this] { sle_factor_modified(); };
    cb_sb.clicked = [this] { cb_sb_clicked(); };
    cb_exit.clicked = [this] { closeWindow(); };
    dw_1.clicked = [this](long, const std::string&) {
        fitTitle(dw_1, 15);
        return 0;
    };
    dw_1.itemfocuschanged = [this](long, const std::string&) { fitTitle(dw_1, 0); };
    // An edit makes the rows differ from what was saved or audited, so saving and auditing are
    // offered again.
    dw_1.editchanged = [this](long, const std::string&, const std::string&) { setOutputs(true); };
    dw_pr1.clicked = [this](long, const std::string&) {
        fitTitle(dw_pr1, 15);
        return 0;
    };
    dw_pr2.clicked = [this](long, const std::string&) {
        fitTitle(dw_pr2, 15);
        return 0;
    };
    dw_yy.itemchanged = [this](long, const std::string&, const std::string& data) {
        return dw_yy_itemchanged(data);
    };
}

void tjbb_window::open() {
    rt::db::Transaction& t = sqlca();
    dw_yy.setTransObject(t);
    rt::dw::DataWindow* years = dw_yy.getChild("yyear");
    if (years) {
        years->setTransObject(t);
        years->retrieve();
    }
    // The selection needs a row of its own before the year can be set in row 1.
    dw_yy.insertRow(0);
    if (years && years->rowCount() > 0) dw_yy.setItem(1, 1, years->getItemString(1, "year"));
    const Value first = dw_yy.getItemString(1, 1);
    for (DataWindowControl* d : {&dw_1, &dw_2, &dw_pr1, &dw_pr2, &dw_fm}) d->setTransObject(t);
    // The year remembered in the ini file wins. The first year of the list is only the default,
    // used when the file has no entry.
    const std::string year = rt::ini::profileString(appFile(setup_.iniFile), "TjReport", "Year",
                                                    first.isNull() ? "" : first.toString());
    dw_yy.setItem(1, 1, Value(year));
    dw_1.retrieve(year);
    dw_2.retrieve();
    dw_fm.retrieve();
    // Comes after the retrieve because the cover takes its year from the first row of dw_1.
    showCoverYear();
    setOutputs(dw_1.rowCount() > 0);
    // The rows shown are the stored ones, so a save must not delete the year first.
    is_computed = "0";
}

std::string tjbb_window::chosenYear() const {
    // Text still being typed is not in the row yet and takes precedence over the stored value.
    if (dw_yy.editing()) return dw_yy.editText();
    const Value v = dw_yy.getItemString(1, 1);
    return v.isNull() ? "" : v.toString();
}

long tjbb_window::conditionRow(const std::string& condition) {
    const long n = dw_1.rowCount();
    // The computation looks up conditions for record after record, so the rows are indexed once. A
    // different row count or a cleared conditionsValid_ builds the index anew.
    if (conditionRowCount_ != n || !conditionsValid_) {
        conditionRows_.clear();
        const int col = dw_1.columnNumber("tjtj");
        // Going from the bottom up lets the topmost of equal conditions win: with the same text in
        // rows 8 and 3, 8 is entered first and then overwritten by 3.
        for (long r = n; r >= 1; --r) {
            const Value v = dw_1.getItemString(r, col);
            if (!v.isNull()) conditionRows_[v.toString()] = r;
        }
        conditionRowCount_ = n;
        conditionsValid_ = true;
    }
    auto it = conditionRows_.find(condition);
    return it == conditionRows_.end() ? 0 : it->second;
}

// Returns the topmost row with the code, found by a plain scan; 0 means none, a value that the row
// functions of RunFrame accept and ignore.
long tjbb_window::codeRow(const std::string& code) const {
    const int col = dw_1.columnNumber("bh");
    for (long r = 1; r <= dw_1.rowCount(); ++r) {
        const Value v = dw_1.getItemString(r, col);
        if (!v.isNull() && v.textRef() == code) return r;
    }
    return 0;
}

void tjbb_window::addInto(long row, const std::string& column, const Decimal& value, bool total) {
    auto add = [&](const std::string& c) {
        const Value v = dw_1.getItemDecimal(row, c);
        // An empty cell counts as zero, so the first amount also lands. The sum stays a Decimal
        // and is not rounded here.
        dw_1.setItem(row, c, Value((v.isNull() ? Decimal() : v.toDecimal()) + value));
    };
    if (total) add("hj");
    add(column);
}

void tjbb_window::wf_add_amount(long row, const std::string& column, const Decimal& value) {
    // conditionRow answers 0 for a condition the table does not have, and such an amount is
    // dropped here without a check by the caller.
    if (row < 1) return;
    // kyzzqy is a part of qy, whose amount already went into hj. Adding 12.50 to qy raises qy and
    // hj; adding the same 12.50 to kyzzqy raises kyzzqy alone, so hj does not count it twice.
    addInto(row, column, value, !column.empty() && column != "kyzzqy");
}

void tjbb_window::setOutputs(bool enabled) {
    for (CommandButton* b : {&cb_save, &cb_saveas, &cb_sb, &cb_sh, &cb_print}) b->setEnabled(enabled);
}

int tjbb_window::dw_yy_itemchanged(const std::string& data) {
    // The new year is taken from the event's data because the control has not stored it in the row
    // yet at this point.
    dw_1.retrieve(data);
    setOutputs(dw_1.rowCount() > 0);
    is_computed = "0";
    return 0;
}

// ---- save

void tjbb_window::cb_save_clicked() {
    rt::db::Transaction& t = sqlca();
    // The unique index is kept, never dropped (a failed re-create would leave the table without
    // it): the schema holds it, and the start makes it where an older database lacks it.
    const std::string year = chosenYear();
    rt::dw::UnitOfWork unit(t);
    // Computed rows are a new set for the year, so the stored ones have to go first or they would
    // collide with the unique index. Deletion and update share one unit, so that the old rows go
    // only together with the arrival of the new. Rows that were loaded and edited need the update
    // alone.
    if (is_computed == "1") unit.execute("DELETE FROM vorn_report_result WHERE year = ?", {Value(year)});
    unit.update(dw_1);
    if (!unit.commit()) {
        const std::string& reason = unit.reason();
        information("错误", reason.empty() ? "数据存盘失败!" : "数据存盘失败!\n" + reason);
        return;
    }
    // From here on the rows are the stored ones; a further save after an edit updates them without
    // deleting the year.
    is_computed = "0";
    cb_save.setEnabled(false);
    for (CommandButton* b : {&cb_saveas, &cb_sb, &cb_sh, &cb_print}) b->setEnabled(true);
    // The rows are stored; what follows them is said when it fails.
    const std::string ini = appFile(setup_.iniFile);
    if (std::string why; !rt::ini::setProfileString(ini, "TjReport", "Year", year, &why)) {
        information("错误", "统计年份没有记下！\n" + ini + " 无法写入。\n" + why);
        return;
    }
    const std::string file = appFile("VORNTJ.TXT");
    if (dw_1.saveAs(file, rt::dw::SaveAsType::Text, false) != 1)
        information("错误", "统计结果文件没有写成！\n" + file + ": " + dw_1.lastError());
}

// ---- audit

void tjbb_window::cb_sh_clicked() {
    // Brings a cell edit still in progress into the row, so the audit judges what the screen
    // shows.
    dw_1.acceptText();
    rt::ui::HourGlass busy;
    std::vector<AuditRule> rules;
    rt::db::Transaction& t = sqlca();
    std::string failure;
    auto cursor = t.open("SELECT gzlb, gzbds, gzsm FROM vorn_shgz WHERE zbtx = ? ORDER BY xh",
                         {Value(setup_.indicatorSet)});
    if (!cursor) {
        failure = t.SQLErrText;
    } else {
        std::vector<Value> row;
        int rc;
        // Fetching goes on while the code is 0. Afterwards a negative code is a failure and any
        // other the normal end of the rules.
        while ((rc = cursor->fetch(row)) == 0) {
            auto text = [&](int i) {
                return row[static_cast<std::size_t>(i)].isNull()
                           ? std::string()
                           : row[static_cast<std::size_t>(i)].toString();
            };
            rules.push_back({text(0), text(1), text(2)});
        }
        if (rc < 0) failure = cursor->errorText();
    }
    // A cursor that did not open counts as a failure even when the database gave no text. Rules
    // read before a failed fetch are not applied either, since a partial set could let the table
    // pass.
    if (!failure.empty() || !cursor) {
        // The rules could not be read: the audit fails and nothing is passed.
        for (CommandButton* b : {&cb_saveas, &cb_sb, &cb_print, &cb_save}) b->setEnabled(false);
        information("错误", "审核规则读取失败!\n" + failure);
        return;
    }
    const AuditReport report = auditTable(dw_1, rules);
    std::string text;
    for (const std::string& line : report.lines) text += line + "\r\n";
    // Written after a pass too, so the lines of an earlier failed audit do not remain in the file.
    rt::files::writeText(appFile("tjbbshjg.txt"), text, rt::files::Encoding::Gbk);
    if (report.failed) {
        rt::fn::openIfRegistered("w_show_shjg");
        if (setup_.auditSwitchesOutputs)
            for (CommandButton* b : {&cb_saveas, &cb_sb, &cb_print, &cb_save}) b->setEnabled(false);
        return;
    }
    // A pass offers saving whatever the setup says; only the upload and print buttons depend on
    // auditSwitchesOutputs.
    cb_save.setEnabled(true);
    if (setup_.auditSwitchesOutputs) {
        cb_sb.setEnabled(true);
        cb_print.setEnabled(true);
    }
    // The disabled button is the mark of a passed audit, which cb_sb_clicked reads. An edit or
    // another year with rows enables it again.
    cb_sh.setEnabled(false);
    information("", "审核通过! 符合全国科技成果年度统计要求。");
}

// ---- upload and help

void tjbb_window::cb_sb_clicked() {
    // An enabled audit button means that no pass is on record for these rows, so the audit runs
    // before the upload.
    if (cb_sh.enabled()) cb_sh_clicked();
    // With uploadNeedsSave set, a disabled cb_save ends the upload here. An audit that has just
    // passed enables that button.
    if (setup_.uploadNeedsSave && !cb_save.enabled()) return;
    // The upload window is handed the report window it works on.
    rt::fn::openIfRegistered("w_tjbb_sb", Value(setup_.className));
}

void tjbb_window::cb_help_clicked() { common::open_help(setup_.className); }

// ---- views, preview and zoom

bool tjbb_window::previewMode() const { return cb_preview.text() == "取消预览"; }

DataWindowControl& tjbb_window::chosenPrint() {
    if (rb_1.checked()) return dw_fm;
    if (rb_b1.checked()) return dw_pr1;
    return dw_pr2;
}

// Both views are emptied first, since rowsCopy adds to what is there. With a splitRow of 40, a
// table of 100 rows gives rows 1 to 40 to dw_pr1 and 41 to 100 to dw_pr2; one of 40 rows leaves
// dw_pr2 empty.
void tjbb_window::printRefresh() {
    dw_pr1.reset();
    dw_pr2.reset();
    const long n = dw_1.rowCount();
    const long split = setup_.splitRow;
    if (n > 0)
        dw_1.rowsCopy(1, std::min(n, split), rt::dw::Buffer::Primary, dw_pr1, 1, rt::dw::Buffer::Primary);
    if (n > split) dw_1.rowsCopy(split + 1, n, rt::dw::Buffer::Primary, dw_pr2, 1, rt::dw::Buffer::Primary);
    showCoverYear();
}

// The cover names the year of the tables printed with it.
void tjbb_window::showCoverYear() {
    // The year stored in the rows comes first, because the selection may already hold another one;
    // the selection serves only when the table is empty or its year is null.
    const Value rows = dw_1.rowCount() > 0 ? dw_1.getItemString(1, "year") : Value();
    const std::string year = rows.isNull() ? chosenYear() : rows.toString();
    dw_fm.setObjectText("nd", year.empty() ? "" : "（" + year + "年度）");
}

namespace {
// The zoom text as a percentage; nullopt when the preview would not take it.
void applyZoom(DataWindowControl& dw, const std::string& text) {
    if (!rt::str::isNumber(text)) return;
    const long long z = rt::str::integer(text);
    // A value outside 1 to 1000 leaves the zoom as it was: "150" is applied, "0" and "abc" are
    // not.
    if (z >= 1 && z <= 1000) dw.setPrintZoom(static_cast<int>(z));
}
}  // namespace

void tjbb_window::radio_clicked(DataWindowControl& own, bool pageButtons) {
    // Outside the preview the radio button only records the choice, which chosenPrint reads later.
    if (!previewMode()) return;
    dw_1.setVisible(false);
    for (DataWindowControl* d : {&dw_fm, &dw_pr1, &dw_pr2}) d->setVisible(d == &own);
    own.setPrintOrientation(1);
    own.setPrintPreview(true);
    applyZoom(own, sle_factor.text());
    if (pageButtons) {
        // A newly chosen table is taken to start at its first page, so going back is switched off
        // and going on is switched on; the cover leaves these buttons alone.
        cb_first.setEnabled(false);
        cb_next.setEnabled(true);
    }
}

void tjbb_window::cb_preview_clicked() {
    // Runs in both directions, so the views hold the present rows of dw_1 before one of them is
    // shown.
    printRefresh();
    if (cb_preview.text() == "打印预览") {
        for (DataWindowControl* d : {&dw_1, &dw_fm, &dw_pr1, &dw_pr2}) d->setVisible(false);
        DataWindowControl& shown = chosenPrint();
        shown.setVisible(true);
        shown.setPrintOrientation(1);
        shown.setPrintPreview(true);
        cb_preview.setText("取消预览");
    } else {
        cb_preview.setText("打印预览");
        dw_1.setVisible(true);
        for (DataWindowControl* d : {&dw_fm, &dw_pr1, &dw_pr2}) d->setVisible(false);
    }
}

void tjbb_window::sle_factor_modified() {
    printRefresh();
    applyZoom(chosenPrint(), sle_factor.text());
}

void tjbb_window::fitTitle(DataWindowControl& dw, int margin) {
    const int x = describedInt(dw, "qt_t.x");
    const int w = describedInt(dw, "qt_t.width");
    // Stretches the title to the right edge of the qt_t heading plus the margin: x 2000, width 300
    // and margin 15 give 2315. It is worked out again on each click because the user can move or
    // resize columns.
    dw.setObjectWidth("title", x + w + margin);
}

// ---- paging

void tjbb_window::page_clicked(CommandButton& button) {
    DataWindowControl* table = &dw_1;
    if (previewMode()) {
        // In the preview the buttons page through the view on display instead of dw_1, and the
        // other tables are hidden in case one was still showing.
        table = &chosenPrint();
        for (DataWindowControl* d : {&dw_1, &dw_fm, &dw_pr1, &dw_pr2}) d->setVisible(d == table);
    }
    common::page_clicked(*table, {cb_first, cb_prior, cb_next, cb_end}, button);
}

// ---- print

void tjbb_window::cb_print_clicked() {
    // Refilled at this point so that changes made in dw_1 since the last preview are printed.
    printRefresh();
    DataWindowControl& picked = chosenPrint();
    if (!choosePrintSettings(picked)) return;
    rt::ui::HourGlass busy;
    rt::print::printDataWindow(picked);
}

// ---- save-as

int tjbb_window::wf_saveas_bytype(const std::string& fileName, const std::string& typeName,
                                  const std::string& headings, rt::dw::DataWindow& dw) {
    const std::string type = rt::str::upper(typeName);
    static const std::pair<const char*, rt::dw::SaveAsType> types[] = {
        {"CSV!", rt::dw::SaveAsType::CSV},   {"DBASE3!", rt::dw::SaveAsType::DBase3},
        {"DIF!", rt::dw::SaveAsType::DIF},   {"EXCEL!", rt::dw::SaveAsType::Excel},
        {"TEXT!", rt::dw::SaveAsType::Text}, {"WKS!", rt::dw::SaveAsType::WKS},
    };
    // The names carry their exclamation mark and are compared in upper case, so "excel!" matches
    // and "EXCEL" does not.
    for (const auto& [name, saveType] : types) {
        if (type != name) continue;
        // The report windows write Excel sheets with their headings always.
        const bool withHeadings = rt::str::upper(headings) == "TRUE" || saveType == rt::dw::SaveAsType::Excel;
        return dw.saveAs(fileName, saveType, withHeadings);
    }
    // An unknown type gives 0, which cb_saveas_clicked reports as a wrong file type, apart from
    // the -1 of a failed write.
    return 0;
}

void tjbb_window::cb_saveas_clicked() {
    const rt::Message m = rt::ui::openModal("w_saveas");
    // answer points into m, so the message has to live until the save is done. A dialog closed
    // without a record gives null and ends the command quietly, as does the type "0".
    const auto* answer = std::any_cast<common::str_saveas>(&m.powerObjectParm);
    if (!answer || answer->file_type == "0") return;
    rt::ui::HourGlass busy;
    if (answer->file_name.empty()) {
        information("错误!", "文件子目录或文件名输入不正确!");
        return;
    }
    std::string fileName = answer->file_name;
    if (!rt::files::isAbsolute(fileName)) fileName = appFile(fileName);
    const Value year = dw_yy.getItemString(1, 1);
    // The export is read from the database into dw_3, so changes that exist only in dw_1 are not
    // in the file.
    dw_3.setTransObject(sqlca());
    dw_3.retrieve(year.isNull() ? std::string() : year.toString());
    const int rc = common::save_with_prompt(
        fileName, [&] { return wf_saveas_bytype(fileName, answer->file_type, answer->headings, dw_3); });
    if (rc == -1) {
        information("错误!", "文件子目录或文件名输入不正确!");
        return;
    }
    if (rc == 0) {
        information("错误!", "文件类型不正确!");
        return;
    }
    information("完成!", "另存完成!");
}

}  // namespace statistics
