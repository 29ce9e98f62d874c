/*
 * Loads a report package, from a unit or from an agency, into the five lists of the import window.
 * cb_1_clicked checks the choice and file name and unpacks the members; cb_dr_clicked then imports
 * them and judges whether the load is complete. The kind and codes are remembered at unpacking,
 * and both the import and storeSettings work from those values rather than from the controls.
 * importLists, storeSettings and namesakes supply the lists, options and duplicate lookup
 * particular to this window.
 */
#include "exchange/w_sjdr.h"

#include "exchange/package_members.h"
#include "maintenance/code_packages.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::Value;
using rt::ui::Icon;

namespace exchange {

namespace {
const char* kInfo = "提示信息";

std::string level() { return rt::app().registeredLevel.isNull() ? "" : rt::app().registeredLevel.toString(); }
}  // namespace

w_sjdr::w_sjdr() : ImportWindow("w_sjdr") {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_dr.clicked = [this] { cb_dr_clicked(); };
    // The name alone makes a loaded record a duplicate here.
    cb_pc.clicked = [this] { checkDuplicates(false); };
    // Either kind opens the code chooser, which writes its choice back here.
    auto chooser = [this](rt::ui::RadioButton& rb) {
        // The cast matters: std::any gives back only the exact type stored, so a plain w_sjdr
        // pointer could not be read as a MergeTarget pointer.
        if (rb.checked())
            rt::ui::openWithParmObject("w_jgxz", std::any(static_cast<registration::MergeTarget*>(this)));
    };
    rb_dw.clicked = [this, chooser] { chooser(rb_dw); };
    rb_jg.clicked = [this, chooser] { chooser(rb_jg); };
}

// Reads the field as it stands now, unlike agencyCode_, which keeps the code of the unpacked
// package.
std::string w_sjdr::packageCode() const { return rt::str::trim(st_jgdm_.text()); }

// The order is that of the member numbers, and cb_dr_clicked indexes the result by them. With code
// "12" an agency member is its coded stem plus "12.txt"; a unit member has no code in its name.
std::vector<std::string> w_sjdr::memberNames(bool unitPackage, const std::string& code) {
    std::vector<std::string> names;
    for (int m = kRecords; m <= kPatents; ++m) {
        const PackageMember& p = packageMembers()[m];
        names.push_back(unitPackage ? std::string(p.plainStem) + ".txt" : p.codedStem + code + ".txt");
    }
    return names;
}

void w_sjdr::cb_1_clicked() {
    const bool unitPackage = rb_dw.checked();
    if ((unitPackage && st_wcdw_.text().empty()) || (rb_jg.checked() && st_jgdm_.text().empty())) {
        rt::ui::messageBox(kInfo, "必须选择单位代码！", Icon::Exclamation);
        return;
    }
    // The earlier package is dropped before the new choice, so a cancelled or refused choice does
    // not leave it ready to load.
    st_drwjjb.setText("");
    unpacked_.reset();
    const std::string name = maintenance::choosePackage("ARJ", "ARJ files(*.ARJ),*.ARJ", sle_1, st_currpath);
    if (sle_1.text().empty()) return;
    const std::string code = rt::str::trim(st_jgdm_.text());
    // Case is ignored: a unit package must be cgsbqy.arj, and for agency code "12" both cgsb12.arj
    // and CGSB12.ARJ fit.
    const bool fits = unitPackage ? rt::str::lower(name) == "cgsbqy.arj"
                                  : rt::str::upper(name) == rt::str::upper("cgsb" + code + ".arj");
    if (!fits) {
        rt::ui::messageBox(kInfo, "所选文件非上报文件，请重新选择！", Icon::Exclamation);
        return;
    }
    // Only the five members, into a folder of the window's own; nothing beside the package changes.
    std::string error;
    if (!unpack(memberNames(unitPackage, code), error)) {
        rt::ui::messageBox(kInfo, "文件未被成功解包！\n" + error, Icon::Exclamation);
        return;
    }
    // Recorded only after a successful unpack, so changing the radio buttons or codes later does
    // not alter how this package is read.
    unitPackage_ = unitPackage;
    unitCode_ = rt::str::trim(st_wcdw_.text());
    agencyCode_ = code;
    st_drwjjb.setText("S");
    cb_dr.setEnabled(true);
}

void w_sjdr::cb_dr_clicked() {
    // Every list is emptied first: no row of an earlier load reaches a store.
    for (auto* dw : loadLists()) dw->reset();
    if (!loadMayStart()) return;
    rt::ui::HourGlass hourglass;

    const std::vector<std::string> names = memberNames(unitPackage_, agencyCode_);
    // Must stay in the order of memberNames, since one index picks both the list and its file.
    rt::dw::DataWindow* lists[5] = {&dw_1, &dw_2, &dw_3, &dw_4, &dw_5};
    long r[5] = {0, 0, 0, 0, 0};
    std::string reasons[5];
    for (int i = 0; i < 4; ++i)
        r[i] = importMember(*lists[i], unpacked_->file(names[i]), names[i], reasons[i]);
    ib_zlqk_imported = false;
    // The patents member is optional: without a file it is skipped and the flag stays false.
    if (!unpacked_->file(names[kPatents]).empty()) {
        r[kPatents] =
            importMember(dw_5, unpacked_->file(names[kPatents]), names[kPatents], reasons[kPatents]);
        ib_zlqk_imported = true;
    }
    // A result of -2 is accepted like a row count, but 0 and other negatives are not.
    auto emptyOrRows = [&r](int i) { return r[i] >= 1 || r[i] == -2; };
    int failed = -1;
    // Records and completing persons need at least one row, so -2 fails for them but passes for
    // patents that were present. The loop ends at the first failure, which is the one reported.
    for (int i = 0; i < 5 && failed < 0; ++i) {
        const bool good = i == kRecords || i == kCompletingPersons ? r[i] >= 1
                          : i == kPatents                          ? !ib_zlqk_imported || emptyOrRows(i)
                                                                   : emptyOrRows(i);
        if (!good) failed = i;
    }
    if (failed >= 0) {
        const std::string reason = reasons[failed].empty() ? names[failed] + "：没有数据行" : reasons[failed];
        // One bad member discards the good ones too, so no partial load can be saved.
        for (auto* dw : loadLists()) dw->reset();
        for (auto* b : {&cb_del, &cb_pc, &cb_tmfg, &cb_save}) b->setEnabled(false);
        st_dr.hide();
        rt::ui::messageBox(kInfo, "数据导入失败!\n" + reason, Icon::Exclamation);
        cb_1.setEnabled(true);
        return;
    }
    loadSucceeded([this] {
        // A record not yet marked as imported counts as not reported.
        for (long i = 1; i <= dw_1.rowCount(); ++i) {
            // A null item_sjdr is left alone; only an explicit "0" resets item_sjdc.
            const Value sjdr = dw_1.getItemString(i, "item_sjdr");
            if (!sjdr.isNull() && sjdr.toString() == "0") dw_1.setItem(i, "item_sjdc", Value("0"));
        }
    });
}

ImportLists w_sjdr::importLists() { return ImportLists{&dw_1, &dw_2, &dw_3, &dw_4, &dw_5}; }

StoreSettings w_sjdr::storeSettings() {
    StoreSettings settings;
    settings.level = level();
    // The mode follows the package kind, while both codes are passed on in either case.
    settings.mode = unitPackage_ ? "wcdw" : "cgjg";
    settings.receivingUnit = unitCode_;
    settings.mergeAgency = agencyCode_;
    settings.regionRule = RegionRule::UnitCode;
    settings.patentsLoaded = ib_zlqk_imported;
    settings.remapUnits = false;
    settings.convertFields = false;
    settings.summarise = false;
    return settings;
}

// Looks up the name in item_3 together with the first four characters of item_4: "20051234" is
// searched as "2005". A null item_4 is passed on as null, not as empty text.
std::vector<StoredRecord> w_sjdr::namesakes(const StoredNames& stored, long row) {
    const Value item4 = dw_1.getItemString(row, "item_4");
    return stored.namesakes(dw_1.getItemString(row, "item_3"),
                            item4.isNull() ? Value() : Value(rt::str::left(item4.toString(), 4)));
}

VORN_REGISTER_WINDOW(w_sjdr);

}  // namespace exchange
