#include "runtime/formats/docx.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "runtime/app.h"
#include "runtime/print/document.h"
#include "tests/runtime/formats/formats_fixture.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using fmtest::python;
using fmtest::readFile;
using fmtest::run;
using fmtest::TempFolder;
using rt::formats::Docx;

namespace {

const char* kTemplates[] = {"djbmby.docx", "djbmbrj.docx", "wcdwzs.docx", "wcrzs.docx"};

std::string shipped(const std::string& name) { return rt::defaultDataDir() + "resources/templates/" + name; }

// Each bookmark's text as python-docx's element tree holds it: the w:t texts between its start
// and its end in document order, w:br as "\n"; one "name<TAB>text" line each, "\n" as "\\n".
const char* kBookmarkReader = R"(import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
body = d.element.body
open_ = {}
texts = {}
names = {}
for el in body.iter():
    if el.tag == qn('w:bookmarkStart'):
        open_[el.get(qn('w:id'))] = el.get(qn('w:name'))
        texts[el.get(qn('w:name'))] = ''
    elif el.tag == qn('w:bookmarkEnd'):
        open_.pop(el.get(qn('w:id')), None)
    elif el.tag in (qn('w:t'), qn('w:br')):
        for n in open_.values():
            texts[n] += el.text or '' if el.tag == qn('w:t') else '\n'
for n, t in texts.items():
    print(n + '\t' + t.replace('\n', '\\n'))
)";

std::map<std::string, std::string> readBookmarks(const fs::path& file) {
    std::map<std::string, std::string> out;
    std::istringstream in(python(kBookmarkReader, file));
    for (std::string line; std::getline(in, line);) {
        auto tab = line.find('\t');
        if (tab == std::string::npos) {
            out["!"] += line + "\n";  // python's complaint
            continue;
        }
        std::string text = line.substr(tab + 1);
        for (auto at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
            text.replace(at, 2, "\n");
        out[line.substr(0, tab)] = text;
    }
    return out;
}

// A Chinese text for bookmark i: characters outside GBK (𠮷, 䶮 is GBK-less too), markup
// characters, and a line break in every third one.
std::string fill(std::size_t i) {
    std::string s = "第" + std::to_string(i) + "项科技成果𠮷䶮<&>\"'";
    if (i % 3 == 0) s += "\n第二行";
    return s;
}

// A package with the given main part, written by python's zipfile (an independent writer).
fs::path makeDocx(const fs::path& dir, const std::string& body,
                  const std::string& mainType = "document.main+xml") {
    fs::path xml = dir / "document.xml";
    std::ofstream(xml)
        << R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        << R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        << body << "</w:body></w:document>";
    fs::path out = dir / "in.docx";
    std::string script = R"(import sys, zipfile
ct = '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.)" +
                         mainType + R"("/></Types>'
rels = '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'
with zipfile.ZipFile(')" +
                         out.string() + R"(', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', ct)
    z.writestr('_rels/.rels', rels)
    z.writestr('word/document.xml', open(sys.argv[1], encoding='utf-8').read())
)";
    std::string said = python(script, xml);
    EXPECT_EQ(said, "");
    return out;
}

// A filled document laid out as a word processor would, generously: each paragraph's lines
// wrapped by character widths (a wide character an em, others half an em) at a CJK font's line
// height, a table row as tall as its tallest cell. Prints "page <room> <used>" in twips, and
// "cell <bookmark> <inner width> <size in half-points>" for each bookmark in a table cell.
const char* kLayoutReader = R"(import sys, zipfile, unicodedata
import xml.etree.ElementTree as ET
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
z = zipfile.ZipFile(sys.argv[1])
body = ET.fromstring(z.read('word/document.xml')).find(W + 'body')
default = 21
try:
    d = ET.fromstring(z.read('word/styles.xml')).find('.//%sdocDefaults//%ssz' % (W, W))
    default = int(d.get(W + 'val')) if d is not None else default
except KeyError:
    pass
LINE = 1.45  # a CJK font's line: ascent, descent and gap, in ems

def attr(el, path, name, dflt=0):
    e = el.find(path) if path else el
    return int(e.get(W + name)) if e is not None and e.get(W + name) is not None else dflt

def size(rpr):
    return attr(rpr, W + 'sz', 'val', default) if rpr is not None else default

def wide(c):
    return unicodedata.east_asian_width(c) in 'WF'

def para(p, width):
    ppr = p.find(W + 'pPr')
    sp = ppr.find(W + 'spacing') if ppr is not None else None
    before, after = (attr(sp, None, 'before'), attr(sp, None, 'after')) if sp is not None else (0, 0)
    line, rule = (attr(sp, None, 'line', 240), sp.get(W + 'lineRule', 'auto')) if sp is not None else (240, 'auto')
    first = attr(ppr, W + 'ind', 'firstLine') if ppr is not None else 0
    mark = size(ppr.find(W + 'rPr')) if ppr is not None else default
    lines, x, tallest, avail = [], 0, mark, width - first
    def end():
        nonlocal x, tallest, avail
        lines.append(tallest); x, tallest, avail = 0, mark, width
    for r in p.iter(W + 'r'):
        s = size(r.find(W + 'rPr'))
        for el in r:
            if el.tag == W + 'br':
                end()
            elif el.tag == W + 't':
                for c in el.text or '':
                    cw = s * 10 * (1 if wide(c) else 0.5)
                    if x + cw > avail and x > 0:
                        end()
                    x += cw
                    tallest = max(tallest, s)
    end()
    h = 0
    for s in lines:
        one = s * 10 * LINE
        h += line if rule == 'exact' else max(line, one) if rule == 'atLeast' else one * line / 240
    return before + h + after

def table(t):
    mar = t.find('%stblPr/%stblCellMar' % (W, W))
    pad = (attr(mar, W + 'left', 'w', 108) + attr(mar, W + 'right', 'w', 108)) if mar is not None else 216
    h = 0
    for tr in t.findall(W + 'tr'):
        row = attr(tr, '%strPr/%strHeight' % (W, W), 'val')
        for tc in tr.findall(W + 'tc'):
            inner = attr(tc, '%stcPr/%stcW' % (W, W), 'w') - pad
            row = max(row, sum(block(e, inner) for e in tc))
            for b in tc.iter(W + 'bookmarkStart'):
                print('cell', b.get(W + 'name'), inner, size(tc.find('.//%spPr/%srPr' % (W, W))))
        h += row
    return h

def block(e, width):
    return para(e, width) if e.tag == W + 'p' else table(e) if e.tag == W + 'tbl' else 0

sect = body.find(W + 'sectPr')
pg, mar = sect.find(W + 'pgSz'), sect.find(W + 'pgMar')
width = int(pg.get(W + 'w')) - int(mar.get(W + 'left')) - int(mar.get(W + 'right'))
used = sum(block(e, width) for e in body)
print('page', int(pg.get(W + 'h')) - int(mar.get(W + 'top')) - int(mar.get(W + 'bottom')), round(used))
)";

const char* kRun = R"(<w:r><w:rPr><w:b/></w:rPr><w:t>)";

class DocxTest : public ::testing::Test {
protected:
    TempFolder tmp;
};

// Every bookmark of every template, filled and read back by two independent readers.
TEST_F(DocxTest, EveryTemplateBookmarkReadsBackInPythonDocxAndDocx2txt) {
    if (!fmtest::havePython("docx")) GTEST_SKIP() << "python3-docx missing";
    for (const char* name : kTemplates) {
        SCOPED_TRACE(name);
        Docx d;
        ASSERT_TRUE(d.load(shipped(name))) << shipped(name);
        std::vector<std::string> marks = d.bookmarks();
        ASSERT_GE(marks.size(), 12u);
        for (std::size_t i = 0; i < marks.size(); ++i) ASSERT_TRUE(d.setBookmarkText(marks[i], fill(i)));
        fs::path out = tmp.path / (std::string("filled-") + name);
        ASSERT_TRUE(d.saveAs(out.string()));

        auto seen = readBookmarks(out);
        EXPECT_EQ(seen.count("!"), 0u) << seen["!"];
        for (std::size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(seen[marks[i]], fill(i)) << marks[i];

        if (fs::exists("/usr/bin/docx2txt")) {
            std::string text = run("docx2txt '" + out.string() + "' - 2>&1");
            for (std::size_t i = 0; i < marks.size(); i += 7) {
                std::string first = fill(i).substr(0, fill(i).find('\n'));
                EXPECT_NE(text.find(first), std::string::npos) << marks[i];
            }
            EXPECT_NE(text.find("第二行"), std::string::npos);
        }
        // Every part carries its sizes in its local header, as document readers expect.
        EXPECT_EQ(
            python(
                "import sys, zipfile\nprint([i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist() if "
                "i.flag_bits & 8 or i.extra])",
                out),
            "[]\n");
        if (const char* keep = std::getenv("VORN_DOCX_KEEP"))
            fs::copy_file(out, fs::path(keep) / out.filename(), fs::copy_options::overwrite_existing);
        // Our own reading agrees.
        Docx again;
        ASSERT_TRUE(again.load(out.string()));
        EXPECT_EQ(again.bookmarks(), marks);
        EXPECT_EQ(again.bookmarkText(marks.back()), fill(marks.size() - 1));
    }
}

// The bookmark stays around its text: a second write replaces the first; the run keeps the
// bookmark's character format (here bold); a null writes "".
TEST_F(DocxTest, ASecondWriteReplacesTheFirstInTheBookmarksFormat) {
    fs::path in = makeDocx(
        tmp.path, std::string(R"(<w:p><w:r><w:t xml:space="preserve">甲：</w:t></w:r>)"
                              R"(<w:bookmarkStart w:id="0" w:name="a"/>)") +
                      kRun +
                      R"(旧</w:t></w:r><w:r><w:t>文</w:t></w:r>)"
                      R"(<w:bookmarkEnd w:id="0"/><w:r><w:t>。</w:t></w:r></w:p>)"
                      R"(<w:p><w:bookmarkStart w:id="1" w:name="b"/><w:bookmarkEnd w:id="1"/></w:p>)");
    Docx d;
    ASSERT_TRUE(d.load(in.string()));
    EXPECT_EQ(d.bookmarkText("a"), "旧文");
    ASSERT_TRUE(d.setBookmarkText("a", std::string("第一次")));
    ASSERT_TRUE(d.setBookmarkText("a", std::string("第二次\r\n换行\t制表")));
    EXPECT_EQ(d.bookmarkText("a"), "第二次\n换行\t制表");
    EXPECT_TRUE(d.setBookmarkText("b", std::string("空书签")));
    EXPECT_TRUE(d.setBookmarkText("b", rt::Value()));
    EXPECT_EQ(d.bookmarkText("b"), "");
    EXPECT_FALSE(d.setBookmarkText("missing", std::string("x")));
    EXPECT_EQ(d.text(), "甲：第二次\n换行\t制表。\n");
    fs::path out = tmp.path / "out.docx";
    ASSERT_TRUE(d.saveAs(out.string()));
    if (!fmtest::havePython("docx")) GTEST_SKIP() << "python3-docx missing";
    EXPECT_EQ(python(R"(import sys, docx
p = docx.Document(sys.argv[1]).paragraphs[0]
print([(r.text, r.bold) for r in p.runs])
)",
                     out),
              "[('甲：', None), ('第二次\\n换行\\t制表', True), ('。', None)]\n");
}

// A bookmark from one paragraph into the next joins them, as Word's range text does; one around
// whole paragraphs gets one paragraph with the text. Control characters XML cannot hold go.
// A named pipe under the document's name: refused at once, naming it, the pipe left as it is.
TEST_F(DocxTest, APipeUnderTheDocumentsNameIsRefusedAtOnce) {
    fs::path in =
        makeDocx(tmp.path, R"(<w:p><w:bookmarkStart w:id="0" w:name="a"/><w:bookmarkEnd w:id="0"/></w:p>)");
    const fs::path out = tmp.path / "djb.docx";
    ASSERT_EQ(::mkfifo(out.c_str(), 0666), 0);
    const std::string why = vorn::test::inChild(
        [&]() -> std::string {
            Docx d;
            if (!d.load(in.string())) return "not loaded";
            const auto r = d.saveAs(out.string());
            return r.ok ? "saved" : r.error;
        },
        1000);
    EXPECT_EQ(why, "不能写文件" + out.string() + "：不是普通文件，而是一个命名管道（FIFO）");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(out)));
}

TEST_F(DocxTest, BookmarksAcrossParagraphsAreReplacedWhole) {
    fs::path in = makeDocx(
        tmp.path,
        R"(<w:p><w:r><w:t>前</w:t></w:r><w:bookmarkStart w:id="0" w:name="x"/><w:r><w:t>一</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t>二</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t>三</w:t></w:r><w:bookmarkEnd w:id="0"/><w:r><w:t>后</w:t></w:r></w:p>)"
        R"(<w:bookmarkStart w:id="1" w:name="y"/><w:p><w:r><w:t>整段</w:t></w:r></w:p><w:bookmarkEnd w:id="1"/>)");
    Docx d;
    ASSERT_TRUE(d.load(in.string()));
    EXPECT_EQ(d.bookmarkText("x"), "一\n二\n三");
    ASSERT_TRUE(d.setBookmarkText("x", std::string("新\x01文")));
    EXPECT_EQ(d.bookmarkText("x"), "新文");
    ASSERT_TRUE(d.setBookmarkText("y", std::string("另一段")));
    EXPECT_EQ(d.text(), "前新文后\n另一段");
    ASSERT_TRUE(d.setBookmarkText("x", std::string("再写")));
    EXPECT_EQ(d.text(), "前再写后\n另一段");
}

// A template's content type becomes a document's in the saved file.
TEST_F(DocxTest, ATemplateIsSavedAsADocument) {
    fs::path in = makeDocx(tmp.path, R"(<w:p><w:r><w:t>模板</w:t></w:r></w:p>)", "template.main+xml");
    fs::path dotx = tmp.path / "t.dotx";
    fs::rename(in, dotx);
    Docx d;
    ASSERT_TRUE(d.load(dotx.string()));
    fs::path out = tmp.path / "t.docx";
    ASSERT_TRUE(d.saveAs(out.string()));
    std::string types = run("unzip -p '" + out.string() + "' '\\[Content_Types\\].xml'");
    EXPECT_NE(types.find("wordprocessingml.document.main+xml"), std::string::npos) << types;
    EXPECT_EQ(types.find("template.main"), std::string::npos) << types;
    EXPECT_NE(run("unzip -l '" + out.string() + "'").find("word/document.xml"), std::string::npos);
}

// A failed save leaves the former document as it was and no temporary file behind; a file that
// is no document is refused.
TEST_F(DocxTest, AFailedSaveLeavesTheFormerDocument) {
    Docx d;
    ASSERT_TRUE(d.load(shipped("wcrzs.docx")));
    fs::path folder = tmp.path / "out";
    fs::create_directory(folder);
    fs::path target = folder / "wcrzs1.docx";
    std::ofstream(target) << "former";
    ::chmod(folder.c_str(), 0555);
    bool root = ::access(folder.c_str(), W_OK) == 0;  // root writes anyway
    if (!root) {
        rt::formats::Result r = d.saveAs(target.string());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(readFile(target), "former");
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_FALSE(d.saveAs((tmp.path / "no-such-folder" / "x.docx").string()));
    ASSERT_TRUE(d.saveAs(target.string()));
    EXPECT_NE(readFile(target), "former");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    std::ofstream(tmp.path / "plain.docx") << "no zip";
    Docx bad;
    EXPECT_FALSE(bad.load((tmp.path / "plain.docx").string()));
    EXPECT_FALSE(bad.load((tmp.path / "missing.docx").string()));
    EXPECT_FALSE(bad.saveAs((tmp.path / "nothing.docx").string()));
}

// A template that is no package, or whose part says it unpacks to more than a template ever
// holds, is refused before its parts are read, with a reason that names the file and the part.
TEST_F(DocxTest, ATemplateBeyondItsLimitsIsRefusedWithTheReason) {
    fs::path claimed = makeDocx(tmp.path, "<w:p/>");
    // Local header and central directory both say the main part unpacks to 3.3 GB.
    std::string d = readFile(claimed);
    const std::string part = "word/document.xml";
    for (size_t i = d.find(part); i != std::string::npos; i = d.find(part, i + 1)) {
        size_t at = 0;
        if (i >= 30 && d.compare(i - 30, 4, "PK\x03\x04") == 0) at = i - 30 + 22;
        if (i >= 46 && d.compare(i - 46, 4, "PK\x01\x02") == 0) at = i - 46 + 24;
        for (int b = 0; at && b < 4; ++b) d[at + b] = static_cast<char>(3300000000u >> (8 * b));
    }
    std::ofstream(claimed, std::ios::binary | std::ios::trunc) << d;
    std::ofstream(tmp.path / "damaged.docx", std::ios::binary) << "PK\x03\x04 damaged";
    const std::pair<fs::path, const char*> cases[] = {
        {claimed, "中的“word/document.xml”解压后超过 32 MB"},
        {tmp.path / "damaged.docx", "damaged.docx"},
    };
    for (const auto& [file, reason] : cases) {
        Docx doc;
        rt::formats::Result r = doc.load(file.string());
        EXPECT_FALSE(r.ok) << file;
        EXPECT_NE(r.error.find(reason), std::string::npos) << r.error;
    }
}

// The list sections' narrow cells hold an ordinary telephone number and e-mail address on one
// line: the other units' telephone and e-mail, the committee's telephone.
TEST_F(DocxTest, ListCellsHoldATelephoneNumberAndAnEmailAddressOnOneLine) {
    const std::pair<const char*, const char*> longest[] = {{"item_173_", "0755-86571234"},
                                                           {"item_199_", "0755-86571234"},
                                                           {"item_175_", "zheng@bj.sgcc.com.cn"}};
    for (const char* name : {"djbmby.docx", "djbmbrj.docx"}) {
        SCOPED_TRACE(name);
        fs::path copy = tmp.path / name;
        fs::copy_file(shipped(name), copy, fs::copy_options::overwrite_existing);
        std::istringstream in(python(kLayoutReader, copy));
        std::map<std::string, std::pair<double, double>> narrowest;  // stem: inner width, size
        for (std::string kind, mark; in >> kind;) {
            double inner = 0, halfPoints = 0;
            if (kind != "cell") {
                std::getline(in, mark);
                continue;
            }
            in >> mark >> inner >> halfPoints;
            for (const auto& [stem, text] : longest)
                if (mark.rfind(stem, 0) == 0 && (!narrowest.count(stem) || inner < narrowest[stem].first))
                    narrowest[stem] = {inner, halfPoints};
        }
        for (const auto& [stem, text] : longest) {
            ASSERT_TRUE(narrowest.count(stem)) << stem;
            const auto [inner, halfPoints] = narrowest[stem];
            // The Word form's Latin font (Times New Roman) sets digits and these letters at half
            // an em at most: twenty twips a point.
            EXPECT_LE(static_cast<double>(std::string_view(text).size()) * halfPoints / 2 * 20 / 2, inner)
                << stem << " " << text;
        }
    }
}

// The unit certificate stays one page with every text at its longest: the achievement's name
// and the first unit of 140 bytes, five more units of 80, the agency's name of 140, the local
// registration number of 30.
TEST_F(DocxTest, TheUnitCertificateIsOnePageAtTheLongestTexts) {
    auto wide = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "研";
        return s;
    };
    Docx d;
    ASSERT_TRUE(d.load(shipped("wcdwzs.docx")));
    const std::pair<const char*, std::string> longest[] = {
        {"vtitle", wide(70)},  {"vitem_120", std::string(30, 'X')},
        {"jhwcdw1", wide(70)}, {"jhwcdw2", wide(40)},
        {"jhwcdw3", wide(40)}, {"jhwcdw4", wide(40)},
        {"jhwcdw5", wide(40)}, {"jhwcdw6", wide(40)},
        {"fzjg", wide(70)},    {"year", "2024"},
        {"month", "12"},       {"day", "28"}};
    for (const auto& [mark, text] : longest) ASSERT_TRUE(d.setBookmarkText(mark, text)) << mark;
    fs::path out = tmp.path / "wcdwzs1.docx";
    ASSERT_TRUE(d.saveAs(out.string()));
    const std::string said = python(kLayoutReader, out);
    std::istringstream in(said.substr(said.find("page ")));
    std::string word;
    double room = 0, used = 0;
    in >> word >> room >> used;
    EXPECT_GT(used, room / 2) << said;
    EXPECT_LE(used, room) << said;
}

// A page of the registration form starts at its heading: no paragraph holds a page break of
// its own, which after a text that fills its page (the abstract) would stand alone on a blank page.
TEST_F(DocxTest, TheFormsPagesStartAtTheirHeadings) {
    for (const char* name : {"djbmby.docx", "djbmbrj.docx"}) {
        SCOPED_TRACE(name);
        const std::string xml = run("unzip -p '" + shipped(name) + "' word/document.xml");
        EXPECT_EQ(xml.find("w:type=\"page\""), std::string::npos);
        int starts = 0;
        for (size_t at = xml.find("<w:pageBreakBefore/>"); at != std::string::npos;
             at = xml.find("<w:pageBreakBefore/>", at + 1)) {
            ++starts;
            const size_t end = xml.find("</w:p>", at);
            EXPECT_NE(xml.substr(at, end - at).find("<w:t"), std::string::npos)
                << "a heading starts the page";
        }
        EXPECT_GE(starts, 3);
    }
}

// A text that introduces a table (a section's heading, a list's title) keeps with it: it never
// stands alone at the foot of a page with its table on the next.
TEST_F(DocxTest, TheFormsHeadingsKeepWithTheirTables) {
    for (const char* name : {"djbmby.docx", "djbmbrj.docx"}) {
        SCOPED_TRACE(name);
        const std::string xml = run("unzip -p '" + shipped(name) + "' word/document.xml");
        int headings = 0;
        for (size_t at = xml.find("</w:p><w:tbl>"); at != std::string::npos;
             at = xml.find("</w:p><w:tbl>", at + 1)) {
            const size_t start = xml.rfind("<w:p>", at);
            const std::string p = xml.substr(start, at - start);
            if (p.find("<w:t") == std::string::npos) continue;
            ++headings;
            EXPECT_NE(p.find("<w:keepNext/>"), std::string::npos) << p;
        }
        EXPECT_GE(headings, 8);
    }
}

// The box of a long text (the abstract, the bulletin text, the transformation note) may break
// over pages, so that a long abstract starts below its heading; every other row stays whole.
// The first unit's table and the amounts' tables keep their rows together with their heading;
// the cover's stamp line keeps with its date.
TEST_F(DocxTest, ALongTextsBoxBreaksOverPagesAndShortTablesStayWhole) {
    auto rowOf = [](const std::string& xml, const std::string& mark) {
        const size_t at = xml.find("w:name=\"" + mark + "\"");
        if (at == std::string::npos) return std::string();
        const size_t start = xml.rfind("<w:tr>", at), end = xml.find("</w:tr>", at);
        return xml.substr(start, end - start);
    };
    // The rows of the table right after a heading, each whole.
    auto tableAfter = [](const std::string& xml, const std::string& heading) {
        std::vector<std::string> rows;
        const size_t at = xml.find(heading);
        if (at == std::string::npos) return rows;
        const size_t end = xml.find("</w:tbl>", at);
        for (size_t r = xml.find("<w:tr>", at); r < end; r = xml.find("<w:tr>", r + 1))
            rows.push_back(xml.substr(r, xml.find("</w:tr>", r) - r));
        return rows;
    };
    auto everyParagraphKeeps = [](const std::string& row) {
        int paragraphs = 0;
        for (size_t p = row.find("<w:p>"); p != std::string::npos; p = row.find("<w:p>", p + 1), ++paragraphs)
            if (row.compare(p, 23, "<w:p><w:pPr><w:keepNext") != 0) return false;
        return paragraphs > 0;
    };
    for (const char* name : {"djbmby.docx", "djbmbrj.docx"}) {
        SCOPED_TRACE(name);
        const bool applied = std::string(name) == "djbmby.docx";
        const std::string xml = run("unzip -p '" + shipped(name) + "' word/document.xml");
        for (const char* mark : {"item_13", "item_13gb"})
            EXPECT_EQ(rowOf(xml, mark).find("<w:cantSplit/>"), std::string::npos) << mark;
        if (applied) EXPECT_EQ(rowOf(xml, "cgzhsm").find("<w:cantSplit/>"), std::string::npos);
        for (const char* mark : {"item_3c", "item_9c", "item_141", "patent_no_1"})
            EXPECT_NE(rowOf(xml, mark).find("<w:cantSplit/>"), std::string::npos) << mark;
        std::vector<std::string> headings = {"三、第一完成单位情况", "经费投入（万元）"};
        if (applied) headings.push_back("转化应用效益（万元）");
        for (const std::string& heading : headings) {
            const std::vector<std::string> rows = tableAfter(xml, heading);
            ASSERT_GT(rows.size(), 3u) << heading;
            for (size_t i = 0; i + 1 < rows.size(); ++i)
                EXPECT_TRUE(everyParagraphKeeps(rows[i])) << heading << " " << i;
        }
        // A list keeps only its heading with it: its rows go on over pages.
        const std::vector<std::string> persons = tableAfter(xml, "四、成果完成人员名单");
        ASSERT_GT(persons.size(), 2u);
        EXPECT_FALSE(everyParagraphKeeps(persons[1]));
        const size_t stamp = xml.find("登记机构（盖章）");
        ASSERT_NE(stamp, std::string::npos);
        EXPECT_NE(xml.substr(xml.rfind("<w:p>", stamp), 30).find("<w:keepNext/>"), std::string::npos);
    }
}

// The application folder's own template wins over the program's (letter case ignored).
TEST_F(DocxTest, TemplatesAreLookedUpInTheApplicationFolderFirst) {
    std::string app = tmp.path.string() + "/";
    EXPECT_EQ(rt::formats::templatePath(app, "wcrzs.docx"), shipped("wcrzs.docx"));
    std::ofstream(tmp.path / "WCRZS.DOCX") << "own";
    EXPECT_EQ(rt::formats::templatePath(app, "wcrzs.docx"), app + "WCRZS.DOCX");
    EXPECT_EQ(rt::formats::templatePath(app, "none.docx"), "");
}

}  // namespace
