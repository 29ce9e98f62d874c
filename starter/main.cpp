// The starter: loads both libraries and runs the application object.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "gui/exec.h"

static std::string exeDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    buf[n] = 0;
    std::string p(buf);
    return p.substr(0, p.rfind('/') + 1);
}

int main(int argc, char** argv) {
    std::string dir = exeDir();
    for (const char* lib : {"libvorn11_sjcl.so", "libvorn11.so"}) {
        if (!dlopen((dir + lib).c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            std::fprintf(stderr, "无法加载 %s: %s\n", lib, dlerror());
            return 1;
        }
    }
    using RunFn = int (*)(int, char**);
    auto run = reinterpret_cast<RunFn>(dlsym(RTLD_DEFAULT, "vorn11_run"));
    if (!run) {
        std::fprintf(stderr, "vorn11: 应用对象缺失\n");
        return 1;
    }
    // The application object's run starts the Qt front end; keep the reference so that the
    // front-end library stays loaded for it.
    auto* volatile frontEnd = &vorn11_gui_exec;
    (void)frontEnd;
    return run(argc, argv);
}
