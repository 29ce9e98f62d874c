/*
 * Tests a statistics table against textual rules and gathers the failures as report lines.
 * auditTable walks the rules in order and gives the parser a function that turns a term into a
 * cell value: a column name for "H" rules, a row code for the others. The parser eats tokens from
 * the front of the text, so expressions must keep exactly one blank between tokens. Failures go to
 * a Report, which writes into the result that auditTable returns.
 */
#include "statistics/audit.h"

#include <functional>

#include "runtime/dw/datawindow.h"
#include "runtime/value.h"

namespace statistics {

namespace {

using rt::Decimal;

// Takes the text before the first blank off the front of `rest`.
std::string takeToken(std::string& rest) {
    const std::size_t p = rest.find(' ');
    if (p == std::string::npos) {
        std::string all = rest;
        rest.clear();
        return all;
    }
    std::string token = rest.substr(0, p);
    // Drops one blank only, so a double blank would yield an empty token next time.
    rest.erase(0, p + 1);
    return token;
}

Decimal cell(const rt::Value& v) { return v.isNull() ? Decimal() : v.toDecimal(); }

// The sum of terms of `text` (which ends in a blank), each term valued by `value`.
Decimal sumOf(std::string text, const std::function<Decimal(const std::string&)>& value) {
    Decimal running;
    // The blank sign marks the first term, which sets the total. For "A + B - C " with 5, 3 and 2
    // the total runs 5, 8, 6. A term after an unknown sign is read but changes nothing, and an
    // empty text gives 0.
    std::string sign = " ";
    while (text.find(' ') != std::string::npos) {
        const Decimal v = value(takeToken(text));
        if (sign == " ")
            running = v;
        else if (sign == "+")
            running = running + v;
        else if (sign == "-")
            running = running - v;
        if (text.empty()) break;
        sign = takeToken(text);
    }
    return running;
}

// True when the comparison fails.
bool fails(const Decimal& left, const std::string& op, const Decimal& right) {
    if (op == "=") return !(left == right);
    if (op == ">=") return left < right;
    if (op == "<=") return left > right;
    if (op == ">") return left <= right;
    if (op == "<") return left >= right;
    if (op == "<>") return left == right;
    // An unknown operator counts as fulfilled, so such a rule reports nothing.
    return false;
}

// A rule of the form "left op term [sign term ...]".
bool comparisonFails(const std::string& expression, const std::function<Decimal(const std::string&)>& value) {
    // The added blank ends the last term, as sumOf requires. "A >= B + C" splits into left "A",
    // operator ">=" and the remainder "B + C ".
    std::string rest = expression + " ";
    const std::string left = takeToken(rest);
    const std::string op = takeToken(rest);
    return fails(value(left), op, sumOf(rest, value));
}

// Collects failures into the caller's AuditReport, which must outlive it. Each kind of rule has
// its own flag, so its heading appears once, before its first failure.
class Report {
public:
    explicit Report(AuditReport& out) : out_(out) {}
    void rowFailure(long row, const std::string& text) {
        header(rowHeader_, "横向条件审核未通过记录如下：");
        out_.lines.push_back("  第" + std::to_string(row) + "行不满足如下条件:");
        out_.lines.push_back("    " + text);
    }
    void columnFailure(bool sums, int position, const std::string& text) {
        header(sums ? sumHeader_ : columnHeader_, "纵向条件审核未通过记录如下：");
        // Positions count from 1 and the captions from 0: position 3 takes captions[2], "合计".
        out_.lines.push_back("  第" + std::to_string(position) + "栏：" +
                             columnCaptions()[static_cast<std::size_t>(position - 1)] + " 不满足如下条件:");
        out_.lines.push_back("    " + text);
    }

private:
    void header(bool& flag, const char* title) {
        // Set before the early return, so it does not depend on the heading.
        out_.failed = true;
        if (flag) return;
        flag = true;
        out_.lines.push_back("审核未通过！");
        out_.lines.push_back(" ");
        out_.lines.push_back(title);
    }
    AuditReport& out_;
    bool rowHeader_ = false, columnHeader_ = false, sumHeader_ = false;
};

}  // namespace

const std::vector<std::string>& columnCaptions() {
    static const std::vector<std::string> captions = {
        "项目名称", "编号", "合计", "独立科研机构", "大专院校", "企业", "其中：科研机构转制型企业",
        "医疗机构", "其他"};
    return captions;
}

AuditReport auditTable(const rt::dw::DataWindow& table, const std::vector<AuditRule>& rules) {
    AuditReport out;
    Report report(out);
    // A row code's row: the first whose bh equals it, compared in code.
    auto codeRow = [&table](const std::string& code) -> long {
        const int bh = table.columnNumber("bh");
        for (long r = 1; r <= table.rowCount(); ++r) {
            const rt::Value v = table.getItemString(r, bh);
            if (!v.isNull() && v.textRef() == code) return r;
        }
        return 0;
    };
    for (const AuditRule& rule : rules) {
        if (rule.kind == "H") {
            for (long row = 1; row <= table.rowCount(); ++row) {
                auto value = [&](const std::string& column) {
                    // A term that names no column counts as 0.
                    return table.columnNumber(column) ? cell(table.getItemDecimal(row, column)) : Decimal();
                };
                if (comparisonFails(rule.expression, value)) report.rowFailure(row, rule.text);
            }
        } else if (rule.kind == "Z" || rule.kind == "*") {
            // Positions 1 and 2 hold the name and the code, so the figures start at 3. One rule
            // can fail at several positions and is reported for each.
            for (int position = 3; position <= 9; ++position) {
                auto value = [&](const std::string& code) {
                    const long r = codeRow(code);
                    return r > 0 ? cell(table.getItemDecimal(r, position)) : Decimal();
                };
                bool failed;
                if (rule.kind == "Z") {
                    failed = comparisonFails(rule.expression, value);
                } else {
                    const std::string text = rule.expression + " ";
                    const std::size_t eq = text.find('=');
                    const std::string left = eq == std::string::npos ? "" : text.substr(0, eq);
                    // Passes over the sign and the blank after it. In "A = B + C " the sign is at
                    // 2, so left is "A " and right starts at 4 with "B + C "; both keep the
                    // closing blank that sumOf needs.
                    const std::size_t from = eq == std::string::npos ? 1 : eq + 2;
                    const std::string right = from < text.size() ? text.substr(from) : "";
                    const Decimal l = sumOf(left, value);
                    failed = !(sumOf(right, value) == l);
                }
                if (failed) report.columnFailure(rule.kind == "*", position, rule.text);
            }
        }
    }
    return out;
}

}  // namespace statistics
