#include "runtime/functions.h"

#include <map>
#include <mutex>

namespace rt::fn {

namespace {
struct Table {
    std::mutex lock;
    std::map<std::string, std::any> functions;
};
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
    return it == t.functions.end() ? nullptr : &it->second;
}

}  // namespace rt::fn
