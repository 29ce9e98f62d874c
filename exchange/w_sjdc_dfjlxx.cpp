/*
 * Writes local award records as two text files and a zip into a folder the user picks. On the
 * first page, cb_dc_clicked copies the marked rows of dw_1 into dw_8, writes them, then logs them
 * under a new batch number and flags them as reported in one transaction. On the second,
 * cb_3_clicked gathers the ticked log entries into dw_7 and writes those, leaving log and flags
 * alone. Both paths go through outsideGbkAllowed and then writeFiles, which also adds the field
 * list dw_3. The two pages share sortDirection_ and driveRoot_.
 */
#include "exchange/w_sjdc_dfjlxx.h"

#include <unistd.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "exchange/export_batch.h"
#include "exchange/export_package.h"
#include "exchange/export_sort.h"
#include "exchange/package_members.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace fs = std::filesystem;
using rt::ui::Icon;

namespace exchange {

namespace {

const char* kInfo = "系统提示信息";
const char* kWaiting = "工作区未导出科技成果条数: ";

// A null becomes an empty string, so callers can join or trim the result without a null test of
// their own.
std::string text(const rt::Value& v) { return v.isNull() ? "" : v.toString(); }

// Drops the folder, so a staged file can carry the name of its final place: "/out/jlxx12.TXT"
// gives "jlxx12.TXT".
std::string bare(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

// Both inputs are trimmed, and the slash is added only where it is lacking: "/out" or "/out/" with
// code "12" gives the base "/out/jlxx12", the records "/out/jlxx12.TXT", the fields
// "/out/jlxxzdxx12.TXT" and the package "/out/jlxx12.zip". A blank folder becomes "/".
AwardFiles awardFiles(const std::string& folder, const std::string& code) {
    const std::string f = rt::str::trim(folder), c = rt::str::trim(code);
    AwardFiles n;
    n.folder = f + (!f.empty() && f.back() == '/' ? "" : "/");
    n.base = n.folder + "jlxx" + c;
    n.records = n.base + ".TXT";
    n.fields = n.folder + "jlxxzdxx" + c + ".TXT";
    n.package = n.base + ".zip";
    return n;
}

// The control references are bound by name first; the folder lists and page helpers are built in
// the body because they are handed those controls. A name passed to bind has to match the
// control's name in the window definition.
w_sjdc_dfjlxx::w_sjdc_dfjlxx()
    : DefinedWindow("w_sjdc_dfjlxx"),
      dw_3(bind<rt::ui::DataWindowControl>("dw_3")),
      dw_sort(bind<rt::ui::DataWindowControl>("dw_sort")),
      tab_1(bind<rt::ui::Tab>("tab_1")),
      sle_5(bind<rt::ui::SingleLineEdit>("sle_5")),
      tabpage_1(bind<rt::ui::TabPage>("tabpage_1")),
      st_7(bind<rt::ui::StaticText>("st_7")),
      cb_5(bind<rt::ui::CommandButton>("cb_5")),
      rb_5(bind<rt::ui::RadioButton>("rb_5")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_status(bind<rt::ui::StaticText>("st_status")),
      ddlb_year(bind<rt::ui::DropDownListBox>("ddlb_year")),
      st_4(bind<rt::ui::StaticText>("st_4")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      rb_4(bind<rt::ui::RadioButton>("rb_4")),
      rb_3(bind<rt::ui::RadioButton>("rb_3")),
      rb_desc(bind<rt::ui::RadioButton>("rb_desc")),
      rb_asc(bind<rt::ui::RadioButton>("rb_asc")),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      ddlb_sortcol(bind<rt::ui::DropDownListBox>("ddlb_sortcol")),
      cb_dc(bind<rt::ui::CommandButton>("cb_dc")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      lb_file(bind<rt::ui::ListBox>("lb_file")),
      dw_8(bind<rt::ui::DataWindowControl>("dw_8")),
      tabpage_2(bind<rt::ui::TabPage>("tabpage_2")),
      dw_7k(bind<rt::ui::DataWindowControl>("dw_7k")),
      lb_3(bind<rt::ui::ListBox>("lb_3")),
      lb_pc(bind<rt::ui::ListBox>("lb_pc")),
      p_1(bind<rt::ui::Picture>("p_1")),
      sle_pc(bind<rt::ui::SingleLineEdit>("sle_pc")),
      sle_1_1(bind<rt::ui::SingleLineEdit>("sle_1_1")),
      st_status_1(bind<rt::ui::StaticText>("st_status_1")),
      lb_file_1(bind<rt::ui::ListBox>("lb_file_1")),
      ddlb_2(bind<rt::ui::DropDownListBox>("ddlb_2")),
      ddlb_1(bind<rt::ui::DropDownListBox>("ddlb_1")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      rb_desc_1(bind<rt::ui::RadioButton>("rb_desc_1")),
      rb_asc_1(bind<rt::ui::RadioButton>("rb_asc_1")),
      ddlb_sortcol_1(bind<rt::ui::DropDownListBox>("ddlb_sortcol_1")),
      cb_exit2(bind<rt::ui::CommandButton>("cb_exit2")),
      dw_7(bind<rt::ui::DataWindowControl>("dw_7")),
      rb_7(bind<rt::ui::RadioButton>("rb_7")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")) {
    // The folder-name notice on both pages; the exports test the folder text themselves.
    auto notice = [] {
        rt::ui::messageBox(kInfo,
                           "文件目录要满足DOS的命令要求：不能有中文、空格、下划线等，长度不超过4个字符");
    };
    maintenance::FolderList::Options o1;
    // Both folder lists get a pointer to the same driveRoot_, so the drive root is one value for
    // the window, not one per page.
    o1.sharedRoot = &driveRoot_;
    o1.testList = &lb_file;
    o1.testTitle = kInfo;
    o1.emptyFolderListHides = false;
    o1.beforeFolderList = notice;
    folders1_ = std::make_unique<maintenance::FolderList>(*this, o1);
    // Starting from a copy of o1 keeps the shared root and the notice; only the suffix, test list
    // and title differ. The suffix is the ending of the second page's control names, such as
    // sle_1_1 and lb_file_1.
    maintenance::FolderList::Options o2 = o1;
    o2.suffix = "_1";
    o2.testList = &lb_file_1;
    o2.testTitle = "警告";
    folders2_ = std::make_unique<maintenance::FolderList>(*this, o2);

    // The controls and names are matched by position, so their order here must follow the fields
    // of the two structs.
    first_ =
        std::make_unique<FirstPage>(FirstPageControls{dw_1, rb_4, st_3, ddlb_year, st_4, st_7, cb_dc, sle_5},
                                    FirstPageNames{"d_o_dfjlxx", "d_o_dfjlxx_year", "d_dfjlxx_year"});

    // Filled before names.layout is set from it below, and kept in the window because logView()
    // returns it.
    logLayout_ = logLayout(awardsLog());
    BatchPageNames names;
    names.logTable = awardsLog().table;
    names.years = "d_dfjlxx_dcnf";
    names.batches = "d_dfjlxx_dcpc_anf";
    names.all = "d_dfjlxx_dcqk";
    names.byBatch = "d_dfjlxx_dcqk_dcpc";
    names.byYear = "d_dfjlxx_dcqk_nf";
    names.byYearBatch = "d_dfjlxx_dcqk_nfbc";
    names.layout = logLayout_;
    names.selectHead = logSelectHead(awardsLog());
    batches_ = std::make_unique<BatchPage>(
        BatchPageControls{ddlb_1, ddlb_2, lb_pc, lb_3, sle_pc, p_1, dw_2, rb_7, sle_5, st_status_1}, names);

    tab_1.selectionchanged = [this](int, int) { tab_1_selectionchanged(); };
    rb_3.clicked = [this] { rb_3_clicked(); };
    rb_5.clicked = [this] { rb_5_clicked(); };
    // The sort controls of both pages are given the same sortDirection_, which starts as "a"; only
    // the callback decides which page's list is sorted.
    attachSort(
        rb_asc, rb_desc, ddlb_sortcol, sortDirection_,
        [this](const std::string& e, const std::string& d) { wf_sort_column(e, d); }, true);
    cb_dc.clicked = [this] { cb_dc_clicked(); };
    auto close = [this] {
        rt::ui::HourGlass h;
        closeWindow();
    };
    cb_exit.clicked = close;
    cb_exit2.clicked = close;
    attachSort(
        rb_asc_1, rb_desc_1, ddlb_sortcol_1, sortDirection_,
        [this](const std::string& e, const std::string& d) { wf_sort_column_1(e, d); }, false);
    cb_3.clicked = [this] { cb_3_clicked(); };
}

// The second page's sort columns are filled through batches_, while the first page's come straight
// from dw_sort.
void w_sjdc_dfjlxx::open() {
    folders1_->cb_2.setEnabled(false);
    folders2_->cb_2.setEnabled(false);
    fillSortColumns(ddlb_sortcol, dw_sort);
    batches_->open(ddlb_sortcol_1);
    first_->open();
}

void w_sjdc_dfjlxx::wf_sort_column(const std::string& item, const std::string& direction) {
    sortByEntry(dw_1, item, direction);
}

void w_sjdc_dfjlxx::wf_sort_column_1(const std::string& item, const std::string& direction) {
    sortByEntry(dw_2, item, direction);
}

// The waiting count is taken afresh from the rows now in dw_1 each time the first page is
// selected, so it follows any change made to the list meanwhile.
void w_sjdc_dfjlxx::tab_1_selectionchanged() {
    if (tab_1.selectedTab() == 1) first_->setCount(kWaiting, dw_1.rowCount());
    if (tab_1.selectedTab() == 2) batches_->pageShown();
}

// The count text changes only for a positive result; with zero or a negative one the earlier text
// stays.
void w_sjdc_dfjlxx::rb_3_clicked() {
    const long n = first_->listAll();
    if (n > 0) first_->setCount("工作区未导出成果数：", n);
}

void w_sjdc_dfjlxx::rb_5_clicked() {
    first_->showYearChooser(false);
    first_->clearMarks();
}

// Checks dw_3 as well as the records, since both lists end up in the package. A record is named by
// item_4 and xmmc, a field row by its number because it has no title to show. A value that cannot
// be written at all ends the export before the user is asked about the milder cases.
bool w_sjdc_dfjlxx::outsideGbkAllowed(rt::ui::DataWindowControl& out, const std::string& failed) {
    std::string bad;  // the first value no encoding holds
    std::vector<std::string> holders;
    for (long r = 1; r <= out.rowCount(); ++r)
        if (maintenance::rowOutsideGbk(out, r, &bad))
            holders.push_back(text(out.getItemString(r, "item_4")) + " " +
                              text(out.getItemString(r, "xmmc")));
    for (long r = 1; r <= dw_3.rowCount(); ++r)
        if (maintenance::rowOutsideGbk(dw_3, r, &bad))
            holders.push_back("字段信息第 " + std::to_string(r) + " 行");
    // `bad` is shared by both loops, so one such value in either list is enough to stop.
    if (!bad.empty()) {
        rt::ui::messageBox(kInfo, failed + bad, Icon::StopSign);
        return false;
    }
    return maintenance::askOutsideGbk(holders);
}

// Works through private copies: resolve the names, save both lists to the staging folder, then
// pack and place. Each early return comes before packAndPlace, so a failure up to there has put
// nothing in the target folder. Whether placed files stay is left to the caller through `placed`.
bool w_sjdc_dfjlxx::writeFiles(rt::ui::DataWindowControl& out, const std::string& folder,
                               rt::files::Placement& placed, AwardFiles& names, std::string& why) {
    // The package code comes from the registration data; if that cannot be read there is no file
    // name to build, so the export stops here.
    const PackageNames naming = namingFromRegistration(rt::app().sqlca);
    if (!naming.unread.empty()) {
        why = naming.unread;
        return false;
    }
    // Set before any file is written, because the caller shows names.package in its success
    // message.
    names = awardFiles(folder, naming.code);
    // Both files and their package are made in the private folder and put in place as one set.
    rt::files::StagingDir staging;
    if (!staging.ok()) {
        why = staging.error();
        return false;
    }
    // The records in the order the list gives them.
    const std::string records = staging.file(bare(names.records)), fields = staging.file(bare(names.fields)),
                      package = staging.file(bare(names.package));
    const std::string into = rt::files::folderOf(names.records);
    if (out.saveAs(records, rt::dw::SaveAsType::Text, false) != 1) {
        why = staging.failureOf(bare(names.records), into, out.lastError());
        return false;
    }
    if (dw_3.saveAs(fields, rt::dw::SaveAsType::Text, false) != 1) {
        why = staging.failureOf(bare(names.fields), into, dw_3.lastError());
        return false;
    }
    // Each pair links a staged file to its final path.
    return rt::formats::packAndPlace(staging, {{records, names.records}, {fields, names.fields}}, package,
                                     names.package, into, placed, why);
}

void w_sjdc_dfjlxx::cb_dc_clicked() {
    auto& sqlca = rt::app().sqlca;
    if (!folders1_->folderTest()) return;
    if (dw_1.rowCount() == 0) {
        rt::ui::messageBox(kInfo, "无导出记录，不能进行导出操作！", Icon::Information);
        return;
    }
    rt::ui::HourGlass hourglass;
    // Only reviewed records with an owning unit leave; a null status is not reviewed.
    const auto marked = first_->markedRows();
    // One unfit mark refuses the whole export, and this runs before any list, file or table is
    // touched. An owning unit of blanks only counts as missing, because it is trimmed first.
    for (const auto& [r, key] : marked) {
        const rt::Value status = dw_1.getItemString(r, "check_status");
        if (status.isNull() || status.toString() != "3" ||
            rt::str::trim(text(dw_1.getItemString(r, "outcomebelong"))).empty()) {
            rt::ui::messageBox(kInfo, "有未审核或未归属成果，不能导出！", Icon::Information);
            return;
        }
    }
    st_status.show();
    // Two parallel lists from the same marks: `entries` becomes the log rows, `keys` tells
    // markReported which records to flag.
    std::vector<LogEntry> entries;
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& [r, key] : marked) {
        st_status.setText("正在准备要导出的附表数据 ...... " + std::to_string(entries.size() + 1));
        rt::ui::yield();
        entries.push_back({key.item4, text(dw_1.getItemString(r, "xmmc")), key.dqdm, {}});
        keys.emplace_back(key.item4, key.dqdm);
    }
    if (entries.empty()) {
        rt::ui::messageBox("提示信息", "没有记录被选择导出", Icon::Information);
        st_status.hide();
        return;
    }
    auto failed = [&](const std::string& reason) {
        st_status.hide();
        rt::ui::messageBox(kInfo, "地方奖励信息导出失败！\n" + reason, Icon::StopSign);
    };

    st_status.setText("");
    st_status.setText("正在准备要导出的数据 ...... ");
    dw_8.setTransObject(sqlca);
    // With the filter on, rows 1 to rowCount() are just the marked ones: 3 marks among 10 rows
    // copy 3 rows. The log entries come from markedRows() instead, so both ways of choosing must
    // pick the same records.
    dw_1.setFilter("item_sjdc = '1'");
    dw_1.filter();
    // Rows of an earlier export would otherwise remain and be written again.
    dw_8.reset();
    dw_1.rowsCopy(1, dw_1.rowCount(), rt::dw::Buffer::Primary, dw_8, 1, rt::dw::Buffer::Primary);
    // Clearing the filter brings the unmarked rows back into the list.
    dw_1.setFilter("");
    dw_1.filter();
    // Both flags are set to "0" on the copies in dw_8, so the files carry neutral flags while dw_1
    // keeps its marks.
    for (long r = 1; r <= dw_8.rowCount(); ++r) {
        st_status.setText("正在准备要导出的数据 ...... " + std::to_string(r));
        rt::ui::yield();
        dw_8.setItem(r, "item_sjdr", rt::Value("0"));
        dw_8.setItem(r, "item_sjdc", rt::Value("0"));
    }

    // One unit of work: the log and the flags are committed only once the files stand.
    st_status.setText("");
    st_status.setText("正在打包导出文件，请等候...... ");
    // Asked before begin(), so no transaction stays open while the user decides.
    if (!outsideGbkAllowed(dw_8, "地方奖励信息导出失败！\n")) {
        st_status.hide();
        return;
    }
    rt::files::Placement placed;
    // The reason by value: the rollback clears the connection's error text.
    auto rollback = [&](std::string reason) {
        sqlca.rollback();
        placed.withdraw();
        failed(reason);
    };
    std::string error;
    // Nothing has begun or been placed yet, so this reports the error without a rollback.
    if (sqlca.begin() != rt::db::kOk) return failed(sqlca.SQLErrText);
    const std::string year = exportYear();
    // An empty batch number means failure, with the reason in `error`.
    const std::string batch = nextBatch(sqlca, awardsLog().table, year, &error);
    if (batch.empty()) return rollback(error);
    AwardFiles names;
    // The files come before the log rows, so a folder that cannot be written leaves no batch in
    // the log.
    if (!writeFiles(dw_8, sle_1.text(), placed, names, error)) return rollback(error);
    st_status.setText("");
    st_status.setText("正在更新数据库...... ");
    std::string failedAt;
    // failedAt tells which entry the log refused, and the message names it beside the database
    // error.
    if (insertLogEntries(sqlca, awardsLog(), batch, year, entries, &failedAt) == rt::db::kError)
        return rollback("导出日志 " + failedAt + "：" + sqlca.SQLErrText);
    if (markReported(sqlca, "dfjlxx", keys) == rt::db::kError) return rollback(sqlca.SQLErrText);
    if (sqlca.commit() != rt::db::kOk) return rollback(sqlca.SQLErrText);
    // Kept only after the commit succeeded; until then each failure path withdraws the files
    // together with the rollback.
    placed.keep();
    st_status.hide();
    // The reload must come before the count, which reads the rows of dw_1.
    first_->refresh();
    first_->setCount(kWaiting, dw_1.rowCount());
    rt::ui::messageBox(kInfo,
                       "地方奖励信息导出成功！共导出 " + std::to_string(entries.size()) +
                           " 条记录（导出批次 " + batch + "）。\n导出文件：" + names.package,
                       Icon::Information);
}

// Re-exports from the database by key and writes nothing back: there is no transaction, no new
// batch and no change to the reported flags.
void w_sjdc_dfjlxx::cb_3_clicked() {
    if (batches_->choiceOpen()) {
        rt::ui::messageBox("警告", "请确认批次!", Icon::Information);
        return;
    }
    if (dw_2.rowCount() == 0) {
        rt::ui::messageBox("警告", "没有记录被导出过，不能进行二次导出！", Icon::Information);
        return;
    }
    if (!folders2_->folderTest()) return;
    // Rows are appended to dw_7 below, so those of an earlier re-export have to go first.
    dw_7.reset();
    auto& sqlca = rt::app().sqlca;
    dw_7k.setTransObject(sqlca);
    st_status_1.show();
    rt::ui::HourGlass hourglass;
    // A record logged in several batches is written once.
    long taken = 0;
    std::set<std::pair<std::string, std::string>> seen;
    // `taken` counts ticks, not records: one record ticked in two batches gives taken 2 but is
    // retrieved once. The final message therefore reports the rows of dw_7.
    for (const auto& key : batches_->tickedKeys()) {
        st_status_1.setText("正在准备要导出的数据 ...... " + std::to_string(++taken));
        rt::ui::yield();
        if (!seen.insert({key.item4, key.dqdm}).second) continue;
        dw_7k.retrieve(key.item4, key.dqdm);
        // Appends behind the last row, so the records keep the order in which their keys were
        // first met.
        dw_7k.rowsCopy(1, dw_7k.rowCount(), rt::dw::Buffer::Primary, dw_7, dw_7.rowCount() + 1,
                       rt::dw::Buffer::Primary);
    }
    if (taken == 0) {
        rt::ui::messageBox(kInfo, "没有记录被选择导出！！！", Icon::Information);
        st_status_1.hide();
        return;
    }
    for (long r = 1; r <= dw_7.rowCount(); ++r) {
        dw_7.setItem(r, "item_sjdr", rt::Value("0"));
        dw_7.setItem(r, "item_sjdc", rt::Value("0"));
    }
    if (!outsideGbkAllowed(dw_7, "地方奖励信息二次导出失败！\n")) {
        st_status_1.hide();
        return;
    }
    rt::files::Placement placed;
    std::string why;
    AwardFiles names;
    const bool ok = writeFiles(dw_7, sle_1_1.text(), placed, names, why);
    st_status_1.hide();
    if (!ok) {
        rt::ui::messageBox(kInfo, "地方奖励信息二次导出失败！\n" + why, Icon::StopSign);
        return;
    }
    // No commit has to be waited for here, so the files are kept at once.
    placed.keep();
    rt::ui::messageBox(kInfo,
                       "地方奖励信息二次导出成功！共导出 " + std::to_string(dw_7.rowCount()) +
                           " 条记录。\n导出文件：" + names.package,
                       Icon::Information);
}

VORN_REGISTER_WINDOW(w_sjdc_dfjlxx);

}  // namespace exchange
