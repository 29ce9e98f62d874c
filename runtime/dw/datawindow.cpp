/*
 * Holds rows in three buffers (primary, filtered out, deleted) and gives 1-based access to their
 * cells, with change tracking, filtering, sorting, paging and moves between objects. setDefinition
 * comes first: it empties the buffers and parses the definition's filter, sort and computed
 * expressions, which RowContext then evaluates against one row at a time. Several objects can look
 * at the same buffers through shareData, each with its own definition, current row and top row, so
 * row operations correct the views' positions as well as the buffers. notifyAll counts a data
 * change and tells the listeners of every view, tellViews does so without counting, and notifySelf
 * reaches one view. setFilter and setSort store criteria; filter and sort act on the rows.
 */
#include "runtime/dw/datawindow.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

#include "runtime/app.h"
#include "runtime/dw/rowcontext.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"

namespace rt::dw {

namespace {

using str::lower;

// Stands in when no definition is set, so def_ can be dereferenced without a null check. One blank
// object serves every DataWindow.
const std::shared_ptr<const DataObject>& emptyDefinition() {
    static const std::shared_ptr<const DataObject> d = std::make_shared<DataObject>();
    return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RowContext

const Value& RowContext::value(int index) const {
    // value() returns a reference, so a null result needs an object that outlives the call.
    static const Value nullValue;
    int nc = dw_.columnCount();
    // Indexes below the column count are columns, and the computed fields follow them. With 5
    // columns, index 7 is computed field 2, the third one.
    if (index < nc) {
        if (!row_ || index < 0) return nullValue;
        const size_t i = static_cast<size_t>(index);
        // The cell cache is sized on the first column read, so a context that reads no columns
        // allocates nothing.
        if (cells_.empty()) {
            cells_.resize(static_cast<size_t>(nc));
            seen_.assign(static_cast<size_t>(nc), 0u);
        }
        // A cell is taken from the row again only when its stamp differs from the context's
        // current one. This lets one context go over many rows without clearing the whole cache
        // for each of them.
        if (seen_[i] != stamp_) {
            cells_[i] = row_->values[i].value();
            seen_[i] = stamp_;
        }
        return cells_[i];
    }
    size_t ci = static_cast<size_t>(index - nc);
    if (ci >= dw_.computed_.size()) return nullValue;
    // Sized for all computed fields at once, so a nested evaluation of another field does not move
    // the entries while this one is being filled.
    if (cache_.size() <= ci) cache_.resize(dw_.computed_.size());
    if (!cache_[ci]) {
        cache_[ci] = Value();  // a computed field reading itself reads null
        cache_[ci] = dw_.computed_[ci].evaluate(*this);
    }
    return *cache_[ci];
}

long RowContext::currentRow() const { return dw_.getRow(); }

// ---------------------------------------------------------------------------------------------
// construction and definition

DataWindow::DataWindow() : def_(emptyDefinition()), data_(std::make_shared<SharedBuffers>()) {
    // Every DataWindow is listed among the views of the buffers it holds, also when it shares them
    // with no one; the notices and the row corrections find it through that list.
    data_->views.push_back(this);
    trans_ = &app().sqlca;
}

DataWindow::DataWindow(std::string_view dataObject) : DataWindow() { setDataObject(dataObject); }

// Sharing is ended first, so that secondaries get buffers of their own and a primary forgets this
// object. Then the object leaves the view list, since the buffers may be held by others and must
// not keep a pointer to it.
DataWindow::~DataWindow() {
    listeners_.clear();  // a view deriving from this class is already gone
    shareDataOff();
    for (DataWindow* s : secondaries_) s->sharedPrimary_ = nullptr;
    auto& v = data_->views;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// An empty name removes the definition and succeeds. An unknown name also leaves the object with
// the blank definition, but returns -1.
int DataWindow::setDataObject(std::string_view name) {
    dataObjectName_ = std::string(name);
    if (name.empty()) {
        setDefinition(nullptr);
        return 1;
    }
    auto d = findDataObject(name);
    setDefinition(d);
    // setDefinition has replaced the name by the definition's own, which is empty when nothing was
    // found. The name that was asked for is put back.
    dataObjectName_ = std::string(name);
    return d ? 1 : -1;
}

// Replaces the definition and drops what depended on the old one: children, rows, filter, sort and
// positions. The new def_ must be in place before any parsing, because names in the expressions
// are resolved against it. Null installs the blank definition.
int DataWindow::setDefinition(std::shared_ptr<const DataObject> def) {
    // Sharing has to end before the buffers are cleared below; otherwise the rows of the other
    // views would be emptied too.
    if (sharedPrimary_ || !secondaries_.empty()) shareDataOff();
    def_ = def ? std::move(def) : emptyDefinition();
    ownDef_.reset();
    dataObjectName_ = def_->name;
    children_.clear();
    childrenFilled_ = false;
    retrievedWith_.clear();
    data_->primary.clear();
    data_->filter.clear();
    data_->deleted.clear();
    filterText_ = def_->filter;
    filterExpr_ = expr::Expression();
    // A filter that does not parse is dropped, text included, so the object shows its rows
    // unfiltered and filterText_ does not name a filter that is not in force.
    if (!filterText_.empty() && !expr::Expression::parse(filterText_, *this, filterExpr_))
        filterText_.clear();
    sortText_.clear();
    sortKeys_.clear();
    // The sort text is stored only together with keys that parsed, so the two agree.
    if (!def_->sort.empty() && parseSort(def_->sort, sortKeys_)) sortText_ = def_->sort;
    rowsPerPage_ = def_->layout.rowsPerPage;
    definitionReplaced();
    currentRow_ = 0;
    currentColumn_ = 0;
    // The first visible, unprotected column becomes current. If there is none, column 1 is taken,
    // and 0 remains only for an object without columns.
    for (int i = 0; i < columnCount(); ++i) {
        const auto& c = def_->columns[static_cast<size_t>(i)];
        if (c.visible && !c.protect) {
            currentColumn_ = i + 1;
            break;
        }
    }
    if (currentColumn_ == 0 && columnCount() > 0) currentColumn_ = 1;
    topRow_ = 0;
    // The definition's rows need the filter and the computed expressions prepared above. They go
    // in before the notice, so listeners find the buffers already filled.
    appendDefinitionRows();
    notifySelf([](DataWindowListener* l) {
        l->definitionChanged();
        l->rowsReset();
    });
    return 1;
}

// Puts the definition's own rows through the same steps as arriving data: filter, then sort, then
// position. It sends no notice itself; setDefinition does that once afterwards.
void DataWindow::appendDefinitionRows() {
    if (def_->rows.empty()) return;
    size_t nc = def_->columns.size();
    for (const auto& values : def_->rows) {
        auto r = std::make_unique<Row>();
        r->values.assign(values.begin(), values.end());
        // Every row must have one cell per column, since the readers index values by column
        // without checking its length.
        r->values.resize(nc);
        data_->primary.push_back(std::move(r));
    }
    if (!filterExpr_.empty()) applyFilter();
    sortAsDefined();
    viewsAtFirstRow();
}

// Row numbers held from before a filter or a load no longer mean anything, so every view of the
// buffers goes to row 1, or to 0 when there are no rows.
void DataWindow::viewsAtFirstRow() {
    for (DataWindow* v : data_->views) {
        v->currentRow_ = v->rowCount() > 0 ? 1 : 0;
        v->topRow_ = v->currentRow_;
    }
}

// Rebuilds computed_ in step with def_->computed. An entry is added whether or not its expression
// parses, because a computed field is found by its position and a gap would shift all the later
// ones.
void DataWindow::definitionReplaced() {
    computed_.clear();
    for (const auto& c : def_->computed) {
        expr::Expression e;
        expr::Expression::parse(c.expression, *this, e);
        computed_.push_back(std::move(e));
    }
}

// The text is parsed completely before setDefinition is called, so a definition error leaves the
// present definition and rows as they were.
int DataWindow::create(const std::string& syntax, std::string* error) {
    try {
        auto d = DataObject::fromYaml(syntax, "(Create)");
        setDefinition(d);
        if (error) error->clear();
        return 1;
    } catch (const DefinitionError& e) {
        if (error) *error = e.what();
        return -1;
    }
}

// Copy on first write: def_ may be shared with the library and other DataWindows, so the first
// edit makes a private copy, and later calls return the same one. The parsed expressions in
// computed_ are not rebuilt here.
DataObject& DataWindow::editableDef() {
    if (!ownDef_) {
        ownDef_ = std::make_shared<DataObject>(*def_);
        def_ = ownDef_;
    }
    return *ownDef_;
}

// Gives the combined index that RowContext and readItem use: a column's own index, or the column
// count plus the computed field's index. Columns win when both have the name; -1 means neither
// does.
int DataWindow::resolve(std::string_view name) const {
    int i = def_->columnIndex(name);
    if (i >= 0) return i;
    int c = def_->computedIndex(name);
    if (c >= 0) return columnCount() + c;
    return -1;
}

int DataWindow::colIndex(std::string_view name) const { return def_->columnIndex(name); }

// An unknown name gives -1 + 1 = 0, which the methods taking a column number reject as out of
// range or, for item status, read as the whole row.
int DataWindow::columnNumber(std::string_view name) const { return colIndex(name) + 1; }

std::string DataWindow::columnName(int column) const {
    if (column < 1 || column > columnCount()) return "";
    return def_->columns[static_cast<size_t>(column - 1)].name;
}

int DataWindow::setTransObject(db::Transaction& trans) {
    trans_ = &trans;
    // Clearing the flag makes the next insertRow call retrieveChildren again, now with the new
    // transaction. Children that exist already are switched over at once.
    childrenFilled_ = false;
    for (auto& [name, child] : children_) child->setTransObject(trans);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// notifications

void DataWindow::notifySelf(const Notice& f) const {
    // Works on a copy of the list, so a callback may add or remove listeners without upsetting the
    // loop. Such a change counts from the next notice on.
    auto ls = listeners_;
    for (auto* l : ls) f(l);
}

void DataWindow::notifyAll(const Notice& f) const {
    // retrievedWithout compares this counter with the value it remembered to learn whether the
    // data has changed since, so a change to the rows must come through here.
    ++data_->changes;
    tellViews(f);
}

void DataWindow::tellViews(const Notice& f) const {
    // All views are brought into range before the first listener runs, because a listener may ask
    // any of them for its current row. This happens even when nobody listens.
    bool heard = false;
    for (DataWindow* v : data_->views) {
        v->clampCurrent();
        heard = heard || !v->listeners_.empty();
    }
    if (!heard) return;  // no one to tell
    // The view list is copied because a callback may share or unshare data, which edits the
    // original. The clamp is repeated for each view, since an earlier callback may have changed
    // the rows.
    auto views = data_->views;
    for (DataWindow* v : views) {
        v->clampCurrent();
        v->notifySelf(f);
    }
}

// Null and a listener already present are ignored, so registering twice does not double the
// notices.
void DataWindow::addListener(DataWindowListener* l) {
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void DataWindow::removeListener(DataWindowListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// Restores the range rule for the current and the top row: 1 to the row count, or 0 when there are
// no rows. With 3 rows, a current row of 5 becomes 3; when the first row arrives, 0 becomes 1.
void DataWindow::clampCurrent() {
    long n = static_cast<long>(data_->primary.size());
    if (currentRow_ > n) currentRow_ = n;
    if (currentRow_ < 1 && n > 0) currentRow_ = 1;
    if (n == 0) currentRow_ = 0;
    if (topRow_ > n) topRow_ = n;
    if (topRow_ < 1 && n > 0) topRow_ = 1;
    if (n == 0) topRow_ = 0;
}

// ---------------------------------------------------------------------------------------------
// buffers

std::vector<std::unique_ptr<Row>>& DataWindow::buf(Buffer b) const {
    switch (b) {
        case Buffer::Filter:
            return data_->filter;
        case Buffer::Delete:
            return data_->deleted;
        default:
            return data_->primary;
    }
}

// Turns a 1-based row number into the row, or nullptr when out of range. The buffer owns the row.
// Sorting and filtering move the owning pointers, not the rows, so the address stays good across
// them; deleting or moving rows ends it.
Row* DataWindow::rowPtr(long row, Buffer b) const {
    auto& v = buf(b);
    if (row < 1 || row > static_cast<long>(v.size())) return nullptr;
    return v[static_cast<size_t>(row - 1)].get();
}

const Row* DataWindow::rowAt(long row, Buffer b) const { return rowPtr(row, b); }

long DataWindow::rowCount() const { return static_cast<long>(data_->primary.size()); }
long DataWindow::filteredCount() const { return static_cast<long>(data_->filter.size()); }
long DataWindow::deletedCount() const { return static_cast<long>(data_->deleted.size()); }
long DataWindow::rowCount(Buffer b) const { return static_cast<long>(buf(b).size()); }

// Filtered-out rows count too, as their changes are still pending. Deleted rows and new rows
// nobody has touched do not.
long DataWindow::modifiedCount() const {
    long n = 0;
    for (const auto* v : {&data_->primary, &data_->filter})
        for (const auto& r : *v)
            if (r->status == RowStatus::DataModified || r->status == RowStatus::NewModified) ++n;
    return n;
}

// Makes a row with status New, its cells filled from the columns' initial values; "today" in any
// letter case is the current date. An initial value that does not convert gives a null of the
// column's type, as does a missing one.
std::unique_ptr<Row> DataWindow::newRow() const {
    auto r = std::make_unique<Row>();
    r->status = RowStatus::New;
    r->values.reserve(def_->columns.size());
    for (const auto& c : def_->columns) {
        std::optional<Value> v;
        if (c.initial) {
            if (lower(*c.initial) == "today")
                v = coerce(Value(Date::today()), c.type);
            else
                v = coerce(Value(*c.initial), c.type);
        }
        r->values.emplace_back(v ? *v : Value::null(c.type.valueType()));
    }
    return r;
}

// Inserts before the given row; 0 and the row count + 1 both append, and anything else outside the
// range gives -1. Returns the number of the new row, which is not made current.
long DataWindow::insertRow(long before) {
    if (!hasDefinition()) return -1;
    auto& p = data_->primary;
    long n = static_cast<long>(p.size());
    if (before < 0 || before > n + 1) return -1;
    long at = before == 0 ? n + 1 : before;
    if (!childrenFilled_) retrieveChildren();
    p.insert(p.begin() + (at - 1), newRow());
    // Views at or below the insert position move down one to stay on their row: on row 2, an
    // insert before 2 puts them on 3. In an empty buffer the current row stays 0 here and the
    // clamp in notifyAll makes it 1.
    for (DataWindow* v : data_->views)
        if (v->currentRow_ >= at && v != this) ++v->currentRow_;
    if (currentRow_ >= at) ++currentRow_;
    notifyAll([at](DataWindowListener* l) { l->rowsInserted(at, 1); });
    return at;
}

// Row 0 means the current row. A row that came from the database goes to the Delete buffer with
// its values and status; a new one is destroyed.
int DataWindow::deleteRow(long row) {
    if (row == 0) row = currentRow_;
    Row* r = rowPtr(row, Buffer::Primary);
    if (!r) return -1;
    auto& p = data_->primary;
    std::unique_ptr<Row> taken = std::move(p[static_cast<size_t>(row - 1)]);
    p.erase(p.begin() + (row - 1));
    // Rows never stored have nothing to delete in the database.
    if (taken->status == RowStatus::NotModified || taken->status == RowStatus::DataModified) {
        taken->selected = false;
        data_->deleted.push_back(std::move(taken));
    }
    // Views below the deleted row move up one. A view on the row itself keeps its number and so
    // lands on the following row, or on the new last row through the clamp in notifyAll.
    for (DataWindow* v : data_->views)
        if (v->currentRow_ > row) --v->currentRow_;
    notifyAll([row](DataWindowListener* l) { l->rowsDeleted(row, 1); });
    return 1;
}

// Deletes all rows the callback picks in one pass and with one notice. With discard set, stored
// rows are dropped as well and do not reach the Delete buffer. Returns the number deleted; when it
// is 0, nothing is changed or announced.
long DataWindow::deleteRows(const std::function<bool(long)>& which, bool discard) {
    auto& p = data_->primary;
    const long n = static_cast<long>(p.size());
    std::vector<char> picked(static_cast<size_t>(n), 0);
    long first = 0, count = 0;
    // The callback is asked about all rows before any is moved, so the numbers it gets are those
    // from before the deletion.
    for (long i = 1; i <= n; ++i)
        if (which(i)) {
            picked[static_cast<size_t>(i - 1)] = 1;
            if (!first) first = i;
            ++count;
        }
    if (count == 0) return 0;
    // Each view's current row moves up by the rows deleted before it.
    std::vector<long> before(data_->views.size(), 0);
    std::vector<std::unique_ptr<Row>> keep;
    keep.reserve(static_cast<size_t>(n - count));
    long gone = 0;
    for (long i = 1; i <= n; ++i) {
        // The count is taken before the row itself is added to it. Deleting rows 2 and 4 moves a
        // view from 5 to 3, its old row, and a view on the deleted row 4 also to 3, the row that
        // followed.
        for (size_t v = 0; v < data_->views.size(); ++v)
            if (data_->views[v]->currentRow_ == i) before[v] = gone;
        std::unique_ptr<Row>& r = p[static_cast<size_t>(i - 1)];
        if (!picked[static_cast<size_t>(i - 1)]) {
            keep.push_back(std::move(r));
            continue;
        }
        ++gone;
        // Rows never stored have nothing to delete in the database.
        if (!discard && (r->status == RowStatus::NotModified || r->status == RowStatus::DataModified)) {
            r->selected = false;
            data_->deleted.push_back(std::move(r));
        }
    }
    p = std::move(keep);
    for (size_t v = 0; v < data_->views.size(); ++v) {
        DataWindow* w = data_->views[v];
        if (w->currentRow_ > n)
            w->currentRow_ -= count;
        else if (w->currentRow_ >= 1)
            w->currentRow_ -= before[v];
    }
    // The picked rows need not have been adjacent: the notice carries the old number of the first
    // one and the total.
    notifyAll([first, count](DataWindowListener* l) { l->rowsDeleted(first, count); });
    return count;
}

// Clears the Delete buffer too, so deletions not yet written are forgotten. Definition, filter and
// sort stay in force.
int DataWindow::reset() {
    data_->primary.clear();
    data_->filter.clear();
    data_->deleted.clear();
    for (DataWindow* v : data_->views) {
        v->currentRow_ = 0;
        v->topRow_ = 0;
    }
    notifyAll([](DataWindowListener* l) { l->rowsReset(); });
    return 1;
}

// ---------------------------------------------------------------------------------------------
// items

Value DataWindow::readItem(long row, int index, Buffer b, bool original) const {
    // The index is the combined one from resolve. An unknown name gives an untyped null, a missing
    // row a null of the column's type.
    const Row* r = rowPtr(row, b);
    int nc = columnCount();
    if (index < 0) return Value();
    if (index >= nc) {
        // A computed field is worked out from the present values and has no stored original, so
        // asking for one gives null.
        if (!r || original) return Value();
        RowContext ctx(*this, r, row);
        return ctx.value(index);
    }
    if (!r) return Value::null(def_->columns[static_cast<size_t>(index)].type.valueType());
    if (original) return r->originalOf(static_cast<size_t>(index)).value();
    return r->values[static_cast<size_t>(index)].value();
}

Value DataWindow::getItem(long row, std::string_view column, Buffer b, bool original) const {
    return readItem(row, resolve(column), b, original);
}
// Numbers reach columns only; a computed field has to be read by name or through computedValue.
Value DataWindow::getItem(long row, int column, Buffer b, bool original) const {
    if (column < 1 || column > columnCount()) return Value();
    return readItem(row, column - 1, b, original);
}

namespace {
// Null takes on the requested type, so the typed getters return a null of their own type for a
// missing row, an unknown column or an empty cell.
Value asType(Value v, Type t) {
    if (v.type() == t) return v;
    if (v.isNull()) return Value::null(t);
    return v.as(t);
}
}  // namespace

Value DataWindow::getItemString(long row, std::string_view column, Buffer b, bool original) const {
    return asType(getItem(row, column, b, original), Type::String);
}
Value DataWindow::getItemString(long row, int column, Buffer b, bool original) const {
    return asType(getItem(row, column, b, original), Type::String);
}
Value DataWindow::getItemNumber(long row, std::string_view column, Buffer b, bool original) const {
    return asType(getItem(row, column, b, original), Type::Number);
}
Value DataWindow::getItemNumber(long row, int column, Buffer b, bool original) const {
    return asType(getItem(row, column, b, original), Type::Number);
}
Value DataWindow::getItemDecimal(long row, std::string_view column, Buffer b, bool original) const {
    return asType(getItem(row, column, b, original), Type::Decimal);
}
Value DataWindow::getItemDecimal(long row, int column, Buffer b, bool original) const {
    return asType(getItem(row, column, b, original), Type::Decimal);
}
Value DataWindow::getItemDate(long row, std::string_view column, Buffer b, bool original) const {
    return asType(getItem(row, column, b, original), Type::Date);
}
Value DataWindow::getItemDate(long row, int column, Buffer b, bool original) const {
    return asType(getItem(row, column, b, original), Type::Date);
}
Value DataWindow::getItemDateTime(long row, std::string_view column, Buffer b, bool original) const {
    return asType(getItem(row, column, b, original), Type::DateTime);
}
Value DataWindow::getItemDateTime(long row, int column, Buffer b, bool original) const {
    return asType(getItem(row, column, b, original), Type::DateTime);
}

// Flags one column and raises the row's status: NotModified to DataModified, New to NewModified.
// The flags are allocated on the first change, so an empty set means that nothing in the row is
// flagged.
void DataWindow::markModified(Row& r, int index) {
    size_t n = def_->columns.size();
    if (r.modified.empty()) r.modified.assign(n, false);
    r.modified.set(static_cast<size_t>(index), true);
    if (r.status == RowStatus::NotModified)
        r.status = RowStatus::DataModified;
    else if (r.status == RowStatus::New)
        r.status = RowStatus::NewModified;
}

// Writes one cell of the Primary buffer. A value that does not fit the column leaves the cell and
// the status alone, puts a readable reason in lastError_ and returns -1. Setting a value equal to
// the old one still counts as a change.
int DataWindow::setItem(long row, int column, const Value& v) {
    if (column < 1 || column > columnCount()) return -1;
    Row* r = rowPtr(row, Buffer::Primary);
    if (!r) return -1;
    int index = column - 1;
    std::string problem;
    auto c = coerceFitting(v, def_->columns[static_cast<size_t>(index)].type, &problem);
    if (!c) {
        lastError_ = misfitText(column, v, problem);
        return -1;
    }
    // The original must be kept before the cell is overwritten below. Rows that are New or
    // NewModified have no stored version to compare with, so this does not start it for them.
    if (r->status == RowStatus::NotModified || r->status == RowStatus::DataModified) r->startOriginal();
    if (r->keepsOriginal) r->keepOriginal(static_cast<size_t>(index));
    r->values[static_cast<size_t>(index)] = std::move(*c);
    markModified(*r, index);
    notifyAll([row, column](DataWindowListener* l) { l->itemChanged(row, column); });
    return 1;
}

// Looks among the columns only, so trying to set a computed field by name returns -1.
int DataWindow::setItem(long row, std::string_view column, const Value& v) {
    int i = colIndex(column);
    if (i < 0) return -1;
    return setItem(row, i + 1, v);
}

// Gives what a drop-down shows for a code. Codes are compared as text, so a numeric 3 matches "3".
// A code without a match, or a column without a list, gives the code itself, and null gives "".
std::string DataWindow::lookupDisplay(int column, const Value& code) const {
    if (column < 1 || column > columnCount()) return "";
    const auto& c = def_->columns[static_cast<size_t>(column - 1)];
    if (code.isNull()) return "";
    std::string s = code.toString();
    if (c.edit.kind == EditStyle::DropDownList) {
        for (const auto& it : c.edit.items)
            if (it.code == s) return it.display;
        return s;
    }
    if (c.edit.kind == EditStyle::DropDownDW) {
        // Only a child that already exists is consulted; this does not create or retrieve one. The
        // search below goes through the child's Primary rows on each call, so rows filtered out of
        // the child are not found.
        auto it = children_.find(lower(c.name));
        if (it == children_.end()) return s;
        const DataWindow& ch = *it->second;
        int dataCol = ch.columnNumber(c.edit.dataColumn), dispCol = ch.columnNumber(c.edit.displayColumn);
        if (dataCol < 1 || dispCol < 1) return s;
        for (long r = 1; r <= ch.rowCount(); ++r) {
            Value v = ch.getItem(r, dataCol);
            if (!v.isNull() && v.toString() == s) return ch.getItem(r, dispCol).toString();
        }
        return s;
    }
    return s;
}

// Finds a name for the column that a user will recognise: the caption, then the heading text
// object, and failing both its number, such as "第 4 项".
std::string DataWindow::fieldLabel(int column) const {
    if (column < 1 || column > columnCount()) return "";
    const auto& c = def_->columns[static_cast<size_t>(column - 1)];
    // Any text outside ASCII passes this test. A plain ASCII caption is passed over, since it may
    // be no more than a technical name.
    auto chinese = [](const std::string& t) { return !gbk::isAscii(t); };
    if (chinese(c.caption)) return c.caption;
    const int t = def_->textIndex(c.name + "_t");
    if (t >= 0) {
        std::string label = str::trim(def_->texts[static_cast<size_t>(t)].text);
        // Marks at the end of a label are removed in this order, so "姓名*：" loses the colon, then
        // the star, and becomes "姓名". The full-width colon is several bytes long, hence the cut by
        // strlen.
        for (const char* end : {"：", ":", "*"})
            while (label.size() >= std::strlen(end) && label.ends_with(end))
                label.resize(label.size() - std::strlen(end));
        if (chinese(label)) return label;
    }
    return "第 " + std::to_string(column) + " 项";
}

std::string DataWindow::misfitText(int column, const Value& v, const std::string& problem) const {
    std::string shown = v.isNull() ? "" : v.toString();
    // Lengths are GBK bytes: the cut text of at most 36 and the ellipsis of 4 together stay within
    // the limit of 40.
    if (gbk::byteLength(shown) > 40) shown = gbk::leftBytes(shown, 36) + "……";
    return "“" + fieldLabel(column) + "”的值“" + shown + "”不符合要求：" + problem;
}

std::string DataWindow::getItemDisplay(long row, int column) const {
    return lookupDisplay(column, getItem(row, column));
}

// Takes a 0-based index among the computed fields and shifts it past the columns, which is the
// numbering readItem expects.
Value DataWindow::computedValue(long row, int computedIndex, Buffer b) const {
    if (computedIndex < 0 || computedIndex >= static_cast<int>(computed_.size())) return Value();
    return readItem(row, columnCount() + computedIndex, b, false);
}

// ---------------------------------------------------------------------------------------------
// status

RowStatus DataWindow::getItemStatus(long row, int column, Buffer b) const {
    // Column 0 asks for the status of the row. For a single column the answer is only DataModified
    // or NotModified, and a missing row also reads as NotModified.
    const Row* r = rowPtr(row, b);
    if (!r) return RowStatus::NotModified;
    if (column == 0) return r->status;
    if (column < 1 || column > columnCount() || r->modified.empty()) return RowStatus::NotModified;
    return r->modified[static_cast<size_t>(column - 1)] ? RowStatus::DataModified : RowStatus::NotModified;
}

RowStatus DataWindow::getItemStatus(long row, std::string_view column, Buffer b) const {
    int i = colIndex(column);
    return i < 0 ? RowStatus::NotModified : getItemStatus(row, i + 1, b);
}

// Column 0 sets the row's status and brings the flags and originals into line with it; another
// number sets a single column's flag. Sends no notice and does not raise the change counter.
int DataWindow::setItemStatus(long row, int column, Buffer b, RowStatus s) {
    Row* r = rowPtr(row, b);
    if (!r) return -1;
    size_t n = def_->columns.size();
    if (column == 0) {
        switch (s) {
            case RowStatus::NotModified:
                // The present values become the baseline: without flags or originals, nothing
                // remains of the earlier change.
                r->modified.clear();
                r->dropOriginal();
                break;
            case RowStatus::DataModified:
                if (r->status == RowStatus::New || r->status == RowStatus::NewModified) {
                    // a new row becomes one that exists: every column counts as changed
                    r->modified.assign(n, true);
                } else if (r->modified.empty()) {
                    // Flags already set are kept. Only a row without any has all its columns
                    // marked, so that a DataModified row does not end up with nothing to write.
                    r->modified.assign(n, true);
                }
                r->startOriginal();
                break;
            case RowStatus::New:
                r->modified.clear();
                r->dropOriginal();
                break;
            case RowStatus::NewModified:
                r->dropOriginal();
                break;
        }
        r->status = s;
        return 1;
    }
    if (column < 1 || column > static_cast<int>(n)) return -1;
    size_t i = static_cast<size_t>(column - 1);
    if (s == RowStatus::DataModified) {
        // A row that is New or NewModified keeps no originals; markModified then only moves it to
        // NewModified.
        if (r->status == RowStatus::NotModified || r->status == RowStatus::DataModified) r->startOriginal();
        markModified(*r, column - 1);
    } else if (s == RowStatus::NotModified) {
        r->modified.set(i, false);
        // Clearing the last flag returns a DataModified row to NotModified and drops its
        // originals. A NewModified row keeps its status.
        if (!r->modified.any() && r->status == RowStatus::DataModified) {
            r->status = RowStatus::NotModified;
            r->dropOriginal();
        }
    } else {
        // New and NewModified describe whole rows, so they are refused for a column.
        return -1;
    }
    return 1;
}

// Returns the next changed row after the given one, or 0. Start with 0 and pass each result back
// in to visit them all.
long DataWindow::getNextModified(long after, Buffer b) const {
    const auto& v = buf(b);
    for (long i = std::max(after, 0L) + 1; i <= static_cast<long>(v.size()); ++i) {
        RowStatus s = v[static_cast<size_t>(i - 1)]->status;
        if (s == RowStatus::DataModified || s == RowStatus::NewModified) return i;
    }
    return 0;
}

int DataWindow::setItemStatus(long row, std::string_view column, Buffer b, RowStatus s) {
    int i = colIndex(column);
    return i < 0 ? -1 : setItemStatus(row, i + 1, b, s);
}

// ---------------------------------------------------------------------------------------------
// current row and column, selection

int DataWindow::setRow(long row) {
    // An invalid row is refused here, whereas scrollToRow moves it into range. Only this view's
    // position changes, so only its own listeners are told.
    if (row < 1 || row > rowCount()) return -1;
    if (row != currentRow_) {
        currentRow_ = row;
        notifySelf([this](DataWindowListener* l) { l->currentChanged(currentRow_, currentColumn_); });
    }
    return 1;
}

int DataWindow::scrollToRow(long row) {
    long n = rowCount();
    if (n == 0) return -1;
    if (row < 1) row = 1;
    if (row > n) row = n;
    setRow(row);
    // 0 rows per page means that everything stands on one page.
    long rpp = rowsPerPage_ > 0 ? rowsPerPage_ : n;
    if (topRow_ < 1 || row < topRow_ || row >= topRow_ + rpp) {
        // Going up, the row becomes the top row; going down, it becomes the last on the page. With
        // 10 rows per page and top row 1, row 15 gives 15 - 10 + 1 = 6.
        topRow_ = row < topRow_ || topRow_ < 1 ? row : row - rpp + 1;
        if (topRow_ < 1) topRow_ = 1;
        notifySelf([this](DataWindowListener* l) { l->scrolled(topRow_); });
    }
    return 1;
}

int DataWindow::setColumn(int column) {
    if (column < 1 || column > columnCount()) return -1;
    if (column != currentColumn_) {
        currentColumn_ = column;
        notifySelf([this](DataWindowListener* l) { l->currentChanged(currentRow_, currentColumn_); });
    }
    return 1;
}

int DataWindow::setColumn(std::string_view column) {
    int i = colIndex(column);
    return i < 0 ? -1 : setColumn(i + 1);
}

// Row 0 selects or clears all rows. The mark is kept in the row itself and so is seen by every
// view of the buffers, but it is not data: tellViews leaves the change counter alone.
int DataWindow::selectRow(long row, bool select) {
    if (row == 0) {
        for (auto& r : data_->primary) r->selected = select;
        tellViews([](DataWindowListener* l) { l->selectionChanged(0); });
        return 1;
    }
    Row* r = rowPtr(row, Buffer::Primary);
    if (!r) return -1;
    r->selected = select;
    tellViews([row](DataWindowListener* l) { l->selectionChanged(row); });
    return 1;
}

bool DataWindow::isSelected(long row) const {
    const Row* r = rowPtr(row, Buffer::Primary);
    return r && r->selected;
}

long DataWindow::getSelectedRow(long after) const {
    long n = rowCount();
    for (long i = std::max(after, 0L) + 1; i <= n; ++i)
        if (data_->primary[static_cast<size_t>(i - 1)]->selected) return i;
    return 0;
}

// Without a handler there is no pending input to take over, which counts as success.
int DataWindow::acceptText() { return acceptTextHandler ? acceptTextHandler() : 1; }

// ---------------------------------------------------------------------------------------------
// moving rows between buffers and DataWindows

int DataWindow::moveRows(long start, long end, Buffer src, DataWindow& target, long before, Buffer dst,
                         bool copy) {
    // Does the work of rowsCopy and rowsMove: builds new rows in the target's layout, removes the
    // old ones when moving, inserts, and then sends the notices. A moved row is a new object too,
    // so pointers to the old one do not survive.
    auto& from = buf(src);
    long n = static_cast<long>(from.size());
    if (start < 1 || end < start || start > n) return -1;
    if (end > n) end = n;
    if (!target.hasDefinition() && &target != this) return -1;
    auto& to = target.buf(dst);
    // A position outside the target buffer means append.
    if (before < 1 || before > static_cast<long>(to.size()) + 1) before = static_cast<long>(to.size()) + 1;
    size_t tcols = target.def_->columns.size();
    // The new rows are collected aside because source and target may be the same buffer, which
    // must not grow while it is being read.
    std::vector<std::unique_ptr<Row>> moved;
    for (long i = start; i <= end; ++i) {
        const Row& r = *from[static_cast<size_t>(i - 1)];
        auto nr = std::make_unique<Row>();
        // A copy counts as a new, changed row in the target, while a moved row keeps the status it
        // had.
        nr->status = copy ? RowStatus::NewModified : r.status;
        // columns by position, converted to the target's types
        // the original values go along when the columns match in number, as they were
        const bool original = !copy && r.keepsOriginal && r.values.size() == tcols;
        if (original) {
            nr->original = r.original;
            nr->startOriginal();
        }
        nr->values.reserve(tcols);
        for (size_t c = 0; c < tcols; ++c) {
            const auto& type = target.def_->columns[c].type;
            // A cell whose type already matches is taken over as stored. Decimals go through
            // coerce unless null, because two decimal columns can differ in precision and scale.
            if (c < r.values.size() && r.values[c].type() == type.valueType() &&
                (type.valueType() != Type::Decimal || r.values[c].isNull())) {
                nr->values.push_back(r.values[c]);
                continue;
            }
            // a converted column keeps its original as it was before the conversion
            if (original && &r.originalOf(c) == &r.values[c]) nr->original.push_back({c, r.values[c]});
            Value v = c < r.values.size() ? r.values[c].value() : Value();
            auto cv = coerce(v, type);
            // Columns the source lacks, and values that do not convert, become nulls of the
            // target's type; they do not stop the move.
            nr->values.emplace_back(cv ? *cv : Value::null(type.valueType()));
        }
        if (!copy) {
            // Flags belong to column positions, so they are taken over only when their number
            // equals the target's column count.
            if (r.modified.size() == tcols) nr->modified = r.modified;
        } else {
            nr->modified.assign(tcols, true);
        }
        nr->selected = copy ? false : r.selected;
        moved.push_back(std::move(nr));
    }
    if (!copy) {
        // Also true for two objects sharing their buffers. Moving rows 2 to 3 before row 5 turns 5
        // into 5 - 2 = 3, still in front of the old row 5. A position inside the moved block
        // becomes its start, which leaves the order unchanged.
        if (&target.buf(dst) == &from) {
            // within one buffer: take out first, then the insert position shifts
            if (before > end)
                before -= (end - start + 1);
            else if (before > start)
                before = start;
        }
        from.erase(from.begin() + (start - 1), from.begin() + end);
        // Views below the removed block move up by its length. One inside it keeps its number,
        // which the clamp in notifyAll corrects if it is past the end.
        for (DataWindow* v : data_->views)
            if (src == Buffer::Primary && v->currentRow_ > end) v->currentRow_ -= (end - start + 1);
    }
    auto& to2 = target.buf(dst);
    if (before > static_cast<long>(to2.size()) + 1) before = static_cast<long>(to2.size()) + 1;
    long count = static_cast<long>(moved.size());
    to2.insert(to2.begin() + (before - 1), std::make_move_iterator(moved.begin()),
               std::make_move_iterator(moved.end()));
    // A move within one buffer is announced as a reset, since one deletion and one insertion
    // notice would each describe a state the buffer is no longer in.
    if (!copy && &target.buf(dst) == &from) {
        if (src == Buffer::Primary) notifyAll([](DataWindowListener* l) { l->rowsReset(); });
        return 1;
    }
    if (!copy && src == Buffer::Primary)
        notifyAll([start, end](DataWindowListener* l) { l->rowsDeleted(start, end - start + 1); });
    if (dst == Buffer::Primary) {
        // Keeps the target on its row when the new ones go in above it. An empty target is left at
        // 0 here, and the clamp puts it on row 1.
        if (target.currentRow_ >= before && target.currentRow_ > 0) target.currentRow_ += count;
        target.notifyAll([before, count](DataWindowListener* l) { l->rowsInserted(before, count); });
    }
    return 1;
}

int DataWindow::rowsCopy(long start, long end, Buffer src, DataWindow& target, long before, Buffer dst) {
    return moveRows(start, end, src, target, before, dst, true);
}

int DataWindow::rowsMove(long start, long end, Buffer src, DataWindow& target, long before, Buffer dst) {
    return moveRows(start, end, src, target, before, dst, false);
}

// Removes rows without a trace: they do not go to the Delete buffer, so no deletion is left
// pending for them.
int DataWindow::rowsDiscard(long start, long end, Buffer b) {
    auto& v = buf(b);
    long n = static_cast<long>(v.size());
    if (start < 1 || end < start || start > n) return -1;
    if (end > n) end = n;
    v.erase(v.begin() + (start - 1), v.begin() + end);
    if (b == Buffer::Primary) {
        // With rows 4 to 6 discarded, a view on 8 moves to 5, and one on 5 goes to 4, the row that
        // followed the block.
        for (DataWindow* w : data_->views)
            if (w->currentRow_ > end)
                w->currentRow_ -= (end - start + 1);
            else if (w->currentRow_ >= start)
                w->currentRow_ = start;
        notifyAll([start, end](DataWindowListener* l) { l->rowsDeleted(start, end - start + 1); });
    }
    return 1;
}

// Takes one row out of a retrieved result in place of retrieving again. Returns 1 when done, 0
// when the buffers can no longer be taken as that result, and -1 for an invalid row.
int DataWindow::retrievedWithout(long row) {
    if (row < 1 || row > rowCount()) return -1;
    // The shortcut holds only if the change counter, the SELECT and the filter text are all as
    // they were remembered from the retrieve.
    if (retrievedAt_ == 0 || retrievedAt_ != data_->changes || !hasDefinition() ||
        retrievedSelect_ != def_->select || retrievedFilter_ != filterText_)
        return 0;
    data_->primary.erase(data_->primary.begin() + (row - 1));
    for (auto& r : data_->primary) r->selected = false;
    viewsAtFirstRow();
    notifyAll([](DataWindowListener* l) { l->rowsReset(); });
    // The notice has just raised the counter. Remembering the new value lets the next call take
    // the shortcut as well.
    retrievedAt_ = data_->changes;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// ShareData

int DataWindow::shareData(DataWindow& secondary) {
    // Sharing goes one level deep: a secondary cannot be a primary, nor a primary become a
    // secondary. This keeps the links between the objects free of chains and cycles.
    if (&secondary == this || sharedPrimary_ || !secondary.secondaries_.empty()) return -1;
    if (!hasDefinition() || !secondary.hasDefinition()) return -1;
    if (secondary.columnCount() != columnCount()) return -1;
    // Columns are matched by position and value type; names and lengths may differ, because each
    // view reads the shared cells through its own definition.
    for (int i = 0; i < columnCount(); ++i)
        if (secondary.def_->columns[static_cast<size_t>(i)].type.valueType() !=
            def_->columns[static_cast<size_t>(i)].type.valueType())
            return -1;
    if (secondary.sharedPrimary_) secondary.shareDataOff();
    // The secondary must leave the view list of its old buffers before data_ is replaced, as this
    // reference points into them. Rows it held there are given up, not merged.
    auto& old = secondary.data_->views;
    old.erase(std::remove(old.begin(), old.end(), &secondary), old.end());
    secondary.data_ = data_;
    data_->views.push_back(&secondary);
    secondary.sharedPrimary_ = this;
    secondaries_.push_back(&secondary);
    secondary.currentRow_ = rowCount() > 0 ? 1 : 0;
    secondary.topRow_ = secondary.currentRow_;
    // Only the secondary sees different rows now, so the other views need no notice.
    secondary.notifySelf([](DataWindowListener* l) { l->rowsReset(); });
    return 1;
}

int DataWindow::shareDataOff() {
    // Leaves a view with empty buffers of its own, while its definition, filter and sort remain.
    auto detach = [](DataWindow* w) {
        auto& v = w->data_->views;
        v.erase(std::remove(v.begin(), v.end(), w), v.end());
        w->data_ = std::make_shared<SharedBuffers>();
        w->data_->views.push_back(w);
        w->sharedPrimary_ = nullptr;
        w->currentRow_ = 0;
        w->topRow_ = 0;
        w->notifySelf([](DataWindowListener* l) { l->rowsReset(); });
    };
    // A secondary takes only itself out; the primary and the other secondaries keep the rows.
    // Called on a primary, it detaches all secondaries; with no sharing at all it returns -1.
    if (sharedPrimary_) {
        auto& s = sharedPrimary_->secondaries_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
        detach(this);
        return 1;
    }
    if (secondaries_.empty()) return -1;
    // The list is copied and cleared first, so a listener called from detach already finds this
    // object without secondaries.
    auto secs = secondaries_;
    secondaries_.clear();
    for (DataWindow* s : secs) detach(s);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// GetChild

int DataWindow::getChild(std::string_view column, DataWindow*& child) {
    // Creates the child on the first request and returns the same one afterwards. It belongs to
    // this object and is destroyed when the definition is replaced, so callers must not delete it
    // or keep the pointer beyond that. Its rows are not retrieved here.
    child = nullptr;
    int i = colIndex(column);
    if (i < 0) return -1;
    const auto& c = def_->columns[static_cast<size_t>(i)];
    if (c.edit.kind != EditStyle::DropDownDW) return -1;
    std::string key = lower(c.name);
    auto it = children_.find(key);
    if (it == children_.end()) {
        auto ch = std::make_unique<DataWindow>();
        // A child whose data object cannot be found is not stored, so a later call tries again.
        if (ch->setDataObject(c.edit.dddwName) != 1) return -1;
        if (trans_) ch->setTransObject(*trans_);
        it = children_.emplace(key, std::move(ch)).first;
    }
    child = it->second.get();
    return 1;
}

DataWindow* DataWindow::getChild(std::string_view column) {
    DataWindow* c = nullptr;
    getChild(column, c);
    return c;
}

// ---------------------------------------------------------------------------------------------
// filter, sort, find

int DataWindow::setFilter(const std::string& expression) {
    // Stores the filter without moving any rows; a blank text removes it, and filter() applies
    // either change.
    std::string t = expression;
    bool blank =
        std::all_of(t.begin(), t.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    if (blank) {
        filterText_.clear();
        filterExpr_ = expr::Expression();
        return 1;
    }
    // Parsed into a local first, so a faulty expression returns -1 and leaves the old filter in
    // force.
    expr::Expression e;
    if (!expr::Expression::parse(expression, *this, e)) return -1;
    filterText_ = expression;
    filterExpr_ = std::move(e);
    return 1;
}

// Tests the rows of both buffers afresh, so rows filtered out earlier can return. These come after
// the rows that stayed and not in their old places; a sort is needed to restore an order. Adjusts
// no positions and sends no notice.
void DataWindow::applyFilter() {
    auto& p = data_->primary;
    auto& f = data_->filter;
    std::vector<std::unique_ptr<Row>> keep, out;
    keep.reserve(p.size() + f.size());
    RowContext ctx(*this, nullptr, 0);
    auto pass = [&](const std::unique_ptr<Row>& r, long rowNo) {
        if (filterExpr_.empty()) return true;
        ctx.moveTo(r.get(), rowNo);
        return filterExpr_.test(ctx);
    };
    // Row numbers run on through both buffers during the test: with 3 primary and 2 filtered rows,
    // the expression sees 1 to 5.
    long no = 0;
    for (auto& r : p) {
        ++no;
        (pass(r, no) ? keep : out).push_back(std::move(r));
    }
    for (auto& r : f) {
        ++no;
        (pass(r, no) ? keep : out).push_back(std::move(r));
    }
    p = std::move(keep);
    f = std::move(out);
}

int DataWindow::filter() {
    applyFilter();
    viewsAtFirstRow();
    notifyAll([](DataWindowListener* l) { l->rowsReset(); });
    return 1;
}

// Reads criteria such as "item_4 A, #2 D", which gives item_4 ascending and then column 2 (index
// 1) descending. Without a direction a key is ascending. On any unknown name or number it returns
// false and leaves keys untouched; an empty text gives no keys and true.
bool DataWindow::parseSort(const std::string& text, std::vector<SortKey>& keys) const {
    std::vector<std::string> words;
    std::string w;
    for (char c : text) {
        // Commas separate words just as spaces do, so a word "a" or "d" after a key is taken as
        // its direction.
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            if (!w.empty()) words.push_back(std::move(w)), w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(std::move(w));
    std::vector<SortKey> out;
    for (size_t i = 0; i < words.size(); ++i) {
        int idx = -1;
        const std::string& name = words[i];
        if (name.size() > 1 && name[0] == '#') {
            int n = 0;
            for (size_t k = 1; k < name.size(); ++k) {
                if (!std::isdigit(static_cast<unsigned char>(name[k]))) return false;
                n = n * 10 + (name[k] - '0');
                // Stops long before a lengthy run of digits could overflow the int.
                if (n > 100000) return false;
            }
            if (n < 1 || n > columnCount()) return false;
            idx = n - 1;
        } else {
            idx = resolve(name);
        }
        if (idx < 0) return false;
        bool desc = false;
        if (i + 1 < words.size()) {
            std::string d = lower(words[i + 1]);
            if (d == "a" || d == "d") {
                desc = d == "d";
                ++i;
            }
        }
        out.push_back({idx, desc});
    }
    keys = std::move(out);
    return true;
}

// Stores the criteria for a later sort(); the rows stay where they are. Blank criteria remove the
// sort.
int DataWindow::setSort(const std::string& criteria) {
    std::vector<SortKey> keys;
    if (!parseSort(criteria, keys)) return -1;
    sortText_ = keys.empty() ? std::string() : criteria;
    sortKeys_ = std::move(keys);
    return 1;
}

namespace {
struct SortCell {
    bool null = true;
    bool text = false;
    std::string bytes;  // text in GBK, so that Chinese sorts as the original did
    Value v;
};

// Null comes before every value, so it stands first when ascending and last when descending.
// Values that cannot be compared count as equal and keep their order.
int compareCells(const SortCell& a, const SortCell& b) {
    if (a.null || b.null) return a.null == b.null ? 0 : (a.null ? -1 : 1);
    if (a.text && b.text) {
        int c = a.bytes.compare(b.bytes);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return compare(a.v, b.v).value_or(0);
}
}  // namespace

void DataWindow::sortRows(std::vector<std::unique_ptr<Row>>& rows, const std::vector<SortKey>& keys) const {
    if (keys.empty() || rows.size() < 2) return;
    size_t n = rows.size(), k = keys.size();
    // The keys are worked out once per row, not at every comparison, as reading them may evaluate
    // expressions and convert text. Key j of row i is at i * k + j: with 2 keys, key 1 of row 3 is
    // cell 7.
    std::vector<SortCell> cells(n * k);
    RowContext ctx(*this, nullptr, 0);
    for (size_t i = 0; i < n; ++i) {
        ctx.moveTo(rows[i].get(), static_cast<long>(i + 1));
        for (size_t j = 0; j < k; ++j) {
            const Value& v = ctx.value(keys[j].index);
            SortCell& c = cells[i * k + j];
            c.null = v.isNull();
            if (c.null) continue;
            if (v.type() == Type::String) {
                c.text = true;
                auto g = gbk::tryToGbk(v.textRef());
                // Text that has no GBK form is compared by its own bytes.
                c.bytes = g ? std::move(*g) : v.textRef();
            } else {
                c.v = v;
            }
        }
    }
    // Sorts indexes and moves the rows afterwards. The sort is stable, so rows with equal keys
    // keep their order.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t j = 0; j < k; ++j) {
            int c = compareCells(cells[a * k + j], cells[b * k + j]);
            if (c != 0) return keys[j].descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<std::unique_ptr<Row>> sorted;
    sorted.reserve(n);
    for (size_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

// Rows that arrive are in the order of the definition's sort; a sort a script set applies
// only when the script sorts.
void DataWindow::sortAsDefined() {
    // The definition's text is parsed again because sortKeys_ may hold a script's criteria, which
    // must stay as they are.
    std::vector<SortKey> keys;
    if (!def_->sort.empty() && parseSort(def_->sort, keys)) sortRows(data_->primary, keys);
}

int DataWindow::sort() {
    if (sortKeys_.empty()) return 1;
    // the current row stays on the same row
    std::vector<std::pair<DataWindow*, const Row*>> cur;
    // Remembers the rows by address, which sortRows does not change, and looks up their new
    // numbers afterwards.
    for (DataWindow* v : data_->views) cur.emplace_back(v, v->rowPtr(v->currentRow_, Buffer::Primary));
    sortRows(data_->primary, sortKeys_);
    for (auto& [v, r] : cur) {
        if (!r) continue;
        for (size_t i = 0; i < data_->primary.size(); ++i)
            if (data_->primary[i].get() == r) {
                v->currentRow_ = static_cast<long>(i + 1);
                break;
            }
    }
    notifyAll([](DataWindowListener* l) { l->rowsReset(); });
    return 1;
}

// Returns the first matching row, 0 for none and -1 when the expression does not parse. A start
// above the end searches backwards, so with 10 rows find(e, 10, 1) gives the last match.
long DataWindow::find(const std::string& expression, long start, long end) const {
    expr::Expression e;
    if (!expr::Expression::parse(expression, *this, e)) return -1;
    long n = rowCount();
    if (n == 0) return 0;
    RowContext ctx(*this, nullptr, 0);
    auto test = [&](long i) {
        ctx.moveTo(data_->primary[static_cast<size_t>(i - 1)].get(), i);
        return e.test(ctx);
    };
    // The direction is decided before the bounds are brought into range: with 10 rows, find(e, 11,
    // 10) goes backwards and tests row 10.
    if (start <= end) {
        if (start < 1) start = 1;
        if (end > n) end = n;
        for (long i = start; i <= end; ++i)
            if (test(i)) return i;
    } else {
        if (start > n) start = n;
        if (end < 1) end = 1;
        for (long i = start; i >= end; --i)
            if (test(i)) return i;
    }
    return 0;
}

// A row out of range is allowed: its columns read as null, so an expression that uses none still
// gives its result. A text that does not parse gives null.
Value DataWindow::evaluate(const std::string& expression, long row) const {
    expr::Expression e;
    if (!expr::Expression::parse(expression, *this, e)) return Value();
    RowContext ctx(*this, rowPtr(row, Buffer::Primary), row);
    return e.evaluate(ctx);
}

// ---------------------------------------------------------------------------------------------
// paging

void DataWindow::setRowsPerPage(long n) {
    rowsPerPage_ = n < 0 ? 0 : n;
    clampCurrent();
}

namespace {
// One function for the whole program, empty until setPrintedPages supplies it. It returns each
// page as its first and last row, with 0 for a page that has no rows.
DataWindow::PrintedPages& printedPagesHook() {
    static DataWindow::PrintedPages pages;
    return pages;
}
}  // namespace

void DataWindow::setPrintedPages(PrintedPages pages) { printedPagesHook() = std::move(pages); }

// Printed pages replace the rows-per-page arithmetic only when the definition asks for a preview
// and the page function is set.
bool DataWindow::pagingPrinted() const { return def_->print.preview && printedPagesHook(); }

// Call only after pagingPrinted() was true, since calling an empty std::function throws. At least
// one page is returned, which pageOfTop needs for its clamp.
std::vector<std::pair<long, long>> DataWindow::printedPages() const {
    auto pages = printedPagesHook()(*this);
    if (pages.empty()) pages.emplace_back(0, 0);
    return pages;
}

// The page shown: the one scrolled to, unless the top row has moved off it (a retrieve, a
// scroll to a row); then the first page that holds the top row.
int DataWindow::pageOfTop(const std::vector<std::pair<long, long>>& pages) const {
    const int n = static_cast<int>(pages.size());
    // The remembered page may lie past the end when there are now fewer pages.
    int i = std::clamp(previewPage_, 0, n - 1);
    const long top = topRow_ < 1 ? 1 : topRow_;
    auto holds = [&](int k) { return pages[k].first > 0 && pages[k].first <= top && top <= pages[k].second; };
    // A page without rows cannot be checked against the top row, so it stays shown once scrolled
    // to. For pages 1-10 and 11-20 with page 0 remembered and top row 15, the search below gives
    // page 1.
    if (rowCount() == 0 || holds(i) || pages[i].first == 0) return i;
    for (int k = 0; k < n; ++k)
        if (holds(k)) return k;
    return i;
}

int DataWindow::previewPage() const { return pagingPrinted() ? pageOfTop(printedPages()) : 0; }

long DataWindow::firstRowOnPage() const {
    if (rowCount() == 0) return 0;
    if (pagingPrinted()) {
        auto pages = printedPages();
        const auto& p = pages[static_cast<size_t>(pageOfTop(pages))];
        // A page without rows reports the last row.
        return p.first > 0 ? p.first : rowCount();
    }
    return topRow_ < 1 ? 1 : topRow_;
}

long DataWindow::lastRowOnPage() const {
    long n = rowCount();
    if (n == 0) return 0;
    if (pagingPrinted()) {
        auto pages = printedPages();
        const auto& p = pages[static_cast<size_t>(pageOfTop(pages))];
        return p.second > 0 ? p.second : n;
    }
    long rpp = rowsPerPage_ > 0 ? rowsPerPage_ : n;
    // The last page may be short: with 25 rows, 10 per page and top row 21, the result is min(25,
    // 30) = 25.
    return std::min(n, firstRowOnPage() + rpp - 1);
}

// One printed page forward (+1) or back (-1); stays on the first and the last page.
long DataWindow::scrollPrinted(int step) {
    auto pages = printedPages();
    const int n = static_cast<int>(pages.size());
    // Steps from the page really shown, which can differ from the remembered one after a retrieve
    // or a scroll to a row.
    previewPage_ = std::clamp(pageOfTop(pages) + step, 0, n - 1);
    const auto& p = pages[static_cast<size_t>(previewPage_)];
    // On a page without rows the last row becomes top and current; previewPage_ is what keeps that
    // page on show.
    topRow_ = p.first > 0 ? p.first : rowCount();
    currentRow_ = topRow_;
    notifySelf([this](DataWindowListener* l) {
        l->scrolled(topRow_);
        l->currentChanged(currentRow_, currentColumn_);
    });
    return topRow_;
}

// Moves the visible part only; the current row may be left outside it.
int DataWindow::setTopRow(long row) {
    long n = rowCount();
    if (row < 1 || row > n) return -1;
    topRow_ = row;
    notifySelf([this](DataWindowListener* l) { l->scrolled(topRow_); });
    return 1;
}

long DataWindow::scrollNextPage() {
    long n = rowCount();
    if (n == 0) return -1;
    if (pagingPrinted()) return scrollPrinted(1);
    long rpp = rowsPerPage_ > 0 ? rowsPerPage_ : n;
    long top = firstRowOnPage();
    // Moves on only if a row exists there: with 25 rows and 10 per page the top goes 1, 11, 21 and
    // then stays at 21.
    if (top + rpp <= n) top += rpp;
    topRow_ = top;
    currentRow_ = top;
    notifySelf([this](DataWindowListener* l) {
        l->scrolled(topRow_);
        l->currentChanged(currentRow_, currentColumn_);
    });
    return top;
}

long DataWindow::scrollPriorPage() {
    long n = rowCount();
    if (n == 0) return -1;
    if (pagingPrinted()) return scrollPrinted(-1);
    long rpp = rowsPerPage_ > 0 ? rowsPerPage_ : n;
    // The first page may be reached by less than a full step: from top row 6 with 10 per page, -4
    // is raised to 1.
    long top = std::max(1L, firstRowOnPage() - rpp);
    topRow_ = top;
    currentRow_ = top;
    notifySelf([this](DataWindowListener* l) {
        l->scrolled(topRow_);
        l->currentChanged(currentRow_, currentColumn_);
    });
    return top;
}

// Stays put on the last row. Returns the first row of the page after scrolling, not the new
// current row, and -1 when there are no rows.
long DataWindow::scrollNextRow() {
    long n = rowCount();
    if (n == 0) return -1;
    if (currentRow_ < n) setRow(currentRow_ + 1);
    scrollToRow(currentRow_);
    return firstRowOnPage();
}

long DataWindow::scrollPriorRow() {
    long n = rowCount();
    if (n == 0) return -1;
    if (currentRow_ > 1) setRow(currentRow_ - 1);
    // Called even if the row did not change, so a current row that was scrolled out of sight comes
    // back into view.
    scrollToRow(currentRow_);
    return firstRowOnPage();
}

}  // namespace rt::dw
