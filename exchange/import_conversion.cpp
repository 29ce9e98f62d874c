/*
 * Recodes one record, held as a map from column to value, in place by a fixed run of rules. Many
 * of the codes tested are copied and trimmed before the first write, so a rule sees what was
 * received even when an earlier rule has replaced it, while writes go straight to the map and the
 * last one to a column wins. One block of derivations runs only when the package carried no awards
 * member. The context supplies that switch, the date and the code-table lookup, and the column
 * list tells a caller which values to load beforehand.
 */
#include "exchange/import_conversion.h"

#include "runtime/strings.h"

namespace exchange {

namespace {

using rt::Value;

// Gives a reference into the map or to one shared null, so a reader needs no existence check and a
// lookup adds no column. A reference taken before a write to the same column shows the new value
// afterwards.
const Value& field(const RecordFields& f, const std::string& column) {
    static const Value none;
    auto it = f.find(column);
    return it == f.end() ? none : it->second;
}

// null gives "", any other value its text trimmed.
std::string ntrim(const Value& v) { return v.isNull() ? "" : rt::str::trim(v.toString()); }

// Finds the code anywhere in the text, which suits lists such as "3;5;"; is() below wants the
// whole, untrimmed text to be equal.
bool contains(const std::string& s, const char* code) { return s.find(code) != std::string::npos; }
bool contains(const Value& v, const char* code) { return !v.isNull() && contains(v.toString(), code); }
bool is(const Value& v, const char* literal) { return !v.isNull() && v.toString() == literal; }

// An amount; null counts as 0.
rt::Decimal amount(const Value& v) { return v.isNull() ? rt::Decimal::fromInt(0) : v.toDecimal(); }

}  // namespace

// A caller fills the record map from this list, so a column that a rule reads but that is missing
// here would look null to the rule. Extend the list together with the rules.
const std::vector<std::string>& conversionColumns() {
    static const std::vector<std::string> columns = {
        "item_121",      "gjkjjh",           "gjkjjh_135",   "gjkjjhfl", "item_126",
        "item_124_1",    "hzzhfs",           "item_161",     "item_140", "zhfs",
        "hzzhsr",        "jirgzj",           "jszjsr",       "wyytyyy",  "item_32",
        "item_32_1",     "item_160",         "tyyyfl",       "tyyyfl2",  "wyytyyy_qt",
        "gjkjjh_135_qt", "gjkjjh_135_qt_sm", "gjkjjh_qt_sm", "item_123", "item_150",
        "jszrsr",        "item_162",         "zscqzrsr",     "dwzhzczc", "ncqzhfs",
        "item_33"};
    return columns;
}

void convertCodedFields(RecordFields& f, const ConversionContext& ctx) {
    // Working values, read once at the start of the record.
    const Value w124 = field(f, "item_124_1");
    const std::string w161 = ntrim(field(f, "item_161"));
    const Value w140 = field(f, "item_140");
    const Value w33 = field(f, "item_33");
    // A received "17" is stored as "99" further down, but this copy stays "17": the rule for other
    // national plans then writes "99" to gjkjjh_135_qt and asks for the name of "17", not of "99".
    const std::string gjkjjh = ntrim(field(f, "gjkjjh"));
    const std::string w126 = ntrim(field(f, "item_126"));
    const std::string g135 = ntrim(field(f, "gjkjjh_135"));
    const std::string zhfs = ntrim(field(f, "zhfs"));
    const std::string w32 = ntrim(field(f, "item_32"));
    const std::string w32_1 = ntrim(field(f, "item_32_1"));
    const std::string w160 = ntrim(field(f, "item_160"));
    const std::string tyyyfl = ntrim(field(f, "tyyyfl"));
    const std::string tyyyfl2 = ntrim(field(f, "tyyyfl2"));
    const std::string wyytyyy = ntrim(field(f, "wyytyyy"));
    const std::string g135qt = ntrim(field(f, "gjkjjh_135_qt"));
    auto set = [&f](const char* column, Value v) { f[column] = std::move(v); };

    // Registration date.
    if (ctx.dateFill && field(f, "item_121").isNull()) set("item_121", ctx.today);
    // National plan.
    if (gjkjjh == "01") {
        set("gjkjjh_135", Value("2"));
        set("gjkjjhfl", Value("1"));
    } else if (gjkjjh == "02") {
        set("gjkjjh_135", Value("1"));
        set("gjkjjhfl", Value("1"));
    } else if (gjkjjh == "17" || gjkjjh == "21") {
        set("gjkjjh", Value("99"));
        set("gjkjjhfl", Value("2"));
    }
    // Plan class from the project source.
    if (contains(w126, "01") && gjkjjh != "01" && gjkjjh != "02" && g135.empty()) set("gjkjjhfl", Value("2"));
    // High-tech field.
    if (is(w124, "02"))
        set("item_124_1", Value("01"));
    else if (is(w124, "04"))
        set("item_124_1", Value("12"));
    // Co-operation list from the promotion form.
    Value h = field(f, "hzzhfs");
    // Only a null list is rebuilt. "3;5;" in item_161 gives "3;1;"; with none of 3, 4 and 5 the
    // column goes from null to an empty text, and h enters the mode choice below as a list without
    // codes.
    if (h.isNull() && !contains(w161, "1")) {
        std::string list;
        if (contains(w161, "3")) list = "3;";
        if (contains(w161, "4")) list += "2;";
        if (contains(w161, "5")) list += "1;";
        h = Value(list);
        set("hzzhfs", h);
    }
    // Promotion form.
    if (contains(w161, "3") || contains(w161, "4") || contains(w161, "5")) set("item_161", Value("7"));
    // Must follow the step that writes "7", so that "1" wins when both apply: "1;3;" ends as "1".
    if (contains(w161, "1")) set("item_161", Value("1"));
    if (w161 == "2;" || w161 == "9;") set("item_161", Value(""));
    // National plan from item_140.
    if (is(w140, "1"))
        set("gjkjjh", Value("04"));
    else if (is(w140, "7"))
        set("gjkjjh", Value("05"));
    else if (is(w140, "6"))
        set("gjkjjh", Value("06"));

    if (!ctx.awardsLoaded) {
        // Transformation mode and incomes.
        if (zhfs.empty()) {
            // Stays empty, and is stored so, unless the received form is exactly "1", "6" or "7".
            std::string z;
            if (w161 == "1") {
                z = "03";
            } else if (w161 == "6") {
                z = "01";
            } else if (w161 == "7") {
                const rt::Decimal zero = rt::Decimal::fromInt(0);
                const rt::Decimal hz = amount(field(f, "hzzhsr"));
                const rt::Decimal jg = amount(field(f, "jirgzj"));
                // The amounts decide first; the co-operation list is asked only when neither is
                // positive. With jirgzj 50 and hzzhsr 30 the mode is "05", with 20 and 30 it is
                // "02", and a tie of positive amounts goes to "05".
                if (jg > zero && jg >= hz)
                    z = "05";
                else if (hz > zero)
                    z = "02";
                else if (contains(h, "1"))
                    z = "07";
                else if (contains(h, "2"))
                    z = "06";
                else if (contains(h, "3"))
                    z = "05";
                else
                    z = "02";
                // Only the amount that fits the chosen mode survives: 20 against 30 sets jirgzj to
                // 0, while 50 against 30 copies 50 to jszjsr and sets hzzhsr to 0.
                if (z == "02" && jg > zero) set("jirgzj", Value(zero));
                if (z == "05" && jg > zero) {
                    set("jszjsr", Value(jg));
                    set("hzzhsr", Value(zero));
                }
            }
            if (w161 != "7") set("jirgzj", Value(rt::Decimal::fromInt(0)));
            set("zhfs", Value(z));
        }
        // Reasons not applied.
        if (wyytyyy.empty() && (w32 == "2" || w32 == "3")) {
            const std::string m = w32_1.substr(0, 1);
            // For item_32 "3" the reason comes from item_32_1 and item_160, for "2" from tyyyfl
            // and tyyyfl2. So "3" with item_32_1 starting with "2" and item_160 "23" gives "03;".
            // A combination that fits no case gets "99;" and the code's name as its text.
            if ((w32 == "3" && m == "2" && w160 == "22") ||
                (w32 == "2" && tyyyfl == "2" && tyyyfl2 == "22")) {
                set("wyytyyy", Value("02;"));
            } else if ((w32 == "3" && m == "2" && w160 == "23") ||
                       (w32 == "2" && tyyyfl == "2" && tyyyfl2 == "23")) {
                set("wyytyyy", Value("03;"));
            } else if ((w32 == "3" && m == "1") || (w32 == "2" && tyyyfl == "1")) {
                set("wyytyyy", Value("04;"));
            } else {
                set("wyytyyy", Value("99;"));
                set("wyytyyy_qt",
                    ctx.codeName ? ctx.codeName("item_160", w32 == "3" ? w160 : tyyyfl2) : Value(""));
            }
        }
        // Other national plans: code and text.
        if (g135qt.empty() && !gjkjjh.empty()) {
            set("gjkjjh_135_qt", Value(gjkjjh == "03" || gjkjjh == "04" || gjkjjh == "05" ? gjkjjh : "99"));
            set("gjkjjh_135_qt_sm", gjkjjh == "99"
                                        ? field(f, "gjkjjh_qt_sm")
                                        : (ctx.codeName ? ctx.codeName("gjkjjh", gjkjjh) : Value("")));
            set("gjkjjh_135", Value("9"));
        }
        // Tests the value as received, so it also replaces a "1" or "2" that the national plan
        // step put into gjkjjh_135.
        if (contains(w126, "01") && g135.empty()) set("gjkjjh_135", Value("9"));
        // Achievement form.
        if (const Value& v = field(f, "item_123"); !v.isNull() && v.toString().substr(0, 1) == "5")
            set("item_123", Value("51"));
        // Incomes carried over.
        const rt::Decimal zero = rt::Decimal::fromInt(0);
        // A positive item_150 fills jszrsr only where that is null or 0, so an amount already
        // there is kept; item_162 and zscqzrsr follow the same rule.
        if (const Value a = field(f, "item_150");
            amount(field(f, "jszrsr")) == zero && !a.isNull() && a.toDecimal() > zero)
            set("jszrsr", a);
        if (const Value c = field(f, "item_162");
            amount(field(f, "zscqzrsr")) == zero && !c.isNull() && c.toDecimal() > zero)
            set("zscqzrsr", c);
        // Unit support list: "9;" and what follows become "5;6;".
        if (const Value& d = field(f, "dwzhzczc"); !d.isNull()) {
            // "1;9;" becomes "1;5;6;"; a list without "9;" is left alone.
            const std::string s = d.toString();
            if (const auto p = s.find("9;"); p != std::string::npos)
                set("dwzhzczc", Value(s.substr(0, p) + "5;6;"));
        }
        if (is(field(f, "ncqzhfs"), "6")) set("ncqzhfs", Value("5"));
    }
    if (is(w33, "1")) set("item_33", Value("4"));
}

}  // namespace exchange
