#include "maintenance/w_tjtb_main.h"

#include "runtime/ui/registry.h"

namespace maintenance {

w_tjtb_main::w_tjtb_main()
    : Window("w_tjtb_main", rt::ui::WindowType::Main),
      rb_6(add<rt::ui::RadioButton>("rb_6")),
      cb_ini(add<rt::ui::CommandButton>("cb_ini")),
      cb_save(add<rt::ui::CommandButton>("cb_save")),
      cb_exit(add<rt::ui::CommandButton>("cb_exit")),
      st_1(add<rt::ui::StaticText>("st_1")),
      cb_4(add<rt::ui::CommandButton>("cb_4")),
      cb_del(add<rt::ui::CommandButton>("cb_del")),
      cb_locate(add<rt::ui::CommandButton>("cb_locate")),
      cb_add(add<rt::ui::CommandButton>("cb_add")),
      rb_5(add<rt::ui::RadioButton>("rb_5")),
      rb_4(add<rt::ui::RadioButton>("rb_4")),
      rb_3(add<rt::ui::RadioButton>("rb_3")),
      rb_2(add<rt::ui::RadioButton>("rb_2")),
      rb_1(add<rt::ui::RadioButton>("rb_1")),
      ddlb_zblb(add<rt::ui::DropDownListBox>("ddlb_zblb")),
      rb_cglb1(add<rt::ui::RadioButton>("rb_cglb1")),
      rb_cglb2(add<rt::ui::RadioButton>("rb_cglb2")),
      rb_cglb3(add<rt::ui::RadioButton>("rb_cglb3")),
      gb_2(add<rt::ui::GroupBox>("gb_2")),
      gb_1(add<rt::ui::GroupBox>("gb_1")),
      dw_sjcl(add<rt::ui::DataWindowControl>("dw_sjcl")) {
    setTitle("数据录入");
    setGeometry(0, 0, 900, 600);
    st_1.setText("指标类别：");
    st_1.alignment = rt::ui::StaticText::Align::Right;
    st_1.setGeometry(16, 18, 80, 24);
    ddlb_zblb.setGeometry(102, 14, 160, 26);
    ddlb_zblb.setTabOrder(10);
    for (const char* k : {"应用技术", "软科学", "基础理论"}) ddlb_zblb.addItem(k);
    gb_1.setText("成果类别");
    gb_1.setGeometry(280, 4, 300, 48);
    struct Radio {
        rt::ui::RadioButton& rb;
        const char* text;
    };
    int x = 292;
    for (Radio r : {Radio{rb_cglb1, "应用技术"}, Radio{rb_cglb2, "软科学"}, Radio{rb_cglb3, "基础理论"}}) {
        r.rb.setText(r.text);
        r.rb.setGeometry(x, 22, 90, 24);
        x += 96;
    }
    rb_cglb1.setChecked(true);
    gb_2.setText("录入内容");
    gb_2.setGeometry(596, 4, 288, 180);
    int y = 24;
    for (Radio r : {Radio{rb_1, "成果概况"}, Radio{rb_2, "立项情况"}, Radio{rb_3, "完成单位"},
                    Radio{rb_4, "完成人员"}, Radio{rb_5, "专利情况"}, Radio{rb_6, "获奖情况"}}) {
        r.rb.setText(r.text);
        r.rb.setGeometry(612, y, 120, 24);
        y += 26;
    }
    rb_1.setChecked(true);
    dw_sjcl.setGeometry(16, 196, 868, 320);
    dw_sjcl.setTabOrder(20);
    struct Button {
        rt::ui::CommandButton& cb;
        const char* text;
    };
    x = 16;
    int tab = 30;
    for (Button b :
         {Button{cb_add, "增加"}, Button{cb_del, "删除"}, Button{cb_save, "存盘"}, Button{cb_locate, "帮助"},
          Button{cb_ini, "初始化"}, Button{cb_4, "打印"}, Button{cb_exit, "退出"}}) {
        b.cb.setText(b.text);
        b.cb.setGeometry(x, 536, 110, 32);
        b.cb.setTabOrder(tab);
        x += 124;
        tab += 10;
    }
    cb_exit.isCancel = true;

    dw_sjcl.setDataObject("d_tjtb_main");
    cb_add.clicked = [this] { dw_sjcl.scrollToRow(dw_sjcl.insertRow(0)); };
    cb_del.clicked = [this] {
        if (dw_sjcl.getRow() > 0) dw_sjcl.deleteRow(dw_sjcl.getRow());
    };
    cb_locate.clicked = [] { rt::ui::openWithParm("w_help", rt::Value("")); };
    cb_exit.clicked = [this] { closeWindow(); };
}

void w_tjtb_main::open() { ddlb_zblb.selectItem(1); }

VORN_REGISTER_WINDOW(w_tjtb_main);

}  // namespace maintenance
