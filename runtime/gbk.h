// GBK <-> UTF-8 at the file boundary, and byte counts as the GBK code page sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rt::gbk {

// Bytes that do not convert; offset is the byte offset in the input.
class ConversionError : public std::runtime_error {
public:
    ConversionError(const std::string& what, std::size_t offset)
        : std::runtime_error(what), offset_(offset) {}
    std::size_t offset() const { return offset_; }

private:
    std::size_t offset_;
};

// UTF-8 to GBK; throws ConversionError for invalid UTF-8 or a character GBK lacks.
std::string toGbk(std::string_view utf8);
// GBK (read as GB18030, its superset) to UTF-8; throws ConversionError for bad bytes.
std::string fromGbk(std::string_view bytes);

// Checked variants: nullopt on failure, with the message in *error when given.
std::optional<std::string> tryToGbk(std::string_view utf8, std::string* error = nullptr);
std::optional<std::string> tryFromGbk(std::string_view bytes, std::string* error = nullptr);
// The GBK bytes of the UTF-8 text appended to `out`; false, `out` as it was, when it has none.
bool appendGbk(std::string_view utf8, std::string& out);

// True when every character of the UTF-8 text has a GBK code (one conversion state per thread,
// for many short texts).
bool fitsGbk(std::string_view utf8);

// GBK texts converted one after another with one conversion state (a file read line by line).
class Reader {
public:
    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // As tryFromGbk.
    std::optional<std::string> fromGbk(std::string_view bytes, std::string* error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// For files other programs read: GBK, or when a character GBK lacks is present, all of the text
// as GB18030 (its superset) has it; nullopt for invalid UTF-8.
std::optional<std::string> toGbkOrGb18030(std::string_view utf8);

// UTF-8 to GB18030; nullopt for invalid UTF-8.
std::optional<std::string> tryToGb18030(std::string_view utf8);

bool isValidUtf8(std::string_view text);
bool isAscii(std::string_view s);

// GBK byte width of one code point: 1 for ASCII, 2 for a Chinese character, 4 for the
// characters GB18030 encodes in four bytes.
int charWidth(char32_t cp);
// charWidth of every code point below 0x10000, by code point: for loops that read a text
// character by character.
const std::uint8_t* bmpWidthTable();
// Length of the UTF-8 sequence starting at text[i] (1 for an invalid byte).
std::size_t utf8SeqLen(std::string_view text, std::size_t i);
// The code point of the sequence starting at text[i]; U+FFFD for an invalid byte.
char32_t codePointAt(std::string_view text, std::size_t i);

// Number of bytes the text takes in GBK (a Chinese character counts 2).
std::size_t byteLength(std::string_view utf8);

// Cuts counted in GBK bytes; a character the cut would split is left out.
// The first n bytes.
std::string leftBytes(std::string_view utf8, std::size_t n);
// Those first n bytes converted as toGbkOrGb18030 converts them.
std::optional<std::string> leftBytesToGbk(std::string_view utf8, std::size_t n);
// The UTF-8 length of those first n bytes.
std::size_t leftBytesEnd(std::string_view utf8, std::size_t n);
// The last n bytes.
std::string rightBytes(std::string_view utf8, std::size_t n);
// Bytes start..start+len-1 (start is 1-based); npos length means to the end.
std::string midBytes(std::string_view utf8, std::size_t start, std::size_t len = std::string_view::npos);
// The UTF-8 offset of the first character starting at or after GBK byte position pos (0-based);
// text.size() when none.
std::size_t utf8OffsetAt(std::string_view utf8, std::size_t pos);
// The GBK byte position (0-based) of the character starting at UTF-8 offset off.
std::size_t gbkOffsetOf(std::string_view utf8, std::size_t off);

}  // namespace rt::gbk
