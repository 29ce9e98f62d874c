// A small window of the earlier import: an agency code, two options and a label, with nothing
// of its own to do.
#pragma once

#include "runtime/ui/windef.h"

namespace exchange {

class w_sjdr2 : public rt::ui::DefinedWindow {
public:
    w_sjdr2() : DefinedWindow("w_sjdr2") {}
};

}  // namespace exchange
