/*
 * Exports chosen fields of the active query's result list to a file. open() offers the query's
 * fields, and the person moves them into dw_selected, whose row order becomes the column order.
 * cb_1_clicked() builds a new data object from the matching column definitions, collects the
 * values with codes turned into names, puts them into dw_2 and has wf_saveas_bytype() write that.
 * The radio buttons keep file_ext, file_type and the shown file name in step.
 */
#include "pickers/w_selitem_saveas.h"

#include <algorithm>
#include <set>

#include "common/f_lookup.h"
#include "common/w_save_prompt.h"
#include "runtime/app.h"
#include "runtime/functions.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::Value;
using rt::dw::Buffer;

namespace pickers {

namespace {
std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }

// Columns holding one code, which decoded() looks up with findxxmc under the column's own name.
const std::set<std::string> kSingleCodes = {"item_125_1", "item_123", "item_16",   "item_2",   "item_33",
                                            "item_201",   "gjkjjh",   "zlxxxcy",   "item_210", "item_51_1",
                                            "item_32",    "item_160", "tyyyfl",    "tyyyfl2",  "item_62",
                                            "item_41_3",  "item_1",   "item_cglb", "item_163", "item_140",
                                            "zhxqyx",     "ncqzhfs",  "zhjlbc",    "yfryzt",   "zhfs"};
// Columns whose whole trimmed value goes to findname. A column in neither set nor among the
// special cases of decoded() is written as it stands.
const std::set<std::string> kCodeLists = {"item_161", "item_32_1", "hzzhfs",     "item_126", "item_124_1",
                                          "item_125", "item_51",   "yyxg",       "zytj",     "zhzfzc",
                                          "dwzhzczc", "gjkjjhfl",  "gjkjjh_135", "wyytyyy"};

rt::ui::QueryView* queryView() { return rt::ui::activeQueryView(); }

// The column name of a chosen field's item: the text after its first "/".
std::string fieldName(const Value& item) {
    const std::string t = text(item);
    const auto slash = t.find('/');
    // "A/item_2" gives "item_2"; a text without a slash is taken whole.
    return slash == std::string::npos ? t : t.substr(slash + 1);
}

// Both names stand for the one column item_8 when the file is built.
bool periodField(const std::string& name) { return name == "brq" || name == "erq"; }
}  // namespace

w_selitem_saveas::w_selitem_saveas()
    : dual_list_window("w_selitem_saveas", {}, true),
      st_6(bind<rt::ui::StaticText>("st_6")),
      cb_none(bind<rt::ui::CommandButton>("cb_none")),
      cb_all(bind<rt::ui::CommandButton>("cb_all")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      st_curpath(bind<rt::ui::StaticText>("st_curpath")),
      lb_1(bind<rt::ui::ListBox>("lb_1")),
      sle_filename(bind<rt::ui::SingleLineEdit>("sle_filename")),
      rb_excel(bind<rt::ui::RadioButton>("rb_excel")),
      rb_text(bind<rt::ui::RadioButton>("rb_text")),
      rb_dbf(bind<rt::ui::RadioButton>("rb_dbf")),
      cbx_header(bind<rt::ui::CheckBox>("cbx_header")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      gb_2(bind<rt::ui::GroupBox>("gb_2")),
      gb_4(bind<rt::ui::GroupBox>("gb_4")) {
    rb_excel.clicked = [this] { setType("xls", "Excel!"); };
    rb_text.clicked = [this] { setType("txt", "Text!"); };
    rb_dbf.clicked = [this] { setType("dbf", "dBASE3!"); };
    cbx_header.clicked = [this] { header_flag = cbx_header.checked() ? "true" : "false"; };
    sle_filename.modified = [this] { ue_replfilename(); };
    cb_none.clicked = [this] { resetLists(); };
    // Starts from an empty chosen list so that fields chosen before do not appear twice, and
    // empties dw_1 because nothing is left to offer.
    cb_all.clicked = [this] {
        dw_selected.reset();
        dw_1_bf.rowsCopy(1, dw_1_bf.rowCount(), Buffer::Primary, dw_selected, 1, Buffer::Primary);
        dw_1.reset();
    };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { closeWindow(); };
}

// file_ext has to be set before ue_replfilename(), which reads it to rename the file.
void w_selitem_saveas::setType(const char* ext, const char* type) {
    file_ext = ext;
    file_type = type;
    ue_replfilename();
}

void w_selitem_saveas::open() {
    lb_1.dirList("*.*", rt::ui::ListBox::kDrives, &st_curpath);
    std::string shown = st_curpath.text();
    // Drops a closing slash but keeps the root itself: "/data/" becomes "/data", "/" stays.
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    st_curpath.setText(shown);
    sle_filename.setText(rt::app().appFolder + "untitled.xls");
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.reset();
    dw_selected.reset();
    // Without an active query the list stays empty.
    if (rt::ui::QueryView* q = queryView())
        for (const std::string& item : q->allColumnItems()) {
            const long r = dw_1.insertRow(0);
            // The item is kept whole because fieldName() later needs the part after the slash; the
            // caption is stored beside it.
            dw_1.setItem(r, "item", Value(item));
            dw_1.setItem(r, "caption", Value(rt::ui::splitColumnItem(item).caption));
        }
    keepCandidates();
}

// Works on GBK bytes and changes a name only if it is longer than four bytes with a dot fourth
// from the end. With "dbf", "data.xls" becomes "data.dbf", while "data.xlsx" and ".xls" stay as
// they are.
std::string w_selitem_saveas::replacedExtension(const std::string& name, const std::string& ext) {
    std::string bytes = rt::gbk::toGbk(name);
    const size_t n = bytes.size();
    if (n <= 4 || bytes[n - 4] != '.') return name;
    bytes.replace(n - 3, 3, ext);
    return rt::gbk::fromGbk(bytes);
}

// Compares the last three bytes in lower case: with "xls", "DATA.XLS" is kept, "data" becomes
// "data.xls" and "data.txt" becomes "data.txt.xls".
std::string w_selitem_saveas::withExtension(const std::string& name, const std::string& ext) {
    const std::string bytes = rt::gbk::toGbk(name);
    std::string last = bytes.size() >= 3 ? bytes.substr(bytes.size() - 3) : bytes;
    // The unsigned char parameter matters: GBK bytes above 127 may be negative as char, which
    // tolower does not accept.
    std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return std::tolower(c); });
    return last == ext ? name : name + "." + ext;
}

void w_selitem_saveas::ue_replfilename() {
    const std::string name = sle_filename.text();
    if (name.empty()) return;
    sle_filename.setText(replacedExtension(name, file_ext));
}

std::string w_selitem_saveas::decoded(const std::string& column, const Value& value) {
    if (value.isNull()) return "";
    const std::string code = value.toString();
    // Stays null until a lookup fills it; a null at the end means that the code itself is written.
    Value name;
    // Both functions are found by name at run time and tested before each call, so a missing one
    // leaves the code in place.
    auto findxxmc = rt::fn::function<Value(const Value&, const Value&)>("findxxmc");
    auto findname = rt::fn::function<std::string(const Value&, const Value&)>("findname");
    // The codes of this column are split over two lists: "2" is looked up under item_21, "4" under
    // item_21_l, and "7" is in neither and is written as "7".
    if (column == "item_21") {
        if (findxxmc && (code == "1" || code == "2" || code == "3" || code == "5" || code == "8"))
            name = findxxmc(Value("item_21"), value);
        else if (findxxmc && (code == "4" || code == "6"))
            name = findxxmc(Value("item_21_l"), value);
    } else if (kSingleCodes.count(column)) {
        if (findxxmc) name = findxxmc(Value(column), value);
    } else if (kCodeLists.count(column)) {
        if (findname) name = Value(findname(Value(column), Value(rt::str::trim(code))));
    } else if (column == "item_64") {
        rt::app().sqlca.selectInto("SELECT xxmc FROM cdxx_lsbw WHERE xxdm = ?", {value}, {&name}).orSay();
    } else if (column == "item_63") {
        name = common::findprovincename(value);
        // An empty province name is turned into null so that the file shows the code rather than a
        // blank.
        if (text(name).empty()) name = Value();
    } else {
        return code;
    }
    return name.isNull() ? code : name.toString();
}

// The file's columns are the chosen fields that the query's list holds, of the list's types;
// nothing typed reaches SQL.
void w_selitem_saveas::cb_1_clicked() {
    const long chosen = dw_selected.rowCount();
    if (chosen == 0) {
        rt::ui::messageBox("错误!", "请选择要保存项目字段! ");
        return;
    }
    if (sle_filename.text().empty()) {
        rt::ui::messageBox("错误!", "必须输入要保存的文件名! ");
        return;
    }
    rt::ui::HourGlass hourglass;
    rt::ui::QueryView* q = queryView();
    if (!q) {
        rt::ui::messageBox("错误!", "查询窗口已关闭，无法保存。");
        return;
    }
    rt::dw::DataWindow& list = q->resultList();
    const rt::dw::DataObject& source = list.definition();

    auto def = std::make_shared<rt::dw::DataObject>();
    def->name = "d_selitem_saveas_file";
    def->style = rt::dw::Style::Freeform;
    std::vector<std::string> fields;
    for (long i = 1; i <= chosen; ++i) {
        std::string name = fieldName(dw_selected.getItemString(i, "item"));
        // Choosing item_2, brq and erq gives the two columns item_2 and item_8; the check below
        // drops the second item_8.
        if (periodField(name)) name = "item_8";
        if (std::find(fields.begin(), fields.end(), name) != fields.end()) continue;  // the period once
        // One unknown field refuses the whole save. This happens before the prompt window opens,
        // so there is nothing to close on this return.
        const int index = source.columnIndex(name);
        if (index < 0) {
            rt::ui::messageBox("错误!", "查询结果中没有字段“" + name + "”，无法保存。");
            return;
        }
        // A copy, so that the changes below leave the query's own list as it is. Clearing the edit
        // style and protection keeps the column's name and type.
        rt::dw::ColumnDef c = source.columns[index];
        c.visible = true;
        c.edit = {};
        c.protect = false;
        def->columns.push_back(c);
        fields.push_back(name);
    }
    // The prompt is optional: if the cast gives null, the save runs without it.
    auto* prompt = dynamic_cast<common::w_save_prompt*>(rt::ui::open("w_save_prompt"));
    if (prompt) {
        prompt->st_prompt.setText("正在存贮");
        prompt->st_filename.setText(sle_filename.text());
    }
    // The values first: a text column is made as wide as the names written into it.
    using K = rt::dw::ColumnType::Kind;
    std::vector<std::vector<Value>> values;
    for (long r = 1; r <= list.rowCount(); ++r) {
        std::vector<Value>& row = values.emplace_back();
        for (size_t c = 0; c < fields.size(); ++c) {
            const std::string& name = fields[c];
            // A reference into def, so widening it changes the definition itself. fields[c] and
            // def->columns[c] belong together, as both were appended in the same step.
            rt::dw::ColumnType& type = def->columns[c].type;
            if (type.kind == K::Char || type.kind == K::Varchar || type.kind == K::LongVarchar) {
                const std::string v = name == "item_8" ? text(list.getItemString(r, name))
                                                       : decoded(name, list.getItemString(r, name));
                // The length counts GBK bytes, two for a Chinese character: a column of length 2
                // whose code is named by four such characters grows to 8. It never shrinks below
                // the source's length.
                if (type.kind != K::LongVarchar)
                    type.length = std::max<int>(type.length, static_cast<int>(rt::gbk::byteLength(v)));
                row.push_back(Value(v));
            } else if (type.kind == K::Date || type.kind == K::DateTime) {
                row.push_back(list.getItemDate(r, name));
            } else {
                row.push_back(list.getItemNumber(r, name));
            }
        }
    }
    // Must follow the loop above, which settles the column widths, and come before dw_2 takes the
    // definition.
    def->finish();
    dw_2.setDefinition(def);
    for (const auto& row : values) {
        const long r = dw_2.insertRow(0);
        // DataWindow columns count from 1, the vector from 0.
        for (size_t c = 0; c < row.size(); ++c) dw_2.setItem(r, static_cast<int>(c + 1), row[c]);
    }
    // The name may have been typed without an extension; the box then shows the name that is
    // really used.
    const std::string file = withExtension(sle_filename.text(), file_ext);
    sle_filename.setText(file);
    const int result = wf_saveas_bytype(file, file_type, header_flag, dw_2);
    // Closed before the result is reported, so that the progress window does not stay up behind
    // the message.
    if (prompt) prompt->closeWindow();
    if (result == 1)
        rt::ui::messageBox("完成!", "存贮完成!");
    else if (result == 0)
        rt::ui::messageBox("错误!", "不能按“" + file_type + "”类型保存，文件未写入。");
    else
        rt::ui::messageBox("错误!", "文件子目录或文件名输入不正确!");
}

VORN_REGISTER_WINDOW(w_selitem_saveas);

}  // namespace pickers
