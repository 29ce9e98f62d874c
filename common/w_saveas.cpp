#include "common/w_saveas.h"

#include "common/dialog_close.h"
#include "common/structures.h"
#include "runtime/app.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"

namespace common {

w_saveas::w_saveas()
    : Window("w_saveas", rt::ui::WindowType::Response),
      st_curpath(add<rt::ui::StaticText>("st_curpath")),
      lb_1(add<rt::ui::ListBox>("lb_1")),
      cb_2(add<rt::ui::CommandButton>("cb_2")),
      cb_1(add<rt::ui::CommandButton>("cb_1")),
      cbx_header(add<rt::ui::CheckBox>("cbx_header")),
      rb_dbf(add<rt::ui::RadioButton>("rb_dbf")),
      rb_text(add<rt::ui::RadioButton>("rb_text")),
      rb_excel(add<rt::ui::RadioButton>("rb_excel")),
      sle_filename(add<rt::ui::SingleLineEdit>("sle_filename")),
      gb_2(add<rt::ui::GroupBox>("gb_2")),
      gb_1(add<rt::ui::GroupBox>("gb_1")) {
    setTitle("另存为");
    setGeometry(0, 0, 520, 330);

    gb_1.setText("文件名");
    gb_1.setGeometry(12, 8, 300, 310);
    sle_filename.setGeometry(24, 32, 276, 26);
    sle_filename.setTabOrder(10);
    st_curpath.setGeometry(24, 66, 276, 22);
    lb_1.setGeometry(24, 92, 276, 214);
    lb_1.setTabOrder(20);

    gb_2.setText("文件类型");
    gb_2.setGeometry(324, 8, 184, 130);
    rb_dbf.setText("dBASE 文件 (*.dbf)");
    rb_dbf.setGeometry(336, 32, 164, 24);
    rb_dbf.group = "type";
    rb_dbf.setChecked(true);
    rb_dbf.setTabOrder(30);
    rb_text.setText("文本文件 (*.txt)");
    rb_text.setGeometry(336, 64, 164, 24);
    rb_text.group = "type";
    rb_text.setTabOrder(40);
    rb_excel.setText("Excel 文件 (*.xls)");
    rb_excel.setGeometry(336, 96, 164, 24);
    rb_excel.group = "type";
    rb_excel.setTabOrder(50);

    cbx_header.setText("保存列标题");
    cbx_header.setGeometry(336, 150, 164, 24);
    cbx_header.setTabOrder(60);

    cb_1.setText("确定");
    cb_1.setGeometry(370, 230, 100, 30);
    cb_1.setTabOrder(70);
    cb_1.isDefault = true;
    cb_2.setText("取消");
    cb_2.setGeometry(370, 272, 100, 30);
    cb_2.setTabOrder(80);
    cb_2.isCancel = true;

    on("ue_replfilename", [this] { ue_replfilename(); });
    rb_dbf.clicked = [this] { chooseType("dbf", "dBASE3!"); };
    rb_text.clicked = [this] { chooseType("txt", "Text!"); };
    rb_excel.clicked = [this] { chooseType("xls", "Excel!"); };
    sle_filename.modified = [this] { triggerEvent("ue_replfilename"); };
    cbx_header.clicked = [this] { headings_flag = cbx_header.checked() ? "true" : "false"; };
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
}

void w_saveas::open() {
    lb_1.dirList("*.*", rt::ui::ListBox::kFiles | rt::ui::ListBox::kDrives, &st_curpath);
    const std::string path = st_curpath.text();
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
    if (n > 4 && rt::str::mid(name, n - 3, 1) == ".")
        sle_filename.setText(rt::str::left(name, n - 3) + file_extension);
}

void w_saveas::cb_1_clicked() {
    answered_ = true;
    closeWithReturnObject(str_saveas{sle_filename.text(), file_type_name, headings_flag});
}

void w_saveas::cb_2_clicked() {
    answered_ = true;
    closeWithReturnObject(str_saveas{"", "0", ""});
}

VORN_REGISTER_WINDOW(w_saveas);

}  // namespace common
