/*
 * Reads data object definitions from YAML, checks them and writes them back, derives one from a
 * SELECT statement, and keeps loaded definitions in a library by name. YAML text passes through
 * Reader, which turns nodes into structs and refuses unknown keys, and then through finish(),
 * which makes the checks that need the whole definition and builds the column name index. Column
 * types steer value handling: coerce converts a value to a column's type, while fitProblem tells
 * whether it fits the column's limits. Problems in a definition travel as DefinitionError with the
 * place in the text; the folder loader collects them and the SQL path returns them as a message. A
 * lookup by name first tries the single file of that name and reads the whole folder only when
 * that does not settle it.
 */
#include "runtime/dw/dataobject.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>

#include "runtime/app.h"
#include "runtime/db/connection.h"
#include "runtime/dw/expr.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/syserror.h"

namespace rt::dw {

namespace {

using str::lower;

// "Numeric ( 10 , 2 )" comes out as "numeric(10,2)", so ColumnType::parse can compare against
// fixed spellings.
std::string squeeze(std::string_view s) {
    // lower case, blanks collapsed to one and removed around "(", ")" and ","
    std::string r;
    for (char c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A blank is held back as at most one trailing space, and none is added while r is
            // empty, so leading blanks vanish. Whether that space survives is decided when the
            // next character arrives.
            if (!r.empty() && r.back() != ' ') r += ' ';
            continue;
        }
        if ((c == '(' || c == ')' || c == ',') && !r.empty() && r.back() == ' ') r.pop_back();
        // Here the space in front of c follows "(" or ",", so it goes. A blank after ")" is not
        // dropped by this test and stays when more text follows.
        if (!r.empty() && r.back() == ' ' &&
            (r.size() >= 2 && (r[r.size() - 2] == '(' || r[r.size() - 2] == ',')))
            r.pop_back();
        r += c;
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

// Takes plain digits only: a sign, a blank or an empty text is refused, and out keeps its old
// value on failure. The cap of nine digits keeps v at 999999999 or less, so the int cannot
// overflow.
bool parseInt(std::string_view s, int& out) {
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Column types

std::optional<ColumnType> ColumnType::parse(std::string_view text) {
    // Everything below matches the squeezed text, so case and spacing in the definition do not
    // matter. The result is nullopt for a spelling that is not known or a size out of range.
    std::string s = squeeze(text);
    ColumnType t;
    auto withLength = [&](std::string_view prefix, Kind k) -> std::optional<ColumnType> {
        // The shortest match is the prefix plus three characters: two brackets and a digit. For
        // "char(20)" the inner view starts at 5 and is 8 - 4 - 2 = 2 long, which gives "20". A
        // length of 0 is refused below.
        if (s.size() < prefix.size() + 3 || s.compare(0, prefix.size(), prefix) != 0 ||
            s[prefix.size()] != '(' || s.back() != ')')
            return std::nullopt;
        std::string_view inner(s.data() + prefix.size() + 1, s.size() - prefix.size() - 2);
        int n = 0;
        if (!parseInt(inner, n) || n <= 0) return std::nullopt;
        ColumnType r;
        r.kind = k;
        r.length = n;
        return r;
    };
    if (s == "long varchar" || s == "text" || s == "clob" || s == "long varchar(max)") {
        t.kind = LongVarchar;
        return t;
    }
    if (s == "integer" || s == "int" || s == "smallint" || s == "tinyint") {
        t.kind = Integer;
        return t;
    }
    if (s == "long" || s == "bigint" || s == "ulong") {
        t.kind = Long;
        return t;
    }
    if (s == "number" || s == "real" || s == "double" || s == "float") {
        t.kind = Number;
        return t;
    }
    if (s == "date") {
        t.kind = Date;
        return t;
    }
    if (s == "datetime" || s == "timestamp") {
        t.kind = DateTime;
        return t;
    }
    if (s == "char" || s == "varchar") return std::nullopt;
    if (auto r = withLength("char", Char)) return r;
    if (auto r = withLength("varchar", Varchar)) return r;
    for (std::string_view prefix : {std::string_view("numeric"), std::string_view("decimal")}) {
        if (s.compare(0, prefix.size(), prefix) != 0) continue;
        std::string_view rest(s.data() + prefix.size(), s.size() - prefix.size());
        t.kind = Numeric;
        // Without brackets the type takes the widest precision allowed here and no decimals, as
        // numeric(18,0).
        if (rest.empty()) {
            t.precision = 18;
            t.scale = 0;
            return t;
        }
        if (rest.front() != '(' || rest.back() != ')') return std::nullopt;
        std::string_view inner = rest.substr(1, rest.size() - 2);
        // For "numeric(8)" find gives npos, substr(0, npos) takes the whole inner text as
        // precision, and the scale stays 0. For "numeric(10,2)" the parts are "10" and "2".
        auto comma = inner.find(',');
        int p = 0, sc = 0;
        if (!parseInt(inner.substr(0, comma), p)) return std::nullopt;
        if (comma != std::string_view::npos && !parseInt(inner.substr(comma + 1), sc)) return std::nullopt;
        // Eighteen digits fit a signed 64-bit mantissa in full, since 999999999999999999 is below
        // 9.22e18; nineteen would not. The scale is counted within the precision, so it may equal
        // it but not exceed it.
        if (p <= 0 || p > 18 || sc > p) return std::nullopt;
        t.precision = p;
        t.scale = sc;
        return t;
    }
    return std::nullopt;
}

// Gives one fixed spelling per kind that parse() accepts, so aliases do not survive a trip:
// "bigint" comes back as "long" and "decimal(10,2)" as "numeric(10,2)". toYaml() writes column
// types this way.
std::string ColumnType::text() const {
    switch (kind) {
        case Char:
            return "char(" + std::to_string(length) + ")";
        case Varchar:
            return "varchar(" + std::to_string(length) + ")";
        case LongVarchar:
            return "long varchar";
        case Integer:
            return "integer";
        case Long:
            return "long";
        case Numeric:
            return "numeric(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
        case Number:
            return "number";
        case Date:
            return "date";
        case DateTime:
            return "datetime";
    }
    return "";
}

// A coarser naming than text() that cannot be parsed back to the same type: varchar(20) becomes
// char(20), integer becomes long, and numeric(10,2) becomes decimal(2), which keeps the scale and
// loses the precision.
std::string ColumnType::colType() const {
    switch (kind) {
        case Char:
        case Varchar:
            return "char(" + std::to_string(length) + ")";
        case LongVarchar:
            return "char(32766)";
        case Integer:
        case Long:
            return "long";
        case Numeric:
            return "decimal(" + std::to_string(scale) + ")";
        case Number:
            return "number";
        case Date:
            return "date";
        case DateTime:
            return "datetime";
    }
    return "!";
}

// Several kinds share a value type. Integer and Long both hold Type::Integer, so the narrower
// range of an Integer column is not visible here and is checked in fitProblem().
Type ColumnType::valueType() const {
    switch (kind) {
        case Char:
        case Varchar:
        case LongVarchar:
            return Type::String;
        case Integer:
        case Long:
            return Type::Integer;
        case Numeric:
            return Type::Decimal;
        case Number:
            return Type::Number;
        case Date:
            return Type::Date;
        case DateTime:
            return Type::DateTime;
    }
    return Type::String;
}

// Converts to the column's type without checking text length, precision or integer range; those
// belong to fitProblem(). A null becomes a null of the column's type, and nullopt means that no
// conversion exists.
std::optional<Value> coerce(const Value& v, const ColumnType& type) {
    Type t = type.valueType();
    if (v.isNull()) return Value::null(t);
    switch (t) {
        case Type::String:
            if (v.type() == Type::String) return v;
            return Value(v.toString());
        case Type::Integer: {
            if (v.type() == Type::Integer) return v;
            // Held numbers and booleans convert directly, while any other type goes through its
            // text and must parse as a number.
            if (v.isNumeric() || v.type() == Type::Boolean)
                return Value(static_cast<long long>(v.toInteger()));
            auto d = Decimal::parse(str::trim(v.toString()));
            if (!d) return std::nullopt;
            // Text must stand for a whole number: "12.00" equals itself at scale 0 and gives 12,
            // while "12.5" changes when rescaled and is refused.
            if (d->rescaled(0).compare(*d) != 0) return std::nullopt;
            return Value(static_cast<long long>(d->toInt()));
        }
        case Type::Decimal: {
            std::optional<Decimal> d;
            // A double is turned into a decimal at the column's scale straight away; the other
            // sources keep their own scale until the rescaling at the end of this case.
            if (v.type() == Type::Number)
                d = Decimal::fromDouble(v.toNumber(), type.scale);
            else if (v.isNumeric())
                d = v.toDecimal();
            else
                d = Decimal::parse(str::trim(v.toString()));
            if (!d) return std::nullopt;
            // Surplus decimals do not fail here: "3.14159" for a numeric(10,2) comes out with two
            // decimals. A caller that wants them refused asks fitProblem() first, as
            // coerceFitting() does.
            return Value(d->rescaled(type.scale));
        }
        case Type::Number: {
            if (v.type() == Type::Number) return v;
            if (v.isNumeric()) return Value(v.toNumber());
            auto d = Decimal::parse(str::trim(v.toString()));
            if (!d) return std::nullopt;
            return Value(d->toDouble());
        }
        case Type::Date: {
            if (v.type() == Type::Date) return v;
            // The time of day is dropped.
            if (v.type() == Type::DateTime) return Value(v.toDateTime()->date);
            std::string s = str::trim(v.toString());
            if (auto d = Date::parse(s)) return Value(*d);
            // Text that is not a plain date may still be a date with a time, of which the date
            // part is kept.
            if (auto dt = DateTime::parse(s)) return Value(dt->date);
            return std::nullopt;
        }
        case Type::DateTime: {
            if (v.type() == Type::DateTime) return v;
            // A date alone becomes midnight of that day.
            if (v.type() == Type::Date) return Value(DateTime{*v.toDate(), 0, 0, 0});
            if (auto dt = DateTime::parse(str::trim(v.toString()))) return Value(*dt);
            return std::nullopt;
        }
        case Type::Boolean:
            return v.as(Type::Boolean);
    }
    return std::nullopt;
}

namespace {

std::string digits(int n) { return std::to_string(n) + " 位"; }

// The decimal a value stands for, and whether it came from text (so its decimals count).
std::optional<Decimal> asDecimal(const Value& v, bool& fromText) {
    // Set before any return, so the caller can read it even when no decimal results.
    fromText = v.type() == Type::String;
    if (fromText) return Decimal::parse(str::trim(v.toString()));
    if (v.type() == Type::Boolean) return Decimal::fromInt(v.toInteger());
    if (v.isNumeric()) return v.toDecimal();
    // Reached by types that are neither text, boolean nor numeric; fitProblem() reports them as
    // not being a number.
    return std::nullopt;
}

// The count of digits before the point, and after it without trailing zeros.
void digitCounts(const Decimal& d, int& whole, int& fraction) {
    // Works on the printed form: -120.50 gives 3 whole digits and 1 decimal. For 0.05 the lone
    // zero before the point is stripped, giving 0 whole digits, while the zero after the point
    // counts, giving 2 decimals.
    std::string t = d.toString();
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.erase(0, 1);
    const auto dot = t.find('.');
    std::string w = t.substr(0, dot), f = dot == std::string::npos ? "" : t.substr(dot + 1);
    while (!w.empty() && w[0] == '0') w.erase(0, 1);
    while (!f.empty() && f.back() == '0') f.pop_back();
    whole = static_cast<int>(w.size());
    fraction = static_cast<int>(f.size());
}

}  // namespace

// Returns an empty string when the value fits and otherwise a message meant for the user. A null
// fits any type, so whether a column must be filled is not decided here.
std::string fitProblem(const Value& v, const ColumnType& type) {
    if (v.isNull()) return "";
    if (type.isText()) {
        // The limit is in GBK bytes, not characters. In a varchar(10), five Chinese characters
        // take 10 bytes and fit; four of them with three letters take 11 and do not. A limit of
        // zero or less means none.
        const int max = type.maxBytes();
        if (max <= 0) return "";
        const std::size_t len =
            v.type() == Type::String ? gbk::byteLength(v.textRef()) : gbk::byteLength(v.toString());
        if (len <= static_cast<std::size_t>(max)) return "";
        return "最多 " + std::to_string(max) + " 个字节（一个汉字算 2 个字节），这里有 " +
               std::to_string(len) + " 个字节";
    }
    switch (type.kind) {
        case ColumnType::Numeric: {
            // The whole part may use what the scale leaves over: numeric(10,2) allows 8 digits
            // before the point and 2 after it.
            auto wholeTooLong = [&] {
                return type.scale == 0 ? "最多 " + digits(type.precision) + "整数"
                                       : "整数部分最多 " + digits(type.precision - type.scale) +
                                             "，小数最多 " + digits(type.scale);
            };
            if (v.type() == Type::Integer || v.type() == Type::Decimal) {
                // a number held as one: only its whole digits at the column's scale can be too many
                const Decimal r = v.toDecimal().rescaled(type.scale);
                // The magnitude is formed in unsigned arithmetic because negating the lowest
                // signed 64-bit mantissa would overflow.
                std::uint64_t m = r.mantissa() < 0 ? 0 - static_cast<std::uint64_t>(r.mantissa())
                                                   : static_cast<std::uint64_t>(r.mantissa());
                // Dividing by ten once per decimal leaves the whole part. With numeric(5,2),
                // 1234.56 has the mantissa 123456, two divisions leave 1234, and its 4 digits
                // exceed the 3 allowed. A value below one leaves 0 and counts no digits.
                for (int k = 0; k < r.scale(); ++k) m /= 10;
                int whole = 0;
                for (; m; m /= 10) ++whole;
                return whole > type.precision - type.scale ? wholeTooLong() : "";
            }
            bool fromText = false;
            auto d = asDecimal(v, fromText);
            if (!d) return "应为数字";
            int whole = 0, fraction = 0;
            // Text is judged by the decimals that were typed, so "1.234" is refused for
            // numeric(10,2). Other values are brought to the column's scale first, so the long
            // binary tail of a double is not held against it.
            digitCounts(fromText ? *d : d->rescaled(type.scale), whole, fraction);
            // Trailing zeros were not counted, so "1.500" has one decimal and passes at scale 2.
            if (fraction > type.scale)
                return type.scale == 0 ? "只能是整数" : "最多 " + digits(type.scale) + "小数";
            if (whole > type.precision - type.scale) return wholeTooLong();
            return "";
        }
        case ColumnType::Integer:
        case ColumnType::Long: {
            // An Integer value fits a Long column as it is, and an Integer column when it is
            // within 32 bits. Other values take the decimal route below, which also builds the
            // range message.
            if (v.type() == Type::Integer &&
                (type.kind == ColumnType::Long || (v.toInteger() >= INT32_MIN && v.toInteger() <= INT32_MAX)))
                return "";
            bool fromText = false;
            auto d = asDecimal(v, fromText);
            if (!d) return "应为整数";
            // A fraction of zeros is accepted, as in coerce(): "7.0" passes and "7.5" does not.
            if (d->rescaled(0).compare(*d) != 0) return "只能是整数";
            const Decimal limit =
                type.kind == ColumnType::Integer ? Decimal::fromInt(2147483647) : Decimal::fromInt(INT64_MAX);
            // The negative range reaches one further than the positive one: -2147483647 - 1 =
            // -2147483648. The same step from INT64_MAX gives the lowest 64-bit number.
            const Decimal lowest = -limit - Decimal::fromInt(1);
            if (d->compare(limit) > 0 || d->compare(lowest) < 0)
                return "应在 " + lowest.toString() + " 到 " + limit.toString() + " 之间";
            return "";
        }
        case ColumnType::Number:
            // From here on a type has no size limit to test, so a value fits exactly when coerce()
            // can convert it.
            return coerce(v, type) ? "" : "应为数字";
        case ColumnType::Date:
            return coerce(v, type) ? "" : "应为日期（如 2024-03-01）";
        case ColumnType::DateTime:
            return coerce(v, type) ? "" : "应为日期和时间（如 2024-03-01 08:30:00）";
        default:
            return "";
    }
}

// The fit is checked before the conversion because coerce() would quietly bring surplus decimals
// to the column's scale. When problem is given it is written on success too, as an empty string,
// so an old message does not linger.
std::optional<Value> coerceFitting(const Value& v, const ColumnType& type, std::string* problem) {
    std::string why = fitProblem(v, type);
    std::optional<Value> c;
    if (why.empty()) {
        c = coerce(v, type);
        // Catches a value that passed the fit check but has no conversion, so a nullopt result
        // comes with a reason.
        if (!c) why = "类型不符";
    }
    if (problem) *problem = why;
    if (!why.empty()) return std::nullopt;
    return c;
}

// ---------------------------------------------------------------------------------------------
// DataObject

namespace {
// 0-based position of the item named `name` (any case), or -1.
template <class T>
int indexByName(const std::vector<T>& items, std::string_view name) {
    // A linear scan that lowers each name as it goes; the first match wins. finish() refuses
    // duplicates, but this also runs on definitions still being built.
    std::string l = lower(name);
    for (size_t i = 0; i < items.size(); ++i)
        if (lower(items[i].name) == l) return static_cast<int>(i);
    return -1;
}
}  // namespace

int DataObject::columnIndex(std::string_view name) const {
    // The index is built by finish(). Before that it is empty and the scan below answers, which
    // syntaxFromSql() relies on while it adds columns. Once the index exists, a column added or
    // renamed later is not found until finish() runs again.
    if (!byName_.empty()) {
        auto it = byName_.find(lower(name));
        return it == byName_.end() ? -1 : it->second;
    }
    return indexByName(columns, name);
}

int DataObject::computedIndex(std::string_view name) const { return indexByName(computed, name); }

int DataObject::textIndex(std::string_view name) const { return indexByName(texts, name); }

std::string DataObject::heading(const ColumnDef& c) const {
    // A text object named after the column with "_t" added wins, even if its text is empty: for
    // column "amount" that is "amount_t". Next comes the caption, then the column's name.
    if (const int t = textIndex(c.name + "_t"); t >= 0) return texts[static_cast<std::size_t>(t)].text;
    return c.caption.empty() ? c.name : c.caption;
}

int DataObject::databaseColumnCount() const {
    int n = 0;
    for (const auto& c : columns) n += c.database ? 1 : 0;
    return n;
}

namespace {

// Names for parsing the definition's own expressions.
class DefSymbols : public expr::Symbols {
public:
    // computedLimit is how many computed columns may be named. The object is held by reference and
    // must outlive these symbols.
    DefSymbols(const DataObject& d, size_t computedLimit) : d_(d), limit_(computedLimit) {}
    // Columns take the numbers from 0 and computed columns follow them: with 3 columns, the
    // computed column at index 1 resolves to 4. A computed column at or past the limit is reported
    // as unknown, with -1.
    int resolve(std::string_view name) const override {
        int i = d_.columnIndex(name);
        if (i >= 0) return i;
        int c = d_.computedIndex(name);
        if (c >= 0 && static_cast<size_t>(c) < limit_) return static_cast<int>(d_.columns.size()) + c;
        return -1;
    }
    int columnCount() const override { return static_cast<int>(d_.columns.size()); }

private:
    const DataObject& d_;
    size_t limit_;
};

}  // namespace

// Checks what a single entry cannot show, and throws DefinitionError at the first problem. The
// column loop has to come first, because the update checks and the expressions look columns up
// through the index it builds. Starting from a cleared index lets it run again on the same object.
void DataObject::finish() {
    auto where = [&](const std::string& entry) {
        return "数据对象 " + (file.empty() ? name : file) + "：" + entry + "：";
    };
    byName_.clear();
    // Columns, computed columns and text objects share this one set of lower-cased names, so a
    // text cannot take the name of a column even in another case.
    std::set<std::string> names;
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        if (c.name.empty()) throw DefinitionError(where("columns[" + std::to_string(i) + "]") + "列没有名称");
        std::string l = lower(c.name);
        if (!names.insert(l).second) throw DefinitionError(where("columns " + c.name) + "列名重复");
        byName_[l] = static_cast<int>(i);
        // A column without a database name of its own uses its name, in the case it was written.
        if (columns[i].dbName.empty()) columns[i].dbName = c.name;
    }
    for (const auto& c : computed) {
        if (c.name.empty()) throw DefinitionError(where("computed") + "计算列没有名称");
        if (!names.insert(lower(c.name)).second)
            throw DefinitionError(where("computed " + c.name) + "名称重复");
    }
    for (const auto& t : texts) {
        if (t.name.empty()) throw DefinitionError(where("texts") + "文本对象没有名称");
        if (!names.insert(lower(t.name)).second) throw DefinitionError(where("texts " + t.name) + "名称重复");
    }
    // Arguments have a separate set, so an argument may bear the same name as a column.
    std::set<std::string> args;
    for (const auto& a : arguments) {
        if (a.name.empty()) throw DefinitionError(where("arguments") + "参数没有名称");
        if (!args.insert(lower(a.name)).second)
            throw DefinitionError(where("arguments " + a.name) + "参数名重复");
    }
    if (arguments.size() > 10) throw DefinitionError(where("arguments") + "参数最多 10 个");
    // A column named for updating must belong to this object and must be one that is retrieved
    // from the database.
    auto checkSelected = [&](const std::string& col, const std::string& entry) {
        int i = columnIndex(col);
        if (i < 0) throw DefinitionError(where(entry + " " + col) + "不是本对象的列");
        if (!columns[i].database) throw DefinitionError(where(entry + " " + col) + "不是从数据库检索的列");
    };
    if (!update.table.empty()) {
        if (update.keys.empty()) throw DefinitionError(where("update") + "没有给出键列");
        // Shared by both loops below, so a key column repeated under update.columns is refused as
        // well as a repeat within one list.
        std::set<std::string> seen;
        for (const auto& k : update.keys) {
            checkSelected(k, "update.key");
            if (!seen.insert(lower(k)).second) throw DefinitionError(where("update.key " + k) + "列重复");
        }
        for (const auto& c : update.columns) {
            checkSelected(c, "update.columns");
            if (!seen.insert(lower(c)).second) throw DefinitionError(where("update.columns " + c) + "列重复");
        }
    } else if (!update.keys.empty() || !update.columns.empty()) {
        // The table name is what turns updating on, so keys or columns without it are an error
        // rather than silently ignored.
        throw DefinitionError(where("update") + "没有给出更新的表");
    }
    for (const auto& c : columns) {
        if (c.edit.kind == EditStyle::DropDownDW && (c.edit.dddwName.empty() || c.edit.dataColumn.empty()))
            throw DefinitionError(where("columns " + c.name + " edit.dddw") + "需要 name、display 和 data");
        // "today", in any case, is a word and not a date text, so coerce() could not convert it.
        // It is exempt for date and datetime columns alone; in a char column it is checked as
        // ordinary text.
        bool today = c.initial && lower(*c.initial) == "today" &&
                     (c.type.kind == ColumnType::Date || c.type.kind == ColumnType::DateTime);
        if (c.initial && !today && !coerce(Value(*c.initial), c.type))
            throw DefinitionError(where("columns " + c.name + " initial") + "初始值与列类型不符");
    }
    // The expressions are parsed only to find errors, and the result is dropped. Passing i as the
    // limit lets computed column i use the ones before it but neither itself nor later ones, which
    // rules out cycles.
    for (size_t i = 0; i < computed.size(); ++i) {
        expr::Expression e;
        std::string err;
        if (!expr::Expression::parse(computed[i].expression, DefSymbols(*this, i), e, &err))
            throw DefinitionError(where("computed " + computed[i].name) + "表达式错误：" + err);
    }
    if (!filter.empty()) {
        expr::Expression e;
        std::string err;
        // The filter is checked with the full count as its limit, so it may name any computed
        // column.
        if (!expr::Expression::parse(filter, DefSymbols(*this, computed.size()), e, &err))
            throw DefinitionError(where("filter") + "表达式错误：" + err);
    }
}

// These are the spellings Reader::object() accepts for the style key, so what toYaml() writes can
// be read again.
std::string styleName(Style s) {
    switch (s) {
        case Style::Freeform:
            return "freeform";
        case Style::Grid:
            return "grid";
        case Style::Tabular:
            return "tabular";
    }
    return "grid";
}

// ---------------------------------------------------------------------------------------------
// YAML reading: every map is checked against the keys it may hold.

namespace {

// Turns YAML nodes into the definition structs, with object() as the way in. An absent optional
// key leaves the struct's default in place. The entry strings passed along build up the place
// named in an error, such as "columns[2] (amount).type".
class Reader {
public:
    explicit Reader(std::string origin) : origin_(std::move(origin)) {}

    // It never returns, which is why the readers below may end on a call to it without a return
    // value.
    [[noreturn]] void fail(const std::string& entry, const std::string& what) const {
        throw DefinitionError("数据对象 " + origin_ + "：" + entry + "：" + what);
    }

    // A misspelt key fails here. The lookups elsewhere would just find the right key absent and
    // use the default, so each map is passed through this check and a new key must be added to its
    // list.
    void keys(const YAML::Node& n, const std::string& entry,
              std::initializer_list<const char*> allowed) const {
        if (!n.IsMap()) fail(entry, "应为映射");
        for (const auto& kv : n) {
            std::string k = kv.first.as<std::string>();
            bool ok = false;
            for (const char* a : allowed) ok = ok || k == a;
            if (!ok) fail(entry, "未知的键 “" + k + "”");
        }
    }

    // Any scalar will do, so an unquoted 12 is read as the text "12". A key with no value is a
    // null and not a scalar, and fails.
    std::string str(const YAML::Node& n, const std::string& entry) const {
        if (!n.IsScalar()) fail(entry, "应为文本");
        return n.as<std::string>();
    }
    bool boolean(const YAML::Node& n, const std::string& entry) const {
        if (!n.IsScalar()) fail(entry, "应为 true 或 false");
        // The words are compared in lower case, so "True" and "YES" are accepted; "on" and "off"
        // are not.
        std::string s = lower(n.as<std::string>());
        if (s == "true" || s == "yes" || s == "1") return true;
        if (s == "false" || s == "no" || s == "0") return false;
        fail(entry, "应为 true 或 false");
    }
    long integer(const YAML::Node& n, const std::string& entry) const {
        if (!n.IsScalar()) fail(entry, "应为整数");
        std::string s = n.as<std::string>();
        char* end = nullptr;
        // Base 10 is fixed, so "010" is 10 and not octal. strtol stops at the first character it
        // cannot use; with "12px" end points at "p", which the next test refuses.
        long v = std::strtol(s.c_str(), &end, 10);
        if (s.empty() || *end) fail(entry, "应为整数");
        return v;
    }

    // x, y, width and height stand in the object's own map, not in a nested one, so each caller
    // has to allow these keys itself.
    Geometry geometry(const YAML::Node& n, const std::string& entry) const {
        Geometry g;
        if (n["x"]) g.x = static_cast<int>(integer(n["x"], entry + ".x"));
        if (n["y"]) g.y = static_cast<int>(integer(n["y"], entry + ".y"));
        if (n["width"]) g.width = static_cast<int>(integer(n["width"], entry + ".width"));
        if (n["height"]) g.height = static_cast<int>(integer(n["height"], entry + ".height"));
        return g;
    }

    Appearance look(const YAML::Node& n, const std::string& entry) const {
        Appearance a;
        if (n["font_size"]) {
            a.fontSize = static_cast<int>(integer(n["font_size"], entry + ".font_size"));
            // The lower bound also keeps 0 out, which emitLook() treats as no size given.
            if (a.fontSize < 1 || a.fontSize > 72) fail(entry + ".font_size", "应为 1 到 72");
        }
        if (n["bold"]) a.bold = boolean(n["bold"], entry + ".bold");
        if (n["border"]) {
            std::string b = lower(str(n["border"], entry + ".border"));
            if (b == "none")
                a.border = Border::None;
            else if (b == "box")
                a.border = Border::Box;
            else if (b == "underline")
                a.border = Border::Underline;
            else
                fail(entry + ".border", "应为 none、box 或 underline");
        }
        if (n["valign"]) {
            std::string v = lower(str(n["valign"], entry + ".valign"));
            if (v != "top" && v != "center") fail(entry + ".valign", "应为 top 或 center");
            a.top = v == "top";
        }
        return a;
    }

    Alignment alignment(const YAML::Node& n, const std::string& entry) const {
        std::string s = lower(str(n, entry));
        if (s == "left") return Alignment::Left;
        if (s == "center") return Alignment::Center;
        if (s == "right") return Alignment::Right;
        fail(entry, "应为 left、center 或 right");
    }

    Type argType(const YAML::Node& n, const std::string& entry) const {
        std::string s = lower(str(n, entry));
        if (s == "string") return Type::String;
        if (s == "number") return Type::Number;
        if (s == "integer" || s == "long") return Type::Integer;
        if (s == "decimal") return Type::Decimal;
        if (s == "date") return Type::Date;
        if (s == "datetime") return Type::DateTime;
        fail(entry, "未知的参数类型 “" + s + "”");
    }

    EditStyle edit(const YAML::Node& n, const std::string& entry) const {
        EditStyle e;
        // A bare word is enough for the two styles that need no details; the others carry data and
        // must be given as a map.
        if (n.IsScalar()) {
            std::string s = lower(n.as<std::string>());
            if (s == "edit") return e;
            if (s == "checkbox") {
                e.kind = EditStyle::CheckBox;
                return e;
            }
            fail(entry, "未知的编辑风格 “" + s + "”");
        }
        keys(n, entry, {"edit", "checkbox", "ddlb", "dddw", "editmask"});
        // The chain below takes the first style it finds, so a second one in the same map would be
        // lost without this test.
        if (n.size() != 1) fail(entry, "只能给出一种编辑风格");
        if (auto x = n["edit"]) {
            // "edit:" with nothing after it is a defined node holding null, and means a plain edit
            // field with its defaults.
            if (!x.IsNull()) {
                keys(x, entry + ".edit", {"limit", "password"});
                if (x["limit"]) e.limit = static_cast<int>(integer(x["limit"], entry + ".edit.limit"));
                if (x["password"]) e.password = boolean(x["password"], entry + ".edit.password");
            }
        } else if (auto x = n["checkbox"]) {
            e.kind = EditStyle::CheckBox;
            keys(x, entry + ".checkbox", {"on", "off", "text"});
            if (x["on"]) e.on = str(x["on"], entry + ".checkbox.on");
            if (x["off"]) e.off = str(x["off"], entry + ".checkbox.off");
            if (x["text"]) e.text = str(x["text"], entry + ".checkbox.text");
        } else if (auto x = n["ddlb"]) {
            e.kind = EditStyle::DropDownList;
            // The choices are given either directly as a list or under "items" in a map that can
            // also hold allow_edit.
            YAML::Node items = x;
            if (x.IsMap()) {
                keys(x, entry + ".ddlb", {"items", "allow_edit"});
                if (x["allow_edit"]) e.allowEdit = boolean(x["allow_edit"], entry + ".ddlb.allow_edit");
                // allow_edit has to be read before this assignment: items shares its node with x,
                // and assigning to a yaml-cpp Node redirects the shared node, so x would no longer
                // answer as the map.
                items = x["items"];
            }
            // Also catches a map without "items", whose node is undefined.
            if (!items || !items.IsSequence()) fail(entry + ".ddlb", "应为 {display, code} 的列表");
            for (size_t i = 0; i < items.size(); ++i) {
                std::string ie = entry + ".ddlb[" + std::to_string(i) + "]";
                keys(items[i], ie, {"display", "code"});
                if (!items[i]["display"] || !items[i]["code"]) fail(ie, "需要 display 和 code");
                e.items.push_back({str(items[i]["display"], ie), str(items[i]["code"], ie)});
            }
        } else if (auto x = n["dddw"]) {
            e.kind = EditStyle::DropDownDW;
            keys(x, entry + ".dddw", {"name", "display", "data", "allow_edit", "width"});
            if (x["name"]) e.dddwName = str(x["name"], entry + ".dddw.name");
            if (x["display"]) e.displayColumn = str(x["display"], entry + ".dddw.display");
            if (x["data"]) e.dataColumn = str(x["data"], entry + ".dddw.data");
            // The display column falls back to the data column, so a definition needs only name
            // and data; finish() refuses a drop-down that lacks either of these.
            if (e.displayColumn.empty()) e.displayColumn = e.dataColumn;
            if (x["allow_edit"]) e.allowEdit = boolean(x["allow_edit"], entry + ".dddw.allow_edit");
            if (x["width"]) e.dropWidth = static_cast<int>(integer(x["width"], entry + ".dddw.width"));
        } else if (auto x = n["editmask"]) {
            e.kind = EditStyle::EditMask;
            keys(x, entry + ".editmask", {"mask"});
            if (x["mask"]) e.mask = str(x["mask"], entry + ".editmask.mask");
        }
        return e;
    }

    ColumnDef column(const YAML::Node& n, const std::string& entry0) const {
        std::string entry = entry0;
        // The name is added before the keys are checked so that a complaint about an unknown key
        // shows it too. The IsMap test comes first because looking up a key in a plain scalar
        // throws.
        if (n.IsMap() && n["name"] && n["name"].IsScalar()) entry += " (" + n["name"].as<std::string>() + ")";
        keys(n, entry, {"name",      "dbname",    "type",     "caption",  "tag",     "edit",
                        "visible",   "protect",   "required", "database", "initial", "format",
                        "alignment", "x",         "y",        "width",    "height",  "background",
                        "taborder",  "font_size", "bold",     "border",   "valign",  "printed"});
        ColumnDef c;
        if (!n["name"]) fail(entry, "缺少 name");
        c.name = str(n["name"], entry + ".name");
        if (!n["type"]) fail(entry, "缺少 type");
        std::string ts = str(n["type"], entry + ".type");
        auto t = ColumnType::parse(ts);
        if (!t) fail(entry + ".type", "类型 “" + ts + "” 不正确");
        // Name and type are the two keys a column cannot do without; those that follow are
        // optional.
        c.type = *t;
        if (n["dbname"]) c.dbName = str(n["dbname"], entry + ".dbname");
        if (n["caption"]) c.caption = str(n["caption"], entry + ".caption");
        if (n["tag"]) c.tag = str(n["tag"], entry + ".tag");
        if (n["edit"]) c.edit = edit(n["edit"], entry + ".edit");
        if (n["visible"]) c.visible = boolean(n["visible"], entry + ".visible");
        if (n["protect"]) c.protect = boolean(n["protect"], entry + ".protect");
        if (n["required"]) c.required = boolean(n["required"], entry + ".required");
        if (n["database"]) c.database = boolean(n["database"], entry + ".database");
        if (n["printed"]) c.printed = boolean(n["printed"], entry + ".printed");
        if (n["initial"]) c.initial = str(n["initial"], entry + ".initial");
        if (n["format"]) c.format = str(n["format"], entry + ".format");
        if (n["alignment"]) c.alignment = alignment(n["alignment"], entry + ".alignment");
        if (n["background"]) c.background = integer(n["background"], entry + ".background");
        if (n["taborder"]) c.tabOrder = static_cast<int>(integer(n["taborder"], entry + ".taborder"));
        c.geometry = geometry(n, entry);
        c.look = look(n, entry);
        return c;
    }

    // A single name may stand without a list: "key: id" reads the same as "key: [id]".
    std::vector<std::string> names(const YAML::Node& n, const std::string& entry) const {
        std::vector<std::string> r;
        if (n.IsScalar()) {
            r.push_back(n.as<std::string>());
            return r;
        }
        if (!n.IsSequence()) fail(entry, "应为列名的列表");
        for (size_t i = 0; i < n.size(); ++i) r.push_back(str(n[i], entry + "[" + std::to_string(i) + "]"));
        return r;
    }

    // The order of the sections matters in two places: columns are read before rows, which are
    // converted to the column types, and arguments before print, whose label may name one of them.
    std::shared_ptr<DataObject> object(const YAML::Node& root, const std::string& name) const {
        keys(root, "顶层",
             {"name", "style", "arguments", "select", "update", "columns", "computed", "texts", "sort",
              "filter", "layout", "print", "rows"});
        auto d = std::make_shared<DataObject>();
        d->name = name;
        if (root["name"]) {
            std::string n = str(root["name"], "name");
            // The name in the text must agree with the one from the file apart from case, and its
            // spelling then replaces it. With no name passed in, anything is accepted.
            if (!name.empty() && lower(n) != lower(name)) fail("name", "名称 “" + n + "” 与文件名不符");
            d->name = n;
        }
        if (root["style"]) {
            std::string s = lower(str(root["style"], "style"));
            if (s == "freeform")
                d->style = Style::Freeform;
            else if (s == "grid")
                d->style = Style::Grid;
            else if (s == "tabular")
                d->style = Style::Tabular;
            else
                fail("style", "应为 freeform、grid 或 tabular");
        }
        if (auto a = root["arguments"]) {
            if (!a.IsSequence()) fail("arguments", "应为列表");
            for (size_t i = 0; i < a.size(); ++i) {
                std::string e = "arguments[" + std::to_string(i) + "]";
                keys(a[i], e, {"name", "type"});
                if (!a[i]["name"]) fail(e, "缺少 name");
                ArgumentDef ad;
                ad.name = str(a[i]["name"], e + ".name");
                if (a[i]["type"]) ad.type = argType(a[i]["type"], e + ".type");
                d->arguments.push_back(ad);
            }
        }
        if (root["select"]) d->select = str(root["select"], "select");
        if (auto u = root["update"]) {
            keys(u, "update", {"table", "key", "columns"});
            if (!u["table"]) fail("update", "缺少 table");
            d->update.table = str(u["table"], "update.table");
            if (u["key"]) d->update.keys = names(u["key"], "update.key");
            if (u["columns"]) d->update.columns = names(u["columns"], "update.columns");
        }
        if (auto c = root["columns"]) {
            if (!c.IsSequence()) fail("columns", "应为列表");
            for (size_t i = 0; i < c.size(); ++i)
                d->columns.push_back(column(c[i], "columns[" + std::to_string(i) + "]"));
        }
        if (auto c = root["computed"]) {
            if (!c.IsSequence()) fail("computed", "应为列表");
            for (size_t i = 0; i < c.size(); ++i) {
                std::string e = "computed[" + std::to_string(i) + "]";
                keys(c[i], e,
                     {"name", "expression", "type", "caption", "format", "visible", "alignment", "x", "y",
                      "width", "height", "font_size", "bold", "border", "valign"});
                ComputedDef cd;
                // The expression is only taken as text here; finish() parses it once the other
                // columns are known.
                if (!c[i]["name"] || !c[i]["expression"]) fail(e, "需要 name 和 expression");
                cd.name = str(c[i]["name"], e + ".name");
                cd.expression = str(c[i]["expression"], e + ".expression");
                if (c[i]["type"]) {
                    auto t = ColumnType::parse(str(c[i]["type"], e + ".type"));
                    if (!t) fail(e + ".type", "类型不正确");
                    cd.type = *t;
                }
                if (c[i]["caption"]) cd.caption = str(c[i]["caption"], e + ".caption");
                if (c[i]["format"]) cd.format = str(c[i]["format"], e + ".format");
                if (c[i]["visible"]) cd.visible = boolean(c[i]["visible"], e + ".visible");
                if (c[i]["alignment"]) cd.alignment = alignment(c[i]["alignment"], e + ".alignment");
                cd.geometry = geometry(c[i], e);
                cd.look = look(c[i], e);
                d->computed.push_back(cd);
            }
        }
        if (auto t = root["texts"]) {
            if (!t.IsSequence()) fail("texts", "应为列表");
            for (size_t i = 0; i < t.size(); ++i) {
                std::string e = "texts[" + std::to_string(i) + "]";
                keys(t[i], e,
                     {"name", "text", "visible", "band", "alignment", "x", "y", "width", "height",
                      "font_size", "bold", "border", "valign"});
                TextDef td;
                if (!t[i]["name"]) fail(e, "缺少 name");
                td.name = str(t[i]["name"], e + ".name");
                if (t[i]["text"]) td.text = str(t[i]["text"], e + ".text");
                if (t[i]["visible"]) td.visible = boolean(t[i]["visible"], e + ".visible");
                if (t[i]["band"]) {
                    // The band is stored in lower case, which the comparison here and the one in
                    // toYaml() depend on.
                    td.band = lower(str(t[i]["band"], e + ".band"));
                    if (td.band != "header" && td.band != "detail" && td.band != "footer" &&
                        td.band != "summary")
                        fail(e + ".band", "应为 header、detail、footer 或 summary");
                }
                if (t[i]["alignment"]) td.alignment = alignment(t[i]["alignment"], e + ".alignment");
                td.geometry = geometry(t[i], e);
                td.look = look(t[i], e);
                d->texts.push_back(td);
            }
        }
        // This must stay after the columns section, since rows() takes the count, names and types
        // of the columns from d.
        if (auto r = root["rows"]) rows(r, *d);
        if (root["sort"]) d->sort = str(root["sort"], "sort");
        if (root["filter"]) d->filter = str(root["filter"], "filter");
        if (auto l = root["layout"]) {
            keys(l, "layout",
                 {"header_height", "detail_height", "footer_height", "summary_height", "rows_per_page",
                  "font", "font_size", "background"});
            auto& L = d->layout;
            if (l["header_height"])
                L.headerHeight = static_cast<int>(integer(l["header_height"], "layout.header_height"));
            if (l["detail_height"])
                L.detailHeight = static_cast<int>(integer(l["detail_height"], "layout.detail_height"));
            if (l["footer_height"])
                L.footerHeight = static_cast<int>(integer(l["footer_height"], "layout.footer_height"));
            if (l["summary_height"])
                L.summaryHeight = static_cast<int>(integer(l["summary_height"], "layout.summary_height"));
            if (l["rows_per_page"])
                L.rowsPerPage = static_cast<int>(integer(l["rows_per_page"], "layout.rows_per_page"));
            if (l["font"]) L.font = str(l["font"], "layout.font");
            if (l["font_size"]) L.fontSize = static_cast<int>(integer(l["font_size"], "layout.font_size"));
            if (l["background"]) L.background = integer(l["background"], "layout.background");
        }
        if (auto p = root["print"]) {
            keys(p, "print",
                 {"orientation", "preview", "zoom", "copies", "collate", "paper_size", "margin_left",
                  "margin_right", "margin_top", "margin_bottom", "document_name", "page_numbers", "label",
                  "continued"});
            auto& P = d->print;
            if (p["orientation"])
                P.orientation = static_cast<int>(integer(p["orientation"], "print.orientation"));
            if (P.orientation < 0 || P.orientation > 2) fail("print.orientation", "应为 0、1 或 2");
            if (p["preview"]) P.preview = boolean(p["preview"], "print.preview");
            if (p["zoom"]) P.zoom = static_cast<int>(integer(p["zoom"], "print.zoom"));
            if (p["copies"]) P.copies = static_cast<int>(integer(p["copies"], "print.copies"));
            if (p["collate"]) P.collate = boolean(p["collate"], "print.collate");
            if (p["paper_size"]) P.paperSize = static_cast<int>(integer(p["paper_size"], "print.paper_size"));
            if (p["margin_left"])
                P.marginLeft = static_cast<int>(integer(p["margin_left"], "print.margin_left"));
            if (p["margin_right"])
                P.marginRight = static_cast<int>(integer(p["margin_right"], "print.margin_right"));
            if (p["margin_top"]) P.marginTop = static_cast<int>(integer(p["margin_top"], "print.margin_top"));
            if (p["margin_bottom"])
                P.marginBottom = static_cast<int>(integer(p["margin_bottom"], "print.margin_bottom"));
            if (p["document_name"]) P.documentName = str(p["document_name"], "print.document_name");
            if (p["page_numbers"]) {
                const std::string v = str(p["page_numbers"], "print.page_numbers");
                if (v != "always" && v != "several") fail("print.page_numbers", "应为 always 或 several");
                // "always" sets the flag and "several" clears it.
                P.pageNumbersAlways = v == "always";
            }
            if (auto l = p["label"]) {
                keys(l, "print.label", {"text", "argument"});
                // There is no test for the key's presence: str() fails when it is missing, so a
                // label must have a text.
                P.labelText = str(l["text"], "print.label.text");
                if (l["argument"]) P.labelArgument = str(l["argument"], "print.label.argument");
                // A label without an argument passes. Otherwise the name must equal a declared
                // argument exactly, including case.
                bool known = P.labelArgument.empty();
                for (const auto& a : d->arguments) known = known || a.name == P.labelArgument;
                if (!known) fail("print.label.argument", "不是数据对象的检索参数");
            }
            if (p["continued"]) P.continued = str(p["continued"], "print.continued");
        }
        return d;
    }

    // Rows by column order ([a, b]) or by name ({col: v}); each value converted to its column.
    void rows(const YAML::Node& n, DataObject& d) const {
        if (!n.IsSequence()) fail("rows", "应为行的列表");
        const auto& cols = d.columns;
        for (size_t i = 0; i < n.size(); ++i) {
            std::string e = "rows[" + std::to_string(i) + "]";
            const YAML::Node& r = n[i];
            std::vector<Value> values;
            // The row starts as one null per column, each of the column's type. Columns that a
            // short list does not reach or a map does not name stay null, and the finished row
            // always has as many values as there are columns.
            for (const auto& c : cols) values.push_back(Value::null(c.type.valueType()));
            // k must be a valid column index; both callers make sure of it before the call.
            auto put = [&](size_t k, const YAML::Node& v, const std::string& entry) {
                if (v.IsNull()) return;
                auto cv = coerce(Value(str(v, entry)), cols[k].type);
                if (!cv) fail(entry, "值与列 " + cols[k].name + " 的类型不符");
                int max = cols[k].type.maxBytes();
                // coerce() does not look at length, so the limit is tested here, in GBK bytes. A
                // limit of zero or less means the type has none.
                if (max > 0 && gbk::byteLength(cv->toString()) > static_cast<size_t>(max))
                    fail(entry, "值超出列 " + cols[k].name + " 的长度");
                values[k] = std::move(*cv);
            };
            if (r.IsSequence()) {
                // Fewer values than columns are allowed, more are not. The test also keeps k
                // within range in the loop below.
                if (r.size() > cols.size()) fail(e, "值多于列");
                for (size_t k = 0; k < r.size(); ++k) put(k, r[k], e + "[" + std::to_string(k) + "]");
            } else if (r.IsMap()) {
                for (const auto& kv : r) {
                    std::string col = kv.first.as<std::string>();
                    size_t k = 0;
                    while (k < cols.size() && lower(cols[k].name) != lower(col)) ++k;
                    // The search ran off the end, so no column has this name in any case.
                    if (k == cols.size()) fail(e, "未知的列 “" + col + "”");
                    put(k, kv.second, e + "." + col);
                }
            } else {
                fail(e, "应为值的列表或列名到值的映射");
            }
            d.rows.push_back(std::move(values));
        }
    }

private:
    std::string origin_;
};

// A zero is treated as not set and is left out. The same keys are read back by Reader::geometry().
void emitGeometry(YAML::Emitter& out, const Geometry& g) {
    if (g.x) out << YAML::Key << "x" << YAML::Value << g.x;
    if (g.y) out << YAML::Key << "y" << YAML::Value << g.y;
    if (g.width) out << YAML::Key << "width" << YAML::Value << g.width;
    if (g.height) out << YAML::Key << "height" << YAML::Value << g.height;
}

// Only what departs from the plain look is written: zero size, no bold, no border and centred
// placement produce no key.
void emitLook(YAML::Emitter& out, const Appearance& a) {
    if (a.fontSize) out << YAML::Key << "font_size" << YAML::Value << a.fontSize;
    if (a.bold) out << YAML::Key << "bold" << YAML::Value << true;
    if (a.border != Border::None)
        out << YAML::Key << "border" << YAML::Value << (a.border == Border::Box ? "box" : "underline");
    if (a.top) out << YAML::Key << "valign" << YAML::Value << "top";
}

// key: a list of maps, each with the object's name, what `fields` adds and its geometry.
template <class T, class F>
void emitObjects(YAML::Emitter& out, const char* key, const std::vector<T>& items, F fields) {
    // Without items the key itself is left out, rather than written with an empty list.
    if (items.empty()) return;
    out << YAML::Key << key << YAML::Value << YAML::BeginSeq;
    for (const auto& x : items) {
        out << YAML::BeginMap << YAML::Key << "name" << YAML::Value << x.name;
        // The map is open at this point, so fields must write complete pairs of key and value and
        // leave no map or list open.
        fields(x);
        emitGeometry(out, x.geometry);
        emitLook(out, x.look);
        out << YAML::EndMap;
    }
    out << YAML::EndSeq;
}

}  // namespace

// Parses the text, lets Reader fill the object, then has finish() check it. origin names the
// source in messages, and name is what the object is expected to be called.
std::shared_ptr<DataObject> DataObject::fromYaml(const std::string& text, const std::string& origin,
                                                 const std::string& name) {
    YAML::Node root;
    try {
        root = YAML::Load(text);
    } catch (const YAML::Exception& e) {
        throw DefinitionError("数据对象 " + origin + "：YAML 格式错误：" + e.what());
    }
    // An empty document is not a syntax error for yaml-cpp; it loads as a null node.
    if (!root || root.IsNull()) throw DefinitionError("数据对象 " + origin + "：文件为空");
    Reader r(origin);
    std::shared_ptr<DataObject> d;
    try {
        // Reading can still raise a yaml-cpp exception when a node does not convert. It is turned
        // into a DefinitionError like the syntax errors above, so callers have one type to catch
        // for bad definitions.
        d = r.object(root, name);
    } catch (const YAML::Exception& e) {
        throw DefinitionError("数据对象 " + origin + "：" + e.what());
    }
    // Set before finish(), whose messages name the file when there is one and the object
    // otherwise.
    d->file = origin;
    d->finish();
    return d;
}

std::shared_ptr<DataObject> DataObject::fromFile(const std::string& path) {
    files::OpenRefusal refused;
    auto bytes = files::readRegularFile(path, &refused);
    if (!bytes) throw DefinitionError("数据对象 " + path + "：无法读取文件（" + refused.why + "）");
    std::filesystem::path p(path);
    // The stem is the name the object must have: for "dataobjects/d_order.yaml" the origin is
    // "d_order.yaml" and the expected name "d_order".
    return fromYaml(*bytes, p.filename().string(), p.stem().string());
}

// Writes with the key names that Reader accepts. Many optional keys appear only when they are set
// or depart from the usual value, which keeps the text short and leaves the reader to fill in its
// defaults.
std::string DataObject::toYaml() const {
    YAML::Emitter out;
    out << YAML::BeginMap;
    if (!name.empty()) out << YAML::Key << "name" << YAML::Value << name;
    out << YAML::Key << "style" << YAML::Value << styleName(style);
    if (!arguments.empty()) {
        out << YAML::Key << "arguments" << YAML::Value << YAML::BeginSeq;
        for (const auto& a : arguments) {
            // Integer is spelled out here as a word that Reader::argType() accepts; the other
            // types use their general name.
            std::string t = a.type == Type::Integer ? "integer" : typeName(a.type);
            out << YAML::Flow << YAML::BeginMap << YAML::Key << "name" << YAML::Value << a.name << YAML::Key
                << "type" << YAML::Value << t << YAML::EndMap;
        }
        out << YAML::EndSeq;
    }
    // The literal block style keeps the line breaks of the statement as they are.
    if (!select.empty()) out << YAML::Key << "select" << YAML::Value << YAML::Literal << select;
    if (!update.table.empty()) {
        out << YAML::Key << "update" << YAML::Value << YAML::BeginMap;
        out << YAML::Key << "table" << YAML::Value << update.table;
        out << YAML::Key << "key" << YAML::Value << YAML::Flow << update.keys;
        out << YAML::Key << "columns" << YAML::Value << YAML::Flow << update.columns;
        out << YAML::EndMap;
    }
    out << YAML::Key << "columns" << YAML::Value << YAML::BeginSeq;
    for (const auto& c : columns) {
        out << YAML::BeginMap;
        out << YAML::Key << "name" << YAML::Value << c.name;
        out << YAML::Key << "type" << YAML::Value << c.type.text();
        // A database name equal to the column's name is left out, because finish() fills it in
        // again on reading.
        if (c.dbName != c.name && !c.dbName.empty()) out << YAML::Key << "dbname" << YAML::Value << c.dbName;
        if (!c.caption.empty()) out << YAML::Key << "caption" << YAML::Value << c.caption;
        if (!c.tag.empty()) out << YAML::Key << "tag" << YAML::Value << c.tag;
        if (!c.visible) out << YAML::Key << "visible" << YAML::Value << false;
        if (c.protect) out << YAML::Key << "protect" << YAML::Value << true;
        if (c.required) out << YAML::Key << "required" << YAML::Value << true;
        if (!c.database) out << YAML::Key << "database" << YAML::Value << false;
        if (!c.printed) out << YAML::Key << "printed" << YAML::Value << false;
        if (c.initial) out << YAML::Key << "initial" << YAML::Value << *c.initial;
        if (!c.format.empty()) out << YAML::Key << "format" << YAML::Value << c.format;
        switch (c.edit.kind) {
            case EditStyle::CheckBox:
                out << YAML::Key << "edit" << YAML::Value << YAML::BeginMap << YAML::Key << "checkbox"
                    << YAML::Value << YAML::Flow << YAML::BeginMap << YAML::Key << "on" << YAML::Value
                    << c.edit.on << YAML::Key << "off" << YAML::Value << c.edit.off << YAML::EndMap
                    << YAML::EndMap;
                break;
            case EditStyle::DropDownList:
                out << YAML::Key << "edit" << YAML::Value << YAML::BeginMap << YAML::Key << "ddlb"
                    << YAML::Value << YAML::BeginSeq;
                for (const auto& it : c.edit.items)
                    out << YAML::Flow << YAML::BeginMap << YAML::Key << "display" << YAML::Value << it.display
                        << YAML::Key << "code" << YAML::Value << it.code << YAML::EndMap;
                out << YAML::EndSeq << YAML::EndMap;
                break;
            case EditStyle::DropDownDW:
                out << YAML::Key << "edit" << YAML::Value << YAML::BeginMap << YAML::Key << "dddw"
                    << YAML::Value << YAML::Flow << YAML::BeginMap << YAML::Key << "name" << YAML::Value
                    << c.edit.dddwName << YAML::Key << "display" << YAML::Value << c.edit.displayColumn
                    << YAML::Key << "data" << YAML::Value << c.edit.dataColumn << YAML::EndMap
                    << YAML::EndMap;
                break;
            default:
                break;
        }
        emitGeometry(out, c.geometry);
        emitLook(out, c.look);
        out << YAML::EndMap;
    }
    out << YAML::EndSeq;
    emitObjects(out, "computed", computed, [&](const ComputedDef& c) {
        out << YAML::Key << "expression" << YAML::Value << c.expression;
        if (!c.caption.empty()) out << YAML::Key << "caption" << YAML::Value << c.caption;
    });
    emitObjects(out, "texts", texts, [&](const TextDef& t) {
        out << YAML::Key << "text" << YAML::Value << t.text;
        if (!t.visible) out << YAML::Key << "visible" << YAML::Value << false;
        if (t.band != "header") out << YAML::Key << "band" << YAML::Value << t.band;
    });
    if (!rows.empty()) {
        out << YAML::Key << "rows" << YAML::Value << YAML::BeginSeq;
        for (const auto& r : rows) {
            out << YAML::Flow << YAML::BeginSeq;
            for (const auto& v : r) {
                // A null is written bare and each value in double quotes. Without the quotes, an
                // empty text or the word "null" would read back as a null, which rows() skips.
                if (v.isNull())
                    out << YAML::Null;
                else
                    out << YAML::DoubleQuoted << v.toString();
            }
            out << YAML::EndSeq;
        }
        out << YAML::EndSeq;
    }
    if (!sort.empty()) out << YAML::Key << "sort" << YAML::Value << sort;
    if (!filter.empty()) out << YAML::Key << "filter" << YAML::Value << filter;
    out << YAML::EndMap;
    return out.c_str();
}

// ---------------------------------------------------------------------------------------------
// SyntaxFromSQL

namespace {

// The first table after FROM, when the statement names one plainly.
std::string firstTable(const std::string& select) {
    // The search runs on a lower-cased copy, while the name is cut from the original so that it
    // keeps its case.
    std::string l = lower(select);
    size_t at = 0;
    for (;;) {
        at = l.find("from", at);
        if (at == std::string::npos) return "";
        // "from" counts only with blanks on both sides (or at the very start). In "select
        // from_date from orders" the first hit is followed by "_" and is passed over; the second
        // leads to "orders".
        bool before = at == 0 || std::isspace(static_cast<unsigned char>(l[at - 1]));
        bool after = at + 4 < l.size() && std::isspace(static_cast<unsigned char>(l[at + 4]));
        if (before && after) break;
        at += 4;
    }
    size_t i = at + 4;
    while (i < select.size() && std::isspace(static_cast<unsigned char>(select[i]))) ++i;
    // Letters, digits, "_" and "." make up the name. After "from (select" the first character is
    // none of these, so the result is empty, as it is for a quoted name. "main.orders" is returned
    // whole.
    size_t b = i;
    while (i < select.size() &&
           (std::isalnum(static_cast<unsigned char>(select[i])) || select[i] == '_' || select[i] == '.'))
        ++i;
    return select.substr(b, i - b);
}

}  // namespace

// Returns the definition as YAML, or an empty string with the reason in error, which may be null.
// A column's type comes from the table's declaration if that can be parsed, else from the first
// row's value, else it is varchar(255).
std::string syntaxFromSql(db::Transaction& trans, const std::string& select, const std::string& style,
                          std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return std::string();
    };
    if (!trans.connected()) return fail("数据库未连接");
    auto cur = trans.open(select);
    if (!cur) return fail(trans.SQLErrText.empty() ? "SELECT 语句错误" : trans.SQLErrText);
    DataObject d;
    std::string st = lower(style);
    // The style may come inside a longer text: from "style(type=tabular)" the 11 characters of
    // "style(type=" are skipped, leaving "tabular)". The prefix tests below ignore the tail, and
    // anything unknown becomes a grid.
    size_t eq = st.find("style(type=");
    if (eq != std::string::npos) st = st.substr(eq + 11);
    d.style = st.rfind("form", 0) == 0  ? Style::Freeform
              : st.rfind("tab", 0) == 0 ? Style::Tabular
                                        : Style::Grid;
    d.select = select;
    std::vector<Value> first;
    // One row is fetched just to see the types of its values. A statement that returns no rows
    // still gets a definition.
    bool haveRow = cur->fetch(first) == 0;
    // Declared types of the first table's columns, when the database reports them.
    std::map<std::string, std::string> declared;
    std::vector<std::string> pk;
    std::string table = firstTable(select);
    // A name with a dot is not looked up, so the types then come from the first row and no update
    // section is made.
    if (!table.empty() && table.find('.') == std::string::npos) {
        std::string tsql = "SELECT name, type, pk FROM pragma_table_info(?) ORDER BY pk";
        if (auto tc = trans.open(tsql, db::Params{Value(table)})) {
            std::vector<Value> r;
            while (tc->fetch(r) == 0) {
                declared[lower(r[0].toString())] = r[1].toString();
                if (r[2].toInteger() > 0) pk.push_back(lower(r[0].toString()));
            }
        }
    }
    for (int i = 0; i < cur->columnCount(); ++i) {
        ColumnDef c;
        c.name = cur->columnName(i);
        auto dot = c.name.rfind('.');
        // A qualified name such as "orders.id" keeps only the part after the last dot, which is
        // also how declared is keyed.
        if (dot != std::string::npos) c.name = c.name.substr(dot + 1);
        c.name = lower(c.name);
        std::optional<ColumnType> t;
        auto it = declared.find(c.name);
        if (it != declared.end()) t = ColumnType::parse(it->second);
        // This applies when the column is not declared or its declared type is one parse()
        // refuses. A null in the first row says nothing about the type and leads to the varchar
        // default.
        if (!t && haveRow && i < static_cast<int>(first.size()) && !first[i].isNull()) {
            switch (first[i].type()) {
                case Type::Integer:
                    t = ColumnType{ColumnType::Long};
                    break;
                case Type::Number:
                    t = ColumnType{ColumnType::Number};
                    break;
                case Type::Decimal:
                    // The scale comes from this one value and the precision is the widest allowed:
                    // a first value with two decimals gives numeric(18,2).
                    t = ColumnType{ColumnType::Numeric, 0, 18, first[i].toDecimal().scale()};
                    break;
                case Type::Date:
                    t = ColumnType{ColumnType::Date};
                    break;
                case Type::DateTime:
                    t = ColumnType{ColumnType::DateTime};
                    break;
                default:
                    break;
            }
        }
        if (!t) t = ColumnType{ColumnType::Varchar, 255};
        c.type = *t;
        c.caption = c.name;
        // A repeated name gets its position added: a second "id" as the fourth column becomes
        // "id_4". The caption was set before and stays "id". The lookup works here because
        // finish() has not run, so columnIndex() scans the list.
        if (d.columnIndex(c.name) >= 0) c.name += "_" + std::to_string(i + 1);
        d.columns.push_back(c);
    }
    if (!pk.empty()) {
        bool allSelected = true;
        // With part of the key missing from the result a row could not be identified, so the
        // definition then gets no update section.
        for (const auto& k : pk) allSelected = allSelected && d.columnIndex(k) >= 0;
        if (allSelected) {
            d.update.table = table;
            d.update.keys = pk;
            for (const auto& c : d.columns)
                if (declared.count(c.name) && std::find(pk.begin(), pk.end(), c.name) == pk.end())
                    d.update.columns.push_back(c.name);
        }
    }
    // Checks the derived object like one read from a file; a failure becomes the error message and
    // does not reach the caller as an exception.
    try {
        d.finish();
    } catch (const DefinitionError& e) {
        return fail(e.what());
    }
    if (error) error->clear();
    return d.toYaml();
}

// ---------------------------------------------------------------------------------------------
// Library

std::vector<std::string> DataObjectLibrary::loadFolder(const std::string& folder) {
    // Errors are gathered and not thrown, so one bad file does not keep the others from loading.
    // The list is returned and also kept in errors_.
    std::vector<std::string> errors;
    // Set before anything can go wrong, so findDataObject() does not try an unreadable folder
    // again on each lookup.
    loaded_ = true;
    std::string unread;
    std::vector<std::filesystem::path> files;
    for (const auto& e : rt::files::folderEntries(folder, &unread)) {
        if (!e.isFile()) continue;
        std::string ext = lower(std::filesystem::path(e.name).extension().string());
        if (ext == ".yaml" || ext == ".yml")
            files.push_back(std::filesystem::path(rt::files::joinPath(folder, e.name)));
    }
    if (!unread.empty()) {
        errors.push_back("数据对象目录 " + folder + " 无法读取：" + unread);
        errors_ = errors;
        return errors;
    }
    // Sorting makes the outcome independent of the directory's order: of two files with the same
    // object name, the first by path is kept and the later one reported.
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
        try {
            auto d = DataObject::fromFile(p.string());
            auto known = objects_.find(lower(d->name));
            // findDataObject() may already have added this object from its own file. fromFile()
            // stores the bare file name, so an equal name here means the same file and not a
            // duplicate.
            if (known != objects_.end() && known->second->file == d->file) continue;  // read singly before
            if (known != objects_.end()) {
                errors.push_back("数据对象 " + p.filename().string() + "：名称 " + d->name + " 重复");
                continue;
            }
            add(d);
        } catch (const DefinitionError& e) {
            errors.push_back(e.what());
        }
    }
    // A drop-down DataWindow must name an object of the library.
    for (const auto& [n, d] : objects_)
        for (const auto& c : d->columns)
            if (c.edit.kind == EditStyle::DropDownDW && !objects_.count(lower(c.edit.dddwName)))
                errors.push_back("数据对象 " + d->file + "：columns " + c.name + " edit.dddw：子数据对象 “" +
                                 c.edit.dddwName + "” 不存在");
    // The drop-down check ran after all the files were read, since an object may refer to one that
    // sorts later. An object whose child is missing is reported but stays in the library.
    errors_ = errors;
    return errors;
}

// The key is the lower-cased name, and an object already there under it is replaced. A caller that
// wants to refuse duplicates has to look first, as loadFolder() does.
void DataObjectLibrary::add(std::shared_ptr<const DataObject> obj) {
    objects_[lower(obj->name)] = std::move(obj);
}

// Surrounding blanks and case are ignored, and an unknown name gives null. The shared pointer
// keeps the definition alive for its holder even after clear().
std::shared_ptr<const DataObject> DataObjectLibrary::find(std::string_view name) const {
    auto it = objects_.find(lower(str::trim(name)));
    return it == objects_.end() ? nullptr : it->second;
}

// Takes each name from the object, in the case it was written, and not from the lower-cased key.
std::vector<std::string> DataObjectLibrary::names() const {
    std::vector<std::string> r;
    for (const auto& [n, d] : objects_) r.push_back(d->name);
    return r;
}

void DataObjectLibrary::clear() {
    objects_.clear();
    errors_.clear();
    // Lets findDataObject() read from disk again; without it, lookups in the emptied library would
    // simply fail.
    loaded_ = false;
}

// One library for the whole program, created at the first call.
DataObjectLibrary& library() {
    static DataObjectLibrary lib;
    return lib;
}

std::vector<std::string> loadLibrary(const std::string& folder) {
    // Without clearing first, loadFolder() would find the old objects under the same file names
    // and skip the files, so edits on disk would go unnoticed.
    library().clear();
    return library().loadFolder(folder);
}

// Until the whole folder has been loaded, a name is tried among the objects already read, then in
// its own file, and then by loading the folder. After that, a lookup touches the library alone,
// and an unknown name costs no more disk reads.
std::shared_ptr<const DataObject> findDataObject(std::string_view name) {
    auto& lib = library();
    if (!lib.loaded()) {
        if (auto d = lib.find(name)) return d;
        // The configured directory comes first and the default one stands in when it is empty. The
        // slash is added because the paths below are made by plain joining.
        std::string dir = app().dataDir.empty() ? defaultDataDir() : app().dataDir;
        if (!dir.empty() && dir.back() != '/') dir += '/';
        // An object is first looked for in the file of its name, so that opening a window reads
        // only the objects it shows; any other name reads the whole folder.
        const std::string n = lower(str::trim(name));
        // The name becomes part of a path, so it may hold only letters, digits and "_"; a slash or
        // dots could lead out of the folder. Other names are left to the folder load, which
        // compares them with the objects' names.
        const bool plain = !n.empty() && std::all_of(n.begin(), n.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
        // Built from the lower-cased name, so where file names are case-sensitive a file with
        // capitals or the ending ".yml" is missed here and found by the folder load.
        const std::string file = dir + "dataobjects/" + n + ".yaml";
        if (plain && rt::files::isFile(file)) {
            try {
                auto d = DataObject::fromFile(file);
                if (lower(d->name) == n) {
                    // Adding a single object does not mark the library as loaded, so the next new
                    // name again tries its own file first.
                    lib.add(d);
                    return d;
                }
            } catch (const DefinitionError&) {
                // read with the folder, which reports it
            }
        }
        // Marks the library as loaded even if the folder cannot be read. Its errors are not
        // returned here but stay with the library.
        lib.loadFolder(dir + "dataobjects/");
    }
    return lib.find(name);
}

}  // namespace rt::dw
