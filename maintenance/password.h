// The stored password: one row of vorn_pwd holding a salted slow hash (libsodium
// crypto_pwhash_str, interactive limits) of the password with its outer blanks trimmed.
// The password itself is never stored.
#pragma once

#include <string>

#include "runtime/db/connection.h"

namespace maintenance {

// The hash string of `password` trimmed of leading and trailing blanks; "" when hashing fails.
std::string hashPassword(const std::string& password);
// True when `password`, trimmed, is the password behind `hash`; false for an empty or
// malformed hash.
bool verifyPassword(const std::string& hash, const std::string& password);

// Reads the stored hash with a keyless single-row SELECT; the target stays "" when no row
// is found or the read fails. Returns the statement's result code, which the caller must look at.
[[nodiscard]] int readStoredHash(rt::db::Transaction& sqlca, std::string& hash);
// True when a non-empty hash is stored (false when it could not be read, said).
bool passwordStored(rt::db::Transaction& sqlca);
// True when `typed`, trimmed, matches the stored password; false when none is stored or it could
// not be read (said).
bool checkPassword(rt::db::Transaction& sqlca, const std::string& typed);
// Replaces the stored password by the hash of `newPassword` trimmed (inserts the row when
// none exists yet). Returns the result code of the writing statement (0 on success).
int storePassword(rt::db::Transaction& sqlca, const std::string& newPassword);

}  // namespace maintenance
