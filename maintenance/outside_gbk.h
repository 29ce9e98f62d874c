// Characters outside GBK in what an export writes: the rows that hold them, the one question
// asked about their records before anything is written, and the failure on a character that no
// encoding has.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::dw {
class DataWindow;
}

namespace maintenance {

// The question about the records (and units) that hold characters outside GBK.
std::string outsideGbkQuestion(const std::vector<std::string>& holders);
// Asks it, OK going on; true at once when nothing holds such characters.
bool askOutsideGbk(const std::vector<std::string>& holders);
// A row holding a text value with characters outside GBK. With `unconvertible`, the failure for
// the row's first value that no encoding holds goes there when it is still empty (the record by
// the row's item_4, else the row's number; the field by the column's label).
bool rowOutsideGbk(const rt::dw::DataWindow& dw, long row, std::string* unconvertible = nullptr);

// The caption a person knows a record's field by, from the record's entry forms and list; the
// column's name when none shows it.
std::string fieldCaption(const std::string& column);

// The failure of an export on a text holding a character that neither GBK nor GB18030 has:
// the holder (the record by its 登记号), the field by its caption and the character; "" when the
// text converts.
std::string unconvertibleText(const std::string& holder, const std::string& caption, std::string_view text);
// The holder of a record in those failures: "登记号为 2024000001 的成果".
std::string recordHolder(const std::string& item4);

}  // namespace maintenance
