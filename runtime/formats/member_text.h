// The text files the system exchanges (package members, code tables, SaveAs Text): how their
// bytes become text, and how a value keeps its row on one line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rt::formats {

// The text of a member: UTF-8 when it starts with a byte-order mark (dropped) or is valid UTF-8
// holding multi-byte sequences; otherwise GBK, read as GB18030. nullopt with the reason in
// *error when the bytes are neither, or hold a NUL.
std::optional<std::string> decodeMemberText(std::string_view bytes, std::string* error = nullptr);

// A value written into a tab-separated row so that the row stays one line and every value
// comes back: the escape character 0x1B stands before a line feed, a carriage return, a tab,
// 0x1D, 0x1E and 0x1F (each written as itself + 0x40: "J", "M", "I", "]", "^", "_") and before
// itself (written twice). Every other byte is written as it is.
std::string encodeField(std::string_view value);
// The value a field of a row stands for (the inverse of encodeField). Fields of earlier files,
// whose line feeds, carriage returns and tabs were written as 0x1E, 0x1D and 0x1F, read back too.
std::string decodeField(std::string_view field);
// True when the value is written differently from itself.
bool needsEncoding(std::string_view value);

}  // namespace rt::formats
