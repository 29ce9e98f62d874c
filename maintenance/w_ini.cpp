#include "maintenance/w_ini.h"

#include "maintenance/f_open_title.h"
#include "maintenance/password.h"
#include "maintenance/schema.h"
#include "runtime/app.h"
#include "runtime/dw/unit_of_work.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace maintenance {

using rt::ui::Buttons;
using rt::ui::Icon;

namespace {

std::string trimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

w_ini::w_ini()
    : DefinedWindow("w_ini"),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      cb_4(bind<rt::ui::CommandButton>("cb_4")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
    cb_3.clicked = [this] { closeWindow(); };
    cb_4.clicked = [this] { cb_4_clicked(); };
}

void w_ini::open() { sle_1.setFocus(); }

void w_ini::cb_1_clicked() {
    rt::ui::HourGlass hourglass;
    const std::string typed = trimBlanks(sle_1.text());
    if (typed.empty()) {
        rt::ui::messageBox("提示信息", "您必须输口令！");
        return;
    }
    if (!checkPassword(rt::app().sqlca, typed)) {
        rt::ui::messageBox("提示信息", "对不起！口令错，您不能进行初始化操作！");
        return;
    }
    if (rt::ui::messageBox("提示信息", "是否真的要将所有表清空", Icon::Question, Buttons::OkCancel, 2) != 1)
        return;

    st_2.show();
    std::string error;
    const bool ok = rebuildTables(error);
    st_2.hide();
    if (ok)
        rt::ui::messageBox("系统提示信息", "初始化完成");
    else
        rt::ui::messageBox("系统提示信息", "初始化失败，数据库未作任何改动。\n" + error, Icon::StopSign);
}

bool w_ini::rebuildTables(std::string& error) {
    rt::db::Transaction& sqlca = rt::app().sqlca;
    rt::dw::UnitOfWork unit(sqlca);
    // A table that is not there needs no dropping; any other failed drop is a failure (a
    // failed statement ends the unit of work on a server, so nothing is probed after one).
    for (const std::string& table : recordDropOrder()) unit.execute("DROP TABLE IF EXISTS " + table);
    for (const TableDef& t : tables())
        if (t.group == TableGroup::Record)
            for (const std::string& sql : createStatements(t, sqlca.dialect())) unit.execute(sql);
    for (const std::string& table : initialisationEmptied()) unit.execute("DELETE FROM " + table);
    if (unit.commit()) return true;
    error = unit.reason();
    return false;
}

void w_ini::cb_2_clicked() { rt::ui::openWithParm("w_changpw", rt::Value(sle_1.text())); }

// Help of the window; the help text is not reset first, so a key without a row shows the text
// of the previous lookup.
void w_ini::cb_4_clicked() {
    maintenance::f_open_title(helpKey());
    if (rt::ui::isRegistered("w_help")) rt::ui::openWithParm("w_help", rt::Value(rt::app().helpText));
}

VORN_REGISTER_WINDOW(w_ini);

}  // namespace maintenance
