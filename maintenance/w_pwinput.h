// The password prompts before the database file windows: w_pwinput before the restore,
// w_pwinput1 (its own file) before the backup. A right password closes the prompt and opens
// the window; a wrong one is refused and closes the prompt as well.
#pragma once

#include <string>

#include "runtime/db/connection.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"
#include "runtime/ui/window.h"

namespace maintenance {

// True when `typed` is the stored password; with none stored only an empty text is. A failing
// lookup counts as a wrong password.
bool promptPasswordRight(rt::db::Transaction& sqlca, const std::string& typed);

// The windows behind a prompt open only once the prompt let them: the prompt grants one
// opening of the class; the window's open event takes it, and without it refuses and closes.
void grantOpening(const std::string& className);
bool openedThroughPrompt(rt::ui::Window& w);

class w_pwinput : public rt::ui::DefinedWindow {
public:
    w_pwinput();
    void open() override;

    rt::ui::SingleLineEdit& sle_1;  // the password
    rt::ui::StaticText& st_1;
    rt::ui::StaticText& st_2;
    rt::ui::CommandButton& cb_1;  // OK
    rt::ui::CommandButton& cb_2;  // cancel

    void cb_1_clicked();

protected:
    explicit w_pwinput(const char* className);
    // The window a right password opens.
    virtual std::string target() const;
};

}  // namespace maintenance
