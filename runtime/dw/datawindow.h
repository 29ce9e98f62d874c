// DataWindow and DataStore: a definition, its primary/filter/delete buffers with row and item
// status, retrieval and update through a transaction object, filter/sort/find, Describe and
// Modify, import and save-as. Rows and column numbers are 1-based; a row or column that does
// not exist reads as null and writes fail with -1.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/cell.h"
#include "runtime/dw/dataobject.h"
#include "runtime/dw/expr.h"
#include "runtime/dw/saveas.h"
#include "runtime/value.h"

namespace rt::db {
class Transaction;
}

namespace rt::dw {

enum class Buffer { Primary, Filter, Delete };

// Row status; for a column only NotModified and DataModified apply.
enum class RowStatus { NotModified, DataModified, New, NewModified };

// Which columns of a row are DataModified: empty (no column) or one flag per column. The first
// 64 columns are kept in place; "every column" takes no room at all.
class ColumnFlags {
public:
    bool empty() const { return n_ == 0; }
    std::size_t size() const { return n_; }
    void clear() { assign(0, false); }
    void assign(std::size_t n, bool on) {
        n_ = static_cast<std::uint32_t>(n);
        all_ = on && n > 0;
        word_ = 0;
        more_.clear();
    }
    bool operator[](std::size_t i) const {
        if (i >= n_) return false;
        if (all_) return true;
        if (i < 64) return (word_ >> i) & 1u;
        const std::size_t w = (i - 64) / 64;
        return w < more_.size() && ((more_[w] >> ((i - 64) % 64)) & 1u);
    }
    void set(std::size_t i, bool on) {
        if (i >= n_ || (all_ && on)) return;
        if (all_) spread();
        std::uint64_t& w = i < 64 ? word_ : wordOf(i);
        const std::uint64_t bit = std::uint64_t{1} << (i < 64 ? i : (i - 64) % 64);
        w = on ? (w | bit) : (w & ~bit);
    }
    bool any() const {
        if (all_ || word_) return n_ > 0;
        for (std::uint64_t w : more_)
            if (w) return true;
        return false;
    }

private:
    std::uint64_t& wordOf(std::size_t i) {
        const std::size_t w = (i - 64) / 64;
        if (more_.size() <= w) more_.resize(w + 1, 0);
        return more_[w];
    }
    // "Every column" written out flag by flag, before one of them is cleared.
    void spread() {
        all_ = false;
        for (std::size_t i = 0; i < n_; ++i) set(i, true);
    }
    std::uint32_t n_ = 0;
    bool all_ = false;
    std::uint64_t word_ = 0;
    std::vector<std::uint64_t> more_;
};

// One row of a buffer. `values` holds every column of the definition in order.
struct Row {
    std::vector<Cell> values;
    // The values before the first change, kept from the moment `keepsOriginal` is set: only the
    // columns changed since then are held; every other column's original is its value.
    struct Original {
        std::size_t column;
        Cell value;
    };
    std::vector<Original> original;
    ColumnFlags modified;
    RowStatus status = RowStatus::NotModified;
    bool selected = false;
    bool keepsOriginal = false;

    // The value of column i before the first change.
    const Cell& originalOf(std::size_t i) const {
        for (const auto& o : original)
            if (o.column == i) return o.value;
        return values[i];
    }
    // Column i is about to change: its original is held unless it already is.
    void keepOriginal(std::size_t i) {
        for (const auto& o : original)
            if (o.column == i) return;
        original.push_back({i, values[i]});
    }
    void startOriginal() { keepsOriginal = true; }
    void dropOriginal() {
        keepsOriginal = false;
        original.clear();
    }
};

// What a view (the control of the front end) is told about.
class DataWindowListener {
public:
    virtual ~DataWindowListener() = default;
    virtual void rowsInserted(long /*row*/, long /*count*/) {}
    virtual void rowsDeleted(long /*row*/, long /*count*/) {}
    // The primary buffer changed as a whole: retrieve, reset, filter, sort, import, share.
    virtual void rowsReset() {}
    virtual void itemChanged(long /*row*/, int /*column*/) {}
    virtual void currentChanged(long /*row*/, int /*column*/) {}
    virtual void selectionChanged(long /*row*/) {}  // 0: several rows
    virtual void scrolled(long /*topRow*/) {}
    // The definition changed: a new data object (new columns).
    virtual void definitionChanged() {}
    // A property of the definition changed (Modify, a typed setter); the columns are the same.
    virtual void layoutChanged() { definitionChanged(); }
};

class DataWindow;
class LineSource;  // the lines an import reads
class FileImport;  // a file imported a part at a time (runtime/dw/file_import.h)

// Buffers that a primary and its ShareData secondaries hold in common.
struct SharedBuffers {
    std::vector<std::unique_ptr<Row>> primary, filter, deleted;
    std::vector<DataWindow*> views;  // every DataWindow on these buffers, the owner first
    std::uint64_t changes = 0;       // of the rows, counted at each notice but the selection's
};

class DataWindow : private expr::Symbols {
public:
    DataWindow();
    explicit DataWindow(std::string_view dataObject);
    virtual ~DataWindow();
    DataWindow(const DataWindow&) = delete;
    DataWindow& operator=(const DataWindow&) = delete;

    // ---- definition
    // The DataObject property: loads the named object from the library; "" clears it.
    // Returns 1, or -1 when no such object exists (the DataWindow is then empty).
    int setDataObject(std::string_view name);
    const std::string& dataObject() const { return dataObjectName_; }
    int setDefinition(std::shared_ptr<const DataObject> def);
    // Create: a definition from its text (the YAML form, what syntaxFromSql gives).
    int create(const std::string& syntax, std::string* error = nullptr);
    const DataObject& definition() const { return *def_; }
    // The definition as shared: a view keeps it to know whether it was made for the present one.
    const std::shared_ptr<const DataObject>& sharedDefinition() const { return def_; }
    bool hasDefinition() const { return !def_->columns.empty(); }
    int columnCount() const override { return static_cast<int>(def_->columns.size()); }
    // 1-based column number of a column name, 0 when none.
    int columnNumber(std::string_view name) const;
    std::string columnName(int column) const;

    // ---- transaction
    // Also the transaction of the drop-down children made so far.
    int setTransObject(db::Transaction& trans);
    db::Transaction* transObject() const { return trans_; }
    // The SELECT; replacing it keeps the columns, which the result fills by position.
    // Named parameters (":name") bind to the retrieval arguments. 1, or -1 when refused.
    int setSqlSelect(const std::string& select);
    std::string getSqlSelect() const { return def_->select; }

    // ---- retrieval and update
    template <class... A>
    long retrieve(const A&... args) {
        static_assert(sizeof...(A) <= 10, "at most 10 retrieval arguments");
        return retrieveWith(std::vector<Value>{Value(args)...});
    }
    // Rows retrieved, or -1. An object without a SELECT that holds rows brings those back.
    long retrieveWith(const std::vector<Value>& args);
    // 1 or -1. Deletes first, then updates and inserts, in one unit of work. Inside a unit of
    // work already open the flags can only be kept (`resetFlags` false: resetUpdate() after its
    // COMMIT, as UnitOfWork does); a resetting update there is refused, and so is one that keeps
    // them outside a unit (it commits on its own).
    int update(bool accept = true, bool resetFlags = true);
    // Marks every row saved: 1, or -1 (nothing changed) while a unit of work is open on its
    // connection, whose COMMIT has not saved them yet.
    int resetUpdate();
    const std::string& lastError() const { return lastError_; }
    // The arguments of the last retrieval, one per argument of the definition; empty before
    // the first retrieval of the present definition.
    const std::vector<Value>& retrievalArguments() const { return retrievedWith_; }
    // The statements the last update issued (for diagnostics and tests).
    const std::vector<std::string>& lastStatements() const { return lastStatements_; }

    // Events. RetrieveStart: 1 = do not retrieve, 2 = keep the rows and append.
    std::function<int()> retrieveStart;
    // RetrieveRow: 1 stops the retrieval after this row.
    std::function<int(long row)> retrieveRow;
    std::function<void(long rows)> retrieveEnd;
    // UpdateStart: 1 = do not update (update() then returns -1 and changes nothing).
    std::function<int()> updateStart;
    std::function<void(long inserted, long updated, long deleted)> updateEnd;
    // Between the statements of an update that sends its rows in batches, and every 2000 rows of
    // one that sends them one at a time: rows written, rows to write (long work lets the window be
    // drawn here).
    std::function<void(long written, long total)> updateRows;
    // DBError: 1 = handled, the default report is not shown.
    std::function<int(int code, const std::string& text, const std::string& sql, Buffer buffer, long row)>
        dbError;
    // The default report of a database error dbError leaves unhandled. None is installed: the
    // windows report the failure of their operation themselves.
    using DbErrorReporter = std::function<void(const DataWindow&, int code, const std::string& text)>;
    static void setDefaultDbErrorReporter(DbErrorReporter r);
    // A failed retrieval dbError leaves unhandled goes to the program-wide report of a failed read
    // (rt::db::setReadFailureReporter), for every DataWindow and DataStore alike: a list that
    // could not be read is said, never shown as an empty one.
    // AcceptText: the view puts the value being edited into the buffer; 1, or -1 when refused.
    std::function<int()> acceptTextHandler;
    int acceptText();

    // ---- rows and buffers
    long rowCount() const;
    long filteredCount() const;
    long deletedCount() const;
    long modifiedCount() const;
    long rowCount(Buffer b) const;
    // 0 appends; n inserts before row n. The new row number, or -1. The first row inserted
    // into a DataWindow not retrieved fills its empty drop-down children (those without
    // retrieval arguments) through its transaction, as a retrieval does.
    long insertRow(long before);
    // 0 deletes the current row. 1 or -1.
    int deleteRow(long row);
    // Deletes in one pass every row of the primary buffer that `which` picks (it is asked with
    // each row number before any row goes), as deleteRow does each; `discard`: as rowsDiscard,
    // nothing kept for the database. The number of rows deleted.
    long deleteRows(const std::function<bool(long)>& which, bool discard = false);
    int reset();
    // Direct access for views and writers; nullptr for a row that does not exist.
    const Row* rowAt(long row, Buffer b = Buffer::Primary) const;

    // ---- items (column by name or by 1-based number; computed fields by name)
    Value getItem(long row, std::string_view column, Buffer b = Buffer::Primary, bool original = false) const;
    Value getItem(long row, int column, Buffer b = Buffer::Primary, bool original = false) const;
    Value getItemString(long row, std::string_view column, Buffer b = Buffer::Primary,
                        bool original = false) const;
    Value getItemString(long row, int column, Buffer b = Buffer::Primary, bool original = false) const;
    Value getItemNumber(long row, std::string_view column, Buffer b = Buffer::Primary,
                        bool original = false) const;
    Value getItemNumber(long row, int column, Buffer b = Buffer::Primary, bool original = false) const;
    Value getItemDecimal(long row, std::string_view column, Buffer b = Buffer::Primary,
                         bool original = false) const;
    Value getItemDecimal(long row, int column, Buffer b = Buffer::Primary, bool original = false) const;
    Value getItemDate(long row, std::string_view column, Buffer b = Buffer::Primary,
                      bool original = false) const;
    Value getItemDate(long row, int column, Buffer b = Buffer::Primary, bool original = false) const;
    Value getItemDateTime(long row, std::string_view column, Buffer b = Buffer::Primary,
                          bool original = false) const;
    Value getItemDateTime(long row, int column, Buffer b = Buffer::Primary, bool original = false) const;
    // 1, or -1 (no such row or column, or a value that does not fit the column's type: a text
    // longer than its GBK bytes, a number beyond its precision or scale, an impossible date;
    // then lastError() names the field and the limit).
    int setItem(long row, std::string_view column, const Value& v);
    int setItem(long row, int column, const Value& v);
    // The text a view shows for a cell: a drop-down's display value for its code.
    std::string getItemDisplay(long row, int column) const;
    // The name a person knows a column by: its caption, or the text of its label "<column>_t",
    // else "第 N 项"; never the column's own name.
    std::string fieldLabel(int column) const;
    // "“成果名称”的值“…”不符合要求：最多 140 个字节…" for a value that does not fit the column.
    std::string misfitText(int column, const Value& v, const std::string& problem) const;
    std::string lookupDisplay(int column, const Value& code) const;

    // Status: column 0 is the row itself.
    RowStatus getItemStatus(long row, int column, Buffer b = Buffer::Primary) const;
    RowStatus getItemStatus(long row, std::string_view column, Buffer b = Buffer::Primary) const;
    // The first row after `after` that is DataModified or NewModified; 0 when none.
    long getNextModified(long after, Buffer b = Buffer::Primary) const;
    int setItemStatus(long row, int column, Buffer b, RowStatus s);
    int setItemStatus(long row, std::string_view column, Buffer b, RowStatus s);

    // ---- current row and column
    long getRow() const { return currentRow_; }
    int setRow(long row);
    int scrollToRow(long row);
    int getColumn() const { return currentColumn_; }
    std::string getColumnName() const { return columnName(currentColumn_); }
    int setColumn(int column);
    int setColumn(std::string_view column);

    // ---- selection
    int selectRow(long row, bool select);  // row 0: every row
    bool isSelected(long row) const;
    // The first selected row after `after`, 0 when none.
    long getSelectedRow(long after) const;

    // ---- moving rows
    // Copies rows start..end of a buffer into `target` before row `before` (past the end
    // appends) of its buffer `dst`; columns are matched by position. Copies are new rows.
    int rowsCopy(long start, long end, Buffer src, DataWindow& target, long before, Buffer dst);
    // As rowsCopy, but the rows leave this DataWindow and keep their status.
    int rowsMove(long start, long end, Buffer src, DataWindow& target, long before, Buffer dst);
    // Rows gone for good: they are not deleted from the database.
    int rowsDiscard(long start, long end, Buffer b);
    // What retrieving again with the same arguments gives when the database lost only `row`
    // since the last retrieval: the row goes without a trace and every view starts again at the
    // first row, as after a retrieval. 1; 0 when the rows, their order, filter or statement are
    // no longer those the last retrieval left (the caller retrieves); -1 for no such row.
    int retrievedWithout(long row);

    // ---- sharing
    // This DataWindow (the primary) shares its buffers with `secondary`. -1 when the result
    // sets differ (column count or types), when either already shares the other way.
    int shareData(DataWindow& secondary);
    int shareDataOff();
    // The primary this DataWindow shares the rows of (nullptr when it is not a secondary).
    DataWindow* sharePrimary() const { return sharedPrimary_; }

    // ---- drop-down DataWindow children
    // The child of a drop-down DataWindow column; 1, or -1 when the column has none. A child
    // with retrieval arguments is retrieved by the script (child->retrieve(args)); the parent's
    // retrievals keep the rows a child holds.
    int getChild(std::string_view column, DataWindow*& child);
    DataWindow* getChild(std::string_view column);

    // ---- filter, sort, find
    int setFilter(const std::string& expression);  // "" removes the filter; -1 when malformed
    const std::string& getFilter() const { return filterText_; }
    int filter();
    int setSort(const std::string& criteria);  // -1 when malformed (the order stays)
    const std::string& getSort() const { return sortText_; }
    int sort();
    // The first row from start to end (backward when start > end) for which the expression
    // is true; 0 when none, -1 for a malformed expression.
    long find(const std::string& expression, long start, long end) const;
    // Evaluates an expression on a row (Describe("Evaluate(...)")); null when malformed.
    Value evaluate(const std::string& expression, long row) const;

    // ---- paging (the view tells how many rows a page holds; in print preview the pages are the
    // printed pages, so that ScrollNextPage, ScrollPriorPage and LastRowOnPage follow them)
    void setRowsPerPage(long n);
    long rowsPerPage() const { return rowsPerPage_; }
    long firstRowOnPage() const;
    long lastRowOnPage() const;
    // The new top row, -1 on failure.
    long scrollNextPage();
    long scrollPriorPage();
    long scrollNextRow();
    long scrollPriorRow();
    int setTopRow(long row);
    // The first and last row of each printed page (0, 0 on a page without rows): the printer's
    // composition, installed by the print code.
    using PrintedPages = std::function<std::vector<std::pair<long, long>>(const DataWindow&)>;
    static void setPrintedPages(PrintedPages pages);
    // The printed page shown in print preview, 0-based (0 outside print preview).
    int previewPage() const;

    // ---- Describe and Modify
    // Properties separated by blanks; one answer per line; "!" for an unknown one.
    std::string describe(const std::string& properties) const;
    // "obj.prop=value ..." and "destroy obj"; "" on success, else the error.
    std::string modify(const std::string& statements);
    // Typed setters (window code uses these; a value from outside never goes into a string).
    int setObjectVisible(std::string_view object, bool visible);
    int setObjectText(std::string_view object, const std::string& text);
    int setObjectX(std::string_view object, int x);
    int setObjectWidth(std::string_view object, int width);
    int setColumnProtect(std::string_view column, bool protect);
    int setColumnBackground(std::string_view column, long color);
    // SetTabOrder of a column: 0 takes it out of the tab sequence. The former order, or -1.
    int setColumnTabOrder(std::string_view column, int order);
    int destroyObject(std::string_view object);
    bool objectVisible(std::string_view object) const;
    std::string objectText(std::string_view object) const;
    const PrintDef& printSettings() const { return def_->print; }
    int setPrintOrientation(int orientation);  // 0 default, 1 landscape, 2 portrait
    int setPrintPreview(bool on);
    int setPrintZoom(int percent);  // 1..1000
    int setPrintCopies(int copies);
    int setPrintCollate(bool on);
    int setPrintFileName(const std::string& name);
    int setPrintPageRange(const std::string& range);
    int setPrintPageRangeInclude(int which);  // 0 all, 1 even, 2 odd
    int setPrinter(const std::string& name);
    // The page of a paged form it prints, of `pages` (0, 0: none); -1 for a page outside 1..pages.
    int setPrintFormPage(int page, int pages);

    // ---- files
    // Tab-separated text, one line per row, columns in definition order: GBK, or UTF-8 when the
    // file starts with a byte-order mark or is valid UTF-8 with multi-byte characters. An empty
    // field is null; empty lines are skipped; a line with another number of fields than the
    // columns, a value that does not fit its column, or a NUL in a field, refuses the whole file (-4, the
    // line in lastError()). Fields written with line breaks and tabs kept (SaveAs Text) read back exactly.
    // Rows imported, -2 no rows, -5 missing or unreadable, -7 not text.
    long importFile(const std::string& path);
    long importString(const std::string& utf8Text);
    // 1 or -1.
    int saveAs(const std::string& path, SaveAsType type, bool headings);
    // The primary rows as SaveAs hands them to its writer, read where they are.
    std::unique_ptr<SaveAsTable> saveAsRows() const;

    // ---- views
    void addListener(DataWindowListener* l);
    void removeListener(DataWindowListener* l);

    // Evaluation context of a row, for views that show computed fields.
    Value computedValue(long row, int computedIndex, Buffer b = Buffer::Primary) const;

protected:
    void setLastError(std::string text) { lastError_ = std::move(text); }

private:
    friend class RowContext;
    friend class FileImport;
    // Symbols: columns, then computed fields (columnCount() above serves "#n").
    int resolve(std::string_view name) const override;
    struct SortKey {
        int index;  // column index, or columns + computed index
        bool descending;
    };

    std::vector<std::unique_ptr<Row>>& buf(Buffer b) const;
    Row* rowPtr(long row, Buffer b) const;
    int colIndex(std::string_view name) const;  // 0-based, -1
    Value readItem(long row, int index, Buffer b, bool original) const;
    std::unique_ptr<Row> newRow() const;
    void markModified(Row& r, int index);
    void applyFilter();
    void sortAsDefined();
    bool parseSort(const std::string& text, std::vector<SortKey>& keys) const;
    void sortRows(std::vector<std::unique_ptr<Row>>& rows, const std::vector<SortKey>& keys) const;
    DataObject& editableDef();
    // Tells this window's views that the definition changed.
    void definitionEdited() const;
    // Apply `edit` to a column (or a column, computed field or text's geometry) of the own
    // definition and tell the views; 1, or -1 when there is no such object.
    int editColumn(std::string_view column, const std::function<void(ColumnDef&)>& edit);
    int editGeometry(std::string_view object, const std::function<void(Geometry&)>& edit);
    void definitionReplaced();
    void clampCurrent();
    int moveRows(long start, long end, Buffer src, DataWindow& target, long before, Buffer dst, bool copy);
    bool checkValues(std::string& error) const;
    void reportDbError(int code, const std::string& text, const std::string& sql, Buffer b, long row);
    void reportRetrieveFailure(int code, const std::string& text, long row);
    // true when there is a connected transaction; otherwise the failure is set and reported.
    bool requireConnection(const std::string& sql);
    // `source` names the file in the reasons ("" for a string).
    long importRows(const std::string& utf8Text, const std::string& source);
    // At most maxRows rows; *lineNo counts the lines read, across calls when given.
    long importLines(LineSource& lines, const std::string& source, long maxRows = -1, long* lineNo = nullptr);
    void retrieveChildren();
    // The rows the definition holds, appended to the primary buffer (filtered and sorted).
    void appendDefinitionRows();
    // Every view's current and top row the first (none without rows), as after a retrieval.
    void viewsAtFirstRow();

    // notifications to every view of the shared buffers
    using Notice = std::function<void(DataWindowListener*)>;
    void notifyAll(const Notice& f) const;  // counts a change of the rows
    void tellViews(const Notice& f) const;  // counts nothing
    void notifySelf(const Notice& f) const;

    std::shared_ptr<const DataObject> def_;
    std::shared_ptr<DataObject> ownDef_;  // copy made by Modify
    std::string dataObjectName_;
    std::vector<expr::Expression> computed_;
    db::Transaction* trans_ = nullptr;
    std::shared_ptr<SharedBuffers> data_;
    DataWindow* sharedPrimary_ = nullptr;  // set on a secondary
    std::vector<DataWindow*> secondaries_;
    long currentRow_ = 0;
    int currentColumn_ = 0;
    std::string filterText_;
    expr::Expression filterExpr_;
    std::string sortText_;
    std::vector<SortKey> sortKeys_;
    long rowsPerPage_ = 0;
    long topRow_ = 0;
    int previewPage_ = 0;
    // Paging by printed pages (print preview on and a composer installed).
    bool pagingPrinted() const;
    std::vector<std::pair<long, long>> printedPages() const;
    int pageOfTop(const std::vector<std::pair<long, long>>& pages) const;
    long scrollPrinted(int step);
    std::string lastError_;
    std::vector<Value> retrievedWith_;
    // The rows' change count, statement and filter the last retrieval left (count 0: none).
    std::uint64_t retrievedAt_ = 0;
    std::string retrievedSelect_, retrievedFilter_;
    std::vector<std::string> lastStatements_;
    std::map<std::string, std::unique_ptr<DataWindow>> children_;
    bool childrenFilled_ = false;  // the empty children were retrieved through a connection
    std::vector<DataWindowListener*> listeners_;
};

// A DataWindow without a control.
class DataStore : public DataWindow {
public:
    using DataWindow::DataWindow;
};

}  // namespace rt::dw
