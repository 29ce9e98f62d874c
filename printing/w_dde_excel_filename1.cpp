/*
 * Serves two separate jobs through one window. As a dialog it looks for the program in known
 * places, then in a remembered path, and returns the text of sle_path or a blank; the buttons set
 * answered_ before closing, and closeQuery reads it. As a document writer it waits for dw_1 to
 * finish a retrieval, turns the columns of row 1 into bookmark texts, with names in place of codes
 * where there are any, and saves the result.
 */
#include "printing/w_dde_excel_filename1.h"

#include "common/dialog_close.h"
#include "printing/word_fill.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/formats/docx.h"
#include "runtime/formats/member_text.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace printing {

using rt::Value;

namespace {

const char* kDocument = "djb.docx";

// The places of the Word program in the application folder, and the text shown for each.
struct Place {
    const char* file;
    const char* shown;
};
// The order is the preference: open() takes the first one that exists.
const Place kPlaces[] = {
    {"winword.exe", "winword.exe"},
    {"word/winword.exe", "word/winword.exe"},
    {"MSOffice office/office/winword.exe", "MSOffice office/office/winword.exe"},
};

// A typed path; a relative one is taken in the application folder.
std::string inAppFolder(const std::string& path) {
    // An empty path stays empty instead of turning into the application folder itself.
    if (path.empty() || rt::files::isAbsolute(path)) return path;
    return rt::app().appFolder + path;
}

// The names of the codes of a code list, each followed by ";", in the order of the code set.
std::string codeNames(const std::string& key, const Value& list) {
    std::string out;
    const std::string codes = word::text(list);
    if (codes.empty()) return out;
    auto cursor =
        rt::app().sqlca.open("SELECT xxdm, xxmc FROM cdxx_zd WHERE zddm = ? ORDER BY xh, xxdm", {Value(key)});
    if (!cursor.orSay()) return out;  // a failure is said
    std::vector<Value> row;
    while (cursor->fetch(row) == 0) {
        const std::string code = rt::str::trim(word::text(row[0]));
        // The added leading ";" lets the first code match and keeps code 2 from matching inside
        // "1;12;". Each code of the list needs its own closing ";" to be found.
        if (!code.empty() && (";" + codes).find(";" + code + ";") != std::string::npos)
            out += rt::str::trim(word::text(row[1])) + ";";
    }
    return out;
}

}  // namespace

w_dde_excel_filename1::w_dde_excel_filename1()
    : DefinedWindow("w_dde_excel_filename1"),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      st_windowback(bind<rt::ui::StaticText>("st_windowback")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      cb_cancel(bind<rt::ui::CommandButton>("cb_cancel")),
      cb_ok(bind<rt::ui::CommandButton>("cb_ok")),
      sle_path(bind<rt::ui::SingleLineEdit>("sle_path")),
      st_example(bind<rt::ui::StaticText>("st_example")) {
    cb_ok.clicked = [this] { cb_ok_clicked(); };
    cb_cancel.clicked = [this] { cb_cancel_clicked(); };
    dw_1.retrieveEnd = [this](long) { dw_1_retrieveend(); };
}

void w_dde_excel_filename1::open() {
    sle_path.setFocus();
    for (const Place& p : kPlaces) {
        if (rt::files::fileExists(rt::app().appFolder + p.file)) {
            sle_path.setText(p.shown);
            // A program found this way is not open to editing, and the return skips the example
            // text and winpath.txt.
            sle_path.displayOnly = true;
            return;
        }
    }
    st_example.show();
    // Read only when it is a file of the person's own, never through a link or from a pipe.
    const std::string winpath = rt::files::findOwnFileNoCase(rt::app().appFolder, "winpath.txt");
    // A file that is absent or cannot be read leaves the field as it is without a message; one
    // that is read but cannot be decoded is reported with its reason.
    if (auto bytes = winpath.empty() ? std::nullopt : rt::files::readOwnFile(winpath)) {
        std::string why;
        if (auto t = rt::formats::decodeMemberText(*bytes, &why))
            sle_path.setText(*t);
        else
            rt::ui::messageBox("错误", "文件" + winpath + " 不能使用：" + why + "。", rt::ui::Icon::StopSign);
    }
}

int w_dde_excel_filename1::closeQuery() {
    return common::closeAsCancel(*this, answered_, [this] { cb_cancel_clicked(); });
}

void w_dde_excel_filename1::cb_ok_clicked() {
    const std::string path = sle_path.text();
    // A relative path is tested in the application folder but returned as typed, so the opener has
    // to resolve it the same way.
    if (!rt::files::fileExists(inAppFolder(path))) {
        rt::ui::messageBox("没有找到winword.exe", "必须指明正确路径!!!", rt::ui::Icon::StopSign);
        return;
    }
    answered_ = true;
    closeWithReturn(Value(path));
}

void w_dde_excel_filename1::cb_cancel_clicked() {
    answered_ = true;
    closeWithReturn(Value(" "));
}

void w_dde_excel_filename1::dw_1_retrieveend() {
    if (dw_1.rowCount() < 1) return;
    // The document as it stands, or the blank form the first time.
    const std::string source = rt::formats::templatePath(rt::app().appFolder, kDocument);
    rt::formats::Docx doc;
    if (source.empty()) return;
    if (auto r = doc.load(source); !r) {
        rt::ui::messageBox("错误", "登记表没有写入" + std::string(kDocument) + "！\n" + r.error,
                           rt::ui::Icon::StopSign);
        return;
    }
    // A bookmark the document lacks takes nothing; the others go on.
    auto send = [&](const std::string& item, const std::string& value) { doc.setBookmarkText(item, value); };
    const int count = dw_1.columnCount();
    for (int i = 1; i <= count; ++i) {
        // Columns are addressed by position from 1, so #1.Name gives the name that serves as the
        // bookmark too.
        const std::string column = dw_1.describe("#" + std::to_string(i) + ".Name");
        const std::string type = dw_1.describe(column + ".ColType");
        // The type text carries a length after char, hence the prefix test. The two columns left
        // out hold lists of codes and are sent after the loop; dates match neither branch, and
        // item_121 is sent in parts below.
        if (type.rfind("char", 0) == 0 && column != "item_124_1" && column != "item_32_1") {
            const Value v = dw_1.getItemString(1, column);
            if (v.isNull()) continue;
            std::string value = v.toString();
            // Just the first character of item_123 is looked up as its code.
            if (column == "item_123") value = rt::str::left(value, 1);
            const std::string name = word::findxxmc(column, value);
            send(column, name.empty() ? value : name);
        } else if (word::isNumberType(type)) {
            const Value n = dw_1.getItemDecimal(1, column);
            if (!n.isNull()) send(column, std::to_string(n.toDecimal().toInt()));
        }
    }
    send("item_124_1", codeNames("item_124_1_c", dw_1.getItemString(1, "item_124_1")));
    send("item_32_1", codeNames("item_32_1", dw_1.getItemString(1, "item_32_1")));
    const Value registered = dw_1.getItemDate(1, "item_121");
    if (!registered.isNull()) {
        // Cut by fixed positions: 20040315 gives 2004, 03 and 15.
        const std::string d = word::yyyymmdd(registered);
        send("item_121yy", d.substr(0, 4));
        send("item_121mm", d.substr(4, 2));
        send("item_121dd", d.substr(6, 2));
    }
    // Read once, so both sets of bookmarks, yy1 to dd1 and yy2 to dd2, show the same day.
    const std::string today = word::yyyymmdd(Value(rt::Date::today()));
    for (const char* n : {"1", "2"}) {
        send(std::string("yy") + n, today.substr(0, 4));
        send(std::string("mm") + n, today.substr(4, 2));
        send(std::string("dd") + n, today.substr(6, 2));
    }
    // Until here the bookmarks were changed in memory alone; a return before this leaves the file
    // on disk untouched.
    if (auto r = doc.saveAs(rt::app().appFolder + kDocument); !r)
        rt::ui::messageBox("错误", "登记表没有写入" + std::string(kDocument) + "！\n" + r.error,
                           rt::ui::Icon::StopSign);
}

VORN_REGISTER_WINDOW(w_dde_excel_filename1);

}  // namespace printing
