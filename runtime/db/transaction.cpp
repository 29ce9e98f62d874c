#include "runtime/db/connection.h"

namespace rt::db {

Transaction::Transaction() = default;
Transaction::~Transaction() = default;

}  // namespace rt::db
