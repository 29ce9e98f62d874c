/*
 * Resolves the ODBC ini paths for this machine and user, then writes one data source to the user's
 * file. The paths travel in a DataSourceFiles, so registration itself never consults the
 * environment. The driver lookup comes first, and a missing driver ends the work before anything
 * is written.
 */
#include "exchange/export_odbc.h"

#include <cstdlib>

#include "runtime/app.h"
#include "runtime/ini.h"
#include "runtime/ui/ui.h"

namespace exchange {

DataSourceFiles defaultDataSourceFiles() {
    DataSourceFiles f;
    // A variable set to an empty string counts as unset, here and for ODBCINI below.
    const char* sys = std::getenv("ODBCSYSINI");
    f.driverList = std::string(sys && *sys ? sys : "/etc") + "/odbcinst.ini";
    const char* user = std::getenv("ODBCINI");
    const char* home = std::getenv("HOME");
    f.sourceList = user && *user ? user : std::string(home ? home : "") + "/.odbc.ini";
    f.settings = rt::app().appFolder + "regedit.ini";
    return f;
}

void registerDataSource(const std::string& database, const DataSourceFiles& files) {
    // A default no real path would equal, so an absent entry is told apart from one that is
    // present but empty.
    const char* kMissing = "\x01";
    const std::string driver = rt::ini::profileString(files.driverList, kDbaseDriver, "Driver", kMissing);
    if (driver == kMissing) {
        rt::ui::messageBox("错误", std::string("未安装") + kDbaseDriver + " 驱动！",
                           rt::ui::Icon::Information);
        return;
    }
    const std::string start = rt::ini::profileString(files.settings, "INI", "Start", " ");
    const std::string uid = rt::ini::profileString(files.settings, "INI", "UID", " ");
    // The driver's folder: the path up to and including its last "/".
    const auto slash = driver.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : driver.substr(0, slash + 1);
    // For driver "/opt/a/d.so" and Start "run" the Start written is "/opt/a/run"; a driver without
    // "/" leaves it unprefixed.
    const std::pair<std::string, std::string> values[] = {{"AutoStop", "yes"},
                                                          {"Database", database},
                                                          {"Driver", driver},
                                                          {"Start", folder + start},
                                                          {"UID", uid}};
    bool ok = rt::ini::setProfileString(files.sourceList, "ODBC Data Sources", kDataSource,
                                        "Sybase SQL Anywhere 5.0");
    // The first failed write stops the rest; entries written before it are not taken back here.
    for (const auto& [key, value] : values) {
        if (!ok) break;
        ok = rt::ini::setProfileString(files.sourceList, kDataSource, key, value);
    }
    if (!ok) rt::ui::messageBox("错误", "读取系统文件或写注册表出错 ！", rt::ui::Icon::Information);
}

}  // namespace exchange
