// The program's entry, called by the starter once both libraries are loaded.
#include <cstdio>
#include <cstring>
#include <functional>

#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "shell/vorn11.h"

// The Qt front end's start-up. It lives in the front-end library, which the starter loads and
// the tests do not, so the reference is weak and resolved when the starter runs.
__attribute__((weak)) int vorn11_gui_exec(int argc, char** argv, std::function<void()> start);

namespace {

int initDatabase() {
    auto cwd = shell::vorn11::processDirectory();
    if (!cwd) {
        std::fprintf(stderr, "vorn11: 无法读取当前目录\n");
        return 1;
    }
    std::string error;
    if (!maintenance::ensureDatabase(shell::vorn11::applicationFolder(*cwd), &error, rt::defaultDataDir())) {
        std::fprintf(stderr, "vorn11: 无法建立数据库: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

extern "C" int vorn11_run(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--init-db") == 0) return initDatabase();

    if (!vorn11_gui_exec) {
        std::fprintf(stderr, "vorn11: 未加载图形界面\n");
        return 1;
    }
    int rc = 0;
    {
        shell::vorn11 application;
        bool running = false;
        rc = vorn11_gui_exec(argc, argv, [&] { running = application.open(); });
        if (!running && rc == 0) rc = 1;
        rt::ui::closeAll();
    }
    return rc;
}
