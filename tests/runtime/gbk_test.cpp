#include "runtime/gbk.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>
#include <vector>

namespace gbk = rt::gbk;

TEST(Gbk, RoundTrip) {
    for (const char* s : {"", "abc", "科技成果", "科技abc成果123", "（全角）、；“引号”", "鿿"}) {
        std::string err;
        auto g = gbk::tryToGbk(s, &err);
        if (std::string(s) == "鿿") {  // not in GBK
            EXPECT_FALSE(g.has_value());
            continue;
        }
        ASSERT_TRUE(g.has_value()) << s << ": " << err;
        EXPECT_EQ(g->size(), gbk::byteLength(s)) << s;
        EXPECT_EQ(gbk::fromGbk(*g), s);
    }
    EXPECT_EQ(gbk::toGbk("科"), "\xBF\xC6");
    EXPECT_EQ(gbk::fromGbk("\xBF\xC6\xBC\xBC"), "科技");
}

TEST(Gbk, ReadsGb18030FourByteForms) {
    // U+20AC as GB18030 two-byte A2E3, U+00E4 as four-byte 81 30 8A 31.
    EXPECT_EQ(gbk::fromGbk("\xA2\xE3"), "€");
    EXPECT_EQ(gbk::fromGbk("\x81\x30\x8A\x31"), "ä");
    // The euro sign as GBK writers store it reads back.
    EXPECT_EQ(gbk::fromGbk(gbk::toGbk("价格€100")), "价格€100");
}

TEST(Gbk, TextGbkLacksIsWrittenAsGb18030) {
    EXPECT_EQ(gbk::toGbkOrGb18030("科技"), std::optional<std::string>("\xBF\xC6\xBC\xBC"));
    EXPECT_EQ(gbk::toGbkOrGb18030("ä科"), std::optional<std::string>("\x81\x30\x8A\x31\xBF\xC6"));
    EXPECT_EQ(gbk::toGbkOrGb18030("ab\xFF"), std::nullopt);
}

// The export's test for characters outside GBK, over many texts one after another.
TEST(Gbk, FitsGbk) {
    const struct {
        const char* text;
        bool fits;
    } cases[] = {{"", true},     {"abc\t\x1b", true}, {"中文，标点", true},  {"𠀀", false},
                 {"中😀", false}, {"\xff", false},     {"后面还是中文", true}};
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : cases) EXPECT_EQ(rt::gbk::fitsGbk(c.text), c.fits) << c.text;
}

TEST(Gbk, CodePoints) {
    const std::string s = "a科😀\xFF";
    std::vector<char32_t> cps;
    for (std::size_t i = 0; i < s.size(); i += gbk::utf8SeqLen(s, i)) cps.push_back(gbk::codePointAt(s, i));
    EXPECT_EQ(cps, (std::vector<char32_t>{U'a', U'科', U'😀', 0xFFFD}));
}

TEST(Gbk, ErrorsNameTheByteOffset) {
    // A lone lead byte at offset 3 cannot be read.
    std::string bad = std::string("ab\xBF\xC6") + "\xFF";
    try {
        gbk::fromGbk(bad);
        FAIL() << "no error";
    } catch (const gbk::ConversionError& e) {
        EXPECT_EQ(e.offset(), 4u);
        EXPECT_NE(std::string(e.what()).find("4"), std::string::npos);
    }
    std::string err;
    EXPECT_FALSE(gbk::tryFromGbk(bad, &err).has_value());
    EXPECT_NE(err.find("字节偏移 4"), std::string::npos) << err;

    // A character GBK lacks, after "科a" (4 UTF-8 bytes).
    try {
        gbk::toGbk("科a😀");
        FAIL() << "no error";
    } catch (const gbk::ConversionError& e) {
        EXPECT_EQ(e.offset(), 4u);
        EXPECT_NE(std::string(e.what()).find("U+1F600"), std::string::npos) << e.what();
    }
    // Invalid UTF-8 on the way out.
    EXPECT_FALSE(gbk::tryToGbk("a\xC3").has_value());
}

TEST(Gbk, Utf8Validity) {
    struct Case {
        std::string text;
        bool valid;
    };
    for (auto& c : {Case{"科技abc", true}, Case{"", true}, Case{"\xBF\xC6", false}, Case{"\xC0\x80", false},
                    Case{"\xED\xA0\x80", false}, Case{"😀", true}, Case{"a\xE7\xA7", false}})
        EXPECT_EQ(gbk::isValidUtf8(c.text), c.valid) << c.text;
}

TEST(Gbk, ByteLength) {
    struct Case {
        const char* text;
        std::size_t bytes;
    };
    for (auto c : {Case{"", 0}, Case{"abc", 3}, Case{"科技abc", 7}, Case{"科技成果", 8}, Case{"１２", 4},
                   Case{"a、b", 4}, Case{"é", 2}, Case{"ä", 4}, Case{"😀", 4}})
        EXPECT_EQ(gbk::byteLength(c.text), c.bytes) << c.text;
}

TEST(Gbk, CutsNeverSplitACharacter) {
    struct Case {
        const char* text;
        std::size_t start, len;
        const char* mid;
    };
    for (auto c : {Case{"科技abc", 1, 2, "科"}, Case{"科技abc", 1, 3, "科"}, Case{"科技abc", 2, 4, "技a"},
                   Case{"科技abc", 3, 100, "技abc"}, Case{"a科技", 2, 2, "科"}, Case{"a科技", 3, 2, ""},
                   Case{"a科技", 3, 3, "技"}, Case{"abc", 4, 1, ""}})
        EXPECT_EQ(gbk::midBytes(c.text, c.start, c.len), c.mid) << c.text << " " << c.start << "," << c.len;
    EXPECT_EQ(gbk::leftBytes("科技", 3), "科");
    EXPECT_EQ(gbk::rightBytes("科技", 3), "技");
    EXPECT_EQ(gbk::rightBytes("ab科", 3), "b科");
    EXPECT_EQ(gbk::utf8OffsetAt("a科技", 1), 1u);
    EXPECT_EQ(gbk::utf8OffsetAt("a科技", 2), 4u);  // inside 科: the next character
    EXPECT_EQ(gbk::gbkOffsetOf("a科技", 4), 3u);
}

namespace {

// What the system's converter makes of the text; nullopt when it refuses it.
std::optional<std::string> iconvText(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 8, '\0');
    char* ip = const_cast<char*>(in.data());
    char* op = out.data();
    std::size_t il = in.size(), ol = out.size();
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(out.size() - ol);
    return out;
}

std::string utf8Of(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

}  // namespace

// Every character of the plane converts as the system's converter converts it, to GBK and back
// from every two-byte code; a cut counted in GBK bytes converts as the cut text does.
TEST(Gbk, EveryCharacterConvertsAsTheConverterDoes) {
    std::string all;
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string u = utf8Of(cp);
        const auto want = iconvText("GBK", "UTF-8", u);
        const auto got = gbk::tryToGbk(u);
        ASSERT_EQ(got.has_value(), want.has_value()) << std::hex << static_cast<unsigned>(cp);
        if (want) ASSERT_EQ(*got, *want) << std::hex << static_cast<unsigned>(cp);
        ASSERT_EQ(gbk::fitsGbk(u), want.has_value()) << std::hex << static_cast<unsigned>(cp);
        // after bytes already written: added to them, or nothing added
        std::string appended = "\xC7\xB0";
        ASSERT_EQ(gbk::appendGbk(u, appended), want.has_value()) << std::hex << static_cast<unsigned>(cp);
        ASSERT_EQ(appended, "\xC7\xB0" + want.value_or("")) << std::hex << static_cast<unsigned>(cp);
        // two of it after a letter, cut inside the second: the one that fits, as GBK or GB18030
        const std::string text = "a" + u + u;
        ASSERT_EQ(gbk::leftBytesToGbk(text, 4),
                  gbk::toGbkOrGb18030(text.substr(0, gbk::leftBytesEnd(text, 4))))
            << std::hex << static_cast<unsigned>(cp);
        if (want && cp % 7 == 0) all += u + "x";
    }
    EXPECT_EQ(gbk::tryToGbk(all), iconvText("GBK", "UTF-8", all));
    // 0x80 alone, the euro sign of GBK writers, is tested above.
    for (unsigned lead = 0x81; lead <= 0xFF; ++lead)
        for (unsigned trail = 0x00; trail <= 0xFF; ++trail) {
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const auto want = iconvText("UTF-8", "GB18030", code);
            const auto got = gbk::tryFromGbk(code);
            ASSERT_EQ(got.has_value(), want.has_value()) << std::hex << lead << " " << trail;
            if (want) ASSERT_EQ(*got, *want) << std::hex << lead << " " << trail;
        }
}
