// The export log of a first export: the export year, the next batch number of that year and
// one entry per exported record. The log table is a parameter ("dcqkk", "dcqkk_dfjlxx").
#pragma once

#include <string>
#include <vector>

#include "runtime/db/connection.h"

namespace exchange {

// The calendar year of today, four digits.
std::string exportYear();

// The numeric maximum of the year's batch numbers plus one ("10" after "9"); a batch number
// that spells no number counts as 0. "1" for a year without entries. The query's failure
// leaves "" with the database's text in *error.
std::string nextBatch(rt::db::Transaction& trans, const std::string& logTable, const std::string& year,
                      std::string* error = nullptr);

struct LogEntry {
    std::string item4, item3, dqdm, item120;
};

// Inserts the entries of the batch (dated today, not ticked for a re-export), several to a
// statement; the log's item_120 keeps at most its 20 bytes. Returns the result code of the
// first statement that failed, else that of the last; *failed names the first entry of it.
int insertLogEntries(rt::db::Transaction& trans, const std::string& logTable, const std::string& batch,
                     const std::string& year, const std::vector<LogEntry>& entries,
                     std::string* failed = nullptr);
inline int insertLogEntry(rt::db::Transaction& trans, const std::string& logTable, const std::string& batch,
                          const std::string& year, const LogEntry& e) {
    return insertLogEntries(trans, logTable, batch, year, {e});
}

// Sets the reported flag "1" of the records (registration number, region code).
int markReported(rt::db::Transaction& trans, const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace exchange
