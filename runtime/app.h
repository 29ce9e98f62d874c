// Program-wide objects and values shared by both libraries.
#pragma once

#include <any>
#include <string>

#include "runtime/db/connection.h"
#include "runtime/value.h"

namespace rt {

// Carries a window's parameter from its opener and a dialog's result back.
struct Message {
    Value stringParm;          // a string parameter or result
    double doubleParm = 0;     // a number parameter or result
    std::any powerObjectParm;  // a structure
    void clear() {
        stringParm = Value();
        doubleParm = 0;
        powerObjectParm.reset();
    }
};

struct App {
    std::string name = "vorn11";
    db::Transaction sqlca;  // the shared connection
    Message message;
    std::string appFolder;       // absolute, ends in "/"
    Value registeredLevel;       // "1", "2", or null before a registration
    Value registrationDateFlag;  // "Y" once the registration requires the registration date
    std::string helpTitle, helpText;
    std::string dataDir;  // where dataobjects/ and resources/ are found
};

App& app();

// The profile's name in the application folder.
inline constexpr const char* kProfileName = "vorn11.ini";
// The profile of the application folder.
std::string profileFile();

// At start, before anything in it is read: the path and why the application folder (ends in
// "/") or its profile cannot be used; "" when they can. A folder of another account, or one
// that its group (unless it holds the person alone) or others may write, sticky or not, is
// refused (then *remedy says what to do); the person's own and the system administrator's are
// taken. The profile is refused when no file of the person's own stands under its name (its
// letter case ignored) but something else does: a link, a pipe, another account's file.
std::string foreignApplicationFolder(const std::string& appFolder, const std::string& profile,
                                     std::string* remedy = nullptr);
// At start, before it is opened: the path and why the database file cannot be used, being
// another account's; "" when it can (or is no regular file: the connection says so). One of the
// person's own that others may read or write is made readable and writable by the person alone.
// A journal file beside it that is not a regular file of the person's own is refused too.
std::string foreignDatabaseFile(const std::string& file);

// The folder that holds dataobjects/ and resources/: $VORN11_DATA, else the source tree.
std::string defaultDataDir();

}  // namespace rt
