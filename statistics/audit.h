// The audit of a statistics table against the audit rules: row rules ("H"), column rules ("Z")
// and column-sum rules ("*"), and the lines of the audit report.
#pragma once

#include <string>
#include <vector>

namespace rt::dw {
class DataWindow;
}

namespace statistics {

struct AuditRule {
    std::string kind;        // "H", "Z" or "*"; anything else is passed over
    std::string expression;  // tokens separated by one blank
    std::string text;        // the wording the report shows
};

struct AuditReport {
    std::vector<std::string> lines;  // the report, one entry per line
    bool failed = false;             // some rule did not hold
};

// Tests every rule in order on `table` (the statistics table: columns by name for row rules,
// by position 3 to 9 and rows by `bh` for the others). Cells are exact decimals, null as 0.
AuditReport auditTable(const rt::dw::DataWindow& table, const std::vector<AuditRule>& rules);

// The captions of the nine column positions of the statistics table.
const std::vector<std::string>& columnCaptions();

}  // namespace statistics
