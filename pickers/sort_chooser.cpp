/*
 * Builds a sort text from columns picked in the dual list. On opening, the base class asks the
 * derived class for its candidates, fills the left list and keeps a copy for the reset button. The
 * user's choice is then turned into text by sortText and returned as the window closes.
 */
#include "pickers/sort_chooser.h"

#include "runtime/app.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace pickers {

// The false passed to the base turns off discarding rows with the Delete key.
sort_chooser::sort_chooser(const std::string& className, Icons icons)
    : dual_list_window(className, std::move(icons), false),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      st_6(bind<rt::ui::StaticText>("st_6")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      gb_4(bind<rt::ui::GroupBox>("gb_4")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    // The cancel value "0" cannot be mistaken for a choice, since a sort text contains a space
    // between name and direction.
    cb_2.clicked = [this] { closeWithReturn(rt::Value("0")); };
    cb_3.clicked = [this] { resetLists(); };
}

void sort_chooser::open() {
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.reset();
    // The direction column is removed from the candidates' display, yet the rows below still get a
    // value for it that travels with them to the chosen list.
    dw_1.modify("destroy col_sort");
    dw_selected.reset();
    // This virtual call belongs in open and not in the constructor, where the derived override
    // could not yet be reached.
    for (const auto& [shown, name] : candidates()) {
        const long r = dw_1.insertRow(0);
        dw_1.setItem(r, "col_dispname", rt::Value(shown));
        dw_1.setItem(r, "col_name", rt::Value(name));
        // "A" is the starting direction of a candidate.
        dw_1.setItem(r, "col_sort", rt::Value("A"));
    }
    // The copy is taken after the fill, because a reset restores exactly what it holds.
    keepCandidates();
}

void sort_chooser::cb_1_clicked() {
    // An edit still open in a cell is taken into the row first, or sortText would read the old
    // direction.
    dw_selected.acceptEdit();
    // With nothing chosen the window stays open for another try.
    if (dw_selected.rowCount() == 0) {
        rt::ui::messageBox("错误!", "请选择要排序的项目! ");
        return;
    }
    rt::ui::HourGlass hourglass;
    closeWithReturn(rt::Value(sortText()));
}

w_sjcl_sort::w_sjcl_sort() : sort_chooser("w_sjcl_sort", {}) {}

std::vector<std::pair<std::string, std::string>> w_sjcl_sort::candidates() const {
    // Pairs are the caption shown and the column name that goes into the sort text.
    return {{"单位代码", "item_dqdm"},
            {"地方部门登记号", "item_120"},
            {"成果名称", "item_3"},
            {"成果第一完成单位", "item_9"},
            {"是否已上报", "item_sjdc"}};
}

w_selitem_sort::w_selitem_sort() : sort_chooser("w_selitem_sort", {}) {}

// Every column of the query's result list, the last one included.
std::vector<std::pair<std::string, std::string>> w_selitem_sort::candidates() const {
    std::vector<std::pair<std::string, std::string>> out;
    const rt::ui::QueryView* q = rt::ui::activeQueryView();
    // Without an active query view the chooser opens with an empty candidate list.
    if (!q) return out;
    for (const std::string& item : q->columnItems()) {
        const rt::ui::ColumnItem c = rt::ui::splitColumnItem(item);
        out.emplace_back(c.caption, c.name);
    }
    return out;
}

VORN_REGISTER_WINDOW(w_sjcl_sort);
VORN_REGISTER_WINDOW(w_selitem_sort);

}  // namespace pickers
