// The overview form opened on a stored record over the stand-in workspace.
#pragma once

#include <functional>
#include <string>

#include "common/structures.h"
#include "records/w_single_input_cgkg.h"
#include "tests/records/form_fixture.h"
#include "tests/common/standin_sjcl.h"

namespace cgkgtest {

inline const char* kPendingKind1 =
    "成果概况,立项情况、评价情况,知识产权情况、成果转化情况,第一完成单位情况,成果完成人员名单, ";
inline const std::string kKey = "2005000001";

class OverviewTest : public DbTest {
protected:
    void SetUp() override {
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_sjdc) VALUES (?, '001', '1', ?, "
            "'0')",
            {rt::Value(kKey), rt::Value("高效节能干燥技术")});
        workspace = &commontest::openWorkspace("2005", 1);
        workspace->pending_sections = kPendingKind1;
    }
    // Stores values into the record before the form opens.
    void store(const std::string& assignments, const rt::db::Params& p = {}) {
        exec("UPDATE vorn SET " + assignments + " WHERE item_4 = '" + kKey + "'", p);
    }
    rt::Value stored(const std::string& column) {
        return value("SELECT " + column + " FROM vorn WHERE item_4 = ?", {rt::Value(kKey)});
    }
    // Opens the form modally on the record and runs `script` in it; the script ends with the
    // form closed (close() below) or leaves it to be closed without saving.
    void run(const std::string& dataobject, std::function<void(records::w_single_input_cgkg&)> script,
             const std::string& key = kKey) {
        ui.expectModal("w_single_input_cgkg", [script](rt::ui::Window& w) {
            auto& form = dynamic_cast<records::w_single_input_cgkg&>(w);
            script(form);
            if (form.isOpen()) {
                form.ii_unsaved = 0;
                form.cb_close.userClick();
            }
        });
        common::str_parm parm{"成果概况", key, "001", dataobject, "高效节能干燥技术", "0"};
        rt::ui::openModalWithParmObject("w_single_input_cgkg", parm);
    }
    static std::string item(records::w_single_input_cgkg& w, const std::string& column) {
        const rt::Value v = w.dw_1.getItemString(1, column);
        return v.isNull() ? "<null>" : v.toString();
    }
    // Types into a field of the form as a person does and leaves it.
    static void type(records::w_single_input_cgkg& w, const std::string& column, const std::string& text) {
        rt::ui::runScript([&] { w.dw_1.userEdit(1, column, text); });
    }
    commontest::w_sjcl_standin* workspace = nullptr;
};

// A text of `bytes` GBK bytes: Chinese characters, and one ASCII letter for an odd count.
inline std::string textOfBytes(std::size_t bytes) {
    std::string s;
    for (std::size_t i = 0; i < bytes / 2; ++i) s += "研";
    if (bytes % 2) s += "a";
    return s;
}

}  // namespace cgkgtest
