/*
 * Collects a file name, a file type and a headings choice for saving data, and returns them as one
 * str_saveas. Each type button stores its extension and type name and then triggers
 * ue_replfilename, which fits the name's ending to the type; editing the name triggers the same
 * event. The buttons set answered_ before closing, so that closeQuery can treat other closes as
 * cancel.
 */
#include "common/w_saveas.h"

#include "common/dialog_close.h"
#include "common/structures.h"
#include "runtime/app.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"

namespace common {

w_saveas::w_saveas()
    : DefinedWindow("w_saveas"),
      st_curpath(bind<rt::ui::StaticText>("st_curpath")),
      lb_1(bind<rt::ui::ListBox>("lb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cbx_header(bind<rt::ui::CheckBox>("cbx_header")),
      rb_dbf(bind<rt::ui::RadioButton>("rb_dbf")),
      rb_text(bind<rt::ui::RadioButton>("rb_text")),
      rb_excel(bind<rt::ui::RadioButton>("rb_excel")),
      sle_filename(bind<rt::ui::SingleLineEdit>("sle_filename")),
      gb_2(bind<rt::ui::GroupBox>("gb_2")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")) {
    on("ue_replfilename", [this] { ue_replfilename(); });
    rb_dbf.clicked = [this] { chooseType("dbf", "dBASE3!"); };
    rb_text.clicked = [this] { chooseType("txt", "Text!"); };
    rb_excel.clicked = [this] { chooseType("xls", "Excel!"); };
    sle_filename.modified = [this] { triggerEvent("ue_replfilename"); };
    // The choice travels as the text "true" or "false", not as a bool.
    cbx_header.clicked = [this] { headings_flag = cbx_header.checked() ? "true" : "false"; };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
}

void w_saveas::open() {
    lb_1.dirList("*.*", rt::ui::ListBox::kFiles | rt::ui::ListBox::kDrives, &st_curpath);
    const std::string path = st_curpath.text();
    // A trailing slash is dropped, but the root "/" is kept, as it would otherwise become empty.
    if (path.size() > 1 && path.back() == '/') st_curpath.setText(path.substr(0, path.size() - 1));
    sle_filename.setText(rt::app().appFolder + "untitled.dbf");
    headings_flag = "false";
    sle_filename.setFocus();
}

int w_saveas::closeQuery() {
    return closeAsCancel(*this, answered_, [this] { cb_2_clicked(); });
}

void w_saveas::chooseType(const char* extension, const char* typeName) {
    file_extension = extension;
    file_type_name = typeName;
    triggerEvent("ue_replfilename");
}

void w_saveas::ue_replfilename() {
    const std::string name = sle_filename.text();
    if (name.empty()) return;
    // Lengths and positions in GBK bytes: a dot followed by exactly three more bytes.
    const long long n = static_cast<long long>(rt::gbk::byteLength(name));
    // For "untitled.dbf" n is 12, byte 9 is the dot, and the first 9 bytes plus "xls" give
    // "untitled.xls". A name without a dot in that place, such as "data.html", stays as typed.
    if (n > 4 && rt::str::mid(name, n - 3, 1) == ".")
        sle_filename.setText(rt::str::left(name, n - 3) + file_extension);
}

void w_saveas::cb_1_clicked() {
    answered_ = true;
    closeWithReturnObject(str_saveas{sle_filename.text(), file_type_name, headings_flag});
}

void w_saveas::cb_2_clicked() {
    answered_ = true;
    // The type name "0" marks the cancel, along with an empty file name.
    closeWithReturnObject(str_saveas{"", "0", ""});
}

VORN_REGISTER_WINDOW(w_saveas);

}  // namespace common
