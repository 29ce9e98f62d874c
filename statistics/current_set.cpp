#include "statistics/current_set.h"

#include "runtime/app.h"
#include "runtime/dw/dataobject.h"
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
    kColumns
};
const char* const kNames[kColumns] = {
    "item_62",    "item_21",   "item_51_3",  "item_123", "item_126",  "item_2",     "item_16",
    "item_124_1", "item_125",  "item_125_1", "item_32",  "wyytyyy",   "item_151_1", "item_153",
    "item_154",   "item_149",  "item_152_1", "item_141", "item_142",  "item_143",   "item_144",
    "item_243",   "item_244",  "item_145",   "item_148", "item_cglb", "item_4",     "item_dqdm",
    "item_51",    "zwzhxyzsr", "hzzhsr",     "jirgzj",   "yyxg",      "zytj",       "zhzfzc",
    "dwzhzczc",   "zhjlbc",    "gjkjjh_135", "jszrsr",   "jsxksr",    "jszjsr",     "zscqzrsr",
    "zscqxksr"};

const Col kAmounts[] = {item_151_1, item_153, item_154, item_149, item_152_1, item_141, item_142,
                        item_143,   item_144, item_243, item_244, item_145,   item_148, zwzhxyzsr,
                        hzzhsr,     jirgzj,   jszrsr,   jsxksr,   jszjsr,     zscqzrsr, zscqxksr};

std::string recordSql() {
    std::string s = "SELECT ";
    for (int i = 0; i < kColumns; ++i) s += std::string(i ? ", " : "") + kNames[i];
    return s + " FROM vorn WHERE substr(item_4, 1, 4) = ? ORDER BY item_4, item_dqdm";
}

const char* const kPersonsSql =
    "SELECT item_4, item_dqdm, item_184, item_182, item_183 FROM cgwcr "
    "WHERE substr(item_4, 1, 4) = ? ORDER BY item_4, item_dqdm";
const char* const kPatentsSql =
    "SELECT item_4, item_dqdm, patent_ty FROM zlqk WHERE substr(item_4, 1, 4) = ? ORDER BY item_4, item_dqdm";

const Decimal kOne = Decimal::fromInt(1);

bool is(const Value& v, const char* text) { return !v.isNull() && v.textRef() == text; }
bool positive(const Value& v) { return !v.isNull() && v.toDecimal() > Decimal(); }
std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }

// One record of the current indicator set.
class Record {
public:
    Record(w_tjbb& w, RunFrame& f, std::vector<Value>& v) : w_(w), f_(f), v_(v) {}

    void run(ChildRows& persons, ChildRows& patents, std::string& error) {
        prepare();
        general();
        funding();
        if (is(v_[item_cglb], "1")) {
            appliedTechnology();
            transformationLists();
            transformationIncomes();
        }
        if (!persons.forRecord(
                v_[item_4], v_[item_dqdm], [this](const auto& p) { person(p); }, error))
            return;
        if (!patents.forRecord(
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
        const Value& kind = v_[item_62];
        unit_ = is(kind, "1")   ? "dlkyjg"
                : is(kind, "2") ? "dzyx"
                : is(kind, "3") ? "qy"
                : is(kind, "4") ? "yljg"
                                : "qt";
        if (is(v_[item_cglb], "2") || is(v_[item_cglb], "3")) {
            v_[item_123] = Value("");
            v_[item_51] = Value("");
        }
        w_.wf_add_value(1, unit_, kOne);
    }

    // Evaluation form, patent count, form of achievement, record kind, project source / plan.
    void general() {
        addCode("item_21", v_[item_21]);
        if (!v_[item_51_3].isNull()) add("item_51_3", Decimal::fromInt(v_[item_51_3].toInteger()));
        const std::string form = rt::str::left(text(v_[item_123]), 1);
        if (!v_[item_123].isNull() && !form.empty() && rt::str::pos("A;B;C;D;E;F;", form) > 0) {
            add("item_123=" + form, kOne);
            add("item_123=HJ", kOne);
        }
        addCode("item_cglb", v_[item_cglb]);
        std::string source = rt::str::trim(text(v_[item_126]));
        if (source.empty()) source = "19";
        source = rt::str::left(source, 2);
        v_[item_126] = Value(source);
        if (source != "01") {
            const long r = f_.row("item_126=" + source);
            w_.wf_add_value(r > 0 ? r : f_.row("item_126=19"), unit_, kOne);
        } else {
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
            add(kNames[c], value);
        }
    }

    void appliedTechnology() {
        addCode("item_125_1", v_[item_125_1]);
        addCode("item_2", v_[item_2]);
        addCode("item_16", v_[item_16]);
        for (Col c : {item_125, item_124_1}) {
            if (v_[c].isNull()) continue;
            v_[c] = Value(rt::str::left(v_[c].textRef(), 2));
            addCode(kNames[c], v_[c]);
        }
        if (v_[item_32].isNull()) v_[item_32] = Value("3");
        addCode("item_32", v_[item_32]);
    }

    void transformationLists() {
        const Value& status = v_[item_32];
        if (is(status, "2") || is(status, "3"))
            w_.wf_count_codes(unit_, "01;02;03;04;05;06;07;08;09;10;11;12;99;", "wyytyyy", v_[wyytyyy], 13,
                              2);
        if (is(status, "1")) {
            bool income = false;
            for (Col c :
                 {zwzhxyzsr, hzzhsr, jszrsr, jsxksr, jszjsr, item_151_1, item_152_1, item_153, item_154})
                income = income || positive(v_[c]);
            if (income) add("zhfs=HJ", kOne);
        }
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
        const Decimal mode01 = d(item_151_1) + d(item_152_1) + d(item_153) + d(zwzhxyzsr) + d(item_154);
        if (mode01 > Decimal()) add("jjxyxms", kOne);
        for (Col c : {hzzhsr, jszrsr, jsxksr, jszjsr})
            if (d(c) > Decimal()) add("jjxyxms", kOne);
        for (Col c : {zwzhxyzsr, item_151_1, item_152_1, item_153, item_154, hzzhsr, jszrsr, jsxksr, zscqzrsr,
                      zscqxksr, jszjsr, jirgzj})
            if (d(c) > Decimal()) add(kNames[c], d(c));
    }

    void person(const std::vector<Value>& p) {
        addCode("item_184", p[0]);
        if (!p[1].isNull()) {
            const std::string y = rt::str::left(p[1].textRef(), 4);
            const long born = rt::str::isNumber(y) ? static_cast<long>(rt::str::integer(y)) : 0;
            const auto age = static_cast<short>(currentYear() - born);
            const char* band = age <= 35 ? "1" : age <= 45 ? "2" : age <= 55 ? "3" : age <= 65 ? "4" : "5";
            add(std::string("item_182=") + band, kOne);
        }
        Value title = p[2];
        if (is(title, "a") || is(title, "b") || is(title, "c")) title = Value("1");
        addCode("item_183", title);
    }

    void patent(const std::vector<Value>& p) { addCode("patent_ty", p[0]); }

    void propertyForms() {
        const std::string forms = text(v_[item_51]);
        if (forms.empty()) return;
        if (forms.find('3') != std::string::npos) add("item_51=3", kOne);
        if (forms.find('9') != std::string::npos) add("item_51=9", kOne);
    }

    w_tjbb& w_;
    RunFrame& f_;
    std::vector<Value>& v_;
    std::string unit_;
};

// The rows derived after the walk.
void derivedRows(RunFrame& f) {
    auto sumOf = [&](std::initializer_list<const char*> conditions) {
        SixValues s;
        for (const char* c : conditions) {
            const long r = f.row(c);
            if (r < 1) continue;
            const SixValues v = f.wholeRow(r);
            for (std::size_t i = 0; i < 6; ++i) s.v[i] += v.v[i];
        }
        return s;
    };
    // Intellectual-property total: patents by kind and records by forms 3 and 9.
    f.setSix(f.row("item_51=HJ"),
             sumOf({"patent_ty=1", "patent_ty=2", "patent_ty=3", "item_51=3", "item_51=9"}));
    // Funding total: the whole-number sum of its eight parts.
    f.setSix(f.row("item_149"), sumOf({"item_141", "item_148", "item_142", "item_143", "item_144", "item_145",
                                       "item_243", "item_244"}));
    // Remainder rows of the breakdowns.
    auto among = [](std::initializer_list<const char*> codes) {
        std::vector<std::string> list(codes.begin(), codes.end());
        return [list](const std::string& code) {
            for (const std::string& c : list)
                if (c == code) return true;
            return false;
        };
    };
    const auto educated = among({"CRY011", "CRY012", "CRY013", "CRY014", "CRY015", "CRY016"});
    const SixValues persons = f.memberSums(educated);
    f.remainder(
        persons, [](const std::string& c) { return c.find("CRY02") != std::string::npos && c != "CRY021"; },
        "CRY021");
    f.remainder(
        persons, [](const std::string& c) { return c.find("CRY03") != std::string::npos && c != "CRY036"; },
        "CRY036");
    const long cjb = f.codeRow("CJB01");
    const SixValues all = cjb > 0 ? f.wholeRow(cjb) : persons;
    f.remainder(all, among({"CJB011", "CJB012", "CJB013", "CJB014", "CJB015", "CJB016", "CJB017", "CJB018"}),
                "CJB019");
    const SixValues applied = f.wholeRow(f.codeRow("CLB01"));
    f.remainder(applied, among({"CSP01", "CSP02", "CSP03", "CSP04", "CSP05"}), "CSP06");
    f.remainder(applied, among({"CJD01", "CJD02"}), "CJD03");
}

}  // namespace

void runCurrentSet(w_tjbb& w) {
    rt::ui::HourGlass busy;
    std::string error;
    bool ok;
    {
        RunFrame frame(w);
        frame.prepare();
        rt::db::Transaction& t = rt::app().sqlca;
        ChildRows persons(t, kPersonsSql, frame.year());
        ChildRows patents(t, kPatentsSql, frame.year());
        error = persons.opened() ? patents.error : persons.error;
        // Amounts arrive as exact decimals of their column's type.
        static const rt::dw::ColumnType amount = *rt::dw::ColumnType::parse("numeric(9,2)");
        ok = error.empty() && frame.walk(
                                  recordSql(),
                                  [&](std::vector<Value>& v) {
                                      for (Col c : kAmounts)
                                          if (!v[c].isNull())
                                              v[c] = rt::dw::coerce(v[c], amount).value_or(Value());
                                      Record(w, frame, v).run(persons, patents, error);
                                  },
                                  error);
        if (ok) {
            derivedRows(frame);
            frame.commit();
        }
        // Leaving the frame closes the progress window and, after a failure, puts the rows back.
    }
    if (!ok) {
        rt::ui::messageBox("错误", "统计失败!\n" + error, rt::ui::Icon::Exclamation);
        return;
    }
    w.cb_saveas.setEnabled(true);
    w.cb_sh.setEnabled(true);
    w.is_computed = "1";
    rt::ui::messageBox("提示", "统计完成！", rt::ui::Icon::Information);
}

}  // namespace statistics
