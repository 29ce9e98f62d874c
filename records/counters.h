// The registration-number counters (vorn_dmtj) and the next registration number.
// The other library calls them by name (records/by_name.cpp lists the signatures).
#pragma once

#include <string>

#include "runtime/db/connection.h"
#include "runtime/value.h"

namespace records {

// A record came to carry `number` in the combination (year, kind, region code): creates the
// counter row, or raises its top when `number` is higher. False when a statement failed (the
// reason in the shared connection's SQLErrText); it never commits.
bool note_registration_number(const rt::Value& year, const rt::Value& kind, const rt::Value& dqdm,
                              const rt::Value& number);
// A record stopped carrying `number` there (call it after the record's row left the
// combination): steps the top back by one when it was `number`, and drops the counter row when
// no record of the combination is left. False when a statement failed; it never commits.
bool release_registration_number(const rt::Value& year, const rt::Value& kind, const rt::Value& dqdm,
                                 const rt::Value& number);

// The statements of note_registration_number and release_registration_number, which read
// nothing back: for a command that sends them with its other writes in one batch.
rt::db::Batch noting_registration_number(const rt::Value& year, const rt::Value& kind, const rt::Value& dqdm,
                                         const rt::Value& number);
rt::db::Batch releasing_registration_number(const rt::Value& year, const rt::Value& kind,
                                            const rt::Value& dqdm, const rt::Value& number);

// The number one below `number` in its year: "2024000017" -> "2024000016", serial 1 -> "000000".
std::string stepBack(const std::string& number);

// The highest six-digit serial of a registration number.
inline constexpr long long kLastSerial = 999999;

// The next registration number of a data year and region code: the year followed by one more
// than the highest serial in use for them over all kinds ("000001" when there is none); "" when
// the highest is kLastSerial, so the year has no number left for the region code.
std::string next_registration_number(const std::string& year, const std::string& dqdm,
                                     bool* unread = nullptr);

}  // namespace records
