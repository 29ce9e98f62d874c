/*
 * Keeps one mutex-guarded map from names to type-erased functions, and opens windows by class name
 * once the class proves registered. Lookup hands back the stored std::any, leaving the cast to a
 * signature to its caller. Every opener goes through the same availability check, which shows the
 * message itself, so for an unregistered class they just return nullptr or nullopt.
 */
#include "runtime/functions.h"

#include <map>
#include <mutex>

namespace rt::fn {

namespace {
struct Table {
    std::mutex lock;
    std::map<std::string, std::any> functions;
};
// Built on first call, so registrars running during static initialization find it ready.
Table& table() {
    static Table t;
    return t;
}
}  // namespace

void registerAny(const std::string& name, std::any fn) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    t.functions[name] = std::move(fn);
}

const std::any* findAny(const std::string& name) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.functions.find(name);
    // Map nodes do not move, so this pointer survives later insertions of other names; registering
    // the same name assigns into the same object.
    return it == t.functions.end() ? nullptr : &it->second;
}

}  // namespace rt::fn

#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace rt::fn {

bool windowAvailable(const std::string& className) {
    if (ui::isRegistered(className)) return true;
    ui::messageBox(kNotAvailableTitle, kNotAvailable, ui::Icon::Information);
    return false;
}

ui::Window* openIfRegistered(const std::string& className) {
    return windowAvailable(className) ? ui::open(className) : nullptr;
}

ui::Window* openIfRegistered(const std::string& className, const Value& parm) {
    return windowAvailable(className) ? ui::openWithParm(className, parm) : nullptr;
}

ui::Window* openIfRegisteredWithObject(const std::string& className, std::any parm) {
    return windowAvailable(className) ? ui::openWithParmObject(className, std::move(parm)) : nullptr;
}

std::optional<Message> openModalIfRegistered(const std::string& className) {
    // Returns before any modal call, so nullopt here comes after the message was shown.
    if (!windowAvailable(className)) return std::nullopt;
    return ui::openModal(className);
}

std::optional<Message> openModalIfRegistered(const std::string& className, const Value& parm) {
    if (!windowAvailable(className)) return std::nullopt;
    return ui::openModalWithParm(className, parm);
}

std::optional<Message> openModalIfRegisteredWithObject(const std::string& className, std::any parm) {
    if (!windowAvailable(className)) return std::nullopt;
    return ui::openModalWithParmObject(className, std::move(parm));
}

}  // namespace rt::fn
