/*
 * Turns the bytes of a text file into UTF-8 and escapes single values so that a row keeps to one
 * line. Decoding goes from the strictest sign to the loosest: a NUL refuses the bytes, a
 * byte-order mark commits them to UTF-8, and GBK is the last resort. Writing and reading a field
 * share one set of special bytes through escaped, so a change to that set alters both directions
 * at once.
 */
#include "runtime/formats/member_text.h"

#include "runtime/gbk.h"

namespace rt::formats {

namespace {
constexpr char kLineFeed = '\x1e', kReturn = '\x1d', kTab = '\x1f';
constexpr std::string_view kBom = "\xef\xbb\xbf";
}  // namespace

std::optional<std::string> decodeMemberText(std::string_view bytes, std::string* error) {
    // No database keeps a NUL, and no text of ours holds one.
    if (bytes.find('\0') != std::string_view::npos) {
        if (error) *error = "含有空字符（NUL）";
        return std::nullopt;
    }
    if (bytes.substr(0, kBom.size()) == kBom) {
        std::string_view rest = bytes.substr(kBom.size());
        if (gbk::isValidUtf8(rest)) return std::string(rest);
        if (error) *error = "以 UTF-8 标记开头，但内容不是有效的 UTF-8 文本";
        return std::nullopt;
    }
    // Must come before the GBK attempt: bytes that are valid in both encodings are taken as UTF-8.
    // Pure ASCII goes on to the GBK reader.
    if (!gbk::isAscii(bytes) && gbk::isValidUtf8(bytes)) return std::string(bytes);
    std::string why;
    auto text = gbk::tryFromGbk(bytes, &why);
    if (!text && error) *error = "不是 GBK 文本：" + why;
    return text;
}

namespace {
constexpr char kEscape = '\x1b';
// The bytes written after the escape character.
bool escaped(char c) {
    return c == '\n' || c == '\r' || c == '\t' || c == kEscape || c == kReturn || c == kLineFeed || c == kTab;
}
}  // namespace

bool needsEncoding(std::string_view value) {
    for (char c : value)
        if (escaped(c)) return true;
    return false;
}

std::string encodeField(std::string_view value) {
    if (!needsEncoding(value)) return std::string(value);
    std::string out;
    out.reserve(value.size() + 8);
    for (char c : value) {
        if (!escaped(c)) {
            out += c;
        } else if (c == kEscape) {
            out += kEscape;
            out += kEscape;
        } else {
            out += kEscape;
            out += static_cast<char>(c + 0x40);
        }
    }
    return out;
}

std::string decodeField(std::string_view field) {
    // Only control characters are ever written in place of another.
    bool plain = true;
    for (char c : field)
        if (static_cast<unsigned char>(c) < 0x20) {
            plain = false;
            break;
        }
    if (plain) return std::string(field);
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == kEscape && i + 1 < field.size()) {
            const char n = field[i + 1];
            if (n == kEscape) {
                out += kEscape;
                ++i;
                continue;
            }
            // "J" (0x4A) less 0x40 is 0x0A, a line feed, and is accepted. "A" gives 0x01, which
            // escaped refuses, so the escape character is kept and the "A" follows as plain text
            // on the next turn.
            const char plain = static_cast<char>(n - 0x40);
            // "[" (0x5B) less 0x40 is the escape character itself; it is excluded because
            // encodeField writes that one doubled.
            if (escaped(plain) && plain != kEscape) {
                out += plain;
                ++i;
                continue;
            }
            out += c;
        } else if (c == kLineFeed) {
            out += '\n';
        } else if (c == kReturn) {
            out += '\r';
        } else if (c == kTab) {
            out += '\t';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace rt::formats
