// The frame of a statistics computation, shared by both indicator sets: the statistics table
// rebuilt from the row definitions, the walk over the records of the year with their
// completing persons and patents, the progress text, the whole-number reads and writes of the
// rows derived after the walk and the remainder rows of the breakdowns. An indicator set is the
// list of steps it runs per record and after the walk, over its own number columns.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/db/connection.h"
#include "runtime/value.h"
#include "statistics/tjbb_window.h"

namespace statistics {

// The number columns the derived rows of a set read and write, in their order.
using Columns = std::span<const char* const>;
// The earlier set's: the current set's six and kyzzqy, a part of qy kept out of hj.
inline constexpr const char* kEarlierColumns[] = {"hj", "dlkyjg", "dzyx", "qy", "yljg", "qt", "kyzzqy"};

// A test of a row code: one of the codes.
std::function<bool(const std::string& code)> codeAmong(std::initializer_list<const char*> codes);

// The year of today's date; tests set it.
int currentYear();
void setCurrentYearForTests(int year);  // 0 goes back to the clock

// The progress text the last computation showed (for checks).
extern std::string lastProgress;

// The age class "1" to "5" of a completing person born in the year the birth text begins with
// (a text that is no number reads as the year 0), as of today.
const char* ageClass(const std::string& birth);
// The counting conditions of a completing person (item_184, item_182, item_183): by education,
// by age class and by title (a, b and c count as 1); none for a null value.
std::vector<std::string> personConditions(const std::vector<rt::Value>& person);

// The coded fields both sets count for an applied-technology record, in this order: item_125_1,
// item_2, item_16, item_125 and item_124_1 by their first two characters, item_32 with null
// as "3" (not applied). The fields are changed in place as counted; their counting conditions
// come back in that order, none for a null field.
std::vector<std::string> appliedConditions(const std::array<rt::Value*, 6>& fields);

// True when the value is the text, exactly.
inline bool isText(const rt::Value& v, const char* text) { return !v.isNull() && v.textRef() == text; }
// The unit kind column of a record by the kind of its first completing unit (item_62).
const char* unitColumn(const rt::Value& kind);

// The record columns a computation reads, by name, for the year: ordered by the record key as
// the persons and patents are.
std::string recordSql(std::span<const char* const> columns);
// An amount as an exact decimal of its column's type numeric(9,2).
void exactAmount(rt::Value& amount);

// The rows of a child table of one record, read from one cursor ordered by the record key
// alongside the records (so no cursor is opened per record).
class ChildRows {
public:
    // `sql` takes the year and returns item_4, item_dqdm, then the child's columns, ordered by
    // item_4, item_dqdm.
    ChildRows(rt::db::Transaction& t, const std::string& sql, const std::string& year);
    bool opened() const { return static_cast<bool>(cursor_); }
    // Calls `each` for every row of the record (item_4, item_dqdm) with the child's columns;
    // false (and the database's text in `error`) when a fetch failed.
    bool forRecord(const rt::Value& item4, const rt::Value& dqdm,
                   const std::function<void(const std::vector<rt::Value>&)>& each, std::string& error);
    std::string error;

private:
    bool advance(std::string& error);
    rt::db::Rows cursor_;
    std::vector<rt::Value> row_;
    bool atEnd_ = false, loaded_ = false;
};

// Whole numbers of a row, in the frame's column order.
struct RowValues {
    std::array<long long, std::size(kEarlierColumns)> v{};
};

class RunFrame;

// What an indicator set computes over the frame.
struct IndicatorSet {
    Columns columns;     // of the derived rows
    const char* prompt;  // the text of the progress window's st_prompt, or null
    std::span<const char* const> recordColumns;
    // One record; sets `error` to stop the walk.
    std::function<void(RunFrame&, std::vector<rt::Value>& record, std::string& error)> perRecord;
    std::function<void(RunFrame&)> derived;
};
// One computation under the hourglass; after a failure "统计失败!" with the reason, the rows
// dw_1 held before put back. True after a complete run.
bool compute(tjbb_window& w, const IndicatorSet& set);

class RunFrame {
public:
    // `prompt`: the text of the progress window's st_prompt, when the set names one.
    RunFrame(tjbb_window& w, Columns columns, const char* prompt = nullptr)
        : w_(w), columns_(columns), prompt_text_(prompt) {}
    ~RunFrame();

    // The whole computation: prepare, the walk of `recordSql` with `perRecord` for each record
    // (which sets `error` to stop it), then `derived`. False with the database's text on a
    // failure; the rows dw_1 held before come back when the frame ends.
    bool run(const std::string& recordSql, const std::function<void(std::vector<rt::Value>&)>& perRecord,
             const std::function<void()>& derived, std::string& error);

    // Empties dw_1 (keeping its rows aside), copies the definitions of dw_2 into it and writes
    // the year and the agency code into every row.
    // False with the database's text in `error` when the agency could not be read.
    bool prepare(std::string& error);
    // Walks the records of `recordSql` (one input, the year), calling `perRecord` with each
    // record's values and showing the count. False with the database's text on a failure.
    bool walk(const std::string& recordSql, const std::function<void(std::vector<rt::Value>&)>& perRecord,
              std::string& error);
    // Puts back the rows dw_1 held before prepare (after a failure).
    void restore();
    // Drops the rows kept aside (after a success).
    void commit();

    // The completing persons (item_184, item_182, item_183) and the patents (patent_ty) of a
    // record of the walk; false with the database's text in `error` when a read failed.
    bool persons(const rt::Value& item4, const rt::Value& dqdm,
                 const std::function<void(const std::vector<rt::Value>&)>& each, std::string& error);
    bool patents(const rt::Value& item4, const rt::Value& dqdm,
                 const std::function<void(const std::vector<rt::Value>&)>& each, std::string& error);

    const std::string& year() const { return year_; }
    // The row of a counting condition (compared as text); 0 when none.
    long row(const std::string& condition) { return w_.conditionRow(condition); }
    long codeRow(const std::string& code) const { return w_.codeRow(code); }

    // A cell as a whole number: truncated toward zero, null as 0.
    long long whole(long row, const char* column) const;
    // The frame's columns of a row (zeros for a row below 1); a set below 1 changes nothing.
    RowValues wholeRow(long row) const;
    void setRow(long row, const RowValues& values);
    // The sum of the rows of the counting conditions (a condition without a row adds nothing).
    RowValues conditionSums(std::initializer_list<const char*> conditions);

    // The remainder row `remainderCode` receives `head` minus the sum of the member rows
    // (rows whose code `member` accepts); nothing when there is no member row or no
    // remainder row. Returns the member sums.
    RowValues memberSums(const std::function<bool(const std::string& code)>& member) const;
    void remainder(const RowValues& head, const std::function<bool(const std::string& code)>& member,
                   const std::string& remainderCode);
    // The rows both sets derive after the walk, in this order: the intellectual-property total
    // (patents by kind and records of the forms 3 and 9), the funding total (its eight parts),
    // the remainder rows of the persons' titles (CRY021) and ages (CRY036) from the educations
    // CRY011 to CRY016, the remainder `formsRest` of the evaluation forms from CJB01 (or the
    // educations when there is no CJB01), and those of the levels (CSP06) and the stages
    // (CJD03) from CLB01.
    void derivedRows(std::initializer_list<const char*> forms, const std::string& formsRest);
    // Every row whose code `member` accepts gets in hj the sum of its unit kind columns
    // (dlkyjg, dzyx, qy, yljg, qt) as whole numbers; kyzzqy, a part of qy, stays out.
    void totalOfUnits(const std::function<bool(const std::string& code)>& member);

    tjbb_window& window() { return w_; }

private:
    void showCount(long n);
    bool each(const std::unique_ptr<ChildRows>& rows, const rt::Value& item4, const rt::Value& dqdm,
              const std::function<void(const std::vector<rt::Value>&)>& each, std::string& error);
    tjbb_window& w_;
    Columns columns_;
    const char* prompt_text_;
    std::string year_;
    std::unique_ptr<rt::dw::DataStore> kept_;
    std::unique_ptr<ChildRows> persons_, patents_;
    rt::ui::Window* prompt_ = nullptr;
    bool progress_ = false;
};

}  // namespace statistics
