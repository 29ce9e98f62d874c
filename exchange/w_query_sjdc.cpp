/*
 * Exports the records marked in the active query view, either as a report package or as separate
 * data files. Both buttons first go through prepare, which tests the folder and fills the record
 * keys, then name the output by the registration, hand the keys to a writer and report its result.
 * Progress and the GBK question reach the user through callbacks set on the writer before it
 * starts.
 */
#include "exchange/w_query_sjdc.h"

#include "exchange/marked_export.h"
#include "exchange/package_members.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Buttons;
using rt::ui::Icon;

namespace exchange {

namespace {

const char* kInfo = "系统提示信息";

}  // namespace

w_query_sjdc::w_query_sjdc()
    : DefinedWindow("w_query_sjdc"),
      st_status(bind<rt::ui::StaticText>("st_status")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      cb_5(bind<rt::ui::CommandButton>("cb_5")),
      cb_4(bind<rt::ui::CommandButton>("cb_4")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      lb_file(bind<rt::ui::ListBox>("lb_file")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    maintenance::FolderList::Options o;
    o.testList = &lb_file;
    o.testTitle = kInfo;
    o.emptyFolderListHides = false;
    folders_ = std::make_unique<maintenance::FolderList>(*this, o);
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_5.clicked = [this] { cb_5_clicked(); };
    cb_4.clicked = [this] { closeWindow(); };
}

// The yield after each text gives the window a chance to show it while the click handler is still
// running.
void w_query_sjdc::progress(const std::string& text) {
    st_status.setText(text);
    rt::ui::yield();
}

bool w_query_sjdc::prepare(std::vector<RecordKey>& keys) {
    // The folder comes first, so the marked records are not gathered for a target that cannot be
    // used. folderTest's false ends the export without a further message from here.
    if (!folders_->folderTest()) return false;
    rt::ui::QueryView* query = rt::ui::activeQueryView();
    // With no query view open there is nothing to choose from, which is treated like a view
    // without marked records.
    const MarkedChoice choice = query ? chooseMarked(*query, keys) : MarkedChoice::NoRecords;
    if (choice == MarkedChoice::NoRecords) {
        rt::ui::messageBox(kInfo, "无导出记录，不能进行导出操作！", Icon::Information);
        return false;
    }
    if (choice == MarkedChoice::BadExpression) {
        rt::ui::messageBox(kInfo, "检索表达式错误！不能导出！", Icon::Information);
        return false;
    }
    // Reached only when the export may start, so a refused one leaves the status label as it was.
    st_status.show();
    st_status.setText("");
    return true;
}

std::string w_query_sjdc::target() { return folders_->completeFolder(); }

void w_query_sjdc::cb_3_clicked() {
    std::vector<RecordKey> keys;
    if (!prepare(keys)) return;
    rt::ui::HourGlass hourglass;
    auto& sqlca = rt::app().sqlca;
    PackageWriter writer(sqlca, namingFromRegistration(sqlca), target());
    writer.setProgress([this](const std::string& t) { progress(t); });
    writer.setOutsideGbk(maintenance::askOutsideGbk);
    // commit is reached only after a successful build; if either fails, ok is false and the reason
    // is in error().
    const bool ok = writer.build(keys) && writer.commit();
    st_status.setText("");
    // Asked before ok is looked at, so that a cancelled export ends quietly instead of being
    // reported as a failure.
    if (writer.cancelled()) return;
    if (!ok) {
        rt::ui::messageBox(kInfo, "上报文件导出失败！\n" + writer.error(), Icon::StopSign);
        return;
    }
    writer.keep();
    // The count is taken from uniqueKeys, not from keys.size(), so a record that was marked in two
    // rows is not announced as two.
    rt::ui::messageBox(kInfo,
                       "上报文件导出完成！共导出 " + std::to_string(uniqueKeys(keys).size()) +
                           " 条成果。\n上报文件：" + writer.packagePath(),
                       Icon::Information);
}

void w_query_sjdc::cb_5_clicked() {
    std::vector<RecordKey> keys;
    if (!prepare(keys)) return;
    rt::ui::HourGlass hourglass;
    st_status.setText("正在导出数据,请稍候 ...... ");
    auto& sqlca = rt::app().sqlca;
    // Taken once, so that the folder named in the closing message is the one the writer was given.
    const std::string folder = target();
    MarkedFilesWriter writer(sqlca, namingFromRegistration(sqlca), folder);
    writer.setProgress([this](const std::string& t) { progress(t); });
    writer.setOutsideGbk(maintenance::askOutsideGbk);
    if (!writer.write(keys, dw_2)) {
        // The label is hidden on a cancel as well as on a failure; only the failure gets a
        // message.
        st_status.hide();
        if (writer.cancelled()) return;
        rt::ui::messageBox(kInfo, "数据导出失败！\n" + writer.error(), Icon::StopSign);
        return;
    }
    st_status.setText("导出完成!!!");
    st_status.hide();
    rt::ui::messageBox(kInfo, "导出完成！！！\n文件存放在：" + folder, Icon::Information);
}

VORN_REGISTER_WINDOW(w_query_sjdc);

}  // namespace exchange
