// Data object definitions: what a DataWindow shows, retrieves and writes. One YAML file per
// object under dataobjects/, checked when loaded; or built at run time from a SELECT.
//
// Keys (any other key is an error):
//   name: d_x                      optional; must match the file name
//   style: grid | freeform | tabular
//   arguments: [{name: year, type: string | number | integer | decimal | date | datetime}]
//   select: SELECT ... WHERE a = :year      named parameters bind to the arguments
//   update: {table: t, key: [k1, k2], columns: [c1, c2]}   only keys and columns are written
//   columns:                       the SELECT's result fills the database columns by position
//     - name: item_4
//       type: char(10) | varchar(n) | long varchar | integer | long | numeric(p,s) | number
//             | date | datetime
//       dbname, caption, tag, format, initial ("today" for a date column)
//       edit: edit | checkbox | {edit: {limit, password}} | {checkbox: {on, off, text}}
//             | {ddlb: [{display, code}]} | {ddlb: {items: [...], allow_edit}}
//             | {dddw: {name: d_child, display: col, data: col, allow_edit, width}}
//             | {editmask: {mask}}
//       visible, protect, required, database (false: display-only, not in the SELECT)
//       alignment: left | center | right; x, y, width, height; background; taborder
//       font_size (points), bold, border: none | box | underline   (how it prints)
//   computed: [{name, expression, type, caption, format, visible, alignment, x, y, width, height,
//               font_size, bold, border}]
//   texts: [{name, text, visible, band: header | detail | footer | summary, alignment, x, y, ...,
//            font_size, bold, border}]
//   rows: [[v1, v2], {col: v}]   rows the object brings (a list by column order, or by name;
//                                  ~ is null); a DataWindow holds them once it has the object
//   sort: "item_4 A, item_3 D"     filter: "item_sjdc = '1'"
//   layout: {header_height, detail_height, footer_height, summary_height, rows_per_page, font,
//            font_size, background}
//   print: {orientation: 0 | 1 | 2, preview, zoom, copies, collate, paper_size, margin_left,
//           margin_right, margin_top, margin_bottom, document_name, page_numbers: always | several,
//           label: {text, argument}   a line at the top of every sheet: the text and the value
//                                     of that retrieval argument
//           continued: d_x}           a grid of the rows the page has no place for, retrieved
//                                     with the page's arguments and printed on the sheets after it
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/value.h"

namespace rt::db {
class Transaction;
}

namespace rt::dw {

// A definition that cannot be used; the message names the file and the entry.
class DefinitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ColumnType {
    enum Kind { Char, Varchar, LongVarchar, Integer, Long, Numeric, Number, Date, DateTime };
    Kind kind = Char;
    int length = 0;     // char(n), varchar(n)
    int precision = 0;  // numeric(p,s)
    int scale = 0;

    // "char(10)", "varchar(20)", "long varchar", "integer", "long", "smallint",
    // "numeric(12,2)", "decimal(12,2)", "number", "real", "date", "datetime".
    static std::optional<ColumnType> parse(std::string_view text);
    std::string text() const;     // as written in a definition
    std::string colType() const;  // as Describe("col.ColType") reports it
    Type valueType() const;
    bool isText() const { return kind == Char || kind == Varchar || kind == LongVarchar; }
    // GBK byte limit of a text column; 0 when unlimited.
    int maxBytes() const { return kind == Char || kind == Varchar ? length : 0; }
};

// A value converted to a column's type. nullopt when it does not convert (a text that is not
// a number for a numeric column, an impossible date); null stays null of the column's type.
std::optional<Value> coerce(const Value& v, const ColumnType& type);

// Why a value does not fit the column's type, in words naming the limit ("最多 140 个字节（一个
// 汉字算 2 个字节），这里有 150 个字节"); "" when it fits. A text is held to the length in GBK
// bytes; a number to the digits of its precision and scale (a text with more decimals than the
// scale does not fit; a number the program computed is rounded to the scale); a date to the
// calendar.
std::string fitProblem(const Value& v, const ColumnType& type);
// coerce() of a value that fits; nullopt with the reason in *problem otherwise.
std::optional<Value> coerceFitting(const Value& v, const ColumnType& type, std::string* problem = nullptr);

struct CodeItem {
    std::string display, code;
};

struct EditStyle {
    enum Kind { Edit, CheckBox, DropDownList, DropDownDW, EditMask };
    Kind kind = Edit;
    int limit = 0;                                    // edit: characters the edit accepts (0 = no limit)
    bool password = false;                            // edit: masked input
    std::string mask;                                 // edit mask
    std::string on = "1", off = "0", text;            // check box: stored values and the box's label
    std::vector<CodeItem> items;                      // drop-down list
    std::string dddwName, displayColumn, dataColumn;  // drop-down DataWindow
    bool allowEdit = false;                           // drop-downs: typing a value not in the list
    int dropWidth = 0;                                // drop-down DataWindow: width of the list in percent
};

// Position and size in the definition's units, for the front end and the printer.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

enum class Alignment { Left, Center, Right };

enum class Border { None, Box, Underline };

// How an object is printed: its font size in points (0: the layout's), bold, its border.
struct Appearance {
    int fontSize = 0;
    bool bold = false;
    Border border = Border::None;
    bool top = false;  // lines of a taller box start at its top (else they stand centred)
};

struct ColumnDef {
    std::string name;
    std::string dbName;  // "table.column" as selected; the name when not given
    ColumnType type;
    std::string caption;  // heading text
    std::string tag;
    EditStyle edit;
    bool visible = true;
    bool protect = false;
    bool required = false;
    bool database = true;                // false: a display-only column, not part of the SELECT result
    bool printed = true;                 // false: on the screen only (a button), never printed
    std::optional<std::string> initial;  // initial value of a new row
    std::string format;                  // display format
    Alignment alignment = Alignment::Left;
    Geometry geometry;
    Appearance look;
    long background = -1;  // colour, -1 for the default
    int tabOrder = 0;      // 0 = not reachable by tab
};

struct ComputedDef {
    std::string name;
    std::string expression;
    ColumnType type{ColumnType::Char, 0, 0, 0};  // what the expression gives (for display)
    std::string caption, format;
    bool visible = true;
    Alignment alignment = Alignment::Left;
    Geometry geometry;
    Appearance look;
};

// A named text object (a heading or a label) that forms switch on and off.
struct TextDef {
    std::string name;
    std::string text;
    bool visible = true;
    std::string band = "header";  // header, detail, footer, summary
    Alignment alignment = Alignment::Left;
    Geometry geometry;
    Appearance look;
};

struct ArgumentDef {
    std::string name;
    Type type = Type::String;
};

struct UpdateDef {
    std::string table;                 // empty: the object does not update
    std::vector<std::string> keys;     // WHERE of updates and deletes
    std::vector<std::string> columns;  // written besides the keys
};

struct PrintDef {
    int orientation = 0;  // 0 printer default, 1 landscape, 2 portrait
    bool preview = false;
    int zoom = 100;
    int copies = 1;
    bool collate = false;
    std::string fileName;      // print to file
    std::string pageRange;     // "" = all pages, else "1-3,5"
    int pageRangeInclude = 0;  // 0 all, 1 even, 2 odd
    std::string printer;
    std::string documentName;
    int paperSize = 0;
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    // The footer "第n页 共m页" on every page, or (false) only when there is more than one.
    bool pageNumbersAlways = true;
    // The page of a paged form this DataWindow prints (0: none) and the form's page count: its
    // sheets are numbered "第p页 共n页", then "第p页（续1） 共n页" and so on, always.
    int formPage = 0, formPages = 0;
    std::string labelText, labelArgument;
    std::string continued;
};

struct LayoutDef {
    int headerHeight = 0, detailHeight = 0, footerHeight = 0, summaryHeight = 0;
    int rowsPerPage = 0;  // rows of a printed page; 0 = as many as fit
    std::string font;
    int fontSize = 0;
    long background = -1;
};

enum class Style { Freeform, Grid, Tabular };

struct DataObject {
    std::string name;
    std::string file;  // where it was loaded from ("" for one built at run time)
    Style style = Style::Grid;
    std::vector<ArgumentDef> arguments;
    std::string select;
    UpdateDef update;
    std::vector<ColumnDef> columns;
    std::vector<ComputedDef> computed;
    std::vector<TextDef> texts;
    std::string sort, filter;
    // Rows held by the definition, every column in order, of the column's type.
    std::vector<std::vector<Value>> rows;
    LayoutDef layout;
    PrintDef print;

    // 0-based index of a column by name (any letter case), -1 when none.
    int columnIndex(std::string_view name) const;
    int computedIndex(std::string_view name) const;
    int textIndex(std::string_view name) const;
    // A grid column's heading: its heading text object "<column>_t", else its caption, else its
    // name.
    std::string heading(const ColumnDef& c) const;
    int databaseColumnCount() const;

    // Checks the definition and builds the lookup tables; throws DefinitionError.
    void finish();

    // Reads a definition from YAML text; `origin` names it in error messages.
    static std::shared_ptr<DataObject> fromYaml(const std::string& text, const std::string& origin,
                                                const std::string& name = "");
    static std::shared_ptr<DataObject> fromFile(const std::string& path);
    // The definition as YAML text (what Create takes back).
    std::string toYaml() const;

private:
    std::unordered_map<std::string, int> byName_;  // lower-case name -> column index
};

std::string styleName(Style s);

// Builds a definition for a SELECT from the result columns the database reports
// (SyntaxFromSQL): column names and types from the statement, all columns of the first
// table updatable when the table has a primary key. Fills *error and returns "" on failure.
std::string syntaxFromSql(db::Transaction& trans, const std::string& select, const std::string& style,
                          std::string* error);

// All data objects of the program, loaded from a folder of *.yaml files.
class DataObjectLibrary {
public:
    // Loads every *.yaml of the folder; a file that fails is skipped and its message added
    // to the result. Returns the messages (empty when every file loaded).
    std::vector<std::string> loadFolder(const std::string& folder);
    void add(std::shared_ptr<const DataObject> obj);
    std::shared_ptr<const DataObject> find(std::string_view name) const;
    std::vector<std::string> names() const;
    void clear();
    bool loaded() const { return loaded_; }
    // The messages of the last loadFolder.
    const std::vector<std::string>& errors() const { return errors_; }

private:
    std::map<std::string, std::shared_ptr<const DataObject>> objects_;
    std::vector<std::string> errors_;
    bool loaded_ = false;
};

// The program's library: loaded on first use from rt::app().dataDir + "dataobjects/".
DataObjectLibrary& library();
// Points the program's library at another folder (tests) and reloads it.
std::vector<std::string> loadLibrary(const std::string& folder);
std::shared_ptr<const DataObject> findDataObject(std::string_view name);

}  // namespace rt::dw
