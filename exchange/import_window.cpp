/*
 * Takes a report package from its unpacked members to the database, with the person deciding in
 * between what happens to records that are already stored. unpack() fills unpacked_,
 * loadMayStart() and loadSucceeded() bracket a load, and then the person either stops at
 * duplicates one by one (checkDuplicates), drops them from the loaded lists (cb_pcsc_clicked) or
 * replaces the stored ones (cb_tmfg_clicked). store() writes the result in one transaction. dw_1
 * holds the records and dw_2 to dw_5 their child rows, tied by item_4 and item_dqdm together, so a
 * record removed from dw_1 must leave the child lists too. The order of steps is kept by enabling
 * and disabling buttons and by the marks in st_drwjjb and st_sfcf.
 */
#include "exchange/import_window.h"

#include <set>

#include "maintenance/schema.h"
#include "runtime/app.h"
#include "runtime/functions.h"
#include "runtime/ini.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::Value;
using rt::ui::Buttons;
using rt::ui::Icon;

namespace exchange {

namespace {
const char* kInfo = "提示信息";
const char* kSystem = "系统提示信息";

// Null and blank both come out as "", so a caller that must tell them apart tests isNull() first.
std::string trimmed(const Value& v) { return v.isNull() ? "" : rt::str::trim(v.toString()); }

// The stored records that bear the names of the loaded ones: only those are looked up one by one.
StoredNames storedNamesOf(const rt::dw::DataWindow& dw, bool records = false) {
    std::vector<std::string> names;
    // Rows count from 1. Null names are left out, and the others are trimmed in the same way as
    // the names later passed to held().
    for (long i = 1; i <= dw.rowCount(); ++i)
        if (!dw.getItemString(i, "item_3").isNull()) names.push_back(trimmed(dw.getItemString(i, "item_3")));
    return StoredNames(names, records);
}
}  // namespace

// The handlers capture `this`, so they hold only while the window stays at its address.
ImportWindow::ImportWindow(const std::string& className)
    : DefinedWindow(className),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      dw_3(bind<rt::ui::DataWindowControl>("dw_3")),
      dw_4(bind<rt::ui::DataWindowControl>("dw_4")),
      dw_5(bind<rt::ui::DataWindowControl>("dw_5")),
      dw_cgmpc(bind<rt::ui::DataWindowControl>("dw_cgmpc")),
      dw_cgmpc1(bind<rt::ui::DataWindowControl>("dw_cgmpc1")),
      dw_cgmpc3(bind<rt::ui::DataWindowControl>("dw_cgmpc3")),
      dw_sort(bind<rt::ui::DataWindowControl>("dw_sort")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_dr(bind<rt::ui::CommandButton>("cb_dr")),
      cb_pc(bind<rt::ui::CommandButton>("cb_pc")),
      cb_pcsc(bind<rt::ui::CommandButton>("cb_pcsc")),
      cb_tmfg(bind<rt::ui::CommandButton>("cb_tmfg")),
      cb_del(bind<rt::ui::CommandButton>("cb_del")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      cb_help(bind<rt::ui::CommandButton>("cb_help")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      sle_3(bind<rt::ui::SingleLineEdit>("sle_3")),
      sle_4(bind<rt::ui::SingleLineEdit>("sle_4")),
      sle_ss(bind<rt::ui::SingleLineEdit>("sle_ss")),
      st_currpath(bind<rt::ui::StaticText>("st_currpath")),
      st_drwjjb(bind<rt::ui::StaticText>("st_drwjjb")),
      st_dr(bind<rt::ui::StaticText>("st_dr")),
      st_save(bind<rt::ui::StaticText>("st_save")),
      st_del1(bind<rt::ui::StaticText>("st_del1")),
      st_del2(bind<rt::ui::StaticText>("st_del2")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      st_cc(bind<rt::ui::StaticText>("st_cc")),
      st_ss(bind<rt::ui::StaticText>("st_ss")),
      st_sfcf(bind<rt::ui::StaticText>("st_sfcf")),
      st_jgdm_(bind<rt::ui::StaticText>("st_jgdm")),
      st_wcdw_(bind<rt::ui::StaticText>("st_wcdw")),
      rb_xs(bind<rt::ui::RadioButton>("rb_xs")),
      rb_xd(bind<rt::ui::RadioButton>("rb_xd")),
      rb_dw(bind<rt::ui::RadioButton>("rb_dw")),
      rb_jg(bind<rt::ui::RadioButton>("rb_jg")),
      ddlb_pccol(bind<rt::ui::DropDownListBox>("ddlb_pccol")) {
    cb_pcsc.clicked = [this] { cb_pcsc_clicked(); };
    cb_tmfg.clicked = [this] { cb_tmfg_clicked(); };
    cb_del.clicked = [this] { cb_del_clicked(); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_3.clicked = [this] { cb_3_clicked(); };
    // f_help is looked up at each click; where it is not registered the button does nothing.
    cb_help.clicked = [this] {
        if (auto help = rt::fn::function<void(const std::string&)>("f_help")) help(this->className());
    };
    cb_2.clicked = [this] {
        rt::ui::HourGlass hourglass;
        closeWindow();
    };
    // A finished check disables cb_pc. A change of the rule or of the search column makes a new
    // check meaningful, so it is enabled again.
    rb_xs.clicked = [this] { reenableCheck(); };
    rb_xd.clicked = [this] { reenableCheck(); };
    ddlb_pccol.selectionchanged = [this](int) { reenableCheck(); };

    // The current-record line follows the row the person is on.
    auto current = [this](long row) {
        // Row 0 stands for no current record: the line shows 0 and nothing is scrolled.
        if (row > 0) dw_1.scrollToRow(row);
        sle_4.setText("当前记录: " + std::to_string(row));
    };
    dw_1.clicked = [current](long row, const std::string&) {
        current(row);
        return 0;
    };
    dw_1.itemfocuschanged = [current](long row, const std::string&) { current(row); };
    // A list emptied (its records removed) has no current record.
    dw_1.rowfocuschanged = [current](long row) {
        if (row < 1) current(0);
    };
    // The progress line names the table being written and counts the rows retrieved.
    auto progressLine = [this](rt::dw::DataWindow& dw, const std::string& caption) {
        // The caption is captured by value because the handler runs long after this constructor's
        // arguments are gone.
        dw.updateStart = [this, caption] {
            sle_3.show();
            sle_3.setText("");
            sle_3.setText(caption);
            return 0;
        };
        dw.updateEnd = [this](long, long, long) { sle_3.hide(); };
    };
    dw_1.retrieveStart = [this] {
        sle_3.show();
        sle_3.setText("");
        return 0;
    };
    dw_1.retrieveRow = [this](long) {
        sle_3.setText("正在调入数据...... " + std::to_string(dw_1.rowCount()));
        return 0;
    };
    dw_1.retrieveEnd = [this](long) {
        sle_3.hide();
        sle_3.setText("");
    };
    progressLine(dw_1, "正在存储科技成果主表数据         ");
    progressLine(dw_2, "正在存储成果完成单位数据");
    progressLine(dw_3, "正在存储成果完成人数据");
    progressLine(dw_4, "正在存储鉴定委员会人员数据");
}

void ImportWindow::open() {
    // The lists use the same connection on which store() begins its transaction; on another one
    // their writes would not be undone by its rollback.
    for (auto* dw : loadLists()) dw->setTransObject(rt::app().sqlca);
    for (auto* dw : {&dw_cgmpc, &dw_cgmpc1, &dw_cgmpc3}) dw->setTransObject(rt::app().sqlca);
    // The search columns, in column order: caption, 56 blanks, "/", name.
    const int n = dw_sort.columnCount();
    // Going from the last column to the first and inserting each at position 1 gives column order:
    // for a, b, c the inserts are c, b, a and the list reads a, b, c.
    for (int i = n; i >= 1; --i) {
        const auto& c = dw_sort.definition().columns[i - 1];
        // cb_3_clicked cuts the entry at its first "/", so a column's tag must hold none of its
        // own.
        ddlb_pccol.insertItem(c.tag + std::string(56, ' ') + "/" + c.name, 1);
    }
    // The achievement name is the column searched first; the text is none of the items.
    ddlb_pccol.setText("成果名称" + std::string(40, ' ') + "/item_3");
}

std::vector<rt::dw::DataWindow*> ImportWindow::loadLists() { return {&dw_1, &dw_2, &dw_3, &dw_4, &dw_5}; }

// The lists whose rows belong to a record of dw_1; what removes a record runs its key through
// these as well.
std::vector<rt::dw::DataWindow*> ImportWindow::childLists() { return {&dw_2, &dw_3, &dw_4, &dw_5}; }

void ImportWindow::reenableCheck() {
    if (dw_1.rowCount() > 0) cb_pc.setEnabled(true);
}

// The former members are dropped before the work starts, so after a failure unpacked_ is null and
// loadMayStart() refuses the load. The reason is left in `reason`.
bool ImportWindow::unpack(const std::vector<std::string>& members, std::string& reason) {
    unpacked_.reset();
    rt::ui::HourGlass hourglass;
    // A large member shows how far it has come.
    long long shownAt = -1;
    std::string shownMember;
    auto progress = [&](const std::string& member, long long done, long long size) {
        // With a known size a step is one percent: 12,500,000 of 50,000,000 bytes is step 25. With
        // no size it is 4 MB: at 9 MB the step is 2, so the line changes at 4, 8 and 12 MB.
        const long long step = size > 0 ? done * 100 / size : done / (4 << 20);
        // Calls within the same step return before any drawing, which would slow the unpacking.
        // The member is compared too, since a new one can start at the step where the last one
        // stood.
        if (step == shownAt && member == shownMember) return;
        shownAt = step;
        shownMember = member;
        sle_3.show();
        sle_3.setText("正在解压 " + member + " ...... " +
                      (size > 0 ? std::to_string(step) + "%" : std::to_string(done >> 20) + " MB"));
        rt::ui::yield();
    };
    unpacked_ = unpackMembers(sle_1.text(), members, reason, progress);
    sle_3.hide();
    sle_3.setText("");
    return unpacked_ != nullptr;
}

// Asks for both the "S" mark and the unpacked members; loadSucceeded() clears both. A true answer
// has already changed the window: st_dr is hidden again by loadSucceeded(), while cb_1 is enabled
// by store() or when cb_del_clicked() leaves no record.
bool ImportWindow::loadMayStart() {
    if (rt::str::trim(sle_1.text()).empty()) {
        rt::ui::messageBox(kInfo, "请先选择导入文件", Icon::Exclamation);
        return false;
    }
    if (st_drwjjb.text() != "S" || !unpacked_) {
        rt::ui::messageBox(kInfo, "文件未被成功解包，不能进行导入操作", Icon::Exclamation);
        return false;
    }
    cb_1.setEnabled(false);
    st_dr.show();
    return true;
}

void ImportWindow::loadSucceeded(const std::function<void()>& marks) {
    // The notice goes with the load: it stands over no answer.
    st_dr.hide();
    rt::ui::messageBox(kInfo, "数据导入成功!请排重后，再进行存储!!!", Icon::Exclamation);
    cb_dr.setEnabled(false);
    // cb_save is not among them: it is enabled by a duplicate check that ran to its end.
    for (auto* b : {&cb_del, &cb_pc, &cb_pcsc, &cb_tmfg}) b->setEnabled(true);
    for (auto* b : extraButtons()) b->setEnabled(true);
    // The caller's marks run after the buttons are enabled, so what they set stands over these
    // defaults.
    marks();
    sle_2.setText(kindCountLine(dw_1));
    dw_1.setFocus();
    dw_1.setRow(1);
    dw_1.setColumn("item_3");
    // The members are gone once loaded: a second load needs the package unpacked again.
    unpacked_.reset();
    st_drwjjb.setText("");
}

// The form for a single record: its key pair becomes a set of one, and the other overload does the
// work.
void ImportWindow::wf_delete_duplicates(rt::dw::DataWindow& adw, const Value& as_item4,
                                        const Value& as_dqdm) {
    RecordKeys keys;
    keys.add(as_item4, as_dqdm);
    wf_delete_duplicates(adw, keys);
}

// Takes out of one child list the rows whose key is in `keys`, in a single call for the whole set,
// and shows the progress reported by deleteKeyRows.
void ImportWindow::wf_delete_duplicates(rt::dw::DataWindow& adw, const RecordKeys& keys) {
    st_del1.show();
    st_del2.show();
    deleteKeyRows(adw, keys, [this](long i) {
        st_del2.setText(std::to_string(i));
        rt::ui::yield();
    });
    st_del1.hide();
    st_del2.hide();
}

// Stops at the first loaded record that has a stored namesake and leaves it to the person to
// rename or delete it; the next run starts again from row 1. Only a pass that meets none enables
// cb_save. With byUnit the name and the unit must both match, otherwise the name alone.
void ImportWindow::checkDuplicates(bool byUnit) {
    // A name being typed counts: the person edits the name the last run stopped at.
    if (dw_1.acceptText() != 1) return;
    // The mark returns to "N" at the end of a pass without a match, so it is still "Y" after a
    // stop at a namesake.
    st_sfcf.setText("Y");
    st_cc.show();
    st_3.show();
    rt::ui::setPointer(rt::ui::Pointer::HourGlass);
    dw_1.setSort("item_3 A");
    dw_1.sort();
    rt::ui::close("w_vorn_pc1");
    // Built after acceptText(), so that a name just typed is among those looked up.
    const StoredNames stored = storedNamesOf(dw_1);
    for (long i = 1; i <= dw_1.rowCount(); ++i) {
        st_3.setText(std::to_string(i));
        rt::ui::yield();  // the count moves and the windows are drawn
        const std::string name = trimmed(dw_1.getItemString(i, "item_3"));
        const std::string unit = trimmed(dw_1.getItemString(i, "item_9"));
        // The trimmed name is written back and is therefore what gets stored. A null name is left
        // null, as trimmed() would turn it into an empty text.
        if (!dw_1.getItemString(i, "item_3").isNull()) dw_1.setItem(i, "item_3", Value(name));
        // A record without a name, or without a unit when units are compared, has nothing to match
        // on and passes as no duplicate.
        if (dw_1.getItemString(i, "item_3").isNull() || (byUnit && dw_1.getItemString(i, "item_9").isNull()))
            continue;
        // held() comes first and spares the query for names that are not stored; a stop needs rows
        // from dw_cgmpc as well. A null unit is passed when only the name counts.
        if ((byUnit ? stored.held(name, unit) : stored.held(name)) &&
            dw_cgmpc.retrieve(name, byUnit ? Value(unit) : Value()) > 0) {
            // The namesakes open first (a bare name lists every stored record of the name); the
            // import then takes the keyboard back, in the loaded record's name.
            if (byUnit)
                rt::ui::openWithParm("w_vorn_pc1", Value(name + ";" + unit));
            else
                rt::ui::openWithParmObject("w_vorn_pc1", std::any(name));
            st_cc.hide();
            st_3.hide();
            rt::ui::setPointer(rt::ui::Pointer::Arrow);
            dw_1.scrollToRow(i);
            rt::ui::open(className());
            dw_1.setFocus();
            dw_1.setColumn("item_3");
            cb_del.setEnabled(true);
            return;
        }
    }
    st_cc.hide();
    st_3.hide();
    rt::ui::setPointer(rt::ui::Pointer::Arrow);
    st_sfcf.setText("N");
    cb_pc.setEnabled(false);
    cb_save.setEnabled(true);
    rt::ui::messageBox(kInfo, "请进行存储!!!", Icon::Exclamation);
}

// Removes the loaded records whose name and unit are both stored already. It first marks them all
// and then deletes, so a failed read can still leave the lists as they were.
void ImportWindow::cb_pcsc_clicked() {
    st_sfcf.setText("Y");
    st_cc.show();
    st_3.show();
    {
        rt::ui::HourGlass hourglass;
        dw_1.setSort("item_3 A");
        dw_1.sort();
        // The duplicates are found in one pass over the records, then leave the records and
        // every child list in one pass each.
        const long n = dw_1.rowCount();
        // One mark per row, row i at index i - 1. Deleting inside the loop would shift the rows:
        // with rows 2 and 3 both duplicates, removing row 2 moves the other to 2 while the loop
        // goes on to 3.
        std::vector<char> duplicate(static_cast<size_t>(n), 0);
        RecordKeys gone;
        const StoredNames stored = storedNamesOf(dw_1);
        bool unread = false;
        for (long i = 1; i <= n && !unread; ++i) {
            st_3.setText(std::to_string(i));
            rt::ui::yield();
            const Value name = dw_1.getItemString(i, "item_3"), unit = dw_1.getItemString(i, "item_9");
            // A record with a null name or unit is never taken for a duplicate and stays.
            if (name.isNull() || unit.isNull() || !stored.held(trimmed(name), trimmed(unit))) continue;
            // When the names were read in bulk, the match from held() is final. Otherwise the
            // candidate is looked up by itself: no result at all means the read failed and ends
            // the loop, while an empty result means there is no copy.
            bool held = stored.read();
            if (!held) {
                const StoredRecords copies = storedCopies(name, unit);
                unread = !copies;
                held = copies && !copies->empty();
            }
            if (held) {
                duplicate[static_cast<size_t>(i - 1)] = 1;
                // The key is noted while the row still exists; the child rows can be found by
                // nothing else once it is gone.
                gone.add(dw_1.getItemString(i, "item_4"), dw_1.getItemString(i, "item_dqdm"));
            }
        }
        // Nothing leaves the edit area on what was not read.
        if (unread) {
            st_cc.hide();
            st_3.hide();
            st_sfcf.setText("N");
            return rt::ui::readFailed(rt::app().sqlca.SQLErrText, "没有排重，编辑区未改动。");
        }
        // The child lists are gone through only if a record really left.
        if (dw_1.deleteRows([&](long i) { return duplicate[static_cast<size_t>(i - 1)] != 0; }, true) > 0) {
            sle_2.setText("编辑区记录数: " + std::to_string(dw_1.rowCount()));
            for (auto* dw : childLists()) wf_delete_duplicates(*dw, gone);
        }
    }
    st_cc.hide();
    st_3.hide();
    st_sfcf.setText("N");
    cb_pc.setEnabled(false);
    cb_save.setEnabled(true);
    rt::ui::messageBox(kInfo, "请进行存储!!!", Icon::Exclamation);
}

// Replaces instead of checking: store(true) deletes the stored namesakes in its own transaction.
// cb_save is enabled before the call because store() disables it when it is done.
void ImportWindow::cb_tmfg_clicked() {
    st_sfcf.setText("Y");
    dw_1.setSort("item_3 A");
    dw_1.sort();
    st_sfcf.setText("N");
    cb_pc.setEnabled(false);
    cb_save.setEnabled(true);
    store(true);
}

void ImportWindow::cb_del_clicked() {
    rt::ui::HourGlass hourglass;
    const long row = dw_1.getRow();
    // Everything needed later is read now, since after the row is discarded the same row number
    // belongs to another record or to none.
    const std::string name = trimmed(dw_1.getItemString(row, "item_3"));
    const Value key4 = rt::str::trim(dw_1.getItemString(row, "item_4"));
    const Value sjdc = dw_1.getItemString(row, "item_sjdc");
    const Value dqdm = dw_1.getItemString(row, "item_dqdm");
    rt::ui::close("w_vorn_pc1");
    if (row > 0 && rt::ui::messageBox(kInfo, "是否真的删除成果 '" + name + "' 吗？", Icon::Question,
                                      Buttons::OkCancel, 2) == 1) {
        // A record with "1" in item_sjdc is kept; null counts as not set and lets the record go.
        if (!sjdc.isNull() && sjdc.toString() == "1") {
            rt::ui::messageBox(kInfo, "该记录已上报，不能删除！", Icon::Exclamation);
        } else {
            dw_1.rowsDiscard(row, row, rt::dw::Buffer::Primary);
            sle_2.setText("编辑区记录数: " + std::to_string(dw_1.rowCount()));
            for (auto* dw : childLists()) wf_delete_duplicates(*dw, key4, dqdm);
        }
    }
    // With no record left, only picking a new package makes sense, so cb_1 is enabled and the rest
    // disabled. Otherwise cb_save stays as it was and the check may be run again.
    if (dw_1.getRow() < 1) {
        cb_del.setEnabled(false);
        cb_pc.setEnabled(false);
        cb_pcsc.setEnabled(false);
        cb_1.setEnabled(true);
        cb_save.setEnabled(false);
    } else {
        cb_del.setEnabled(true);
        cb_pc.setEnabled(true);
    }
}

// Runs begin, the optional deletion of stored namesakes, storePackage() and commit as one chain:
// each step runs only while `ok` holds, and a failure puts its text in `reason` and ends in the
// rollback. So the old records disappear only if the new ones are committed.
void ImportWindow::store(bool replace) {
    auto& sqlca = rt::app().sqlca;
    st_save.show();
    sle_3.show();
    std::string reason;
    long stored = 0;
    StoreOutcome outcome;
    bool ok;
    {
        rt::ui::HourGlass hourglass;
        // No click reaches the window while it stores.
        setEnabled(false);
        ok = sqlca.begin() == 0;
        if (!ok) reason = sqlca.SQLErrText;
        if (ok && replace) {
            // The stored namesakes go in the same unit of work as the store: read at once, met
            // record by record, deleted together.
            st_cc.show();
            st_3.show();
            // Within this block the name hides the outer `stored`, which counts the records
            // written. The read must come before storePackage(), or the package's own new records
            // would count as namesakes.
            const StoredNames stored = storedNamesOf(dw_1, true);
            // There is no lookup one by one here as in cb_pcsc_clicked(): a namesake that was not
            // seen would stay beside its replacement, so the store fails instead.
            if (!stored.read()) {
                ok = false;
                reason = rt::ui::readFailureText(sqlca.SQLErrText);
            }
            std::vector<StoredRecord> gone;
            for (long i = 1; ok && i <= dw_1.rowCount(); ++i) {
                st_3.setText(std::to_string(i));
                rt::ui::yield();  // the count moves and the windows are drawn
                for (StoredRecord& r : namesakes(stored, i)) gone.push_back(std::move(r));
            }
            // The deletion waits until the loop has met all records, and is skipped if the names
            // could not be read.
            if (ok) ok = deleteStoredRecords(gone, reason);
            st_cc.hide();
            st_3.hide();
        }
        if (ok) {
            ImportLists lists = importLists();
            StoreSettings settings = storeSettings();
            long shown = 0;
            // `shown` is captured by reference, which holds because storePackage() returns within
            // this block. The window is redrawn at calls 200, 400 and so on.
            settings.progress = [this, &shown](const std::string& t) {
                sle_3.setText("");
                sle_3.setText(t);
                // The window is drawn again now and then during a long store.
                if (++shown % 200 == 0) rt::ui::yield();
            };
            // With no hook set, settings.record stays as storeSettings() made it.
            if (const auto& hook = storeHook()) settings.record = hook;
            ok = storePackage(lists, settings, outcome);
            reason = outcome.reason;
            stored = outcome.records;
        }
        // A commit that fails counts as a failed store, and its text replaces the reason taken
        // from the outcome.
        if (ok && sqlca.commit() != 0) {
            ok = false;
            reason = sqlca.SQLErrText;
        }
        if (!ok) sqlca.rollback();
        // The rows are marked as saved only after the commit. Done earlier, a failed commit would
        // leave rows that look stored while the database does not have them.
        if (ok)
            for (rt::dw::DataWindow* dw : outcome.written) dw->resetUpdate();
        setEnabled(true);
    }
    sle_3.hide();
    st_save.hide();
    // These buttons work on lists that are spent after either outcome, so both paths disable them.
    std::vector<rt::ui::CommandButton*> after = {&cb_del, &cb_save, &cb_pcsc, &cb_tmfg};
    for (auto* b : extraButtons()) after.push_back(b);
    if (!ok) {
        // The lists no longer hold the package as it came: it is picked and loaded again.
        for (auto* dw : loadLists()) dw->reset();
        sle_2.setText("");
        for (auto* b : {&cb_dr, &cb_pc}) b->setEnabled(false);
        for (auto* b : after) b->setEnabled(false);
        cb_1.setEnabled(true);
        rt::ui::messageBox(kInfo, "数据导入失败!\n" + reason, Icon::Exclamation);
        return;
    }
    // dw_1 keeps its rows, so the person can see the records as they were stored; the child lists
    // are emptied.
    for (auto* dw : loadLists())
        if (dw != &dw_1) dw->reset();
    for (auto* b : after) b->setEnabled(false);
    cb_1.setEnabled(true);
    sle_2.setText("已存储：" + std::to_string(stored) + " 条成果");
    // The stored records ask for their numbers' counters to be counted again.
    if (std::string why; !rt::ini::setProfileString(rt::profileFile(), "sjdr", "lauto", "1", &why))
        rt::ui::messageBox(
            kInfo,
            "成果已存储，但登记号计数的重新计算没有登记！\n" + rt::profileFile() + " 无法写入。\n" + why,
            Icon::Exclamation);
    rt::fn::openIfRegistered("w_jsxh_prompt");
    dw_1.setFocus();
    dw_1.setColumn("item_sjdr");
}

// Searches in two steps: the keys of the matching records are collected from vorn, then the result
// window is opened and its rows are cut down to those keys.
void ImportWindow::cb_3_clicked() {
    if (sle_ss.text().empty()) {
        rt::ui::messageBox(kSystem, "请输入搜索内容");
        return;
    }
    st_sfcf.setText("Y");
    st_ss.show();
    rt::ui::HourGlass hourglass;
    const std::string text = ddlb_pccol.text();
    // The part after the slash is the column name: the entry preset in open() yields "item_3". A
    // text without a slash is taken whole.
    const auto slash = text.find('/');
    const std::string column = rt::str::trim(slash == std::string::npos ? text : text.substr(slash + 1));
    rt::ui::close("w_vorn_pc");
    // Only a column of the record table names the column; the typed text is bound.
    std::set<std::string> hits;
    const auto* vorn = maintenance::findTable("vorn");
    // The column name becomes part of the SQL text, where it cannot be bound, so it is taken from
    // the table's schema. An unknown name runs no query and ends in the message that nothing was
    // found.
    if (vorn && vorn->column(column)) {
        auto cur = rt::app().sqlca.open(
            "SELECT item_4, item_dqdm FROM vorn WHERE " + vorn->column(column)->name + " LIKE ?",
            {Value("%" + rt::str::trim(sle_ss.text()) + "%")});
        std::vector<Value> row;
        // A cursor that did not open counts as an error. The loop ends at the first code other
        // than kOk, and only kError is treated as a failure; the other way out is the end of the
        // rows.
        int rc = cur ? rt::db::kOk : rt::db::kError;
        while (rc == rt::db::kOk && (rc = cur->fetch(row)) == rt::db::kOk)
            hits.insert(trimmed(row[0]) + '\x1f' + trimmed(row[1]));
        // A search that could not be read finds nothing it can show.
        if (rc == rt::db::kError) {
            st_ss.hide();
            return rt::ui::readFailed(cur.errorText());
        }
    }
    st_ss.hide();
    if (hits.empty()) {
        rt::ui::messageBox(kSystem, "没有满足条件的成果");
        return;
    }
    rt::ui::Window* w = rt::fn::openIfRegistered("w_vorn_pc");
    // If the window is not registered or has no such list, the search ends here without a message.
    auto* list = w ? dynamic_cast<rt::dw::DataWindow*>(w->findControl("dw_1")) : nullptr;
    if (!list) return;
    // The result window lists the records found.
    long i = 1;
    // i moves on only past a row that is kept. When row 2 of 3 is discarded, the former row 3
    // becomes row 2 and must be tested at the same number.
    while (i <= list->rowCount()) {
        // The key is built exactly as when the hits were collected. The separator keeps pairs
        // apart that would otherwise run together: "1" with "23" and "12" with "3" would both read
        // "123".
        if (hits.count(trimmed(list->getItemString(i, "item_4")) + '\x1f' +
                       trimmed(list->getItemString(i, "item_dqdm"))))
            ++i;
        else
            list->rowsDiscard(i, i, rt::dw::Buffer::Primary);
    }
}

// One hook for the whole program, shared by all import windows and created at the first call. The
// reference lets a caller assign or clear it, and it stays set from one store to the next.
std::function<void(long)>& ImportWindow::storeHook() {
    static std::function<void(long)> hook;
    return hook;
}

}  // namespace exchange
