/*
 * Rebuilds the statistics table in dw_1 in one forward pass over the records of a year. compute
 * builds a RunFrame, whose run sets the old rows aside, copies in the row definitions, walks the
 * vorn records through the set's per-record step and finishes with the derived rows, which need
 * the completed counts. Persons and patents come from two more cursors sorted by the same key, so
 * they must be asked for in record order. The rows kept aside double as the failure flag: commit
 * drops them, and otherwise the destructor puts them back.
 */
#include "statistics/run_frame.h"

#include <cmath>

#include "printing/w_prompt.h"
#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/dw/dataobject.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace statistics {

using rt::Value;

namespace {
// Zero means the clock decides. ageClass goes through currentYear, so an override moves the age
// classes as well.
int yearOverride = 0;

// Null before any text: the order SQLite gives the keys.
int compareKey(const Value& a, const Value& b) {
    // The order must agree with the ORDER BY of the cursors, because forRecord decides from it
    // whether to skip a row, deliver it or stop. Text compares bytewise, like SQLite's default
    // BINARY collation.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    return a.textRef().compare(b.textRef());
}
}  // namespace

std::string lastProgress;

int currentYear() { return yearOverride ? yearOverride : rt::Date::today().year; }
void setCurrentYearForTests(int year) { yearOverride = year; }

std::function<bool(const std::string& code)> codeAmong(std::initializer_list<const char*> codes) {
    // The codes are copied because the returned function can outlive the array behind the
    // initializer list.
    std::vector<std::string> list(codes.begin(), codes.end());
    return [list](const std::string& code) {
        for (const std::string& c : list)
            if (c == code) return true;
        return false;
    };
}

const char* ageClass(const std::string& birth) {
    const std::string y = rt::str::left(birth, 4);
    const long born = rt::str::isNumber(y) ? static_cast<long>(rt::str::integer(y)) : 0;
    // Only calendar years count, not the birthday: with 2024 as the current year, "1980-12-31"
    // gives 44 and class "2". Text without a leading year gives 2024 - 0, which ends in class "5".
    const auto age = static_cast<short>(currentYear() - born);
    return age <= 35 ? "1" : age <= 45 ? "2" : age <= 55 ? "3" : age <= 65 ? "4" : "5";
}

// The positions are those of kPersonsSql after its two key columns: item_184, item_182, item_183.
std::vector<std::string> personConditions(const std::vector<Value>& p) {
    std::vector<std::string> conditions;
    if (!p[0].isNull()) conditions.push_back("item_184=" + p[0].textRef());
    if (!p[1].isNull()) conditions.push_back(std::string("item_182=") + ageClass(p[1].textRef()));
    const Value& title = p[2];
    if (isText(title, "a") || isText(title, "b") || isText(title, "c"))
        conditions.push_back("item_183=1");
    else if (!title.isNull())
        conditions.push_back("item_183=" + title.textRef());
    return conditions;
}

std::vector<std::string> appliedConditions(const std::array<Value*, 6>& fields) {
    static const char* const names[] = {"item_125_1", "item_2",     "item_16",
                                        "item_125",   "item_124_1", "item_32"};
    std::vector<std::string> conditions;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Value& v = *fields[i];
        // The shortened code goes back into the caller's record, so a later step for that record
        // sees "05" where "0512" was read.
        if ((i == 3 || i == 4) && !v.isNull()) v = Value(rt::str::left(v.textRef(), 2));
        if (i == 5 && v.isNull()) v = Value("3");
        if (!v.isNull()) conditions.push_back(std::string(names[i]) + "=" + v.textRef());
    }
    return conditions;
}

const char* unitColumn(const Value& kind) {
    return isText(kind, "1")   ? "dlkyjg"
           : isText(kind, "2") ? "dzyx"
           : isText(kind, "3") ? "qy"
           : isText(kind, "4") ? "yljg"
                               : "qt";
}

bool compute(tjbb_window& w, const IndicatorSet& set) {
    // One string serves both sides: the per-record step captures it and run receives it as its
    // error, so text the set writes there is what makes walk stop.
    std::string error;
    bool ok;
    {
        rt::ui::HourGlass busy;
        RunFrame frame(w, set.columns, set.prompt);
        ok = frame.run(
            recordSql(set.recordColumns), [&](std::vector<Value>& v) { set.perRecord(frame, v, error); },
            [&] { set.derived(frame); }, error);
        // Leaving the frame closes the progress window and, after a failure, puts the rows back.
    }
    if (!ok) rt::ui::messageBox("错误", "统计失败!\n" + error, rt::ui::Icon::Exclamation);
    return ok;
}

std::string recordSql(std::span<const char* const> columns) {
    std::string s = "SELECT ";
    // "SELECT " has 7 characters, so a longer text already holds a column and needs a comma: the
    // columns a and b give "SELECT a, b".
    for (const char* c : columns) s += std::string(s.size() > 7 ? ", " : "") + c;
    return s + " FROM vorn WHERE " + rt::db::sqltext::startsWith("item_4") + " ORDER BY item_4, item_dqdm";
}

void exactAmount(Value& v) {
    static const rt::dw::ColumnType type = *rt::dw::ColumnType::parse("numeric(9,2)");
    // A value that cannot be converted to the column type becomes null, and a null amount is left
    // as it is.
    if (!v.isNull()) v = rt::dw::coerce(v, type).value_or(Value());
}

namespace {
// Both queries must return the two key columns first and sort by them: forRecord compares
// positions 0 and 1 and hands over what follows.
const std::string kPersonsSql = "SELECT item_4, item_dqdm, item_184, item_182, item_183 FROM cgwcr WHERE " +
                                rt::db::sqltext::startsWith("item_4") + " ORDER BY item_4, item_dqdm";
const std::string kPatentsSql = "SELECT item_4, item_dqdm, patent_ty FROM zlqk WHERE " +
                                rt::db::sqltext::startsWith("item_4") + " ORDER BY item_4, item_dqdm";
}  // namespace

// ---- child rows

ChildRows::ChildRows(rt::db::Transaction& t, const std::string& sql, const std::string& year)
    : cursor_(t.open(sql, rt::db::sqltext::startsWithBounds(year))) {
    // A constructor has no result to return, so the reason is kept here; run looks at it before
    // the first fetch goes through the cursor.
    if (!cursor_) error = t.SQLErrText;
}

// Moves row_ to the next child row. The end of the rows also returns true and is told apart by
// atEnd_; a failed fetch sets atEnd_ too, so the loop in forRecord does not read on after it.
bool ChildRows::advance(std::string& err) {
    const int rc = cursor_->fetch(row_);
    if (rc == 0) return true;
    atEnd_ = true;
    if (rc < 0) {
        err = cursor_->errorText();
        return false;
    }
    return true;
}

bool ChildRows::forRecord(const Value& item4, const Value& dqdm,
                          const std::function<void(const std::vector<Value>&)>& each, std::string& err) {
    // The first row is read on first use. From then on row_ holds the next row not yet passed
    // over, which may belong to a later record.
    if (!loaded_) {
        loaded_ = true;
        if (!advance(err)) return false;
    }
    // A null key part matches no child row, and the cursor stays where it is for the next record.
    if (item4.isNull() || dqdm.isNull()) return true;
    std::vector<Value> columns;
    // A merge step: smaller keys are skipped, equal ones delivered, and a greater one stays in
    // row_. With children (A,1), (A,2), (A,2), (C,1), the record (A,2) skips the first, delivers
    // two and leaves (C,1) waiting. Rows passed over are gone, so asking twice for a record, or
    // for an earlier one, delivers nothing.
    while (!atEnd_) {
        int c = compareKey(row_[0], item4);
        if (c == 0) c = compareKey(row_[1], dqdm);
        if (c > 0) break;
        if (c == 0) {
            // The vector is reused for the next row, so a callback that wants to keep the values
            // has to copy them.
            columns.assign(row_.begin() + 2, row_.end());
            each(columns);
        }
        if (!advance(err)) return false;
    }
    return true;
}

// ---- the run

RunFrame::~RunFrame() {
    if (rt::ui::isValid(prompt_)) prompt_->closeWindow();
    if (progress_) rt::ui::ui().hideProgress();
    // kept_ is still set only when commit was not reached, whichever step failed.
    if (kept_) restore();
}

bool RunFrame::run(const std::string& recordSql, const std::function<void(std::vector<Value>&)>& perRecord,
                   const std::function<void()>& derived, std::string& error) {
    // prepare comes first because it sets year_, which the child cursors and the walk bind as
    // their input.
    if (!prepare(error)) return false;
    rt::db::Transaction& t = rt::app().sqlca;
    persons_ = std::make_unique<ChildRows>(t, kPersonsSql, year_);
    patents_ = std::make_unique<ChildRows>(t, kPatentsSql, year_);
    error = persons_->opened() ? patents_->error : persons_->error;
    if (!error.empty() || !walk(recordSql, perRecord, error)) return false;
    // The derived rows read the finished counts. commit waits until they are written, so an exit
    // before that point still brings the old rows back.
    derived();
    commit();
    return true;
}

bool RunFrame::each(const std::unique_ptr<ChildRows>& rows, const Value& item4, const Value& dqdm,
                    const std::function<void(const std::vector<Value>&)>& each, std::string& error) {
    return rows && rows->forRecord(item4, dqdm, each, error);
}

bool RunFrame::persons(const Value& item4, const Value& dqdm,
                       const std::function<void(const std::vector<Value>&)>& each, std::string& error) {
    return this->each(persons_, item4, dqdm, each, error);
}

bool RunFrame::patents(const Value& item4, const Value& dqdm,
                       const std::function<void(const std::vector<Value>&)>& each, std::string& error) {
    return this->each(patents_, item4, dqdm, each, error);
}

bool RunFrame::prepare(std::string& error) {
    // Without a registered w_prompt, prompt_ stays null and showCount falls back to the general
    // progress display.
    if (rt::ui::isRegistered("w_prompt")) {
        prompt_ = rt::ui::open("w_prompt");
        if (prompt_text_ && rt::ui::isValid(prompt_)) prompt_->control("st_prompt").setText(prompt_text_);
    }
    rt::ui::DataWindowControl& dw1 = w_.dw_1;
    kept_ = std::make_unique<rt::dw::DataStore>();
    // The store works on its own copy of dw_1's definition, so the moved rows fit it column for
    // column.
    kept_->setDefinition(std::make_shared<rt::dw::DataObject>(dw1.definition()));
    if (dw1.rowCount() > 0)
        dw1.rowsMove(1, dw1.rowCount(), rt::dw::Buffer::Primary, *kept_, 1, rt::dw::Buffer::Primary);
    dw1.reset();
    if (w_.dw_2.rowCount() > 0)
        w_.dw_2.rowsCopy(1, w_.dw_2.rowCount(), rt::dw::Buffer::Primary, dw1, 1, rt::dw::Buffer::Primary);
    Value agency("");
    // Only a database error ends the preparation; a null agency code is written as empty text
    // below.
    if (rt::app().sqlca.selectInto("SELECT unit_code FROM gljg", {&agency}) == rt::db::kError) {
        error = rt::app().sqlca.SQLErrText;
        return false;
    }
    year_ = w_.chosenYear();
    for (long r = 1; r <= dw1.rowCount(); ++r) {
        dw1.setItem(r, "year", Value(year_));
        dw1.setItem(r, "glbmdm", agency.isNull() ? Value("") : agency);
    }
    return true;
}

void RunFrame::showCount(long n) {
    const std::string text = "已统计记录：" + std::to_string(n);
    lastProgress = text;
    if (rt::ui::isValid(prompt_)) {
        // The text follows every record; the screen is let paint now and then.
        auto* p = dynamic_cast<printing::w_prompt*>(prompt_);
        // Zero also passes this test, so a year without records takes the same path as the counts
        // 50, 100 and so on.
        if (p && n % 50 == 0)
            p->showCount(n);
        else
            prompt_->control("st_content").setText(text);
    } else {
        rt::ui::ui().showProgress(text, static_cast<int>(n), 0);
        // Remembered so that the destructor hides the progress display only when it was shown
        // here.
        progress_ = true;
    }
}

bool RunFrame::walk(const std::string& recordSql, const std::function<void(std::vector<Value>&)>& perRecord,
                    std::string& error) {
    rt::db::Transaction& t = rt::app().sqlca;
    auto cursor = t.open(recordSql, rt::db::sqltext::startsWithBounds(year_));
    if (!cursor) {
        error = t.SQLErrText;
        return false;
    }
    std::vector<Value> record;
    // The number of the record about to be handled, shown before its work starts. Three records
    // show 1, 2, 3 and leave 4; a value still at 1 after the loop means that nothing was read.
    long counter = 1;
    for (;;) {
        const int rc = cursor->fetch(record);
        // 100 is the end of the rows; other non-zero codes are failures.
        if (rc == 100) break;
        if (rc != 0) {
            error = cursor->errorText();
            return false;
        }
        showCount(counter);
        perRecord(record);
        // The callback has no result and reports through error, which therefore has to be empty
        // when the walk begins; run makes sure of that.
        if (!error.empty()) return false;
        ++counter;
    }
    if (counter == 1) showCount(0);
    return true;
}

// Needs the rows set aside by prepare. The partly computed rows go first, and dropping kept_
// afterwards keeps the destructor from restoring a second time.
void RunFrame::restore() {
    rt::ui::DataWindowControl& dw1 = w_.dw_1;
    dw1.reset();
    if (kept_->rowCount() > 0)
        kept_->rowsMove(1, kept_->rowCount(), rt::dw::Buffer::Primary, dw1, 1, rt::dw::Buffer::Primary);
    kept_.reset();
}

void RunFrame::commit() { kept_.reset(); }

long long RunFrame::whole(long row, const char* column) const {
    const Value v = w_.dw_1.getItemDecimal(row, column);
    return v.isNull() ? 0 : v.toDecimal().toInt();
}

RowValues RunFrame::wholeRow(long row) const {
    RowValues s;
    if (row < 1) return s;
    // RowValues has a slot for each of the seven names in kEarlierColumns, so a frame must not be
    // given more columns than that. With six, the last slot stays 0.
    for (std::size_t c = 0; c < columns_.size(); ++c) s.v[c] = whole(row, columns_[c]);
    return s;
}

void RunFrame::setRow(long row, const RowValues& values) {
    if (row < 1) return;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        w_.dw_1.setItem(row, columns_[c], Value(rt::Decimal::fromInt(values.v[c])));
}

RowValues RunFrame::conditionSums(std::initializer_list<const char*> conditions) {
    RowValues sum;
    for (const char* c : conditions) {
        const long r = row(c);
        if (r < 1) continue;
        const RowValues v = wholeRow(r);
        for (std::size_t i = 0; i < columns_.size(); ++i) sum.v[i] += v.v[i];
    }
    return sum;
}

// Every row with an accepted code is added, also when two rows share a code, whereas codeRow stops
// at the first.
RowValues RunFrame::memberSums(const std::function<bool(const std::string& code)>& member) const {
    RowValues sum;
    const int bh = w_.dw_1.columnNumber("bh");
    for (long r = 1; r <= w_.dw_1.rowCount(); ++r) {
        const Value code = w_.dw_1.getItemString(r, bh);
        if (code.isNull() || !member(code.textRef())) continue;
        const RowValues v = wholeRow(r);
        for (std::size_t c = 0; c < columns_.size(); ++c) sum.v[c] += v.v[c];
    }
    return sum;
}

void RunFrame::remainder(const RowValues& head, const std::function<bool(const std::string& code)>& member,
                         const std::string& remainderCode) {
    bool any = false;
    const int bh = w_.dw_1.columnNumber("bh");
    for (long r = 1; r <= w_.dw_1.rowCount() && !any; ++r) {
        const Value code = w_.dw_1.getItemString(r, bh);
        any = !code.isNull() && member(code.textRef());
    }
    // Without a member row the remainder would simply repeat the head, so the row is left alone.
    // With a head of 10 and members of 4 and 3 it receives 3.
    if (!any) return;
    const RowValues sum = memberSums(member);
    RowValues rest;
    for (std::size_t c = 0; c < columns_.size(); ++c) rest.v[c] = head.v[c] - sum.v[c];
    setRow(codeRow(remainderCode), rest);
}

void RunFrame::derivedRows(std::initializer_list<const char*> forms, const std::string& formsRest) {
    setRow(row("item_51=HJ"),
           conditionSums({"patent_ty=1", "patent_ty=2", "patent_ty=3", "item_51=3", "item_51=9"}));
    setRow(row("item_149"), conditionSums({"item_141", "item_148", "item_142", "item_143", "item_144",
                                           "item_145", "item_243", "item_244"}));
    const RowValues educated =
        memberSums(codeAmong({"CRY011", "CRY012", "CRY013", "CRY014", "CRY015", "CRY016"}));
    // The member tests leave out the remainder row itself; otherwise its present value would be
    // subtracted from the head along with the others.
    remainder(
        educated, [](const std::string& c) { return c.find("CRY02") != std::string::npos && c != "CRY021"; },
        "CRY021");
    remainder(
        educated, [](const std::string& c) { return c.find("CRY03") != std::string::npos && c != "CRY036"; },
        "CRY036");
    const long all = codeRow("CJB01");
    // The row CJB01 is the head when the table has one; codeRow answers 0 when it does not, and
    // the education sums stand in.
    remainder(all > 0 ? wholeRow(all) : educated, codeAmong(forms), formsRest);
    const RowValues applied = wholeRow(codeRow("CLB01"));
    remainder(applied, codeAmong({"CSP01", "CSP02", "CSP03", "CSP04", "CSP05"}), "CSP06");
    remainder(applied, codeAmong({"CJD01", "CJD02"}), "CJD03");
}

void RunFrame::totalOfUnits(const std::function<bool(const std::string& code)>& member) {
    const int bh = w_.dw_1.columnNumber("bh");
    for (long r = 1; r <= w_.dw_1.rowCount(); ++r) {
        const Value code = w_.dw_1.getItemString(r, bh);
        if (code.isNull() || !member(code.textRef())) continue;
        long long total = 0;
        // Each part is truncated before it is added, so 1.6 and 2.7 make 3, not 4. The result
        // replaces what the walk had gathered in hj.
        for (const char* c : {"dlkyjg", "dzyx", "qy", "yljg", "qt"}) total += whole(r, c);
        w_.dw_1.setItem(r, "hj", Value(rt::Decimal::fromInt(total)));
    }
}

}  // namespace statistics
