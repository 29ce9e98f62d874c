/*
 * Builds a summary grid in dw_1 and later saves that same grid as a spreadsheet. cb_1_clicked
 * retrieves and filters the rows, numbers them and puts names in place of codes, with dw_2 as the
 * lookup of the persons of one row at a time. cb_2_clicked works on what that run left: it adds a
 * caption row, blanks the key columns and writes the file. The two share captioned_, which a new
 * run resets and a save sets.
 */
#include "printing/w_achievesum.h"

#include "runtime/app.h"
#include "runtime/dw/saveas.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace printing {

using rt::Value;

namespace {

// A typed text as a quoted value of the filter language.
std::string quoted(const std::string& t) {
    // The tilde is the escape mark of the filter language, so a quote or tilde typed by the user
    // stays part of the value: a'b becomes 'a~'b'.
    std::string out = "'";
    for (char c : t) {
        if (c == '\'' || c == '~' || c == '"') out += '~';
        out += c;
    }
    return out + "'";
}

struct Caption {
    const char* column;
    const char* text;
};
const Caption kCaptions[] = {
    {"xh", "序号"},           {"item_120", "地方部门登记号"}, {"item_3", "项目名称"},
    {"item_9", "完成单位"},   {"item_15", "学科分类"},        {"item_14", "完成人"},
    {"item_128", "推荐部门"}, {"item_41", "联系人"},          {"item_41_2", "联系人电话"},
};

}  // namespace

w_achievesum::w_achievesum()
    : DefinedWindow("w_achievesum"),
      st_1(bind<rt::ui::StaticText>("st_1")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      st_4(bind<rt::ui::StaticText>("st_4")),
      st_5(bind<rt::ui::StaticText>("st_5")),
      st_6(bind<rt::ui::StaticText>("st_6")),
      st_7(bind<rt::ui::StaticText>("st_7")),
      sle_wcdw(bind<rt::ui::SingleLineEdit>("sle_wcdw")),
      sle_tjdw(bind<rt::ui::SingleLineEdit>("sle_tjdw")),
      sle_djdate1(bind<rt::ui::SingleLineEdit>("sle_djdate1")),
      sle_djdate2(bind<rt::ui::SingleLineEdit>("sle_djdate2")),
      sle_year1(bind<rt::ui::SingleLineEdit>("sle_year1")),
      sle_year2(bind<rt::ui::SingleLineEdit>("sle_year2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
    cb_3.clicked = [this] { closeWindow(); };
}

void w_achievesum::open() { sle_wcdw.setFocus(); }

std::string w_achievesum::criteria() const {
    // A condition that is true for each row lets the others simply start with " and "; with all
    // fields blank it stands alone and keeps the whole list.
    std::string filter = "1 = 1";
    auto add = [&](const rt::ui::SingleLineEdit& field, auto condition) {
        const std::string t = rt::str::trim(field.text());
        if (!t.empty()) filter += " and " + condition(quoted(t));
    };
    add(sle_wcdw, [](const std::string& t) { return "pos(item_9, " + t + ") > 0"; });
    add(sle_tjdw, [](const std::string& t) { return "pos(item_128, " + t + ") > 0"; });
    add(sle_djdate1, [](const std::string& t) { return "item_121 >= date(" + t + ")"; });
    add(sle_djdate2, [](const std::string& t) { return "item_121 <= date(" + t + ")"; });
    // The first four characters of item_4 are compared as text, both bounds included: 2003 and
    // 2005 keep an item_4 that starts with 2004. Text order agrees with number order when the
    // bound has four digits.
    add(sle_year1, [](const std::string& t) { return "mid(item_4, 1, 4) >= " + t; });
    add(sle_year2, [](const std::string& t) { return "mid(item_4, 1, 4) <= " + t; });
    return filter;
}

void w_achievesum::cb_1_clicked() {
    auto failed = [](const std::string& why) {
        rt::ui::messageBox("错误", "项目汇总表没有生成！\n" + why, rt::ui::Icon::StopSign);
    };
    {
        rt::ui::HourGlass hourglass;
        // The retrieval replaces the rows, so a caption row from an earlier save goes with them.
        captioned_ = false;
        dw_1.setTransObject(rt::app().sqlca);
        // Every record is read; the criteria then keep theirs, in the order read.
        dw_1.setFilter("");
        if (dw_1.retrieve() < 0) return failed(rt::app().sqlca.SQLErrText);
        dw_1.setFilter(criteria());
        dw_1.filter();
        dw_2.setTransObject(rt::app().sqlca);
        const long rows = dw_1.rowCount();
        for (long i = 1; i <= rows; ++i) {
            dw_1.setItem(i, "xh", Value(std::to_string(i)));
            Value name;
            if (rt::app().sqlca.selectInto("SELECT xxmc FROM cdxx_xkfl WHERE xxdm = ?",
                                           {dw_1.getItemString(i, "item_15")}, {&name}) == rt::db::kError)
                return failed(rt::app().sqlca.SQLErrText);
            // The name overwrites the code in item_15, so this step needs freshly retrieved rows;
            // a null name is stored as empty text.
            dw_1.setItem(i, "item_15", Value(name.isNull() ? std::string() : name.toString()));
            if (dw_2.retrieve(dw_1.getItemString(i, "item_4"), dw_1.getItemString(i, "item_dqdm")) < 0)
                return failed(rt::app().sqlca.SQLErrText);
            // Joined as they come; a person without a name leaves the list empty.
            Value persons = std::string();
            // A null in persons doubles as the stop sign of the loop. Leading empty names add no
            // mark: "", "A", "B" give "A;B".
            for (long p = 1; p <= dw_2.rowCount() && !persons.isNull(); ++p) {
                const Value n = dw_2.getItemString(p, "item_180");
                if (n.isNull())
                    persons = Value();
                else
                    persons = persons.toString().empty() ? n : Value(persons.toString() + ";" + n.toString());
            }
            dw_1.setItem(i, "item_14", persons.isNull() ? Value(std::string()) : persons);
        }
        cb_2.setEnabled(rows > 0);
    }
    rt::ui::messageBox("系统提示信息", "项目汇总表生成完毕！", rt::ui::Icon::Information);
}

void w_achievesum::cb_2_clicked() {
    // A caption row is put in once; a second save writes the grid as it stands.
    if (!captioned_) {
        dw_1.insertRow(1);
        for (const Caption& c : kCaptions) dw_1.setItem(1, c.column, Value(c.text));
        captioned_ = true;
    }
    const long rows = dw_1.rowCount();
    for (long i = 1; i <= rows; ++i) {
        // The blanking happens in the grid itself, and item_4 and item_dqdm are the keys that
        // cb_1_clicked needs for the persons, so it must follow that lookup.
        dw_1.setItem(i, "item_121", Value::null(rt::Type::Date));
        dw_1.setItem(i, "item_4", Value(std::string()));
        dw_1.setItem(i, "item_dqdm", Value(std::string()));
    }
    const std::string folder = rt::app().appFolder;
    // 1 is success. After a failure the caption row stays and captioned_ with it, so another try
    // does not add a second one.
    if (dw_1.saveAs(folder + "xmhz.xls", rt::dw::SaveAsType::Excel, false) != 1) {
        rt::ui::messageBox("错误", "项目汇总表没有存储！\n" + dw_1.lastError(), rt::ui::Icon::StopSign);
        return;
    }
    rt::ui::messageBox("系统提示信息", "存储完毕！文件名为xmhz.xls,存储在:" + folder + "目录下",
                       rt::ui::Icon::Information);
}

VORN_REGISTER_WINDOW(w_achievesum);

}  // namespace printing
