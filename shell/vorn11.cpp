#include "shell/vorn11.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "maintenance/database.h"
#include "maintenance/dbfile.h"
#include "runtime/app.h"
#include "runtime/db/profile_secret.h"
#include "runtime/db/sqlite_file.h"
#include "runtime/dw/datawindow.h"
#include "runtime/files.h"
#include "runtime/ini.h"
#include "runtime/placement.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace shell {

namespace {
const char* kProfile = "profile vorn11";

// The database as a person knows it: its file, or the connection's name for another backend.
std::string databaseName(const rt::db::Transaction& sqlca) {
    std::string file = rt::db::sqliteFile(sqlca);
    return file.empty() ? "数据库 " + sqlca.Database : "数据库文件 " + file;
}

// The start ends on a folder or file that is not the person's, before the database is opened.
void refuseForeign(const std::string& why, const std::string& remedy = "") {
    rt::ui::messageBox(
        "系统提示信息",
        why + "，系统不能启动，数据库没有打开。\n" +
            (remedy.empty() ? "请在自己的应用目录中使用自己的配置文件和数据库启动本系统。" : remedy),
        rt::ui::Icon::StopSign);
}
// The start ends where the folder's lock and journals cannot be kept: a second program would
// start beside this one, and a kill would never be put right.
void refuseUnusable(const std::string& folder, const std::string& unwritable, const std::string& unusable) {
    std::string text = "本系统的专用文件夹不能使用：" + unusable + "，系统不能启动，数据库没有打开。\n";
    if (unwritable.empty()) {
        text += "请检查应用目录 " + folder + " 所在的磁盘后再启动。";
    } else {
        const std::string state = rt::files::stateFolder();
        text += "应用目录 " + folder + " 不能写入（" + unwritable + "），本系统的专用文件夹" +
                (state.empty() ? "要放在用户的主目录中" : "因此放在 " + state + " 中") + "。\n" +
                "请把挡在那里的不属于自己的文件或文件夹移走，或者去掉别的用户对所说目录的写权限（chmod "
                "go-w），或者把环境变量 XDG_STATE_HOME 设为自己的一个文件夹，或者在自己可以写入的应用目录中"
                "启动本系统。";
    }
    rt::ui::messageBox("系统提示信息", text, rt::ui::Icon::StopSign);
}
}  // namespace

vorn11::vorn11() : currentDirectory(&vorn11::processDirectory) {
    rt::App& a = rt::app();
    a.name = "vorn11";
    a.message.clear();
    a.registeredLevel = rt::Value();
    a.registrationDateFlag = rt::Value();
    a.helpTitle.clear();
    a.helpText.clear();
    if (a.dataDir.empty()) a.dataDir = rt::defaultDataDir();
}

vorn11::~vorn11() {
    rt::App& a = rt::app();
    a.message.clear();
    a.registeredLevel = rt::Value();
    a.registrationDateFlag = rt::Value();
    a.helpTitle.clear();
    a.helpText.clear();
}

std::optional<std::string> vorn11::processDirectory() {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

std::string vorn11::applicationFolder(const std::string& startFolder) {
    std::string f = rt::str::trim(startFolder);
    if (f.empty() || f.back() != '/') f += '/';
    return f;
}

bool vorn11::open() {
    rt::App& a = rt::app();
    // The profile is found in the starting folder, so that folder must be known first.
    std::optional<std::string> start = currentDirectory ? currentDirectory() : std::nullopt;
    if (!start || rt::str::trim(*start).empty() || rt::str::trim(*start).front() != '/') {
        rt::ui::messageBox("系统提示信息", "无法读取当前目录，系统不能启动。", rt::ui::Icon::StopSign);
        return false;
    }
    const std::string folder = applicationFolder(*start);
    const std::string ini = folder + rt::kProfileName;
    // Nothing another account could have put there is taken: its profile could lead the records
    // into its file, its journal replace them.
    std::string remedy;
    if (const std::string foreign = rt::foreignApplicationFolder(folder, ini, &remedy); !foreign.empty()) {
        refuseForeign(foreign, remedy);
        return false;
    }
    // One program per application folder; the one already running goes on undisturbed.
    folderLock_ = std::make_unique<rt::files::ApplicationFolderLock>(folder);
    if (const std::string unsafe = folderLock_->unsafe(); !unsafe.empty()) {
        folderLock_.reset();
        rt::ui::messageBox("系统提示信息",
                           "本系统的专用文件夹 " + unsafe + "，系统不能启动，数据库没有打开。\n" +
                               "请把它移走或改名后再启动。",
                           rt::ui::Icon::StopSign);
        return false;
    }
    if (folderLock_->refused()) {
        folderLock_.reset();
        rt::ui::messageBox("系统提示信息",
                           "应用目录 " + folder + " 正由另一个已经运行的本系统使用，不能再次启动。\n" +
                               "请使用已经打开的窗口，或者先退出它再启动。",
                           rt::ui::Icon::StopSign);
        return false;
    }
    // A folder that cannot be written has its lock and journals in the state folder.
    const std::string unwritable = folderLock_->unwritable();
    if (const std::string unusable = folderLock_->unusable(); !unusable.empty()) {
        folderLock_.reset();
        refuseUnusable(folder, unwritable, unusable);
        return false;
    }
    rt::files::recoverPlacements(folder);

    rt::db::Transaction& sqlca = a.sqlca;
    sqlca.DBMS = rt::ini::profileString(ini, kProfile, "dbms", "");
    sqlca.Database = rt::ini::profileString(ini, kProfile, "database", "");
    sqlca.UserId = rt::ini::profileString(ini, kProfile, "userid", "");
    sqlca.DBPass = rt::ini::profileString(ini, kProfile, "dbpass", "");
    sqlca.LogId = rt::ini::profileString(ini, kProfile, "logid", "");
    sqlca.LogPass = rt::ini::profileString(ini, kProfile, "LogPassWord", "");
    sqlca.ServerName = rt::ini::profileString(ini, kProfile, "servername", "");
    sqlca.DBParm = rt::ini::profileString(ini, kProfile, "dbparm", "");
    sqlca.AutoCommit = true;
    sqlca.baseFolder = folder;
    // A profile holding a password is the person's alone, as the database is.
    if (rt::db::holdsPassword(sqlca)) rt::db::closeProfile(ini);

    // An empty or unreadable file is never taken for a new, empty database.
    std::string notWhole;
    if (const std::string file = rt::db::sqliteFile(sqlca); !file.empty()) {
        // A path the system cannot look at (too long, a folder the person may not enter) ends here;
        // a missing one is said by the connection.
        if (struct stat st{}; !rt::files::lookAt(file, st, true) && errno != ENOENT) {
            folderLock_.reset();
            rt::ui::messageBox("Cannot Connect to Database",
                               "数据库文件 " + file + " 无法使用，系统不能启动，数据库没有打开。\n" +
                                   rt::systemReason(errno),
                               rt::ui::Icon::StopSign);
            return false;
        }
        maintenance::tidyDatabaseFolder(file);
        if (const std::string foreign = rt::foreignDatabaseFile(file); !foreign.empty()) {
            folderLock_.reset();
            refuseForeign(foreign);
            return false;
        }
        if (struct stat st{}; rt::files::lookAt(file, st, true)) rt::db::isDatabaseFile(file, notWhole);
    }
    if (!notWhole.empty()) {
        rt::ui::messageBox("Cannot Connect to Database", notWhole, rt::ui::Icon::Information);
        return false;
    }
    if (sqlca.connect() != 0) {
        // The profile that gave no connection is named with its folder.
        if (!rt::files::mayRead(ini))
            sqlca.SQLErrText = (errno == ENOENT ? "找不到配置文件 " : "无法读取配置文件 ") + ini + "（目录 " +
                               folder + "）\n" + sqlca.SQLErrText;
        rt::ui::messageBox("Cannot Connect to Database", sqlca.SQLErrText, rt::ui::Icon::Information);
        return false;
    }
    // One program per server database, as one per application folder: the server's session lock
    // ends with the connection, also when the program is killed.
    char host[256] = {0};
    ::gethostname(host, sizeof host - 1);
    if (const rt::db::Outcome held = sqlca.backend()->hold(std::string(host) + ":" + folder);
        held.code != 0) {
        rt::ui::messageBox("系统提示信息",
                           held.code == rt::db::kNotFound
                               ? databaseName(sqlca) + " 正由" + held.errorText + "使用，不能再次启动。\n" +
                                     "请使用已经打开的窗口，或者先退出它再启动。"
                               : databaseName(sqlca) + " 无法使用，系统不能启动。\n" + held.errorText,
                           rt::ui::Icon::StopSign);
        sqlca.disconnect();
        return false;
    }
    // A read that failed and that no caller looked at says so, in every window (a list, a value);
    // the reads of one command that fail say it once (the first one's reason: a lost connection
    // names the server's words only the first time).
    rt::db::setReadFailureReporter([](const std::string& text) {
        static long saidIn = -1;
        static bool saying = false;  // lists read while the box is shown belong to the same command
        if (saying || saidIn == rt::ui::commandNumber()) return;
        saying = true;
        rt::ui::readFailed(text);
        saying = false;
        saidIn = rt::ui::commandNumber();
    });
    // A lost connection made again by a command is said.
    sqlca.reconnected = [] {
        rt::ui::messageBox("系统提示信息", "与数据库服务器的连接已恢复。", rt::ui::Icon::Information);
    };
    a.appFolder = folder;
    // An empty server database gets the schema and the starter data, as a missing file does.
    if (maintenance::isEmptyServerDatabase(sqlca)) {
        if (std::string error; !maintenance::fillServerDatabase(sqlca, &error, a.dataDir)) {
            rt::ui::messageBox(
                "系统提示信息",
                databaseName(sqlca) + " 建立数据库结构失败，数据库未作任何改动，系统不能启动。\n" + error,
                rt::ui::Icon::StopSign);
            sqlca.disconnect();
            return false;
        }
    }
    // Another program's database is left as it is.
    if (std::string why; !maintenance::isSystemDatabase(sqlca, &why)) {
        rt::ui::messageBox("系统提示信息",
                           databaseName(sqlca) + " " + why + "，系统不能启动，数据库未作任何改动。",
                           rt::ui::Icon::StopSign);
        sqlca.disconnect();
        return false;
    }
    // A database of an earlier version gets the tables and columns added since.
    if (std::string error; !maintenance::upgradeSchema(sqlca, &error)) {
        rt::ui::messageBox("系统提示信息", "数据库结构更新失败，数据库未作任何改动，系统不能启动。\n" + error,
                           rt::ui::Icon::StopSign);
        sqlca.disconnect();
        return false;
    }

    std::string cannotWrite;
    if (!unwritable.empty())
        cannotWrite = "应用目录 " + folder + " 不能写入（" + unwritable +
                      "），数据将无法存盘，写入数据的命令将会失败。";
    if (sqlca.backend() && sqlca.backend()->readOnly())
        cannotWrite +=
            (cannotWrite.empty() ? "" : "\n") + databaseName(sqlca) + " 不能写入（只读），数据将无法存盘。";
    if (!cannotWrite.empty()) rt::ui::messageBox("系统提示信息", cannotWrite, rt::ui::Icon::Exclamation);

    rt::ui::runScript([] { rt::ui::open("w_login"); });
    return true;
}

}  // namespace shell
