// A fresh application folder for a test: vorn11.ini, a database, the shared connection, and
// optionally the installation's registration.
#pragma once

#include <functional>
#include <string>

#include "runtime/db/connection.h"

namespace vorn::test {

// What vorn11.db holds when the test starts.
enum class Database {
    None,     // no file
    Empty,    // an empty database
    Schema,   // every table and index of the schema, no rows
    Starter,  // the schema with the starter data, as a new installation has it
};

// The registration row (gljg) the installation starts with.
enum class Registration {
    None,
    Agency,  // "A01", level 1, 省科技厅
    Unit,    // "A01", level 2, 华南理工研究所
};

class AppFolder {
public:
    struct Options {
        Database database = Database::Empty;
        bool connect = true;  // rt::app().sqlca on the database (not for Database::None)
        Registration registration = Registration::None;
        bool dataProcessing = false;  // the data-processing library loaded (see loadDataProcessing)
        // Runs on the connected database before the registration is stored.
        std::function<void(rt::db::Transaction&)> initialise;
    };
    AppFolder();
    explicit AppFolder(Options o);
    explicit AppFolder(Database database) : AppFolder(Options{database}) {}
    ~AppFolder();
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;

    // Puts the application folder and the shared connection on this folder (tests with more
    // than one installation); the connection is on the folder made or entered last.
    void enter() const;

    // Absolute, ending in "/".
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }
    std::string iniFile() const { return file("vorn11.ini"); }
    std::string dbFile() const { return file("vorn11.db"); }
    // A sub-folder, created; ends in "/".
    std::string dir(const std::string& name) const;
    // Writes a file (UTF-8 text as given) into the folder; returns its path.
    std::string write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
    std::string savedAppFolder_;
};

// A new installation: its own folder with the starter database, the shared connection on it.
class Installation : public AppFolder {
public:
    Installation() : AppFolder(Database::Starter) {}
};

// Runs on every database a folder made with the default options gets (an empty one), as the
// older suites set their database up; new suites choose Options::database instead.
void setDatabaseInitializer(std::function<void(rt::db::Transaction&)> init);

// Creates the database file `path` holding `kind` (made once per test program, then copied).
void createDatabaseFile(const std::string& path, Database kind);

// Stores the installation's registration row: level "1" an agency, "2" a unit.
void registerAs(const std::string& code, const std::string& level, const std::string& name);

// Loads the data-processing library from the test program's folder as the starter loads it:
// its windows and functions register by name (the numbering rule, the counters, the prompts).
void loadDataProcessing();

}  // namespace vorn::test
