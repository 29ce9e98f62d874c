// A stand-in for the record workspace w_sjcl: the controls and state the dialogs read.
#pragma once

#include <string>
#include <vector>

#include "common/sjcl_workspace.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace commontest {

class w_sjcl_standin : public rt::ui::Window, public common::sjcl_workspace {
public:
    w_sjcl_standin()
        : Window("w_sjcl", rt::ui::WindowType::Main),
          sle_1(add<rt::ui::SingleLineEdit>("sle_1")),
          sle_clickrow(add<rt::ui::SingleLineEdit>("sle_clickrow")),
          sle_year(add<rt::ui::SingleLineEdit>("sle_year")),
          ddlb_zblb(add<rt::ui::DropDownListBox>("ddlb_zblb")),
          dw_sjcl(add<rt::ui::DataWindowControl>("dw_sjcl")) {
        // The list's 2nd, 3rd and 4th columns are the ones the find dialog searches.
        dw_sjcl.create(R"(
style: grid
columns:
  - {name: item_4, type: char(10)}
  - {name: item_120, type: char(30)}
  - {name: item_3, type: char(140)}
  - {name: item_9, type: char(140)}
)");
        for (const char* k : {"应用技术", "软科学", "基础理论"}) ddlb_zblb.addItem(k);
        ddlb_zblb.selectItem(1);
    }
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::SingleLineEdit& sle_clickrow;
    rt::ui::SingleLineEdit& sle_year;
    rt::ui::DropDownListBox& ddlb_zblb;
    rt::ui::DataWindowControl& dw_sjcl;

    // Fills the list: one row per name, local numbers "L<row>", units "单位<row>".
    void fill(const std::vector<std::string>& names) {
        dw_sjcl.reset();
        for (const auto& n : names) {
            long r = dw_sjcl.insertRow(0);
            dw_sjcl.setItem(
                r, "item_4",
                rt::Value("2005" + std::string(6 - std::to_string(r).size(), '0') + std::to_string(r)));
            dw_sjcl.setItem(r, "item_120", rt::Value("L" + std::to_string(r)));
            dw_sjcl.setItem(r, "item_3", rt::Value(n));
            dw_sjcl.setItem(r, "item_9", rt::Value("单位" + std::to_string(r)));
        }
        row_count = static_cast<long>(names.size());
        dw_sjcl.setRow(names.empty() ? 0 : 1);
    }
};

// Registers the stand-in and opens it with a year and a kind (position 1..3).
inline w_sjcl_standin& openWorkspace(const std::string& year, int kind) {
    rt::ui::registerWindow("w_sjcl", [] { return std::make_unique<w_sjcl_standin>(); });
    auto* w = dynamic_cast<w_sjcl_standin*>(rt::ui::open("w_sjcl"));
    w->sle_year.setText(year);
    w->ddlb_zblb.selectItem(kind);
    return *w;
}

}  // namespace commontest
