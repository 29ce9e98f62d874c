// Describe and Modify of definition properties, and their typed setters.
#include <algorithm>
#include <cctype>

#include "runtime/dw/datawindow.h"
#include "runtime/print/document.h"
#include "runtime/print/printer.h"
#include "runtime/strings.h"

namespace rt::dw {

namespace {

using str::lower;

// Answers text queries about a DataWindow's definition and changes that definition from text
// statements or typed calls. A query string is split into properties, and each is looked up in the
// definition to give one answer. A statement string is first parsed whole into a list, then
// applied in order, for the most part through the typed setters further down. Lookups read def_,
// edits go through editableDef(), and many setters then call definitionEdited() to tell listeners.
// Since the definition is shared state, a later statement works on what earlier ones in the same
// string have left.
std::string yesNo(bool b) { return b ? "yes" : "no"; }

// Case and surrounding blanks do not matter. Anything else, such as "2" or an empty text, gives
// nullopt, so a caller can tell a malformed value from a plain no.
std::optional<bool> parseBool(const std::string& v) {
    std::string s = lower(str::trim(v));
    if (s == "1" || s == "yes" || s == "true") return true;
    if (s == "0" || s == "no" || s == "false") return false;
    return std::nullopt;
}

// The whole trimmed text must be one optional sign followed by digits. "-12" gives -12, while
// "12px", "+" and an empty text give nullopt.
std::optional<long> parseLong(const std::string& v) {
    std::string s = str::trim(v);
    if (s.empty()) return std::nullopt;
    size_t i = 0;
    if (s[0] == '-' || s[0] == '+') i = 1;
    if (i == s.size()) return std::nullopt;
    long r = 0;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
        r = r * 10 + (s[i] - '0');
        // Tested after each digit, so a long run of digits stops here instead of growing on.
        // 1000000000 is still accepted and 1000000001 is not, which lets callers cast the result
        // to a 32-bit int without loss.
        if (r > 1000000000L) return std::nullopt;
    }
    return s[0] == '-' ? -r : r;
}

// Splits a Describe argument into properties, keeping quoted text and parentheses together.
std::vector<std::string> splitProperties(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    // Parentheses may nest, so they are counted; quotes do not nest, so the one open quote
    // character is enough.
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            cur += c;
            // Inside quotes a tilde takes the next character along untested, so ~' does not close
            // a text opened with '. Both characters are kept, because the split only groups text
            // and does not decode it.
            if (c == '~' && i + 1 < s.size())
                cur += s[++i];
            else if (c == quote)
                quote = 0;
            // Quoted characters skip the tests below, so a blank or parenthesis within quotes
            // neither ends the property nor changes the depth.
            continue;
        }
        if (c == '\'' || c == '"')
            quote = c;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        // Blanks separate properties only outside parentheses: "a.x Evaluate('b + 1', 2)" gives
        // two parts, not five. The test is <= 0 so that a stray ')' does not glue the rest of the
        // string together.
        if (std::isspace(static_cast<unsigned char>(c)) && depth <= 0) {
            if (!cur.empty()) out.push_back(cur), cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Describe

std::string DataWindow::describe(const std::string& properties) const {
    // Answers are joined by newlines in the order of the properties asked for. A property that
    // cannot be answered still yields "!", so it does not shift the answers after it.
    std::string result;
    bool first = true;
    for (const std::string& prop : splitProperties(properties)) {
        // "!" stays the answer unless a branch below replaces it, so an unknown object, an unknown
        // attribute and an expression that fails to parse all report the same way. "?" is
        // different: the property exists but holds nothing.
        std::string answer = "!";
        std::string l = lower(prop);
        const DataObject& d = *def_;
        const PrintDef& p = d.print;
        if (l.rfind("evaluate(", 0) == 0 && l.back() == ')') {
            // Evaluate('expression', row)
            std::string inner = prop.substr(9, prop.size() - 10);
            // The last comma separates the row, so commas earlier in the expression stay part of
            // it. For Evaluate('a + b', 3) the inner text is "'a + b', 3", giving the expression a
            // + b and row 3. Without a comma, or with a row that is not a number, the row is 0.
            auto comma = inner.rfind(',');
            std::string e = str::trim(inner.substr(0, comma));
            long row = comma == std::string::npos ? 0 : parseLong(inner.substr(comma + 1)).value_or(0);
            // Only a matching pair of outer quotes is removed, and the size test keeps a lone
            // quote from counting as both its own start and end.
            if (e.size() >= 2 && (e.front() == '\'' || e.front() == '"') && e.back() == e.front())
                e = e.substr(1, e.size() - 2);
            expr::Expression ex;
            if (expr::Expression::parse(e, *this, ex)) answer = evaluate(e, row).toString();
        } else if (l == "datawindow.column.count") {
            answer = std::to_string(columnCount());
        } else if (l == "datawindow.table.select") {
            answer = d.select;
        } else if (l == "datawindow.table.updatetable") {
            answer = d.update.table.empty() ? "?" : d.update.table;
        } else if (l == "datawindow.firstrowonpage") {
            answer = std::to_string(firstRowOnPage());
        } else if (l == "datawindow.lastrowonpage") {
            answer = std::to_string(lastRowOnPage());
        } else if (l == "datawindow.printer") {
            // An empty printer name in the definition means the current printer, so the answer
            // names that one instead of being blank.
            answer = p.printer.empty() ? print::currentPrinter() : p.printer;
        } else if (l == "datawindow.print.orientation") {
            answer = std::to_string(p.orientation);
        } else if (l == "datawindow.print.preview") {
            answer = yesNo(p.preview);
        } else if (l == "datawindow.print.preview.zoom") {
            answer = std::to_string(p.zoom);
        } else if (l == "datawindow.print.copies") {
            answer = std::to_string(p.copies);
        } else if (l == "datawindow.print.collate") {
            answer = yesNo(p.collate);
        } else if (l == "datawindow.print.filename") {
            answer = p.fileName;
        } else if (l == "datawindow.print.page.range") {
            answer = p.pageRange;
        } else if (l == "datawindow.print.page.rangeinclude") {
            answer = std::to_string(p.pageRangeInclude);
        } else if (l == "datawindow.print.documentname") {
            answer = p.documentName;
        } else if (l == "datawindow.processing") {
            answer = "0";
        } else if (l == "datawindow.objects") {
            // The "!" must go first, because add() uses an empty answer to know that no tab is
            // needed before the first name.
            answer.clear();
            auto add = [&](const std::string& n) {
                if (!answer.empty()) answer += '\t';
                answer += n;
            };
            for (const auto& c : d.columns) add(c.name);
            for (const auto& c : d.computed) add(c.name);
            for (const auto& t : d.texts) add(t.name);
        } else if (l.rfind("datawindow.", 0) != 0) {
            // The name is cut from the text as typed and the attribute from its lower-case form at
            // the same dot, so both must have equal length. Only the first dot splits, which keeps
            // "background.color" together as one attribute.
            auto dot = prop.find('.');
            if (dot != std::string::npos) {
                std::string obj = prop.substr(0, dot), attr = l.substr(dot + 1);
                int ci = -1;
                // "#n" addresses a column by its number counted from 1, so #1 is index 0. A number
                // outside 1 to columnCount() leaves ci at -1.
                if (obj.size() > 1 && obj[0] == '#') {
                    auto n = parseLong(obj.substr(1));
                    if (n && *n >= 1 && *n <= columnCount()) ci = static_cast<int>(*n - 1);
                } else {
                    ci = d.columnIndex(obj);
                }
                // Shared by the three kinds of object and asked last in each chain. An attribute
                // it does not know gives nullopt, which leaves the "!" in place.
                auto geom = [&](const Geometry& g) -> std::optional<std::string> {
                    if (attr == "x") return std::to_string(g.x);
                    if (attr == "y") return std::to_string(g.y);
                    if (attr == "width") return std::to_string(g.width);
                    if (attr == "height") return std::to_string(g.height);
                    return std::nullopt;
                };
                if (ci >= 0) {
                    const ColumnDef& c = d.columns[static_cast<size_t>(ci)];
                    if (attr == "name")
                        answer = c.name;
                    else if (attr == "tag")
                        answer = c.tag.empty() ? "?" : c.tag;
                    else if (attr == "coltype")
                        answer = c.type.colType();
                    else if (attr == "visible")
                        answer = c.visible ? "1" : "0";
                    else if (attr == "protect")
                        answer = c.protect ? "1" : "0";
                    else if (attr == "background.color")
                        answer = std::to_string(c.background < 0 ? 16777215 : c.background);
                    else if (attr == "dbname")
                        answer = c.dbName;
                    else if (attr == "id")
                        answer = std::to_string(ci + 1);
                    else if (attr == "type")
                        answer = "column";
                    else if (attr == "initial")
                        answer = c.initial ? *c.initial : "?";
                    else if (attr == "format")
                        answer = c.format.empty() ? "?" : c.format;
                    else if (attr == "edit.style") {
                        // Indexed directly by the edit kind, so the order here must match the
                        // values of that enumeration, and a new kind needs an entry or the read
                        // goes past the end.
                        static const char* names[] = {"edit", "checkbox", "ddlb", "dddw", "editmask"};
                        answer = names[c.edit.kind];
                    } else if (attr == "dddw.name")
                        answer = c.edit.dddwName.empty() ? "?" : c.edit.dddwName;
                    else if (attr == "dddw.displaycolumn")
                        answer = c.edit.displayColumn.empty() ? "?" : c.edit.displayColumn;
                    else if (attr == "dddw.datacolumn")
                        answer = c.edit.dataColumn.empty() ? "?" : c.edit.dataColumn;
                    else if (attr == "edit.limit")
                        answer = std::to_string(c.edit.limit);
                    else if (attr == "tabsequence")
                        answer = std::to_string(c.tabOrder);
                    else if (auto g = geom(c.geometry))
                        answer = *g;
                } else if (int k = d.computedIndex(obj); k >= 0) {
                    const ComputedDef& c = d.computed[static_cast<size_t>(k)];
                    if (attr == "name")
                        answer = c.name;
                    else if (attr == "type")
                        answer = "compute";
                    else if (attr == "expression")
                        answer = c.expression;
                    else if (attr == "visible")
                        answer = c.visible ? "1" : "0";
                    else if (attr == "coltype")
                        answer = c.type.colType();
                    else if (auto g = geom(c.geometry))
                        answer = *g;
                } else if (int t = d.textIndex(obj); t >= 0) {
                    const TextDef& c = d.texts[static_cast<size_t>(t)];
                    if (attr == "name")
                        answer = c.name;
                    else if (attr == "type")
                        answer = "text";
                    else if (attr == "text")
                        answer = c.text;
                    else if (attr == "visible")
                        answer = c.visible ? "1" : "0";
                    else if (attr == "band")
                        answer = c.band;
                    else if (auto g = geom(c.geometry))
                        answer = *g;
                }
            }
        }
        // A flag is used rather than a test for an empty result, because the first answer may
        // itself be empty, as with an unset print file name, and its line must still be kept.
        if (!first) result += '\n';
        result += answer;
        first = false;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Modify

namespace {

// One parsed statement: either an assignment with target and value, or a destroy, which leaves
// target empty.
struct Stmt {
    std::string target;  // "destroy" statements carry the object in `value`
    std::string value;
    bool destroy = false;
    // Offset of the statement's first character in the whole string, counted from 0; modify() adds
    // 1 when it reports it.
    size_t at = 0;
};

// Parses "a.b=value c.d = 'x y' destroy obj" into statements; false on a syntax error.
bool parseModify(const std::string& s, std::vector<Stmt>& out, size_t& errAt) {
    // Statements already parsed stay in out when a later one fails, so the caller must look at the
    // result before using the list. An empty or blank string is valid and gives no statements.
    size_t i = 0, n = s.size();
    auto skip = [&] {
        while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    };
    for (;;) {
        skip();
        if (i >= n) return true;
        Stmt st;
        st.at = i;
        size_t b = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '=') ++i;
        std::string word = s.substr(b, i - b);
        if (lower(word) == "destroy") {
            skip();
            size_t c = i;
            while (i < n && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            std::string obj = s.substr(c, i - c);
            // The word column after destroy is optional filler: "destroy column c1" and "destroy
            // c1" both give the object c1. Nothing after it leaves obj empty, which is a syntax
            // error.
            if (lower(obj) == "column") {
                skip();
                c = i;
                while (i < n && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
                obj = s.substr(c, i - c);
            }
            if (obj.empty()) {
                errAt = i;
                return false;
            }
            st.destroy = true;
            st.value = obj;
            out.push_back(st);
            continue;
        }
        st.target = word;
        skip();
        // Blanks around '=' are allowed, so "a.x=5" and "a.x = 5" parse alike. A missing '=' or a
        // missing name before it is reported at the place where parsing stopped.
        if (i >= n || s[i] != '=' || word.empty()) {
            errAt = i;
            return false;
        }
        ++i;
        skip();
        if (i < n && (s[i] == '\'' || s[i] == '"')) {
            char q = s[i++];
            std::string v;
            bool closed = false;
            while (i < n) {
                char c = s[i++];
                // ~t, ~n and ~r become control characters, and any other character after a tilde
                // stands for itself, so ~' puts a quote into the value and ~~ a tilde.
                if (c == '~' && i < n) {
                    char e = s[i++];
                    v += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                    continue;
                }
                if (c == q) {
                    closed = true;
                    break;
                }
                v += c;
            }
            // The text ran out before the closing quote, so the error position is the end of the
            // string, not the opening quote.
            if (!closed) {
                errAt = i;
                return false;
            }
            st.value = v;
        } else {
            // An unquoted value runs to the next blank and takes no escapes. It may be empty, as
            // in "a.x=" at the end; the attribute's own check then decides whether that is
            // acceptable.
            size_t c = i;
            while (i < n && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            st.value = s.substr(c, i - c);
        }
        out.push_back(st);
    }
}

// A value given as "default~texpression" keeps its default part.
std::string defaultPart(const std::string& v) {
    // The escape ~t has become a real tab by now, so '1~tif(q > 0, 1, 0)' arrives with a tab after
    // the 1 and yields "1". A value without a tab is returned whole.
    auto t = v.find('\t');
    return t == std::string::npos ? v : v.substr(0, t);
}

}  // namespace

// Returns an empty string on success, otherwise a message with the position. Statements run one by
// one and the first failure stops the run; those before it remain applied.
std::string DataWindow::modify(const std::string& statements) {
    std::vector<Stmt> list;
    size_t errAt = 0;
    auto syntax = [](size_t at) { return "第 1 行第 " + std::to_string(at + 1) + " 列：语法错误"; };
    // The whole string is parsed before the first change, so a syntax error anywhere leaves the
    // definition untouched.
    if (!parseModify(statements, list, errAt)) return syntax(errAt);
    for (const Stmt& st : list) {
        // Points at the start of the failing statement. In "a.x=5 b.x=oops" the second one starts
        // at offset 6, so column 7 is reported.
        auto bad = [&](const std::string& what) {
            return "第 1 行第 " + std::to_string(st.at + 1) + " 列：" + what;
        };
        if (st.destroy) {
            if (destroyObject(st.value) != 1) return bad("未知的对象 " + st.value);
            continue;
        }
        std::string t = lower(st.target);
        const std::string v = defaultPart(st.value);
        int rc = 1;
        if (t == "datawindow.table.select") {
            // Takes the full value rather than v, since a SELECT may contain tabs and defaultPart
            // would cut it at the first one.
            rc = setSqlSelect(st.value);
            if (rc != 1) return bad("SELECT 语句不正确");
            continue;
        }
        if (t.rfind("datawindow.", 0) == 0) {
            // Both readings are prepared once and each property uses the one it needs; a missing
            // reading becomes rc -1 and the shared message after the chain. Text properties take
            // st.value whole.
            auto num = parseLong(v);
            auto yn = parseBool(v);
            if (t == "datawindow.print.orientation")
                rc = num ? setPrintOrientation(static_cast<int>(*num)) : -1;
            else if (t == "datawindow.print.preview")
                rc = yn ? setPrintPreview(*yn) : -1;
            else if (t == "datawindow.print.preview.zoom")
                rc = num ? setPrintZoom(static_cast<int>(*num)) : -1;
            else if (t == "datawindow.print.copies")
                rc = num ? setPrintCopies(static_cast<int>(*num)) : -1;
            else if (t == "datawindow.print.collate")
                rc = yn ? setPrintCollate(*yn) : -1;
            else if (t == "datawindow.print.filename")
                rc = setPrintFileName(st.value);
            else if (t == "datawindow.print.page.range")
                rc = setPrintPageRange(st.value);
            else if (t == "datawindow.print.page.rangeinclude")
                rc = num ? setPrintPageRangeInclude(static_cast<int>(*num)) : -1;
            else if (t == "datawindow.print.documentname")
                editableDef().print.documentName = st.value;
            else if (t == "datawindow.printer")
                rc = setPrinter(st.value);
            else
                return bad("未知的属性 " + st.target);
            if (rc != 1) return bad("属性 " + st.target + " 的值不正确");
            continue;
        }
        auto dot = st.target.find('.');
        if (dot == std::string::npos) return bad("未知的属性 " + st.target);
        std::string obj = st.target.substr(0, dot), attr = t.substr(dot + 1);
        if (obj.size() > 1 && obj[0] == '#') {
            auto n = parseLong(obj.substr(1));
            if (!n || *n < 1 || *n > columnCount()) return bad("未知的对象 " + obj);
            // The setters look objects up by name, so a column given by number is turned into its
            // name before going on.
            obj = def_->columns[static_cast<size_t>(*n - 1)].name;
        }
        // Checked before the attribute, so the message can tell an unknown object from an unknown
        // property. The y and height branch also relies on it for finding a geometry to write to.
        bool known =
            def_->columnIndex(obj) >= 0 || def_->computedIndex(obj) >= 0 || def_->textIndex(obj) >= 0;
        if (!known) return bad("未知的对象 " + obj);
        auto num = parseLong(v);
        if (attr == "visible") {
            auto yn = parseBool(v);
            rc = yn ? setObjectVisible(obj, *yn) : -1;
        } else if (attr == "text") {
            rc = setObjectText(obj, st.value);
        } else if (attr == "x") {
            rc = num ? setObjectX(obj, static_cast<int>(*num)) : -1;
        } else if (attr == "width") {
            rc = num ? setObjectWidth(obj, static_cast<int>(*num)) : -1;
        } else if (attr == "y" || attr == "height") {
            if (!num) return bad("属性 " + st.target + " 的值不正确");
            DataObject& d = editableDef();
            Geometry* g = nullptr;
            if (int i = d.columnIndex(obj); i >= 0)
                g = &d.columns[static_cast<size_t>(i)].geometry;
            else if (int k = d.computedIndex(obj); k >= 0)
                g = &d.computed[static_cast<size_t>(k)].geometry;
            else if (int x = d.textIndex(obj); x >= 0)
                g = &d.texts[static_cast<size_t>(x)].geometry;
            (attr == "y" ? g->y : g->height) = static_cast<int>(*num);
            // This branch writes the geometry itself instead of going through editGeometry, so it
            // has to notify the listeners on its own.
            definitionEdited();
        } else if (attr == "protect") {
            auto yn = parseBool(v);
            rc = yn ? setColumnProtect(obj, *yn) : -1;
        } else if (attr == "background.color") {
            rc = num ? setColumnBackground(obj, *num) : -1;
        } else if (attr == "tabsequence") {
            // This setter returns the column's former order rather than 1, so any result from 0 up
            // counts as success: a former order of 20 becomes rc 1.
            rc = num && setColumnTabOrder(obj, static_cast<int>(*num)) >= 0 ? 1 : -1;
        } else if (attr == "tag") {
            // Of the three kinds of object only columns take a tag here, so a computed field or
            // text is answered as an unknown property.
            int i = def_->columnIndex(obj);
            if (i < 0) return bad("未知的属性 " + st.target);
            editableDef().columns[static_cast<size_t>(i)].tag = st.value;
        } else {
            return bad("未知的属性 " + st.target);
        }
        if (rc != 1) return bad("属性 " + st.target + " 的值不正确");
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// typed setters

int DataWindow::setObjectVisible(std::string_view object, bool visible) {
    // Names are tried as column, then computed field, then text, and the first match is the one
    // changed. Returns -1 when nothing matches.
    DataObject& d = editableDef();
    if (int i = d.columnIndex(object); i >= 0)
        d.columns[static_cast<size_t>(i)].visible = visible;
    else if (int k = d.computedIndex(object); k >= 0)
        d.computed[static_cast<size_t>(k)].visible = visible;
    else if (int t = d.textIndex(object); t >= 0)
        d.texts[static_cast<size_t>(t)].visible = visible;
    else
        return -1;
    definitionEdited();
    return 1;
}

// Only text objects qualify; a column or computed field gives -1. The index found in def_ is used
// on editableDef(), so both must list the texts in the same order.
int DataWindow::setObjectText(std::string_view object, const std::string& text) {
    int t = def_->textIndex(object);
    if (t < 0) return -1;
    editableDef().texts[static_cast<size_t>(t)].text = text;
    definitionEdited();
    return 1;
}

namespace {
// The pointer leads into the definition's vectors, so it must be used before objects are added or
// removed. Null means that no object has the name.
Geometry* geometryOf(DataObject& d, std::string_view object) {
    if (int i = d.columnIndex(object); i >= 0) return &d.columns[static_cast<size_t>(i)].geometry;
    if (int k = d.computedIndex(object); k >= 0) return &d.computed[static_cast<size_t>(k)].geometry;
    if (int t = d.textIndex(object); t >= 0) return &d.texts[static_cast<size_t>(t)].geometry;
    return nullptr;
}
}  // namespace

// Const because it changes no member itself and only passes layoutChanged to listeners. Call it
// after the edit is complete, so they see the new values.
void DataWindow::definitionEdited() const {
    notifySelf([](DataWindowListener* l) { l->layoutChanged(); });
}

// The name is checked against def_ first, so an unknown one returns -1 without asking for an
// editable definition, and geometryOf cannot come back null below.
int DataWindow::editGeometry(std::string_view object, const std::function<void(Geometry&)>& edit) {
    if (def_->columnIndex(object) < 0 && def_->computedIndex(object) < 0 && def_->textIndex(object) < 0)
        return -1;
    edit(*geometryOf(editableDef(), object));
    definitionEdited();
    return 1;
}

// Finds the column, lets the callback change it in place, then notifies. Returns 1, or -1 without
// running the callback when there is no such column.
int DataWindow::editColumn(std::string_view column, const std::function<void(ColumnDef&)>& edit) {
    int i = def_->columnIndex(column);
    if (i < 0) return -1;
    edit(editableDef().columns[static_cast<size_t>(i)]);
    definitionEdited();
    return 1;
}

int DataWindow::setObjectX(std::string_view object, int x) {
    return editGeometry(object, [x](Geometry& g) { g.x = x; });
}

int DataWindow::setObjectWidth(std::string_view object, int width) {
    if (width < 0) return -1;
    return editGeometry(object, [width](Geometry& g) { g.width = width; });
}

int DataWindow::setColumnProtect(std::string_view column, bool protect) {
    return editColumn(column, [protect](ColumnDef& c) { c.protect = protect; });
}

int DataWindow::setColumnBackground(std::string_view column, long color) {
    return editColumn(column, [color](ColumnDef& c) { c.background = color; });
}

// Returns the order the column had before, or -1 for a negative order or an unknown column. Moving
// a column from 10 to 30 returns 10.
int DataWindow::setColumnTabOrder(std::string_view column, int order) {
    if (order < 0) return -1;
    int former = -1;
    int rc = editColumn(column, [&](ColumnDef& c) {
        // Must be read before the assignment that follows, or the new order would be returned as
        // the former one.
        former = c.tabOrder;
        c.tabOrder = order;
    });
    return rc < 0 ? -1 : former;
}

int DataWindow::destroyObject(std::string_view object) {
    // Columns hold data and stay; computed fields and texts can go.
    if (int k = def_->computedIndex(object); k >= 0) {
        // The field has to be gone before the filter and sort are parsed again, since they must
        // bind to the new positions: with fields 0, 1 and 2, erasing 1 turns 2 into 1.
        DataObject& d = editableDef();
        d.computed.erase(d.computed.begin() + k);
        definitionReplaced();
        // expressions that used indices of later computed fields are parsed again
        if (!filterText_.empty() && !expr::Expression::parse(filterText_, *this, filterExpr_)) {
            // A filter that no longer parses, for instance because it names the destroyed field,
            // is dropped. Text and expression are cleared together so that they keep describing
            // the same filter.
            filterText_.clear();
            filterExpr_ = expr::Expression();
        }
        if (!sortText_.empty() && !parseSort(sortText_, sortKeys_)) {
            // The same rule for the sort: its text and its keys go together.
            sortText_.clear();
            sortKeys_.clear();
        }
    } else if (int t = def_->textIndex(object); t >= 0) {
        DataObject& d = editableDef();
        d.texts.erase(d.texts.begin() + t);
    } else if (int c = def_->columnIndex(object); c >= 0) {
        // The column is only hidden, so its index and the row values stored under that index stay
        // in step.
        editableDef().columns[static_cast<size_t>(c)].visible = false;
    } else {
        return -1;
    }
    definitionEdited();
    return 1;
}

// An unknown name gives false, the same as a hidden object, so this does not tell whether an
// object exists.
bool DataWindow::objectVisible(std::string_view object) const {
    const DataObject& d = *def_;
    if (int i = d.columnIndex(object); i >= 0) return d.columns[static_cast<size_t>(i)].visible;
    if (int k = d.computedIndex(object); k >= 0) return d.computed[static_cast<size_t>(k)].visible;
    if (int t = d.textIndex(object); t >= 0) return d.texts[static_cast<size_t>(t)].visible;
    return false;
}

// Gives an empty string for a name that is not a text object, which looks the same as a text
// object with no text.
std::string DataWindow::objectText(std::string_view object) const {
    int t = def_->textIndex(object);
    return t < 0 ? std::string() : def_->texts[static_cast<size_t>(t)].text;
}

// Accepts 0, 1 and 2 and leaves the setting alone otherwise. Unlike the preview and zoom setters,
// it does not call definitionEdited().
int DataWindow::setPrintOrientation(int orientation) {
    if (orientation < 0 || orientation > 2) return -1;
    editableDef().print.orientation = orientation;
    return 1;
}
int DataWindow::setPrintPreview(bool on) {
    editableDef().print.preview = on;
    definitionEdited();
    return 1;
}
// The percentage must lie within 1 to 1000; outside it nothing changes and no listener is called.
int DataWindow::setPrintZoom(int percent) {
    if (percent < 1 || percent > 1000) return -1;
    editableDef().print.zoom = percent;
    definitionEdited();
    return 1;
}
int DataWindow::setPrintCopies(int copies) {
    if (copies < 0 || copies > 9999) return -1;
    editableDef().print.copies = copies;
    return 1;
}
int DataWindow::setPrintCollate(bool on) {
    editableDef().print.collate = on;
    return 1;
}
int DataWindow::setPrintFileName(const std::string& name) {
    editableDef().print.fileName = name;
    return 1;
}
int DataWindow::setPrintPageRange(const std::string& typed) {
    // Full-width digits, dashes and commas are taken as their ASCII forms.
    const std::string range = print::asciiRange(typed);
    // Checks characters only, after conversion to ASCII: "1-3, 7" passes and "1;3" returns -1 with
    // the old range kept. The order and size of the numbers are not examined here.
    for (char c : range)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != ',' && c != ' ') return -1;
    editableDef().print.pageRange = range;
    return 1;
}
int DataWindow::setPrintPageRangeInclude(int which) {
    if (which < 0 || which > 2) return -1;
    editableDef().print.pageRangeInclude = which;
    return 1;
}
// Any name is stored, including an empty one, for which describe() answers with the current
// printer.
int DataWindow::setPrinter(const std::string& name) {
    editableDef().print.printer = name;
    return 1;
}
// Either both are 0, or page lies between 1 and pages: 0 of 0 and 2 of 3 are accepted, while 0 of
// 3 and 4 of 3 return -1 with nothing stored.
int DataWindow::setPrintFormPage(int page, int pages) {
    if (page < 0 || pages < page || (page == 0 && pages != 0)) return -1;
    editableDef().print.formPage = page;
    editableDef().print.formPages = pages;
    definitionEdited();
    return 1;
}

}  // namespace rt::dw
