/*
 * Turns the records of the current indicator set into additions to the rows of the statistics
 * table. runCurrentSet hands compute the column names and a callback that builds a short-lived
 * Record around one record's values. Record settles the unit column first, then forms condition
 * texts such as "item_21=1", looks up the row with that condition and adds a count or an amount to
 * it. Its steps share the value vector by reference, so prepare must run before the steps that
 * read what it changes.
 */
#include "statistics/current_set.h"

#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"
#include "statistics/run_frame.h"
#include "statistics/w_tjbb.h"

namespace statistics {

using rt::Decimal;
using rt::Value;

namespace {

// The record columns the computation reads, in the order of the record cursor.
enum Col {
    item_62,
    item_21,
    item_51_3,
    item_123,
    item_126,
    item_2,
    item_16,
    item_124_1,
    item_125,
    item_125_1,
    item_32,
    wyytyyy,
    item_151_1,
    item_153,
    item_154,
    item_149,
    item_152_1,
    item_141,
    item_142,
    item_143,
    item_144,
    item_243,
    item_244,
    item_145,
    item_148,
    item_cglb,
    item_4,
    item_dqdm,
    item_51,
    zwzhxyzsr,
    hzzhsr,
    jirgzj,
    yyxg,
    zytj,
    zhzfzc,
    dwzhzczc,
    zhjlbc,
    gjkjjh_135,
    jszrsr,
    jsxksr,
    jszjsr,
    zscqzrsr,
    zscqxksr,
    // Stands last so that its value is the number of columns, which sizes kNames.
    kColumns
};
// Must follow the order of Col, because kNames[c] names the column held in v[c] and also serves as
// the condition text of an amount's row. A name left out still compiles: the later names shift and
// the last entry is null.
const char* const kNames[kColumns] = {
    "item_62",    "item_21",   "item_51_3",  "item_123", "item_126",  "item_2",     "item_16",
    "item_124_1", "item_125",  "item_125_1", "item_32",  "wyytyyy",   "item_151_1", "item_153",
    "item_154",   "item_149",  "item_152_1", "item_141", "item_142",  "item_143",   "item_144",
    "item_243",   "item_244",  "item_145",   "item_148", "item_cglb", "item_4",     "item_dqdm",
    "item_51",    "zwzhxyzsr", "hzzhsr",     "jirgzj",   "yyxg",      "zytj",       "zhzfzc",
    "dwzhzczc",   "zhjlbc",    "gjkjjh_135", "jszrsr",   "jsxksr",    "jszjsr",     "zscqzrsr",
    "zscqxksr"};

// Passed through exactAmount before a Record reads them, so a new money column has to be entered
// here as well.
const Col kAmounts[] = {item_151_1, item_153, item_154, item_149, item_152_1, item_141, item_142,
                        item_143,   item_144, item_243, item_244, item_145,   item_148, zwzhxyzsr,
                        hzzhsr,     jirgzj,   jszrsr,   jsxksr,   jszjsr,     zscqzrsr, zscqxksr};

const Decimal kOne = Decimal::fromInt(1);

bool is(const Value& v, const char* text) { return isText(v, text); }
// Null counts as not positive.
bool positive(const Value& v) { return !v.isNull() && v.toDecimal() > Decimal(); }
std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }

// One record of the current indicator set.
class Record {
public:
    Record(w_tjbb& w, RunFrame& f, std::vector<Value>& v) : w_(w), f_(f), v_(v) {}

    void run(std::string& error) {
        // Comes first because the other steps add into unit_, and because it may blank fields that
        // general and propertyForms read.
        prepare();
        general();
        funding();
        if (is(v_[item_cglb], "1")) {
            appliedTechnology();
            transformationLists();
            transformationIncomes();
        }
        // A failed read of the persons or patents ends the record at once. What was added before
        // stays added, and the caller learns of the failure through error.
        if (!f_.persons(
                v_[item_4], v_[item_dqdm], [this](const auto& p) { person(p); }, error))
            return;
        if (!f_.patents(
                v_[item_4], v_[item_dqdm], [this](const auto& p) { patent(p); }, error))
            return;
        propertyForms();
    }

private:
    // The accumulation step: the row whose condition equals the text, then wf_add_value.
    void add(const std::string& condition, const Decimal& value) {
        w_.wf_add_value(f_.row(condition), unit_, value);
    }
    // A code condition: nothing for a null code.
    void addCode(const char* field, const Value& code, const Decimal& value = kOne) {
        if (!code.isNull()) add(std::string(field) + "=" + code.textRef(), value);
    }

    void prepare() {
        unit_ = unitColumn(v_[item_62]);
        // Blanking both fields keeps these record kinds out of the item_123 rows and the item_51
        // rows: general finds an empty form and propertyForms returns at once.
        if (is(v_[item_cglb], "2") || is(v_[item_cglb], "3")) {
            v_[item_123] = Value("");
            v_[item_51] = Value("");
        }
        // Row 1 is addressed by number, not by condition, and gains 1 for each record.
        w_.wf_add_value(1, unit_, kOne);
    }

    // Evaluation form, patent count, form of achievement, record kind, project source / plan.
    void general() {
        addCode("item_21", v_[item_21]);
        // Adds the number in the field, not 1 for the record; a value of 3 raises the row by 3.
        if (!v_[item_51_3].isNull()) add("item_51_3", Decimal::fromInt(v_[item_51_3].toInteger()));
        // Only the first character decides. "B2" counts in item_123=B and in the total
        // item_123=HJ, while "G" is not in the list and counts in neither.
        const std::string form = rt::str::left(text(v_[item_123]), 1);
        if (!v_[item_123].isNull() && !form.empty() && rt::str::pos("A;B;C;D;E;F;", form) > 0) {
            add("item_123=" + form, kOne);
            add("item_123=HJ", kOne);
        }
        addCode("item_cglb", v_[item_cglb]);
        std::string source = rt::str::trim(text(v_[item_126]));
        // A null or blank source is treated as "19", so each record has a source.
        if (source.empty()) source = "19";
        source = rt::str::left(source, 2);
        v_[item_126] = Value(source);
        if (source != "01") {
            const long r = f_.row("item_126=" + source);
            // A source code without a row of its own is counted under 19 instead of being lost.
            w_.wf_add_value(r > 0 ? r : f_.row("item_126=19"), unit_, kOne);
        } else {
            // Source 01 is split by plan and adds to no item_126 row here. An empty plan becomes
            // "9", and the HJ row takes every such record.
            std::string plan = text(v_[gjkjjh_135]);
            if (plan.empty()) plan = "9";
            add("gjkjjh_135=" + plan, kOne);
            add("gjkjjh_135=HJ", kOne);
        }
    }

    void funding() {
        static const Col amounts[] = {item_149, item_141, item_148, item_142, item_143,
                                      item_144, item_243, item_244, item_145};
        for (Col c : amounts) {
            const Value& a = v_[c];
            if (a.isNull()) continue;
            // The local government funding counts in whole numbers.
            const Decimal value = c == item_142 ? Decimal::fromInt(a.toDecimal().toInt()) : a.toDecimal();
            // The column name alone is the condition of an amount's row.
            add(kNames[c], value);
        }
    }

    void appliedTechnology() {
        for (const std::string& condition : appliedConditions(
                 {&v_[item_125_1], &v_[item_2], &v_[item_16], &v_[item_125], &v_[item_124_1], &v_[item_32]}))
            add(condition, kOne);
    }

    void transformationLists() {
        const Value& status = v_[item_32];
        // The last two arguments describe the list, thirteen codes of two characters here, and
        // must change with it. The calls below follow the same pattern.
        if (is(status, "2") || is(status, "3"))
            w_.wf_count_codes(unit_, "01;02;03;04;05;06;07;08;09;10;11;12;99;", "wyytyyy", v_[wyytyyy], 13,
                              2);
        if (is(status, "1")) {
            // Several incomes still count the record once: the loop only notes whether one of the
            // fields is positive.
            bool income = false;
            for (Col c :
                 {zwzhxyzsr, hzzhsr, jszrsr, jsxksr, jszjsr, item_151_1, item_152_1, item_153, item_154})
                income = income || positive(v_[c]);
            if (income) add("zhfs=HJ", kOne);
        }
        // These window fields are overwritten by each record that gets here and keep the values of
        // the latest one.
        w_.is_yyxg = v_[yyxg];
        w_.is_zytj = v_[zytj];
        w_.is_zhzfzc = v_[zhzfzc];
        w_.is_dwzhzczc = v_[dwzhzczc];
        w_.is_zhjlbc = v_[zhjlbc];
        w_.wf_count_codes(unit_, "1;2;3;4;", "yyxg", w_.is_yyxg, 4, 1);
        w_.wf_count_codes(unit_, "1;2;3;9;", "zytj", w_.is_zytj, 4, 1);
        w_.wf_count_codes(unit_, "1;2;3;4;5;9;", "zhzfzc", w_.is_zhzfzc, 6, 1);
        w_.wf_count_codes(unit_, "1;2;3;4;5;6;", "dwzhzczc", w_.is_dwzhzczc, 6, 1);
        addCode("zhjlbc", w_.is_zhjlbc);
    }

    void transformationIncomes() {
        auto d = [&](Col c) { return v_[c].isNull() ? Decimal() : v_[c].toDecimal(); };
        // These five incomes form one mode and count once together, while each of the four below
        // counts by itself. With item_153 = 5, item_154 = 3 and hzzhsr = 2 the jjxyxms row gains
        // 2.
        const Decimal mode01 = d(item_151_1) + d(item_152_1) + d(item_153) + d(zwzhxyzsr) + d(item_154);
        if (mode01 > Decimal()) add("jjxyxms", kOne);
        for (Col c : {hzzhsr, jszrsr, jsxksr, jszjsr})
            if (d(c) > Decimal()) add("jjxyxms", kOne);
        // Here the amounts themselves are added, each to the row of its column name; zero and
        // negative amounts are passed over.
        for (Col c : {zwzhxyzsr, item_151_1, item_152_1, item_153, item_154, hzzhsr, jszrsr, jsxksr, zscqzrsr,
                      zscqxksr, jszjsr, jirgzj})
            if (d(c) > Decimal()) add(kNames[c], d(c));
    }

    void person(const std::vector<Value>& p) {
        for (const std::string& condition : personConditions(p)) add(condition, kOne);
    }

    void patent(const std::vector<Value>& p) { addCode("patent_ty", p[0]); }

    void propertyForms() {
        const std::string forms = text(v_[item_51]);
        if (forms.empty()) return;
        // The field may hold several digits: "39" adds 1 to both rows, and digits other than 3 and
        // 9 are not counted here.
        if (forms.find('3') != std::string::npos) add("item_51=3", kOne);
        if (forms.find('9') != std::string::npos) add("item_51=9", kOne);
    }

    w_tjbb& w_;
    RunFrame& f_;
    // Refers to the caller's values, so what prepare and general write is seen outside the Record
    // too.
    std::vector<Value>& v_;
    std::string unit_;
};

}  // namespace

void runCurrentSet(w_tjbb& w) {
    const IndicatorSet set{
        kValueColumns, nullptr, kNames,
        [&w](RunFrame& f, std::vector<Value>& v, std::string& error) {
            for (Col c : kAmounts) exactAmount(v[c]);
            Record(w, f, v).run(error);
        },
        [](RunFrame& f) {
            f.derivedRows({"CJB011", "CJB012", "CJB013", "CJB014", "CJB015", "CJB016", "CJB017", "CJB018"},
                          "CJB019");
        }};
    // On failure the buttons and is_computed stay as they were and no completion message appears.
    if (!compute(w, set)) return;
    w.cb_saveas.setEnabled(true);
    w.cb_sh.setEnabled(true);
    w.is_computed = "1";
    rt::ui::messageBox("提示", "统计完成！", rt::ui::Icon::Information);
}

}  // namespace statistics
