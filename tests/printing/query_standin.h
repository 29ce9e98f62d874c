// The query window as the bulletin and the summary read it: a window named w_query whose result
// list holds every record.
#pragma once

#include <string>
#include <vector>

#include "runtime/app.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/window.h"

namespace printingtest {

class query_standin : public rt::ui::Window, public rt::ui::QueryView {
public:
    query_standin()
        : Window("w_query", rt::ui::WindowType::Main), dw_1(add<rt::ui::DataWindowControl>("dw_1")) {
        dw_1.setDataObject("d_vorn_all_new");
        dw_1.setTransObject(rt::app().sqlca);
        dw_1.retrieve(std::string("0000000000"), std::string("9999999999"));
    }
    rt::ui::DataWindowControl& dw_1;
    rt::dw::DataWindow& resultList() override { return dw_1; }
    std::string expression() const override { return ""; }
    std::string startYear() const override { return ""; }
    std::string endYear() const override { return ""; }
    std::vector<std::string> columnItems() const override { return {}; }
    std::vector<std::string> allColumnItems() const override { return {}; }
    rt::dw::DataWindow* workList(const std::string&) override { return nullptr; }
};

}  // namespace printingtest
