/*
 * Turns expression text into a tree of nodes and evaluates that tree against the row a Context
 * presents. Expression::parse runs a recursive-descent Parser that holds one token ahead, resolves
 * column names through Symbols and collects the indices used. A syntax error travels as ParseError
 * and is caught in parse, so callers see only a result and a message. evaluate and test then walk
 * the finished tree, which can be used for many rows. Nulls pass through logic and comparisons as
 * a third state and count as false only where a plain yes or no is needed.
 */
#include "runtime/dw/expr.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "runtime/gbk.h"
#include "runtime/strings.h"

namespace rt::dw::expr {

// ---------------------------------------------------------------------------------------------
// Nodes. eval() returns a reference either to `tmp` or to a value that outlives the call
// (a literal, a buffer cell), so column reads do not copy.

struct Node {
    virtual ~Node() = default;
    // The result may refer to tmp, so a caller must keep tmp alive, and not hand it to another
    // operand, for as long as it reads the result.
    virtual const Value& eval(const Context& ctx, Value& tmp) const = 0;
};

namespace {

struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The final yes or no for conditions: nonzero numbers and boolean true pass, while null, text and
// dates do not.
bool truthy(const Value& v) {
    if (v.isNull()) return false;
    if (v.type() == Type::Boolean) return v.toBool();
    if (v.isNumeric()) return v.toNumber() != 0;
    return false;
}

// Three-valued truth: -1 null, 0 false, 1 true.
int truth(const Value& v) {
    // Keeps null apart from false, which truthy() merges, so that And, Or and Not can carry it on.
    if (v.isNull()) return -1;
    return truthy(v) ? 1 : 0;
}

Value boolOrNull(int t) { return t < 0 ? Value::null(Type::Boolean) : Value(t == 1); }

struct Literal : Node {
    Value v;
    explicit Literal(Value x) : v(std::move(x)) {}
    // Refers to the node's own value, so the reference holds as long as the tree does.
    const Value& eval(const Context&, Value&) const override { return v; }
};

struct ColumnRef : Node {
    int index;
    explicit ColumnRef(int i) : index(i) {}
    // The index is zero-based and was checked or resolved by the parser, so no lookup by name
    // happens per row.
    const Value& eval(const Context& ctx, Value&) const override { return ctx.value(index); }
};

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like, And, Or, Add, Sub, Mul, Div, Pow };

struct Binary : Node {
    Op op;
    std::unique_ptr<Node> a, b;
    Binary(Op o, std::unique_ptr<Node> x, std::unique_ptr<Node> y)
        : op(o), a(std::move(x)), b(std::move(y)) {}

    const Value& eval(const Context& ctx, Value& tmp) const override {
        // Each operand gets its own temporary; with a shared one, evaluating b could overwrite the
        // result of a.
        Value ta, tb;
        if (op == Op::And || op == Op::Or) {
            int x = truth(a->eval(ctx, ta));
            // A false left side settles And, and a true left side settles Or, so the right side is
            // not evaluated. A null left side settles neither.
            if (op == Op::And && x == 0) return tmp = Value(false);
            if (op == Op::Or && x == 1) return tmp = Value(true);
            int y = truth(b->eval(ctx, tb));
            // False wins over null: null and false is false, null and true is null. The Or case
            // below mirrors this, with null or true giving true.
            if (op == Op::And) return tmp = boolOrNull(y == 0 ? 0 : (x < 0 || y < 0) ? -1 : 1);
            return tmp = boolOrNull(y == 1 ? 1 : (x < 0 || y < 0) ? -1 : 0);
        }
        const Value& x = a->eval(ctx, ta);
        const Value& y = b->eval(ctx, tb);
        switch (op) {
            case Op::Add:
                if (x.type() == Type::String && y.type() == Type::String) {
                    if (x.isNull() || y.isNull()) return tmp = Value::null();
                    std::string s;
                    s.reserve(x.toString().size() + y.toString().size());
                    s = x.toString();
                    s += y.toString();
                    return tmp = Value(std::move(s));
                }
                // Adding a number to a date moves it by that many days. This applies only with the
                // date on the left; other combinations go to Value's own operator.
                if (x.type() == Type::Date && y.isNumeric()) {
                    if (x.isNull() || y.isNull()) return tmp = Value::null(Type::Date);
                    return tmp = Value(Date::fromDays(x.toDate()->toDays() + y.toInteger()));
                }
                return tmp = x + y;
            case Op::Sub:
                return tmp = x - y;
            case Op::Mul:
                return tmp = x * y;
            case Op::Div:
                // A zero divisor gives null, so one bad row does not stop the evaluation of a
                // filter or a computed value.
                if (!y.isNull() && y.isNumeric() && y.toNumber() == 0) return tmp = Value::null(Type::Number);
                return tmp = x / y;
            case Op::Pow:
                if (x.isNull() || y.isNull()) return tmp = Value::null(Type::Number);
                // Works in floating point whatever the operand types are.
                return tmp = Value(std::pow(x.toNumber(), y.toNumber()));
            case Op::Like:
                if (x.isNull() || y.isNull()) return tmp = Value::null(Type::Boolean);
                {
                    // xs and ys own the converted text of operands that are not strings. The views
                    // only point at it, so both must live until like() has returned.
                    std::string xs, ys;
                    std::string_view xv = x.type() == Type::String ? std::string_view(x.textRef())
                                                                   : std::string_view(xs = x.toString());
                    std::string_view yv = y.type() == Type::String ? std::string_view(y.textRef())
                                                                   : std::string_view(ys = y.toString());
                    return tmp = Value(like(xv, yv));
                }
            // The comparison operators leave the switch here and share the code below, which first
            // finds an order and then interprets it.
            default:
                break;
        }
        std::optional<int> c;
        if (x.isNull() || y.isNull()) {
            // Comparing with null gives null even for two nulls, so "a = null" is true for no row;
            // isnull() is the way to ask.
            return tmp = Value::null(Type::Boolean);
        } else if (x.type() == Type::String && y.type() == Type::String) {
            int r = x.textRef().compare(y.textRef());
            c = r < 0 ? -1 : r > 0 ? 1 : 0;
        } else if (x.type() == Type::Integer && y.type() == Type::Integer) {
            // Compared and not subtracted, so values at the ends of the integer range cannot
            // overflow.
            auto a = x.toInteger(), b = y.toInteger();
            c = a < b ? -1 : a > b ? 1 : 0;
        } else {
            c = compare(x, y);
        }
        // compare() may find no order between two values; the outcome is then null, and truthy()
        // treats it as false.
        if (!c) return tmp = Value::null(Type::Boolean);
        bool r = false;
        switch (op) {
            case Op::Eq:
                r = *c == 0;
                break;
            case Op::Ne:
                r = *c != 0;
                break;
            case Op::Lt:
                r = *c < 0;
                break;
            case Op::Gt:
                r = *c > 0;
                break;
            case Op::Le:
                r = *c <= 0;
                break;
            case Op::Ge:
                r = *c >= 0;
                break;
            default:
                break;
        }
        return tmp = Value(r);
    }
};

struct Not : Node {
    std::unique_ptr<Node> a;
    explicit Not(std::unique_ptr<Node> x) : a(std::move(x)) {}
    const Value& eval(const Context& ctx, Value& tmp) const override {
        Value t;
        int x = truth(a->eval(ctx, t));
        // Swaps 0 and 1 and leaves null as null, so "not (a = 1)" does not select rows where a is
        // null.
        return tmp = boolOrNull(x < 0 ? -1 : 1 - x);
    }
};

struct Neg : Node {
    std::unique_ptr<Node> a;
    explicit Neg(std::unique_ptr<Node> x) : a(std::move(x)) {}
    const Value& eval(const Context& ctx, Value& tmp) const override {
        Value t;
        const Value& x = a->eval(ctx, t);
        // Negation is subtraction from integer 0, so the result follows the rules of Value's minus
        // operator.
        return tmp = Value(0) - x;
    }
};

using Args = std::vector<Value>;
using Fn = std::function<Value(const Context&, const Args&)>;

struct Call : Node {
    Fn fn;
    std::vector<std::unique_ptr<Node>> args;
    // Evaluates every argument before calling fn. Each result is copied into vals because it may
    // refer to t, which ends with the loop pass.
    const Value& eval(const Context& ctx, Value& tmp) const override {
        Args vals;
        vals.reserve(args.size());
        for (const auto& a : args) {
            Value t;
            vals.push_back(a->eval(ctx, t));
        }
        return tmp = fn(ctx, vals);
    }
};

// if() evaluates only the branch it takes.
struct If : Node {
    std::unique_ptr<Node> c, a, b;
    const Value& eval(const Context& ctx, Value& tmp) const override {
        Value t;
        // A null condition takes the else branch, as false does.
        bool yes = truthy(c->eval(ctx, t));
        Value r;
        const Value& v = (yes ? a : b)->eval(ctx, r);
        // v may refer to the local r, so the value is copied into tmp before r goes away.
        return tmp = v;
    }
};

// Lets the text functions accept numbers and dates by converting them first; a string passes
// through unchanged.
Value asText(const Value& v) { return v.type() == Type::String ? v : str::string(v); }

// Reads text as a plain date first and then as a date with time, of which only the date is kept.
// Text that fits neither gives a null date, not an error.
Value dateOf(const Value& v) {
    if (v.isNull()) return Value::null(Type::Date);
    if (v.type() == Type::Date) return v;
    if (v.type() == Type::DateTime) return Value(v.toDateTime()->date);
    auto d = Date::parse(str::trim(v.toString()));
    if (!d) {
        auto dt = DateTime::parse(str::trim(v.toString()));
        if (dt) return Value(dt->date);
        return Value::null(Type::Date);
    }
    return Value(*d);
}

// The name must be in lower case, since findFunction compares it directly with the lowered
// identifier. Both argument limits are inclusive.
struct FnDef {
    const char* name;
    int minArgs, maxArgs;
    Fn fn;
};

// Built once, on first use. The parser checks the number of arguments against the limits here,
// which is why the lambdas may index up to minArgs without a test; optional arguments are checked
// through a.size().
const std::vector<FnDef>& functions() {
    static const std::vector<FnDef> table = {
        {"pos", 2, 3,
         [](const Context&, const Args& a) {
             long long start = a.size() > 2 ? a[2].toInteger() : 1;
             // A null start position gives null, whereas a missing one means 1.
             if (a.size() > 2 && a[2].isNull()) return Value::null(Type::Integer);
             return str::pos(asText(a[0]), asText(a[1]), start);
         }},
        {"mid", 2, 3,
         [](const Context&, const Args& a) {
             if ((a.size() > 1 && a[1].isNull()) || (a.size() > 2 && a[2].isNull())) return Value::null();
             if (a.size() == 2) return str::mid(asText(a[0]), a[1].toInteger());
             return str::mid(asText(a[0]), a[1].toInteger(), a[2].toInteger());
         }},
        {"left", 2, 2,
         [](const Context&, const Args& a) {
             return a[1].isNull() ? Value::null() : str::left(asText(a[0]), a[1].toInteger());
         }},
        {"right", 2, 2,
         [](const Context&, const Args& a) {
             return a[1].isNull() ? Value::null() : str::right(asText(a[0]), a[1].toInteger());
         }},
        {"len", 1, 1, [](const Context&, const Args& a) { return str::len(asText(a[0])); }},
        {"upper", 1, 1, [](const Context&, const Args& a) { return str::upper(asText(a[0])); }},
        {"lower", 1, 1, [](const Context&, const Args& a) { return str::lower(asText(a[0])); }},
        {"trim", 1, 1, [](const Context&, const Args& a) { return str::trim(asText(a[0])); }},
        {"lefttrim", 1, 1, [](const Context&, const Args& a) { return str::leftTrim(asText(a[0])); }},
        {"righttrim", 1, 1, [](const Context&, const Args& a) { return str::rightTrim(asText(a[0])); }},
        {"isnull", 1, 1, [](const Context&, const Args& a) { return Value(a[0].isNull()); }},
        {"string", 1, 2,
         [](const Context&, const Args& a) {
             // A null format is treated like a missing one.
             if (a.size() > 1 && !a[1].isNull()) return str::string(a[0], a[1].toString());
             return str::string(a[0]);
         }},
        {"number", 1, 1,
         [](const Context&, const Args& a) {
             if (a[0].isNull()) return Value::null(Type::Decimal);
             // A number keeps its own type; only text is parsed, and text that is not a number
             // gives a null decimal.
             if (a[0].isNumeric()) return a[0];
             auto d = Decimal::parse(str::trim(a[0].toString()));
             return d ? Value(*d) : Value::null(Type::Decimal);
         }},
        {"integer", 1, 1,
         [](const Context&, const Args& a) {
             if (a[0].isNull()) return Value::null(Type::Integer);
             if (a[0].isNumeric()) return Value(static_cast<long long>(a[0].toInteger()));
             auto d = Decimal::parse(str::trim(a[0].toString()));
             return d ? Value(static_cast<long long>(d->toInt())) : Value::null(Type::Integer);
         }},
        {"date", 1, 3,
         [](const Context&, const Args& a) {
             if (a.size() == 1) return dateOf(a[0]);
             // The limits 1 to 3 also admit two arguments, which have no meaning as a date and
             // give null.
             if (a.size() != 3) return Value::null(Type::Date);
             for (const auto& x : a)
                 if (x.isNull()) return Value::null(Type::Date);
             Date d{static_cast<int>(a[0].toInteger()), static_cast<int>(a[1].toInteger()),
                    static_cast<int>(a[2].toInteger())};
             // Year, month and day that form no real date, such as 2023, 2, 30, give null.
             return d.valid() ? Value(d) : Value::null(Type::Date);
         }},
        {"year", 1, 1,
         [](const Context&, const Args& a) {
             Value d = dateOf(a[0]);
             return d.isNull() ? Value::null(Type::Integer) : Value(d.toDate()->year);
         }},
        {"month", 1, 1,
         [](const Context&, const Args& a) {
             Value d = dateOf(a[0]);
             return d.isNull() ? Value::null(Type::Integer) : Value(d.toDate()->month);
         }},
        {"day", 1, 1,
         [](const Context&, const Args& a) {
             Value d = dateOf(a[0]);
             return d.isNull() ? Value::null(Type::Integer) : Value(d.toDate()->day);
         }},
        {"today", 0, 0, [](const Context&, const Args&) { return Value(Date::today()); }},
        {"isselected", 0, 0, [](const Context& c, const Args&) { return Value(c.isSelected()); }},
        {"getrow", 0, 0, [](const Context& c, const Args&) { return Value(c.row()); }},
        {"currentrow", 0, 0, [](const Context& c, const Args&) { return Value(c.currentRow()); }},
        {"abs", 1, 1,
         [](const Context&, const Args& a) {
             if (a[0].isNull()) return a[0];
             // A value that cannot be ordered against 0 counts as equal to it and comes back
             // unchanged.
             return compare(a[0], Value(0)).value_or(0) < 0 ? Value(0) - a[0] : a[0];
         }},
        {"mod", 2, 2,
         [](const Context&, const Args& a) {
             // A divisor that becomes 0 as an integer is caught here, since % by zero is undefined
             // in C++. The sign of the result follows the dividend: mod(-7, 3) is -1.
             if (a[0].isNull() || a[1].isNull() || a[1].toInteger() == 0) return Value::null(Type::Integer);
             return Value(static_cast<long long>(a[0].toInteger() % a[1].toInteger()));
         }},
        {"round", 2, 2,
         [](const Context&, const Args& a) {
             if (a[0].isNull() || a[1].isNull()) return Value::null(Type::Decimal);
             return Value(a[0].toDecimal().rescaled(static_cast<int>(a[1].toInteger())));
         }},
    };
    return table;
}

// A linear search, done only while parsing; the node keeps the function it found, so evaluation
// does not look names up.
const FnDef* findFunction(const std::string& lname) {
    for (const auto& f : functions())
        if (lname == f.name) return &f;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tokens and the recursive-descent parser.

enum class Tok { End, Ident, ColNum, Number, String, LParen, RParen, Comma, Op };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier (as written), string contents, number text, operator
    size_t at = 0;
};

class Parser {
public:
    // Reads the first token at once, so every parsing method can rely on tok_ being the next
    // unread one. This may already throw. text and the reference arguments must outlive the
    // parser.
    Parser(std::string_view text, const Symbols& sym, std::vector<int>& refs)
        : s_(text), sym_(sym), refs_(refs) {
        next();
    }

    std::unique_ptr<Node> parseAll() {
        if (tok_.kind == Tok::End) throw ParseError("表达式为空");
        auto n = orExpr();
        // Something left over means the grammar stopped early, as at the b in "a b"; accepting it
        // would silently ignore part of the expression.
        if (tok_.kind != Tok::End) fail("多余的内容");
        return n;
    }

private:
    // Reports where the current token starts, as a byte position counted from 1.
    [[noreturn]] void fail(const std::string& what) {
        throw ParseError(what + "（位置 " + std::to_string(tok_.at + 1) + "）");
    }

    // Bytes with the high bit set count as letters, so names in UTF-8, Chinese ones for example,
    // are read as identifiers.
    static bool identStart(char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
               (static_cast<unsigned char>(c) & 0x80);
    }
    // $ and # may occur inside a name but not begin one; a leading # introduces a column number.
    static bool identChar(char c) {
        return identStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '#';
    }

    // Replaces tok_ with the next token and leaves i_ just behind it. At the end of the text it
    // stays at Tok::End however often it is called.
    void next() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
        tok_ = Token{};
        // Set before the token is read, so an error inside it points to its beginning.
        tok_.at = i_;
        if (i_ >= s_.size()) return;
        char c = s_[i_];
        if (c == '\'' || c == '"') {
            char q = c;
            ++i_;
            std::string out;
            bool closed = false;
            while (i_ < s_.size()) {
                char d = s_[i_++];
                // The tilde escapes the next character: ~n, ~t and ~r become control characters,
                // and any other stands for itself, so ~' puts a quote into the text and ~~ a
                // tilde.
                if (d == '~' && i_ < s_.size()) {
                    char e = s_[i_++];
                    switch (e) {
                        case 'n':
                            out += '\n';
                            break;
                        case 't':
                            out += '\t';
                            break;
                        case 'r':
                            out += '\r';
                            break;
                        default:
                            out += e;
                            break;
                    }
                    continue;
                }
                if (d == q) {
                    closed = true;
                    break;
                }
                out += d;
            }
            if (!closed) fail("字符串缺少结束引号");
            tok_.kind = Tok::String;
            tok_.text = std::move(out);
            return;
        }
        // Accepts "12", "12.5", "12." and ".5". There is no exponent form: in "1e5" the letter
        // directly after the digits is refused below.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            size_t b = i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            if (i_ < s_.size() && s_[i_] == '.') {
                ++i_;
                while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            }
            if (i_ < s_.size() && identStart(s_[i_])) fail("数字格式不正确");
            tok_.kind = Tok::Number;
            tok_.text = std::string(s_.substr(b, i_ - b));
            return;
        }
        if (c == '#') {
            size_t b = ++i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            if (b == i_) fail("# 后应为列号");
            tok_.kind = Tok::ColNum;
            tok_.text = std::string(s_.substr(b, i_ - b));
            return;
        }
        if (identStart(c)) {
            size_t b = i_;
            while (i_ < s_.size() && identChar(s_[i_])) ++i_;
            tok_.kind = Tok::Ident;
            tok_.text = std::string(s_.substr(b, i_ - b));
            return;
        }
        ++i_;
        switch (c) {
            case '(':
                tok_.kind = Tok::LParen;
                return;
            case ')':
                tok_.kind = Tok::RParen;
                return;
            case ',':
                tok_.kind = Tok::Comma;
                return;
            case '=':
            case '+':
            case '-':
            case '*':
            case '/':
            case '^':
                tok_.kind = Tok::Op;
                tok_.text = std::string(1, c);
                return;
            case '<':
                tok_.kind = Tok::Op;
                // The second character is looked at here so that "<>" and "<=" each become one
                // token and never "<" followed by something else.
                if (i_ < s_.size() && (s_[i_] == '>' || s_[i_] == '='))
                    tok_.text = std::string("<") + s_[i_++];
                else
                    tok_.text = "<";
                return;
            case '>':
                tok_.kind = Tok::Op;
                if (i_ < s_.size() && s_[i_] == '=')
                    tok_.text = ">=", ++i_;
                else
                    tok_.text = ">";
                return;
            case '!':
                if (i_ < s_.size() && s_[i_] == '=') {
                    ++i_;
                    tok_.kind = Tok::Op;
                    // "!=" is stored as "<>", so the parser knows a single spelling.
                    tok_.text = "<>";
                    return;
                }
                break;
            default:
                break;
        }
        --i_;
        fail("无法识别的字符");
    }

    // Keywords are ordinary identifiers compared without regard to case. A quoted 'and' is a
    // string token and never matches.
    bool isWord(const char* w) const { return tok_.kind == Tok::Ident && str::lower(tok_.text) == w; }
    bool isOp(const char* o) const { return tok_.kind == Tok::Op && tok_.text == o; }

    // Nesting deeper than this is refused rather than risking the stack.
    struct Depth {
        // Counts guarded calls, not parentheses. One parenthesis level passes through orExpr,
        // notExpr, power and unary, so it uses four of the 1000, and 250 nested pairs are already
        // refused. The destructor gives the count back when the method returns.
        Parser& p;
        explicit Depth(Parser& x) : p(x) {
            if (++p.depth_ > 1000) p.fail("表达式嵌套过深");
        }
        ~Depth() { --p.depth_; }
    };

    // operand (word operand)*, grouped to the left
    std::unique_ptr<Node> wordChain(std::unique_ptr<Node> (Parser::*operand)(), const char* word, Op op) {
        auto n = (this->*operand)();
        while (isWord(word)) {
            next();
            // "a or b or c" becomes ((a or b) or c). Moving n in the same call that parses the
            // right side is fine, because std::move is only a cast and the node is built after
            // both arguments are ready.
            n = std::make_unique<Binary>(op, std::move(n), (this->*operand)());
        }
        return n;
    }
    // The loosest level, and the entry point for whole expressions, parentheses and function
    // arguments.
    std::unique_ptr<Node> orExpr() {
        Depth guard(*this);
        return wordChain(&Parser::andExpr, "or", Op::Or);
    }
    // Binds tighter than or: "a or b and c" is read as a or (b and c).
    std::unique_ptr<Node> andExpr() { return wordChain(&Parser::notExpr, "and", Op::And); }
    // Stands above comparison, so "not a = 1" negates the whole comparison. The recursion allows
    // "not not a".
    std::unique_ptr<Node> notExpr() {
        Depth guard(*this);
        if (isWord("not")) {
            next();
            return std::make_unique<Not>(notExpr());
        }
        return comparison();
    }
    // Repeated comparisons group to the left, so "a = b = c" compares the result of a = b with c.
    std::unique_ptr<Node> comparison() {
        auto n = additive();
        static const struct {
            const char* t;
            Op op;
        } ops[] = {{"=", Op::Eq}, {"<>", Op::Ne}, {"<", Op::Lt},
                   {">", Op::Gt}, {"<=", Op::Le}, {">=", Op::Ge}};
        for (;;) {
            if (isWord("like")) {
                next();
                n = std::make_unique<Binary>(Op::Like, std::move(n), additive());
                continue;
            }
            if (isWord("not")) {
                // "a not like b"
                size_t save = i_;
                // One token does not show whether "not" belongs to "like", so the lexer state is
                // saved before reading on. That state is just i_ and tok_, and restoring the two
                // undoes the step.
                Token saveTok = tok_;
                next();
                if (isWord("like")) {
                    next();
                    n = std::make_unique<Not>(std::make_unique<Binary>(Op::Like, std::move(n), additive()));
                    continue;
                }
                i_ = save;
                tok_ = saveTok;
                return n;
            }
            bool found = false;
            for (const auto& o : ops) {
                // Matches the whole operator text, so "<" does not match "<=" and the order of the
                // table does not matter.
                if (isOp(o.t)) {
                    next();
                    n = std::make_unique<Binary>(o.op, std::move(n), additive());
                    found = true;
                    break;
                }
            }
            if (!found) return n;
        }
    }
    // operand (op operand)*, grouped to the left
    std::unique_ptr<Node> leftAssoc(std::unique_ptr<Node> (Parser::*operand)(), const char* op1, Op o1,
                                    const char* op2, Op o2) {
        // Looping instead of recursing on the right keeps the grouping to the left: 10 - 4 - 3 is
        // (10 - 4) - 3 = 3.
        auto n = (this->*operand)();
        for (;;) {
            Op op;
            if (isOp(op1))
                op = o1;
            else if (isOp(op2))
                op = o2;
            else
                return n;
            next();
            n = std::make_unique<Binary>(op, std::move(n), (this->*operand)());
        }
    }
    std::unique_ptr<Node> additive() { return leftAssoc(&Parser::multiplicative, "+", Op::Add, "-", Op::Sub); }
    // Being the operand of additive(), it binds tighter: 2 + 3 * 4 is 14.
    std::unique_ptr<Node> multiplicative() { return leftAssoc(&Parser::power, "*", Op::Mul, "/", Op::Div); }
    // Recurses for the right side, so powers group to the right: 2 ^ 3 ^ 2 is 2 ^ 9 = 512. The
    // left side is a unary, so a sign binds first and -2 ^ 2 is (-2) ^ 2 = 4.
    std::unique_ptr<Node> power() {
        Depth guard(*this);
        auto n = unary();
        if (isOp("^")) {
            next();
            return std::make_unique<Binary>(Op::Pow, std::move(n), power());
        }
        return n;
    }
    std::unique_ptr<Node> unary() {
        Depth guard(*this);
        if (isOp("-")) {
            next();
            return std::make_unique<Neg>(unary());
        }
        if (isOp("+")) {
            next();
            // A plus sign is dropped and leaves no node in the tree.
            return unary();
        }
        return primary();
    }
    // Every column reference passes through here, so refs_ lists all columns the expression reads,
    // in order of appearance and with repeats.
    std::unique_ptr<Node> column(int index) {
        refs_.push_back(index);
        return std::make_unique<ColumnRef>(index);
    }
    std::unique_ptr<Node> primary() {
        switch (tok_.kind) {
            case Tok::Number: {
                std::string t = tok_.text;
                next();
                // At most 17 digits always fit a long long, so std::stoll cannot go out of range.
                // Longer numbers and those with a point become decimals.
                if (t.find('.') == std::string::npos && t.size() < 18)
                    return std::make_unique<Literal>(Value(std::stoll(t)));
                auto d = Decimal::parse(t);
                if (!d) fail("数字格式不正确");
                return std::make_unique<Literal>(Value(*d));
            }
            case Tok::String: {
                std::string t = tok_.text;
                next();
                return std::make_unique<Literal>(Value(std::move(t)));
            }
            case Tok::ColNum: {
                int n = std::atoi(tok_.text.c_str());
                // Checked before moving on, so the message points at the column number itself.
                // Numbers run from 1 to columnCount(): #3 is column index 2.
                if (n < 1 || n > sym_.columnCount()) fail("列号 #" + tok_.text + " 不存在");
                next();
                return column(n - 1);
            }
            case Tok::LParen: {
                next();
                auto n = orExpr();
                if (tok_.kind != Tok::RParen) fail("缺少右括号");
                next();
                return n;
            }
            case Tok::Ident: {
                // Copied because next() replaces tok_. The token that follows decides the meaning:
                // with "(" the name is a function, otherwise a constant or a column, so a column
                // may share a function's name. true, false and null come before columns.
                std::string name = tok_.text;
                std::string lname = str::lower(name);
                next();
                if (tok_.kind == Tok::LParen) return call(lname);
                if (lname == "true") return std::make_unique<Literal>(Value(true));
                if (lname == "false") return std::make_unique<Literal>(Value(false));
                if (lname == "null") return std::make_unique<Literal>(Value::null());
                int idx = sym_.resolve(name);
                if (idx < 0) fail("未知的列 “" + name + "”");
                return column(idx);
            }
            default:
                break;
        }
        fail("此处应为值");
    }
    // Entered with tok_ on the opening parenthesis. After a comma another argument is required, so
    // "f(1,)" fails in primary().
    std::unique_ptr<Node> call(const std::string& lname) {
        next();  // (
        std::vector<std::unique_ptr<Node>> args;
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                args.push_back(orExpr());
                if (tok_.kind == Tok::Comma) {
                    next();
                    continue;
                }
                break;
            }
        }
        if (tok_.kind != Tok::RParen) fail("函数参数缺少右括号");
        next();
        // Not in the function table, because Call evaluates all its arguments, while if() must
        // evaluate only the chosen one.
        if (lname == "if") {
            if (args.size() != 3) fail("if 需要三个参数");
            auto n = std::make_unique<If>();
            n->c = std::move(args[0]);
            n->a = std::move(args[1]);
            n->b = std::move(args[2]);
            return n;
        }
        const FnDef* f = findFunction(lname);
        if (!f) fail("未知的函数 “" + lname + "”");
        // The functions in the table rely on this check when they index their arguments.
        if (static_cast<int>(args.size()) < f->minArgs || static_cast<int>(args.size()) > f->maxArgs)
            fail("函数 " + lname + " 的参数个数不正确");
        auto n = std::make_unique<Call>();
        n->fn = f->fn;
        n->args = std::move(args);
        return n;
    }

    std::string_view s_;
    const Symbols& sym_;
    std::vector<int>& refs_;
    // The first byte behind the current token, not its start; the start is in tok_.at.
    size_t i_ = 0;
    int depth_ = 0;
    Token tok_;
};

}  // namespace

// These members are defined here because destroying or replacing the tree needs the complete Node
// type, which exists only in this file.
Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// out is changed only after the whole text has parsed, so on failure it keeps its previous
// expression. error may be null. Only ParseError becomes a false result; other exceptions pass
// through.
bool Expression::parse(std::string_view text, const Symbols& symbols, Expression& out, std::string* error) {
    std::vector<int> refs;
    try {
        // Inside the try block because the constructor already reads the first token and can fail
        // on it.
        Parser p(text, symbols, refs);
        auto root = p.parseAll();
        out.root_ = std::move(root);
        out.text_ = std::string(text);
        out.refs_ = std::move(refs);
        return true;
    } catch (const ParseError& e) {
        if (error) *error = e.what();
        return false;
    }
}

Value Expression::evaluate(const Context& ctx) const {
    if (!root_) return Value::null();
    Value tmp;
    const Value& v = root_->eval(ctx, tmp);
    // A result in tmp is moved out. Otherwise v refers to a literal or a cell that belongs to
    // someone else, so it is copied.
    return &v == &tmp ? std::move(tmp) : v;
}

// Differs from evaluate() for an empty expression: it passes, so a filter without text keeps every
// row. A null result counts as not passed.
bool Expression::test(const Context& ctx) const {
    if (!root_) return true;
    Value tmp;
    return truthy(root_->eval(ctx, tmp));
}

// % matches any run of characters, including none, and _ exactly one character. Case matters, and
// the whole text must match. Empty text matches a pattern made only of % signs.
bool like(std::string_view text, std::string_view pat) {
    // Iterative wildcard match over UTF-8 characters, with backtracking to the last %.
    size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pat.size() && pat[p] == '%') {
            // starP is the pattern position after the last %, and starT is where the text taken by
            // that % ends. It begins by taking nothing.
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pat.size()) {
            size_t pl = gbk::utf8SeqLen(pat, p), tl = gbk::utf8SeqLen(text, t);
            // Both sides advance by whole characters, so _ takes a Chinese character of three
            // bytes as one.
            if (pat[p] == '_' || (pl == tl && text.substr(t, tl) == pat.substr(p, pl))) {
                p += pat[p] == '_' ? 1 : pl;
                t += tl;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        // On a mismatch the last % takes one more character and matching resumes behind it. For
        // "abcbd" and "%bd" the first b fails at c, the % grows to "abc", and "bd" then matches.
        p = starP;
        starT += gbk::utf8SeqLen(text, starT);
        t = starT;
    }
    while (p < pat.size() && pat[p] == '%') ++p;
    // The text is used up, so anything left in the pattern other than % signs means no match.
    return p == pat.size();
}

}  // namespace rt::dw::expr
