// Empty databases of their own on the test server (tests/server/pg-cluster), one per
// installation of a scenario, dropped when the scenario ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/db/connection.h"

namespace drive {

class ServerDatabases {
public:
    // `stateDir` holds "connect", the connect string to the server's "postgres" database.
    explicit ServerDatabases(std::string stateDir);
    ~ServerDatabases();
    // Whether the server is there (its state folder holds a connect string).
    static bool available(const std::string& stateDir);
    // Makes an empty database in UTF8 and returns its name and the connect string to it.
    // Throws std::runtime_error when the server refuses.
    std::pair<std::string, std::string> make();
    // The scenario's own statement (written for the embedded file) as the server takes it: a
    // trigger that refuses a write, printf('..%0Nd..', x), strftime('%Y', 'now'), char(n, ...),
    // quote(column) and repeat by zeroblob become the server's own forms. A trigger may need two
    // statements; DROP TRIGGER names its table.
    std::vector<std::string> translate(const std::string& sql);
    // Writes the profile lines that point `ini` at the database `name`.
    static bool pointProfile(const std::string& ini, const std::string& name, const std::string& connect);

    // The last database made: the server ends its sessions and takes no new ones (`takes`
    // false), as a server that stops does, or takes them again.
    void takeConnections(bool takes);
    // The processes of the last database's sessions stopped (SIGSTOP), as a server that no longer
    // answers, or let run again.
    void stopSessions(bool stop);

private:
    rt::db::Backend& admin();
    std::vector<int> stopped_;
    std::string base_;
    std::unique_ptr<rt::db::Backend> admin_;
    std::vector<std::string> made_;
    std::vector<std::pair<std::string, std::string>> triggers_;  // (name, table)
};

}  // namespace drive
