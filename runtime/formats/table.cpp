/*
 * Parses column type texts into ColumnInfo, serves rows held in memory and renders values as text.
 * A type text is first normalised, then split into a base name and up to two numbers, and last
 * matched against the known names; an unknown name or malformed numbers give nullopt. The kind and
 * scale set there later steer how cellText shows a value.
 */
#include "runtime/formats/table.h"

#include <cctype>
#include <cstdlib>

namespace rt::formats {

namespace {

// A blank is added only when another character follows it, so runs shrink to one and both ends
// vanish: "  Long   VARCHAR " gives "long varchar".
std::string lowerTrim(std::string_view s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// "name(a)" or "name(a,b)": the name and the numbers; false when malformed.
bool splitArgs(const std::string& t, std::string& base, int& a, int& b) {
    auto open = t.find('(');
    a = b = 0;
    if (open == std::string::npos) {
        base = t;
        return true;
    }
    if (t.back() != ')') return false;
    base = t.substr(0, open);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    // For "numeric(12,2)" open is 7 and the size 13, so 4 characters are taken: "12,2".
    std::string inner = t.substr(open + 1, t.size() - open - 2);
    char* end = nullptr;
    a = static_cast<int>(std::strtol(inner.c_str(), &end, 10));
    // strtol leaves end at the start when it finds no digits, so "char()" is malformed while plain
    // "char" is accepted with 0.
    if (end == inner.c_str()) return false;
    while (*end == ' ') ++end;
    if (*end == ',') {
        const char* s = end + 1;
        b = static_cast<int>(std::strtol(s, &end, 10));
        if (end == s) return false;
        while (*end == ' ') ++end;
    }
    // Anything left over, such as a third number, makes the text malformed.
    return *end == '\0' && a >= 0 && b >= 0;
}

}  // namespace

std::optional<ColumnInfo> ColumnInfo::make(std::string name, std::string_view typeText) {
    std::string base;
    int a = 0, b = 0;
    if (!splitArgs(lowerTrim(typeText), base, a, b)) return std::nullopt;
    ColumnInfo c;
    c.name = std::move(name);
    if (base == "char" || base == "character") {
        c.kind = Char;
        c.width = a;
    } else if (base == "varchar" || base == "character varying") {
        c.kind = Varchar;
        c.width = a;
    } else if (base == "long varchar" || base == "text") {
        c.kind = LongVarchar;
    } else if (base == "integer" || base == "int" || base == "long" || base == "smallint") {
        c.kind = Integer;
        c.width = a;
    } else if (base == "numeric" || base == "decimal") {
        c.kind = Numeric;
        // A missing or zero precision becomes 18; the scale stays as given, 0 when absent.
        c.width = a > 0 ? a : 18;
        c.scale = b;
    } else if (base == "number" || base == "real" || base == "double" || base == "float") {
        c.kind = Number;
    } else if (base == "date") {
        c.kind = Date;
    } else if (base == "datetime" || base == "timestamp") {
        c.kind = DateTime;
    } else {
        return std::nullopt;
    }
    return c;
}

Value MemoryTable::value(long row, int column) const {
    // A position outside the table gives a default Value instead of an error. The column is
    // checked against the row's own length, as addRow takes rows of any length.
    if (row < 1 || row > rowCount()) return Value();
    const auto& r = rows_[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(r.size())) return Value();
    return r[static_cast<std::size_t>(column - 1)];
}

std::string cellText(const Value& v, const ColumnInfo& column) {
    if (v.isNull()) return {};
    switch (v.type()) {
        case Type::Decimal:
            if (column.kind == ColumnInfo::Numeric) return v.toDecimal().rescaled(column.scale).toString();
            return v.toString();
        case Type::DateTime:
            // A date column drops the time of day that the value may carry.
            if (column.kind == ColumnInfo::Date) return v.toDateTime()->date.toIso();
            return v.toString();
        case Type::Boolean:
            return v.toBool() ? "1" : "0";
        default:
            return v.toString();
    }
}

}  // namespace rt::formats
