#include "tests/driver/server_db.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

#include "runtime/ini.h"

namespace drive {

namespace {
std::string readConnect(const std::string& stateDir) {
    std::ifstream in(stateDir + "/connect");
    std::string line;
    std::getline(in, line);
    return line;
}

// The connect string with DATABASE= naming `name`.
std::string withDatabase(const std::string& base, const std::string& name) {
    const std::string key = "DATABASE=postgres;";
    std::string s = base;
    if (size_t at = s.find(key); at != std::string::npos)
        return s.replace(at, key.size(), "DATABASE=" + name + ";");
    return s + "DATABASE=" + name + ";";
}
}  // namespace

ServerDatabases::ServerDatabases(std::string stateDir) : base_(readConnect(stateDir)) {}

ServerDatabases::~ServerDatabases() {
    if (made_.empty()) return;
    try {
        for (const auto& name : made_)
            admin().execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", rt::db::Params{});
    } catch (...) {
    }
}

bool ServerDatabases::available(const std::string& stateDir) { return !readConnect(stateDir).empty(); }

rt::db::Backend& ServerDatabases::admin() {
    if (!admin_) {
        std::string error;
        admin_ = rt::db::openOdbc(base_, error);
        if (!admin_) throw std::runtime_error("cannot reach the test server: " + error);
    }
    return *admin_;
}

std::pair<std::string, std::string> ServerDatabases::make() {
    static std::atomic<int> serial{0};
    std::random_device rd;
    const std::string name = "vorn_t" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + "_" +
                             std::to_string(rd() % 100000);
    rt::db::Outcome o =
        admin().execute("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8'", rt::db::Params{});
    if (o.code == rt::db::kError)
        throw std::runtime_error("the test server made no database: " + o.errorText);
    made_.push_back(name);
    return {name, withDatabase(base_, name)};
}

bool ServerDatabases::pointProfile(const std::string& ini, const std::string& name,
                                   const std::string& connect) {
    const char* p = "profile vorn11";
    return rt::ini::setProfileString(ini, p, "dbms", "ODBC") &&
           rt::ini::setProfileString(ini, p, "database", name) &&
           rt::ini::setProfileString(ini, p, "dbparm", "ConnectString='" + connect + "'");
}

}  // namespace drive
