/*
 * Reduces C++ text to its code with a small state machine that reads one character at a time and
 * looks one ahead. Comments vanish, while literals keep their quotes but lose what is between
 * them, so a search for a word finds only real uses. Newlines inside comments and raw strings are
 * copied to keep line positions.
 */
#include "tests/support/source_scan.h"

#include <cctype>

namespace vorn::test {

std::string codeOnly(const std::string& src) {
    std::string out;
    out.reserve(src.size());
    enum { Code, Line, Block, Str, Chr, Raw } state = Code;
    std::string rawEnd;
    for (std::size_t i = 0; i < src.size(); ++i) {
        const char c = src[i], next = i + 1 < src.size() ? src[i + 1] : '\0';
        switch (state) {
            case Code:
                if (c == '/' && next == '/') {
                    state = Line;
                    ++i;
                } else if (c == '/' && next == '*') {
                    state = Block;
                    ++i;
                } else if (c == 'R' && next == '"' &&
                           (i == 0 || !std::isalnum(static_cast<unsigned char>(src[i - 1])))) {
                    // For R"x(a)x" the delimiter is x, so rawEnd becomes )x" and only that ends
                    // the literal; a plain quote inside does not. The output receives an empty
                    // pair of quotes.
                    const std::size_t open = src.find('(', i + 2);
                    if (open == std::string::npos) break;
                    rawEnd = ")" + src.substr(i + 2, open - i - 2) + "\"";
                    out += "\"\"";
                    state = Raw;
                    i = open;
                } else if (c == '"') {
                    out += c;
                    // After a hexadecimal digit the quote is a digit separator, as in 1'000, and
                    // opens no character literal.
                    state = Str;
                } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1])))) {
                    out += c;
                    state = Chr;
                } else {
                    out += c;
                }
                break;
            case Line:
                if (c == '\n') {
                    out += c;
                    state = Code;
                }
                break;
            case Block:
                if (c == '\n') out += c;
                if (c == '*' && next == '/') {
                    state = Code;
                    ++i;
                }
                break;
            case Str:
            case Chr:
                // Skips the escaped character too, so \" does not end the string.
                if (c == '\\') {
                    ++i;
                } else if (c == (state == Str ? '"' : '\'') || c == '\n') {
                    out += c;
                    state = Code;
                }
                break;
            case Raw:
                if (c == '\n') out += c;
                if (src.compare(i, rawEnd.size(), rawEnd) == 0) {
                    // Stops on the closing quote; the loop's own step moves past it.
                    i += rawEnd.size() - 1;
                    state = Code;
                }
                break;
        }
    }
    return out;
}

}  // namespace vorn::test
