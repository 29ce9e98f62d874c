#include "maintenance/w_help_input.h"

#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace maintenance {

w_help_input::w_help_input()
    : DefinedWindow("w_help_input"),
      st_3(bind<rt::ui::StaticText>("st_3")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      cb_print(bind<rt::ui::CommandButton>("cb_print")),
      cb_close(bind<rt::ui::CommandButton>("cb_close")),
      mle_help(bind<rt::ui::MultiLineEdit>("mle_help")),
      dw_help(bind<rt::ui::DataWindowControl>("dw_help")) {
    // The fields take the limits of the help-text table's columns.
    dw_help.setDataObject("d_help_input");
    sle_1.limitBy(dw_help, "helpkey");
    sle_2.limitBy(dw_help, "helptitle");
    mle_help.limitBy(dw_help, "helptext");
    cb_print.clicked = [this] { cb_print_clicked(); };
    cb_close.clicked = [this] { closeWindow(); };
}

// The text grows with the window; the buttons keep 150 units from the bottom and 35 apart.
void w_help_input::resize(int width, int height) {
    mle_help.setGeometry(mle_help.x(), mle_help.y(), width - mle_help.x() - 75, height - mle_help.y() - 200);
    cb_print.setGeometry((width - cb_print.width()) / 3, height - 150, cb_print.width(), cb_print.height());
    cb_close.setGeometry(cb_print.x() + cb_print.width() + 35, height - 150, cb_close.width(),
                         cb_close.height());
}

// The message shows the title stored for the key ("*" for a key without a row) before the
// write; a failed write is reported.
void w_help_input::cb_print_clicked() {
    // A field refused as it was left keeps the keyboard, and nothing is written.
    for (rt::ui::EditBase* e :
         {static_cast<rt::ui::EditBase*>(&sle_1), static_cast<rt::ui::EditBase*>(&sle_2)})
        if (!e->misfit().empty()) {
            e->setFocus();
            return;
        }
    auto& sqlca = rt::app().sqlca;
    rt::Value found("*");
    if (sqlca.selectInto("SELECT helptitle FROM vorn_help WHERE helpkey = ?", {sle_1.text()}, {&found}) ==
        rt::db::kError)
        return rt::ui::readFailed(sqlca.SQLErrText, "帮助信息没有存储。");
    rt::ui::messageBox("", found.isNull() ? "" : found.toString());
    const bool absent = !found.isNull() && found.toString() == "*";
    const int rc =
        absent ? sqlca.execute("INSERT INTO vorn_help (helpkey, helptitle, helptext) VALUES (?, ?, ?)",
                               {sle_1.text(), sle_2.text(), mle_help.text()})
               : sqlca.execute("UPDATE vorn_help SET helptitle = ?, helptext = ? WHERE helpkey = ?",
                               {sle_2.text(), mle_help.text(), sle_1.text()});
    if (rc == rt::db::kError)
        rt::ui::messageBox("系统提示信息", "帮助信息存盘失败!\n" + sqlca.SQLErrText, Icon::StopSign);
}

VORN_REGISTER_WINDOW(w_help_input);

}  // namespace maintenance
