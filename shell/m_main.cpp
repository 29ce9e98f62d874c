/*
 * Builds the frame's menu by loading its definition and attaching a handler to each item,
 * addressed by its path. The handlers run only when an item is chosen: most open a window by class
 * name, the rest call the registration opener or one of the inline actions. They hold no reference
 * to the menu, so it can be handed to the caller freely.
 */
#include "shell/m_main.h"

#include "maintenance/f_open_title.h"
#include "runtime/app.h"
#include "runtime/functions.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "runtime/ui/windef.h"

namespace shell {

void openMenuWindow(const std::string& className) { rt::fn::openIfRegistered(className); }

namespace {

// 用户注册: the registration window takes the login type of the frame, so that a management
// agency registering from the menu gets its level.
void openRegistration() {
    // An unregistered class takes the common route, which reports the window as unavailable,
    // instead of being opened directly.
    if (!rt::ui::isRegistered("w_glrz")) {
        openMenuWindow("w_glrz");
        return;
    }
    rt::ui::Window* frame = rt::ui::find("w_main");
    // Without a frame, or with a null parameter on it, the window opens with no parameter at all.
    if (frame && !frame->stringParm().isNull())
        rt::ui::openWithParm("w_glrz", frame->stringParm());
    else
        rt::ui::open("w_glrz");
}

}  // namespace

std::unique_ptr<rt::ui::Menu> m_main() {
    auto m = rt::ui::loadMenu("m_main");
    // The menu's own chosen event.
    m->clicked = [] { openMenuWindow("w_jgmdr"); };

    // Items that open a window by class name.
    static const std::pair<const char*, const char*> opens[] = {
        {"m_glrz.m_5", "w_jgmdr"},
        {"m_glrz.m_导出用户注册信息", "w_gljgdc"},
        {"m_sjcl.m_sjcl_outcome", "w_sjcl"},
        {"m_sjcl.m_sjcl_unit", "w_unit"},
        {"m_sjdr", "w_sjdr_copy"},
        {"m_sjdc", "w_sjdc"},
        {"m_cx", "w_query"},
        {"m_bbtj", "w_tjbb"},
        {"m_xtwh.m_csh", "w_ini"},
        {"m_xtwh.m_sjbf", "w_pwinput1"},
        {"m_xtwh.m_1", "w_pwinput"},
        {"m_xtwh.m_4", "w_rename"},
        {"m_xtwh.m_2", "w_sjzl"},
        {"m_xtwh.m_7", "w_syst_import"},
        {"m_xtwh.m_8", "w_dfjhxx"},
        {"m_xtwh.m_", "w_help_input"},
    };
    for (const auto& [path, className] : opens) {
        // Each handler captures its own copy of the class name, since it runs long after this loop
        // has ended; choosing m_xtwh.m_csh, for example, opens w_ini.
        std::string cls = className;
        m->item(path).clicked = [cls] { openMenuWindow(cls); };
    }
    m->item("m_glrz.m_6").clicked = [] { openRegistration(); };
    m->item("m_xtwh.m_9").clicked = [] { m_9_clicked(); };
    m->item("m_xtwh.m_清理数据库日志").clicked = [] { m_clear_log_clicked(); };
    m->item("m_xtwh.m_删除空记录").clicked = [] { m_delete_empty_clicked(); };
    m->item("m_help").clicked = [] { m_help_clicked(); };
    m->item("m_exit").clicked = [] { m_exit_clicked(); };
    return m;
}

void m_help_clicked() { maintenance::showHelp("w_main"); }

void m_exit_clicked() {
    // The connection is dropped before the frame closes, while the application is still running.
    rt::app().sqlca.disconnect();
    rt::ui::close("w_main");
}

}  // namespace shell
