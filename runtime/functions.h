// Global functions by name: a library registers its functions when it is loaded, and code of
// the other library calls them by name with the signature both sides agree on.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "runtime/app.h"

namespace rt::ui {
class Window;
}

namespace rt::fn {

// Registers `fn` (a std::function) under `name`; a second registration replaces the first.
void registerAny(const std::string& name, std::any fn);
// The registered object of `name`; an empty any when none.
const std::any* findAny(const std::string& name);

template <class Sig>
void registerFunction(const std::string& name, std::function<Sig> fn) {
    registerAny(name, std::move(fn));
}

// The function registered under `name` with signature `Sig`; empty when none is registered or
// the registered one has another signature.
template <class Sig>
std::function<Sig> function(const std::string& name) {
    const std::any* a = findAny(name);
    if (!a) return {};
    if (const auto* f = std::any_cast<std::function<Sig>>(a)) return *f;
    return {};
}

// Registers a function when the library holding it is loaded.
struct FunctionRegistrar {
    template <class Sig>
    FunctionRegistrar(const char* name, std::function<Sig> fn) {
        registerFunction<Sig>(name, std::move(fn));
    }
};

// ---- windows that may not be built yet
// A window of a later issue is opened through these: when no library registered the class,
// "该功能尚未提供。" titled "系统提示信息" is shown and nothing opens.
inline constexpr const char* kNotAvailable = "该功能尚未提供。";
inline constexpr const char* kNotAvailableTitle = "系统提示信息";
// True when the class is registered; otherwise shows the message and answers false.
bool windowAvailable(const std::string& className);
// rt::ui::open / openWithParm / openWithParmObject when available; nullptr otherwise.
ui::Window* openIfRegistered(const std::string& className);
ui::Window* openIfRegistered(const std::string& className, const Value& parm);
ui::Window* openIfRegisteredWithObject(const std::string& className, std::any parm);
// rt::ui::openModal...: the message object as the window left it; nullopt when not available.
std::optional<Message> openModalIfRegistered(const std::string& className);
std::optional<Message> openModalIfRegistered(const std::string& className, const Value& parm);
std::optional<Message> openModalIfRegisteredWithObject(const std::string& className, std::any parm);

}  // namespace rt::fn
