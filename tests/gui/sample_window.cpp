/*
 * Builds three windows in code, with fixed texts, positions and data, so that tests can drive them
 * and read back what happened. Handlers in the sample window and the frame append short strings to
 * that window's own log, while the dialog hands its answer back through its return value. Call
 * registerSampleWindows before opening a window by name: it also puts d_gui_region into the
 * library, which the item_dqdm column of the sample form names as its drop-down. The factories it
 * registers build a new window on each call.
 */
#include "tests/gui/sample_window.h"

#include "runtime/dw/dataobject.h"
#include "runtime/ui/registry.h"

namespace guitest {

using namespace rt::ui;
using rt::Value;

// The members are references, so each must be bound here to the control that add returns. C++ runs
// these initialisers in the order the header declares the members, so a new control needs its
// place in both lists. The handlers below capture this, so the window must stay at one address for
// as long as they can run.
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
      pb_exit(add<PictureButton>("pb_exit")),
      dw_form(add<DataWindowControl>("dw_form")),
      dw_grid(add<DataWindowControl>("dw_grid")) {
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
    // Tab orders rise in tens over the whole window, from 10 here to 70 on dw_grid, which leaves
    // room to put a control between two others without renumbering.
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
    // Both radio buttons carry the same group string, and just one of them starts checked; keep
    // the two strings equal.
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
    // Both items pass picture number 1, and one picture has been added before them.
    ddplb_level.addItem("国家级", 1);
    ddplb_level.addItem("省级", 1);
    mle_note.setText("成果简介：");
    mle_note.setGeometry(28, 240, 366, 46);

    lb_files.setGeometry(420, 44, 180, 130);
    for (const char* f : {"cgsb001.zip", "cgsb002.zip", "dfjhxx.zip"}) lb_files.addItem(f);
    tv_units.setGeometry(612, 44, 190, 250);
    // Only the root is inserted here, before either handler is set. Its children come from
    // itempopulate, so a test can tell from the log whether the node was filled.
    long root = tv_units.insertItemLast(0, "全部单位", 0, Value("root"), true);
    tv_units.itempopulate = [this](long h) {
        log.push_back("itempopulate");
        tv_units.insertItemLast(h, "北京大学", 0, Value("1001"));
        tv_units.insertItemLast(h, "清华大学", 0, Value("1002"));
    };
    tv_units.selectionchanged = [this](long, long n) {
        // The lookup can give null, in which case the entry is logged with an empty label.
        const auto* it = tv_units.item(n);
        log.push_back("tv selectionchanged " + (it ? it->label : std::string()));
    };
    (void)root;

    tab_1.setGeometry(420, 184, 180, 110);
    TabPage& pg1 = tab_1.addPage("tabpage_1", "完成人");
    TabPage& pg2 = tab_1.addPage("tabpage_2", "单位");
    // Controls on a tab page have no member in the class; they are reached through the page by
    // name, as the next line does.
    pg1.add<StaticText>("st_person").setText("第一完成人");
    pg1.control("st_person").setGeometry(8, 8, 150, 24);
    pg2.add<SingleLineEdit>("sle_unit").setGeometry(8, 8, 150, 26);
    // Going from page 1 to page 2 logs "tab 1->2".
    tab_1.selectionchanged = [this](int o, int n) {
        log.push_back("tab " + std::to_string(o) + "->" + std::to_string(n));
    };

    dw_form.setGeometry(16, 304, 392, 250);
    // The coded columns store one value and show another: item_cglb keeps "2" for 应用技术, and
    // item_dqdm keeps a dm value while showing the mc of the same row in d_gui_region.
    dw_form.setDefinition(rt::dw::DataObject::fromYaml(R"(
style: freeform
columns:
  - {name: item_4, type: char(10), caption: 登记号, protect: true}
  - {name: item_3, type: char(140), caption: 成果名称}
  - {name: item_cglb, type: char(1), caption: 成果类别,
     edit: {ddlb: [{display: 基础理论, code: "1"}, {display: 应用技术, code: "2"}, {display: 软科学, code: "3"}]}}
  - {name: item_dqdm, type: char(6), caption: 地区, edit: {dddw: {name: d_gui_region, display: mc, data: dm}}}
  - {name: item_sjdc, type: char(1), caption: 上报, edit: {checkbox: {on: "1", off: "0", text: 已上报}}}
  - {name: item_9, type: char(60), caption: 完成单位}
)",
                                                       "d_gui_form", "d_gui_form"));
    // The drop-down's rows are filled by hand, since its definition holds columns only. The names
    // dm and mc must match those in registerSampleWindows, and each code fills char(6) exactly.
    // Without a child the rows are skipped.
    if (rt::dw::DataWindow* region = dw_form.getChild("item_dqdm")) {
        for (auto [dm, mc] : {std::pair{"110000", "北京市"}, std::pair{"310000", "上海市"}}) {
            long r = region->insertRow(0);
            region->setItem(r, "dm", Value(dm));
            region->setItem(r, "mc", Value(mc));
        }
    }
    // The row stores codes, not display texts: "2" stands for 应用技术, "310000" for 上海市, and "0" is
    // the off value of the checkbox.
    dw_form.insertRow(0);
    dw_form.setItem(1, "item_4", Value("2026000001"));
    dw_form.setItem(1, "item_3", Value("稻瘟病抗性基因研究"));
    dw_form.setItem(1, "item_cglb", Value("2"));
    dw_form.setItem(1, "item_dqdm", Value("310000"));
    dw_form.setItem(1, "item_sjdc", Value("0"));
    dw_form.setItem(1, "item_9", Value("农业科学院"));
    dw_form.setTabOrder(60);

    dw_grid.setGeometry(420, 304, 382, 250);
    dw_grid.setDefinition(rt::dw::DataObject::fromYaml(R"(
style: grid
columns:
  - {name: item_4, type: char(10), caption: 登记号, width: 90, protect: true}
  - {name: item_3, type: char(140), caption: 成果名称, width: 160}
  - {name: item_sjdc, type: char(1), caption: 已上报, width: 60, edit: {checkbox: {on: "1", off: "0"}}}
)",
                                                       "d_gui_grid", "d_gui_grid"));
    const char* rows[][3] = {{"2026000001", "稻瘟病抗性基因研究", "0"},
                             {"2026000002", "高速列车减振技术", "1"},
                             {"2026000003", "城市水资源规划", "0"}};
    // Each row is filled through the number insertRow returns, so the loop does not depend on how
    // many rows the grid already has.
    for (auto& r : rows) {
        long n = dw_grid.insertRow(0);
        dw_grid.setItem(n, "item_4", Value(r[0]));
        dw_grid.setItem(n, "item_3", Value(r[1]));
        dw_grid.setItem(n, "item_sjdc", Value(r[2]));
    }
    dw_grid.selectRow(2, true);
    dw_grid.setTabOrder(70);
    // Makes one handler per control, differing only in the name it logs, such as "dw_grid
    // itemchanged 2 item_3 abc". The name is kept as a bare pointer, so pass a string literal or
    // something else that outlives the window. itemchangedAnswer is read when the handler runs, so
    // a test can change the answer after the window is built.
    auto itemchanged = [this](const char* dw) {
        return [this, dw](long row, const std::string& col, const std::string& data) {
            log.push_back(std::string(dw) + " itemchanged " + std::to_string(row) + " " + col + " " + data);
            return itemchangedAnswer;
        };
    };
    // Set after the rows are filled, so the starting values cannot reach these handlers.
    dw_form.itemchanged = itemchanged("dw_form");
    dw_grid.itemchanged = itemchanged("dw_grid");
    dw_grid.clicked = [this](long row, const std::string& col) {
        log.push_back("dw_grid clicked " + std::to_string(row) + " " + col);
        return 0;
    };
    dw_grid.rowfocuschanged = [this](long row) {
        log.push_back("dw_grid rowfocuschanged " + std::to_string(row));
    };

    p_logo.setText("图片");
    p_logo.setGeometry(16, 560, 64, 64);

    cb_ok.setText("确定");
    cb_ok.isDefault = true;
    cb_ok.setGeometry(600, 590, 90, 32);
    pb_exit.setText("退出");
    pb_exit.setPictureName("Exit!");
    pb_exit.setGeometry(710, 590, 90, 32);

    // The text is read when the event comes, so the log holds the value of that moment. The
    // handlers below that read a control's state work the same way.
    sle_name.modified = [this] { log.push_back("modified " + sle_name.text()); };
    cbx_sjdc.clicked = [this] { log.push_back(std::string("cbx ") + (cbx_sjdc.checked() ? "on" : "off")); };
    rb_gljg.clicked = [this] { log.push_back("rb_gljg"); };
    ddlb_kind.selectionchanged = [this](int i) { log.push_back("ddlb " + std::to_string(i)); };
    lb_files.selectionchanged = [this](int i) { log.push_back("lb " + lb_files.itemText(i)); };
    cb_ok.clicked = [this] { log.push_back("cb_ok"); };
    // Writes no log entry, unlike the other click handlers here; a test has to look at the window
    // itself to see its effect.
    pb_exit.clicked = [this] { closeWindow(); };
    p_logo.clicked = [this] { log.push_back("p_logo"); };
    // Several handlers were already live during the set-up above, so this makes sure a test starts
    // with an empty log.
    log.clear();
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
    // The text is copied into the Value before closeWithReturn starts, so the answer does not
    // depend on the edit outliving the call. Cancel closes without giving a value.
    cb_ok.clicked = [this] { closeWithReturn(Value(sle_answer.text())); };
    cb_cancel.clicked = [this] { closeWindow(); };
}

w_gui_frame::w_gui_frame() : Window("w_gui_frame", WindowType::MdiFrame) {
    setTitle("科技成果登记系统");
    setGeometry(0, 0, 900, 600);
    // The item references below point into the Menu itself. Moving the unique_ptr at the end hands
    // over ownership but leaves that object where it is.
    auto m = std::make_unique<Menu>("m_main");
    MenuItem& glrz = m->add("m_glrz", "用户管理");
    // The toolbar text differs from the menu text 用户管理 here, so a test can tell which one is
    // shown; the other two toolbar entries repeat their menu text.
    glrz.toolbarItemText = "用户注册";
    glrz.microHelp = "用户管理";
    MenuItem& m6 = glrz.add("m_6", "用户注册");
    m6.clicked = [this] { log.push_back("m_6"); };
    glrz.add("m_-1", "-");
    glrz.add("m_5", "导入用户注册信息").clicked = [this] { log.push_back("m_5"); };
    MenuItem& sjcl = m->add("m_sjcl", "数据处理");
    sjcl.toolbarItemText = "数据处理";
    sjcl.add("m_sjcl_outcome", "科技成果").clicked = [this] { log.push_back("m_sjcl_outcome"); };
    sjcl.add("m_sjcl_unit", "单位信息").clicked = [this] { log.push_back("m_sjcl_unit"); };
    MenuItem& ex = m->add("m_exit", "退出");
    ex.toolbarItemText = "退出";
    // This top-level item has no children and carries its own handler, which only logs: choosing
    // it leaves the frame open.
    ex.clicked = [this] { log.push_back("m_exit"); };
    setMenu(std::move(m));
}

void registerSampleWindows() {
    // The name and the columns dm and mc are what the item_dqdm column refers to, so a rename has
    // to be made in both places.
    rt::dw::library().add(rt::dw::DataObject::fromYaml(R"(
style: grid
columns:
  - {name: dm, type: char(6), caption: 代码}
  - {name: mc, type: char(40), caption: 名称}
)",
                                                       "d_gui_region", "d_gui_region"));
    // The return type is spelled out as a pointer to the base class, so that all three factories
    // have the same signature.
    registerWindow("w_gui_sample", [] { return std::unique_ptr<Window>(new w_gui_sample); });
    registerWindow("w_gui_dialog", [] { return std::unique_ptr<Window>(new w_gui_dialog); });
    registerWindow("w_gui_frame", [] { return std::unique_ptr<Window>(new w_gui_frame); });
}

}  // namespace guitest
