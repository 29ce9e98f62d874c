#include "runtime/app.h"

#include <cstdlib>

namespace rt {

App& app() {
    static App a;
    return a;
}

std::string defaultDataDir() {
    if (const char* d = std::getenv("VORN11_DATA"); d && *d) {
        std::string s = d;
        if (s.back() != '/') s += '/';
        return s;
    }
    return std::string(VORN_SOURCE_DIR) + "/";
}

}  // namespace rt
