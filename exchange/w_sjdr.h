// The earlier import of a report package in ARJ form with five members: the package kind by
// the radio buttons and its code from the chooser, the package unpacked and loaded, duplicates
// handled, and the records stored with the earlier region rule, in one unit of work.
#pragma once

#include <string>
#include <vector>

#include "exchange/import_window.h"
#include "registration/merge_target.h"

namespace exchange {

class w_sjdr : public ImportWindow, public registration::MergeTarget {
public:
    w_sjdr();

    // MergeTarget: rb_dw takes a completing unit's code into st_wcdw, rb_jg an agency's into st_jgdm.
    std::string packageMode() const override { return rb_dw.checked() ? "wcdw" : "cgjg"; }
    std::string packageCode() const override;
    rt::ui::StaticText& st_jgdm() override { return st_jgdm_; }
    rt::ui::StaticText& st_jgmc() override { return jgmc_; }
    rt::ui::StaticText& st_wcdw() override { return st_wcdw_; }

    // True when the last load took a patents member into dw_5.
    bool ib_zlqk_imported = false;

    void cb_1_clicked();
    void cb_dr_clicked();

protected:
    ImportLists importLists() override;
    StoreSettings storeSettings() override;
    std::vector<StoredRecord> namesakes(const StoredNames& stored, long row) override;

private:
    // The five members' names for the kind and code.
    static std::vector<std::string> memberNames(bool unitPackage, const std::string& code);

    // The chooser's agency name, which this window does not show.
    rt::ui::StaticText jgmc_{"st_jgmc"};
    // The package as unpacked: its kind and the codes chosen for it.
    bool unitPackage_ = true;
    std::string unitCode_, agencyCode_;
};

}  // namespace exchange
