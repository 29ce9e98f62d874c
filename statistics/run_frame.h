// The frame of a statistics computation, shared by both indicator sets: the statistics table
// rebuilt from the row definitions, the walk over the records of the year with their
// completing persons and patents, the progress text, the whole-number reads and writes of the
// rows derived after the walk and the remainder rows of the breakdowns. An indicator set is the
// list of steps it runs per record and after the walk.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/db/connection.h"
#include "runtime/value.h"
#include "statistics/tjbb_window.h"

namespace statistics {

// The year of today's date; tests set it.
int currentYear();
void setCurrentYearForTests(int year);  // 0 goes back to the clock

// The progress text the last computation showed (for checks).
extern std::string lastProgress;

// The rows of a child table of one record, read from one cursor ordered by the record key
// alongside the records (so no cursor is opened per record).
class ChildRows {
public:
    // `sql` takes the year and returns item_4, item_dqdm, then the child's columns, ordered by
    // item_4, item_dqdm.
    ChildRows(rt::db::Transaction& t, const std::string& sql, const std::string& year);
    bool opened() const { return cursor_ != nullptr; }
    // Calls `each` for every row of the record (item_4, item_dqdm) with the child's columns;
    // false (and the database's text in `error`) when a fetch failed.
    bool forRecord(const rt::Value& item4, const rt::Value& dqdm,
                   const std::function<void(const std::vector<rt::Value>&)>& each, std::string& error);
    std::string error;

private:
    bool advance(std::string& error);
    std::unique_ptr<rt::db::Cursor> cursor_;
    std::vector<rt::Value> row_;
    bool atEnd_ = false, loaded_ = false;
};

struct SixValues {
    std::array<long long, 6> v{};  // hj, dlkyjg, dzyx, qy, yljg, qt
};

class RunFrame {
public:
    explicit RunFrame(tjbb_window& w) : w_(w) {}
    ~RunFrame();

    // Empties dw_1 (keeping its rows aside), copies the definitions of dw_2 into it and writes
    // the year and the agency code into every row.
    void prepare();
    // Walks the records of `recordSql` (one input, the year), calling `perRecord` with each
    // record's values and showing the count. False with the database's text on a failure.
    bool walk(const std::string& recordSql, const std::function<void(std::vector<rt::Value>&)>& perRecord,
              std::string& error);
    // Puts back the rows dw_1 held before prepare (after a failure).
    void restore();
    // Drops the rows kept aside (after a success).
    void commit();

    const std::string& year() const { return year_; }
    // The row of a counting condition (compared as text); 0 when none.
    long row(const std::string& condition) { return w_.conditionRow(condition); }
    long codeRow(const std::string& code) const { return w_.codeRow(code); }

    // A cell as a whole number: truncated toward zero, null as 0.
    long long whole(long row, const char* column) const;
    SixValues wholeRow(long row) const;
    void setSix(long row, const SixValues& values);

    // The remainder row `remainderCode` receives `head` minus the sum of the member rows
    // (rows whose code `member` accepts); nothing when there is no member row or no
    // remainder row. Returns the member sums.
    SixValues memberSums(const std::function<bool(const std::string& code)>& member) const;
    void remainder(const SixValues& head, const std::function<bool(const std::string& code)>& member,
                   const std::string& remainderCode);

    tjbb_window& window() { return w_; }

private:
    void showCount(long n);
    tjbb_window& w_;
    std::string year_;
    std::unique_ptr<rt::dw::DataStore> kept_;
    rt::ui::Window* prompt_ = nullptr;
    bool progress_ = false;
};

}  // namespace statistics
