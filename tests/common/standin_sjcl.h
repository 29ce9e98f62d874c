// A stand-in for the record workspace w_sjcl: the controls and state the dialogs read.
#pragma once

#include <string>

#include "common/sjcl_workspace.h"
#include "runtime/ui/controls.h"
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
          ddlb_zblb(add<rt::ui::DropDownListBox>("ddlb_zblb")) {
        for (const char* k : {"应用技术", "软科学", "基础理论"}) ddlb_zblb.addItem(k);
        ddlb_zblb.selectItem(1);
    }
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::SingleLineEdit& sle_clickrow;
    rt::ui::SingleLineEdit& sle_year;
    rt::ui::DropDownListBox& ddlb_zblb;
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
