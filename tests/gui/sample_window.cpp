#include "tests/gui/sample_window.h"

#include "runtime/ui/registry.h"

namespace guitest {

using namespace rt::ui;
using rt::Value;

w_gui_sample::w_gui_sample()
    : Window("w_gui_sample", WindowType::Main),
      st_title(add<StaticText>("st_title")),
      gb_1(add<GroupBox>("gb_1")),
      st_name(add<StaticText>("st_name")),
      sle_name(add<SingleLineEdit>("sle_name")),
      st_pw(add<StaticText>("st_pw")),
      sle_pw(add<SingleLineEdit>("sle_pw")),
      st_date(add<StaticText>("st_date")),
      em_date(add<EditMask>("em_date")),
      cbx_sjdc(add<CheckBox>("cbx_sjdc")),
      rb_wcdw(add<RadioButton>("rb_wcdw")),
      rb_gljg(add<RadioButton>("rb_gljg")),
      st_kind(add<StaticText>("st_kind")),
      ddlb_kind(add<DropDownListBox>("ddlb_kind")),
      ddplb_level(add<DropDownPictureListBox>("ddplb_level")),
      mle_note(add<MultiLineEdit>("mle_note")),
      lb_files(add<ListBox>("lb_files")),
      tv_units(add<TreeView>("tv_units")),
      tab_1(add<Tab>("tab_1")),
      p_logo(add<Picture>("p_logo")),
      cb_ok(add<CommandButton>("cb_ok")),
      pb_exit(add<PictureButton>("pb_exit")) {
    setTitle("科技成果登记 - 样例窗口");
    setGeometry(0, 0, 820, 640);

    st_title.setText("科技成果登记表");
    st_title.alignment = StaticText::Align::Center;
    st_title.setTextColor(0x000080);
    st_title.setGeometry(20, 10, 380, 28);

    gb_1.setText("基本信息");
    gb_1.setGeometry(16, 44, 392, 250);
    st_name.setText("成果名称：");
    st_name.alignment = StaticText::Align::Right;
    st_name.setGeometry(28, 70, 90, 24);
    sle_name.setGeometry(124, 68, 270, 26);
    sle_name.setTabOrder(10);
    st_pw.setText("口令：");
    st_pw.alignment = StaticText::Align::Right;
    st_pw.setGeometry(28, 104, 90, 24);
    sle_pw.setPassword(true);
    sle_pw.setGeometry(124, 102, 270, 26);
    sle_pw.setTabOrder(20);
    st_date.setText("登记日期：");
    st_date.alignment = StaticText::Align::Right;
    st_date.setGeometry(28, 138, 90, 24);
    em_date.maskType = EditMask::MaskType::Date;
    em_date.mask = "yyyy.mm.dd";
    em_date.setGeometry(124, 136, 120, 26);
    em_date.setTabOrder(30);
    cbx_sjdc.setText("已上报");
    cbx_sjdc.setGeometry(260, 136, 120, 26);
    cbx_sjdc.setTabOrder(40);
    rb_wcdw.setText("完成单位");
    rb_wcdw.group = "login";
    rb_wcdw.setChecked(true);
    rb_wcdw.setGeometry(124, 170, 110, 24);
    rb_gljg.setText("管理机构");
    rb_gljg.group = "login";
    rb_gljg.setTextColor(0x800000);
    rb_gljg.setGeometry(250, 170, 110, 24);
    st_kind.setText("成果类别：");
    st_kind.alignment = StaticText::Align::Right;
    st_kind.setGeometry(28, 206, 90, 24);
    ddlb_kind.setGeometry(124, 204, 150, 26);
    ddlb_kind.setTabOrder(50);
    for (const char* k : {"基础理论", "应用技术", "软科学"}) ddlb_kind.addItem(k);
    ddplb_level.setGeometry(284, 204, 110, 26);
    ddplb_level.addPicture("Custom050!");
    ddplb_level.addItem("国家级", 1);
    ddplb_level.addItem("省级", 1);
    mle_note.setText("成果简介：");
    mle_note.setGeometry(28, 240, 366, 46);

    lb_files.setGeometry(420, 44, 180, 130);
    for (const char* f : {"cgsb001.zip", "cgsb002.zip", "dfjhxx.zip"}) lb_files.addItem(f);
    tv_units.setGeometry(612, 44, 190, 250);
    long root = tv_units.insertItemLast(0, "全部单位", 0, Value("root"), true);
    tv_units.itempopulate = [this](long h) {
        log.push_back("itempopulate");
        tv_units.insertItemLast(h, "北京大学", 0, Value("1001"));
        tv_units.insertItemLast(h, "清华大学", 0, Value("1002"));
    };
    tv_units.selectionchanged = [this](long, long n) {
        const auto* it = tv_units.item(n);
        log.push_back("tv selectionchanged " + (it ? it->label : std::string()));
    };
    (void)root;

    tab_1.setGeometry(420, 184, 180, 110);
    TabPage& pg1 = tab_1.addPage("tabpage_1", "完成人");
    TabPage& pg2 = tab_1.addPage("tabpage_2", "单位");
    pg1.add<StaticText>("st_person").setText("第一完成人");
    pg1.control("st_person").setGeometry(8, 8, 150, 24);
    pg2.add<SingleLineEdit>("sle_unit").setGeometry(8, 8, 150, 26);
    tab_1.selectionchanged = [this](int o, int n) {
        log.push_back("tab " + std::to_string(o) + "->" + std::to_string(n));
    };

    p_logo.setText("图片");
    p_logo.setGeometry(16, 560, 64, 64);

    cb_ok.setText("确定");
    cb_ok.isDefault = true;
    cb_ok.setGeometry(600, 590, 90, 32);
    pb_exit.setText("退出");
    pb_exit.setPictureName("Exit!");
    pb_exit.setGeometry(710, 590, 90, 32);

    sle_name.modified = [this] { log.push_back("modified " + sle_name.text()); };
    cbx_sjdc.clicked = [this] { log.push_back(std::string("cbx ") + (cbx_sjdc.checked() ? "on" : "off")); };
    rb_gljg.clicked = [this] { log.push_back("rb_gljg"); };
    ddlb_kind.selectionchanged = [this](int i) { log.push_back("ddlb " + std::to_string(i)); };
    lb_files.selectionchanged = [this](int i) { log.push_back("lb " + lb_files.itemText(i)); };
    cb_ok.clicked = [this] { log.push_back("cb_ok"); };
    pb_exit.clicked = [this] { closeWindow(); };
    p_logo.clicked = [this] { log.push_back("p_logo"); };
}

w_gui_dialog::w_gui_dialog()
    : Window("w_gui_dialog", WindowType::Response),
      sle_answer(add<SingleLineEdit>("sle_answer")),
      cb_ok(add<CommandButton>("cb_ok")),
      cb_cancel(add<CommandButton>("cb_cancel")) {
    setTitle("输入");
    setGeometry(0, 0, 300, 140);
    sle_answer.setGeometry(20, 20, 260, 26);
    cb_ok.setText("确定");
    cb_ok.setGeometry(60, 80, 80, 30);
    cb_cancel.setText("取消");
    cb_cancel.setGeometry(160, 80, 80, 30);
    cb_ok.clicked = [this] { closeWithReturn(Value(sle_answer.text())); };
    cb_cancel.clicked = [this] { closeWindow(); };
}

w_gui_frame::w_gui_frame() : Window("w_gui_frame", WindowType::MdiFrame) {
    setTitle("科技成果登记系统");
    setGeometry(0, 0, 900, 600);
    auto m = std::make_unique<Menu>("m_main");
    MenuItem& glrz = m->add("m_glrz", "用户管理");
    glrz.toolbarItemText = "用户注册";
    glrz.microHelp = "用户管理";
    MenuItem& m6 = glrz.add("m_6", "用户注册");
    m6.clicked = [this] { log.push_back("m_6"); };
    glrz.add("m_-1", "-");
    glrz.add("m_5", "导入用户注册信息").clicked = [this] { log.push_back("m_5"); };
    MenuItem& ex = m->add("m_exit", "退出");
    ex.toolbarItemText = "退出";
    ex.clicked = [this] { log.push_back("m_exit"); };
    setMenu(std::move(m));
}

void registerSampleWindows() {
    registerWindow("w_gui_sample", [] { return std::unique_ptr<Window>(new w_gui_sample); });
    registerWindow("w_gui_dialog", [] { return std::unique_ptr<Window>(new w_gui_dialog); });
    registerWindow("w_gui_frame", [] { return std::unique_ptr<Window>(new w_gui_frame); });
}

}  // namespace guitest
