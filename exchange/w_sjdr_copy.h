// The import of a report package: pick and unpack, load the members into the lists, handle the
// duplicates, change a record's year, search, and store the whole package in one unit of work.
#pragma once

#include <string>
#include <vector>

#include "exchange/import_window.h"
#include "registration/merge_target.h"

namespace exchange {

class w_sjdr_copy : public ImportWindow, public registration::MergeTarget {
public:
    w_sjdr_copy();
    void open() override;

    // MergeTarget
    std::string packageMode() const override { return is_import_mode; }
    std::string packageCode() const override { return is_package_code; }
    rt::ui::StaticText& st_jgdm() override { return st_jgdm_; }
    rt::ui::StaticText& st_jgmc() override { return st_jgmc_; }
    rt::ui::StaticText& st_wcdw() override { return st_wcdw_; }

    rt::ui::DataWindowControl &dw_6, &dw_unit, &dw_unitexpert;
    rt::ui::CommandButton& cb_upyear;
    rt::ui::StaticText& st_jgmc_;

    std::string is_import_mode, is_package_code;
    bool ib_patents_loaded = false, ib_awards_loaded = false;

    void cb_1_clicked();
    void cb_dr_clicked();
    void cb_upyear_clicked();

protected:
    std::vector<rt::dw::DataWindow*> loadLists() override;
    std::vector<rt::dw::DataWindow*> childLists() override;
    std::vector<rt::ui::CommandButton*> extraButtons() override { return {&cb_upyear}; }
    ImportLists importLists() override;
    StoreSettings storeSettings() override;
    std::vector<StoredRecord> namesakes(const StoredNames& stored, long row) override;

private:
    std::vector<std::string> memberNames() const;
};

}  // namespace exchange
