/*
 * Runs the export window's two pages. The first lists records not yet exported, lets them be
 * marked, writes them as a report package and, with rb_1 checked, logs them as a batch; the second
 * writes records of an earlier batch again without logging. FirstPage and BatchPage handle the
 * lists, two FolderList objects the target folders, and a PackageWriter the files. In the logged
 * export the database transaction encloses the placing of the package, so a failure on either side
 * undoes both.
 */
#include "exchange/w_sjdc.h"

#include "exchange/export_batch.h"
#include "exchange/export_odbc.h"
#include "exchange/export_package.h"
#include "exchange/export_sort.h"
#include "maintenance/f_open_title.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Buttons;
using rt::ui::Icon;

namespace exchange {

namespace {

const char* kInfo = "系统提示信息";
const char* kWaiting = "工作区未导出科技成果条数: ";

// Turns null into "", so that the comparisons and keys below need no null test of their own.
std::string text(const rt::Value& v) { return v.isNull() ? "" : v.toString(); }

// A view's retrievals shown in `label`: shown at the start (emptied first with `emptyFirst`), the
// prefix and the rows so far at each row, emptied and hidden at the end.
void showRetrievalProgress(rt::ui::DataWindowControl& dw, rt::ui::StaticText& label, std::string prefix,
                           bool emptyFirst) {
    // The handlers stay on dw after this function returns; label therefore has to be a control
    // that lives as long as dw does. With emptyFirst false the label keeps its present text until
    // the first row arrives.
    dw.retrieveStart = [&label, emptyFirst] {
        if (emptyFirst) label.setText("");
        label.show();
        return 0;
    };
    // The prefix is moved into the handler because the parameter is gone once the function
    // returns. The number shown is dw's own row count, not the argument of the event.
    dw.retrieveRow = [&dw, &label, prefix = std::move(prefix)](long) {
        label.setText(prefix + std::to_string(dw.rowCount()));
        return 0;
    };
    // Emptied before hiding, so the last count does not flash up when the label is next shown.
    dw.retrieveEnd = [&label](long) {
        label.setText("");
        label.hide();
    };
}

}  // namespace

w_sjdc::w_sjdc()
    : DefinedWindow("w_sjdc"),
      dw_sort(bind<rt::ui::DataWindowControl>("dw_sort")),
      cb_4(bind<rt::ui::CommandButton>("cb_4")),
      tab_1(bind<rt::ui::Tab>("tab_1")),
      sle_5(bind<rt::ui::SingleLineEdit>("sle_5")),
      tabpage_1(bind<rt::ui::TabPage>("tabpage_1")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      dw_sm(bind<rt::ui::DataWindowControl>("dw_sm")),
      st_7(bind<rt::ui::StaticText>("st_7")),
      st_status(bind<rt::ui::StaticText>("st_status")),
      rb_3(bind<rt::ui::RadioButton>("rb_3")),
      rb_4(bind<rt::ui::RadioButton>("rb_4")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      st_4(bind<rt::ui::StaticText>("st_4")),
      ddlb_year(bind<rt::ui::DropDownListBox>("ddlb_year")),
      rb_5(bind<rt::ui::RadioButton>("rb_5")),
      rb_6(bind<rt::ui::RadioButton>("rb_6")),
      rb_1(bind<rt::ui::RadioButton>("rb_1")),
      rb_2(bind<rt::ui::RadioButton>("rb_2")),
      rb_asc(bind<rt::ui::RadioButton>("rb_asc")),
      rb_desc(bind<rt::ui::RadioButton>("rb_desc")),
      ddlb_sortcol(bind<rt::ui::DropDownListBox>("ddlb_sortcol")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      lb_file(bind<rt::ui::ListBox>("lb_file")),
      cb_dc(bind<rt::ui::CommandButton>("cb_dc")),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      tabpage_2(bind<rt::ui::TabPage>("tabpage_2")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      ddlb_1(bind<rt::ui::DropDownListBox>("ddlb_1")),
      ddlb_2(bind<rt::ui::DropDownListBox>("ddlb_2")),
      lb_pc(bind<rt::ui::ListBox>("lb_pc")),
      lb_3(bind<rt::ui::ListBox>("lb_3")),
      sle_pc(bind<rt::ui::SingleLineEdit>("sle_pc")),
      p_1(bind<rt::ui::Picture>("p_1")),
      rb_7(bind<rt::ui::RadioButton>("rb_7")),
      st_status_1(bind<rt::ui::StaticText>("st_status_1")),
      st_9(bind<rt::ui::StaticText>("st_9")),
      dw_5_1(bind<rt::ui::DataWindowControl>("dw_5_1")),
      dw_4_1(bind<rt::ui::DataWindowControl>("dw_4_1")),
      dw_3_1(bind<rt::ui::DataWindowControl>("dw_3_1")),
      rb_asc_1(bind<rt::ui::RadioButton>("rb_asc_1")),
      rb_desc_1(bind<rt::ui::RadioButton>("rb_desc_1")),
      ddlb_sortcol_1(bind<rt::ui::DropDownListBox>("ddlb_sortcol_1")),
      sle_1_1(bind<rt::ui::SingleLineEdit>("sle_1_1")),
      lb_file_1(bind<rt::ui::ListBox>("lb_file_1")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      cb_exit2(bind<rt::ui::CommandButton>("cb_exit2")) {
    maintenance::FolderList::Options o1;
    // Both folder lists get a pointer to the same driveRoot_, so the two pages share one drive
    // root.
    o1.sharedRoot = &driveRoot_;
    o1.testList = &lb_file;
    o1.testTitle = kInfo;
    folders1_ = std::make_unique<maintenance::FolderList>(*this, o1);
    maintenance::FolderList::Options o2;
    // The suffix matches the second page's control names, such as lb_file_1 and sle_1_1, where the
    // first page has lb_file and sle_1.
    o2.suffix = "_1";
    o2.sharedRoot = &driveRoot_;
    o2.testList = &lb_file_1;
    // Only the second page's list gets this hook, which shows a notice about folder names on older
    // systems.
    o2.beforeFolderList = [] {
        rt::ui::messageBox(kInfo,
                           "如果操作系统是windows98或更低版本的系统，文件目录最好不能有中文、空格、下划线等");
    };
    folders2_ = std::make_unique<maintenance::FolderList>(*this, o2);

    // Filled before the names below, which pass it on to the batch page together with the head of
    // the log's SELECT.
    logLayout_ = logLayout(recordsLog());
    BatchPageNames names;
    names.layout = logLayout_;
    names.selectHead = logSelectHead(recordsLog());
    batches_ = std::make_unique<BatchPage>(
        BatchPageControls{ddlb_1, ddlb_2, lb_pc, lb_3, sle_pc, p_1, dw_2, rb_7, sle_5, st_status_1}, names);

    tab_1.selectionchanged = [this](int, int) { tab_1_selectionchanged(); };
    cb_4.clicked = [this] { cb_4_clicked(); };
    first_ =
        std::make_unique<FirstPage>(FirstPageControls{dw_1, rb_4, st_3, ddlb_year, st_4, st_7, cb_dc, sle_5},
                                    FirstPageNames{"d_o_vorn", "d_o_vorn_year", "d_vorn_year"});
    rb_3.clicked = [this] { rb_3_clicked(); };
    rb_5.clicked = [this] { first_->clearMarks(); };
    rb_6.clicked = [this] { rb_6_clicked(); };
    // This call and the one for the second page are given the same sortDirection_, so the pages
    // share one direction, while each sorts its own list.
    attachSort(
        rb_asc, rb_desc, ddlb_sortcol, sortDirection_,
        [this](const std::string& e, const std::string& d) { wf_sort_column(e, d); }, true);
    cb_dc.clicked = [this] { cb_dc_clicked(); };
    cb_exit.clicked = [this] {
        rt::ui::HourGlass h;
        closeWindow();
    };
    attachSort(
        rb_asc_1, rb_desc_1, ddlb_sortcol_1, sortDirection_,
        [this](const std::string& e, const std::string& d) { wf_sort_column_1(e, d); }, false);
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_exit2.clicked = [this] {
        rt::ui::HourGlass h;
        closeWindow();
    };

    // The three detail retrievals below share the label st_9, each with its own prefix; the count
    // of classified records has st_7 to itself.
    showRetrievalProgress(dw_sm, st_7, "正在统计涉密成果数: ", false);
    showRetrievalProgress(dw_5_1, st_9, "正在导出鉴定委员会人员数据: ", false);
    showRetrievalProgress(dw_4_1, st_9, "正在导出成果完成人数据: ", true);
    showRetrievalProgress(dw_3_1, st_9, "正在导出成果完成单位数据: ", true);
}

void w_sjdc::open() {
    auto& sqlca = rt::app().sqlca;
    folders1_->cb_2.setEnabled(false);
    // The page for repeated exports is shown only at level "1". A null level becomes "" through
    // text() and hides it.
    tab_1.setPageVisible(2, text(rt::app().registeredLevel) == "1");
    folders2_->cb_2.setEnabled(false);
    fillSortColumns(ddlb_sortcol, dw_sort);
    // The batch page fills its own sort list, whereas ddlb_sortcol was filled from dw_sort just
    // above.
    batches_->open(ddlb_sortcol_1);
    first_->open();
    // dw_sm is retrieved later by rb_3 and needs its transaction object set by then.
    dw_sm.setTransObject(sqlca);
}

void w_sjdc::wf_sort_column(const std::string& item, const std::string& direction) {
    sortByEntry(dw_1, item, direction);
}

void w_sjdc::wf_sort_column_1(const std::string& item, const std::string& direction) {
    sortByEntry(dw_2, item, direction);
}

void w_sjdc::wf_register_data_source(const std::string& database) {
    registerDataSource(database, defaultDataSourceFiles());
}

void w_sjdc::cb_4_clicked() { maintenance::showHelp("w_sjdc"); }

void w_sjdc::tab_1_selectionchanged() {
    // The count is taken afresh from dw_1 on each return to the first page, since sle_5 is also
    // handed to the batch page.
    if (tab_1.selectedTab() == 1) first_->setCount(kWaiting, dw_1.rowCount());
    if (tab_1.selectedTab() == 2) batches_->pageShown();
}

void w_sjdc::rb_3_clicked() {
    const long n = first_->listAll();
    // An empty or failed listing leaves the count text to listAll.
    if (n > 0) {
        rt::ui::HourGlass h;
        // Only the row count of dw_sm is used. With 12 records listed and 3 classified the text
        // gives both numbers; at 0 or on an error the second part is left out.
        const long m = dw_sm.retrieve();
        std::string count = "工作区未导出成果数：" + std::to_string(n);
        if (m > 0) count += "      其中涉密成果条数: " + std::to_string(m);
        sle_5.setText(count);
    }
}

void w_sjdc::rb_6_clicked() {
    for (long r = 1; r <= dw_1.rowCount(); ++r) {
        const std::string level = text(dw_1.getItemString(r, "item_1"));
        // Levels "1" and "5" are the unclassified ones and keep whatever mark they have; every
        // other level, null and "" included, loses its mark.
        if (level != "1" && level != "5") dw_1.setItem(r, "item_sjdc", rt::Value("0"));
    }
    classified_ = "N";
}

void w_sjdc::cb_dc_clicked() {
    auto& sqlca = rt::app().sqlca;
    // Nothing is read or changed before the folder has passed its test.
    if (!folders1_->folderTest()) return;
    if (dw_1.rowCount() == 0) {
        rt::ui::messageBox(kInfo, "无导出记录，不能进行导出操作！", Icon::Information);
        return;
    }
    rt::ui::HourGlass hourglass;
    // Marked classified rows: a secrecy level other than "1" and "5" (an empty one too).
    classified_ = "N";
    // The marks are examined again here because they may have changed since rb_6 last set
    // classified_. One hit is enough, so the loop stops there.
    for (long r = 1; r <= dw_1.rowCount(); ++r) {
        rt::Value mark = dw_1.getItemString(r, "item_sjdc"), level = dw_1.getItemString(r, "item_1");
        // A null mark or a null level is passed over, while an empty level goes on to the test and
        // counts as classified.
        if (mark.isNull() || level.isNull()) continue;
        if (mark.toString() == "1" && level.toString() != "1" && level.toString() != "5") {
            classified_ = "Y";
            break;
        }
    }
    if (classified_ == "Y" && rt::ui::messageBox(kInfo, "有涉密成果将被导出,是否继续？", Icon::Question,
                                                 Buttons::OkCancel, 2) != 1) {
        st_status.hide();
        return;
    }
    st_status.show();
    // Each early exit with an error goes through here, so the status label is hidden before the
    // message appears.
    auto failed = [&](const std::string& reason) {
        st_status.hide();
        rt::ui::messageBox(kInfo, "科技成果数据导出失败！\n" + reason, Icon::StopSign);
    };

    std::string error;
    const std::string year = exportYear();
    const std::string batch = nextBatch(sqlca, recordsLog().table, year, &error);
    // An empty batch number is how nextBatch reports failure; the reason is then in error.
    if (batch.empty()) return failed(error);

    std::vector<RecordKey> keys;
    std::vector<LogEntry> entries;
    for (long r = 1; r <= dw_1.rowCount(); ++r) {
        // Only a mark of exactly "1" selects a row; null, "" and "0" do not.
        if (text(dw_1.getItemString(r, "item_sjdc")) != "1") continue;
        keys.push_back({text(dw_1.getItemString(r, "item_4")), text(dw_1.getItemString(r, "item_dqdm"))});
        // keys and entries grow together, one of each per marked row. The entry takes its key
        // fields from keys.back(), so the log names the same record as the package.
        entries.push_back({keys.back().item4,
                           text(dw_1.getItemString(r, "item_3")),
                           keys.back().dqdm,
                           {text(dw_1.getItemString(r, "item_120"))}});
    }
    if (keys.empty()) {
        rt::ui::messageBox("提示信息", "没有记录被选择导出", Icon::Information);
        st_status.hide();
        return;
    }

    rt::Value level;
    // The level comes back from the same read that decides the names, and serves below to tell an
    // agency from a completing unit.
    PackageNames names = namingFromRegistration(sqlca, &level);
    PackageWriter writer(sqlca, names, folders1_->completeFolder());
    writer.setProgress([this](const std::string& t) {
        st_status.setText(t);
        rt::ui::yield();
    });
    writer.setOutsideGbk(maintenance::askOutsideGbk);
    if (!writer.build(keys)) {
        // A cancelled build is no failure: it hides the label and says nothing. Nothing has been
        // written to the database at this point.
        if (!writer.cancelled()) return failed(writer.error());
        st_status.hide();
        return;
    }

    // Only a management agency (or a registration without a level) records the reported flags.
    // The log and the flags are committed only once the package stands in its place.
    const bool agency = level.isNull() || level.toString() == "1";
    if (rb_1.checked()) {
        st_status.setText("正在更新数据库...... ");
        // The reason by value: the rollback clears the connection's error text.
        auto rollback = [&](std::string reason) {
            // The database is rolled back first, then the writer takes back its files, and the
            // message comes last, so no transaction stays open while the box waits for an answer.
            sqlca.rollback();
            writer.withdraw();
            writer.discard();
            failed(reason);
        };
        if (sqlca.begin() != rt::db::kOk) return rollback(sqlca.SQLErrText);
        std::string failedAt;
        // failedAt receives the entry at which the insert stopped and goes into the message beside
        // the database's reason.
        if (insertLogEntries(sqlca, recordsLog(), batch, year, entries, &failedAt) == rt::db::kError)
            return rollback("导出日志 " + failedAt + "：" + sqlca.SQLErrText);
        if (agency) {
            // The flags are set by the pair of item_4 and item_dqdm, the same two fields that make
            // up a RecordKey.
            std::vector<std::pair<std::string, std::string>> reported;
            for (const auto& k : keys) reported.emplace_back(k.item4, k.dqdm);
            if (markReported(sqlca, "vorn", reported) == rt::db::kError) return rollback(sqlca.SQLErrText);
        }
        // The package is placed before the database commit. The other way round, a failure to
        // place it would leave records logged as exported with no package to show for them.
        if (!writer.commit()) return rollback(writer.error());
        // If this commit fails the package is already in place, which is why rollback also
        // withdraws it.
        if (sqlca.commit() != rt::db::kOk) return rollback(sqlca.SQLErrText);
    } else if (!writer.commit()) {
        return failed(writer.error());
    }
    // Comes after the database commit, because until then rollback may still have to withdraw the
    // package.
    writer.keep();
    st_status.hide();
    // Without a logged batch the database is unchanged, so the list need not be read again.
    if (rb_1.checked()) first_->refresh();
    // For a completing unit all listed rows are marked again, and this has to follow the refresh,
    // which would otherwise replace the rows just marked.
    if (!agency)
        for (long r = 1; r <= dw_1.rowCount(); ++r) dw_1.setItem(r, "item_sjdc", rt::Value("1"));
    first_->setCount(kWaiting, dw_1.rowCount());
    // Counted through uniqueKeys, so rows with the same key are announced as one record.
    std::string done = "科技成果数据导出成功！共导出 " + std::to_string(uniqueKeys(keys).size()) + " 条成果";
    // The batch number is mentioned only when it was logged; otherwise no log entry carries it.
    if (rb_1.checked()) done += "（导出批次 " + batch + "）";
    done += "。\n上报文件：" + writer.packagePath();
    // Why the exported records are still listed.
    if (!agency)
        done += "\n完成单位的成果导出后仍列在工作区中，全部选中，可修改后再次导出。";
    else if (!rb_1.checked())
        done += "\n未登记导出批次，成果仍列在工作区中。";
    rt::ui::messageBox(kInfo, done, Icon::Information);
}

void w_sjdc::cb_3_clicked() {
    // The batch must be settled before the rows of dw_2 are used, since they depend on which batch
    // was chosen.
    if (batches_->choiceOpen()) {
        rt::ui::messageBox("警告", "请确认批次!", Icon::Information);
        return;
    }
    if (dw_2.rowCount() == 0) {
        rt::ui::messageBox("警告", "没有记录被导出过，不能进行二次导出！", Icon::Information);
        return;
    }
    if (!folders2_->folderTest()) return;
    rt::ui::HourGlass hourglass;
    st_status_1.show();
    // The keys come from the ticks on the batch page; an empty result ends the export before a
    // writer is made.
    const std::vector<RecordKey> keys = batches_->tickedKeys();
    if (keys.empty()) {
        rt::ui::messageBox(kInfo, "没有记录被选择导出！！！", Icon::Information);
        st_status_1.hide();
        return;
    }
    auto& sqlca = rt::app().sqlca;
    // The names follow the registration as it stands now, not as it was when the batch was first
    // exported.
    PackageNames names = namingFromRegistration(sqlca);
    PackageWriter writer(sqlca, names, folders2_->completeFolder());
    writer.setProgress([this](const std::string& t) {
        st_status_1.setText(t);
        rt::ui::yield();
    });
    writer.setOutsideGbk(maintenance::askOutsideGbk);
    // No log entry, flag or transaction is involved here, so the package is committed directly
    // once it is built.
    const bool ok = writer.build(keys) && writer.commit();
    st_status_1.hide();
    // Checked before ok, so that a cancelled export shows no failure message.
    if (writer.cancelled()) return;
    if (!ok) {
        rt::ui::messageBox(kInfo, "科技成果数据二次导出失败！\n" + writer.error(), Icon::StopSign);
        return;
    }
    rt::ui::messageBox(kInfo,
                       "科技成果数据二次导出成功！共导出 " + std::to_string(uniqueKeys(keys).size()) +
                           " 条成果。\n上报文件：" + writer.packagePath(),
                       Icon::Information);
}

VORN_REGISTER_WINDOW(w_sjdc);

}  // namespace exchange
