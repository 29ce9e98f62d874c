/*
 * Looks up stored records from the parameter the window was opened with and, once confirmed,
 * deletes the first one found. The list's deletion, the child-table deletes and the counter step
 * share one unit of work, so they are committed or given up together. The window closes after the
 * delete button whatever the outcome.
 */
#include "maintenance/w_vorn_pc1.h"

#include <any>
#include <functional>

#include "maintenance/record_keys.h"
#include "runtime/app.h"
#include "runtime/dw/unit_of_work.h"
#include "runtime/functions.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Buttons;
using rt::ui::Icon;

namespace maintenance {

w_vorn_pc1::w_vorn_pc1()
    : DefinedWindow("w_vorn_pc1"),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      sle_pc(bind<rt::ui::SingleLineEdit>("sle_pc")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")) {
    cb_1.clicked = [this] { closeWindow(); };
    cb_2.clicked = [this] { cb_2_clicked(); };
}

void w_vorn_pc1::open() {
    std::string name;
    rt::Value unit;
    if (const auto* bare = std::any_cast<std::string>(&powerObjectParm())) {
        // A bare name, semicolons and all: every stored record of the name.
        name = *bare;
    } else {
        // "abc;12" gives the name "abc" and the unit "12", "abc;" gives an empty but non-null
        // unit, and "abc" leaves the unit null. The cut is at the first semicolon, which is why a
        // name that may contain one has to come as the bare string above.
        const std::string parm = stringParm().isNull() ? "" : stringParm().toString();
        const size_t cut = parm.find(';');
        name = parm.substr(0, cut);
        // Without a unit part the list holds every stored record of the name.
        if (cut != std::string::npos) unit = rt::Value(parm.substr(cut + 1));
    }
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.retrieve(name, unit);
}

// Only the first listed record goes, whichever row is current or selected.
void w_vorn_pc1::cb_2_clicked() {
    // The trailing 2 makes Cancel the default button, and a result of 1 means OK. The row count
    // guards the reads of row 1 that follow.
    if (rt::ui::messageBox("系统提示信息", "真的将库中此记录删除吗？", Icon::Exclamation, Buttons::OkCancel,
                           2) == 1 &&
        dw_1.rowCount() > 0) {
        rt::dw::UnitOfWork unit(rt::app().sqlca);
        std::string error;
        // A failed step reaches the unit together with its text, and the commit result below
        // decides whether the user is told.
        if (unit.ok()) unit.check(deleteFirst(unit, error), error);
        if (!unit.commit())
            rt::ui::messageBox("系统提示信息", "删除失败，库中的记录未作改动。\n" + unit.reason(),
                               Icon::StopSign);
    }
    closeWindow();
}

bool w_vorn_pc1::deleteFirst(rt::dw::UnitOfWork& unit, std::string& error) {
    auto& sqlca = rt::app().sqlca;
    // These values are read before the row is deleted, because afterwards row 1 is the next record
    // or does not exist.
    const rt::Value item_4 = dw_1.getItemString(1, "item_4");
    const rt::Value dqdm = dw_1.getItemString(1, "item_dqdm");
    const rt::Value kind = dw_1.getItemString(1, "item_cglb");
    // The year is the first four characters, so "20150012" gives "2015"; a null item_4 gives an
    // empty text.
    const rt::Value year(item_4.isNull() ? std::string() : item_4.toString().substr(0, 4));
    dw_1.deleteRow(1);
    // deleteRow changes just the list; this update sends the deletion to the database.
    if (!unit.update(dw_1)) {
        error = unit.reason();
        return false;
    }
    for (const std::string& table : recordKeyTables()) {
        // The vorn record is covered by the list update above, so the loop handles the other key
        // tables.
        if (table == "vorn") continue;
        if (sqlca.execute("DELETE FROM " + table + " WHERE item_4 = ? AND item_dqdm = ?", {item_4, dqdm}) ==
            rt::db::kError) {
            error = table + ": " + sqlca.SQLErrText;
            return false;
        }
    }
    using Counter = bool(const rt::Value&, const rt::Value&, const rt::Value&, const rt::Value&);
    // The handler is found by name at run time and may be absent. That counts as a failure, so the
    // record is not removed while its counter stays unchanged.
    auto release = rt::fn::function<Counter>("release_registration_number");
    if (!release) {
        error = "登记号计数器的处理不可用";
        return false;
    }
    if (!release(year, kind, dqdm, item_4)) {
        error = "vorn_dmtj: " + sqlca.SQLErrText;
        return false;
    }
    return true;
}

VORN_REGISTER_WINDOW(w_vorn_pc1);

}  // namespace maintenance
