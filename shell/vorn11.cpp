#include "shell/vorn11.h"

#include "maintenance/database.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/app.h"
#include "runtime/ini.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace shell {

namespace {
const char* kProfile = "profile vorn11";
}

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
    const std::string ini = folder + "vorn11.ini";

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

    if (sqlca.connect() != 0) {
        rt::ui::messageBox("Cannot Connect to Database", sqlca.SQLErrText, rt::ui::Icon::Information);
        return false;
    }
    a.appFolder = folder;
    // A database of an earlier version gets the tables and columns added since.
    if (std::string error; !maintenance::upgradeSchema(sqlca, &error)) {
        rt::ui::messageBox("系统提示信息", "数据库结构更新失败，数据库未作任何改动，系统不能启动。\n" + error,
                           rt::ui::Icon::StopSign);
        sqlca.disconnect();
        return false;
    }

    rt::ui::runScript([] { rt::ui::open("w_login"); });
    return true;
}

}  // namespace shell
