// The close of a response dialog that answers by its buttons.
#pragma once

#include <functional>
#include <utility>

#include "runtime/ui/window.h"

namespace common {

// For closeQuery: once the dialog has answered the close goes ahead; before that it is
// refused and `cancel` (which answers and closes) runs after the close request, so that a
// close other than by the buttons answers as cancel.
inline int closeAsCancel(rt::ui::Window& dialog, bool answered, std::function<void()> cancel) {
    if (answered) return 0;
    dialog.post(std::move(cancel));
    return 1;
}

}  // namespace common
