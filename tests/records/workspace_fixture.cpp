/*
 * Drives the record workspace window through the control events a user would cause, so that tests
 * exercise its real handlers. openWorkspace keeps a pointer to the window, and the other helpers
 * reach it through ws(), so it has to run before them. Dialog answers are queued before the click
 * that raises the dialog. snapshot and item turn stored and listed values into text that tests can
 * compare.
 */
#include "tests/records/workspace_fixture.h"

#include "common/w_lr_cglb.h"
#include "common/w_lr_year.h"
#include "common/w_lr_year_lb.h"
#include "runtime/ui/registry.h"

namespace recordstest {

WorkspaceTest::WorkspaceTest()
    : WindowTest({.database = vorn::test::Database::Schema, .registration = vorn::test::Registration::Unit}) {
}

records::w_sjcl& WorkspaceTest::openWorkspace() {
    ws_ = &vorn::test::openWindow<records::w_sjcl>("w_sjcl");
    return *ws_;
}

void WorkspaceTest::click(rt::ui::Control& c) { c.userClick(); }

// Follows a keystroke in order: the cell becomes current, the text changes, then the edit is
// accepted. One script holds all three steps.
void WorkspaceTest::type(long row, const std::string& column, const std::string& text) {
    rt::ui::runScript([&] {
        auto& dw = ws().dw_sjcl;
        dw.userSetCurrent(row, dw.columnNumber(column));
        dw.userEditChange(row, dw.columnNumber(column), text);
        dw.userEdit(row, column, text);
    });
}

void WorkspaceTest::add(int kind, const std::string& year) {
    // Queued before the click, because the dialog is modal and the handler has to answer it while
    // the click is still running.
    ui.expectModal("w_lr_year_lb", [kind, year](rt::ui::Window& w) {
        auto& d = dynamic_cast<common::w_lr_year_lb&>(w);
        d.sle_year.setText(year);
        d.ddlb_zblb.selectItem(kind);
        d.kind_number = kind;
        d.cb_1.userClick();
    });
    click(ws().cb_add);
}

void WorkspaceTest::answerYear(const std::string& year) {
    ui.expectModal("w_lr_year", [year](rt::ui::Window& w) {
        auto& d = dynamic_cast<common::w_lr_year&>(w);
        d.sle_year.setText(year);
        d.cb_1.userClick();
    });
}

void WorkspaceTest::answerKind(int kind) {
    ui.expectModal("w_lr_cglb", [kind](rt::ui::Window& w) {
        auto& d = dynamic_cast<common::w_lr_cglb&>(w);
        d.ddlb_1.selectItem(kind);
        d.cb_1.userClick();
    });
}

void WorkspaceTest::addSaved(int kind, const std::string& year, const std::string& name) {
    // The new record is taken to be the last row, so its name is typed at rowCount().
    add(kind, year);
    type(ws().dw_sjcl.rowCount(), "item_3", name);
    ws().pending_sections = " ";  // its sections are taken as entered
    ui.expectMessage("系统信息", "数据存盘成功!");
    click(ws().cb_save);
}

std::vector<std::string> WorkspaceTest::snapshot() {
    std::vector<std::string> all;
    for (const char* t : {"vorn", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk", "hjqk", "dcqkk", "vorn_dmtj"}) {
        // Sorting by the first four columns keeps a mere change of storage order from looking like
        // a change of data.
        for (const std::string& r : rows(std::string("SELECT * FROM ") + t + " ORDER BY 1, 2, 3, 4"))
            all.push_back(std::string(t) + ": " + r);
    }
    return all;
}

std::string WorkspaceTest::item(long row, const std::string& column) {
    const rt::Value v = ws().dw_sjcl.getItem(row, column);
    // Null becomes "~", so a test can tell it from an empty string.
    return v.isNull() ? "~" : v.toString();
}

}  // namespace recordstest
