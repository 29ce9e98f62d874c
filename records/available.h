// Windows of other issues that may not be built yet: opened only when registered, otherwise
// "该功能尚未提供。" is shown and nothing opens.
#pragma once

#include <any>
#include <optional>
#include <string>

#include "runtime/app.h"
#include "runtime/value.h"

namespace rt::ui {
class Window;
}

namespace records {

bool windowAvailable(const std::string& className);
rt::ui::Window* openIfRegistered(const std::string& className);
std::optional<rt::Message> openModalIfRegistered(const std::string& className);
std::optional<rt::Message> openModalIfRegisteredWithObject(const std::string& className, std::any parm);

}  // namespace records
