// A minimal window of this library, opened by class name from the main library to check
// that windows cross the library boundary through the registry.
#pragma once

#include "runtime/ui/windef.h"

class w_sjcl_probe : public rt::ui::DefinedWindow {
public:
    w_sjcl_probe();
    void open() override;

    rt::ui::StaticText& st_1;
};
