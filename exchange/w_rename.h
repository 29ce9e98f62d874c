// The renaming of a report package: its members get the coded names of a new three-place code
// and are packed into "cgsb" + code + ".zip" beside the chosen package, which stays as it was.
#pragma once

#include <memory>
#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace rt::formats {
class Package;
}

namespace exchange {

class w_rename : public rt::ui::DefinedWindow {
public:
    w_rename();
    ~w_rename() override;
    void open() override;

    rt::ui::CommandButton& cb_2;
    rt::ui::SingleLineEdit& sle_2;
    rt::ui::StaticText& st_1;
    rt::ui::CommandButton& cb_1;
    rt::ui::StaticText& st_currpath;
    rt::ui::CommandButton& cb_6;
    rt::ui::SingleLineEdit& sle_1;

    void cb_6_clicked();
    void cb_1_clicked();

private:
    std::string path_, file_;  // the chosen package: its full path and its file name
    // The package opened once when it is chosen: listed, and later unpacked, through that one
    // descriptor, whatever is put under its name meanwhile.
    std::unique_ptr<rt::formats::Package> package_;
};

}  // namespace exchange
