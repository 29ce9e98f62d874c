/*
 * Counts the records of the earlier indicator set into the statistics table and writes the
 * finished table to a text file. runEarlierSet gives compute a callback that builds a Record for
 * each record's values; Record forms condition texts, finds their rows and adds to them. Most
 * additions carry two figures, one for the column of the record's unit kind and one for kyzzqy,
 * which is used only for converted institutes. The steps depend on their order, since prepare sets
 * the target columns and transformation replaces null incomes that later steps read.
 */
#include "statistics/earlier_set.h"

#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/ui.h"
#include "statistics/run_frame.h"
#include "statistics/w_tjbb_c.h"

namespace statistics {

using rt::Decimal;
using rt::Value;

namespace {

// The record columns the computation reads, in the order of the record cursor.
enum Col {
    item_62,
    item_163,
    item_cglb,
    item_21,
    item_51_3,
    item_123,
    item_126,
    gjkjjh,
    item_149,
    item_141,
    item_148,
    item_142,
    item_143,
    item_144,
    item_243,
    item_244,
    item_145,
    item_125_1,
    item_2,
    item_16,
    item_125,
    item_124_1,
    item_32,
    item_32_1,
    tyyyfl,
    item_151_1,
    item_152_1,
    item_153,
    item_154,
    zwzhxyzsr,
    hzzhsr,
    item_150,
    jirgzj,
    item_162,
    item_161,
    item_51,
    item_4,
    item_dqdm,
    // Gives the number of columns and therefore has to stay last.
    kColumns
};
// Kept in the order of Col: kNames[c] is both the column's name and the condition of its amount
// row, so a name out of place would send amounts to the wrong row.
const char* const kNames[kColumns] = {
    "item_62",  "item_163",   "item_cglb",  "item_21",  "item_51_3", "item_123",   "item_126", "gjkjjh",
    "item_149", "item_141",   "item_148",   "item_142", "item_143",  "item_144",   "item_243", "item_244",
    "item_145", "item_125_1", "item_2",     "item_16",  "item_125",  "item_124_1", "item_32",  "item_32_1",
    "tyyyfl",   "item_151_1", "item_152_1", "item_153", "item_154",  "zwzhxyzsr",  "hzzhsr",   "item_150",
    "jirgzj",   "item_162",   "item_161",   "item_51",  "item_4",    "item_dqdm"};

// Passed through exactAmount before the Record is built. item_150 is not among them and is read
// only through whole.
const Col kAmounts[] = {item_149, item_141,  item_148, item_142,   item_143,   item_144,
                        item_243, item_244,  item_145, item_151_1, item_152_1, item_153,
                        item_154, zwzhxyzsr, hzzhsr,   jirgzj,     item_162};

const Decimal kOne = Decimal::fromInt(1);

bool is(const Value& v, const char* text) { return isText(v, text); }
// A number's whole part, cut toward zero; 0 for null.
Decimal whole(const Value& v) { return Decimal::fromInt(v.isNull() ? 0 : v.toDecimal().toInt()); }
// Null becomes 0 here, so callers that must tell a missing amount from a zero test for null first.
Decimal amount(const Value& v) { return v.isNull() ? Decimal() : v.toDecimal(); }
// True when the one-character code occurs anywhere in the list.
bool holds(const Value& list, const char* code) {
    return !list.isNull() && rt::str::pos(list.textRef(), code) > 0;
}

// One record of the earlier indicator set.
class Record {
public:
    Record(w_tjbb_c& w, RunFrame& f, std::vector<Value>& v) : w_(w), f_(f), v_(v) {}

    void run(std::string& error) {
        // Sets unit_ and converted_, without which no later step knows its columns.
        prepare();
        kinds();
        sources();
        if (is(v_[item_cglb], "1")) {
            // transformation must precede incomes: it turns a null hzzhsr into 0, which addAmount
            // would otherwise pass over.
            appliedTechnology();
            transformation();
            incomes();
            promotion();
        }
        // When the persons or patents cannot be read, the rest of the record is skipped, while
        // earlier additions remain in the table.
        if (!f_.persons(
                v_[item_4], v_[item_dqdm],
                [this](const auto& p) {
                    for (const std::string& condition : personConditions(p)) count(condition);
                },
                error))
            return;
        if (!f_.patents(
                v_[item_4], v_[item_dqdm], [this](const auto& p) { countCode("patent_ty", p[0]); }, error))
            return;
        // The forms are tested one by one, so a field with "36" counts in both item_51=3 and
        // item_51=6.
        for (const char* c : {"3", "5", "6", "9"})
            if (holds(v_[item_51], c)) count(std::string("item_51=") + c);
    }

private:
    // The row of a counting condition; 0 when none has it (a quote in it makes it no condition).
    long find(const std::string& condition) {
        return condition.find('\'') == std::string::npos ? f_.row(condition) : 0;
    }
    // `unit` into the record's unit kind column and hj, `part` into kyzzqy of a converted
    // research institute; nothing for a row below 1.
    void add(long row, const Decimal& unit, const Decimal& part) {
        if (row < 1) return;
        w_.wf_add_count(row, unit_, unit);
        // The second figure is an addition to the first, not a replacement: a converted institute
        // is entered in its unit kind column and in kyzzqy.
        if (converted_) w_.wf_add_count(row, "kyzzqy", part);
    }
    void add(const std::string& condition, const Decimal& unit, const Decimal& part) {
        add(find(condition), unit, part);
    }
    void count(const std::string& condition) { add(condition, kOne, kOne); }
    // A code condition: nothing for a null code.
    void countCode(const char* field, const Value& code) {
        if (!code.isNull()) count(std::string(field) + "=" + code.textRef());
    }
    // An amount into its own row: nothing for a null amount.
    void addAmount(Col c) {
        if (!v_[c].isNull()) add(kNames[c], amount(v_[c]), amount(v_[c]));
    }

    // The unit kind column and the converted-institute mark, then the first row.
    void prepare() {
        unit_ = unitColumn(v_[item_62]);
        // Both marks are needed; item_163 has no effect for another unit kind.
        converted_ = is(v_[item_62], "3") && is(v_[item_163], "1");
        // With an empty table there is no first row to count in.
        if (w_.dw_1.rowCount() >= 1) add(1, kOne, kOne);
    }

    // Evaluation form, patent count, form of achievement and record kind.
    void kinds() {
        const Value& form = v_[item_21];
        // Form 9 has no row of its own name here: it is divided by record kind, into item_21=5 for
        // kind 1 and item_21=6 for the rest, a null kind included.
        if (is(form, "9"))
            count(is(v_[item_cglb], "1") ? "item_21=5" : "item_21=6");
        else
            countCode("item_21", form);
        if (!v_[item_51_3].isNull()) add("item_51_3", whole(v_[item_51_3]), whole(v_[item_51_3]));
        const Value& achievement = v_[item_123];
        // The whole value is looked up, not its first character, so "B" counts in its row and in
        // HJ, while "B2" counts in neither.
        if (!achievement.isNull() && rt::str::pos("A;B;C;D;E;", achievement.textRef()) > 0) {
            countCode("item_123", achievement);
            count("item_123=HJ");
        }
        countCode("item_cglb", v_[item_cglb]);
    }

    // Project source, national plan and funding.
    void sources() {
        if (!v_[item_126].isNull()) {
            const std::string source = rt::str::trim(v_[item_126].textRef());
            const std::string code = rt::str::left(source, 2);
            // Source 01 is broken down further by the two characters from the fourth on: "01.05"
            // counts in item_126=05. A 01 source of three characters or fewer counts in no row,
            // and "0302" counts in item_126=03.
            if (code != "01")
                count("item_126=" + code);
            else if (rt::str::len(source) > 3)
                count("item_126=" + rt::str::mid(source, 4, 2));
        }
        if (!v_[gjkjjh].isNull()) {
            // The row is looked up first so that a plan without a row stays out of the HJ total
            // too, which keeps the total equal to its parts.
            const long plan = find("gjkjjh=" + v_[gjkjjh].textRef());
            if (plan > 0) {
                add(plan, kOne, kOne);
                count("gjkjjh=HJ");
            }
        }
        for (Col c :
             {item_149, item_141, item_148, item_142, item_143, item_144, item_243, item_244, item_145}) {
            if (v_[c].isNull()) continue;
            // The local government funding counts in whole numbers but in kyzzqy.
            add(kNames[c], c == item_142 ? whole(v_[c]) : amount(v_[c]), amount(v_[c]));
        }
    }

    // The coded fields of an applied-technology record.
    void appliedTechnology() {
        for (const std::string& condition : appliedConditions(
                 {&v_[item_125_1], &v_[item_2], &v_[item_16], &v_[item_125], &v_[item_124_1], &v_[item_32]}))
            count(condition);
        // Only the first character is the code: "21" counts in the row for 2.
        for (Col c : {item_32_1, tyyyfl})
            if (!v_[c].isNull()) countCode(kNames[c], Value(rt::str::left(v_[c].textRef(), 1)));
    }

    // Transformation counts and incomes.
    void transformation() {
        // Written back into the record's values, so that the sums below and the later steps meet
        // zeros instead of nulls.
        for (Col c : {item_151_1, item_152_1, item_153, item_154, zwzhxyzsr, hzzhsr})
            if (v_[c].isNull()) v_[c] = Value(Decimal());
        if (v_[item_150].isNull()) v_[item_150] = Value(0);
        // Five incomes count once together; hzzhsr and item_150 can each add one more, so a record
        // adds at most 3. With item_151_1 = 4, hzzhsr = 2 and item_150 = 0.6 it adds 2, because
        // the whole part of 0.6 is 0.
        const Decimal sum = amount(v_[item_151_1]) + amount(v_[item_152_1]) + amount(v_[item_153]) +
                            amount(v_[zwzhxyzsr]) + amount(v_[item_154]);
        if (sum > Decimal()) count("zwzhxyzsr_hj");
        if (amount(v_[hzzhsr]) > Decimal()) count("zwzhxyzsr_hj");
        if (whole(v_[item_150]) > Decimal()) count("zwzhxyzsr_hj");
        for (Col c : {zwzhxyzsr, item_151_1, item_152_1, item_153}) addAmount(c);
        // The reverse of item_142: here kyzzqy takes the whole part. An amount of 12.7 adds 12.7
        // to the unit kind column and 12 to kyzzqy.
        add("item_154", amount(v_[item_154]), whole(v_[item_154]));
    }

    void incomes() {
        addAmount(hzzhsr);
        // Split like item_154, but a null amount adds nothing, since transformation does not fill
        // this field.
        if (!v_[jirgzj].isNull()) add("jirgzj", amount(v_[jirgzj]), whole(v_[jirgzj]));
        add("item_150", whole(v_[item_150]), whole(v_[item_150]));
        if (!v_[item_162].isNull()) add("item_162", whole(v_[item_162]), whole(v_[item_162]));
    }

    // Promotion forms: the total of the applied and earning records, and the forms 1, 6 and 7.
    void promotion() {
        if (is(v_[item_32], "1")) {
            // Starts from item_150 and then takes in the six incomes; the record counts once
            // however many are positive.
            bool earning = whole(v_[item_150]) > Decimal();
            for (Col c : {zwzhxyzsr, hzzhsr, item_151_1, item_152_1, item_153, item_154})
                earning = earning || amount(v_[c]) > Decimal();
            if (earning) count("item_161=HJ");
        }
        for (const char* c : {"1", "6", "7"})
            if (holds(v_[item_161], c)) count(std::string("item_161=") + c);
    }

    w_tjbb_c& w_;
    RunFrame& f_;
    std::vector<Value>& v_;
    std::string unit_;
    bool converted_ = false;
};

}  // namespace

void runEarlierSet(w_tjbb_c& w) {
    const IndicatorSet set{
        kEarlierColumns, "正在统计", kNames,
        [&w](RunFrame& f, std::vector<Value>& v, std::string& error) {
            for (Col c : kAmounts) exactAmount(v[c]);
            Record(w, f, v).run(error);
        },
        [](RunFrame& f) {
            f.derivedRows({"CJB011", "CJB013", "CJB014", "CJB015", "CJB016", "CJB017"}, "CJB012");
            // The mark may stand anywhere in the code, not only at its start.
            f.totalOfUnits([](const std::string& code) { return code.find("LTZ0") != std::string::npos; });
        }};
    // After a failed computation no file is written and the buttons keep their state.
    if (!compute(w, set)) return;
    const std::string file = appFile("VORNTJ.TXT");
    // The outcome is only noted here: the table on screen is complete even if the file fails, so
    // the buttons and is_computed are set before the error is shown.
    const bool written = w.dw_1.saveAs(file, rt::dw::SaveAsType::Text, false) == 1;
    for (rt::ui::CommandButton* b : {&w.cb_print, &w.cb_save, &w.cb_saveas, &w.cb_sb, &w.cb_sh})
        b->setEnabled(true);
    w.is_computed = "1";
    if (!written) {
        // Replaces the completion message and names the file together with the control's last
        // error.
        rt::ui::messageBox("错误", "统计结果文件没有写成！\n" + file + ": " + w.dw_1.lastError(),
                           rt::ui::Icon::StopSign);
        return;
    }
    rt::ui::messageBox("提示", "统计完成！", rt::ui::Icon::Information);
}

}  // namespace statistics
