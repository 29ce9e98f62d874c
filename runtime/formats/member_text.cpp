#include "runtime/formats/member_text.h"

#include "runtime/gbk.h"

namespace rt::formats {

namespace {
constexpr char kLineFeed = '\x1e', kReturn = '\x1d', kTab = '\x1f';
constexpr std::string_view kBom = "\xef\xbb\xbf";
}  // namespace

std::optional<std::string> decodeMemberText(std::string_view bytes, std::string* error) {
    if (bytes.substr(0, kBom.size()) == kBom) {
        std::string_view rest = bytes.substr(kBom.size());
        if (gbk::isValidUtf8(rest)) return std::string(rest);
        if (error) *error = "以 UTF-8 标记开头，但内容不是有效的 UTF-8 文本";
        return std::nullopt;
    }
    if (!gbk::isAscii(bytes) && gbk::isValidUtf8(bytes)) return std::string(bytes);
    std::string why;
    auto text = gbk::tryFromGbk(bytes, &why);
    if (!text && error) *error = "不是 GBK 文本：" + why;
    return text;
}

std::string encodeField(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == '\n')
            c = kLineFeed;
        else if (c == '\r')
            c = kReturn;
        else if (c == '\t')
            c = kTab;
    }
    return out;
}

std::string decodeField(std::string_view field) {
    std::string out(field);
    for (char& c : out) {
        if (c == kLineFeed)
            c = '\n';
        else if (c == kReturn)
            c = '\r';
        else if (c == kTab)
            c = '\t';
    }
    return out;
}

}  // namespace rt::formats
