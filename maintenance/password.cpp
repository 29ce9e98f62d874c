/*
 * Hashes, stores and checks a single password. Storing trims and hashes the typed text and writes
 * the result; checking reads that string back and lets libsodium test the typed text against it.
 * Hashing and verifying both pass through a one-time initialisation of libsodium, whose failure
 * shows as an empty hash or a failed check. Both sides trim in the same way, so a change to the
 * trimming would lock out stored passwords.
 */
#include "maintenance/password.h"

#include <sodium.h>

namespace maintenance {

namespace {

// Leading and trailing blanks (the space character only) removed.
std::string trimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    // An all-blank string has nothing to keep. Otherwise "  ab c " gives b = 2 and e = 5, so four
    // characters, "ab c", with the inner blank kept.
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

bool sodiumReady() {
    // sodium_init returns 1 when it was already done and -1 on failure, hence the >= 0. A failure
    // is remembered too and not tried again.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

}  // namespace

std::string hashPassword(const std::string& password) {
    if (!sodiumReady()) return {};
    std::string plain = trimBlanks(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.data(), plain.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return std::string(out);
}

bool verifyPassword(const std::string& hash, const std::string& password) {
    if (!sodiumReady()) return false;
    std::string h = trimBlanks(hash);
    // The verifier reads a NUL-terminated string, which with its NUL must fit
    // crypto_pwhash_STRBYTES.
    if (h.empty() || h.size() >= crypto_pwhash_STRBYTES) return false;
    std::string plain = trimBlanks(password);
    return crypto_pwhash_str_verify(h.c_str(), plain.data(), plain.size()) == 0;
}

int readStoredHash(rt::db::Transaction& sqlca, std::string& hash) {
    rt::Value v("");
    const int rc = sqlca.selectInto("SELECT pwd_hash FROM vorn_pwd", {&v});
    hash = v.isNull() ? std::string() : v.toString();
    return rc;
}

bool passwordStored(rt::db::Transaction& sqlca) {
    std::string h;
    if (readStoredHash(sqlca, h) == rt::db::kError) return rt::db::sayReadFailure(sqlca.SQLErrText), false;
    return !trimBlanks(h).empty();
}

bool checkPassword(rt::db::Transaction& sqlca, const std::string& typed) {
    std::string h;
    if (readStoredHash(sqlca, h) == rt::db::kError) return rt::db::sayReadFailure(sqlca.SQLErrText), false;
    return verifyPassword(h, typed);
}

int storePassword(rt::db::Transaction& sqlca, const std::string& newPassword) {
    std::string h = hashPassword(newPassword);
    if (h.empty()) {
        // No statement has run, so the error is set by hand for callers that look at the
        // transaction.
        sqlca.SQLCode = rt::db::kError;
        sqlca.SQLErrText = "无法生成口令摘要";
        return sqlca.SQLCode;
    }
    // Updating first and inserting only when no row was found keeps the table at one row.
    int rc = sqlca.execute("UPDATE vorn_pwd SET pwd_hash = ?", {rt::Value(h)});
    if (rc == rt::db::kNotFound)
        rc = sqlca.execute("INSERT INTO vorn_pwd (pwd_hash) VALUES (?)", {rt::Value(h)});
    return rc;
}

}  // namespace maintenance
