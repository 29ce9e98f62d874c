// The sort choosers: columns dragged into the chosen list with a direction each; OK hands back
// "col dir, col dir", cancel "0". w_sjcl_sort offers five columns of the record workspace's
// list, w_selitem_sort the columns of the query window's result list.
#pragma once

#include "pickers/dual_list.h"

namespace pickers {

class sort_chooser : public dual_list_window {
public:
    sort_chooser(const std::string& className, Icons icons);
    void open() override;

    rt::ui::CommandButton& cb_3;  // reset
    rt::ui::StaticText& st_6;
    rt::ui::CommandButton& cb_1;  // OK
    rt::ui::CommandButton& cb_2;  // cancel
    rt::ui::GroupBox& gb_4;

    void cb_1_clicked();

protected:
    // The candidates: shown name and column name, top to bottom.
    virtual std::vector<std::pair<std::string, std::string>> candidates() const = 0;
};

class w_sjcl_sort : public sort_chooser {
public:
    w_sjcl_sort();

protected:
    std::vector<std::pair<std::string, std::string>> candidates() const override;
};

class w_selitem_sort : public sort_chooser {
public:
    w_selitem_sort();

protected:
    std::vector<std::pair<std::string, std::string>> candidates() const override;
};

}  // namespace pickers
