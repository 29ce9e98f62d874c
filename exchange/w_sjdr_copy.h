// The import of a report package: pick and unpack, load the members into the lists, handle the
// duplicates, change a record's year, search, and store the whole package in one unit of work.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "exchange/import_steps.h"
#include "registration/merge_target.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace exchange {

class w_sjdr_copy : public rt::ui::DefinedWindow, public registration::MergeTarget {
public:
    w_sjdr_copy();
    void open() override;

    // MergeTarget
    std::string packageMode() const override { return is_import_mode; }
    std::string packageCode() const override { return is_package_code; }
    rt::ui::StaticText& st_jgdm() override { return st_jgdm_; }
    rt::ui::StaticText& st_jgmc() override { return st_jgmc_; }
    rt::ui::StaticText& st_wcdw() override { return st_wcdw_; }

    rt::ui::DataWindowControl &dw_1, &dw_2, &dw_3, &dw_4, &dw_5, &dw_6, &dw_unit, &dw_unitexpert;
    rt::ui::DataWindowControl &dw_cgmpc, &dw_cgmpc1, &dw_cgmpc3, &dw_sort;
    rt::ui::CommandButton &cb_1, &cb_dr, &cb_pc, &cb_pcsc, &cb_tmfg, &cb_del, &cb_upyear, &cb_save, &cb_3,
        &cb_help, &cb_2;
    rt::ui::SingleLineEdit &sle_1, &sle_2, &sle_3, &sle_4, &sle_ss;
    rt::ui::StaticText &st_currpath, &st_drwjjb, &st_dr, &st_save, &st_del1, &st_del2, &st_3, &st_cc, &st_ss,
        &st_sfcf;
    rt::ui::StaticText &st_jgdm_, &st_jgmc_, &st_wcdw_;
    rt::ui::RadioButton &rb_xs, &rb_xd, &rb_dw, &rb_jg;
    rt::ui::DropDownListBox& ddlb_pccol;

    std::string is_import_mode, is_package_code;
    bool ib_patents_loaded = false, ib_awards_loaded = false;

    void cb_1_clicked();
    void cb_dr_clicked();
    void cb_pc_clicked();
    void cb_pcsc_clicked();
    void cb_tmfg_clicked();
    void cb_del_clicked();
    void cb_upyear_clicked();
    void cb_save_clicked();
    void cb_3_clicked();

    // Removes the rows of one record key from a list (st_del1 and st_del2 shown meanwhile).
    void wf_delete_duplicates(rt::dw::DataWindow& adw, const rt::Value& as_item4, const rt::Value& as_dqdm);

    // Heard before each record of a store (tests stop the program there).
    static std::function<void(long)>& storeHook();

    // The folder the members were taken out to ("" when none).
    std::string stagingFolder() const { return unpacked_ ? unpacked_->folder() : ""; }

private:
    std::vector<std::string> memberNames() const;
    void reenableCheck();
    // The store, after the stored copies were deleted when `replace`; one unit of work.
    void store(bool replace);
    std::unique_ptr<Unpacked> unpacked_;
};

}  // namespace exchange
