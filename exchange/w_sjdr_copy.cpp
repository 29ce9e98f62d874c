/*
 * Takes a report package from a file into the window's lists and hands the base class what it
 * needs to store them. cb_1_clicked picks and unpacks the package and sets is_import_mode and
 * is_package_code; cb_dr_clicked loads the unpacked members, so it depends on the first having
 * succeeded. The eight lists keep one order throughout, the order in which packageMembers gives
 * the names. Changing a record's year rewrites its key in dw_1 and in the five child lists
 * together. storeSettings reads the labels and flags at the moment it is called.
 */
#include "exchange/w_sjdr_copy.h"

#include "exchange/package_members.h"
#include "maintenance/code_packages.h"
#include "runtime/app.h"
#include "runtime/functions.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::Value;
using rt::ui::Buttons;
using rt::ui::Icon;

namespace exchange {

namespace {
const char* kInfo = "提示信息";
const char* kSystem = "系统提示信息";

// A null level becomes an empty text, which equals neither "1" nor "2", so none of the level rules
// below applies to it.
std::string level() { return rt::app().registeredLevel.isNull() ? "" : rt::app().registeredLevel.toString(); }
std::string trimmed(const Value& v) { return v.isNull() ? "" : rt::str::trim(v.toString()); }
// Four digits from 1980 to 2050: the years a registration number can begin with here.
bool dataYear(const std::string& y) {
    // With four digits proved first, the order of the texts is the order of the numbers: "1979"
    // fails, "2050" passes, and an empty text fails on its size.
    return y.size() == 4 && y.find_first_not_of("0123456789") == std::string::npos && y >= "1980" &&
           y <= "2050";
}
}  // namespace

w_sjdr_copy::w_sjdr_copy()
    : ImportWindow("w_sjdr_copy"),
      dw_6(bind<rt::ui::DataWindowControl>("dw_6")),
      dw_unit(bind<rt::ui::DataWindowControl>("dw_unit")),
      dw_unitexpert(bind<rt::ui::DataWindowControl>("dw_unitexpert")),
      cb_upyear(bind<rt::ui::CommandButton>("cb_upyear")),
      st_jgmc_(bind<rt::ui::StaticText>("st_jgmc")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_dr.clicked = [this] { cb_dr_clicked(); };
    // 按成果名称 compares the name alone, 按名称和单位 the name and the first completing unit.
    cb_pc.clicked = [this] { checkDuplicates(rb_xd.checked()); };
    cb_upyear.clicked = [this] { cb_upyear_clicked(); };
    // The radio handlers hold a copy of this lambda, because the local one ends with the
    // constructor. It opens the chooser only when the click leaves the button checked.
    auto chooser = [](rt::ui::RadioButton& rb) {
        if (rb.checked()) rt::ui::open("w_jgxz");
    };
    rb_dw.clicked = [this, chooser] { chooser(rb_dw); };
    rb_jg.clicked = [this, chooser] { chooser(rb_jg); };
}

void w_sjdr_copy::open() { ImportWindow::open(); }

std::vector<rt::dw::DataWindow*> w_sjdr_copy::loadLists() {
    return {&dw_1, &dw_2, &dw_3, &dw_4, &dw_5, &dw_6, &dw_unit, &dw_unitexpert};
}

// These are the lists whose rows carry a record's key, the same five that cb_upyear_clicked
// re-keys; dw_unit and dw_unitexpert belong to neither.
std::vector<rt::dw::DataWindow*> w_sjdr_copy::childLists() { return {&dw_2, &dw_3, &dw_4, &dw_5, &dw_6}; }

std::vector<std::string> w_sjdr_copy::memberNames() const {
    std::vector<std::string> names;
    // is_package_code keeps the code of an earlier agency package when a package of another kind
    // follows, so the mode decides whether the code goes into the names.
    const std::string code = is_import_mode == "cgjg" ? is_package_code : "";
    for (const auto& m : packageMembers()) names.push_back(memberFileName(m, code));
    return names;
}

void w_sjdr_copy::cb_1_clicked() {
    if ((rb_dw.checked() && st_wcdw_.text().empty()) || (rb_jg.checked() && st_jgdm_.text().empty())) {
        rt::ui::messageBox(kInfo, "必须选择单位代码！", Icon::Exclamation);
        return;
    }
    st_drwjjb.setText("");
    const std::string name =
        maintenance::choosePackage("ARJ", "files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ", sle_1, st_currpath);
    const std::string lname = rt::str::lower(name);
    // The name is compared in lower case, so CGSBQY.ZIP passes as well. The rule binds level "2"
    // alone.
    if (level() == "2" && lname != "cgsbqy.arj" && lname != "cgsbqy.zip") {
        rt::ui::messageBox(kInfo, "成果完成单位只能导入名称为'cgsbqy.zip 或 cgsbqy.arj'的上报包！",
                           Icon::Exclamation);
        return;
    }
    if (sle_1.text().empty()) return;
    const auto kind = reportPackageKind(name);
    if (!kind) {
        rt::ui::messageBox(kInfo, "所选文件非上报文件，请重新选择！", Icon::Exclamation);
        return;
    }
    // Mode and code must be set before unpack, since memberNames builds the names from both.
    is_import_mode = kind->mode;
    if (kind->mode == "cgjg") is_package_code = kind->code;
    // The members go into a folder of the window's own; nothing beside the package changes.
    std::string error;
    if (!unpack(memberNames(), error)) {
        rt::ui::messageBox(kInfo, "文件未被成功解包！\n" + error, Icon::Exclamation);
        return;
    }
    st_drwjjb.setText("S");
    cb_dr.setEnabled(true);
}

void w_sjdr_copy::cb_dr_clicked() {
    dw_1.reset();
    if (level() == "1") rt::ui::openModal("w_jgxz");
    // Only an agency package asks where its records belong. With package code A01 and A02 in
    // st_jgdm the person must confirm the merge; equal codes go on without a question; with both
    // labels empty the load stops.
    if (is_import_mode == "cgjg") {
        if (is_package_code != st_jgdm_.text() && !st_jgdm_.text().empty()) {
            if (rt::ui::messageBox(kSystem,
                                   "是否将代码为" + is_package_code + "机构的成果归并到" + st_jgmc_.text() +
                                       "(代码为：" + st_jgdm_.text() + ")",
                                   Icon::Exclamation, Buttons::OkCancel, 2) != 1)
                return;
        } else if (st_jgdm_.text().empty() && st_wcdw_.text().empty()) {
            rt::ui::messageBox(kSystem, "必须选择成果归属单位");
            return;
        }
    }
    if (!loadMayStart()) return;
    rt::ui::HourGlass hourglass;

    const std::vector<std::string> names = memberNames();
    // Position i means the same member in lists, names, r, reasons and present, so a new member
    // must be added at the same place in each.
    rt::dw::DataWindow* lists[8] = {&dw_1, &dw_2, &dw_3, &dw_4, &dw_5, &dw_6, &dw_unit, &dw_unitexpert};
    long r[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::string reasons[8];
    for (int i = 0; i < 4; ++i)
        r[i] = importMember(*lists[i], unpacked_->file(names[i]), names[i], reasons[i]);
    dw_1.setSort("item_dqdm A, item_4 D");
    dw_1.sort();
    // The first four members count as present whatever the package holds, so a missing one fails
    // below. The last four may be absent; their lists are emptied all the same, or rows of an
    // earlier load would stay.
    bool present[8] = {true, true, true, true, false, false, false, false};
    for (int i = 4; i < 8; ++i) {
        lists[i]->reset();
        present[i] = !unpacked_->file(names[i]).empty();
        if (present[i]) r[i] = importMember(*lists[i], unpacked_->file(names[i]), names[i], reasons[i]);
    }
    ib_patents_loaded = present[4];
    ib_awards_loaded = present[5];
    for (long i = 1; i <= dw_unit.rowCount(); ++i) dw_unit.setItem(i, "bz", Value(""));

    // An absent member passes, and so does a result of -2, but a present one that gives 0 fails.
    // Lists 0 and 2 are stricter: they need at least one row and are tested first, so their
    // messages win.
    auto usable = [&](int i) { return !present[i] || r[i] > 0 || r[i] == -2; };
    int failed = -1;
    if (r[0] <= 0)
        failed = 0;
    else if (r[2] <= 0)
        failed = 2;
    else
        for (int i : {1, 3, 4, 5, 6, 7})
            if (!usable(i)) {
                failed = i;
                break;
            }
    if (failed >= 0) {
        std::string reason = reasons[failed];
        if (reason.empty()) reason = names[failed] + "：没有数据行";
        const char* text = failed == 0   ? "数据导入失败：成果表为空"
                           : failed == 2 ? "数据导入失败：成果完成人表为空"
                                         : "数据导入失败!";
        st_dr.hide();
        rt::ui::messageBox(kInfo, std::string(text) + "\n" + reason, Icon::Exclamation);
        cb_1.setEnabled(true);
        return;
    }
    loadSucceeded([this] {
        for (long i = 1; i <= dw_1.rowCount(); ++i) {
            dw_1.setItem(i, "item_sjdc", Value("0"));
            dw_1.setItem(i, "item_sjdr", Value("0"));
        }
    });
}

void w_sjdr_copy::cb_upyear_clicked() {
    const long row = dw_1.getRow();
    if (row < 1) {
        rt::ui::messageBox(kSystem, "请选中要更改年份的成果");
        return;
    }
    const auto answer = rt::fn::openModalIfRegistered("w_sjdr_upyear");
    if (!answer) return;
    const std::string year = trimmed(answer->stringParm);
    // The old key is read before anything changes: the sort below moves the row, and the child
    // rows are found by the old number and region.
    const Value old4 = dw_1.getItemString(row, "item_4");
    const Value dqdm = dw_1.getItemString(row, "item_dqdm");
    const std::string name = trimmed(dw_1.getItemString(row, "item_3"));
    if (rt::str::left(trimmed(old4), 4) == year || !dataYear(year)) return;
    // The highest loaded serial of that region and year, compared here: no value becomes syntax.
    long long serial = 0;
    for (long i = 1; i <= dw_1.rowCount(); ++i) {
        const Value k = dw_1.getItemString(i, "item_4"), d = dw_1.getItemString(i, "item_dqdm");
        if (k.isNull() || d.isNull() || d.toString() != trimmed(dqdm) ||
            rt::str::left(k.toString(), 4) != year)
            continue;
        serial = std::max(serial, rt::str::integer(rt::str::right(k.toString(), 6)));
    }
    // One more than 999999 would need seven digits and break the fixed width of the number.
    if (serial >= 999999) {
        rt::ui::messageBox(kSystem, year + "年度的登记号已用完，不能将成果移入该年度！", Icon::Exclamation);
        return;
    }
    if (rt::ui::messageBox(kSystem, "是否将成果'" + name + "'的年份更改为" + year, Icon::Question,
                           Buttons::YesNo, 2) != 1)
        return;
    char buf[16];
    // Six digits with leading zeros follow the year: when the highest serial of 2003 is 17, the
    // new number is 2003000018.
    std::snprintf(buf, sizeof buf, "%06lld", serial + 1);
    const std::string number = year + buf;
    dw_1.setItem(row, "item_4", Value(number));
    dw_1.setSort("item_dqdm A, item_4 D");
    dw_1.sort();
    for (auto* dw : {&dw_2, &dw_3, &dw_4, &dw_5, &dw_6})
        setRecordKey(*dw, old4, dqdm, number, trimmed(dqdm), 1);
    rt::ui::messageBox(kSystem, "数据年份更改完毕!");
    dw_1.selectRow(0, false);
}

ImportLists w_sjdr_copy::importLists() {
    return ImportLists{&dw_1, &dw_2, &dw_3, &dw_4, &dw_5, &dw_6, &dw_unit, &dw_unitexpert};
}

StoreSettings w_sjdr_copy::storeSettings() {
    StoreSettings settings;
    settings.level = level();
    settings.mode = is_import_mode;
    settings.receivingUnit = st_wcdw_.text();
    settings.mergeAgency = st_jgdm_.text();
    settings.patentsLoaded = ib_patents_loaded;
    settings.awardsLoaded = ib_awards_loaded;
    return settings;
}

std::vector<StoredRecord> w_sjdr_copy::namesakes(const StoredNames& stored, long row) {
    return stored.copies(dw_1.getItemString(row, "item_3"), dw_1.getItemString(row, "item_9"));
}

VORN_REGISTER_WINDOW(w_sjdr_copy);

}  // namespace exchange
