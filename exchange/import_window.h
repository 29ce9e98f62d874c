// What the package import windows share: their common controls, the column chooser, the
// progress and current-record lines, unpacking into a folder of their own, the duplicate check
// and removal, the removal of a loaded record, the search of the stored records, and the store
// of the whole package in one unit of work.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/import_steps.h"
#include "exchange/import_store.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace exchange {

class ImportWindow : public rt::ui::DefinedWindow {
public:
    explicit ImportWindow(const std::string& className);
    void open() override;

    rt::ui::DataWindowControl &dw_1, &dw_2, &dw_3, &dw_4, &dw_5;
    rt::ui::DataWindowControl &dw_cgmpc, &dw_cgmpc1, &dw_cgmpc3, &dw_sort;
    rt::ui::CommandButton &cb_1, &cb_dr, &cb_pc, &cb_pcsc, &cb_tmfg, &cb_del, &cb_save, &cb_3, &cb_help,
        &cb_2;
    rt::ui::SingleLineEdit &sle_1, &sle_2, &sle_3, &sle_4, &sle_ss;
    rt::ui::StaticText &st_currpath, &st_drwjjb, &st_dr, &st_save, &st_del1, &st_del2, &st_3, &st_cc, &st_ss,
        &st_sfcf;
    rt::ui::StaticText &st_jgdm_, &st_wcdw_;
    rt::ui::RadioButton &rb_xs, &rb_xd, &rb_dw, &rb_jg;
    rt::ui::DropDownListBox& ddlb_pccol;

    // Removes the rows of one record key from a list (st_del1 and st_del2 shown meanwhile).
    void wf_delete_duplicates(rt::dw::DataWindow& adw, const rt::Value& as_item4, const rt::Value& as_dqdm);
    // The same for several keys, in one pass over the list.
    void wf_delete_duplicates(rt::dw::DataWindow& adw, const RecordKeys& keys);

    void cb_pcsc_clicked();
    void cb_tmfg_clicked();
    void cb_del_clicked();
    void cb_save_clicked() { store(false); }
    void cb_3_clicked();

    // Heard before each record of a store (tests stop the program there).
    static std::function<void(long)>& storeHook();

    // The folder the members were taken out to ("" when none).
    std::string stagingFolder() const { return unpacked_ ? unpacked_->folder() : ""; }

protected:
    // The lists a load fills, records first; the child lists of a record; the buttons a good load
    // enables and a store disables besides cb_del and cb_tmfg.
    virtual std::vector<rt::dw::DataWindow*> loadLists();
    virtual std::vector<rt::dw::DataWindow*> childLists();
    virtual std::vector<rt::ui::CommandButton*> extraButtons() { return {}; }
    // The lists and settings of a store, and the stored records the same-name overwrite replaces
    // for a loaded record, of those read with the loaded records' names.
    virtual ImportLists importLists() = 0;
    virtual StoreSettings storeSettings() = 0;
    virtual std::vector<StoredRecord> namesakes(const StoredNames& stored, long row) = 0;

    void reenableCheck();
    // The step-by-step check: stops at the first loaded record (by name) whose name, and with
    // `byUnit` its first completing unit too, is stored, and opens w_vorn_pc1 with it.
    void checkDuplicates(bool byUnit);
    // Takes the members out of the package of sle_1 into a fresh folder of the window's own,
    // the progress line showing how far a large member has come; false with the reason.
    bool unpack(const std::vector<std::string>& members, std::string& reason);
    // The load's refusals before it reads: a package chosen and its members taken out. When it
    // may go on, the package choice is disabled and the loading notice shown.
    bool loadMayStart();
    // After a good load: the message, the buttons, `marks` on the loaded records, the count line,
    // the cursor on the first record, and the members gone.
    void loadSucceeded(const std::function<void()>& marks);
    // The store in one unit of work, the stored namesakes deleted first when `replace`.
    void store(bool replace);

    std::unique_ptr<Unpacked> unpacked_;
};

}  // namespace exchange
