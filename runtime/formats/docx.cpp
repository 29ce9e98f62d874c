/*
 * Reads a Word package into memory, edits the ranges of its bookmarks and writes the package out
 * again. load() unpacks the zip into a list of parts and parses the main one into a pugixml tree;
 * the bookmark methods work on that tree, while the stored bytes stay as they were read. saveAs()
 * serializes the tree into a copy of the parts, builds a new zip in memory and only then opens the
 * target file. Ranges are walked in document order, and element names are compared with the
 * namespace prefix that load() found, so load() has to come first.
 */
#include "runtime/formats/docx.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>
#include <utility>

#include "runtime/app.h"
#include "runtime/files.h"

namespace rt::formats {

namespace {

// load() looks for the prefix bound to this namespace; the element names built by Impl::q() depend
// on it.
const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// saveAs() replaces this content type with the one below, so a filled template is declared as an
// ordinary document.
const char* kTemplateType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
const char* kDocumentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
// A Word template's parts are a few MB at most.
constexpr long long kMaxPart = 32LL << 20;
// Bounds the sum over all parts, so many parts that each stay under kMaxPart are still refused
// together.
constexpr long long kMaxTotal = 128LL << 20;
// Whitespace-only text has to survive parsing, or a run holding a single space would lose it. The
// declaration is kept as a node so that serialize() can write it back.
const unsigned kParse = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;

// Lets unique_ptr release the reader on every return path of load().
struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Raw output adds no indentation, which would become extra text nodes in the document. The
// no-declaration flag only stops pugixml from adding one of its own; a declaration parsed with
// kParse is a node and is still written.
std::string serialize(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// Leaves out what XML 1.0 cannot hold (control characters other than tab and line breaks).
std::string xmlSafe(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Comparing single bytes works on UTF-8, because every byte of a multi-byte character is
        // 0x80 or higher.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        // U+FFFE and U+FFFF (EF BF BE / EF BF BF).
        if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
            // Together with the loop's own step this passes over all three bytes of the character.
            i += 2;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

// The next node in document order after n, without entering n's children when skipChildren.
pugi::xml_node nextInOrder(pugi::xml_node n, bool skipChildren = false) {
    if (!skipChildren && n.first_child()) return n.first_child();
    // With no child to enter, climbs until some ancestor has a next sibling. Past the last node
    // the climb runs out of parents and the null node returned ends the callers' loops.
    while (n) {
        if (n.next_sibling()) return n.next_sibling();
        n = n.parent();
    }
    return {};
}

// A zip package as Word writes one: each part deflated, its sizes and CRC in the local header
// (no data descriptors, which some readers of documents refuse), names in UTF-8.
class ZipOut {
public:
    ZipOut() {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        // The zip time packs hours, minutes and two-second steps: 13:45:30 gives 13<<11 | 45<<5 |
        // 15 = 28079.
        time_ = static_cast<std::uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
        // tm_year counts from 1900 and the zip date from 1980, hence the 80; tm_mon counts from 0.
        // 5 March 2024 gives 44<<9 | 3<<5 | 5 = 22629.
        date_ = static_cast<std::uint16_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    }
    // Compresses the part completely before anything is appended, because the local header in
    // front of the data already states the packed size and the CRC. A failure therefore leaves
    // out_ and entries_ unchanged.
    bool add(const std::string& name, const std::string& bytes) {
        z_stream z{};
        // The negative window size asks zlib for a raw deflate stream without its own header and
        // trailer, which is what a zip entry holds.
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        // deflateBound() gives the worst-case size, so a single deflate() call with Z_FINISH can
        // take the whole input; the string is cut to the real length afterwards.
        std::string packed(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z.avail_in = static_cast<uInt>(bytes.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = static_cast<uInt>(packed.size());
        const int r = deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        if (r != Z_STREAM_END) return false;
        // The offset is the length of out_ at this moment, so the entry has to be built before
        // header() appends anything.
        Entry e{name,
                static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))),
                static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(bytes.size()),
                static_cast<std::uint32_t>(out_.size())};
        header(0x04034b50, e, false);
        out_ += name;
        out_ += packed;
        entries_.push_back(std::move(e));
        return true;
    }
    // The whole archive, the central directory written.
    std::string finish() {
        // The central directory begins where the last part ends. Its size is taken before the end
        // record is appended, so that record is not counted in it.
        const auto start = static_cast<std::uint32_t>(out_.size());
        for (const Entry& e : entries_) {
            header(0x02014b50, e, true);
            out_ += e.name;
        }
        const auto size = static_cast<std::uint32_t>(out_.size()) - start;
        u32(0x06054b50);
        u16(0);
        u16(0);
        // The entry count is written twice, once for this disk and once for the whole archive;
        // they are equal because the archive is not split.
        u16(static_cast<std::uint16_t>(entries_.size()));
        u16(static_cast<std::uint16_t>(entries_.size()));
        u32(size);
        u32(start);
        u16(0);
        // Moves the buffer out, so the object is spent after this call.
        return std::move(out_);
    }

private:
    // offset is the position of the part's local header in the archive, which the central
    // directory needs to point back to it.
    struct Entry {
        std::string name;
        std::uint32_t crc, packed, size, offset;
    };
    // Low byte first, as zip requires: 0x0800 is stored as 00 08.
    void u16(std::uint16_t v) {
        out_ += static_cast<char>(v & 0xFF);
        out_ += static_cast<char>(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    // Writes the fields shared by the local header and the central directory entry, in their fixed
    // order; the central form has one more field near the front and five at the end. The caller
    // must append the name directly after it, since only its length is written here.
    void header(std::uint32_t signature, const Entry& e, bool central) {
        u32(signature);
        if (central) u16(20);  // made by
        u16(20);               // needed to extract
        u16(0x0800);           // names in UTF-8
        u16(8);                // deflated
        u16(time_);
        u16(date_);
        u32(e.crc);
        u32(e.packed);
        u32(e.size);
        u16(static_cast<std::uint16_t>(e.name.size()));
        u16(0);  // extra
        if (!central) return;
        u16(0);  // comment
        u16(0);  // disk
        u16(0);  // internal attributes
        u32(0);  // external attributes
        u32(e.offset);
    }
    std::string out_;
    std::vector<Entry> entries_;
    std::uint16_t time_ = 0, date_ = 0;
};

}  // namespace

// The state behind a Docx. After load() the main part exists twice: as bytes in parts and as the
// tree in doc. Edits change only doc, so the bytes of that part are out of date until saveAs()
// replaces them in its copy.
struct Docx::Impl {
    std::vector<std::pair<std::string, std::string>> parts;  // name, bytes, in stored order
    std::string mainPart;
    pugi::xml_document doc;
    std::string w;  // the main namespace's prefix with its colon ("w:")

    // Gives the name as this document spells it: with w = "w:", q("p") is "w:p".
    std::string q(const char* local) const { return w + local; }

    // Returns the first part of that exact name, or null. The pointer goes into parts and holds
    // only until that vector changes.
    std::string* part(const std::string& name) {
        for (auto& [n, bytes] : parts)
            if (n == name) return &bytes;
        return nullptr;
    }

    // The comparison is exact, letter case included, and the first match in document order wins.
    pugi::xml_node findStart(const std::string& name) const {
        const std::string tag = q("bookmarkStart"), attr = q("name");
        for (pugi::xml_node n = doc.document_element(); n; n = nextInOrder(n))
            if (n.type() == pugi::node_element && tag == n.name() &&
                name == n.attribute(attr.c_str()).value())
                return n;
        return {};
    }

    // A bookmark's end carries no name, only the id of its start, so the pair is matched by id.
    // The search begins after the start, so a match always lies behind it in document order; null
    // when there is none.
    pugi::xml_node findEnd(pugi::xml_node start) const {
        const std::string tag = q("bookmarkEnd"), attr = q("id");
        const std::string id = start.attribute(attr.c_str()).value();
        for (pugi::xml_node n = nextInOrder(start); n; n = nextInOrder(n))
            if (n.type() == pugi::node_element && tag == n.name() && id == n.attribute(attr.c_str()).value())
                return n;
        return {};
    }

    // Compares the prefixed name, so a "p" element under another prefix is not mistaken for a Word
    // paragraph.
    bool is(pugi::xml_node n, const char* local) const {
        return n.type() == pugi::node_element && q(local) == n.name();
    }
    bool isMarker(pugi::xml_node n) const { return is(n, "bookmarkStart") || is(n, "bookmarkEnd"); }

    // Begins with n itself, so a paragraph is its own answer; otherwise the nearest enclosing one,
    // or null outside of paragraphs.
    pugi::xml_node paragraphOf(pugi::xml_node n) const {
        for (; n; n = n.parent())
            if (is(n, "p")) return n;
        return {};
    }

    // Text of the nodes strictly between a and b in document order.
    std::string textBetween(pugi::xml_node a, pugi::xml_node b) const {
        std::string out;
        pugi::xml_node para = paragraphOf(a);
        for (pugi::xml_node n = nextInOrder(a); n && n != b; n = nextInOrder(n)) {
            if (is(n, "p")) {
                // A line break goes before a paragraph only when another came earlier, counting
                // the one that holds a. Two paragraphs A and B read from the body give "A\nB",
                // with no break at the front.
                if (para) out += "\n";
                para = n;
            } else if (is(n, "t")) {
                // The walk goes on into the text node below, but that is no element and matches
                // none of the branches, so nothing is added twice.
                out += n.text().get();
            } else if (is(n, "br") || is(n, "cr")) {
                out += "\n";
            } else if (is(n, "tab")) {
                out += "\t";
            }
        }
        return out;
    }

    // The character format for new text at the bookmark: the range's first run, else the run
    // before the start, else the run after the end, else the paragraph mark's.
    pugi::xml_node formatFor(pugi::xml_node s, pugi::xml_node e) const {
        // The first run found decides, even when it has no rPr: the result is then null and the
        // later fallbacks are not tried.
        for (pugi::xml_node n = nextInOrder(s); n && n != e; n = nextInOrder(n))
            if (is(n, "r")) return n.child(q("rPr").c_str());
        // Goes backwards from the start, so the nearest preceding sibling run is taken.
        for (pugi::xml_node n = s.previous_sibling(); n; n = n.previous_sibling())
            if (is(n, "r")) return n.child(q("rPr").c_str());
        for (pugi::xml_node n = e.next_sibling(); n; n = n.next_sibling())
            if (is(n, "r")) return n.child(q("rPr").c_str());
        if (pugi::xml_node p = paragraphOf(s)) return p.child(q("pPr").c_str()).child(q("rPr").c_str());
        return {};
    }

    // Removes the siblings between a and b (both of one parent), keeping bookmark markers.
    void removeBetween(pugi::xml_node a, pugi::xml_node b) {
        // b must follow a among the siblings, otherwise everything up to the end of the parent
        // goes. The next sibling is fetched first, because a removed node can no longer be asked
        // for it.
        for (pugi::xml_node n = a.next_sibling(); n && n != b;) {
            pugi::xml_node next = n.next_sibling();
            if (!isMarker(n)) n.parent().remove_child(n);
            n = next;
        }
    }

    // One run before `before` holding the text in the format given.
    void insertRun(pugi::xml_node before, pugi::xml_node rPr, const std::string& text) {
        // The new run becomes a sibling of `before`, which therefore needs a parent. Empty text
        // still leaves a run with its format, and a later write to the same bookmark finds that
        // format through formatFor().
        pugi::xml_node r = before.parent().insert_child_before(q("r").c_str(), before);
        if (rPr) {
            // Copied in before any text, since the properties have to be the first child of a run.
            pugi::xml_node f = r.append_copy(rPr);
            f.set_name(q("rPr").c_str());
        }
        std::string piece;
        // Ends the text collected so far before a break or tab is added, which keeps the order:
        // "a\tb\r\nc" becomes text a, tab, text b, break, text c.
        auto flush = [&] {
            if (piece.empty()) return;
            pugi::xml_node t = r.append_child(q("t").c_str());
            // Without this attribute Word drops spaces at the beginning and end of the text.
            t.append_attribute("xml:space") = "preserve";
            t.text().set(piece.c_str());
            piece.clear();
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                flush();
                r.append_child(q("br").c_str());
                // Steps over the "\n" of a "\r\n" pair, so the pair gives one break and not two.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else if (c == '\t') {
                flush();
                r.append_child(q("tab").c_str());
            } else {
                piece += c;
            }
        }
        flush();
    }
};

// The special members are defined here because unique_ptr needs the complete Impl to destroy it. A
// moved-from Docx has no Impl until load() or an assignment gives it one.
Docx::Docx() : d_(std::make_unique<Impl>()) {}
Docx::~Docx() = default;
Docx::Docx(Docx&&) noexcept = default;
Docx& Docx::operator=(Docx&&) noexcept = default;

Result Docx::load(const std::string& path) {
    // Starting from a new Impl drops the parts, tree and prefix of an earlier load, even when this
    // one fails.
    d_ = std::make_unique<Impl>();
    // A template is read only when it is a file of the person's own, never through a link or
    // from a pipe.
    std::string why;
    const std::optional<std::string> bytes = files::readOwnFile(path, &why);
    if (!bytes) {
        // Asked only after a failed read, to tell a missing file from one that is refused for the
        // reason in `why`.
        bool missing = false;
        files::notOwnFile(path, &missing);
        return Result::failure(missing ? "找不到文件" + path + "。"
                                       : "文件" + path + " " + why + "，不能使用。");
    }
    std::unique_ptr<archive, ReadFree> a(archive_read_new());
    archive_read_support_format_zip_seekable(a.get());
    // libarchive reads straight from this buffer without copying it, so `bytes` must outlive the
    // reader; being declared earlier, it is destroyed later.
    if (archive_read_open_memory(a.get(), bytes->data(), bytes->size()) != ARCHIVE_OK)
        return Result::failure("文件" + path + "不是Word文档。");
    archive_entry* e = nullptr;
    long long total = 0;
    for (;;) {
        int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        // Mere warnings pass; only results worse than ARCHIVE_WARN end the load.
        if (r < ARCHIVE_WARN) return Result::failure("文件" + path + "不是Word文档。");
        if (archive_entry_filetype(e) != AE_IFREG) continue;
        const char* nm = archive_entry_pathname_utf8(e);
        if (!nm) nm = archive_entry_pathname(e);
        // No part is read past the limits: refused by its stated size first, then as it unpacks.
        const std::string part = nm ? nm : "";
        // The limits are shifted back to megabytes for the message: 32 << 20 bytes is shown as 32.
        auto tooLarge = [&](long long limit) {
            return Result::failure("文件" + path + "中的“" + part + "”解压后超过 " +
                                   std::to_string(limit >> 20) + " MB，不是能读取的Word文档。");
        };
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > kMaxPart) return tooLarge(kMaxPart);
        if (archive_entry_size_is_set(e) && total + archive_entry_size(e) > kMaxTotal)
            return tooLarge(kMaxTotal);
        std::string bytes;
        char buf[65536];
        for (;;) {
            la_ssize_t n = archive_read_data(a.get(), buf, sizeof buf);
            if (n < 0) return Result::failure("文件" + path + "已损坏。");
            if (n == 0) break;
            // Checked before the append, so the buffer does not grow past the limit even when the
            // entry states no size or a wrong one.
            if (static_cast<long long>(bytes.size()) + n > kMaxPart) return tooLarge(kMaxPart);
            if (total + static_cast<long long>(bytes.size()) + n > kMaxTotal) return tooLarge(kMaxTotal);
            bytes.append(buf, static_cast<std::size_t>(n));
        }
        total += static_cast<long long>(bytes.size());
        d_->parts.emplace_back(nm ? nm : "", std::move(bytes));
    }

    // The main part, as the package's relationships name it.
    d_->mainPart = "word/document.xml";
    // The usual location above stands unless a relationship names another; with several matching
    // relationships the last one counts.
    if (std::string* rels = d_->part("_rels/.rels")) {
        pugi::xml_document r;
        if (r.load_buffer(rels->data(), rels->size())) {
            for (pugi::xml_node rel : r.document_element().children()) {
                std::string type = rel.attribute("Type").value();
                // Only the ending of the type is compared; "/officeDocument" has 15 characters.
                if (type.size() >= 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0) {
                    std::string target = rel.attribute("Target").value();
                    // A target may be written from the package root, but the stored names have no
                    // leading slash: "/word/document.xml" has to become "word/document.xml" for
                    // part() to find it.
                    if (!target.empty() && target.front() == '/') target.erase(0, 1);
                    if (!target.empty()) d_->mainPart = target;
                }
            }
        }
    }
    std::string* main = d_->part(d_->mainPart);
    if (!main || !d_->doc.load_buffer(main->data(), main->size(), kParse))
        return Result::failure("文件" + path + "不是Word文档。");
    d_->w.clear();
    for (pugi::xml_attribute at : d_->doc.document_element().attributes()) {
        std::string n = at.name();
        // "xmlns:" has 6 characters, so an attribute "xmlns:w" with the right value gives "w:".
        // When no such attribute is found, "w:" is assumed below.
        if (n.rfind("xmlns:", 0) == 0 && std::string(at.value()) == kWordNs) d_->w = n.substr(6) + ":";
    }
    if (d_->w.empty()) d_->w = "w:";
    return Result::success();
}

// Lists the starts without looking for their ends, so a listed bookmark with no end still makes
// setBookmarkText() return false.
std::vector<std::string> Docx::bookmarks() const {
    std::vector<std::string> out;
    const std::string tag = d_->q("bookmarkStart"), attr = d_->q("name");
    for (pugi::xml_node n = d_->doc.document_element(); n; n = nextInOrder(n))
        if (n.type() == pugi::node_element && tag == n.name())
            out.emplace_back(n.attribute(attr.c_str()).value());
    return out;
}

bool Docx::hasBookmark(const std::string& name) const { return bool(d_->findStart(name)); }

std::string Docx::bookmarkText(const std::string& name) const {
    pugi::xml_node s = d_->findStart(name);
    pugi::xml_node e = s ? d_->findEnd(s) : pugi::xml_node();
    return e ? d_->textBetween(s, e) : std::string();
}

bool Docx::setBookmarkText(const std::string& name, const Value& text) {
    return setBookmarkText(name, text.isNull() ? std::string() : text.toString());
}

// Handles three shapes of range: both markers under one parent in or inside a paragraph, both
// around whole paragraphs, and markers in two sibling paragraphs. Anything else is refused, and
// each refusal comes before the first change, so false means the tree is as it was.
bool Docx::setBookmarkText(const std::string& name, const std::string& rawText) {
    Impl& d = *d_;
    pugi::xml_node s = d.findStart(name);
    if (!s) return false;
    pugi::xml_node e = d.findEnd(s);
    if (!e) return false;
    const std::string text = xmlSafe(rawText);
    // Copied before the range goes: the format may live in a run that is removed.
    pugi::xml_document keep;
    // The copy lives in a document of its own, out of reach of the removals below. With no format
    // found, rPr stays null and the run gets no properties.
    if (pugi::xml_node f = d.formatFor(s, e)) keep.append_copy(f);
    pugi::xml_node rPr = keep.first_child();

    if (s.parent() == e.parent()) {
        pugi::xml_node parent = s.parent();
        // Covers a parent inside a paragraph too, such as a hyperlink; a run can go there
        // directly, without a new paragraph.
        if (d.is(parent, "p") || d.paragraphOf(parent)) {
            d.removeBetween(s, e);
            d.insertRun(e, rPr, text);
            return true;
        }
        // A bookmark around whole paragraphs: one paragraph takes their place.
        pugi::xml_document pPr;
        // Has to happen before the removal. Only the first paragraph of the range is asked, so its
        // alignment and spacing carry over to the replacement, or none if it has no pPr.
        for (pugi::xml_node n = s.next_sibling(); n && n != e; n = n.next_sibling())
            if (d.is(n, "p")) {
                if (pugi::xml_node f = n.child(d.q("pPr").c_str())) pPr.append_copy(f);
                break;
            }
        d.removeBetween(s, e);
        // Inserted in front of the end marker, so the bookmark encloses the new paragraph and a
        // second write finds it.
        pugi::xml_node p = parent.insert_child_before(d.q("p").c_str(), e);
        if (pPr.first_child()) p.append_copy(pPr.first_child());
        // insertRun() needs a sibling to insert before, and a new paragraph may have none; the
        // temporary node is removed again once the run stands.
        pugi::xml_node end = p.append_child(pugi::node_pcdata);  // a place to insert before
        d.insertRun(end, rPr, text);
        p.remove_child(end);
        return true;
    }
    // Start and end in two paragraphs of one parent: the paragraphs are joined, as Word does.
    pugi::xml_node ps = d.paragraphOf(s), pe = d.paragraphOf(e);
    // Both markers have to be direct children of their paragraphs, and the paragraphs siblings;
    // otherwise the moves below would tear the structure apart.
    if (!ps || !pe || ps == pe || ps.parent() != pe.parent() || s.parent() != ps || e.parent() != pe)
        return false;
    bool before = false;
    for (pugi::xml_node n = ps.next_sibling(); n; n = n.next_sibling())
        if (n == pe) before = true;
    if (!before) return false;
    // Empties the first paragraph behind the start marker. With [ and ] as the markers, "A[x", "y"
    // and "z]B" given the text "new" end as the single paragraph "A[new]B".
    for (pugi::xml_node n = s.next_sibling(); n;) {
        pugi::xml_node next = n.next_sibling();
        if (!d.isMarker(n)) ps.remove_child(n);
        n = next;
    }
    for (pugi::xml_node n = ps.next_sibling(); n && n != pe;) {
        pugi::xml_node next = n.next_sibling();
        ps.parent().remove_child(n);
        n = next;
    }
    bool atEnd = false;
    // Moves the end marker and all that follows it into the first paragraph, along with markers
    // standing before it. Other content before the end marker belongs to the range and goes with
    // pe.
    for (pugi::xml_node n = pe.first_child(); n;) {
        pugi::xml_node next = n.next_sibling();
        if (n == e) atEnd = true;
        // The last paragraph's properties are left behind, so the joined paragraph keeps those of
        // the first.
        if (d.is(n, "pPr")) {
        } else if (atEnd || d.isMarker(n)) {
            ps.append_move(n);
        }
        n = next;
    }
    pe.parent().remove_child(pe);
    // The end marker now stands in the first paragraph, so inserting before it puts the text
    // inside the bookmark.
    d.insertRun(e, rPr, text);
    return true;
}

// The walk stops at the node following the body's whole subtree; when nothing follows, that is
// null and it runs to the end of the document.
std::string Docx::text() const {
    pugi::xml_node body = d_->doc.document_element().child(d_->q("body").c_str());
    return body ? d_->textBetween(body, nextInOrder(body, true)) : std::string();
}

Result Docx::saveAs(const std::string& path) const {
    if (d_->parts.empty()) return Result::failure("没有可保存的文档。");
    // Works on a copy, so the loaded document stays unchanged and can be edited and saved again.
    std::vector<std::pair<std::string, std::string>> parts = d_->parts;
    for (auto& [name, bytes] : parts) {
        if (name == d_->mainPart) bytes = serialize(d_->doc);
        if (name == "[Content_Types].xml") {
            pugi::xml_document ct;
            if (ct.load_buffer(bytes.data(), bytes.size(), kParse)) {
                bool changed = false;
                for (pugi::xml_node o : ct.document_element().children())
                    if (std::string(o.attribute("ContentType").value()) == kTemplateType) {
                        o.attribute("ContentType").set_value(kDocumentType);
                        changed = true;
                    }
                // Serialized again only after a change; otherwise the original bytes are passed on
                // untouched.
                if (changed) bytes = serialize(ct);
            }
        }
    }
    // The content types come first, as Word writes them.
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (parts[i].first == "[Content_Types].xml")
            std::rotate(parts.begin(), parts.begin() + i, parts.begin() + i + 1);

    // Compression is finished before the target is opened, so a failure there does not touch the
    // file.
    ZipOut zip;
    for (const auto& [name, bytes] : parts)
        if (!zip.add(name, bytes)) return Result::failure("不能写文件" + path + "：压缩失败。");
    files::AtomicFile file(path);
    if (!file.ok()) return Result::failure("不能写文件" + path + "：" + file.error());
    file.write(zip.finish());
    // Only commit() decides on success; until then an existing file at the path remains in place.
    if (!file.commit()) return Result::failure("不能写文件" + path + "：" + file.error());
    return Result::success();
}

std::string templatePath(const std::string& appFolder, const std::string& fileName) {
    if (!appFolder.empty()) {
        // One that is no file of the person's own is named, to be refused by load().
        std::string refused;
        std::string own = files::findOwnFileNoCase(appFolder, fileName, nullptr, &refused);
        if (!own.empty()) return own;
        if (!refused.empty()) return refused;
    }
    // The folder and the relative path are joined without a separator, so the data folder has to
    // end in one.
    std::string data = app().dataDir.empty() ? defaultDataDir() : app().dataDir;
    std::string shipped = data + "resources/templates/" + fileName;
    return files::fileExists(shipped) ? shipped : std::string();
}

}  // namespace rt::formats
