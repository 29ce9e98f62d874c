/*
 * Rebuilds the counter table from the records, either on the user's click or at once when the ini
 * file requests it. open reads the lauto entry and, for "1", posts the same click that the button
 * would give. cb_js_clicked runs recomputeNumberCounters first and clears the request only after
 * it succeeds, so a failed pass leaves the request standing. Failures are returned to the opener
 * as kPassFailed, while success and cancel close without a result.
 */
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
            // The message is saved before the rollback and put back with the error code, because
            // the rollback is itself a database call that can replace both.
            const std::string text = t.SQLErrText;
            t.rollback();
            t.SQLCode = rt::db::kError;
            t.SQLErrText = text;
        }
        return false;
    };
    if (t.begin() != rt::db::kOk) return fail();
    // Delete and insert share one transaction, so a failed insert also undoes the emptying.
    if (t.execute("DELETE FROM vorn_dmtj") < 0) return fail();
    // The year is the first four characters of item_4. Two records with 20010005 and 20010009, of
    // equal kind and region, give one row with year 2001, xh 2 and item_4 20010009. Records
    // lacking any of the three values are not counted.
    if (t.execute("INSERT INTO vorn_dmtj (year, cglb, dqdm, xh, item_4) "
                  "SELECT substr(item_4, 1, 4), item_cglb, item_dqdm, count(*), max(item_4) FROM vorn "
                  "WHERE item_4 IS NOT NULL AND item_cglb IS NOT NULL AND item_dqdm IS NOT NULL "
                  "GROUP BY substr(item_4, 1, 4), item_cglb, item_dqdm") < 0)
        return fail();
    if (t.commit() != rt::db::kOk) return fail();
    return true;
}

w_jsxh_prompt::w_jsxh_prompt()
    : DefinedWindow("w_jsxh_prompt"),
      mle_2(bind<rt::ui::MultiLineEdit>("mle_2")),
      p_1(bind<rt::ui::Picture>("p_1")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      cb_cancel(bind<rt::ui::CommandButton>("cb_cancel")),
      cb_js(bind<rt::ui::CommandButton>("cb_js")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      mle_1(bind<rt::ui::MultiLineEdit>("mle_1")),
      st_jls(bind<rt::ui::StaticText>("st_jls")) {
    cb_js.clicked = [this] { cb_js_clicked(); };
    cb_cancel.clicked = [this] { cb_cancel_clicked(); };
}

std::string w_jsxh_prompt::iniFile() const { return rt::profileFile(); }

void w_jsxh_prompt::open() {
    lauto_value = rt::ini::profileString(iniFile(), "sjdr", "lauto", "0");
    if (lauto_value == "1") {
        cb_js.setVisible(false);
        cb_cancel.setVisible(false);
        // The click is posted, not called, so that the pass runs after open has returned; the
        // buttons are hidden because no answer is awaited.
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
        closeWithReturn(rt::Value(kPassFailed));
        return;
    }
    // The request is cleared only when that is written; else the pass is said to have failed.
    if (std::string why; !rt::ini::setProfileString(iniFile(), "sjdr", "lauto", "0", &why)) {
        st_1.setText("处理失败!");
        rt::ui::messageBox("系统信息",
                           "登记号计数已重新计算，但处理请求没有清除！\n" + iniFile() + " 无法写入。\n" + why,
                           rt::ui::Icon::StopSign);
        closeWithReturn(rt::Value(kPassFailed));
        return;
    }
    st_1.setText("处理完成!");
    closeWindow();
}

void w_jsxh_prompt::cb_cancel_clicked() {
    // Cancelling withdraws the request too, so once this is written the next opening shows the
    // buttons.
    rt::ini::setProfileString(iniFile(), "sjdr", "lauto", "0");
    closeWindow();
}

VORN_REGISTER_WINDOW(w_jsxh_prompt);

}  // namespace common
