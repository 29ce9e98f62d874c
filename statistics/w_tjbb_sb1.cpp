#include "statistics/w_tjbb_sb1.h"

#include <algorithm>
#include <filesystem>

#include "common/w_save_prompt.h"
#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/gbk.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "statistics/tjbb_window.h"

namespace fs = std::filesystem;

namespace statistics {

namespace {
// The name of the last folder of a path ending in "/".
std::string lastFolderName(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    const auto slash = f.rfind('/');
    return slash == std::string::npos ? f : f.substr(slash + 1);
}

// The files of the folder whose names match "s*.dbf" in any letter case, sorted: regular files
// of the person's own alone; links and what another account put there are passed over.
std::vector<std::string> uploadFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : rt::files::folderEntries(folder)) {
        const std::string path = rt::files::joinPath(folder, e.name);
        if (rt::files::matchesPattern(e.name, "s*.dbf") && rt::files::notOwnFile(path).empty())
            found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}
}  // namespace

w_tjbb_sb1::w_tjbb_sb1()
    : upload_window("w_tjbb_sb1"),
      st_wcr(bind<rt::ui::StaticText>("st_wcr")),
      st_jdwy(bind<rt::ui::StaticText>("st_jdwy")),
      st_hzdw(bind<rt::ui::StaticText>("st_hzdw")),
      st_10(bind<rt::ui::StaticText>("st_10")),
      st_9(bind<rt::ui::StaticText>("st_9")),
      st_8(bind<rt::ui::StaticText>("st_8")),
      st_7(bind<rt::ui::StaticText>("st_7")),
      st_vorn(bind<rt::ui::StaticText>("st_vorn")),
      st_arj(bind<rt::ui::StaticText>("st_arj")),
      st_1(bind<rt::ui::StaticText>("st_1")) {
    cb_ok.clicked = [this] { cb_ok_clicked(); };
}

void w_tjbb_sb1::open() {
    upload_window::open();
    const std::string& c = upload_code;
    st_arj.setText("TJBB" + c + ".ARJ");
    st_hzdw.setText("SHZDW" + c + ".DBF");
    st_jdwy.setText("SJDWY" + c + ".DBF");
    st_vorn.setText("SVORN" + c + ".DBF");
    st_tjbb.setText("STJBB" + c + ".DBF");
    st_wcr.setText("SWCR" + c + ".DBF");
}

// The fixed upload folder of the earlier form, in the application folder.
std::string w_tjbb_sb1::initialFolder() const { return rt::app().appFolder + "vazaz/"; }

// The five files are written in the private folder and packed there with copies of the other
// tables of the folder; only the archive is put in the folder. The folder's tables that went
// into it are removed only once it stands; the completion is said only after that.
void w_tjbb_sb1::cb_ok_clicked() {
    if (!folderAccepted()) return;
    if (rt::gbk::byteLength(lastFolderName(rt::str::trim(sle_dir.text()))) > 10) {
        refuse("生成上报文件位置的子目录名总长度不得大于10个字符!");
        return;
    }
    tjbb_window* report = reportWindow();
    if (!report) return;
    rt::ui::HourGlass hourglass;
    chooser().listPath(st_curr_path.text());
    auto* prompt = dynamic_cast<common::w_save_prompt*>(rt::ui::open("w_save_prompt"));
    auto show = [&](const std::string& what, const std::string& file) {
        if (!prompt) return;
        if (!what.empty()) prompt->st_prompt.setText(what);
        prompt->st_filename.setText(file);
    };
    auto fail = [&](const std::string& reason) {
        if (prompt) prompt->closeWindow();
        rt::ui::messageBox("错误", "生成上报文件失败！\n" + reason, rt::ui::Icon::StopSign);
    };
    show("正在生成上报数据库", "");
    const std::string folder = completedFolder();
    const rt::Value yearValue = report->dw_yy.getItemString(1, 1);
    const rt::db::Params year =
        rt::db::sqltext::startsWithBounds(yearValue.isNull() ? "" : yearValue.toString());
    rt::files::StagingDir staging;
    if (!staging.ok()) return fail(staging.error());
    auto failed = [&](const std::string& path, const std::string& why) {
        fail(path + ": " + staging.shownIn(why, folder));
    };

    const std::string tjbbPath = folder + st_tjbb.text();
    show("", tjbbPath);
    if (report->dw_1.saveAs(staging.file(st_tjbb.text()), rt::dw::SaveAsType::DBase3, true) != 1)
        return failed(tjbbPath, report->dw_1.lastError());

    const struct {
        const char* dataobject;
        rt::ui::StaticText& label;
    } exports[] = {
        {"d_tjsb_vorn", st_vorn},
        {"d_tjsb_cgwcdw", st_hzdw},
        {"d_tjsb_cgwcr", st_wcr},
        {"d_tjsb_jdwyhmd", st_jdwy},
    };
    for (const auto& e : exports) {
        const std::string path = folder + e.label.text();
        show("", path);
        dw_1.setDataObject(e.dataobject);
        dw_1.setTransObject(rt::app().sqlca);
        if (dw_1.retrieveWith(year) < 0) return fail(dw_1.lastError());
        if (dw_1.saveAs(staging.file(e.label.text()), rt::dw::SaveAsType::DBase3, true) != 1)
            return failed(path, dw_1.lastError());
    }

    const std::string archive = folder + st_arj.text();
    show("正在打包，生成上报文件", archive);
    // Each table goes with its memo file; its code-page note stays out. The folder's own tables
    // are copied in, never read where they lie; one under a name just written is replaced by it.
    std::vector<std::string> members, removed;
    for (const std::string& table : uploadFiles(staging.path())) {
        members.push_back(table);
        const std::string memo =
            rt::files::findFileNoCase(staging.path(), fs::path(table).stem().string() + ".dbt");
        if (!memo.empty()) members.push_back(memo);
    }
    const std::string copies = staging.file("folder/");
    for (const std::string& table : uploadFiles(folder)) {
        const std::string stem = fs::path(table).stem().string();
        const std::string memo = rt::files::findOwnFileNoCase(folder, stem + ".dbt");
        const std::string cpg = rt::files::findOwnFileNoCase(folder, stem + ".cpg");
        for (const std::string& f : {table, memo, cpg})
            if (!f.empty()) removed.push_back(f);
        if (!rt::files::findFileNoCase(staging.path(), rt::files::nameOf(table)).empty()) continue;
        if (!rt::files::createDirectory(copies)) return fail("无法建立临时目录 " + copies);
        for (const std::string& f : {table, memo}) {
            if (f.empty()) continue;
            std::string why;
            if (!rt::files::copyToPrivate(f, copies + rt::files::nameOf(f), &why))
                return fail(f + ": " + why);
            members.push_back(copies + rt::files::nameOf(f));
        }
    }
    const std::string made = staging.file(st_arj.text());
    const rt::formats::Result packed = rt::formats::packArj(made, members);
    if (!packed.ok) return failed(archive, packed.error);
    if (std::string why; !rt::files::placeFile(made, archive, &why)) return fail(archive + ": " + why);
    for (const std::string& f : removed) rt::files::fileDelete(f);
    if (prompt) prompt->closeWindow();
    rt::ui::messageBox("提示", "打包完成!\n文件：" + archive, rt::ui::Icon::Information);
}

VORN_REGISTER_WINDOW(w_tjbb_sb1);

}  // namespace statistics
