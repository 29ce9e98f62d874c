/*
 * Unpacks single text files from code-table archives and swaps a table's old rows for imported
 * ones. Both ways of unpacking go through extractFrom, which works in a private folder and only
 * then places the file, either in a folder the caller names or in one owned by a StagedMembers
 * object. The dialog helpers choose the archive and hold the checks before an import. The database
 * step runs the delete and the writing of the new rows as one unit of work.
 */
#include "maintenance/code_packages.h"

#include <filesystem>

#include "runtime/dw/unit_of_work.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

namespace fs = std::filesystem;

namespace maintenance {

// Built once, on the first call, and kept until the program ends, so the pointers findCodePackage
// gives out stay valid.
const std::vector<CodePackage>& codePackages() {
    static const std::vector<CodePackage> packages = {
        {"中图分类号代码表", "ztflb.zip", "d_import_ztfl", "cdxx_ztfl", "DELETE FROM cdxx_ztfl"},
        {"学科分类代码表", "xkflb.zip", "d_import_xkfl", "cdxx_xkfl", "DELETE FROM cdxx_xkfl"},
        {"隶属部门代码表", "lsbwb.zip", "d_import_lsbw", "cdxx_lsbw", "DELETE FROM cdxx_lsbw"},
        {"年度统计指标定义表", "tjtjb.zip", "d_import_vorn_report", "vorn_report", "DELETE FROM vorn_report"},
        {"成果公报字段信息表", "zdxxb.zip", "d_import_zdxx", "zdxx", "DELETE FROM zdxx"},
        {"社会经济目标代码表", "shdmb.zip", "d_import_shdmb", "cdxx_shjjmb", "DELETE FROM cdxx_shjjmb"},
    };
    return packages;
}

const CodePackage* findCodePackage(const std::string& name) {
    // Only the argument is lowered: an entry whose fileName held a capital letter would not be
    // found.
    const std::string n = rt::str::lower(name);
    for (const auto& p : codePackages())
        if (n == p.fileName) return &p;
    return nullptr;
}

std::string memberName(const std::string& fileName) {
    // "ztflb.zip" has nine characters; the first five stay and give "ztflb.txt". A name under four
    // characters has nothing to cut and just gets the ending.
    if (fileName.size() < 4) return fileName + ".txt";
    return fileName.substr(0, fileName.size() - 4) + ".txt";
}

namespace {

// Returns false so a caller can store the message and leave in one statement; a null error drops
// the text.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// The member of a package opened once: looked into and unpacked through its one descriptor.
bool extractFrom(const rt::formats::Package& package, const std::string& member, const std::string& folder,
                 std::string* error) {
    if (!rt::files::dirExists(folder)) return fail(error, "目录不存在：" + folder);
    // An empty reason means the archive was read but has no such member, and gets its own message.
    if (std::string why; package.findMember(member, &why).empty())
        return fail(error, why.empty() ? "文件包中没有 " + member : why);
    // Only the member is taken, into the private folder, then put in place by one rename over the
    // old file; the same name in other letter case goes after.
    rt::files::StagingDir staging;
    if (!staging.ok()) return fail(error, staging.error());
    if (auto r = package.unpackNamed(staging.path(), {member}); !r) return fail(error, r.error);
    const std::string unpacked = rt::files::findFileNoCase(staging.path(), member);
    if (unpacked.empty()) return fail(error, "文件包中没有 " + member);
    const std::string target = rt::files::joinPath(folder, member);
    if (std::string why; !rt::files::placeFile(unpacked, target, &why)) return fail(error, why);
    // Reached only when the new file stands, so a failed unpacking leaves the other spellings
    // alone. The test spares the file just placed.
    for (const auto& name : rt::files::listFiles(folder, member))
        if (name != member) rt::files::fileDelete(rt::files::joinPath(folder, name));
    return true;
}

}  // namespace

bool extractMember(const std::string& archivePath, const std::string& member, const std::string& folder,
                   std::string* error) {
    return extractFrom(rt::formats::Package(archivePath), member, folder, error);
}

// folder_ is read from dir_, so dir_ must stay declared before it in the class.
StagedMembers::StagedMembers() : dir_(std::make_unique<rt::files::StagingDir>()), folder_(dir_->path()) {}
StagedMembers::~StagedMembers() = default;
bool StagedMembers::ok() const { return dir_->ok(); }
const std::string& StagedMembers::error() const { return dir_->error(); }
std::string StagedMembers::file(const std::string& memberName) const {
    return rt::files::joinPath(folder_, memberName);
}

std::unique_ptr<StagedMembers> stageMembers(const std::string& archivePath,
                                            const std::vector<std::string>& members, std::string& error) {
    // One Package serves all members, so they come from the same opened archive. The first failure
    // returns nullptr, and the folder goes with whatever was already unpacked.
    auto staged = std::make_unique<StagedMembers>();
    if (!staged->ok()) {
        error = "无法建立临时目录：" + staged->error();
        return nullptr;
    }
    const rt::formats::Package package(archivePath);
    for (const auto& m : members)
        if (!extractFrom(package, m, staged->folder(), &error)) return nullptr;
    return staged;
}

std::string choosePackage(const std::string& defaultExt, const std::string& filter,
                          rt::ui::SingleLineEdit& path, rt::ui::StaticText& folder) {
    auto choice = rt::ui::ui().fileOpenDialog("导入文件选择:", defaultExt, filter);
    const std::string name = rt::str::trim(choice ? choice->fileName : "");
    path.setText(rt::str::trim(choice ? choice->path : ""));
    // The folder is the path less the name's length: "/home/a/ztflb.zip" has 17 characters, less 9
    // leaves "/home/a/". The size test keeps the subtraction from wrapping below zero.
    const std::string shown = path.text();
    folder.setText(shown.size() >= name.size() ? shown.substr(0, shown.size() - name.size()) : "");
    return name;
}

bool importMayStart(const std::string& path, const std::string& unpackMark, const std::string& question) {
    using rt::ui::Icon;
    if (rt::str::trim(path).empty()) {
        rt::ui::messageBox("提示信息", "请先选择导入文件", Icon::Exclamation);
        return false;
    }
    if (unpackMark != "S") {
        rt::ui::messageBox("提示信息", "文件未被成功解包，不能进行导入操作", Icon::Exclamation);
        return false;
    }
    // Any answer but 1, the OK button, stops the import.
    return rt::ui::messageBox("系统提示信息", question, Icon::Exclamation, rt::ui::Buttons::OkCancel, 2) == 1;
}

bool replaceRows(rt::db::Transaction& sqlca, const std::string& deleteSql, rt::dw::DataWindow& dw,
                 std::string& reason) {
    // The results of the single steps are not looked at here: commit alone decides, and the reason
    // is read while the unit still exists.
    rt::dw::UnitOfWork unit(sqlca);
    unit.execute(deleteSql);
    unit.update(dw);
    if (unit.commit()) return true;
    reason = unit.reason();
    return false;
}

}  // namespace maintenance
