// The ODBC data-source set-up of the export window: registers the user data source "cl" for an
// installed dBASE driver found by name in unixODBC's driver list. Nothing in the program calls it.
#pragma once

#include <string>

namespace exchange {

struct DataSourceFiles {
    std::string driverList;  // odbcinst.ini: the installed drivers
    std::string sourceList;  // the user's odbc.ini: where the data source is written
    std::string settings;    // regedit.ini, section "INI": Start and UID
};

// The files of this machine and user: $ODBCSYSINI (else /etc)/odbcinst.ini, $ODBCINI (else
// ~/.odbc.ini), and regedit.ini in the application folder.
DataSourceFiles defaultDataSourceFiles();

inline constexpr const char* kDbaseDriver = "PB DataDirect OEM 4.2 dBASEFile";
inline constexpr const char* kDataSource = "cl";

// Registers the data source; the outcome is shown only by the two error messages. The
// password of regedit.ini is not copied: a data source file is readable text.
void registerDataSource(const std::string& database, const DataSourceFiles& files);

}  // namespace exchange
