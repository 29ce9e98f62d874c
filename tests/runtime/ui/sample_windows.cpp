/*
 * Implements the sample windows so that everything they do leaves a line in one shared list, which
 * the tests compare with the expected order. Button handlers are set in the constructors and the
 * window events are overridden; both write through log(). A click on cb_dialog opens w_dialog with
 * the text of sle_1, and the returned message ends up in the same list. Registering the classes at
 * the end lets tests open them by name.
 */
#include "tests/runtime/ui/sample_windows.h"

#include "runtime/app.h"
#include "runtime/ui/menu.h"

using namespace rt::ui;

namespace uitest {

std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

bool w_sample::keepOpen = false;

w_sample::w_sample()
    : Window("w_sample"),
      sle_1(add<SingleLineEdit>("sle_1")),
      cb_post(add<CommandButton>("cb_post")),
      cb_close(add<CommandButton>("cb_close")),
      cb_dialog(add<CommandButton>("cb_dialog")),
      cb_ask(add<CommandButton>("cb_ask")) {
    setTitle("示例窗口");
    cb_post.setText("投递");
    cb_post.clicked = [this] {
        log("click:begin");
        postEvent("ue_first");
        postEvent("ue_second");
        triggerEvent("ue_now");
        log("click:end");
    };
    on("ue_now", [] { log("ue_now"); });
    // Posts ue_third while ue_second is already posted, so the log shows where an event posted
    // from a posted event lands.
    on("ue_first", [this] {
        log("ue_first");
        postEvent("ue_third");
    });
    on("ue_second", [] { log("ue_second"); });
    on("ue_third", [] { log("ue_third"); });

    cb_close.clicked = [this] {
        postEvent("ue_first");
        closeWindow();
        log("close:returned");
    };
    cb_dialog.clicked = [this] {
        postEvent("ue_first");
        rt::Message m = openModalWithParm("w_dialog", sle_1.text());
        // A null result is logged as "null", which keeps it apart from an empty text, logged as
        // "dialog:".
        log("dialog:" + (m.stringParm.isNull() ? std::string("null") : m.stringParm.toString()));
    };
    cb_ask.clicked = [] {
        int r =
            messageBox("提示信息", "数据窗中有尚未存盘的信息，是否存盘？", Icon::Question, Buttons::YesNo, 2);
        log(r == 1 ? "ask:yes" : "ask:no");
    };
}

void w_sample::open() { log("open:" + rt::app().message.stringParm.toString()); }
// Returning 1 refuses the close. The flag is static, so a test that sets it must reset it for
// later windows.
int w_sample::closeQuery() { return keepOpen ? 1 : 0; }
void w_sample::close() { log("close"); }
void w_sample::activate() { log("activate"); }
void w_sample::deactivate() { log("deactivate"); }

w_dialog::w_dialog()
    : Window("w_dialog", WindowType::Response),
      sle_1(add<SingleLineEdit>("sle_1")),
      cb_ok(add<CommandButton>("cb_ok")),
      cb_cancel(add<CommandButton>("cb_cancel")),
      cb_number(add<CommandButton>("cb_number")) {
    setTitle("对话框");
    cb_ok.clicked = [this] { closeWithReturn(rt::Value(sle_1.text())); };
    cb_cancel.clicked = [this] { closeWindow(); };
    cb_number.clicked = [this] { closeWithReturn(42.0); };
}

void w_dialog::open() {
    log("dialog:open");
    sle_1.setText(rt::app().message.stringParm.toString());
}

void w_dialog::close() { log("dialog:close"); }

w_frame::w_frame() : Window("w_frame", WindowType::MdiFrame) {
    auto m = std::make_unique<Menu>("m_main");
    m->add("m_glrz", "用户管理").add("m_6", "用户注册");
    setMenu(std::move(m));
}

VORN_REGISTER_WINDOW(w_sample);
VORN_REGISTER_WINDOW(w_dialog);
VORN_REGISTER_WINDOW(w_frame);
VORN_REGISTER_WINDOW(w_selfclose);

}  // namespace uitest
