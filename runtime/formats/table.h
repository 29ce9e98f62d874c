// A neutral view of rows for the save-as writers: columns with their types, values by
// row and column. DataWindows, DataStores and tests adapt to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace rt::formats {

struct ColumnInfo {
    enum Kind { Char, Varchar, LongVarchar, Integer, Numeric, Number, Date, DateTime };
    std::string name;
    Kind kind = Char;
    int width = 0;  // text: GBK bytes (0 = unlimited); numeric: precision
    int scale = 0;  // numeric: digits after the point

    // From a type text: "char(10)", "varchar(20)", "long varchar", "integer", "long",
    // "smallint", "numeric(12,2)", "decimal(12,2)", "number", "real", "date", "datetime".
    static std::optional<ColumnInfo> make(std::string name, std::string_view typeText);
    bool isText() const { return kind == Char || kind == Varchar || kind == LongVarchar; }
    bool isNumeric() const { return kind == Integer || kind == Numeric || kind == Number; }
};

// Rows and columns are numbered from 1, as DataWindow rows and columns are.
class Table {
public:
    virtual ~Table() = default;
    virtual const std::vector<ColumnInfo>& columns() const = 0;
    virtual long rowCount() const = 0;
    virtual Value value(long row, int column) const = 0;
};

// Rows held in memory.
class MemoryTable : public Table {
public:
    explicit MemoryTable(std::vector<ColumnInfo> columns) : columns_(std::move(columns)) {}
    void addRow(std::vector<Value> row) { rows_.push_back(std::move(row)); }
    const std::vector<ColumnInfo>& columns() const override { return columns_; }
    long rowCount() const override { return static_cast<long>(rows_.size()); }
    Value value(long row, int column) const override;

private:
    std::vector<ColumnInfo> columns_;
    std::vector<std::vector<Value>> rows_;
};

// A value as the text writers show it: null empty, dates yyyy-mm-dd, date-times
// yyyy-mm-dd hh:mm:ss, decimals of a numeric column at the column's scale.
std::string cellText(const Value& v, const ColumnInfo& column);

}  // namespace rt::formats
