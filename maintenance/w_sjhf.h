// The restore window: puts a backup copy "vorn11.db" chosen in the file dialog in place of the
// database. Opened only through the restore password prompt. The earlier restore window
// w_sjhf1 is the same window for a copy named "vorn.db".
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace maintenance {

// The restore after the user's confirmation: the question, the working notice while the file
// is replaced, and the failure (or, with `completion`, the success) reported.
void confirmAndRestore(rt::ui::StaticText& notice, const std::string& source, bool completion);

class w_sjhf : public rt::ui::DefinedWindow {
public:
    w_sjhf();
    void open() override;

    rt::ui::CommandButton& cb_5;    // help
    rt::ui::SingleLineEdit& sle_1;  // the chosen backup file, set by the file dialog
    rt::ui::CommandButton& cb_4;    // close
    rt::ui::CommandButton& cb_3;    // restore
    rt::ui::CommandButton& cb_1;    // file dialog
    rt::ui::StaticText& st_1;       // working notice
    rt::ui::GroupBox* gb_1 = nullptr;

    void cb_1_clicked();
    void cb_3_clicked();

    // What tells the restore windows apart.
    struct Variant {
        const char* className;
        const char* title;
        const char* fileName;  // the name a backup copy must have (case respected)
        const char* refusal;   // the message for another name
        bool refuseCancel;     // a cancelled dialog is refused with the message too
        bool completion;       // a restore ends with the completion message
    };
    explicit w_sjhf(const Variant& v);

private:
    Variant v_;
};

}  // namespace maintenance
