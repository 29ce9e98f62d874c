#include "statistics/run_frame.h"

#include <cmath>

#include "printing/w_prompt.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace statistics {

using rt::Value;

namespace {
int yearOverride = 0;

// Null before any text: the order SQLite gives the keys.
int compareKey(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    return a.textRef().compare(b.textRef());
}
}  // namespace

std::string lastProgress;

int currentYear() { return yearOverride ? yearOverride : rt::Date::today().year; }
void setCurrentYearForTests(int year) { yearOverride = year; }

// ---- child rows

ChildRows::ChildRows(rt::db::Transaction& t, const std::string& sql, const std::string& year)
    : cursor_(t.open(sql, {Value(year)})) {
    if (!cursor_) error = t.SQLErrText;
}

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
    if (!loaded_) {
        loaded_ = true;
        if (!advance(err)) return false;
    }
    if (item4.isNull() || dqdm.isNull()) return true;
    std::vector<Value> columns;
    while (!atEnd_) {
        int c = compareKey(row_[0], item4);
        if (c == 0) c = compareKey(row_[1], dqdm);
        if (c > 0) break;
        if (c == 0) {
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
    if (kept_) restore();
}

void RunFrame::prepare() {
    rt::ui::DataWindowControl& dw1 = w_.dw_1;
    kept_ = std::make_unique<rt::dw::DataStore>();
    kept_->setDefinition(std::make_shared<rt::dw::DataObject>(dw1.definition()));
    if (dw1.rowCount() > 0)
        dw1.rowsMove(1, dw1.rowCount(), rt::dw::Buffer::Primary, *kept_, 1, rt::dw::Buffer::Primary);
    dw1.reset();
    if (w_.dw_2.rowCount() > 0)
        w_.dw_2.rowsCopy(1, w_.dw_2.rowCount(), rt::dw::Buffer::Primary, dw1, 1, rt::dw::Buffer::Primary);
    Value agency("");
    rt::app().sqlca.selectInto("SELECT unit_code FROM gljg", {&agency});
    year_ = w_.chosenYear();
    for (long r = 1; r <= dw1.rowCount(); ++r) {
        dw1.setItem(r, "year", Value(year_));
        dw1.setItem(r, "glbmdm", agency.isNull() ? Value("") : agency);
    }
}

void RunFrame::showCount(long n) {
    const std::string text = "已统计记录：" + std::to_string(n);
    lastProgress = text;
    if (rt::ui::isValid(prompt_)) {
        // The text follows every record; the screen is let paint now and then.
        auto* p = dynamic_cast<printing::w_prompt*>(prompt_);
        if (p && n % 50 == 0)
            p->showCount(n);
        else
            prompt_->control("st_content").setText(text);
    } else {
        rt::ui::ui().showProgress(text, static_cast<int>(n), 0);
        progress_ = true;
    }
}

bool RunFrame::walk(const std::string& recordSql, const std::function<void(std::vector<Value>&)>& perRecord,
                    std::string& error) {
    if (rt::ui::isRegistered("w_prompt")) prompt_ = rt::ui::open("w_prompt");
    rt::db::Transaction& t = rt::app().sqlca;
    auto cursor = t.open(recordSql, {Value(year_)});
    if (!cursor) {
        error = t.SQLErrText;
        return false;
    }
    std::vector<Value> record;
    long counter = 1;
    for (;;) {
        const int rc = cursor->fetch(record);
        if (rc == 100) break;
        if (rc != 0) {
            error = cursor->errorText();
            return false;
        }
        showCount(counter);
        perRecord(record);
        if (!error.empty()) return false;
        ++counter;
    }
    if (counter == 1) showCount(0);
    return true;
}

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

SixValues RunFrame::wholeRow(long row) const {
    SixValues s;
    if (row < 1) return s;
    for (std::size_t c = 0; c < 6; ++c) s.v[c] = whole(row, kValueColumns[c]);
    return s;
}

void RunFrame::setSix(long row, const SixValues& values) {
    if (row < 1) return;
    for (std::size_t c = 0; c < 6; ++c)
        w_.dw_1.setItem(row, kValueColumns[c], Value(rt::Decimal::fromInt(values.v[c])));
}

SixValues RunFrame::memberSums(const std::function<bool(const std::string& code)>& member) const {
    SixValues sum;
    const int bh = w_.dw_1.columnNumber("bh");
    for (long r = 1; r <= w_.dw_1.rowCount(); ++r) {
        const Value code = w_.dw_1.getItemString(r, bh);
        if (code.isNull() || !member(code.textRef())) continue;
        const SixValues v = wholeRow(r);
        for (std::size_t c = 0; c < 6; ++c) sum.v[c] += v.v[c];
    }
    return sum;
}

void RunFrame::remainder(const SixValues& head, const std::function<bool(const std::string& code)>& member,
                         const std::string& remainderCode) {
    bool any = false;
    const int bh = w_.dw_1.columnNumber("bh");
    for (long r = 1; r <= w_.dw_1.rowCount() && !any; ++r) {
        const Value code = w_.dw_1.getItemString(r, bh);
        any = !code.isNull() && member(code.textRef());
    }
    if (!any) return;
    const SixValues sum = memberSums(member);
    SixValues rest;
    for (std::size_t c = 0; c < 6; ++c) rest.v[c] = head.v[c] - sum.v[c];
    setSix(codeRow(remainderCode), rest);
}

}  // namespace statistics
