/*
 * Gives a chosen report package a new three-place code. cb_6 picks and opens the package and
 * enables cb_1 only when it is usable; cb_1 checks the code, works out the old and new member
 * names, unpacks into a staging folder, renames there and packs the result under the new name.
 * path_, file_ and package_ carry the choice from one button to the other. Each start of cb_1
 * disables it again, so another run needs a new choice of file.
 */
#include "exchange/w_rename.h"

#include "exchange/package_members.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/gbk.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Buttons;
using rt::ui::Icon;

namespace exchange {

namespace {

const char* kInfo = "系统提示信息";

void tell(const std::string& text) { rt::ui::messageBox(kInfo, text, Icon::Information); }

// Characters a file name cannot carry.
bool unfitForName(const std::string& code) {
    // Taken as unsigned char because the bytes of non-ASCII characters would be negative in a
    // signed char and pass for control characters below 0x20.
    for (unsigned char c : code)
        if (c < 0x20 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
            return true;
    return false;
}

// The members a package must hold to be renamed; the others are carried when present.
bool required(int m) { return m <= kPatents; }

}  // namespace

w_rename::w_rename()
    : DefinedWindow("w_rename"),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      st_currpath(bind<rt::ui::StaticText>("st_currpath")),
      cb_6(bind<rt::ui::CommandButton>("cb_6")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")) {
    cb_2.clicked = [this] { closeWindow(); };
    cb_6.clicked = [this] { cb_6_clicked(); };
    cb_1.clicked = [this] { cb_1_clicked(); };
}

// Defined here, where Package is a complete type: the header only declares it, and the unique_ptr
// member needs the full type to delete it.
w_rename::~w_rename() = default;

void w_rename::open() { cb_1.setEnabled(false); }

void w_rename::cb_6_clicked() {
    auto choice =
        rt::ui::ui().fileOpenDialog("请选择要改名的文件:", "ARJ", "files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ");
    if (!choice) return;
    // The earlier choice is dropped before the new one is checked, so a rejected file cannot leave
    // cb_1 working on the previous package.
    cb_1.setEnabled(false);
    package_.reset();
    path_ = rt::str::trim(choice->path);
    file_ = rt::str::trim(choice->fileName);
    sle_1.setText(path_);
    std::string folder = rt::files::folderOf(path_);
    // The final "/" matters because cb_1 reads this text back and appends the package name
    // directly to it.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    st_currpath.setText(folder);
    // Without regard to case. Passing this test also guarantees at least four characters, which
    // the substr(4, ...) in cb_1 relies on.
    if (rt::str::upper(file_.substr(0, 4)) != "CGSB") {
        tell("所选文件非成果上报文件");
        sle_1.setText("");
        return;
    }
    auto package = std::make_unique<rt::formats::Package>(path_);
    std::string error = package->error();
    // A package that opens but lists no members is refused too; when no error text explains it,
    // the message says that there are no data files.
    if (!package->ok() || package->members(&error).empty()) {
        tell("所选文件非成果上报文件\n" + (error.empty() ? "文件中没有任何数据文件。" : error));
        sle_1.setText("");
        return;
    }
    // Handed over only after every check, so package_ is either null or a package that opened and
    // listed members.
    package_ = std::move(package);
    cb_1.setEnabled(true);
}

void w_rename::cb_1_clicked() {
    cb_1.setEnabled(false);
    const std::string code = rt::str::trim(sle_2.text());
    if (code.empty()) return tell("请输入要更改的代码!");
    // The length is counted in GBK bytes, not characters: "A01" has three, and a Chinese character
    // takes two of them.
    if (rt::gbk::byteLength(code) != 3) return tell("代码必须为三位!");
    if (unfitForName(code)) return tell("代码中不能含有 \\ / : * ? \" < > | 等字符!");

    // The old names: plain for a completing unit's package, otherwise coded with the old code.
    const std::string lowered = rt::str::lower(file_);
    const bool plain = lowered == "cgsbqy.zip" || lowered == "cgsbqy.arj";
    const std::size_t dot = file_.find('.');
    // The old code is what stands between "cgsb" and the first dot: in "cgsbA01.zip" the dot is at
    // 7, so substr(4, 3) gives "A01". Without a dot the rest of the name is taken.
    const std::string oldCode =
        plain ? "" : file_.substr(4, dot == std::string::npos ? std::string::npos : dot - 4);
    const PackageNames from = packageNames(!plain, oldCode), to = packageNames(true, code);
    const std::string folder = st_currpath.text();
    // The ending is compared as well, so "cgsbA01.arj" with the code A01 goes on and becomes a
    // .zip.
    if (rt::str::lower(to.packageFile()) == lowered) return tell("新代码与原代码相同，不需要改名!");

    if (rt::ui::messageBox(kInfo, "将要上报文件改为" + to.packageFile() + "吗?", Icon::Question,
                           Buttons::YesNo, 2) != 1)
        return;

    // Another package under the new name is replaced only when the person says so.
    const std::string existing = rt::files::findFileNoCase(folder, to.packageFile());
    if (!existing.empty() &&
        rt::ui::messageBox(
            kInfo, "文件夹中已有上报文件" + rt::files::nameOf(existing) + "，是否用改名后的文件替换它?",
            Icon::Question, Buttons::YesNo, 2) != 1)
        return;

    rt::ui::HourGlass hourglass;
    auto failed = [](const std::string& why) {
        rt::ui::messageBox(kInfo, "上报文件改名失败！\n" + why, Icon::StopSign);
    };
    // The members are taken out into the private folder, renamed there and packed in place.
    rt::files::StagingDir staged;
    if (!staged.ok()) return failed(staged.error());
    if (!package_) return failed("请先选择要改名的文件。");
    auto r = package_->unpackNamed(staged.path(), from.members);
    if (!r.ok) return failed(r.error);
    std::vector<std::string> members;
    for (int m = 0; m < kMemberCount; ++m) {
        // Looked up without regard to case, since the package may hold "VORNA01.TXT" where the
        // names here end in ".TXT" after a lower-case stem.
        const std::string found = rt::files::findFileNoCase(staged.path(), from.members[m]);
        if (found.empty()) {
            // The first five members, up to kPatents, must be there; a package without awards,
            // units or experts is renamed with what it has.
            if (required(m)) return failed("上报文件中没有数据文件 " + from.members[m] + "。");
            continue;
        }
        const std::string renamed = staged.path() + to.members[m];
        if (std::string why; !rt::files::renameFile(found, renamed, &why))
            return failed("无法写入文件：" + renamed + "\n" + why);
        // Collected in packing order, and only the members that were found and renamed.
        members.push_back(renamed);
    }
    // An existing package is overwritten under the spelling it already has, so a name differing
    // only in case does not end up beside it.
    r = rt::formats::pack(existing.empty() ? folder + to.packageFile() : existing, members);
    if (!r.ok) return failed(r.error);
    tell("上报文件名修改成功!");
}

VORN_REGISTER_WINDOW(w_rename);

}  // namespace exchange
