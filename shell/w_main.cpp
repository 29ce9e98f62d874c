#include "shell/w_main.h"

#include "runtime/app.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "shell/m_main.h"

namespace shell {

w_main::w_main()
    : DefinedWindow("w_main"),
      p_1(bind<rt::ui::Picture>("p_1")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")) {
    setMenu(m_main());
}

// The registration window opens once the frame stands, so that it comes over the frame and
// the frame is activated again when it closes.
void w_main::open() {
    wf_set_menu();
    if (rt::app().registeredLevel.isNull() && rt::ui::isRegistered("w_glrz")) {
        rt::Value type(eq(stringParm(), rt::Value("1")) ? "1" : "2");
        post([type] { rt::ui::openWithParm("w_glrz", type); });
    }
}

void w_main::activate() { wf_set_menu(); }

// Windows over the frame go with it; the program ends when the frame has closed.
void w_main::close() {
    for (rt::ui::Window* w : rt::ui::openWindows())
        if (w != this && w->isOpen()) rt::ui::close(*w);
}

void w_main::wf_set_menu() {
    rt::ui::Menu& m = *menu();
    auto top = [&](const char* name, bool shown) {
        rt::ui::MenuItem& i = m.item(name);
        i.setVisible(shown);
        i.setToolbarItemVisible(shown);
    };
    auto sub = [&](const char* path, bool shown) { m.item(path).setVisible(shown); };

    dw_1.setTransObject(rt::app().sqlca);
    // The menus are set again at each activation: a server that cannot be read then is said by
    // the person's next command, not by the frame coming forward.
    dw_1.dbError = [](int, const std::string&, const std::string&, rt::dw::Buffer, long) { return 1; };
    if (dw_1.retrieve() == 0) {
        top("m_glrz", true);
        sub("m_glrz.m_5", false);
        sub("m_glrz.m_导出用户注册信息", false);
        for (const char* name : {"m_sjcl", "m_sjdr", "m_sjdc", "m_cx", "m_bbtj", "m_xtwh"}) top(name, false);
        top("m_help", true);
        top("m_exit", true);
        return;
    }
    for (const char* name : {"m_glrz", "m_sjcl", "m_sjdr", "m_sjdc", "m_cx", "m_help", "m_xtwh"})
        top(name, true);
    const bool agency = eq(rt::app().registeredLevel, rt::Value("1"));
    for (const char* path : {"m_glrz.m_5", "m_glrz.m_导出用户注册信息", "m_sjcl.m_sjcl_unit", "m_xtwh.m_9",
                             "m_xtwh.m_8", "m_xtwh.m_4", "m_xtwh.m_-1", "m_xtwh.m_-3"})
        sub(path, agency);
    top("m_bbtj", agency);
    top("m_exit", true);
}

VORN_REGISTER_WINDOW(w_main);

}  // namespace shell
