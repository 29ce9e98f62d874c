#include "exchange/w_sjdr_copy.h"

#include <set>

#include "exchange/import_store.h"
#include "exchange/package_members.h"
#include "maintenance/code_packages.h"
#include "maintenance/schema.h"
#include "runtime/app.h"
#include "runtime/functions.h"
#include "runtime/ini.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "shell/f_open_title.h"

using rt::Value;
using rt::ui::Buttons;
using rt::ui::Icon;

namespace exchange {

namespace {
const char* kInfo = "提示信息";
const char* kSystem = "系统提示信息";

std::string level() { return rt::app().registeredLevel.isNull() ? "" : rt::app().registeredLevel.toString(); }
std::string trimmed(const Value& v) { return v.isNull() ? "" : rt::str::trim(v.toString()); }
}  // namespace

w_sjdr_copy::w_sjdr_copy()
    : DefinedWindow("w_sjdr_copy"),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      dw_2(bind<rt::ui::DataWindowControl>("dw_2")),
      dw_3(bind<rt::ui::DataWindowControl>("dw_3")),
      dw_4(bind<rt::ui::DataWindowControl>("dw_4")),
      dw_5(bind<rt::ui::DataWindowControl>("dw_5")),
      dw_6(bind<rt::ui::DataWindowControl>("dw_6")),
      dw_unit(bind<rt::ui::DataWindowControl>("dw_unit")),
      dw_unitexpert(bind<rt::ui::DataWindowControl>("dw_unitexpert")),
      dw_cgmpc(bind<rt::ui::DataWindowControl>("dw_cgmpc")),
      dw_cgmpc1(bind<rt::ui::DataWindowControl>("dw_cgmpc1")),
      dw_cgmpc3(bind<rt::ui::DataWindowControl>("dw_cgmpc3")),
      dw_sort(bind<rt::ui::DataWindowControl>("dw_sort")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_dr(bind<rt::ui::CommandButton>("cb_dr")),
      cb_pc(bind<rt::ui::CommandButton>("cb_pc")),
      cb_pcsc(bind<rt::ui::CommandButton>("cb_pcsc")),
      cb_tmfg(bind<rt::ui::CommandButton>("cb_tmfg")),
      cb_del(bind<rt::ui::CommandButton>("cb_del")),
      cb_upyear(bind<rt::ui::CommandButton>("cb_upyear")),
      cb_save(bind<rt::ui::CommandButton>("cb_save")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      cb_help(bind<rt::ui::CommandButton>("cb_help")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      sle_3(bind<rt::ui::SingleLineEdit>("sle_3")),
      sle_4(bind<rt::ui::SingleLineEdit>("sle_4")),
      sle_ss(bind<rt::ui::SingleLineEdit>("sle_ss")),
      st_currpath(bind<rt::ui::StaticText>("st_currpath")),
      st_drwjjb(bind<rt::ui::StaticText>("st_drwjjb")),
      st_dr(bind<rt::ui::StaticText>("st_dr")),
      st_save(bind<rt::ui::StaticText>("st_save")),
      st_del1(bind<rt::ui::StaticText>("st_del1")),
      st_del2(bind<rt::ui::StaticText>("st_del2")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      st_cc(bind<rt::ui::StaticText>("st_cc")),
      st_ss(bind<rt::ui::StaticText>("st_ss")),
      st_sfcf(bind<rt::ui::StaticText>("st_sfcf")),
      st_jgdm_(bind<rt::ui::StaticText>("st_jgdm")),
      st_jgmc_(bind<rt::ui::StaticText>("st_jgmc")),
      st_wcdw_(bind<rt::ui::StaticText>("st_wcdw")),
      rb_xs(bind<rt::ui::RadioButton>("rb_xs")),
      rb_xd(bind<rt::ui::RadioButton>("rb_xd")),
      rb_dw(bind<rt::ui::RadioButton>("rb_dw")),
      rb_jg(bind<rt::ui::RadioButton>("rb_jg")),
      ddlb_pccol(bind<rt::ui::DropDownListBox>("ddlb_pccol")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_dr.clicked = [this] { cb_dr_clicked(); };
    cb_pc.clicked = [this] { cb_pc_clicked(); };
    cb_pcsc.clicked = [this] { cb_pcsc_clicked(); };
    cb_tmfg.clicked = [this] { cb_tmfg_clicked(); };
    cb_del.clicked = [this] { cb_del_clicked(); };
    cb_upyear.clicked = [this] { cb_upyear_clicked(); };
    cb_save.clicked = [this] { cb_save_clicked(); };
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_help.clicked = [] {
        if (auto help = rt::fn::function<void(const std::string&)>("f_help")) help("w_sjdr_copy");
    };
    cb_2.clicked = [this] {
        rt::ui::HourGlass hourglass;
        closeWindow();
    };
    auto chooser = [](rt::ui::RadioButton& rb) {
        if (rb.checked()) rt::ui::open("w_jgxz");
    };
    rb_dw.clicked = [this, chooser] { chooser(rb_dw); };
    rb_jg.clicked = [this, chooser] { chooser(rb_jg); };
    rb_xs.clicked = [this] { reenableCheck(); };
    rb_xd.clicked = [this] { reenableCheck(); };
    ddlb_pccol.selectionchanged = [this](int) { reenableCheck(); };

    auto current = [this](long row) {
        if (row > 0) dw_1.scrollToRow(row);
        sle_4.setText("当前记录: " + std::to_string(row));
    };
    dw_1.clicked = [current](long row, const std::string&) {
        current(row);
        return 0;
    };
    dw_1.itemfocuschanged = [current](long row, const std::string&) { current(row); };
    auto progressLine = [this](rt::dw::DataWindow& dw, const std::string& caption) {
        dw.updateStart = [this, caption] {
            sle_3.show();
            sle_3.setText("");
            sle_3.setText(caption);
            return 0;
        };
        dw.updateEnd = [this](long, long, long) { sle_3.hide(); };
    };
    dw_1.retrieveStart = [this] {
        sle_3.show();
        sle_3.setText("");
        return 0;
    };
    dw_1.retrieveRow = [this](long) {
        sle_3.setText("正在调入数据...... " + std::to_string(dw_1.rowCount()));
        return 0;
    };
    dw_1.retrieveEnd = [this](long) {
        sle_3.hide();
        sle_3.setText("");
    };
    progressLine(dw_1, "正在存储科技成果主表数据         ");
    progressLine(dw_2, "正在存储成果完成单位数据");
    progressLine(dw_3, "正在存储成果完成人数据");
    progressLine(dw_4, "正在存储鉴定委员会人员数据");
}

void w_sjdr_copy::open() {
    for (auto* dw : {&dw_1, &dw_2, &dw_3, &dw_4, &dw_5, &dw_6, &dw_unit, &dw_unitexpert, &dw_cgmpc,
                     &dw_cgmpc1, &dw_cgmpc3})
        dw->setTransObject(rt::app().sqlca);
    // The search columns, in column order: caption, 56 blanks, "/", name.
    const int n = dw_sort.columnCount();
    for (int i = n; i >= 1; --i) {
        const auto& c = dw_sort.definition().columns[i - 1];
        ddlb_pccol.insertItem(c.tag + std::string(56, ' ') + "/" + c.name, 1);
    }
    // The achievement name is the column searched first.
    ddlb_pccol.setText("成果名称" + std::string(40, ' ') + "/item_3");
    for (int i = 1; i <= ddlb_pccol.totalItems(); ++i)
        if (ddlb_pccol.itemText(i).ends_with("/item_3")) ddlb_pccol.selectItem(i);
}

std::vector<std::string> w_sjdr_copy::memberNames() const {
    std::vector<std::string> names;
    const std::string code = is_import_mode == "cgjg" ? is_package_code : "";
    for (const auto& m : packageMembers()) names.push_back(memberFileName(m, code));
    return names;
}

void w_sjdr_copy::reenableCheck() {
    if (dw_1.rowCount() > 0) cb_pc.setEnabled(true);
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
    is_import_mode = kind->mode;
    if (kind->mode == "cgjg") is_package_code = kind->code;
    // The members go into a folder of the window's own; nothing beside the package changes.
    unpacked_.reset();
    std::string error;
    {
        rt::ui::HourGlass hourglass;
        // A large member shows how far it has come.
        long long shownAt = -1;
        std::string shownMember;
        auto progress = [&](const std::string& member, long long done, long long size) {
            const long long step = size > 0 ? done * 100 / size : done / (4 << 20);
            if (step == shownAt && member == shownMember) return;
            shownAt = step;
            shownMember = member;
            sle_3.show();
            sle_3.setText("正在解压 " + member + " ...... " +
                          (size > 0 ? std::to_string(step) + "%" : std::to_string(done >> 20) + " MB"));
            rt::ui::yield();
        };
        unpacked_ = unpackMembers(sle_1.text(), memberNames(), error, progress);
        sle_3.hide();
        sle_3.setText("");
    }
    if (!unpacked_) {
        rt::ui::messageBox(kInfo, "文件未被成功解包！\n" + error, Icon::Exclamation);
        return;
    }
    st_drwjjb.setText("S");
    cb_dr.setEnabled(true);
}

void w_sjdr_copy::cb_dr_clicked() {
    dw_1.reset();
    if (level() == "1") rt::ui::openModal("w_jgxz");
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
    if (rt::str::trim(sle_1.text()).empty()) {
        rt::ui::messageBox(kInfo, "请先选择导入文件", Icon::Exclamation);
        return;
    }
    if (st_drwjjb.text() != "S" || !unpacked_) {
        rt::ui::messageBox(kInfo, "文件未被成功解包，不能进行导入操作", Icon::Exclamation);
        return;
    }
    rt::ui::HourGlass hourglass;
    cb_1.setEnabled(false);
    st_dr.show();

    const std::vector<std::string> names = memberNames();
    rt::dw::DataWindow* lists[8] = {&dw_1, &dw_2, &dw_3, &dw_4, &dw_5, &dw_6, &dw_unit, &dw_unitexpert};
    long r[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::string reasons[8];
    for (int i = 0; i < 4; ++i)
        r[i] = importMember(*lists[i], unpacked_->file(names[i]), names[i], reasons[i]);
    dw_1.setSort("item_dqdm A, item_4 D");
    dw_1.sort();
    bool present[8] = {true, true, true, true, false, false, false, false};
    for (int i = 4; i < 8; ++i) {
        lists[i]->reset();
        present[i] = !unpacked_->file(names[i]).empty();
        if (present[i]) r[i] = importMember(*lists[i], unpacked_->file(names[i]), names[i], reasons[i]);
    }
    ib_patents_loaded = present[4];
    ib_awards_loaded = present[5];
    for (long i = 1; i <= dw_unit.rowCount(); ++i) dw_unit.setItem(i, "bz", Value(""));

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
        rt::ui::messageBox(kInfo, std::string(text) + "\n" + reason, Icon::Exclamation);
        cb_1.setEnabled(true);
        st_dr.hide();
        return;
    }
    rt::ui::messageBox(kInfo, "数据导入成功!请排重后，再进行存储!!!", Icon::Exclamation);
    cb_dr.setEnabled(false);
    cb_del.setEnabled(true);
    cb_pc.setEnabled(true);
    cb_tmfg.setEnabled(true);
    cb_upyear.setEnabled(true);
    for (long i = 1; i <= dw_1.rowCount(); ++i) {
        dw_1.setItem(i, "item_sjdc", Value("0"));
        dw_1.setItem(i, "item_sjdr", Value("0"));
    }
    sle_2.setText(kindCountLine(dw_1));
    dw_1.setFocus();
    dw_1.setRow(1);
    dw_1.setColumn("item_3");
    // The members are gone once loaded: a second load needs the package unpacked again.
    unpacked_.reset();
    st_drwjjb.setText("");
    st_dr.hide();
}

void w_sjdr_copy::wf_delete_duplicates(rt::dw::DataWindow& adw, const Value& as_item4, const Value& as_dqdm) {
    st_del1.show();
    st_del2.show();
    deleteKeyRows(adw, as_item4, as_dqdm, [this](long i) { st_del2.setText(std::to_string(i)); });
    st_del1.hide();
    st_del2.hide();
}

void w_sjdr_copy::cb_pc_clicked() {
    st_sfcf.setText("Y");
    st_cc.show();
    st_3.show();
    rt::ui::setPointer(rt::ui::Pointer::HourGlass);
    dw_1.setSort("item_3 A");
    dw_1.sort();
    rt::ui::close("w_vorn_pc1");
    // 按成果名称 compares the name alone, 按名称和单位 the name and the first completing unit.
    const bool byUnit = rb_xd.checked();
    for (long i = 1; i <= dw_1.rowCount(); ++i) {
        st_3.setText(std::to_string(i));
        const std::string name = trimmed(dw_1.getItemString(i, "item_3"));
        const std::string unit = trimmed(dw_1.getItemString(i, "item_9"));
        if (!dw_1.getItemString(i, "item_3").isNull()) dw_1.setItem(i, "item_3", Value(name));
        if (dw_1.getItemString(i, "item_3").isNull() || (byUnit && dw_1.getItemString(i, "item_9").isNull()))
            continue;
        if (dw_cgmpc.retrieve(name, byUnit ? Value(unit) : Value()) > 0) {
            st_cc.hide();
            st_3.hide();
            rt::ui::setPointer(rt::ui::Pointer::Arrow);
            dw_1.scrollToRow(i);
            dw_1.setFocus();
            dw_1.setColumn("item_3");
            cb_del.setEnabled(true);
            rt::ui::openWithParm("w_vorn_pc1", Value(byUnit ? name + ";" + unit : name));
            return;
        }
    }
    st_cc.hide();
    st_3.hide();
    rt::ui::setPointer(rt::ui::Pointer::Arrow);
    st_sfcf.setText("N");
    cb_pc.setEnabled(false);
    cb_save.setEnabled(true);
    rt::ui::messageBox(kInfo, "请进行存储!!!", Icon::Exclamation);
}

void w_sjdr_copy::cb_pcsc_clicked() {
    st_sfcf.setText("Y");
    st_cc.show();
    st_3.show();
    {
        rt::ui::HourGlass hourglass;
        dw_1.setSort("item_3 A");
        dw_1.sort();
        long i = 1;
        while (i <= dw_1.rowCount()) {
            st_3.setText(std::to_string(i));
            if (!storedCopies(dw_1.getItemString(i, "item_3"), dw_1.getItemString(i, "item_9")).empty()) {
                const Value key4 = dw_1.getItemString(i, "item_4"), dqdm = dw_1.getItemString(i, "item_dqdm");
                dw_1.rowsDiscard(i, i, rt::dw::Buffer::Primary);
                sle_2.setText("编辑区记录数: " + std::to_string(dw_1.rowCount()));
                for (auto* dw : {&dw_2, &dw_3, &dw_4, &dw_5, &dw_6}) wf_delete_duplicates(*dw, key4, dqdm);
            } else {
                ++i;
            }
        }
    }
    st_cc.hide();
    st_3.hide();
    st_sfcf.setText("N");
    cb_pc.setEnabled(false);
    cb_save.setEnabled(true);
    rt::ui::messageBox(kInfo, "请进行存储!!!", Icon::Exclamation);
}

void w_sjdr_copy::cb_tmfg_clicked() {
    st_sfcf.setText("Y");
    dw_1.setSort("item_3 A");
    dw_1.sort();
    st_sfcf.setText("N");
    cb_pc.setEnabled(false);
    cb_save.setEnabled(true);
    store(true);
}

void w_sjdr_copy::cb_del_clicked() {
    rt::ui::HourGlass hourglass;
    const long row = dw_1.getRow();
    const std::string name = trimmed(dw_1.getItemString(row, "item_3"));
    const Value key4 = rt::str::trim(dw_1.getItemString(row, "item_4"));
    const Value sjdc = dw_1.getItemString(row, "item_sjdc");
    const Value dqdm = dw_1.getItemString(row, "item_dqdm");
    rt::ui::close("w_vorn_pc1");
    if (row > 0 && rt::ui::messageBox(kInfo, "是否真的删除成果 '" + name + "' 吗？", Icon::Question,
                                      Buttons::OkCancel, 2) == 1) {
        if (!sjdc.isNull() && sjdc.toString() == "1") {
            rt::ui::messageBox(kInfo, "该记录已上报，不能删除！", Icon::Exclamation);
        } else {
            dw_1.rowsDiscard(row, row, rt::dw::Buffer::Primary);
            sle_2.setText("编辑区记录数: " + std::to_string(dw_1.rowCount()));
            for (auto* dw : {&dw_2, &dw_3, &dw_4, &dw_5, &dw_6}) wf_delete_duplicates(*dw, key4, dqdm);
        }
    }
    if (dw_1.getRow() < 1) {
        cb_del.setEnabled(false);
        cb_pc.setEnabled(false);
        cb_1.setEnabled(true);
        cb_save.setEnabled(false);
    } else {
        cb_del.setEnabled(true);
        cb_pc.setEnabled(true);
    }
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
    const Value old4 = dw_1.getItemString(row, "item_4");
    const Value dqdm = dw_1.getItemString(row, "item_dqdm");
    const std::string name = trimmed(dw_1.getItemString(row, "item_3"));
    if (rt::str::left(trimmed(old4), 4) == year) return;
    if (rt::ui::messageBox(kSystem, "是否将成果'" + name + "'的年份更改为" + year, Icon::Question,
                           Buttons::YesNo, 2) != 1)
        return;
    // The highest loaded serial of that region and year, compared here: no value becomes syntax.
    long long serial = 0;
    for (long i = 1; i <= dw_1.rowCount(); ++i) {
        const Value k = dw_1.getItemString(i, "item_4"), d = dw_1.getItemString(i, "item_dqdm");
        if (k.isNull() || d.isNull() || d.toString() != trimmed(dqdm) ||
            rt::str::left(k.toString(), 4) != year)
            continue;
        serial = std::max(serial, rt::str::integer(rt::str::right(k.toString(), 6)));
    }
    char buf[16];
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

void w_sjdr_copy::cb_save_clicked() { store(false); }

void w_sjdr_copy::store(bool replace) {
    auto& sqlca = rt::app().sqlca;
    st_save.show();
    sle_3.show();
    std::string reason;
    long stored = 0;
    bool ok;
    {
        rt::ui::HourGlass hourglass;
        // No click reaches the window while it stores.
        setEnabled(false);
        ok = sqlca.begin() == 0;
        if (!ok) reason = sqlca.SQLErrText;
        if (ok && replace) {
            // The stored copies go in the same unit of work as the store.
            st_cc.show();
            st_3.show();
            for (long i = 1; ok && i <= dw_1.rowCount(); ++i) {
                st_3.setText(std::to_string(i));
                for (const StoredRecord& r :
                     storedCopies(dw_1.getItemString(i, "item_3"), dw_1.getItemString(i, "item_9")))
                    if (ok) ok = deleteStoredRecord(r, reason);
            }
            st_cc.hide();
            st_3.hide();
        }
        if (ok) {
            ImportLists lists{&dw_1, &dw_2, &dw_3, &dw_4, &dw_5, &dw_6, &dw_unit, &dw_unitexpert};
            StoreSettings settings;
            settings.level = level();
            settings.mode = is_import_mode;
            settings.receivingUnit = st_wcdw_.text();
            settings.mergeAgency = st_jgdm_.text();
            settings.patentsLoaded = ib_patents_loaded;
            settings.awardsLoaded = ib_awards_loaded;
            long shown = 0;
            settings.progress = [this, &shown](const std::string& t) {
                sle_3.setText("");
                sle_3.setText(t);
                // The window is drawn again now and then during a long store.
                if (++shown % 200 == 0) rt::ui::yield();
            };
            if (const auto& hook = storeHook()) settings.record = hook;
            StoreOutcome outcome;
            ok = storePackage(lists, settings, outcome);
            reason = outcome.reason;
            stored = outcome.records;
        }
        if (ok && sqlca.commit() != 0) {
            ok = false;
            reason = sqlca.SQLErrText;
        }
        if (!ok) sqlca.rollback();
        setEnabled(true);
    }
    sle_3.hide();
    st_save.hide();
    if (!ok) {
        // The lists no longer hold the package as it came: it is picked and loaded again.
        for (auto* dw : {&dw_1, &dw_2, &dw_3, &dw_4, &dw_5, &dw_6, &dw_unit, &dw_unitexpert}) dw->reset();
        sle_2.setText("");
        for (auto* b : {&cb_dr, &cb_del, &cb_pc, &cb_tmfg, &cb_upyear, &cb_save}) b->setEnabled(false);
        cb_1.setEnabled(true);
        rt::ui::messageBox(kInfo, "数据导入失败!\n" + reason, Icon::Exclamation);
        return;
    }
    for (auto* dw : {&dw_2, &dw_3, &dw_4, &dw_5, &dw_6}) dw->reset();
    cb_del.setEnabled(false);
    cb_1.setEnabled(true);
    cb_save.setEnabled(false);
    cb_tmfg.setEnabled(false);
    cb_upyear.setEnabled(false);
    sle_2.setText("已存储：" + std::to_string(stored) + " 条成果");
    rt::ini::setProfileString(rt::app().appFolder + "vorn11.INI", "sjdr", "lauto", "1");
    rt::fn::openIfRegistered("w_jsxh_prompt");
    dw_1.setFocus();
    dw_1.setColumn("item_sjdr");
}

void w_sjdr_copy::cb_3_clicked() {
    if (sle_ss.text().empty()) {
        rt::ui::messageBox(kSystem, "请输入搜索内容");
        return;
    }
    st_sfcf.setText("Y");
    st_ss.show();
    rt::ui::HourGlass hourglass;
    const std::string text = ddlb_pccol.text();
    const auto slash = text.find('/');
    const std::string column = rt::str::trim(slash == std::string::npos ? text : text.substr(slash + 1));
    rt::ui::close("w_vorn_pc");
    // Only a column of the record table names the column; the typed text is bound.
    std::set<std::string> hits;
    const auto* vorn = maintenance::findTable("vorn");
    if (vorn && vorn->column(column)) {
        if (auto cur = rt::app().sqlca.open(
                "SELECT item_4, item_dqdm FROM vorn WHERE " + vorn->column(column)->name + " LIKE ?",
                {Value("%" + rt::str::trim(sle_ss.text()) + "%")})) {
            std::vector<Value> row;
            while (cur->fetch(row) == rt::db::kOk) hits.insert(trimmed(row[0]) + '\x1f' + trimmed(row[1]));
        }
    }
    st_ss.hide();
    if (hits.empty()) {
        rt::ui::messageBox(kSystem, "没有满足条件的成果");
        return;
    }
    rt::ui::Window* w = rt::fn::openIfRegistered("w_vorn_pc");
    auto* list = w ? dynamic_cast<rt::dw::DataWindow*>(w->findControl("dw_1")) : nullptr;
    if (!list) return;
    // The result window lists the records found.
    long i = 1;
    while (i <= list->rowCount()) {
        if (hits.count(trimmed(list->getItemString(i, "item_4")) + '\x1f' +
                       trimmed(list->getItemString(i, "item_dqdm"))))
            ++i;
        else
            list->rowsDiscard(i, i, rt::dw::Buffer::Primary);
    }
}

std::function<void(long)>& w_sjdr_copy::storeHook() {
    static std::function<void(long)> hook;
    return hook;
}

VORN_REGISTER_WINDOW(w_sjdr_copy);

}  // namespace exchange
