// Global functions by name: a library registers its functions when it is loaded, and code of
// the other library calls them by name with the signature both sides agree on.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <utility>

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

}  // namespace rt::fn
