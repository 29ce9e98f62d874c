/*
 * Runs a restore from a chosen folder. The constructor ties the drive list, folder list and
 * restore button together through a FolderList, and a click on the button then goes through that
 * object's folder test before confirmAndRestore takes over. On opening, the window passes itself
 * to openedThroughPrompt.
 */
#include "maintenance/w_sjhf2.h"

#include "maintenance/f_open_title.h"
#include "maintenance/w_pwinput.h"
#include "maintenance/w_sjhf.h"
#include "runtime/files.h"
#include "runtime/ui/registry.h"

namespace maintenance {

w_sjhf2::w_sjhf2()
    : DefinedWindow("w_sjhf2"),
      cb_5(bind<rt::ui::CommandButton>("cb_5")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      lb_file(bind<rt::ui::ListBox>("lb_file")),
      cb_4(bind<rt::ui::CommandButton>("cb_4")),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      lb_1(bind<rt::ui::ListBox>("lb_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      lb_2(bind<rt::ui::ListBox>("lb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      st_1(bind<rt::ui::StaticText>("st_1")) {
    FolderList::Options o;
    o.action = &cb_3;
    o.driveChoiceEnablesAction = true;
    o.folderChoiceEnablesAction = true;
    o.testList = &lb_file;
    // The options hold plain pointers to the bound controls, so the object is built after binding
    // and must not outlive this window.
    folders_ = std::make_unique<FolderList>(*this, o);
    cb_3.clicked = [this] { cb_3_clicked(); };
    cb_4.clicked = [this] { closeWindow(); };
    cb_5.clicked = [this] { maintenance::showHelp(className()); };
}

void w_sjhf2::open() { openedThroughPrompt(*this); }

void w_sjhf2::cb_3_clicked() {
    // A folder that fails the test ends the click here, before a path is built or a confirmation
    // asked.
    if (!folders_->folderTest()) return;
    confirmAndRestore(st_1, rt::files::resolveNoCase(rt::files::joinPath(folders_->folder(), "vorn.db")),
                      false);
}

VORN_REGISTER_WINDOW(w_sjhf2);

}  // namespace maintenance
