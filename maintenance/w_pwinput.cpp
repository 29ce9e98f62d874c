/*
 * Guards other windows with a password. A right one leaves a grant under the target's class name
 * and opens the target; that window's open event calls openedThroughPrompt, which uses the grant
 * up, or warns and closes the window when there is none. The grants sit in one set shared by the
 * whole program, so prompt and target need no reference to each other.
 */
#include "maintenance/w_pwinput.h"

#include <set>

#include "maintenance/password.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace maintenance {

namespace {
// A multiset, so that two grants for one class pay for two openings.
std::multiset<std::string>& granted() {
    static std::multiset<std::string> g;
    return g;
}
}  // namespace

bool promptPasswordRight(rt::db::Transaction& sqlca, const std::string& typed) {
    std::string hash;
    if (readStoredHash(sqlca, hash) == rt::db::kError) return false;
    if (hash.empty()) return typed.empty();
    return verifyPassword(hash, typed);
}

void grantOpening(const std::string& className) { granted().insert(className); }

bool openedThroughPrompt(rt::ui::Window& w) {
    auto it = granted().find(w.className());
    if (it != granted().end()) {
        // Erasing by iterator takes a single grant; erasing by name would drop every grant of the
        // class.
        granted().erase(it);
        return true;
    }
    rt::ui::messageBox("警告", "请从“系统维护”菜单进入，并先输入口令。", rt::ui::Icon::Exclamation);
    w.closeWindow();
    return false;
}

w_pwinput::w_pwinput() : w_pwinput("w_pwinput") {}

w_pwinput::w_pwinput(const char* className)
    : DefinedWindow(className),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { closeWindow(); };
}

void w_pwinput::open() { sle_1.setFocus(); }

// Opened with the name of one of the earlier restore windows or the renumbering, the prompt
// guards that window instead of the restore.
std::string w_pwinput::target() const {
    const std::string asked = stringParm().isNull() ? "" : stringParm().toString();
    if (asked == "w_sjhf1" || asked == "w_sjhf2" || asked == "w_item4") return asked;
    return "w_sjhf";
}

void w_pwinput::cb_1_clicked() {
    if (!promptPasswordRight(rt::app().sqlca, sle_1.text())) {
        rt::ui::messageBox("警告", "口令错！您不能进行系统恢复......");
        closeWindow();
        return;
    }
    // Read before the close, because target() looks at this window's own parameter.
    const std::string window = target();
    closeWindow();
    // A window already open gets no grant: one that no open event takes would let a later opening
    // through unasked.
    if (!rt::ui::find(window)) grantOpening(window);
    rt::ui::open(window);
}

VORN_REGISTER_WINDOW(w_pwinput);

}  // namespace maintenance
