#include "maintenance/w_ini.h"

#include "maintenance/f_open_title.h"
#include "maintenance/password.h"
#include "maintenance/schema.h"
#include "runtime/app.h"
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

// A unit of work on the shared connection: its own transaction, or a savepoint inside one that
// is already open. Rolls back unless committed.
class UnitOfWork {
public:
    explicit UnitOfWork(rt::db::Transaction& t) : t_(t), nested_(t.inTransaction()) {
        ok_ = (nested_ ? t_.execute("SAVEPOINT w_ini") : t_.begin()) != rt::db::kError;
        if (!ok_) error_ = t_.SQLErrText;
    }
    ~UnitOfWork() {
        if (ok_ && !done_) rollback();
    }
    bool started() const { return ok_; }
    const std::string& error() const { return error_; }
    bool commit() {
        done_ = true;
        int rc = nested_ ? t_.execute("RELEASE w_ini") : t_.commit();
        if (rc == rt::db::kError) {
            error_ = t_.SQLErrText;
            rollback();
            return false;
        }
        return true;
    }
    void rollback() {
        done_ = true;
        if (nested_) {
            t_.execute("ROLLBACK TO w_ini");
            t_.execute("RELEASE w_ini");
        } else {
            t_.rollback();
        }
    }

private:
    rt::db::Transaction& t_;
    bool nested_;
    bool ok_ = false, done_ = false;
    std::string error_;
};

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
    UnitOfWork unit(sqlca);
    if (!unit.started()) {
        error = unit.error();
        return false;
    }
    // A table that is not there needs no dropping; any other failed drop is a failure.
    for (const std::string& table : recordDropOrder()) {
        if (sqlca.execute("drop table " + table) != rt::db::kError) continue;
        std::string dropError = sqlca.SQLErrText;
        auto probe = sqlca.open("SELECT 1 FROM " + table + " WHERE 1 = 0");
        if (probe) {
            error = dropError;
            return false;
        }
    }
    for (const TableDef& t : tables()) {
        if (t.group != TableGroup::Record) continue;
        for (const std::string& sql : createStatements(t, sqlca.dialect())) {
            if (sqlca.execute(sql) == rt::db::kError) {
                error = sqlca.SQLErrText;
                return false;
            }
        }
    }
    for (const std::string& table : initialisationEmptied()) {
        if (sqlca.execute("DELETE FROM " + table) == rt::db::kError) {
            error = sqlca.SQLErrText;
            return false;
        }
    }
    if (!unit.commit()) {
        error = unit.error();
        return false;
    }
    return true;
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
