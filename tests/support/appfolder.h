// A fresh application folder for a test: vorn11.ini, a database, the shared connection.
#pragma once

#include <functional>
#include <string>

#include "runtime/db/connection.h"

namespace vorn::test {

// Runs on every fresh database before the test uses it (the schema set-up registers itself here).
using DatabaseInitializer = std::function<void(rt::db::Transaction&)>;
void setDatabaseInitializer(DatabaseInitializer init);

class AppFolder {
public:
    struct Options {
        bool connect = true;     // connect rt::app().sqlca to the database
        bool initialise = true;  // run the database initializer
        bool createDatabase = true;
    };
    AppFolder();
    explicit AppFolder(Options o);
    ~AppFolder();
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;

    // Absolute, ending in "/".
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }
    std::string iniFile() const { return file("vorn11.ini"); }
    std::string dbFile() const { return file("vorn11.db"); }
    // Writes a file (UTF-8 text as given) into the folder; returns its path.
    std::string write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
    std::string savedAppFolder_;
};

}  // namespace vorn::test
