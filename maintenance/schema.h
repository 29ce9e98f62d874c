// The database schema: every table, column, key and index of vorn11.db, defined once.
// DDL is generated from these definitions, and the data objects check their columns and
// text widths against them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/connection.h"

namespace maintenance {

// A declared column type as written in the definition: "char(10)", "varchar(50)",
// "long varchar", "integer", "numeric(9,2)", "date".
struct ColumnType {
    enum class Kind { Char, Varchar, LongVarchar, Integer, Numeric, Date, Other };
    Kind kind = Kind::Other;
    int length = 0;     // char/varchar: the width in bytes (GBK); 0 when unlimited
    int precision = 0;  // numeric(p,s)
    int scale = 0;
    bool isText() const { return kind == Kind::Char || kind == Kind::Varchar || kind == Kind::LongVarchar; }
    static ColumnType parse(std::string_view declared);
};

struct ColumnDef {
    std::string name;
    std::string type;      // the declared type text, kept verbatim in the DDL
    bool notNull = false;  // exactly the primary-key columns
    ColumnType parsedType() const { return ColumnType::parse(type); }
    // Byte limit of a text column (GBK bytes), 0 when the column has none.
    int byteLimit() const;
};

struct IndexDef {
    std::string name;
    std::vector<std::string> columns;  // columns, or expressions of them ("trim(item_3)")
    bool unique = false;
};

// Which group a table belongs to; the initialisation drops and creates the record tables.
enum class TableGroup {
    Record,        // the eight record tables
    Installation,  // registration, password, help texts, local-plan classes
    Reference,     // code tables, field info, statistics row definitions (from above)
    Derived,       // units, experts, statistics results, work tables, award records and log
};

struct TableDef {
    std::string name;
    TableGroup group = TableGroup::Derived;
    std::vector<ColumnDef> columns;       // in creation order
    std::vector<std::string> primaryKey;  // in key order; empty for a table without a key
    std::vector<IndexDef> indexes;

    const ColumnDef* column(std::string_view name) const;  // case-insensitive; nullptr if none
    int columnIndex(std::string_view name) const;          // 0-based; -1 if none
};

// All tables in creation order: the record tables first, in the order the initialisation
// creates them (vorn, cgwcr, jdwyhmd, cgwcdw, zlqk, hjqk, dcqkk, vorn_dmtj).
const std::vector<TableDef>& tables();
// Case-insensitive lookup; nullptr when the schema has no such table.
const TableDef* findTable(std::string_view name);
// The names of the tables of one group, in creation order.
std::vector<std::string> tableNames(TableGroup group);

// The record tables in the order the initialisation drops them.
const std::vector<std::string>& recordDropOrder();
// The tables that the initialisation empties after it has rebuilt the record tables.
const std::vector<std::string>& initialisationEmptied();

using rt::db::Dialect;

// The column's type as the backend declares it: on the file the declared type; on a server no
// padded char (varchar), long varchar as the server's long text, text compared byte-wise as on
// the file (COLLATE "C"), numeric(p,s) exact.
std::string columnTypeSql(const ColumnDef& c, Dialect d);
// "PRIMARY KEY (k1, k2)"; on a server a record-key table's key can wait for the COMMIT of a
// unit of work that asks for it (DEFERRABLE INITIALLY IMMEDIATE), so that numbers can be swapped.
std::string primaryKeySql(const TableDef& t, Dialect d);
// "CREATE TABLE name (col type [NOT NULL], ..., PRIMARY KEY (k1, k2))"
std::string createTableSql(const TableDef& t, Dialect d = Dialect::SQLite);
// "CREATE  INDEX name ON table (col )" / "CREATE UNIQUE INDEX name ON table (a , b )"
std::string createIndexSql(const TableDef& t, const IndexDef& ix, Dialect d = Dialect::SQLite);
// The table statement followed by its index statements.
std::vector<std::string> createStatements(const TableDef& t, Dialect d = Dialect::SQLite);
// The functions the program's SQL uses that the server lacks, made with the schema (none on the
// file): each gives the file's result.
const std::vector<std::string>& serverFunctions(Dialect d);

// The name of the database file in the application folder.
inline constexpr const char* kDatabaseFile = "vorn11.db";

}  // namespace maintenance
