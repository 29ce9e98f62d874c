/*
 * Builds one filter condition from a column, an operator and typed text, and makes and splits the
 * list items those choices come from. buildCondition trims the text, cuts it down to its code,
 * checks operator and column name, and lets classify decide how the value is tested and written.
 * Values other than numbers go through stringLiteral. A refusal comes back as text in the
 * Condition; no message is shown here and no state is kept.
 */
#include "query/expression.h"

#include <array>
#include <cctype>

#include "runtime/strings.h"
#include "runtime/value.h"

namespace query {

namespace {

constexpr const char* kFourBlanks = "    ";

bool enclosedIn(const std::string& v, char q) { return v.size() >= 2 && v.front() == q && v.back() == q; }

bool isName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

bool knownOperator(const std::string& op) {
    static const std::array<const char*, 7> ops = {"=", "<>", ">", "<", ">=", "<=", kContains};
    for (const char* o : ops)
        if (op == o) return true;
    return false;
}

Condition refuse(std::string text) { return Condition{"", std::move(text)}; }

}  // namespace

std::string columnListItem(const std::string& caption, const std::string& name) {
    return caption + std::string(50, ' ') + "/" + name;
}

// A text without a slash is taken as the column name itself.
std::string columnOfItem(const std::string& item) {
    const auto slash = item.find('/');
    return slash == std::string::npos ? item : item.substr(slash + 1);
}

std::string valueListItem(const std::string& code, const std::string& name) {
    return rt::str::trim(code) + kFourBlanks + rt::str::trim(name);
}

// "K1    Name" gives "K1"; a typed value without four blanks in a row comes back whole.
std::string codeOfValue(const std::string& value) {
    const auto at = value.find(kFourBlanks);
    return at == std::string::npos ? value : value.substr(0, at);
}

// The text a"b~ becomes "a~"b~~", so a typed quote cannot end the literal.
std::string stringLiteral(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '~' || c == '"') out += '~';
        out += c;
    }
    return out + "\"";
}

// Only the first four letters count for characters and numbers, so "decimal(2)" is Numeric. The
// names brq and erq matter only when the type matched nothing before.
ColumnClass classify(const std::string& colType, const std::string& column) {
    const std::string head = rt::str::lower(colType.substr(0, 4));
    if (head == "char") return ColumnClass::Character;
    if (head == "numb" || head == "inte" || head == "deci" || head == "long") return ColumnClass::Numeric;
    if (rt::str::lower(colType) == "date") return ColumnClass::Date;
    if (column == "brq" || column == "erq") return ColumnClass::Month;
    return ColumnClass::Other;
}

Condition buildCondition(const std::string& column, const std::string& colType, const std::string& op,
                         const std::string& typed) {
    std::string value = rt::str::trim(typed);
    if (value.empty()) return refuse("没输入值！");
    value = codeOfValue(value);
    if (!knownOperator(op) || !isName(column)) return refuse("检索表达式错误！不能查询！");
    const bool contains = op == kContains;
    std::string col = column, v;
    switch (classify(colType, column)) {
        case ColumnClass::Character:
            // A value in its own quotes stands for the text inside them.
            if (enclosedIn(value, '"') || enclosedIn(value, '\'')) value = value.substr(1, value.size() - 2);
            v = stringLiteral(value);
            break;
        case ColumnClass::Numeric: {
            if (contains) return refuse("数值型字段, 操作符不可以是包含！");
            if (value.find('"') != std::string::npos) return refuse("数值型字段, 不允许出现引号！");
            if (!rt::str::isNumber(value)) return refuse("数值型字段, 请输入一个数值！");
            const auto d = rt::Decimal::parse(value);
            v = d ? d->toString() : value;
            break;
        }
        case ColumnClass::Date:
            if (!rt::str::isDate(value)) return refuse("日期型字段, 请输入一个有效的日期！");
            v = stringLiteral(value);
            // Comparisons use date("..."), while a contains search falls through to POS on the
            // quoted text.
            if (!contains) return Condition{col + op + "date(" + v + ")", ""};
            break;
        case ColumnClass::Month: {
            // The added day makes a full date for parsing: "2003.05" is read as 2003.05.01 and cut
            // back to seven characters.
            const auto d = rt::Date::parse(value + ".01");
            if (!d) return refuse("输入的数据" + value + "不是一个有效的日期年月！");
            v = stringLiteral(rt::str::formatDate(*d, "yyyy.mm.dd").substr(0, 7));
            // Both months lie inside item_8, the start at characters 1 to 7 and the end at 13 to
            // 19.
            col = column == "brq" ? "Mid(item_8,1,7)" : "Mid(item_8,13,7)";
            break;
        }
        case ColumnClass::Other:
            v = stringLiteral(value);
            break;
    }
    if (contains) return Condition{"POS(" + col + "," + v + ")>0", ""};
    return Condition{col + op + v, ""};
}

}  // namespace query
