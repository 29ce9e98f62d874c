/*
 * Opens a window by its class name alone and returns the text of its st_1 control.
 */
#include "shell/registry_probe.h"

#include "runtime/ui/registry.h"

namespace vorn11 {

std::string openSjclProbe(const std::string& parm) {
    rt::ui::Window* w = rt::ui::openWithParm("w_sjcl_probe", rt::Value(parm));
    if (!w) return "";
    return w->control<rt::ui::StaticText>("st_1").text();
}

}  // namespace vorn11
