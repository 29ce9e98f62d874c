// The export log of a first export: the export year, the next batch number of that year and
// one entry per exported record, in the log of the achievement export or of the award export.
#pragma once

#include <string>
#include <vector>

#include "runtime/db/connection.h"

namespace exchange {

// The calendar year of today, four digits.
std::string exportYear();

// The numeric maximum of the year's batch numbers (0 without entries; a batch number that
// spells no number counts as 0), -1 with the database's text in *error.
long long lastBatchNumber(rt::db::Transaction& trans, const std::string& logTable, const std::string& year,
                          std::string* error = nullptr);
// That maximum plus one ("10" after "9"). The query's failure, or a number beyond the four
// places of the batch column, leaves "" with the reason in *error.
std::string nextBatch(rt::db::Transaction& trans, const std::string& logTable, const std::string& year,
                      std::string* error = nullptr);

// An export log: its table and the columns an entry fills after the record's name, each
// kept to its bytes (the records' log keeps the local number item_120 of 20 bytes).
struct LogColumn {
    std::string name, type, caption;
    int bytes = 0;
};
struct ExportLog {
    std::string table;
    std::vector<LogColumn> more;
};
// dcqkk, the log of the achievement export.
const ExportLog& recordsLog();
// dcqkk_dfjlxx, the log of the local award records export.
const ExportLog& awardsLog();

struct LogEntry {
    std::string item4, item3, dqdm;
    std::vector<std::string> more;  // the values of the log's further columns, in their order
};

// Inserts the entries of the batch (dated today, not ticked for a re-export), several to a
// statement. Returns the result code of the first statement that failed, else that of the
// last; *failed names the first entry of it.
int insertLogEntries(rt::db::Transaction& trans, const ExportLog& log, const std::string& batch,
                     const std::string& year, const std::vector<LogEntry>& entries,
                     std::string* failed = nullptr);
inline int insertLogEntry(rt::db::Transaction& trans, const ExportLog& log, const std::string& batch,
                          const std::string& year, const LogEntry& e) {
    return insertLogEntries(trans, log, batch, year, {e});
}

// Sets the reported flag item_sjdc "1" of the table's records (registration number, region code).
int markReported(rt::db::Transaction& trans, const std::string& table,
                 const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace exchange
