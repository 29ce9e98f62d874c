#include "printing/w_gen_gbtxtnew.h"

#include <map>
#include <set>
#include <utility>

#include "printing/word_fill.h"
#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/files.h"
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

using Key = std::pair<std::string, std::string>;

// Names by code, each table read once for the whole bulletin.
class Names {
public:
    // The name of the code in the set the statement reads (code, name); "" when none.
    std::string of(const std::string& sql, const std::vector<Value>& args, const std::string& code) {
        std::string id = sql;
        for (const Value& a : args) id += "\x1f" + text(a);
        auto it = sets_.find(id);
        if (it == sets_.end()) {
            it = sets_.emplace(id, std::map<std::string, std::string>()).first;
            if (auto cursor = rt::app().sqlca.open(sql, args)) {
                std::vector<Value> row;
                while (cursor->fetch(row) == 0) it->second.emplace(text(row[0]), text(row[1]));
            }
        }
        auto n = it->second.find(code);
        return n == it->second.end() ? std::string() : n->second;
    }
    std::string code(const std::string& field, const std::string& code) {
        return of("SELECT xxdm, xxmc FROM cdxx_zd WHERE zddm = ?", {Value(field)}, code);
    }

private:
    std::map<std::string, std::map<std::string, std::string>> sets_;
};

// Texts of a record's child rows, each table read once in key and sequence order.
class Children {
public:
    const std::vector<std::string>& of(const std::string& field, const Key& key) {
        auto it = tables_.find(field);
        if (it == tables_.end()) {
            it = tables_.emplace(field, std::map<Key, std::vector<std::string>>()).first;
            const char* sql = field == "item_180" ? "SELECT item_4, item_dqdm, item_180 FROM cgwcr ORDER BY "
                                                    "item_4, item_dqdm, item_187"
                              : field == "item_170"
                                  ? "SELECT item_4, item_dqdm, item_170 FROM cgwcdw ORDER BY "
                                    "item_4, item_dqdm, item_176"
                                  : "SELECT item_4, item_dqdm, patent_no, patent_name FROM zlqk "
                                    "ORDER BY item_4, item_dqdm, item_no";
            if (auto cursor = rt::app().sqlca.open(sql, {})) {
                std::vector<Value> row;
                while (cursor->fetch(row) == 0) {
                    std::string t = trim(text(row[2]));
                    if (row.size() > 3) t += " " + trim(text(row[3]));
                    it->second[{text(row[0]), text(row[1])}].push_back(std::move(t));
                }
            }
        }
        static const std::vector<std::string> none;
        auto r = it->second.find(key);
        return r == it->second.end() ? none : r->second;
    }

private:
    std::map<std::string, std::map<Key, std::vector<std::string>>> tables_;
};

// The long texts of the records, which the result list does not hold, read by key.
class LongTexts {
public:
    bool holds(const std::string& column) const { return columns().count(column) > 0; }
    std::string of(const std::string& column, const Key& key) {
        auto it = texts_.find(column);
        if (it == texts_.end()) {
            it = texts_.emplace(column, std::map<Key, std::string>()).first;
            // The column is one of the fixed names below, never a text from outside.
            if (auto cursor = rt::app().sqlca.open(
                    "SELECT item_4, item_dqdm, " + *columns().find(column) + " FROM vorn", {})) {
                std::vector<Value> row;
                while (cursor->fetch(row) == 0) it->second[{text(row[0]), text(row[1])}] = text(row[2]);
            }
        }
        auto t = it->second.find(key);
        return t == it->second.end() ? std::string() : t->second;
    }

private:
    static const std::set<std::string>& columns() {
        static const std::set<std::string> s = {"item_13",  "item_13_1", "item_13_2", "item_13_3",
                                                "item_130", "item_131",  "item_133"};
        return s;
    }
    std::map<std::string, std::map<Key, std::string>> texts_;
};

bool codeListColumn(const std::string& c) {
    static const std::set<std::string> s = {"item_124_1", "item_125", "item_126", "item_32_1",
                                            "item_200",   "item_161", "item_51",  "hzzhfs"};
    return s.count(c) > 0;
}

struct Field {
    std::string code, title;
};

// One record block of the bulletin.
class Writer {
public:
    Writer(rt::dw::DataWindow& list, std::vector<std::string>& lines) : list_(list), lines_(lines) {}

    void block(long row, const std::vector<Field>& fields) {
        const Value name = list_.getItemString(row, "item_3");
        const std::string n = trim(text(name));
        const std::size_t bytes = rt::gbk::byteLength(n);
        lines_.push_back(bytes <= 80 ? std::string((82 - bytes) / 2, ' ') + n : text(name));
        lines_.push_back(" ");
        const Key key{text(list_.getItemString(row, "item_4")), text(list_.getItemString(row, "item_dqdm"))};
        for (const Field& f : fields) field(row, key, f);
        lines_.push_back(" ");
        lines_.push_back(" ");
    }

private:
    void line(const std::string& title, const std::string& value) {
        lines_.push_back(title + kColon + trim(value));
    }

    void field(long row, const Key& key, const Field& f) {
        const std::string& c = f.code;
        if (c.empty() || c == "item_3") return;
        if (c == "item_180" || c == "item_170" || c == "item_no") {
            std::string joined;
            for (const std::string& t : children_.of(c, key)) {
                if (!joined.empty()) joined += c == "item_no" ? ";" : "、";
                joined += t;
            }
            return line(f.title, joined);
        }
        if (startsWith(c, "item_dqdm")) {
            std::string region = trim(names_.of("SELECT xxdm, xxmc FROM cdxx_dqdm", {}, key.second));
            if (region.empty())
                region = trim(names_.of("SELECT unit_code, unit_name FROM gljg", {}, key.second));
            lines_.push_back(region.empty() ? "机构/地区代码" + std::string(kColon) + trim(key.second)
                                            : "机构/地区名称" + std::string(kColon) + region);
            return;
        }
        const int column = list_.columnNumber(c);
        if (startsWith(c, "item_13")) {
            const std::string t = column > 0            ? text(list_.getItemString(row, column))
                                  : longTexts_.holds(c) ? longTexts_.of(c, key)
                                                        : std::string();
            lines_.push_back(f.title);
            w_gen_gbtxtnew::wf_write_text(lines_, "    " + trim(t));
            return;
        }
        if (startsWith(c, "item_cglb")) {
            const std::string k = column > 0 ? trim(text(list_.getItemString(row, column))) : "";
            return line(f.title, k == "1" ? "应用技术类成果" : k == "2" ? "软科学类成果" : "基础理论类成果");
        }
        if (column < 1) return line(f.title, "");
        const std::string type = list_.describe(c + ".ColType");
        if (word::isNumberType(type)) {
            const Value n = list_.getItemDecimal(row, column);
            return line(f.title, n.isNull() ? ""
                                            : rt::str::formatNumber(n.toDecimal(),
                                                                    c == "item_xh" ? "00000" : "#,##0.00"));
        }
        if (startsWith(type, "date")) {
            const Value d = list_.getItemDate(row, column);
            return line(f.title, d.isNull() ? "" : rt::str::formatDate(*d.toDate(), "yyyy-mm-dd"));
        }
        const Value v = list_.getItemString(row, column);
        if (v.isNull()) return line(f.title, "");
        const std::string value = v.toString();
        if (codeListColumn(c)) {
            std::string joined;
            std::size_t from = 0;
            while (from < value.size()) {
                std::size_t semi = value.find(';', from);
                const std::string code =
                    value.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
                const std::string name = trim(names_.code(c, code));
                joined += name.empty() ? code : name;
                if (semi == std::string::npos || semi + 1 >= value.size()) break;
                joined += "; ";
                from = semi + 1;
            }
            return line(f.title, joined);
        }
        std::string name;
        if (c == "item_64")
            name = names_.of("SELECT xxdm, xxmc FROM cdxx_lsbw", {}, value);
        else if (c == "item_63")
            name = names_.of("SELECT xxdm, xxmc FROM cdxx_dqdm", {}, value);
        else
            name = names_.code(c, value);
        line(f.title, trim(name).empty() ? value : name);
    }

    rt::dw::DataWindow& list_;
    std::vector<std::string>& lines_;
    Names names_;
    Children children_;
    LongTexts longTexts_;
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
    std::string s = text;
    while (rt::gbk::byteLength(s) > 85) {
        std::string head = rt::gbk::leftBytes(s, 84);
        if (rt::gbk::byteLength(head) < 84) head = rt::gbk::leftBytes(s, 85);
        lines.push_back(head);
        s.erase(0, head.size());
    }
    lines.push_back(s);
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
        std::vector<std::string> lines;
        Writer writer(list, lines);
        for (long row = 1; row <= list.rowCount(); ++row) writer.block(row, fields);
        std::string all;
        for (const std::string& l : lines) all += l + "\r\n";
        const std::string target = rt::files::isAbsolute(path) ? path : rt::app().appFolder + path;
        const auto bytes = rt::gbk::toGbkOrGb18030(all);
        if (!bytes)
            failure = "内容不能写成GBK文本。";
        else if (!rt::files::writeBytesAtomic(target, *bytes, &failure) && failure.empty())
            failure = "不能写文件" + target + "。";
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
