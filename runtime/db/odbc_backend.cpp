#include "runtime/db/connection.h"

namespace rt::db {

std::unique_ptr<Backend> openOdbc(const std::string&, std::string& error) {
    error = "ODBC 接口尚未提供";
    return nullptr;
}

}  // namespace rt::db
