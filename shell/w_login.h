// The login window: publishes the registered level, offers the login types it allows,
// checks the agency password and opens the frame.
#pragma once

#include <memory>

#include "runtime/ui/controls.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/windef.h"

namespace shell {

class w_login : public rt::ui::DefinedWindow {
public:
    w_login();

    void open() override;

    rt::ui::PictureButton& p_5;  // password change
    rt::ui::PictureButton& p_4;  // leave
    rt::ui::PictureButton& p_3;  // OK
    rt::ui::StaticText& p_2;     // label of the password box
    rt::ui::Picture& phl_2;
    rt::ui::Picture& phl_1;
    rt::ui::StaticText& p_1;
    rt::ui::SingleLineEdit& sle_userpwd;
    rt::ui::RadioButton& rb_wcdw;  // completing unit, login type "2"
    rt::ui::RadioButton& rb_gljg;  // management agency, login type "1"

    void rb_wcdw_clicked();
    void rb_gljg_clicked();
    void p_3_clicked();
    void p_4_clicked();
    void p_5_clicked();

private:
    bool passwordAccepted();
};

// The login menu: one item m_2 "退出" closing the login window. No window carries it.
std::unique_ptr<rt::ui::Menu> m_login();

}  // namespace shell
