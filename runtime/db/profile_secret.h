// A profile that holds a password of the database is the person's alone.
#pragma once

#include <string>

#include "runtime/db/connection.h"

namespace rt::db {

// Whether the connection's properties, as the profile gave them, hold a password: DBPass,
// LogPass, or a PWD= or Password= in DBParm.
bool holdsPassword(const Transaction& t);

// Closes the profile `path` to the person alone (its mode without the group's and others'
// bits) when it is a regular file of the person's own; nothing else is touched.
void closeProfile(const std::string& path);

}  // namespace rt::db
