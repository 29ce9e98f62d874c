/*
 * Checks that a window class is registered before opening it by name; windowAvailable shows the
 * message itself, so callers need not.
 */
#include "records/available.h"

#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace records {

bool windowAvailable(const std::string& className) {
    if (rt::ui::isRegistered(className)) return true;
    rt::ui::messageBox("系统提示信息", "该功能尚未提供。", rt::ui::Icon::Information);
    return false;
}

rt::ui::Window* openIfRegistered(const std::string& className) {
    return windowAvailable(className) ? rt::ui::open(className) : nullptr;
}

// An empty result means the window was not opened, which callers can tell apart from the message
// of one that was opened and closed.
std::optional<rt::Message> openModalIfRegistered(const std::string& className) {
    if (!windowAvailable(className)) return std::nullopt;
    return rt::ui::openModal(className);
}

std::optional<rt::Message> openModalIfRegisteredWithObject(const std::string& className, std::any parm) {
    if (!windowAvailable(className)) return std::nullopt;
    return rt::ui::openModalWithParmObject(className, std::move(parm));
}

}  // namespace records
