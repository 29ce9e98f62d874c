/*
 * Reads and changes single values in INI files. Each call works from the file afresh: the name is
 * resolved to a path, the bytes are decoded into a Document of UTF-8 lines, and the lines are
 * scanned for the section header and then the key. Reading goes through profileString, on which
 * profileInt builds, and every failure there ends in the caller's default. Writing edits one line
 * or inserts new ones, then joins and encodes the whole Document again, so comments and unknown
 * lines survive. Nothing is cached between calls.
 */
#include "runtime/ini.h"

#include <optional>
#include <string_view>
#include <vector>

#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"

namespace rt::ini {

namespace {

using str::equalsNoCase;

// The result is a view into the argument's own storage, so it must not outlive that text; a text
// of blanks alone gives an empty view.
std::string_view strip(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The defaults describe a file that does not exist yet: no lines, UTF-8 without a mark, "\n" line
// ends and one after the last line.
struct Document {
    std::vector<std::string> lines;  // UTF-8, without line ends
    std::string eol = "\n";
    bool gbk = false, bom = false, endsWithEol = true;
};

std::optional<Document> parse(const std::string& bytes, std::string* error) {
    Document doc;
    std::string_view b(bytes);
    // The mark goes first: left in, it would stand before a "[" on the first line and sectionOf
    // would not see the header.
    if (b.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.bom = true;
        b.remove_prefix(3);
    }
    std::string text;
    // Plain ASCII passes as UTF-8, so a file without any Chinese text is later saved as UTF-8 even
    // when the new value is Chinese.
    if (gbk::isValidUtf8(b)) {
        text = std::string(b);
    } else {
        auto t = gbk::tryFromGbk(b, error);
        if (!t) return std::nullopt;
        text = std::move(*t);
        doc.gbk = true;
    }
    // A single "\r\n" anywhere decides for the whole file, so mixed line ends become uniform at
    // the next write.
    if (text.find("\r\n") != std::string::npos) doc.eol = "\r\n";
    std::size_t start = 0;
    // "a\nb" gives two lines and clears endsWithEol; "a\n" gives one line and leaves it set, since
    // start then equals the size and no empty last line is added.
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        doc.lines.push_back(std::move(line));
        if (nl == std::string::npos) {
            doc.endsWithEol = false;
            break;
        }
        start = nl + 1;
    }
    return doc;
}

// The section name of a header line, or nullopt.
std::optional<std::string_view> sectionOf(std::string_view line) {
    std::string_view s = strip(line);
    if (s.size() < 2 || s.front() != '[') return std::nullopt;
    std::size_t close = s.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Text after the first "]" is ignored: "[ Main ] x" gives "Main".
    return strip(s.substr(1, close - 1));
}

// Key and value of a key line, or nullopt for blank lines, comments and other text.
std::optional<std::pair<std::string_view, std::string_view>> entryOf(std::string_view line) {
    std::string_view s = strip(line);
    if (s.empty() || s.front() == ';') return std::nullopt;
    std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    // Only the first "=" divides, so "a = b=c" gives "a" and "b=c". A header such as "[x=y]" would
    // pass as an entry too, which is why callers test sectionOf before this.
    return std::make_pair(strip(s.substr(0, eq)), strip(s.substr(eq + 1)));
}

// Index of the first header of section, or npos.
std::size_t findSection(const Document& doc, std::string_view section) {
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        auto s = sectionOf(doc.lines[i]);
        if (s && equalsNoCase(*s, section)) return i;
    }
    return std::string::npos;
}

// The profile's file as its look-up finds it in its own folder: a regular file of the
// person's own or root's, the exact name before a case variant; "" when there is none (then
// *refused says what stands there instead, if anything).
std::string findProfile(const std::string& file, std::string* refused) {
    return files::findOwnFileNoCase(files::folderOf(file), files::nameOf(file), refused);
}

std::optional<Document> load(const std::string& path, std::string* error) {
    std::string why;
    auto bytes = files::readOwnFile(path, &why);
    if (!bytes) {
        if (error) *error = why;
        return std::nullopt;
    }
    return parse(*bytes, error);
}

}  // namespace

std::string profileString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def) {
    if (!files::isAbsolute(file)) return def;
    const std::string path = findProfile(file, nullptr);
    if (path.empty()) return def;
    auto doc = load(path, nullptr);
    if (!doc) return def;
    std::size_t at = findSection(*doc, section);
    if (at == std::string::npos) return def;
    for (std::size_t i = at + 1; i < doc->lines.size(); ++i) {
        // The search ends at the next header, so a later section of the same name is never
        // consulted.
        if (sectionOf(doc->lines[i])) break;
        auto e = entryOf(doc->lines[i]);
        if (!e || !equalsNoCase(e->first, key)) continue;
        std::string_view v = e->second;
        // A value written in matching quotes is read without them.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        // The first matching key wins, and one with nothing after "=" gives an empty string rather
        // than def.
        return std::string(v);
    }
    return def;
}

long long profileInt(const std::string& file, const std::string& section, const std::string& key,
                     long long def) {
    // An empty default makes a missing key look like an empty value; both fail the digit test
    // below and give def.
    std::string v = profileString(file, section, key, "");
    std::size_t i = 0;
    bool neg = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
    if (i >= v.size() || v[i] < '0' || v[i] > '9') return def;
    long long n = 0;
    // Stops at the first character that is not a digit: "-12px" gives -12.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + (v[i] - '0');
    return neg ? -n : n;
}

bool setProfileString(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value, std::string* error) {
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    if (!files::isAbsolute(file)) return fail("路径“" + file + "”不是绝对路径");
    if (strip(section).empty() || strip(key).empty()) return fail("节名和键名不能为空");
    // A line break in the value would split the entry, and the rest would be read back as a line
    // of its own.
    if (value.find('\n') != std::string::npos || value.find('\r') != std::string::npos)
        return fail("配置值不能包含换行");
    // Written where it is read, or under the name given in the same folder when there is none.
    std::string refused;
    std::string path = findProfile(file, &refused);
    if (!refused.empty()) return fail("无法读取配置文件 " + refused);
    Document doc;
    if (!path.empty()) {
        std::string why;
        auto loaded = load(path, &why);
        if (!loaded) return fail("无法读取配置文件“" + path + "”" + (why.empty() ? "" : "：" + why));
        doc = std::move(*loaded);
    } else {
        path = file;
    }

    std::string entry = std::string(strip(key)) + "=" + value;
    std::size_t at = findSection(doc, section);
    if (at == std::string::npos) {
        // A blank line sets the new section off from the text before it, unless the file is empty
        // or already ends in one.
        if (!doc.lines.empty() && !strip(doc.lines.back()).empty()) doc.lines.push_back("");
        doc.lines.push_back("[" + std::string(strip(section)) + "]");
        doc.lines.push_back(entry);
    } else {
        // lastContent starts at the header and follows the last line that is not blank, so a new
        // key goes before the blank lines that end the section. With the header at 0, "a=1" at 1,
        // a blank at 2 and the next header at 3, it is inserted at 2.
        std::size_t end = at + 1, lastContent = at;
        bool replaced = false;
        for (; end < doc.lines.size() && !sectionOf(doc.lines[end]); ++end) {
            auto e = entryOf(doc.lines[end]);
            if (e && equalsNoCase(e->first, key)) {
                // The key keeps the file's spelling. e->first points into the line being replaced,
                // so the new string must be complete before it is assigned.
                doc.lines[end] = std::string(e->first) + "=" + value;
                replaced = true;
                break;
            }
            if (!strip(doc.lines[end]).empty()) lastContent = end;
        }
        if (!replaced)
            doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), entry);
    }

    std::string text;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        text += doc.lines[i];
        // The last line gets a line end only if the file had one there.
        if (i + 1 < doc.lines.size() || doc.endsWithEol) text += doc.eol;
    }
    std::string bytes;
    if (doc.gbk) {
        std::string why;
        // A character GBK lacks makes the call fail here, before anything is written, so the file
        // stays as it was.
        auto g = gbk::tryToGbk(text, &why);
        if (!g) return fail("配置文件“" + path + "”按 GBK 保存时出错：" + why);
        bytes = std::move(*g);
    } else {
        bytes = (doc.bom ? "\xEF\xBB\xBF" : "") + text;
    }
    return files::writeBytesAtomic(path, bytes, error);
}

}  // namespace rt::ini
