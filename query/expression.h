// The pieces of the query expression builder that do not depend on a window: list items and
// the condition built from a column, an operator and a value. The condition is text of the
// DataWindow expression language (filtered in memory); a typed value is always written as a
// literal of that language, so it can never add operators or names to the expression.
#pragma once

#include <optional>
#include <string>

namespace query {

// Column-list item: the caption, 50 blanks, "/" and the column name.
std::string columnListItem(const std::string& caption, const std::string& name);
// The column name of a column-list item: the text after its first "/", or the whole text.
std::string columnOfItem(const std::string& item);

// Value-list item: code, four blanks and name, each trimmed.
std::string valueListItem(const std::string& code, const std::string& name);
// The text before the first run of four blanks (the code of a value-list item).
std::string codeOfValue(const std::string& value);

// A text as a string literal of the expression language: in double quotes, with the
// language's escape character "~" and the double quote escaped.
std::string stringLiteral(const std::string& text);

enum class ColumnClass { Character, Numeric, Date, Month, Other };
// The class of a column by its ".ColType" text and name (brq and erq are the month columns).
ColumnClass classify(const std::string& colType, const std::string& column);

inline constexpr const char* kContains = "包含";

// One condition, or the refusal's text (title "错误").
struct Condition {
    std::string text;     // the condition, when built
    std::string refusal;  // the message, when refused
    bool ok() const { return refusal.empty(); }
};
// Builds the condition from the chosen column, its type text in the result list, the operator
// and the value as the value box shows it.
Condition buildCondition(const std::string& column, const std::string& colType, const std::string& op,
                         const std::string& value);

}  // namespace query
