/*
 * Turns a dotted date text into year, month and day fields and back. Typed text passes through
 * typedDate into the stored form, and setDateParts spreads that form over the part columns;
 * joinedDate and joinedYearMonth rebuild the text from the parts. No state is kept between calls,
 * so a caller that changes one side must also write the other.
 */
#include "records/dates.h"

#include <vector>

#include "common/f_lookup.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"

namespace records {

using rt::Value;

namespace {

// Empty pieces are kept so that positions hold their meaning: "1965..12" gives "1965", "" and
// "12", and an empty text gives one empty part.
std::vector<std::string> splitDots(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

bool digits(const std::string& s, std::size_t min, std::size_t max) {
    return s.size() >= min && s.size() <= max && s.find_first_not_of("0123456789") == std::string::npos;
}

bool blank(const Value& v) { return v.isNull() || rt::str::trim(v.toString()).empty(); }

std::string twoDigits(const Value& v) {
    return v.isNull() ? std::string("01") : common::date_s(v).toString();
}

}  // namespace

void dateTypingAid(rt::ui::DataWindowControl& dw, const std::string& column,
                   std::initializer_list<std::size_t> lengths) {
    if (dw.getColumnName() != column) return;
    const std::string t = dw.getText();
    for (std::size_t n : lengths) {
        const std::size_t len = rt::gbk::byteLength(t);
        // A "." typed right after the one put there: the person's dot is that one.
        if (len == n + 2 && t.ends_with("..")) {
            // With a length of 4, "1965.." has 4 + 2 bytes and goes back to "1965.".
            dw.setText("");
            dw.replaceText(t.substr(0, t.size() - 1));
            return;
        }
        // The length test comes first, so back() reads a text of exactly n bytes; the lengths must
        // be above zero.
        if (len != n || t.back() == '.') continue;
        dw.setText("");
        dw.replaceText(t + ".");
        return;
    }
}

std::optional<std::string> typedDate(std::string text, bool withDay) {
    text = rt::str::trim(text);
    while (!text.empty() && text.back() == '.') text.pop_back();
    const auto parts = splitDots(text);
    if (parts.size() == 1 && digits(parts[0], 4, 4)) return parts[0];
    if (parts.size() == 2 && digits(parts[0], 4, 4) && digits(parts[1], 1, 2)) {
        const long long m = rt::str::integer(parts[1]);
        if (m < 1 || m > 12) return std::nullopt;
        return parts[0] + "." + common::date_s(Value(parts[1])).toString();
    }
    // Without a day only the two forms above pass, so "1965.03.12" is refused here.
    if (!withDay) return std::nullopt;
    const auto date = rt::Date::parse(text);
    if (!date || !date->valid()) return std::nullopt;
    return rt::str::formatDate(*date, "yyyy.mm.dd");
}

std::array<Value, 3> dateParts(const Value& stored) {
    std::array<Value, 3> r = {Value::null(), Value::null(), Value::null()};
    if (blank(stored)) return r;
    const auto parts = splitDots(rt::str::trim(stored.toString()));
    // A missing or empty part stays null and parts after the third are ignored.
    for (std::size_t i = 0; i < 3 && i < parts.size(); ++i)
        if (!rt::str::trim(parts[i]).empty()) r[i] = Value(rt::str::trim(parts[i]));
    return r;
}

std::optional<std::string> joinedDate(const Value& year, const Value& month, const Value& day) {
    if (blank(year)) return std::string();
    const std::string joined = year.toString() + "." + twoDigits(month) + "." + twoDigits(day);
    const auto date = rt::Date::parse(joined);
    // The date must format back to the same text, so a spelling the parser accepts but would write
    // differently is refused as well.
    if (!date || !date->valid() || rt::str::formatDate(*date, "yyyy.mm.dd") != joined) return std::nullopt;
    return joined;
}

std::optional<std::string> joinedYearMonth(const Value& year, const Value& month) {
    if (blank(year)) return std::string();
    // The null day becomes "01", which exists in every month, so only year and month decide the
    // result.
    if (!joinedDate(year, month, Value::null())) return std::nullopt;
    return year.toString() + "." + twoDigits(month);
}

void setDateParts(rt::dw::DataWindow& dw, long row, const Value& stored,
                  std::initializer_list<const char*> columns) {
    // The columns are matched by position as year, month, day; there may be at most three of them.
    const auto parts = dateParts(stored);
    std::size_t i = 0;
    for (const char* c : columns) dw.setItem(row, c, parts[i++]);
}

int dateTyped(rt::dw::DataWindow& dw, long row, const std::string& column, const std::string& text,
              std::initializer_list<const char*> parts) {
    if (rt::str::trim(text).empty()) {
        dw.setItem(row, column, Value(text));
        setDateParts(dw, row, Value::null(), parts);
        return 2;
    }
    // The number of part columns decides whether a day may be typed: two columns mean year and
    // month only.
    const auto date = typedDate(text, parts.size() > 2);
    if (!date) {
        rt::ui::messageBox("系统提示信息", "非法日期！", rt::ui::Icon::Information);
        return 1;
    }
    dw.setItem(row, column, Value(*date));
    setDateParts(dw, row, Value(*date), parts);
    return 2;
}

}  // namespace records
