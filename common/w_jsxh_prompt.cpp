#include "common/w_jsxh_prompt.h"

#include "runtime/app.h"
#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace common {

bool recomputeNumberCounters(std::string* error) {
    rt::db::Transaction& t = rt::app().sqlca;
    auto fail = [&] {
        if (error) *error = t.SQLErrText;
        if (t.inTransaction()) {
            const std::string text = t.SQLErrText;
            t.rollback();
            t.SQLCode = rt::db::kError;
            t.SQLErrText = text;
        }
        return false;
    };
    if (t.begin() != rt::db::kOk) return fail();
    if (t.execute("DELETE FROM vorn_dmtj") < 0) return fail();
    if (t.execute("INSERT INTO vorn_dmtj (year, cglb, dqdm, xh, item_4) "
                  "SELECT substr(item_4, 1, 4), item_cglb, item_dqdm, count(*), max(item_4) FROM vorn "
                  "WHERE item_4 IS NOT NULL AND item_cglb IS NOT NULL AND item_dqdm IS NOT NULL "
                  "GROUP BY substr(item_4, 1, 4), item_cglb, item_dqdm") < 0)
        return fail();
    if (t.commit() != rt::db::kOk) return fail();
    return true;
}

w_jsxh_prompt::w_jsxh_prompt()
    : Window("w_jsxh_prompt", rt::ui::WindowType::Response),
      mle_2(add<rt::ui::MultiLineEdit>("mle_2")),
      p_1(add<rt::ui::Picture>("p_1")),
      st_3(add<rt::ui::StaticText>("st_3")),
      st_2(add<rt::ui::StaticText>("st_2")),
      cb_cancel(add<rt::ui::CommandButton>("cb_cancel")),
      cb_js(add<rt::ui::CommandButton>("cb_js")),
      st_1(add<rt::ui::StaticText>("st_1")),
      mle_1(add<rt::ui::MultiLineEdit>("mle_1")),
      st_jls(add<rt::ui::StaticText>("st_jls")) {
    setTitle("重新计算登记号计数");
    setGeometry(0, 0, 460, 300);
    p_1.setGeometry(20, 20, 48, 48);
    st_jls.setText("登记号计数");
    st_jls.setGeometry(84, 20, 300, 24);
    mle_1.setText("系统按数据年份、成果类别和单位代码记录已经给出的最大登记号。");
    mle_1.displayOnly = true;
    mle_1.setGeometry(84, 48, 356, 50);
    mle_2.setText(
        "导入或整理数据之后，应根据库中现有的成果记录重新计算这些计数。计算不改变任何成果的登记号。");
    mle_2.displayOnly = true;
    mle_2.setGeometry(84, 104, 356, 66);
    st_2.setText("点击“计算”开始重新计算，");
    st_2.setGeometry(84, 178, 356, 22);
    st_3.setText("点击“取消”不作计算。");
    st_3.setGeometry(84, 202, 356, 22);
    st_1.setGeometry(20, 234, 200, 24);
    cb_js.setText("计算");
    cb_js.setGeometry(240, 250, 90, 30);
    cb_js.setTabOrder(10);
    cb_js.isDefault = true;
    cb_cancel.setText("取消");
    cb_cancel.setGeometry(350, 250, 90, 30);
    cb_cancel.setTabOrder(20);
    cb_cancel.isCancel = true;

    cb_js.clicked = [this] { cb_js_clicked(); };
    cb_cancel.clicked = [this] { cb_cancel_clicked(); };
}

std::string w_jsxh_prompt::iniFile() const { return rt::app().appFolder + "vorn11.INI"; }

void w_jsxh_prompt::open() {
    lauto_value = rt::ini::profileString(iniFile(), "sjdr", "lauto", "0");
    if (lauto_value == "1") {
        cb_js.setVisible(false);
        cb_cancel.setVisible(false);
        cb_js.postEvent("clicked");
    }
}

void w_jsxh_prompt::cb_js_clicked() {
    std::string error;
    if (!recomputeNumberCounters(&error)) {
        // The request stays as it was, so that an automatic request is taken up again.
        st_1.setText("处理失败!");
        rt::ui::messageBox("系统信息", "登记号计数重新计算失败，原有计数保持不变。\n" + error,
                           rt::ui::Icon::StopSign);
        closeWindow();
        return;
    }
    st_1.setText("处理完成!");
    rt::ini::setProfileString(iniFile(), "sjdr", "lauto", "0");
    closeWindow();
}

void w_jsxh_prompt::cb_cancel_clicked() {
    rt::ini::setProfileString(iniFile(), "sjdr", "lauto", "0");
    closeWindow();
}

VORN_REGISTER_WINDOW(w_jsxh_prompt);

}  // namespace common
