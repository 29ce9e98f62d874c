// Program-wide objects and values shared by both libraries.
#pragma once

#include <any>
#include <string>

#include "runtime/db/connection.h"
#include "runtime/value.h"

namespace rt {

// Carries a window's parameter from its opener and a dialog's result back.
struct Message {
    Value stringParm;       // a string parameter or result
    double doubleParm = 0;  // a number parameter or result
    std::any powerObjectParm;  // a structure
    void clear() { stringParm = Value(); doubleParm = 0; powerObjectParm.reset(); }
};

struct App {
    std::string name = "vorn11";
    db::Transaction sqlca;       // the shared connection
    Message message;
    std::string appFolder;       // absolute, ends in "/"
    Value registeredLevel;       // "1", "2", or null before a registration
    Value registrationDateFlag;  // "Y" once the registration requires the registration date
    std::string helpTitle, helpText;
    std::string dataDir;         // where dataobjects/ and resources/ are found
};

App& app();

// The folder that holds dataobjects/ and resources/: $VORN11_DATA, else the source tree.
std::string defaultDataDir();

}  // namespace rt
