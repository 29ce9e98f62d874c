// The DataWindow expression language: one parser and evaluator for filters, finds, sort keys
// and computed fields. Expressions are evaluated in memory on a buffer row, never turned into SQL.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace rt::dw::expr {

// Names an expression may use: the columns and computed fields of a definition.
class Symbols {
public:
    virtual ~Symbols() = default;
    // Index of a column or computed field by name (any letter case), -1 when unknown.
    virtual int resolve(std::string_view name) const = 0;
    // Number of columns that "#n" may address (1..count).
    virtual int columnCount() const = 0;
};

// The row an expression is evaluated on.
class Context {
public:
    virtual ~Context() = default;
    // Value of the column or computed field with the index resolve() gave.
    virtual const Value& value(int index) const = 0;
    virtual long row() const { return 0; }         // GetRow(): the row being evaluated
    virtual long currentRow() const { return 0; }  // CurrentRow(): the DataWindow's current row
    virtual bool isSelected() const { return false; }
};

struct Node;

class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Parses `text`; on failure returns false and leaves the message in *error.
    static bool parse(std::string_view text, const Symbols& symbols, Expression& out,
                      std::string* error = nullptr);

    bool empty() const { return root_ == nullptr; }
    const std::string& text() const { return text_; }
    Value evaluate(const Context& ctx) const;
    // True only for a boolean true (or a non-zero number); null is false.
    bool test(const Context& ctx) const;
    // Indices of the columns the expression reads (for change tracking by the views).
    const std::vector<int>& references() const { return refs_; }

private:
    std::unique_ptr<Node> root_;
    std::string text_;
    std::vector<int> refs_;
};

// The `like` pattern match: % any run, _ one character, case as given.
bool like(std::string_view text, std::string_view pattern);

}  // namespace rt::dw::expr
