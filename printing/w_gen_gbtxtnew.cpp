#include "printing/w_gen_gbtxtnew.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "printing/word_fill.h"
#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/files.h"
#include "runtime/functions.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace printing {

using rt::Value;

namespace {

const char* kColon = "：  ";

using word::text;

// Trimming of the bulletin: blanks only.
std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// A record's key as one text.
std::string keyOf(const Value& item4, const Value& dqdm) { return text(item4) + '\x1f' + text(dqdm); }

using Names = std::unordered_map<std::string, std::string>;
// Each record's child texts, joined as the bulletin shows them.
using ByRecord = std::unordered_map<std::string, std::string>;

// Code and name pairs of a statement; each code set is read once for the whole bulletin.
Names readNames(const std::string& sql, const std::vector<Value>& args = {}) {
    Names names;
    if (auto cursor = rt::app().sqlca.open(sql, args)) {
        std::vector<Value> row;
        while (cursor->fetch(row) == 0) names.emplace(text(row[0]), text(row[1]));
    }
    return names;
}

const std::string& nameIn(const Names& names, const std::string& code) {
    static const std::string none;
    auto n = names.find(code);
    return n == names.end() ? none : n->second;
}

// The texts of every record's child rows (persons, units or patents), in sequence order, joined
// with "、" (patents ";"); an empty text before the first adds no mark.
ByRecord readChildren(const std::string& field) {
    // In key order, so that the rows come in the order of the table's key without a sort; each
    // record's rows in sequence order.
    const char* sql =
        field == "item_180"
            ? "SELECT item_4, item_dqdm, item_180 FROM cgwcr ORDER BY item_4, item_dqdm, item_187"
        : field == "item_170"
            ? "SELECT item_4, item_dqdm, item_170 FROM cgwcdw ORDER BY item_4, item_dqdm, item_176"
            : "SELECT item_4, item_dqdm, patent_no, patent_name FROM zlqk ORDER BY item_4, "
              "item_dqdm, item_no";
    const char* mark = field == "item_no" ? ";" : "、";
    ByRecord rows;
    if (auto cursor = rt::app().sqlca.open(sql, {})) {
        std::vector<Value> row;
        // A record's rows come together: its text is found once.
        std::string* into = nullptr;
        std::string item4, dqdm;
        while (cursor->fetch(row) == 0) {
            const bool plain = row[0].type() == rt::Type::String && row[1].type() == rt::Type::String &&
                               !row[0].isNull() && !row[1].isNull();
            if (!into || !plain || row[0].textRef() != item4 || row[1].textRef() != dqdm) {
                into = &rows[keyOf(row[0], row[1])];
                item4 = plain ? row[0].textRef() : std::string();
                dqdm = plain ? row[1].textRef() : std::string();
            }
            if (!into->empty()) *into += mark;
            *into += trim(text(row[2]));
            if (row.size() > 3) *into += " " + trim(text(row[3]));
            if (!plain) into = nullptr;
        }
    }
    return rows;
}

// The long texts the result list does not hold, read by key; only these columns.
const std::set<std::string>& longTextColumns() {
    static const std::set<std::string> s = {"item_13",  "item_13_1", "item_13_2", "item_13_3",
                                            "item_130", "item_131",  "item_133"};
    return s;
}

Names readLongTexts(const std::string& column) {
    Names texts;
    if (!longTextColumns().count(column)) return texts;
    if (auto cursor = rt::app().sqlca.open("SELECT item_4, item_dqdm, " + column + " FROM vorn", {})) {
        std::vector<Value> row;
        while (cursor->fetch(row) == 0) texts.emplace(keyOf(row[0], row[1]), text(row[2]));
    }
    return texts;
}

bool codeListColumn(const std::string& c) {
    static const std::set<std::string> s = {"item_124_1", "item_125", "item_126", "item_32_1",
                                            "item_200",   "item_161", "item_51",  "hzzhfs"};
    return s.count(c) > 0;
}

// The GBK byte width of the UTF-8 sequence at i, and its length.
inline std::size_t widthAt(const std::string& s, std::size_t i, std::size_t& len,
                           const std::uint8_t* widths) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        len = 1;
        return 1;
    }
    if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
        const char32_t cp =
            (static_cast<char32_t>(c & 0x0F) << 12) | (static_cast<char32_t>(b1 & 0x3F) << 6) | (b2 & 0x3F);
        if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            len = 3;
            return widths[cp];
        }
    }
    len = rt::gbk::utf8SeqLen(s, i);
    return rt::gbk::charWidth(rt::gbk::codePointAt(s, i));
}

// A paragraph as lines of at most 85 bytes: 84, or 85 where byte 84 begins a character.
template <class Line>
void cutParagraph(const std::string& text, Line line) {
    const std::uint8_t* widths = rt::gbk::bmpWidthTable();
    std::size_t from = 0;
    while (true) {
        std::size_t i = from, bytes = 0, b84 = 0, cut84 = from, cut85 = from;
        while (i < text.size() && bytes <= 85) {
            std::size_t len = 0;
            const std::size_t w = widthAt(text, i, len, widths);
            if (bytes + w <= 84) {
                cut84 = i + len;
                b84 = bytes + w;
            }
            if (bytes + w <= 85) cut85 = i + len;
            bytes += w;
            i += len;
        }
        if (bytes <= 85) return line(std::string_view(text).substr(from));
        // Byte 84 ends a character: 84 bytes; it begins one: 85, the character kept whole.
        const bool even = b84 == 84;
        const std::size_t cut = even ? cut84 : cut85;
        line(std::string_view(text).substr(from, cut - from));
        from = cut;
    }
}

struct Field {
    std::string code, title;
};

// How one chosen field is written, settled once for the whole bulletin.
struct Plan {
    enum Kind {
        None,
        Children,
        Region,
        LongText,
        RecordKind,
        Number,
        Date,
        CodeList,
        Text,
        Missing
    } kind = None;
    std::string title;
    std::string code;
    int column = 0;
    const ByRecord* children = nullptr;
    const Names* names = nullptr;
    const Names* texts = nullptr;
};

// The bulletin's record blocks, appended to one text of CRLF lines.
class Writer {
public:
    Writer(rt::dw::DataWindow& list, const std::vector<Field>& fields, std::string& out)
        : list_(list),
          out_(out),
          c4_(list.columnNumber("item_4")),
          cdq_(list.columnNumber("item_dqdm")),
          c3_(list.columnNumber("item_3")) {
        for (const Field& f : fields) plans_.push_back(plan(f));
    }

    void block(long row) {
        parts_.assign(1, {c3_ > 0 ? list_.fieldLabel(c3_) : std::string(), out_.size()});
        const Value name = c3_ > 0 ? list_.getItemString(row, c3_) : Value();
        const std::string n = trim(text(name));
        const std::size_t bytes = rt::gbk::byteLength(n);
        line(bytes <= 80 ? std::string((82 - bytes) / 2, ' ') + n : text(name));
        line(" ");
        const Value item4 = c4_ > 0 ? list_.getItemString(row, c4_) : Value();
        const Value dqdm = cdq_ > 0 ? list_.getItemString(row, cdq_) : Value();
        const std::string key = keyOf(item4, dqdm);
        for (const Plan& p : plans_) {
            parts_.push_back({p.title, out_.size()});
            field(row, key, text(dqdm), p);
        }
        parts_.push_back({"", out_.size()});
        line(" ");
        line(" ");
    }

    // The failure on the first field of the last block holding a character that neither GBK
    // nor GB18030 has, as `name` tells it for its caption and text; "" when none.
    std::string unconvertible(const std::function<std::string(const std::string& caption, const std::string& text)>&
                                  name) const {
        for (std::size_t i = 0; i + 1 < parts_.size(); ++i) {
            const std::string part = out_.substr(parts_[i].second, parts_[i + 1].second - parts_[i].second);
            if (!rt::gbk::tryToGb18030(part))
                if (std::string bad = name(parts_[i].first, part); !bad.empty()) return bad;
        }
        return "";
    }

private:
    void line(std::string_view s) {
        out_ += s;
        out_ += "\r\n";
    }
    void valueLine(const std::string& title, const std::string& value) {
        out_ += title;
        out_ += kColon;
        const auto a = value.find_first_not_of(' ');
        if (a != std::string::npos) out_.append(value, a, value.find_last_not_of(' ') - a + 1);
        out_ += "\r\n";
    }

    Plan plan(const Field& f) {
        Plan p;
        p.title = f.title;
        p.code = f.code;
        const std::string& c = f.code;
        if (c.empty() || c == "item_3") return p;
        if (c == "item_180" || c == "item_170" || c == "item_no") {
            p.kind = Plan::Children;
            auto it = children_.find(c);
            if (it == children_.end()) it = children_.emplace(c, readChildren(c)).first;
            p.children = &it->second;
            return p;
        }
        if (startsWith(c, "item_dqdm")) {
            p.kind = Plan::Region;
            if (!regions_) {
                regions_ = std::make_unique<Names>(readNames("SELECT xxdm, xxmc FROM cdxx_dqdm"));
                agencies_ = std::make_unique<Names>(readNames("SELECT unit_code, unit_name FROM gljg"));
            }
            return p;
        }
        p.column = list_.columnNumber(c);
        if (startsWith(c, "item_13")) {
            p.kind = Plan::LongText;
            if (p.column < 1) p.texts = &texts("long:" + c, [&] { return readLongTexts(c); });
            return p;
        }
        if (startsWith(c, "item_cglb")) {
            p.kind = Plan::RecordKind;
            return p;
        }
        if (p.column < 1) {
            p.kind = Plan::Missing;
            return p;
        }
        const std::string type = list_.describe(c + ".ColType");
        if (word::isNumberType(type)) {
            p.kind = Plan::Number;
        } else if (startsWith(type, "date")) {
            p.kind = Plan::Date;
        } else {
            p.kind = codeListColumn(c) ? Plan::CodeList : Plan::Text;
            // Fields named by a code table of their own.
            static const std::map<std::string, std::string> ownTable = {{"item_64", "cdxx_lsbw"},
                                                                        {"item_63", "cdxx_dqdm"},
                                                                        {"item_15", "cdxx_xkfl"},
                                                                        {"item_12", "cdxx_ztfl"}};
            if (auto own = ownTable.find(c); own != ownTable.end())
                p.names =
                    &texts(own->second, [&] { return readNames("SELECT xxdm, xxmc FROM " + own->second); });
            else
                p.names = &texts("zd:" + c, [&] {
                    return readNames("SELECT xxdm, xxmc FROM cdxx_zd WHERE zddm = ?", {Value(c)});
                });
        }
        return p;
    }

    template <class Read>
    const Names& texts(const std::string& id, Read read) {
        auto it = sets_.find(id);
        if (it == sets_.end()) it = sets_.emplace(id, read()).first;
        return it->second;
    }

    void field(long row, const std::string& key, const std::string& dqdm, const Plan& p) {
        switch (p.kind) {
            case Plan::None:
                return;
            case Plan::Children: {
                static const std::string none;
                const auto it = p.children->find(key);
                return valueLine(p.title, it != p.children->end() ? it->second : none);
            }
            case Plan::Region: {
                std::string region = trim(nameIn(*regions_, dqdm));
                if (region.empty()) region = trim(nameIn(*agencies_, dqdm));
                return line(region.empty() ? "机构/地区代码" + std::string(kColon) + trim(dqdm)
                                           : "机构/地区名称" + std::string(kColon) + region);
            }
            case Plan::LongText: {
                const std::string own =
                    p.column > 0 ? text(list_.getItemString(row, p.column)) : std::string();
                const std::string& t = p.column > 0 ? own : nameIn(*p.texts, key);
                line(p.title);
                std::string paragraph = "    ";
                if (const auto a = t.find_first_not_of(' '); a != std::string::npos)
                    paragraph.append(t, a, t.find_last_not_of(' ') - a + 1);
                return cutParagraph(paragraph, [this](std::string_view l) { line(l); });
            }
            case Plan::RecordKind: {
                const std::string k = p.column > 0 ? trim(text(list_.getItemString(row, p.column))) : "";
                return valueLine(p.title, k == "1"   ? "应用技术类成果"
                                          : k == "2" ? "软科学类成果"
                                                     : "基础理论类成果");
            }
            case Plan::Missing:
                return valueLine(p.title, "");
            case Plan::Number: {
                const Value n = list_.getItemDecimal(row, p.column);
                return valueLine(
                    p.title, n.isNull() ? ""
                                        : rt::str::formatNumber(n.toDecimal(),
                                                                p.code == "item_xh" ? "00000" : "#,##0.00"));
            }
            case Plan::Date: {
                const Value d = list_.getItemDate(row, p.column);
                return valueLine(p.title, d.isNull() ? "" : rt::str::formatDate(*d.toDate(), "yyyy-mm-dd"));
            }
            case Plan::CodeList:
            case Plan::Text:
                break;
        }
        const Value v = list_.getItemString(row, p.column);
        if (v.isNull()) return valueLine(p.title, "");
        const std::string& value = v.toString();
        if (p.kind == Plan::Text) {
            std::string name = nameIn(*p.names, value);
            if (trim(name).empty() && p.code == "item_63") name = nameIn(*p.names, trim(value) + "000");
            return valueLine(p.title, trim(name).empty() ? value : name);
        }
        // Each code before a ";" (and a text after the last one) by its name, joined with "; ".
        std::string joined;
        std::size_t from = 0;
        while (from < value.size()) {
            const std::size_t semi = value.find(';', from);
            const std::string code =
                value.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
            const std::string name = trim(nameIn(*p.names, code));
            joined += name.empty() ? code : name;
            if (semi == std::string::npos || semi + 1 >= value.size()) break;
            joined += "; ";
            from = semi + 1;
        }
        valueLine(p.title, joined);
    }

    rt::dw::DataWindow& list_;
    std::string& out_;
    std::vector<std::pair<std::string, std::size_t>> parts_;  // each part of the last block: caption, start
    const int c4_, cdq_, c3_;
    std::vector<Plan> plans_;
    std::map<std::string, ByRecord> children_;
    std::map<std::string, Names> sets_;
    std::unique_ptr<Names> regions_, agencies_;
};

}  // namespace

w_gen_gbtxtnew::w_gen_gbtxtnew()
    : DefinedWindow("w_gen_gbtxtnew"),
      st_1(bind<rt::ui::StaticText>("st_1")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      sle_dir(bind<rt::ui::SingleLineEdit>("sle_dir")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      pb_1(bind<rt::ui::PictureButton>("pb_1")),
      sle_filename(bind<rt::ui::SingleLineEdit>("sle_filename")),
      tv_1(bind<rt::ui::TreeView>("tv_1")),
      ddplb_drive(bind<rt::ui::DropDownPictureListBox>("ddplb_drive")),
      st_curr_path(bind<rt::ui::StaticText>("st_curr_path")),
      lb_file(bind<rt::ui::ListBox>("lb_file")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    common::FolderChooser::Options o;
    o.initialText = [this] { return st_curr_path.text(); };
    o.chosen = [this](const std::string& folder) { folderChosen(folder); };
    o.disableWhileWalking = false;
    chooser_ = std::make_unique<common::FolderChooser>(*this, o);
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
}

w_gen_gbtxtnew::~w_gen_gbtxtnew() = default;

void w_gen_gbtxtnew::open() {
    lb_file.dirList(rt::app().appFolder + "*.*", rt::ui::ListBox::kDrives, &st_curr_path);
    sle_filename.setText(rt::app().appFolder + "cggb.txt");
    dw_2.setTransObject(rt::app().sqlca);
    dw_2.retrieve();
    sle_filename.setFocus();
    post([this] { chooser_->ue_postopen(); });
}

void w_gen_gbtxtnew::folderChosen(const std::string& folder) {
    const std::string f = sle_filename.text();
    const auto slash = f.rfind('/');
    sle_filename.setText(folder + (slash == std::string::npos ? f : f.substr(slash + 1)));
}

void w_gen_gbtxtnew::cb_2_clicked() {
    chooser_->listPath(st_curr_path.text());
    closeWindow();
}

void w_gen_gbtxtnew::wf_write_text(std::vector<std::string>& lines, const std::string& text) {
    cutParagraph(text, [&](std::string_view l) { lines.emplace_back(l); });
}

void w_gen_gbtxtnew::cb_1_clicked() {
    const std::string path = sle_filename.text();
    if (path.empty()) {
        rt::ui::messageBox("错误!", "必须输入要生成的文件名! ", rt::ui::Icon::StopSign);
        return;
    }
    if (dw_2.rowCount() < 1) {
        rt::ui::messageBox("错误!", "必须在前一画面选择要生成的公报数据项! ", rt::ui::Icon::StopSign);
        return;
    }
    rt::ui::QueryView* query = rt::ui::activeQueryView();
    if (!query) {
        rt::ui::messageBox("错误!", "成果公报文件没有生成！\n数据查询窗口已关闭，请先查询要生成公报的成果。",
                           rt::ui::Icon::StopSign);
        return;
    }
    std::string failure;
    {
        rt::ui::HourGlass hourglass;
        chooser_->listPath(st_curr_path.text());
        std::vector<Field> fields;
        for (long r = 1; r <= dw_2.rowCount(); ++r)
            fields.push_back(
                {trim(text(dw_2.getItemString(r, "zddm"))), text(dw_2.getItemString(r, "zbmc"))});
        rt::dw::DataWindow& list = query->resultList();
        std::string all;
        all.reserve(static_cast<std::size_t>(std::max(0L, list.rowCount())) * 512);  // a block's usual size
        Writer writer(list, fields, all);
        // The records whose blocks hold characters outside GBK are asked about first; a character
        // no encoding has stops the bulletin, named with its record and field.
        std::vector<std::string> outside;
        std::string unconvertible;
        std::string gbk;  // the blocks converted as they are checked, while all of them fit GBK
        gbk.reserve(all.capacity());
        const auto nameValue = rt::fn::function<std::string(const std::string&, const std::string&, const std::string&)>(
            "unconvertible_value");
        for (long row = 1; row <= list.rowCount(); ++row) {
            const std::size_t from = all.size();
            writer.block(row);
            if (outside.empty()) {
                if (auto block = rt::gbk::tryToGbk(std::string_view(all).substr(from))) {
                    gbk += *block;
                    continue;
                }
            } else if (rt::gbk::fitsGbk(std::string_view(all).substr(from))) {
                continue;
            }
            const std::string item4 = text(list.getItemString(row, "item_4"));
            outside.push_back(item4 + " " + trim(text(list.getItemString(row, "item_3"))));
            if (unconvertible.empty() && nameValue && !rt::gbk::tryToGb18030(std::string_view(all).substr(from)))
                unconvertible = writer.unconvertible([&](const std::string& caption, const std::string& part) {
                    return nameValue(item4, caption, part);
                });
        }
        const auto ask = rt::fn::function<bool(const std::vector<std::string>&)>("ask_outside_gbk");
        if (!unconvertible.empty())
            failure = unconvertible;
        else if (!outside.empty() && ask && !ask(outside))
            return;
        const std::string target = rt::files::isAbsolute(path) ? path : rt::app().appFolder + path;
        if (failure.empty()) {
            const auto bytes = outside.empty() ? std::optional<std::string>(std::move(gbk)) : rt::gbk::tryToGb18030(all);
            if (!bytes)
                failure = "内容不能写成GBK文本。";
            else if (!rt::files::writeBytesAtomic(target, *bytes, &failure) && failure.empty())
                failure = "不能写文件" + target + "。";
        }
    }
    if (!failure.empty()) {
        rt::ui::messageBox("错误!", "成果公报文件没有生成！\n" + failure, rt::ui::Icon::StopSign);
        return;
    }
    rt::ui::messageBox("完成", "成果公报文件已经生成!", rt::ui::Icon::Information);
    closeWindow();
}

VORN_REGISTER_WINDOW(w_gen_gbtxtnew);

}  // namespace printing
