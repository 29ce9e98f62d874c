// The detail sections form opened on a stored record over the stand-in workspace.
#pragma once

#include <functional>
#include <string>

#include "common/structures.h"
#include "records/w_single_input.h"
#include "tests/records/form_fixture.h"
#include "tests/common/standin_sjcl.h"

namespace singletest {

using cgkgtest::act;

// Opens the detail sections form on one stored record and lets a test act in it through a script.
// SetUp stores two records, opens the workspace with its pending list and registers a plain window
// for the patents grid. Tests then adjust the record with store before calling run, because the
// form reads it on opening. Inside the script, type and item edit and read row 1, and stored reads
// the database.
inline const char* kPendingKind1 =
    "成果概况,立项情况、评价情况,知识产权情况、成果转化情况,第一完成单位情况,成果完成人员名单, ";
inline const std::string kKey = "2005000001";

// Matches the first name as a prefix, so its _jcll variant gets the same title. A name that
// matches neither test falls through to the first-unit title.
inline const char* titleOf(const std::string& dataobject) {
    if (dataobject.rfind("d_vorn_lxpjjl", 0) == 0) return "立项情况、评价情况";
    if (dataobject == "d_vorn_zscqcgyy") return "知识产权情况、成果转化情况";
    return "第一完成单位情况";
}

// A patents grid that stores `patents` rows for the record it is opened on.
class w_multi_input_standin : public rt::ui::Window {
public:
    // Has no behaviour of its own: the script a test queues with expectModal inspects the
    // parameter and must close the window.
    w_multi_input_standin() : Window("w_multi_input", rt::ui::WindowType::Response) {}
};

class SectionTest : public cgkgtest::DbTest {
protected:
    void SetUp() override {
        // The required fields of the three sections are filled, so that the form closes.
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_sjdc, item_21, item_32, item_37, "
            "item_38, item_41_2) VALUES (?, '001', '1', ?, '0', '1', '1', '北京市海淀区', '100081', "
            "'010-6255')",
            {rt::Value(kKey), rt::Value("高效节能干燥技术")});
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_sjdc, item_51_2, item_51_3) "
            "VALUES ('2005000002', '001', '1', '另一成果', '0', 4, 4)");
        workspace = &commontest::openWorkspace("2005", 1);
        workspace->pending_sections = kPendingKind1;
        rt::ui::registerWindow("w_multi_input", [] { return std::make_unique<w_multi_input_standin>(); });
    }
    // The assignments become part of the SQL text and may hold "?" marks filled from p. The key is
    // written as a literal, so p needs no extra value for it.
    void store(const std::string& assignments, const rt::db::Params& p = {}) {
        exec("UPDATE vorn SET " + assignments + " WHERE item_4 = '" + kKey + "'", p);
    }
    rt::Value stored(const std::string& column) {
        return value("SELECT " + column + " FROM vorn WHERE item_4 = ?", {rt::Value(kKey)});
    }
    long count(const std::string& sql) { return static_cast<long>(value(sql).toDecimal().toInt()); }
    // Numbers the rows from 1: n = 2 gives ZL20051 and ZL20052, and n = 0 adds nothing.
    void addPatents(const std::string& item4, int n) {
        for (int i = 1; i <= n; ++i)
            exec(
                "INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no, patent_name) VALUES (?, '001', ?, "
                "?, '干燥装置')",
                {rt::Value(item4), rt::Value(i), rt::Value("ZL2005" + std::to_string(i))});
    }
    // Opens the form modally on the record and runs `script` in it; a form left open is closed
    // without saving.
    void run(const std::string& dataobject, std::function<void(records::w_single_input&)> script) {
        ui.expectModal("w_single_input", [script](rt::ui::Window& w) {
            auto& form = dynamic_cast<records::w_single_input&>(w);
            script(form);
            if (form.isOpen()) {
                // Clears what would make closing ask or refuse, so that a script may end with
                // unsaved changes.
                form.ib_section_changed = form.ib_awards_changed = false;
                form.is_item_51_old = rt::Value::null();
                form.cb_close.userClick();
            }
            if (form.isOpen()) {
                ADD_FAILURE() << "the form did not close";
                // Ends the modal run after the failure is recorded; a form left open would keep
                // the test from returning.
                rt::ui::closeAll();
            }
        });
        common::str_parm parm{titleOf(dataobject), kKey, "001", dataobject, "高效节能干燥技术", "0"};
        rt::ui::openModalWithParmObject("w_single_input", parm);
    }
    // Shows null as "<null>", so a test can tell it from empty text.
    static std::string item(records::w_single_input& w, const std::string& column) {
        const rt::Value v = w.dw_1.getItemString(1, column);
        return v.isNull() ? "<null>" : v.toString();
    }
    // RejectedMoved is not always a refusal: tests also expect it where the form replaces the
    // typed text with its own, as 2003-5-1 becoming 2003.05.01.
    static rt::ui::EditOutcome type(records::w_single_input& w, const std::string& column,
                                    const std::string& text) {
        return rt::ui::runScript([&] { return w.dw_1.userEdit(1, column, text); });
    }
    commontest::w_sjcl_standin* workspace = nullptr;
};

}  // namespace singletest
