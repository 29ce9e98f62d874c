// The prompt that recomputes the registration-number counters (vorn_dmtj) from the records,
// and the owner of section "sjdr" of vorn11.ini: with lauto "1" it runs without asking.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace common {

// Empties vorn_dmtj and fills it anew from vorn in one unit of work: one row per data year,
// record kind and region code found among the records, holding the highest registration
// number (item_4) and the number of records (xh). False, with the previous counters kept and
// the database's message in *error, when it fails.
bool recomputeNumberCounters(std::string* error = nullptr);

// What the prompt hands back to its opener when its pass failed (and it has said why); it
// closes without a result otherwise.
inline constexpr const char* kPassFailed = "0";

class w_jsxh_prompt : public rt::ui::DefinedWindow {
public:
    w_jsxh_prompt();
    void open() override;

    rt::ui::MultiLineEdit& mle_2;
    rt::ui::Picture& p_1;
    rt::ui::StaticText& st_3;
    rt::ui::StaticText& st_2;
    rt::ui::CommandButton& cb_cancel;
    rt::ui::CommandButton& cb_js;
    rt::ui::StaticText& st_1;
    rt::ui::MultiLineEdit& mle_1;
    rt::ui::StaticText& st_jls;

    std::string lauto_value;

    void cb_js_clicked();
    void cb_cancel_clicked();

private:
    std::string iniFile() const;
};

}  // namespace common
