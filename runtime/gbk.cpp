#include "runtime/gbk.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt::gbk {

namespace {

struct Iconv {
    iconv_t cd;
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv: 不支持的编码转换 ") + from + " -> " + to);
    }
    ~Iconv() { iconv_close(cd); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
};

std::string hexBytes(std::string_view s, std::size_t at, std::size_t n) {
    std::string out;
    for (std::size_t i = at; i < s.size() && i < at + n; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(s[i]));
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

// Converts the whole input; on failure returns the byte offset of the first bad input.
std::optional<std::size_t> convertWith(Iconv& ic, std::string_view in, std::string& out, bool euroAt80) {
    out.clear();
    char* inp = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    out.reserve(in.size() + in.size() / 2 + 16);
    // One scratch buffer per thread: cells are converted one by one.
    static thread_local std::string buf;
    const std::size_t want = std::min<std::size_t>(in.size() * 2 + 16, 1 << 16);
    if (buf.size() < want) buf.resize(want);
    while (inLeft > 0) {
        char* outp = buf.data();
        std::size_t outLeft = buf.size();
        std::size_t r = iconv(ic.cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf.data(), buf.size() - outLeft);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // GBK writers put the euro sign at 0x80, which GB18030 leaves undefined.
            if (euroAt80 && errno == EILSEQ && static_cast<unsigned char>(*inp) == 0x80) {
                out += "\xE2\x82\xAC";
                ++inp;
                --inLeft;
                continue;
            }
            iconv(ic.cd, nullptr, nullptr, nullptr, nullptr);
            return static_cast<std::size_t>(inp - in.data());
        }
    }
    char* outp = buf.data();
    std::size_t outLeft = buf.size();
    iconv(ic.cd, nullptr, nullptr, &outp, &outLeft);
    out.append(buf.data(), buf.size() - outLeft);
    return std::nullopt;
}

// One conversion state per direction and thread, opened once: texts are converted cell by cell.
Iconv& converter(const char* to, const char* from) {
    struct Known {
        const char *to, *from;
        std::unique_ptr<Iconv> ic;
    };
    static thread_local std::vector<Known> known;
    for (auto& k : known)
        if (std::strcmp(k.to, to) == 0 && std::strcmp(k.from, from) == 0) return *k.ic;
    known.push_back({to, from, std::make_unique<Iconv>(to, from)});
    return *known.back().ic;
}

std::optional<std::size_t> convert(const char* to, const char* from, std::string_view in, std::string& out,
                                   bool euroAt80 = false) {
    return convertWith(converter(to, from), in, out, euroAt80);
}

char32_t decodeAt(std::string_view s, std::size_t i, std::size_t len) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    switch (len) {
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        case 4:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
        default:
            return b(0);
    }
}

std::string toGbkMessage(std::string_view utf8, std::size_t at) {
    std::size_t len = utf8SeqLen(utf8, at);
    bool valid = len > 1 || static_cast<unsigned char>(utf8[at]) < 0x80;
    char buf[160];
    if (valid) {
        std::snprintf(buf, sizeof buf, "字节偏移 %zu 处的字符 \"%.*s\"（U+%04X）无法转换为 GBK", at,
                      static_cast<int>(len), utf8.data() + at,
                      static_cast<unsigned>(decodeAt(utf8, at, len)));
    } else {
        std::snprintf(buf, sizeof buf, "字节偏移 %zu 处不是有效的 UTF-8 文字（%s）", at,
                      hexBytes(utf8, at, 4).c_str());
    }
    return buf;
}

std::string fromGbkMessage(std::string_view bytes, std::size_t at) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "字节偏移 %zu 处不是有效的 GBK 文字（%s）", at,
                  hexBytes(bytes, at, 4).c_str());
    return buf;
}

// GB18030 widths of the Basic Multilingual Plane, one character at a time.
void widthsOneByOne(std::array<std::uint8_t, 0x10000>& table) {
    Iconv ic("GB18030", "UTF-32LE");
    for (std::uint32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp < 0x80 || (cp >= 0xD800 && cp <= 0xDFFF)) {
            table[cp] = 1;
            continue;
        }
        unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8), 0, 0};
        char out[16];
        char* inp = reinterpret_cast<char*>(in);
        char* outp = out;
        std::size_t inLeft = 4, outLeft = sizeof out;
        std::size_t r = iconv(ic.cd, &inp, &inLeft, &outp, &outLeft);
        std::size_t n = sizeof out - outLeft;
        table[cp] = r == static_cast<std::size_t>(-1) || n == 0 ? 2 : static_cast<std::uint8_t>(n);
        iconv(ic.cd, nullptr, nullptr, nullptr, nullptr);
    }
}

// The same from one conversion of the whole plane, each character's bytes told by its first two
// (GB18030: a byte below 0x80 alone, a second byte 0x30..0x39 for four, else two); false when
// the conversion does not go through whole.
bool widthsAtOnce(std::array<std::uint8_t, 0x10000>& table) {
    std::string in;
    in.reserve(4 * 0x10000);
    for (std::uint32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const char c[4] = {static_cast<char>(cp & 0xff), static_cast<char>(cp >> 8), 0, 0};
        in.append(c, 4);
    }
    std::string out(4 * 0x10000, '\0');
    std::vector<bool> refused(0x10000);  // characters GB18030 does not take count 2
    Iconv ic("GB18030", "UTF-32LE");
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(ic.cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno != EILSEQ || inLeft < 4) return false;
        const auto* c = reinterpret_cast<const unsigned char*>(inp);
        refused[static_cast<std::size_t>(c[0] | c[1] << 8)] = true;
        inp += 4;
        inLeft -= 4;
        iconv(ic.cd, nullptr, nullptr, nullptr, nullptr);
    }
    const std::size_t produced = out.size() - outLeft;
    std::size_t at = 0;
    for (std::uint32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp < 0x80 || (cp >= 0xD800 && cp <= 0xDFFF)) {
            table[cp] = 1;
            continue;
        }
        if (refused[cp]) {
            table[cp] = 2;
            continue;
        }
        if (at >= produced) return false;
        const auto b0 = static_cast<unsigned char>(out[at]);
        std::size_t n = 1;
        if (b0 >= 0x81 && b0 <= 0xFE) {
            if (at + 1 >= produced) return false;
            const auto b1 = static_cast<unsigned char>(out[at + 1]);
            n = b1 >= 0x30 && b1 <= 0x39 ? 4 : 2;
        }
        table[cp] = static_cast<std::uint8_t>(n);
        at += n;
    }
    return at == produced;
}

// GB18030 widths of the Basic Multilingual Plane, built once.
const std::array<std::uint8_t, 0x10000>& bmpWidths() {
    static const std::array<std::uint8_t, 0x10000> table = [] {
        std::array<std::uint8_t, 0x10000> t{};
        if (!widthsAtOnce(t)) widthsOneByOne(t);
        return t;
    }();
    return table;
}

// Each two-byte code (lead 0x81..0xFE, trail 0x40..0xFE) read by one conversion from
// `encoding`: `each(code, character)` for every code that reads as a character of the Basic
// Multilingual Plane above ASCII; false when the conversion fails otherwise than on a code it
// does not read alone.
bool readEachTwoByteCode(const char* encoding,
                         const std::function<void(std::uint16_t code, std::uint32_t cp)>& each) {
    std::string in;
    std::vector<std::uint16_t> codes;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            in += static_cast<char>(lead);
            in += static_cast<char>(trail);
            codes.push_back(static_cast<std::uint16_t>(lead << 8 | trail));
        }
    std::string out(2 * in.size() + 16, '\0');
    Iconv ic("UTF-32LE", encoding);
    std::size_t next = 0;  // the code whose character comes next
    char* inp = in.data();
    std::size_t inLeft = in.size();
    while (inLeft > 0) {
        char* outp = out.data();
        std::size_t outLeft = out.size();
        const char* from = inp;
        const std::size_t r = iconv(ic.cd, &inp, &inLeft, &outp, &outLeft);
        const std::size_t got = (out.size() - outLeft) / 4;
        if (static_cast<std::size_t>(inp - from) != 2 * got) return false;
        for (std::size_t k = 0; k < got; ++k, ++next) {
            std::uint32_t cp = 0;
            std::memcpy(&cp, out.data() + 4 * k, 4);
            if (cp >= 0x80 && cp < 0x10000 && !(cp >= 0xD800 && cp <= 0xDFFF)) each(codes[next], cp);
        }
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno != EILSEQ || inLeft < 2) return false;
        inp += 2;  // a code the encoding leaves empty or does not read alone
        inLeft -= 2;
        ++next;
        iconv(ic.cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// The GBK bytes of each character of the Basic Multilingual Plane that GBK gives two bytes; 0 for
// the others. Bit 16 is set where GB18030 gives the character the same two-byte width, so that a
// cut counted in its widths cuts the GBK bytes alike. Found from the characters the two-byte
// codes read as in GBK, each read by one code only and written back to it by the conversion (one
// conversion each way: the conversion is slow on characters it refuses). Texts of such characters
// convert by table as the conversion converts them, one by one.
constexpr std::uint32_t kSameWidth = 1u << 16;

const std::vector<std::uint32_t>& gbkCodes() {
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> t(0x10000, 0);
        const std::vector<std::uint32_t> none(0x10000, 0);
        std::vector<std::uint8_t> readers(0x10000, 0);  // codes reading as the character, up to 2
        if (!readEachTwoByteCode("GBK", [&](std::uint16_t code, std::uint32_t cp) {
                if (readers[cp] < 2) ++readers[cp];
                t[cp] = code;
            }))
            return none;
        // Written back, each character must give its code.
        std::string chars, want;
        for (std::uint32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (readers[cp] != 1) {
                t[cp] = 0;
                continue;
            }
            const char c[4] = {static_cast<char>(cp & 0xff), static_cast<char>(cp >> 8), 0, 0};
            chars.append(c, 4);
            want += static_cast<char>(t[cp] >> 8);
            want += static_cast<char>(t[cp] & 0xff);
        }
        std::string out(want.size() + 16, '\0');
        Iconv ic("GBK", "UTF-32LE");
        char* inp = chars.data();
        char* outp = out.data();
        std::size_t inLeft = chars.size(), outLeft = out.size();
        if (iconv(ic.cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return none;
        out.resize(out.size() - outLeft);
        if (out != want) return none;
        for (std::uint32_t cp = 0x80; cp < 0x10000; ++cp)
            if (t[cp] != 0 && charWidth(cp) == 2) t[cp] |= kSameWidth;
        return t;
    }();
    return table;
}

// The character of each two-byte GBK code (lead 0x81..0xFE, trail 0x40..0xFE) as GB18030 reads
// it, by one conversion of all of them; 0 where it reads none.
const std::vector<std::uint16_t>& gbkChars() {
    static const std::vector<std::uint16_t> table = [] {
        std::vector<std::uint16_t> t(0x10000, 0);
        if (!readEachTwoByteCode("GB18030", [&](std::uint16_t code, std::uint32_t cp) {
                t[code] = static_cast<std::uint16_t>(cp);
            }))
            return std::vector<std::uint16_t>(0x10000, 0);
        return t;
    }();
    return table;
}

// True when the eight bytes at p are ASCII.
inline bool asciiWord(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

// UTF-8 to GBK by table, the first `limit` bytes of it counted as leftBytesEnd counts them; false
// (out unspecified) when a character is not in the table, is not valid UTF-8, or its widths
// disagree, so that the conversion decides.
// The bytes go after what `out` holds already.
bool toGbkByTable(std::string_view utf8, std::string& out, std::size_t limit = SIZE_MAX) {
    const auto& codes = gbkCodes();
    const std::size_t at = out.size();
    out.resize(at + utf8.size());  // no character takes more bytes in GBK than in UTF-8
    char* o = out.data() + at;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t pos = 0, i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (i + 8 <= n && pos + 8 <= limit && asciiWord(s + i)) {
                std::memcpy(o, s + i, 8);
                o += 8;
                pos += 8;
                i += 8;
                continue;
            }
            if (pos + 1 > limit) break;
            *o++ = static_cast<char>(c);
            ++pos;
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t len;
        if ((c & 0xF0) == 0xE0 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            cp = (static_cast<char32_t>(c & 0x0F) << 12) | (static_cast<char32_t>(s[i + 1] & 0x3F) << 6) |
                 (s[i + 2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
            len = 3;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            cp = (static_cast<char32_t>(c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            if (cp < 0x80) return false;
            len = 2;
        } else {
            return false;
        }
        const std::uint32_t code = codes[cp];
        if (code == 0 || (limit != SIZE_MAX && !(code & kSameWidth))) return false;
        if (pos + 2 > limit) break;
        *o++ = static_cast<char>(code >> 8 & 0xFF);
        *o++ = static_cast<char>(code & 0xFF);
        pos += 2;
        i += len;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return true;
}

// True when every character is ASCII or in the table; false when the conversion must decide.
bool fitsByTable(std::string_view utf8) {
    const auto& codes = gbkCodes();
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (i + 8 <= n && asciiWord(s + i))
                i += 8;
            else
                ++i;
            continue;
        }
        char32_t cp;
        if ((c & 0xF0) == 0xE0 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            cp = (static_cast<char32_t>(c & 0x0F) << 12) | (static_cast<char32_t>(s[i + 1] & 0x3F) << 6) |
                 (s[i + 2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
            i += 3;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            cp = (static_cast<char32_t>(c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            if (cp < 0x80) return false;
            i += 2;
        } else {
            return false;
        }
        if (codes[cp] == 0) return false;
    }
    return true;
}

// GBK to UTF-8 by table; false when a byte is neither ASCII nor part of a two-byte code in the
// table, so that the conversion decides.
bool fromGbkByTable(std::string_view bytes, std::string& out) {
    const auto& chars = gbkChars();
    out.resize(bytes.size() + bytes.size() / 2);  // two bytes give at most three
    char* o = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (i + 8 <= n && asciiWord(s + i)) {
                std::memcpy(o, s + i, 8);
                o += 8;
                i += 8;
                continue;
            }
            *o++ = static_cast<char>(c);
            ++i;
            continue;
        }
        if (i + 1 >= n) return false;
        const std::uint16_t cp = chars[static_cast<std::size_t>(c << 8 | s[i + 1])];
        if (cp == 0) return false;
        if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | cp >> 6);
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xE0 | cp >> 12);
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
        i += 2;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return true;
}

}  // namespace

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::optional<std::string> tryToGb18030(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    if (!isValidUtf8(utf8)) return std::nullopt;
    std::string out;
    if (convert("GB18030", "UTF-8", utf8, out)) return std::nullopt;
    return out;
}

std::optional<std::string> toGbkOrGb18030(std::string_view utf8) {
    if (auto g = tryToGbk(utf8)) return g;
    return tryToGb18030(utf8);
}

std::optional<std::string> tryToGbk(std::string_view utf8, std::string* error) {
    std::string out;
    if (isAscii(utf8)) return std::string(utf8);
    if (toGbkByTable(utf8, out)) return out;
    auto bad = convert("GBK", "UTF-8", utf8, out);
    if (bad) {
        if (error) *error = toGbkMessage(utf8, *bad);
        return std::nullopt;
    }
    return out;
}

bool appendGbk(std::string_view utf8, std::string& out) {
    const std::size_t at = out.size();
    if (toGbkByTable(utf8, out)) return true;
    out.resize(at);
    auto piece = tryToGbk(utf8);
    if (!piece) return false;
    out += *piece;
    return true;
}

std::optional<std::string> tryFromGbk(std::string_view bytes, std::string* error) {
    std::string out;
    if (isAscii(bytes)) return std::string(bytes);
    if (fromGbkByTable(bytes, out)) return out;
    auto bad = convert("UTF-8", "GB18030", bytes, out, true);
    if (bad) {
        if (error) *error = fromGbkMessage(bytes, *bad);
        return std::nullopt;
    }
    return out;
}

bool fitsGbk(std::string_view utf8) {
    if (fitsByTable(utf8)) return true;
    std::string out;
    return !convert("GBK", "UTF-8", utf8, out);
}

struct Reader::Impl {
    Iconv ic{"UTF-8", "GB18030"};
};

Reader::Reader() : impl_(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

std::optional<std::string> Reader::fromGbk(std::string_view bytes, std::string* error) {
    if (isAscii(bytes)) return std::string(bytes);
    std::string out;
    if (fromGbkByTable(bytes, out)) return out;
    if (auto bad = convertWith(impl_->ic, bytes, out, true)) {
        if (error) *error = fromGbkMessage(bytes, *bad);
        return std::nullopt;
    }
    return out;
}

std::string toGbk(std::string_view utf8) {
    std::string out;
    if (isAscii(utf8)) return std::string(utf8);
    if (toGbkByTable(utf8, out)) return out;
    auto bad = convert("GBK", "UTF-8", utf8, out);
    if (bad) throw ConversionError(toGbkMessage(utf8, *bad), *bad);
    return out;
}

std::string fromGbk(std::string_view bytes) {
    std::string out;
    if (isAscii(bytes)) return std::string(bytes);
    if (fromGbkByTable(bytes, out)) return out;
    auto bad = convert("UTF-8", "GB18030", bytes, out, true);
    if (bad) throw ConversionError(fromGbkMessage(bytes, *bad), *bad);
    return out;
}

std::size_t utf8SeqLen(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 1;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    char32_t cp = decodeAt(s, i, len);
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 1;
    return len;
}

char32_t codePointAt(std::string_view s, std::size_t i) {
    std::size_t len = utf8SeqLen(s, i);
    if (len == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return 0xFFFD;
    return decodeAt(s, i, len);
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = utf8SeqLen(text, i);
        if (len == 1 && static_cast<unsigned char>(text[i]) >= 0x80) return false;
        i += len;
    }
    return true;
}

const std::uint8_t* bmpWidthTable() { return bmpWidths().data(); }

int charWidth(char32_t cp) {
    if (cp < 0x80) return 1;
    if (cp >= 0x10000) return 4;
    return bmpWidths()[cp];
}

namespace {
// Width of the character at i (its UTF-8 length in *len); an invalid byte counts 1.
int widthAt(std::string_view s, std::size_t i, std::size_t* len) {
    std::size_t n = utf8SeqLen(s, i);
    *len = n;
    if (n == 1) return 1;
    return charWidth(decodeAt(s, i, n));
}
}  // namespace

namespace {
// The width and UTF-8 length of a three-byte character at text[i] read straight from the table;
// false for anything else, which widthAt reads.
inline bool threeByteWidth(std::string_view s, std::size_t i, const std::array<std::uint8_t, 0x10000>& widths,
                           int& w) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xF0) != 0xE0 || i + 2 >= s.size()) return false;
    const auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
    const char32_t cp =
        (static_cast<char32_t>(c & 0x0F) << 12) | (static_cast<char32_t>(b1 & 0x3F) << 6) | (b2 & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    w = widths[cp];
    return true;
}
}  // namespace

std::size_t byteLength(std::string_view utf8) {
    const auto& widths = bmpWidths();
    std::size_t total = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {  // ASCII: one byte each
            ++total;
            ++i;
            continue;
        }
        int w;
        if (threeByteWidth(utf8, i, widths, w)) {
            total += static_cast<std::size_t>(w);
            i += 3;
            continue;
        }
        std::size_t len;
        total += widthAt(utf8, i, &len);
        i += len;
    }
    return total;
}

std::string midBytes(std::string_view utf8, std::size_t start, std::size_t len) {
    if (start < 1) start = 1;
    std::size_t first = start - 1;  // 0-based GBK position of the window
    std::size_t end = len == std::string_view::npos || len > SIZE_MAX - first ? SIZE_MAX : first + len;
    std::string out;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < utf8.size() && pos < end;) {
        std::size_t n;
        int w = widthAt(utf8, i, &n);
        if (pos >= first && pos + w <= end) out.append(utf8.substr(i, n));
        pos += w;
        i += n;
    }
    return out;
}

std::optional<std::string> leftBytesToGbk(std::string_view utf8, std::size_t n) {
    std::string out;
    if (toGbkByTable(utf8, out, n)) return out;
    return toGbkOrGb18030(utf8.substr(0, leftBytesEnd(utf8, n)));
}

std::string leftBytes(std::string_view utf8, std::size_t n) {
    return std::string(utf8.substr(0, leftBytesEnd(utf8, n)));
}

std::size_t leftBytesEnd(std::string_view utf8, std::size_t n) {
    const auto& widths = bmpWidths();
    std::size_t pos = 0, i = 0;
    while (i < utf8.size()) {
        std::size_t len = 1;
        int w = 1;
        if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
            if (threeByteWidth(utf8, i, widths, w))
                len = 3;
            else
                w = widthAt(utf8, i, &len);
        }
        if (pos + static_cast<std::size_t>(w) > n) break;
        pos += static_cast<std::size_t>(w);
        i += len;
    }
    return i;
}

std::string rightBytes(std::string_view utf8, std::size_t n) {
    std::size_t total = byteLength(utf8);
    if (n >= total) return std::string(utf8);
    return midBytes(utf8, total - n + 1);
}

std::size_t utf8OffsetAt(std::string_view utf8, std::size_t target) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        if (pos >= target) return i;
        std::size_t n;
        pos += widthAt(utf8, i, &n);
        i += n;
    }
    return utf8.size();
}

std::size_t gbkOffsetOf(std::string_view utf8, std::size_t off) {
    return byteLength(utf8.substr(0, std::min(off, utf8.size())));
}

}  // namespace rt::gbk
